// Every result of createLumivar, the log line it writes, and what it leaves
// behind when it fails: nothing.
#include "platform_fixture.h"

namespace {

using Trace = std::vector<std::string>;

void expectOneDebugLine(const std::string& text) { expectOneLogLine(ANDROID_LOG_DEBUG, text); }

struct FormatRow {
    int glFormat;
    int pixelFormat;
};

class FormatTableTest : public PlatformTest, public ::testing::WithParamInterface<FormatRow> {};

TEST_P(FormatTableTest, SupportedFormatAllocatesItsPixelFormatForTextureUseAndSoftwareWriting) {
    const int texture = create(8, 2, GetParam().glFormat);
    ASSERT_GT(texture, 0);
    const std::string expected =
        "GraphicBuffer(8, 2, " + std::to_string(GetParam().pixelFormat) + ", 0x120, \"<Unknown>\") -> #1";
    EXPECT_EQ(host::trace().at(1), expected);
    EXPECT_TRUE(host::logs().empty());
}

INSTANTIATE_TEST_SUITE_P(GlFormats, FormatTableTest,
                         ::testing::Values(FormatRow{GL_RGB, android::PIXEL_FORMAT_RGB_888},
                                           FormatRow{GL_RGBA, android::PIXEL_FORMAT_RGBA_8888}));

TEST_F(PlatformTest, UnsupportedFormatIsRejectedBeforeTheDisplayIsLookedUp) {
    host::setDisplayAvailable(false);
    EXPECT_EQ(create(4, 4, 0x1909), LUMIVAR_UNSUPPORTED_FORMAT);
    expectOneDebugLine("Unsupport fmt:6409\n");
    EXPECT_EQ(host::trace(), Trace{}) << "no platform call at all";
}

TEST_F(PlatformTest, MissingDisplayReturnsMinusTwoAndAllocatesNothing) {
    host::setDisplayAvailable(false);
    EXPECT_EQ(create(4, 4, GL_RGBA), LUMIVAR_NO_DISPLAY);
    expectOneDebugLine("eglGetDisplay returned EGL_NO_DISPLAY.\n");
    EXPECT_EQ(host::trace(), Trace{"eglGetDisplay(EGL_DEFAULT_DISPLAY) -> EGL_NO_DISPLAY"});
}

TEST_F(PlatformTest, FailedImageReturnsMinusThreeSilentlyAndReleasesBufferAndCopy) {
    host::setImageCreationFails(true);
    for (int width : {16, 15}) {  // without and with a packed copy
        SCOPED_TRACE("width " + std::to_string(width));
        host::clearTrace();
        EXPECT_EQ(create(width, 3, GL_RGBA), LUMIVAR_IMAGE_FAILED);
        EXPECT_TRUE(host::logs().empty());
        ASSERT_FALSE(host::trace().empty());
        EXPECT_EQ(host::trace().back().substr(host::trace().back().find(' ')), " destroyed");
        EXPECT_EQ(host::counts().liveBuffers, 0);
    }
}

TEST_F(PlatformTest, InvalidSizeIsRejectedBeforeTheDisplayIsLookedUp) {
    host::setDisplayAvailable(false);
    EXPECT_EQ(create(0, 4, GL_RGB), LUMIVAR_INVALID_SIZE);
    expectOneDebugLine("Unsupported size:0x4\n");
    EXPECT_EQ(host::trace(), Trace{});
}

TEST_F(PlatformTest, LargestSizeUnderTwoGigabytesPassesTheSizeCheck) {
    host::setStrideAlignment(1);  // no packed copy: the buffer alone is ~2 GiB of address space
    const int result = create(23170, 23170, GL_RGBA);
    EXPECT_NE(result, LUMIVAR_INVALID_SIZE);
    // A 32-bit process may not find 2 GiB of address space for the buffer.
    EXPECT_TRUE(result > 0 || result == LUMIVAR_OUT_OF_MEMORY) << result;
}

TEST_F(PlatformTest, FailedBufferAllocationReturnsMinusFiveAndDropsTheBuffer) {
    host::setBufferAllocationFails(true);
    EXPECT_EQ(create(64, 64, GL_RGBA), LUMIVAR_OUT_OF_MEMORY);
    expectOneDebugLine("GraphicBuffer allocation failed: -12\n");
    EXPECT_EQ(host::trace(), (Trace{"eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display",
                                    "GraphicBuffer(64, 64, 1, 0x120, \"<Unknown>\") -> #1",
                                    "#1.initCheck() -> -12", "#1 destroyed"}));
}

TEST_F(PlatformTest, NoCurrentContextReturnsMinusSixAndReleasesImageAndBuffer) {
    host::makeContextCurrent(false);
    EXPECT_EQ(create(30, 2, GL_RGB), LUMIVAR_NO_TEXTURE_NAME);
    expectOneDebugLine("glGenTextures gave no texture name.\n");
    const Trace& trace = host::trace();
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ(Trace(trace.end() - 4, trace.end()),
              (Trace{"glGenTextures(1) (no current context)", "eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display",
                     "eglDestroyImageKHR(display, image#1) -> EGL_TRUE", "#1 destroyed"}));
    host::makeContextCurrent(true);
    EXPECT_EQ(create(30, 2, GL_RGB), 1) << "with a context the next creation works";
}

}  // namespace
