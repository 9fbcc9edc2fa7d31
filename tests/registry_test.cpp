// Finding a record by its name: the oldest record carrying it, whatever was
// created and deleted before, and nothing for a name no record carries.
#include <algorithm>
#include <numeric>

#include "buffer_calls.h"
#include "index_fixture.h"
#include "platform_fixture.h"

namespace {

using namespace buffer_calls;

bool traceHas(const std::string& line) {
    const Trace& trace = host::trace();
    return std::find(trace.begin(), trace.end(), line) != trace.end();
}

// A caller that deletes a GL name behind the library's back lets the driver
// hand the same name to the next texture: several records then carry it.
TEST_F(PlatformTest, OldestOfSeveralRecordsWithTheSameNameIsFoundUsedAndDeletedFirst) {
    constexpr int kRecords = 4;
    const int name = create(32, 4, GL_RGBA);  // buffer #1
    for (int buffer = 2; buffer <= kRecords; ++buffer) {
        freeBehindTheLibrarysBack(name);
        ASSERT_EQ(create(20 + buffer, 4, GL_RGBA), name);  // buffer #buffer
    }
    // More textures than any other test here keeps alive, so that the index
    // grows while the records share the name.
    for (int other = 0; other < 100; ++other) ASSERT_GT(create(4, 1, GL_RGBA), 0);

    for (int oldest = 1; oldest <= kRecords; ++oldest) {
        EXPECT_EQ(bufferLockedByRequire(name), oldest) << "require finds the oldest record left";
        host::clearTrace();
        EXPECT_EQ(releaseBufferByTexId(name), 1);
        EXPECT_TRUE(traceHas(unlock(oldest))) << "release finds the same record";

        host::clearTrace();
        deleteLumivar(name);
        for (int buffer = 1; buffer <= kRecords; ++buffer)
            EXPECT_EQ(traceHas(id(buffer) + " destroyed"), buffer == oldest) << "delete takes buffer " << id(buffer);
    }
    host::clearLogs();
    EXPECT_EQ(requireBufferByTexId(name), nullptr) << "every record carrying the name is gone";
    expectOneLogLine(ANDROID_LOG_ERROR, "Invalid texture id:" + std::to_string(name) + "\n");
}

// An order in which to delete textures 0 to kTextures - 1, by creation.
struct DeletionOrder {
    const char* name;
    std::vector<int> (*order)();
};

constexpr int kTextures = 24;

std::vector<int> creationOrder() {
    std::vector<int> order(kTextures);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

const DeletionOrder kOrders[] = {
    {"OldestFirst", creationOrder},
    {"NewestFirst",
     [] {
         std::vector<int> order = creationOrder();
         std::reverse(order.begin(), order.end());
         return order;
     }},
    {"EverySeventhInTurn",  // 7 and 24 are coprime: every texture once, neighbours far apart
     [] {
         std::vector<int> order;
         for (int i = 0; i < kTextures; ++i) order.push_back(i * 7 % kTextures);
         return order;
     }},
    {"FromTheMiddleOutward",
     [] {
         std::vector<int> order;
         for (int step = 0; step < kTextures; ++step)
             order.push_back(kTextures / 2 + (step % 2 == 0 ? step / 2 : -(step + 1) / 2));
         return order;
     }},
};

void PrintTo(const DeletionOrder& order, std::ostream* os) { *os << order.name; }

class DeletionOrderTest : public PlatformTest, public ::testing::WithParamInterface<DeletionOrder> {};

// After each deletion every texture left is found as its own record (its own
// buffer is locked and unlocked), and every deleted name is unknown, in
// require, release and delete alike; a name created afterwards is found too.
// The caller keeps textures of its own between the library's, so the names
// lie 16 apart. With today's slot function each of them has a slot of its
// own at every table size, so no deletion here moves another record's slot;
// index_probe_chains_test and index_growth_test delete where slots move back.
TEST_P(DeletionOrderTest, TexturesLeftAreFoundAndDeletedNamesAreUnknownAfterEachDeletion) {
    constexpr int kCallersOwn = 15;
    std::vector<GLuint> callersOwn(kTextures * kCallersOwn);
    std::vector<int> names;
    for (int i = 0; i < kTextures; ++i) {
        glGenTextures(kCallersOwn, &callersOwn[static_cast<size_t>(i * kCallersOwn)]);
        names.push_back(create(8 + i, 2, i % 2 == 0 ? GL_RGBA : GL_RGB));
    }
    ASSERT_EQ(names[1] - names[0], kCallersOwn + 1);
    std::vector<bool> deleted(kTextures, false);

    for (int victim : GetParam().order()) {
        deleteLumivar(names[victim]);
        deleted[victim] = true;
        for (int i = 0; i < kTextures; ++i) {
            host::clearLogs();
            if (deleted[i]) {
                EXPECT_EQ(requireBufferByTexId(names[i]), nullptr) << "deleted name " << names[i];
                EXPECT_EQ(releaseBufferByTexId(names[i]), 0) << "deleted name " << names[i];
                EXPECT_EQ(logTexts(), std::vector<std::string>(2, "Invalid texture id:" + std::to_string(names[i]) +
                                                                      "\n"));
                continue;
            }
            ASSERT_EQ(bufferLockedByRequire(names[i]), i + 1) << "name " << names[i];
            EXPECT_EQ(releaseBufferByTexId(names[i]), 1);
            EXPECT_TRUE(traceHas(unlock(i + 1))) << "name " << names[i];
        }
    }
    const host::Counts c = host::counts();
    EXPECT_EQ(c.liveBuffers, 0);
    EXPECT_EQ(c.liveTextures, kTextures * kCallersOwn);
    glDeleteTextures(static_cast<GLsizei>(callersOwn.size()), callersOwn.data());

    host::clearTrace();
    EXPECT_EQ(deleteLumivar(names[0]), 1);
    EXPECT_TRUE(host::trace().empty()) << "deleting a deleted name calls nothing";
    const int reused = create(16, 2, GL_RGBA);  // buffer #kTextures + 1
    EXPECT_EQ(bufferLockedByRequire(reused), kTextures + 1) << "a new texture on a freed name";
    releaseBufferByTexId(reused);
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, DeletionOrderTest, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<DeletionOrder>& o) { return o.param.name; });

}  // namespace
