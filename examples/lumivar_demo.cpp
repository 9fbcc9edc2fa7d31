// Walks the life of one texture on the host platform, for a width whose
// buffer stride equals it and for one whose stride does not: create, lock,
// write a pattern, unlock, sample every texel through the texture, delete.
// Exits non-zero if a texel or a count is wrong.
#include <cstdint>
#include <cstdio>

#include "host.h"
#include "lumivar.h"

namespace {

uint8_t patternByte(int x, int y, int channel) { return static_cast<uint8_t>(x * 7 + y * 13 + channel * 61); }

void writePattern(uint8_t* pixels, int width, int height, int bytesPerPixel) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytesPerPixel; ++c)
                pixels[(static_cast<size_t>(y) * width + x) * bytesPerPixel + c] = patternByte(x, y, c);
}

// Counts texels the GPU would sample differently from what was written.
long countWrongTexels(int texture, int width, int height, int bytesPerPixel) {
    long wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t rgba[4];
            bool same = host::sampleTexel(static_cast<GLuint>(texture), x, y, rgba);
            for (int c = 0; c < bytesPerPixel && same; ++c) same = rgba[c] == patternByte(x, y, c);
            if (!same) ++wrong;
        }
    }
    return wrong;
}

bool walkOneTexture(int width, int height, int format, int bytesPerPixel, const char* formatName) {
    printf("\n%d x %d %s\n", width, height, formatName);
    const int texture = createLumivar(width, height, format);
    if (texture <= 0) {
        printf("  create failed: %d\n", texture);
        return false;
    }
    printf("  created texture %d\n", texture);

    auto* pixels = static_cast<uint8_t*>(requireBufferByTexId(texture));
    if (pixels == nullptr) {
        printf("  require failed\n");
        deleteLumivar(texture);
        return false;
    }
    writePattern(pixels, width, height, bytesPerPixel);
    printf("  locked, wrote %d rows of %d bytes at %p\n", height, width * bytesPerPixel,
           static_cast<void*>(pixels));
    releaseBufferByTexId(texture);

    const long wrong = countWrongTexels(texture, width, height, bytesPerPixel);
    printf("  unlocked; sampled %ld texels through the texture: %ld wrong\n",
           static_cast<long>(width) * height, wrong);
    deleteLumivar(texture);
    printf("  deleted\n");
    return wrong == 0;
}

bool nothingLeftAlive() {
    const host::Counts c = host::counts();
    printf("\nalive now: %d buffers, %d images, %d texture names, %d locked; %d locks, %d unlocks\n",
           c.liveBuffers, c.liveImages, c.liveTextures, c.lockedBuffers, c.lockCalls, c.unlockCalls);
    return c.liveBuffers == 0 && c.liveImages == 0 && c.liveTextures == 0 && c.lockedBuffers == 0 &&
           c.lockCalls == c.unlockCalls;
}

}  // namespace

int main() {
    host::makeContextCurrent(true);
    host::setTracing(false);
    printf("libLumivar demo on the host platform (buffer rows padded to %d pixels)\n",
           host::strideAlignment());
    printf("stride == width: 640 is a multiple of the row alignment, so the caller writes the buffer itself\n");
    printf("stride != width: 100 is not, so the caller writes a packed copy that unlock carries back\n");

    bool ok = walkOneTexture(640, 480, GL_RGBA, 4, "RGBA");
    ok = walkOneTexture(100, 75, GL_RGBA, 4, "RGBA") && ok;
    ok = walkOneTexture(100, 75, GL_RGB, 3, "RGB") && ok;
    ok = nothingLeftAlive() && ok;
    printf("\n%s\n", ok ? "all texels match; nothing left alive" : "FAILED");
    return ok ? 0 : 1;
}
