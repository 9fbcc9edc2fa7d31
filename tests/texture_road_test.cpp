// A texture's whole road: create, lock, write, unlock, and what the GPU then
// samples through the texture.
#include <cstring>

#include "platform_fixture.h"

namespace {

// One texture shape together with the allocator alignment it is created under. strideEqualsWidth
// is the expected outcome, and it also selects the rows that RowPaddingTest runs on.
struct Road {
    const char* name;
    int width;
    int height;
    int format;
    int bytesPerPixel;
    int strideAlignment;
    bool strideEqualsWidth;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

// Each format appears with and without padding. The same 101 x 7 texture that would be padded at
// alignment 16 is unpadded at 1, and 1 x 1 is the extreme case, with 15 of its 16 pixels padding.
const Road kRoads[] = {
    {"Rgba640x480StrideEqualsWidth", 640, 480, GL_RGBA, 4, 16, true},
    {"Rgb64x3StrideEqualsWidth", 64, 3, GL_RGB, 3, 16, true},
    {"Rgba100x75PaddedStride", 100, 75, GL_RGBA, 4, 16, false},
    {"Rgb100x75PaddedStride", 100, 75, GL_RGB, 3, 16, false},
    {"Rgb1x1PaddedStride", 1, 1, GL_RGB, 3, 16, false},
    {"Rgba1918x1080PaddedStride", 1918, 1080, GL_RGBA, 4, 64, false},
    {"Rgb101x7UnpaddedAllocator", 101, 7, GL_RGB, 3, 1, true},
};

class TextureRoadTest : public PlatformTest, public ::testing::WithParamInterface<Road> {
protected:
    // Writes rows packed at the requested width, never at the stride, so pixels needs width x
    // height x bytesPerPixel bytes. It fills both the library's pointer and the vectors of
    // expected bytes.
    void writePattern(uint8_t* pixels) const {
        const Road& r = GetParam();
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                for (int c = 0; c < r.bytesPerPixel; ++c)
                    pixels[(static_cast<size_t>(y) * r.width + x) * r.bytesPerPixel + c] = patternByte(x, y, c);
    }

    // Texels the GPU samples differently from the pattern.
    long wrongTexels(int texture) const {
        const Road& r = GetParam();
        std::vector<uint8_t> expected(static_cast<size_t>(r.width) * r.height * r.bytesPerPixel);
        writePattern(expected.data());
        std::vector<uint8_t> sampled;
        // A failed or wrongly sized read counts every texel as wrong, 7500 for 100 x 75, so it
        // cannot pass as zero differences and the loop below never reads past the end of sampled.
        if (!host::sampleAllTexels(static_cast<GLuint>(texture), &sampled) || sampled.size() != expected.size())
            return static_cast<long>(r.width) * r.height;
        long wrong = 0;
        // Compares whole texels, so one with several wrong channels counts once.
        for (size_t texel = 0; texel < expected.size(); texel += static_cast<size_t>(r.bytesPerPixel))
            wrong += memcmp(&sampled[texel], &expected[texel], static_cast<size_t>(r.bytesPerPixel)) != 0 ? 1 : 0;
        return wrong;
    }
};

TEST_P(TextureRoadTest, TextureSamplesWhatTheCpuWroteAfterRelease) {
    const Road& r = GetParam();
    host::setStrideAlignment(r.strideAlignment);
    const int texture = create(r.width, r.height, r.format);
    ASSERT_GT(texture, 0);
    // Without this the texture would be incomplete and sample black, whatever was written.
    sampleWithoutMipmaps(texture);

    auto* pixels = static_cast<uint8_t*>(requireBufferByTexId(texture));
    ASSERT_NE(pixels, nullptr);
    // With a padded stride the pointer must be a different address, that of the packed copy.
    EXPECT_EQ(pixels == host::lastLockAddress(), r.strideEqualsWidth)
        << "the buffer itself is handed out exactly when no packed copy is needed";
    writePattern(pixels);
    ASSERT_EQ(releaseBufferByTexId(texture), 1);

    EXPECT_EQ(wrongTexels(texture), 0);
    EXPECT_EQ(host::counts().lockedBuffers, 0);
}

// The opposite direction to the test above: the GPU side writes and the CPU reads. No min filter
// is set, since nothing is sampled.
TEST_P(TextureRoadTest, RequireHandsOutThePixelsTheGpuRendered) {
    const Road& r = GetParam();
    host::setStrideAlignment(r.strideAlignment);
    const int texture = create(r.width, r.height, r.format);
    ASSERT_GT(texture, 0);
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            // Four channels are passed for RGB too, but the comparison below covers only the first
            // bytesPerPixel of them.
            const uint8_t rgba[4] = {patternByte(x, y, 0), patternByte(x, y, 1), patternByte(x, y, 2),
                                     patternByte(x, y, 3)};
            ASSERT_TRUE(host::gpuWriteTexel(static_cast<GLuint>(texture), x, y, rgba));
        }
    }

