// The registry's index as it grows: after deletions, at its fill limit, and
// when its growth cannot be allocated. The table has a power of two of slots,
// at least 16, and grows when a creation would make it more than half full:
// the 9th texture alive grows 16 slots to 32, the 17th 32 to 64, and so on.
#include <initializer_list>

#include "index_fixture.h"

namespace {

struct Texture {
    int name;
    int buffer;  // the host's buffer number, which require locks
};

class IndexGrowthTest : public FirstTableTest {
protected:
    // A 16 x 1 RGBA texture (its stride is its width: no packed copy).
    Texture createTexture() {
        host::clearTrace();
        const int name = create(16, 1, GL_RGBA);
        EXPECT_GT(name, 0);
        return Texture{name, firstBufferInTrace()};
    }

    // Deletes the second, fourth ... of the live textures (the oldest stays),
    // checks each is unknown at once, and gives back the names it deleted.
    std::vector<int> deleteEverySecondTexture() {
        std::vector<Texture> left;
        std::vector<int> deleted;
        for (size_t i = 0; i < live_.size(); ++i) {
            if (i % 2 == 0) {
                left.push_back(live_[i]);
                continue;
            }
            EXPECT_EQ(deleteLumivar(live_[i].name), 1);
            expectUnknown(live_[i].name);
            deleted.push_back(live_[i].name);
        }
        live_ = left;
        return deleted;
    }

