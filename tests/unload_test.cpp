// Unloading the library with textures alive frees the registry's nodes and
// nothing else: the records, their buffers, images and names stay, since the
// GL context they belong to may be gone by then.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "host.h"

namespace {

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

    Library second(LUMIVAR_LIBRARY_PATH);
    ASSERT_NE(second.handle, nullptr) << dlerror();
    EXPECT_EQ(second.require(a), nullptr) << "a reloaded library starts with an empty registry";
    dlclose(second.handle);
}

}  // namespace
