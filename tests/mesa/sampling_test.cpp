// What the GPU samples through the library's textures on Mesa's llvmpipe, at
// a width the driver pads, so through the library's packed copy.
#include "gl_fixture.h"

namespace lumivar_test {
namespace {

// Each test gets a fresh fixture, so the padded width is looked up again for each one, before
// SetUp runs.
class SamplingOnMesa : public MesaGlTest {
protected:
    void SetUp() override {
        MesaGlTest::SetUp();
        // A width of 0 stops here, as a fatal failure in SetUp keeps the test body from running
        // with an empty shape.
        ASSERT_GT(padded_, 0) << "the driver pads none of the candidate widths, or lays out none";
    }
    // Stride may depend on height, so the 75 here must match the height of the shapes built from
    // this width.
    const int padded_ = paddedWidth(75);
};

TEST_F(SamplingOnMesa, TextureIsBlackUnderTheDefaultMinFilterAndShowsThePixelsUnderLinear) {
    const Shape s{padded_, 75, GL_RGBA};
    const int texture = createLumivar(s.width, s.height, s.format);
    ASSERT_GT(texture, 0);
    writeThroughTheLibrary(texture, s, 2);
    // The default min filter wants mipmaps; with level 0 alone the texture is incomplete and
    // samples as 0,0,0,255.
    EXPECT_EQ(firstDifference(s, drawAndReadBack(texture, s), expectedRgba(s, 2, true)), "");
    // Only the filter changes, with no second write, so the pixels were there during the black
    // draw too.
    setMinFilter(GL_LINEAR);
    EXPECT_EQ(firstDifference(s, drawAndReadBack(texture, s), expectedRgba(s, 2)), "");
    deleteLumivar(texture);
}

TEST_F(SamplingOnMesa, WriteAfterADrawIsSeenByTheNextDrawWithNoGlCall) {
    for (const Shape s : {Shape{padded_, 75, GL_RGBA}, Shape{padded_, 75, GL_RGB}}) {
        SCOPED_TRACE(s.name());
        const int texture = createLumivar(s.width, s.height, s.format);
        ASSERT_GT(texture, 0);
        setMinFilter(GL_LINEAR);
        writeThroughTheLibrary(texture, s, 3);
        EXPECT_EQ(firstDifference(s, drawAndReadBack(texture, s), expectedRgba(s, 3)), "");
        // Seed 4 shifts every colour byte by 29 (texel 0,0 red goes from 87 to 116), so a stale
        // frame differs everywhere.
        writeThroughTheLibrary(texture, s, 4);  // require and release make no GL call
        EXPECT_EQ(firstDifference(s, drawAndReadBack(texture, s), expectedRgba(s, 4)), "");
        deleteLumivar(texture);
    }
}

TEST_F(SamplingOnMesa, SeveralTexturesAliveAtOnceEachShowTheirOwnPixels) {
    const Shape shapes[] = {{padded_, 75, GL_RGBA}, {64, 32, GL_RGB}, {33, 17, GL_RGBA}, {padded_, 75, GL_RGB}};
    int textures[4] = {};
    for (int i = 0; i < 4; ++i) {
        textures[i] = createLumivar(shapes[i].width, shapes[i].height, shapes[i].format);
        ASSERT_GT(textures[i], 0);
        // Filters belong to the bound texture, so this must come before the next creation binds
        // another.
        setMinFilter(GL_LINEAR);
        writeThroughTheLibrary(textures[i], shapes[i], 10 + i);
    }
    EXPECT_EQ(mesa::counts().liveBuffers, 4);
    // Drawing starts once all four are written: storage shared between them would show a later
    // seed, such as 13 where 10 is due.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(firstDifference(shapes[i], drawAndReadBack(textures[i], shapes[i]), expectedRgba(shapes[i], 10 + i)),
                  "")
            << shapes[i].name();
    for (int texture : textures) deleteLumivar(texture);
    EXPECT_EQ(mesa::counts().liveBuffers, 0);
    EXPECT_EQ(mesa::counts().liveImages, 0);
}

TEST_F(SamplingOnMesa, CreationLeavesTheNewTextureBoundAndTheCallersOtherStateAlone) {
    GLuint own = 0;
    glGenTextures(1, &own);
    // A generated name becomes a texture object only when first bound; without this, glIsTexture
    // below would be false.
    glBindTexture(GL_TEXTURE_2D, own);
    const int texture = createLumivar(16, 16, GL_RGBA);
    ASSERT_GT(texture, 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, texture);
    EXPECT_TRUE(glIsTexture(own));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    deleteLumivar(texture);
    glDeleteTextures(1, &own);
}

}  // namespace
}  // namespace lumivar_test
