// A texture's whole road on Mesa's llvmpipe: create, set a sampling filter,
// require, write, release, and a real shader draw reads back every texel as
// written; delete leaves no name, buffer or image behind. For both formats,
// and for a width whose stride equals it (640) and one the driver pads
// (paddedWidth: the machine's driver decides which).
#include <ui/GraphicBuffer.h>

#include "gl_fixture.h"

namespace lumivar_test {
namespace {

struct Road {
    bool padded;
    int format;
    Shape shape() const { return padded ? Shape{paddedWidth(75), 75, format} : Shape{640, 480, format}; }
    std::string name() const {
        return std::string(padded ? "padded" : "stride_is_width") + (format == GL_RGB ? "_rgb" : "_rgba");
    }
};

// What GoogleTest prints for a case, and so what CTest names it by.
void PrintTo(const Road& road, std::ostream* out) { *out << road.name(); }

class TextureRoadOnMesa : public MesaGlTest, public ::testing::WithParamInterface<Road> {};

TEST_P(TextureRoadOnMesa, DrawSamplesEveryTexelAsWrittenAndDeleteFreesEverything) {
    const Shape s = GetParam().shape();
    ASSERT_GT(s.width, 0) << "the driver pads none of the candidate widths, or lays out none";
    const int texture = createLumivar(s.width, s.height, s.format);
    ASSERT_GT(texture, 0);
    setMinFilter(GL_LINEAR);
    writeThroughTheLibrary(texture, s, 1);

    EXPECT_EQ(firstDifference(s, drawAndReadBack(texture, s), expectedRgba(s, 1)), "") << s.name();
    EXPECT_EQ(mesa::counts().liveBuffers, 1);
    EXPECT_EQ(mesa::counts().liveImages, 1);

    EXPECT_EQ(deleteLumivar(texture), 1);
    EXPECT_FALSE(glIsTexture(static_cast<GLuint>(texture)));
    EXPECT_EQ(mesa::counts().liveBuffers, 0);
    EXPECT_EQ(mesa::counts().liveImages, 0);
    EXPECT_EQ(mesa::counts().lockedBuffers, 0);
}

TEST_P(TextureRoadOnMesa, BufferStrideIsTheDriversPitchAndDiffersFromTheWidthOnlyWherePadded) {
    const Shape s = GetParam().shape();
    ASSERT_GT(s.width, 0) << "the driver pads none of the candidate widths, or lays out none";
    const int pitch = mesa::driverStride(s.width, s.height);
    EXPECT_EQ(pitch != s.width, GetParam().padded) << s.name() << " is laid out at " << pitch;
    const android::sp<android::GraphicBuffer> buffer = new android::GraphicBuffer(
        static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height),
        s.format == GL_RGB ? android::PIXEL_FORMAT_RGB_888 : android::PIXEL_FORMAT_RGBA_8888,
        android::GraphicBuffer::USAGE_SW_WRITE_OFTEN | android::GraphicBuffer::USAGE_HW_TEXTURE, "stride test");
    ASSERT_EQ(buffer->initCheck(), android::NO_ERROR);
    EXPECT_EQ(buffer->getStride(), static_cast<uint32_t>(pitch));
}

// 2^30 x 1 RGBA is 4 GiB, more than lavapipe makes an image of.
TEST(BufferOnMesa, BufferTheDriverLaysOutNoImageForFailsItsInitCheckWithNoStride) {
    ASSERT_EQ(mesa::driverStride(1 << 30, 1), 0);
    const android::sp<android::GraphicBuffer> buffer =
        new android::GraphicBuffer(1u << 30, 1, android::PIXEL_FORMAT_RGBA_8888,
                                   android::GraphicBuffer::USAGE_SW_WRITE_OFTEN, "stride test");
    EXPECT_EQ(buffer->initCheck(), android::NO_MEMORY);
    EXPECT_EQ(buffer->getStride(), 0u);
    EXPECT_EQ(buffer->getNativeBuffer()->handle, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothFormatsPaddedOrNot, TextureRoadOnMesa,
                         ::testing::Values(Road{false, GL_RGBA}, Road{true, GL_RGBA}, Road{false, GL_RGB},
                                           Road{true, GL_RGB}),
                         [](const ::testing::TestParamInfo<Road>& road) { return road.param.name(); });

}  // namespace
}  // namespace lumivar_test
