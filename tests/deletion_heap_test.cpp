// Deleting a texture gives back to the heap exactly what its creation took:
// its record, its GraphicBuffer object (where the library builds it), its
// packed copy and its node in the registry's list; only the index's table,
// which the registry keeps, is not the texture's.
#include <algorithm>
#include <iterator>

#include "buffer_calls.h"
#include "heap_control.h"
#include "platform_fixture.h"

namespace {

struct Row {
    int width;
    int height;
    int format;
    bool sharesTheNameBefore;  // the caller freed the previous texture's name behind the library's back
    bool lockedWhenDeleted;
};

// At the host's stride alignment of 16 pixels, a width of 16 or 32 has no
// packed copy and the others have one.
const Row kRows[] = {
    {16, 4, GL_RGBA, false, false}, {15, 4, GL_RGBA, false, true}, {32, 2, GL_RGB, false, false},
    {7, 3, GL_RGB, false, true},    {9, 9, GL_RGB, true, false},   {16, 1, GL_RGBA, true, true},
    {1, 1, GL_RGBA, false, false},  {33, 5, GL_RGBA, false, true}, {48, 1, GL_RGB, true, false},
};

struct Created {
    int name;
    heap::Usage took;
};

TEST_F(PlatformTest, EachDeletionFreesExactlyWhatItsTexturesCreationTook) {
    if (!heap::controlled()) GTEST_SKIP() << "AddressSanitizer or valgrind owns the heap; this program cannot watch it";
    // 17 textures alive grow the index to 64 slots, more than the rows need,
    // so that no creation below grows it.
    std::vector<int> first;
    for (int i = 0; i < 17; ++i) first.push_back(create(4, 1, GL_RGBA));
    for (int name : first) deleteLumivar(name);

    std::vector<Created> alive;  // in creation order
    for (const Row& row : kRows) {
        if (row.sharesTheNameBefore) {
            const GLuint freed = static_cast<GLuint>(alive.back().name);
            glDeleteTextures(1, &freed);
        }
        const heap::Usage before = heap::usage();
        const int name = create(row.width, row.height, row.format);
        ASSERT_GT(name, 0);
        alive.push_back(Created{name, heap::usage() - before});
        if (row.lockedWhenDeleted) {
            ASSERT_NE(requireBufferByTexId(name), nullptr);
        }
    }

    // From the middle outward, so that both ends of the list and names
    // shared and not are deleted in between others.
    const size_t kCount = std::size(kRows);
    std::vector<int> order;
    for (size_t step = 0; step < kCount; ++step) {
        const size_t middle = kCount / 2;
        order.push_back(alive[step % 2 == 0 ? middle + step / 2 : middle - (step + 1) / 2].name);
    }
    for (int name : order) {
        // A name several records carry deletes the oldest of them.
        const auto oldest =
            std::find_if(alive.begin(), alive.end(), [name](const Created& c) { return c.name == name; });
        ASSERT_NE(oldest, alive.end());
        const heap::Usage before = heap::usage();
        deleteLumivar(name);
        EXPECT_EQ(before - heap::usage(), oldest->took) << "deleting name " << name;
        alive.erase(oldest);
    }
    EXPECT_EQ(host::counts().liveBuffers, 0);
}

}  // namespace
