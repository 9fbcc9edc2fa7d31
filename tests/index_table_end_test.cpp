// Deletions in a run of occupied slots that wraps past the table's last slot:
// each slot behind the deleted one moves back exactly when its probe sequence
// passes the hole, the distance counted round the table's end, so every record
// stays found and the records of one name stay in creation order.
#include <algorithm>

#include "index_fixture.h"

namespace {

// The layout, with today's slot function in the 16-slot table (names below
// the table's size take the slot of their own number; 23 takes slot 0):
//
//   slot   13  14  15      0       1       2
//   name   13  14  15 (1)  15 (2)  15 (3)  23
//
// 15 (2) and 15 (3) carry the name 15 again, which the caller freed behind the
// library's back; they and 23 lie past the table's end, away from their first
// slot. The caller holds names 1 to 12 and 16 to 22.
struct Record {
    int name;
    int buffer;
};

// The names to delete, in turn; a name several records carry deletes its
// oldest.
struct DeletionOrder {
    const char* name;
    std::vector<int> names;
};

void PrintTo(const DeletionOrder& order, std::ostream* os) { *os << order.name; }

const DeletionOrder kOrders[] = {
    // 13 first: no slot moves back across the end, though the distance from
    // its first slot of 15 (2) at slot 0, taken without the wrap, says it may.
    {"CreationOrder", {13, 14, 15, 15, 15, 23}},
    // 15 (2), (3) and 23 each move back across the end, and 15 (2) comes
    // before 15 (3) still.
    {"TheSharedNameFirst", {15, 15, 15, 13, 14, 23}},
    {"PastTheEndFirst", {23, 15, 13, 15, 14, 15}},
};

class TableEndTest : public FirstTableTest, public ::testing::WithParamInterface<DeletionOrder> {
protected:
    void createRecord(int name) {
        host::clearTrace();
        ASSERT_EQ(create(16, 1, GL_RGBA), name);
        records_.push_back(Record{name, firstBufferInTrace()});
    }

    // Every name still carried finds its oldest record; every other is unknown.
    void expectEachNameFindsItsOldestRecord() {
        for (int name : {13, 14, 15, 23}) {
            const auto oldest = std::find_if(records_.begin(), records_.end(),
                                             [name](const Record& r) { return r.name == name; });
            if (oldest == records_.end()) {
                expectUnknown(name);
            } else {
                expectFoundAsItsOwn(name, oldest->buffer);
            }
        }
    }

    std::vector<Record> records_;  // alive, in creation order
};

TEST_P(TableEndTest, EachRecordLeftIsFoundAndTheOldestOfANameFirstAfterEachDeletion) {
    CallersNames callers;
    ASSERT_TRUE(callers.takeEveryFreeNameBelow(13));
    createRecord(13);
    createRecord(14);
    createRecord(15);
    for (int again = 0; again < 2; ++again) {
        freeBehindTheLibrarysBack(15);
        createRecord(15);
    }
    ASSERT_TRUE(callers.takeEveryFreeNameBelow(23));
    createRecord(23);
    ASSERT_FALSE(HasFatalFailure());
    expectEachNameFindsItsOldestRecord();

    for (int name : GetParam().names) {
        SCOPED_TRACE("after deleting " + std::to_string(name));
        deleteLumivar(name);
        records_.erase(std::find_if(records_.begin(), records_.end(),
                                    [name](const Record& r) { return r.name == name; }));
        expectEachNameFindsItsOldestRecord();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, TableEndTest, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<DeletionOrder>& o) { return o.param.name; });

}  // namespace
