// Unloading the library with textures alive frees the registry's nodes and
// nothing else: the records, their buffers, images and names stay, since the
// GL context they belong to may be gone by then.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <valgrind/memcheck.h>

#include "buffer_calls.h"
#include "heap_control.h"
#include "host.h"
#include "sanitizers.h"

#if LUMIVAR_ASAN
#include <sanitizer/lsan_interface.h>

// The records an unload leaves behind are what this program is about: it
// checks for them itself instead of failing on them at exit.
extern "C" const char* __lsan_default_options() { return "leak_check_at_exit=0"; }
#endif

namespace {

// Heap blocks no pointer reaches any more (definitely or indirectly lost):
// counted under memcheck, 0 or 1 (none or some) under LeakSanitizer, -1 when
// neither runs this program. The loader's own "possibly lost" blocks from
// dlopen are not the library's and do not count.
long lostHeapBlocks() {
    if (RUNNING_ON_VALGRIND) {
        unsigned long lost = 0, dubious = 0, reachable = 0, suppressed = 0;
        VALGRIND_DO_LEAK_CHECK;
        VALGRIND_COUNT_LEAK_BLOCKS(lost, dubious, reachable, suppressed);
        (void)dubious;
        (void)reachable;
        (void)suppressed;
        return static_cast<long>(lost);
    }
#if LUMIVAR_ASAN
    return __lsan_do_recoverable_leak_check() != 0 ? 1 : 0;
#else
    return -1;
#endif
}

struct Library {
    void* handle;
    int (*create)(int, int, int);
    void* (*require)(int);

    explicit Library(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        create = reinterpret_cast<int (*)(int, int, int)>(dlsym(handle, "createLumivar"));
        require = reinterpret_cast<void* (*)(int)>(dlsym(handle, "requireBufferByTexId"));
    }
};

TEST(UnloadTest, UnloadingWithTexturesAliveFreesOnlyTheRegistry) {
    host::reset();
    host::setLogEcho(false);
    host::makeContextCurrent(true);
    const host::Counts before = host::counts();
    const long lostBefore = lostHeapBlocks();
    const long nothrowBlocksBefore = heap::liveNothrowBlocks();
    const size_t packedCopyBytes = 20 * 4 * 3;
    const long packedCopiesBefore = heap::liveMallocBlocks(packedCopyBytes);

    Library first(LUMIVAR_LIBRARY_PATH);
    ASSERT_NE(first.handle, nullptr) << dlerror();
    const int a = first.create(16, 16, GL_RGBA);
    const int b = first.create(20, 4, GL_RGB);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_NE(first.require(a), nullptr);
    ASSERT_EQ(dlclose(first.handle), 0);
    ASSERT_EQ(dlopen(LUMIVAR_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was unloaded";

    const host::Counts after = host::counts();
    EXPECT_EQ(after.liveBuffers - before.liveBuffers, 2);
    EXPECT_EQ(after.liveImages - before.liveImages, 2);
    EXPECT_EQ(after.liveTextures - before.liveTextures, 2);
    EXPECT_EQ(after.lockedBuffers - before.lockedBuffers, 1);
    EXPECT_EQ(after.unlockCalls, 0);
    uint8_t texel[4];
    EXPECT_TRUE(host::sampleTexel(static_cast<GLuint>(b), 0, 0, texel)) << "the texture still has its storage";

    // The two records, and the packed copy of the 20-pixel-wide one, now have
    // no pointer left to them: the deliberate leak of an unload.
    if (heap::controlled()) {
        // Each block the library took with nothrow new is a record or, where
        // it constructs GraphicBuffers itself, a buffer, which the images
        // still hold.
        const long buffers = buffer_calls::thisBuild(after.liveBuffers - before.liveBuffers, 0);
        EXPECT_EQ(heap::liveNothrowBlocks() - nothrowBlocksBefore - buffers, 2) << "the two records";
        EXPECT_EQ(heap::liveMallocBlocks(packedCopyBytes) - packedCopiesBefore, 1) << "the packed copy";
        EXPECT_EQ(heap::liveNewBlocksFromLibrary(), 0) << "the registry's own memory, the index's too, is freed";
    }
    const long lostAfter = lostHeapBlocks();
    if (RUNNING_ON_VALGRIND) {
        EXPECT_EQ(lostAfter - lostBefore, 3);
    }
    if (LUMIVAR_ASAN) {
        EXPECT_EQ(lostBefore, 0);
        EXPECT_EQ(lostAfter, 1);
    }

    Library second(LUMIVAR_LIBRARY_PATH);
    ASSERT_NE(second.handle, nullptr) << dlerror();
    EXPECT_EQ(second.require(a), nullptr) << "a reloaded library starts with an empty registry";
    dlclose(second.handle);
}

}  // namespace
