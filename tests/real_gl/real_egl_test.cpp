// The same library sources against the system's real EGL and GLES (Mesa,
// surfaceless): that driver cannot import an Android native buffer, so
// creation must fail with -3 and leave nothing behind.
#include <gtest/gtest.h>

#include "gl_drawing.h"
#include "host.h"
#include "lumivar.h"

namespace {

class RealEglTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::reset();
        host::setLogEcho(false);
        ASSERT_EQ(context_.openDisplay(), "");
        ASSERT_EQ(context_.createContext(2), device::EglContext::Made::kContext) << "no GL ES 2 context";
        ASSERT_EQ(context_.makeCurrent(), "");
        RecordProperty("EGL_VENDOR", device::eglString(context_.display(), EGL_VENDOR));
    }

    void TearDown() override { context_.takeDown(); }

    device::EglContext context_;
};

TEST_F(RealEglTest, DriverThatCannotImportANativeBufferGivesMinusThreeAndLeavesNothing) {
    EXPECT_EQ(createLumivar(64, 64, GL_RGBA), LUMIVAR_IMAGE_FAILED);
    EXPECT_EQ(createLumivar(50, 3, GL_RGB), LUMIVAR_IMAGE_FAILED) << "with a packed copy too";
    EXPECT_TRUE(host::logs().empty());
    EXPECT_EQ(host::counts().liveBuffers, 0);
    EXPECT_EQ(requireBufferByTexId(1), nullptr) << "the registry is unchanged";
}

TEST_F(RealEglTest, UnsupportedFormatIsStillRejectedFirst) {
    EXPECT_EQ(createLumivar(64, 64, 0x1909), LUMIVAR_UNSUPPORTED_FORMAT);
    ASSERT_EQ(host::logs().size(), 1u);
    EXPECT_EQ(host::logs()[0].text, "Unsupport fmt:6409\n");
}

}  // namespace