    std::vector<Texture> live_;
};

// Each round fills the table to its limit, deletes every second texture but
// the oldest, so that the records left are not at the front of the registry's
// list, and creates textures until the table grows: the growth places every
// record again from the list, so a deletion that took the wrong node out of
// it (or left its own in) shows here. The caller takes the freed names, so
// that no deleted name comes back.
TEST_F(IndexGrowthTest, GrowthAfterDeletionsFindsEveryTextureLeftAndNoDeletedName) {
    CallersNames callers;
    std::vector<int> deleted;
    for (size_t limit : {8, 16, 32, 64}) {
        SCOPED_TRACE("the table at its limit of " + std::to_string(limit) + " textures");
        while (live_.size() < limit) live_.push_back(createTexture());
        for (int name : deleteEverySecondTexture()) {
            deleted.push_back(name);
            callers.take();
        }
        while (live_.size() <= limit) live_.push_back(createTexture());  // the last one grows the table

        for (const Texture& texture : live_) expectFoundAsItsOwn(texture.name, texture.buffer);
        for (int name : deleted) expectUnknown(name);
    }
}

// A table allowed to fill up has no free slot to end a probe at: a lookup of
// an unknown name, or a deletion's shift back, would go round it for ever
// (expectUnknown's guard, or the test's time limit, fails it). At each growth
// point, with one texture fewer than the limit, the limit, and one more,
// unknown names are not found, the oldest texture is deleted (its shift back
// passes every slot of the run of names behind it) and created again, and
// every texture is found.
TEST_F(IndexGrowthTest, AroundEveryGrowthPointUnknownNamesAreNotFoundAndDeletionsEnd) {
    CallersNames callers;
    for (size_t limit = 8; limit <= 256; limit *= 2) {
        for (size_t count : {limit - 1, limit, limit + 1}) {
            SCOPED_TRACE(std::to_string(count) + " textures alive");
            while (live_.size() < count) live_.push_back(createTexture());
            expectUnknown(0);
            expectUnknown(static_cast<int>(callers.take()));  // a texture of the caller's own

            const Texture oldest = live_.front();
            live_.erase(live_.begin());
            host::clearTrace();
            EXPECT_EQ(deleteLumivar(oldest.name), 1);
            EXPECT_EQ(host::counts().liveBuffers, static_cast<int>(live_.size()));
            expectUnknown(oldest.name);
            live_.push_back(createTexture());

            for (const Texture& texture : live_) expectFoundAsItsOwn(texture.name, texture.buffer);
        }
    }
}

// A name whose high part hashes to 0 takes the slot of its low bits. With
// today's slot function, in a table of each size the names from these up to
// one less than it plus the size hash so (208 to 223 in 16 slots). GL hands
// them out as the next name set, without the caller holding every name below.
struct HashedToZero {
    size_t slots;
    GLuint firstName;
};
const HashedToZero kHashedToZero[] = {{16, 208},    {32, 1088},    {64, 2176},
                                      {128, 11392}, {256, 59648}, {512, 119296}};

// At each table size: one such texture beside as many as the table holds but
// one (on names 1, 2, ...; the first slot is free), found as its own and then
// deleted; a name above it and the last one of its range, unknown, whose
// probes start in the second slot (texture 1's) and the last.
TEST_F(IndexGrowthTest, NamesWhoseHighPartHashesToZeroAreFoundAndDeletedAtEveryTableSize) {
    for (const HashedToZero& table : kHashedToZero) {
        SCOPED_TRACE(std::to_string(table.slots) + " slots");
        while (live_.size() < table.slots / 2 - 1) live_.push_back(createTexture());
        host::setNextTextureName(table.firstName);
        const Texture hashedToZero = createTexture();
        host::setNextTextureName(1);
        ASSERT_EQ(hashedToZero.name, static_cast<int>(table.firstName));
        const int last = static_cast<int>(table.firstName + table.slots - 1);

        expectFoundAsItsOwn(hashedToZero.name, hashedToZero.buffer);
        expectUnknown(hashedToZero.name + 1);
        expectUnknown(last);
        for (const Texture& texture : live_) expectFoundAsItsOwn(texture.name, texture.buffer);
        EXPECT_EQ(deleteLumivar(hashedToZero.name), 1);
        EXPECT_EQ(host::counts().liveBuffers, static_cast<int>(live_.size()));
        expectUnknown(hashedToZero.name);
        for (const Texture& texture : live_) expectFoundAsItsOwn(texture.name, texture.buffer);
    }
}

// A failed growth must leave the table it had: its size, and the table
// itself. With today's slot function, names 49 to 56 take slots 14, 15 and 0
// to 5 of the 16-slot table, and a 32-slot mask would send them to slots 4 to
// 11: a table whose size changed before the allocation that failed misses
// every one of them inside the table.
TEST_F(IndexGrowthTest, CreationWhoseIndexCannotGrowWithTexturesAliveFailsAloneAndTheNextOneGrowsIt) {
    if (!heap::controlled()) GTEST_SKIP() << "AddressSanitizer or valgrind owns the heap; this program cannot make it fail";
    CallersNames callers;
    ASSERT_TRUE(callers.takeEveryFreeNameBelow(49));
    heap::Usage plainCreation;
    while (live_.size() < 8) {
        const heap::Usage before = heap::usage();
        live_.push_back(createTexture());
        plainCreation = heap::usage() - before;  // the last: a creation that does not grow the table
    }
    ASSERT_EQ(live_.front().name, 49);
    ASSERT_EQ(live_.back().name, 56);

    const host::Counts countsBefore = host::counts();
    const heap::Usage heapBefore = heap::usage();
    constexpr size_t kLargerThanAListNode = 64;
    heap::failNextNewFrom("libLumivar.so", kLargerThanAListNode);
    host::clearLogs();
    EXPECT_EQ(create(16, 1, GL_RGBA), LUMIVAR_OUT_OF_MEMORY) << "the 9th texture needs a larger table";
    expectOneLogLine(ANDROID_LOG_DEBUG, "Record allocation failed.\n");
    const host::Counts countsAfter = host::counts();
    EXPECT_EQ(countsAfter.liveBuffers, countsBefore.liveBuffers);
    EXPECT_EQ(countsAfter.liveImages, countsBefore.liveImages);
    EXPECT_EQ(countsAfter.liveTextures, countsBefore.liveTextures);
    EXPECT_EQ(heap::usage(), heapBefore) << "nothing left behind, the old table kept";
    for (const Texture& texture : live_) expectFoundAsItsOwn(texture.name, texture.buffer);

    const heap::Usage beforeGrowth = heap::usage();
    live_.push_back(createTexture());
    const heap::Usage growth = heap::usage() - beforeGrowth;
    EXPECT_EQ(live_.back().name, 57);
    EXPECT_EQ(growth.newBlocksFromLibrary, plainCreation.newBlocksFromLibrary) << "a list node; one table for another";
    EXPECT_GT(growth.bytes, plainCreation.bytes) << "the table grew";
    for (const Texture& texture : live_) expectFoundAsItsOwn(texture.name, texture.buffer);

    // Every second one deleted: the others are still found.
    deleteEverySecondTexture();
    for (const Texture& texture : live_) expectFoundAsItsOwn(texture.name, texture.buffer);
}

}  // namespace
