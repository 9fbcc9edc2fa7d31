// The heap blocks behind the packed rows: one of width x height x bytes per
// pixel, allocated at creation exactly when the buffer's stride differs from
// the width; none on the require and release paths.
#include "heap_control.h"
#include "platform_fixture.h"

namespace {

// For each row, counts the mallocs made by create, then by a require and release pair, then checks
// that delete gives the block back. The packed column is the expected outcome, stated by hand and
// not computed from the stride.
TEST_F(PlatformTest, PackedCopyIsAllocatedExactlyWhenTheStrideDiffersFromTheWidth) {
    if (!heap::controlled()) GTEST_SKIP() << "AddressSanitizer or valgrind owns the heap; this program cannot watch it";
    struct Row {
        int width;
        int height;
        int format;
        size_t bytesPerPixel;
        int strideAlignment;
        bool packed;
    };
    // A width that is a multiple of the alignment keeps its stride, as 64 does at 16, and
    // alignment 1 pads nothing, so 101 stays 101. Otherwise the stride is rounded up: 100 becomes
    // 112, 1 becomes 16, and 1918 at 64 becomes 1920.
    const Row kRows[] = {
        {640, 480, GL_RGBA, 4, 16, false}, {64, 3, GL_RGB, 3, 16, false},      {101, 7, GL_RGB, 3, 1, false},
        {100, 75, GL_RGBA, 4, 16, true},   {100, 75, GL_RGB, 3, 16, true},     {1, 1, GL_RGB, 3, 16, true},
        {1918, 1080, GL_RGBA, 4, 64, true},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " at alignment " +
                     std::to_string(row.strideAlignment));
        // Has to precede create, because the alignment in force then decides the buffer's stride.
        host::setStrideAlignment(row.strideAlignment);
        const long blocks = heap::liveMallocBlocks();
        heap::resetCalls();
        const int texture = create(row.width, row.height, row.format);
        ASSERT_GT(texture, 0);
        EXPECT_EQ(heap::mallocCalls(), row.packed ? 1 : 0);
        if (row.packed) {
            // The cast makes the whole product size_t arithmetic; 100 x 75 RGBA gives 30000 bytes.
            EXPECT_EQ(heap::lastMallocSize(), static_cast<size_t>(row.width) * row.height * row.bytesPerPixel);
        }
        EXPECT_EQ(heap::liveMallocBlocks() - blocks, row.packed ? 1 : 0);

        // Taken after create, so blocks that creation left alive are not charged to require and
        // release.
        const long nothrowBlocks = heap::liveNothrowBlocks();
        heap::resetCalls();
        ASSERT_NE(requireBufferByTexId(texture), nullptr);
        releaseBufferByTexId(texture);
        EXPECT_EQ(heap::mallocCalls(), 0) << "require and release allocate nothing";
        EXPECT_EQ(heap::liveNothrowBlocks(), nothrowBlocks);

        // Deleted here and not left to TearDown, so that the live count can be compared with the
        // one taken before create.
        deleteLumivar(texture);
        EXPECT_EQ(heap::liveMallocBlocks(), blocks);
    }
}

}  // namespace
