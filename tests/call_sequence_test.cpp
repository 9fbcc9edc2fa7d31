// The platform calls of creation and deletion, with their arguments, in order.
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

TEST_F(PlatformTest, DeletingALockedTextureUnlocksBeforeReleasingAnything) {
    ASSERT_EQ(create(100, 10, GL_RGBA), 1);
    ASSERT_NE(requireBufferByTexId(1), nullptr);
    host::clearTrace();
    EXPECT_EQ(deleteLumivar(1), 1);
    EXPECT_EQ(host::trace(), Trace{unlock(1)} + kDeletionTrace);
}

}  // namespace
