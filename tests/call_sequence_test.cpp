// The platform calls of creation, CPU access and deletion, with their
// arguments, in order.
#include "buffer_calls.h"
#include "platform_fixture.h"

namespace {

using namespace buffer_calls;

Trace creationTrace(int width, int height) {
    return Trace{"eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display"} + allocation(1, width, height, 1) +
           Trace{clientBuffer(1),
                 "eglCreateImageKHR(display, EGL_NO_CONTEXT, 0x3140, #1, null) -> image#1",
                 "glGenTextures(1) -> 1",
                 "glBindTexture(0x0de1, 1)",
                 "glEGLImageTargetTexture2DOES(0x0de1, image#1)"};
}

const Trace kDeletionTrace = Trace{"glDeleteTextures(1, [1])", "eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display",
                                   "eglDestroyImageKHR(display, image#1) -> EGL_TRUE"} +
                             lastReferenceDropped(1);

TEST_F(PlatformTest, CreationAndDeletionMakeTheirPlatformCallsInOrder) {
    for (const int width : {640, 100}) {  // stride 640: no packed copy; stride 112: one
        SCOPED_TRACE("width " + std::to_string(width));
        host::reset();
        host::setLogEcho(false);
        ASSERT_EQ(create(width, 480, GL_RGBA), 1);
        EXPECT_EQ(host::trace(), creationTrace(width, 480));
        host::clearTrace();
        EXPECT_EQ(deleteLumivar(1), 1);
        EXPECT_EQ(host::trace(), kDeletionTrace);
        EXPECT_TRUE(host::logs().empty());
    }
}

// Require and release hand the platform exactly a lock for CPU writing (0x30;
// on an AHardwareBuffer no fence to wait for and no rectangle: the whole
// buffer) and an unlock that asks for no fence: a lock for the first require
// after creation or an unlock and none for a repeated one, an unlock only of a
// locked buffer.
enum class Access { kRequire, kRelease };

struct AccessRow {
    const char* name;
    std::vector<Access> accesses;
    Trace calls;
};

void PrintTo(const AccessRow& row, std::ostream* os) { *os << row.name; }

const AccessRow kAccessRows[] = {
    {"RequireLocks", {Access::kRequire}, {lock(1)}},
    {"SecondRequireCallsNothing", {Access::kRequire, Access::kRequire}, {lock(1)}},
    {"ReleaseUnlocks", {Access::kRequire, Access::kRelease}, {lock(1), unlock(1)}},
    {"ReleaseOfAnUnlockedTextureCallsNothing", {Access::kRelease, Access::kRequire, Access::kRelease, Access::kRelease},
     {lock(1), unlock(1)}},
    {"RequireAfterAReleaseLocksAgainOnce",
     {Access::kRequire, Access::kRequire, Access::kRelease, Access::kRequire, Access::kRequire, Access::kRelease},
     {lock(1), unlock(1), lock(1), unlock(1)}},
};

class AccessCallsTest : public PlatformTest, public ::testing::WithParamInterface<AccessRow> {};

TEST_P(AccessCallsTest, RequireAndReleaseHandThePlatformExactlyTheseCalls) {
    for (const int width : {64, 50}) {  // 64: stride == width; 50: stride 64, a packed copy
        SCOPED_TRACE("width " + std::to_string(width));
        host::reset();
        host::setLogEcho(false);
        ASSERT_EQ(create(width, 4, GL_RGBA), 1);
        host::clearTrace();
        for (const Access access : GetParam().accesses) {
            if (access == Access::kRequire) {
                EXPECT_NE(requireBufferByTexId(1), nullptr);
            } else {
                EXPECT_EQ(releaseBufferByTexId(1), 1);
            }
        }
        EXPECT_EQ(host::trace(), GetParam().calls);
        EXPECT_TRUE(host::logs().empty());
        deleteLumivar(1);
    }
}

INSTANTIATE_TEST_SUITE_P(RequiresAndReleases, AccessCallsTest, ::testing::ValuesIn(kAccessRows),
                         [](const ::testing::TestParamInfo<AccessRow>& row) { return row.param.name; });

TEST_F(PlatformTest, DeletingALockedTextureUnlocksBeforeReleasingAnything) {
    ASSERT_EQ(create(100, 10, GL_RGBA), 1);
    ASSERT_NE(requireBufferByTexId(1), nullptr);
    host::clearTrace();
    EXPECT_EQ(deleteLumivar(1), 1);
    EXPECT_EQ(host::trace(), Trace{unlock(1)} + kDeletionTrace);
}

}  // namespace
