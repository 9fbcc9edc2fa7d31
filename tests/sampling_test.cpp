// What the GPU samples through a new texture: nothing but black until the
// caller sets a min filter without mipmaps, which the library leaves to it.
#include "platform_fixture.h"

namespace {

// The texels of a 4 x 2 RGBA texture after writing the pattern through the
// library, as the GPU samples them.
std::vector<uint8_t> sampledAfterWritingThePattern(int texture) {
    auto* pixels = static_cast<uint8_t*>(requireBufferByTexId(texture));
    // The empty result equals neither the 32 bytes of pattern() nor the 32 of black.
    if (pixels == nullptr) return {};
    // Rows are addressed as packed, 4 texels of 4 bytes each, whatever the buffer's stride.
    // Channel 2 of texel (1, 1) lands at (1 * 4 + 1) * 4 + 2 = 22 and holds 7 + 13 + 122 + 1 =
    // 143.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c) pixels[(y * 4 + x) * 4 + c] = patternByte(x, y, c);
    // Must come before sampling: the texture is only expected to show the CPU's pixels once they
    // are released.
    releaseBufferByTexId(texture);
    std::vector<uint8_t> sampled;
    host::sampleAllTexels(static_cast<GLuint>(texture), &sampled);
    return sampled;
}

// Runs through y, x and channel in the same order as the packed layout above, so the two vectors
// can be compared directly.
std::vector<uint8_t> pattern() {
    std::vector<uint8_t> texels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c) texels.push_back(patternByte(x, y, c));
    return texels;
}

// rfind with position 0 can match only at the start, so this is a prefix test that covers
// glTexParameteri, glTexParameterf and their vector forms.
bool libraryMadeATexParameterCall() {
    for (const std::string& call : host::trace())
        if (call.rfind("glTexParameter", 0) == 0) return true;
    return false;
}

TEST_F(PlatformTest, TextureSampledWithoutSettingTheMinFilterIsBlack) {
    const int texture = create(4, 2, GL_RGBA);
    ASSERT_GT(texture, 0);
    std::vector<uint8_t> black;
    for (int texel = 0; texel < 8; ++texel) black.insert(black.end(), {0, 0, 0, 255});
    EXPECT_EQ(sampledAfterWritingThePattern(texture), black) << "incomplete: (0, 0, 0, 1)";
    // Asked before sampleWithoutMipmaps below, which calls glTexParameteri itself.
    EXPECT_FALSE(libraryMadeATexParameterCall()) << "the filters are the caller's";
    uint8_t rgba[4];
    // Sampling a single texel has to agree with sampling the whole texture.
    ASSERT_TRUE(host::sampleTexel(static_cast<GLuint>(texture), 1, 1, rgba));
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), std::vector<uint8_t>({0, 0, 0, 255}));

    // Only the filter changes on the same texture, so the black result came from the filter and
    // not from lost pixels.
    sampleWithoutMipmaps(texture);
    EXPECT_EQ(sampledAfterWritingThePattern(texture), pattern());
}

TEST_F(PlatformTest, TextureIsCompleteExactlyUnderAMinFilterWithoutMipmaps) {
    struct Row {
        GLint minFilter;
        bool complete;
    };
    const int texture = create(4, 2, GL_RGBA);
    ASSERT_GT(texture, 0);
    // These are all six min filters of GL ES 2; the four that read mipmaps need levels this
    // texture does not have.
    for (const Row& row : {Row{GL_NEAREST, true}, Row{GL_LINEAR, true}, Row{GL_NEAREST_MIPMAP_NEAREST, false},
                           Row{GL_LINEAR_MIPMAP_NEAREST, false}, Row{GL_NEAREST_MIPMAP_LINEAR, false},
                           Row{GL_LINEAR_MIPMAP_LINEAR, false}}) {
        // Needs no glBindTexture, because create leaves the new texture bound to GL_TEXTURE_2D.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, row.minFilter);
        EXPECT_EQ(sampledAfterWritingThePattern(texture) == pattern(), row.complete)
            << "min filter 0x" << std::hex << row.minFilter;
    }
}

}  // namespace
