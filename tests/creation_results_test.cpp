// What createLumivar asks the platform for: the pixel format of each GL
// format, and sizes up to the limit. Its failures are in
// creation_failures_test.cpp.
#include "buffer_calls.h"
#include "platform_fixture.h"

namespace {

void expectOneDebugLine(const std::string& text) { expectOneLogLine(ANDROID_LOG_DEBUG, text); }

struct FormatRow {
    int glFormat;
    int pixelFormat;
};

void PrintTo(const FormatRow& row, std::ostream* os) { *os << (row.glFormat == GL_RGB ? "GL_RGB" : "GL_RGBA"); }

class FormatTableTest : public PlatformTest, public ::testing::WithParamInterface<FormatRow> {};

TEST_P(FormatTableTest, SupportedFormatAllocatesItsPixelFormatForTextureUseAndSoftwareWriting) {
    const int texture = create(8, 2, GetParam().glFormat);
    ASSERT_GT(texture, 0);
    EXPECT_EQ(host::trace().at(1), buffer_calls::allocation(1, 8, 2, GetParam().pixelFormat).front());
    EXPECT_TRUE(host::logs().empty());
}

INSTANTIATE_TEST_SUITE_P(GlFormats, FormatTableTest,
                         ::testing::Values(FormatRow{GL_RGB, android::PIXEL_FORMAT_RGB_888},
                                           FormatRow{GL_RGBA, android::PIXEL_FORMAT_RGBA_8888}),
                         [](const ::testing::TestParamInfo<FormatRow>& row) {
                             return row.param.glFormat == GL_RGB ? "Rgb" : "Rgba";
                         });

// The largest name a caller's int holds, 2^31 - 1, is the texture's, to lock,
// unlock and delete as any other; GL's next name, 2^31, would not be
// (creation_failures_test.cpp).
TEST_F(PlatformTest, TextureNamedTwoToTheThirtyFirstLessOneIsHandedOutAndUsable) {
    host::setNextTextureName(0x7FFFFFFFu);
    const int texture = create(8, 2, GL_RGBA);
    ASSERT_EQ(texture, INT32_MAX);
    EXPECT_NE(requireBufferByTexId(texture), nullptr);
    EXPECT_EQ(releaseBufferByTexId(texture), 1);
    EXPECT_EQ(host::counts().liveTextures, 1);
    EXPECT_TRUE(host::logs().empty());
}

// Width x height x bytes per pixel may reach 2^31 - 1 and no further. Past the
// size check the buffer allocation fails, so nothing of that size is allocated.
TEST_F(PlatformTest, SizeCheckPassesAtMostTwoToTheThirtyFirstLessOneBytes) {
    struct Row {
        int width;
        int height;
        int format;
        bool passes;
    };
    const Row kRows[] = {
        {2089, 256999, GL_RGBA, true},     // 536870911 pixels: floor((2^31 - 1) / 4)
        {256999, 2089, GL_RGBA, true},     //
        {536870911, 1, GL_RGBA, true},     //
        {16384, 32768, GL_RGBA, false},    // 536870912 pixels: one more
        {1, 536870912, GL_RGBA, false},    //
        {14322, 49981, GL_RGB, true},      // 715827882 pixels: floor((2^31 - 1) / 3)
        {1, 715827882, GL_RGB, true},      //
        {715827883, 1, GL_RGB, false},     // one more (a prime: no other shape)
        {14322, 49982, GL_RGB, false},     //
        {2089, 256999, GL_RGB, true},      // the RGBA limit is well inside RGB's
    };
    host::setStrideAlignment(1);
    host::setBufferAllocationStatus(android::NO_MEMORY);
    for (const Row& row : kRows) {
        const std::string size = std::to_string(row.width) + "x" + std::to_string(row.height);
        SCOPED_TRACE(size + (row.format == GL_RGB ? " RGB" : " RGBA"));
        host::clearLogs();
        const int result = create(row.width, row.height, row.format);
        if (row.passes) {
            EXPECT_EQ(result, LUMIVAR_OUT_OF_MEMORY);
            expectOneDebugLine("GraphicBuffer allocation failed: -12\n");
        } else {
            EXPECT_EQ(result, LUMIVAR_INVALID_SIZE);
            expectOneDebugLine("Unsupported size:" + size + "\n");
        }
    }
}

}  // namespace
