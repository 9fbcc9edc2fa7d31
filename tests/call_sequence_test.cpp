// The platform calls of creation and deletion, with their arguments, in order.
#include "platform_fixture.h"

namespace {

using Trace = std::vector<std::string>;

// getStride() is inline on the platform, so reading the stride is no call.
Trace creationTrace(int width, int height) {
    const std::string size = std::to_string(width) + ", " + std::to_string(height);
    return {"eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display",
            "GraphicBuffer(" + size + ", 1, 0x120, \"<Unknown>\") -> #1",
            "#1.initCheck() -> 0",
            "#1.getNativeBuffer()",
            "eglCreateImageKHR(display, EGL_NO_CONTEXT, 0x3140, #1, null) -> image#1",
            "glGenTextures(1) -> 1",
            "glBindTexture(0x0de1, 1)",
            "glEGLImageTargetTexture2DOES(0x0de1, image#1)"};
}

const Trace kDeletionTrace = {"glDeleteTextures(1, [1])", "eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display",
                              "eglDestroyImageKHR(display, image#1) -> EGL_TRUE", "#1 destroyed"};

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
    Trace expected = {"#1.unlock() -> 0"};
    expected.insert(expected.end(), kDeletionTrace.begin(), kDeletionTrace.end());
    EXPECT_EQ(host::trace(), expected);
}

}  // namespace