    auto* pixels = static_cast<const uint8_t*>(requireBufferByTexId(texture));
    ASSERT_NE(pixels, nullptr);
    std::vector<uint8_t> expected(static_cast<size_t>(r.width) * r.height * r.bytesPerPixel);
    writePattern(expected.data());
    // At 100 x 75 RGB the second row must start at byte 300; copying the buffer with its stride of
    // 112 would put it at byte 336 and fail here.
    EXPECT_EQ(memcmp(pixels, expected.data(), expected.size()), 0)
        << "rows are packed, without the stride tail";
    releaseBufferByTexId(texture);
}

INSTANTIATE_TEST_SUITE_P(BothStrideCases, TextureRoadTest, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& road) { return road.param.name; });

// The buffer's bytes past each row's pixels, up to the next row: the allocator's
// padding, which the CPU reaches only through the lock address.
class RowPadding {
public:
    // Integer division rounds the width up to a multiple of the alignment: (100 + 15) / 16 * 16 =
    // 112. For RGB that makes rowBytes_ 300 and pitch_ 336, which leaves bytes 300 to 335 of each
    // row as padding.
    explicit RowPadding(const Road& r)
        : rowBytes_(static_cast<size_t>(r.width) * r.bytesPerPixel),
          pitch_(static_cast<size_t>((r.width + r.strideAlignment - 1) / r.strideAlignment * r.strideAlignment) *
                 r.bytesPerPixel),
          rows_(static_cast<size_t>(r.height)) {}

    // Expects the address of the locked buffer, not a packed copy, with rows_ x pitch_ bytes
    // behind it: the last row's padding is written too.
    void mark(uint8_t* buffer) const {
        for (size_t row = 0; row < rows_; ++row)
            for (size_t i = rowBytes_; i < pitch_; ++i) buffer[row * pitch_ + i] = markByte(row, i);
    }

    // Recomputes each mark from its row and offset, so no copy of the marked bytes is kept. It
    // must be given the same layout that mark was.
    long changedBytes(const uint8_t* buffer) const {
        long changed = 0;
        for (size_t row = 0; row < rows_; ++row)
            for (size_t i = rowBytes_; i < pitch_; ++i) changed += buffer[row * pitch_ + i] != markByte(row, i) ? 1 : 0;
        return changed;
    }

private:
    // Differs from the pattern in most places, so pixels landing in the padding show.
    static uint8_t markByte(size_t row, size_t i) { return static_cast<uint8_t>(0xA5 ^ (row * 3 + i)); }

    size_t rowBytes_;
    size_t pitch_;
    size_t rows_;
};

using RowPaddingTest = TextureRoadTest;

// Guards the copy back on release: one that ran over the full pitch, or placed rows wrongly, would
// overwrite marks.
TEST_P(RowPaddingTest, ReleaseLeavesTheBuffersRowPaddingAlone) {
    const Road& r = GetParam();
    host::setStrideAlignment(r.strideAlignment);
    const int texture = create(r.width, r.height, r.format);
    ASSERT_GT(texture, 0);
    const RowPadding padding(r);

    auto* pixels = static_cast<uint8_t*>(requireBufferByTexId(texture));
    ASSERT_NE(pixels, nullptr);
    writePattern(pixels);
    // Has to happen while the buffer is locked and before release, so that the copy back runs over
    // a buffer already marked. In these padded cases pixels points elsewhere, so writePattern has
    // not touched the buffer.
    padding.mark(static_cast<uint8_t*>(host::lastLockAddress()));
    ASSERT_EQ(releaseBufferByTexId(texture), 1);

    // Locks again only to reach the padding; the lock address is then read afresh, as the earlier
    // one belonged to a lock that has ended.
    ASSERT_NE(requireBufferByTexId(texture), nullptr);
    EXPECT_EQ(padding.changedBytes(static_cast<const uint8_t*>(host::lastLockAddress())), 0);
    releaseBufferByTexId(texture);
}

// Keeps four of the seven roads. An unpadded one has rowBytes_ equal to pitch_, so there would be
// nothing to mark and the check would pass without testing anything.
std::vector<Road> paddedRoads() {
    std::vector<Road> padded;
    for (const Road& road : kRoads)
        if (!road.strideEqualsWidth) padded.push_back(road);
    return padded;
}

// RowPaddingTest is an alias of TextureRoadTest, but GoogleTest registers suites by the name
// written here, so the padding test runs on these roads only and the other two tests are not
// repeated.
INSTANTIATE_TEST_SUITE_P(PaddedRows, RowPaddingTest, ::testing::ValuesIn(paddedRoads()),
                         [](const ::testing::TestParamInfo<Road>& road) { return road.param.name; });

// Callers can set a filter straight after creation without binding the texture first, so a change
// to the binding would affect them.
TEST_F(PlatformTest, NewTextureIsLeftBoundToTexture2D) {
    const int texture = create(16, 16, GL_RGBA);
    ASSERT_GT(texture, 0);
    EXPECT_EQ(host::boundTexture2D(), static_cast<GLuint>(texture));
}

}  // namespace
