// A texture's whole road on Mesa's llvmpipe: create, set a sampling filter,
// require, write, release, and a real shader draw reads back every texel as
// written; delete leaves no name, buffer or image behind. For both formats,
// and for a width whose stride equals it (640) and one whose does not (100).
#include "gl_fixture.h"

namespace lumivar_test {
namespace {

class TextureRoadOnMesa : public MesaGlTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(TextureRoadOnMesa, DrawSamplesEveryTexelAsWrittenAndDeleteFreesEverything) {
    const Shape s = GetParam();
    const int texture = createLumivar(s.width, s.height, s.format);
    ASSERT_GT(texture, 0);
    setMinFilter(GL_LINEAR);
    writeThroughTheLibrary(texture, s, 1);

    EXPECT_EQ(firstDifference(s, drawAndReadBack(texture, s), expectedRgba(s, 1)), "");
    EXPECT_EQ(mesa::counts().liveBuffers, 1);
    EXPECT_EQ(mesa::counts().liveImages, 1);

    EXPECT_EQ(deleteLumivar(texture), 1);
    EXPECT_FALSE(glIsTexture(static_cast<GLuint>(texture)));
    EXPECT_EQ(mesa::counts().liveBuffers, 0);
    EXPECT_EQ(mesa::counts().liveImages, 0);
    EXPECT_EQ(mesa::counts().lockedBuffers, 0);
}

TEST_P(TextureRoadOnMesa, BufferStrideIsTheDriversPitch) {
    const Shape s = GetParam();
    EXPECT_EQ(mesa::driverStride(s.width), s.width == 100 ? 112 : s.width);
}

INSTANTIATE_TEST_SUITE_P(BothFormatsPaddedOrNot, TextureRoadOnMesa,
                         ::testing::Values(Shape{640, 480, GL_RGBA}, Shape{100, 75, GL_RGBA},
                                           Shape{640, 480, GL_RGB}, Shape{100, 75, GL_RGB}),
                         [](const ::testing::TestParamInfo<Shape>& shape) { return shape.param.name(); });

}  // namespace
}  // namespace lumivar_test
