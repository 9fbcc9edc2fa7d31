// Records whose names meet on one probe sequence of the index: each name finds
// its own record (its oldest, when several carry it) after each creation and
// each deletion, and a name no record carries is found by none, however the
// records of other names lie along its probe.
#include <algorithm>

#include "index_fixture.h"

namespace {

using buffer_calls::id;

// A layout of records in the 16-slot table, and the deletions that take it
// apart. Each record is created on its name: the caller holds every other
// name below it; a name the caller holds it gives back, and a name a record
// carries already it frees behind the library's back. Names below the table's
// size take the slot of their own number, larger ones the slot today's slot
// function gives them (said in each row).
struct Layout {
    const char* name;
    std::vector<int> creations;
    std::vector<int> deletions;  // in turn; a name several records carry deletes its oldest
    std::vector<int> unknown;    // names no record carries, whose probes pass the records
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

// A run of slots past the table's end:
//
//   slot   13  14  15      0       1       2
//   name   13  14  15 (1)  15 (2)  15 (3)  23
//
// 15 (2) and 15 (3) carry the name 15 again; they and 23 (whose first slot is
// 0) lie past the table's end, away from their first slot. Each slot behind a
// deleted one must move back exactly when its probe passes the hole, the
// distance counted round the end.
const std::vector<int> kPastTheEnd = {13, 14, 15, 15, 15, 23};

// 17's first slot is 10, as is 39's: a larger and a smaller name sharing a
// probe start, in either order of creation, so that the lookup of each, and
// of 11 (the slot the second one takes) and 39, meets the other's record
// first or second.
const std::vector<int> kLargerFirst = {17, 10};
const std::vector<int> kSmallerFirst = {10, 17};
const std::vector<int> kSharingSlot10 = {11, 39};

const Layout kLayouts[] = {
    // 13 first: no slot moves back across the end, though the distance from
    // its first slot of 15 (2) at slot 0, taken without the wrap, says it may.
    {"PastTheEndInCreationOrder", kPastTheEnd, {13, 14, 15, 15, 15, 23}, {}},
    // 15 (2), (3) and 23 each move back across the end, and 15 (2) comes
    // before 15 (3) still.
    {"PastTheEndTheSharedNameFirst", kPastTheEnd, {15, 15, 15, 13, 14, 23}, {}},
    {"PastTheEndPastTheEndFirst", kPastTheEnd, {23, 15, 13, 15, 14, 15}, {}},
    {"LargerNameAheadSmallerDeletedFirst", kLargerFirst, {10, 17}, kSharingSlot10},
    {"LargerNameAheadLargerDeletedFirst", kLargerFirst, {17, 10}, kSharingSlot10},
    {"SmallerNameAheadSmallerDeletedFirst", kSmallerFirst, {10, 17}, kSharingSlot10},
    {"SmallerNameAheadLargerDeletedFirst", kSmallerFirst, {17, 10}, kSharingSlot10},
    // Every first slot even: 2 to 14, and 10 again for 17 (which takes slot
    // 11). A probe that stepped by 2 would put 17 in slot 0 and leave no even
    // slot free, so that a probe from one (0, 39's 10, 19's 12) never ended.
    {"EveryFirstSlotEven", {2, 4, 6, 8, 10, 12, 14, 17}, {10, 17, 2, 14, 4, 12, 6, 8}, {0, 16, 19, 39}},
};

struct Record {
    int name;
    int buffer;
};

class ProbeChainTest : public FirstTableTest, public ::testing::WithParamInterface<Layout> {
protected:
    void createRecord(CallersNames& callers, int name) {
        if (carried(name)) {
            freeBehindTheLibrarysBack(name);
        } else {
            callers.giveBack(static_cast<GLuint>(name));
        }
        ASSERT_TRUE(callers.takeEveryFreeNameBelow(static_cast<GLuint>(name))) << "name " << name;
        host::clearTrace();
        ASSERT_EQ(create(16, 1, GL_RGBA), name);
        records_.push_back(Record{name, firstBufferInTrace()});
    }

    // Deletes the oldest record carrying the name: its own buffer goes.
    void deleteRecord(int name) {
        const auto oldest = oldestCarrying(name);
        ASSERT_NE(oldest, records_.end()) << "name " << name;
        const std::string destroyed = id(oldest->buffer) + " destroyed";
        host::clearTrace();
        {
            const MustEndSoon mustEnd("deleting name", name);
            deleteLumivar(name);
        }
        const Trace& trace = host::trace();
        EXPECT_NE(std::find(trace.begin(), trace.end(), destroyed), trace.end()) << "deleting name " << name;
        records_.erase(oldest);
    }

    // Every name still carried finds its oldest record; every other is unknown.
    void expectEachNameFindsItsOldestRecord() {
        for (int name : GetParam().creations) {
            const auto oldest = oldestCarrying(name);
            if (oldest == records_.end()) {
                expectUnknown(name);
            } else {
                expectFoundAsItsOwn(name, oldest->buffer);
            }
        }
        for (int name : GetParam().unknown) expectUnknown(name);
    }

private:
    using Trace = buffer_calls::Trace;

    std::vector<Record>::iterator oldestCarrying(int name) {
        return std::find_if(records_.begin(), records_.end(), [name](const Record& r) { return r.name == name; });
    }
    bool carried(int name) { return oldestCarrying(name) != records_.end(); }

    std::vector<Record> records_;  // alive, in creation order
};

TEST_P(ProbeChainTest, EachRecordLeftIsFoundAndTheOldestOfANameFirstAfterEachCreationAndDeletion) {
    CallersNames callers;
    for (int name : GetParam().creations) {
        SCOPED_TRACE("after creating " + std::to_string(name));
        createRecord(callers, name);
        ASSERT_FALSE(HasFatalFailure());
        expectEachNameFindsItsOldestRecord();
    }
    for (int name : GetParam().deletions) {
        SCOPED_TRACE("after deleting " + std::to_string(name));
        deleteRecord(name);
        ASSERT_FALSE(HasFatalFailure());
        expectEachNameFindsItsOldestRecord();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLayoutAndOrder, ProbeChainTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& l) { return l.param.name; });

}  // namespace
