// What a caller of libLumivar does, on the host platform: make a GL ES
// context current, create a texture, set its min filter, lock, write, unlock,
// sample, delete. Once for a width whose buffer stride equals it, and for
// widths whose stride does not; and once sampling before the filter is set,
// which shows black. What the GPU sampled in each case is written as a PNG
// beside this program. Exits non-zero if a texel or a count is wrong.
#include <png.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "lumivar.h"

namespace {

// A gradient under a checkerboard, so a misplaced row or channel shows.
uint8_t patternByte(int x, int y, int channel, int width, int height) {
    switch (channel) {
        case 0: return static_cast<uint8_t>(255 * x / (width > 1 ? width - 1 : 1));
        case 1: return static_cast<uint8_t>(255 * y / (height > 1 ? height - 1 : 1));
        case 2: return ((x / 16 + y / 16) % 2) != 0 ? 220 : 40;
        default: return 255;
    }
}

struct Case {
    int width;
    int height;
    int format;
    int bytesPerPixel;
    const char* formatName;
};

void writePattern(const Case& c, uint8_t* pixels) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int ch = 0; ch < c.bytesPerPixel; ++ch)
                pixels[(static_cast<size_t>(y) * c.width + x) * c.bytesPerPixel + ch] =
                    patternByte(x, y, ch, c.width, c.height);
}

// Every texel the GPU samples through the texture, as RGBA rows.
std::vector<uint8_t> sampleTexture(const Case& c, int texture) {
    std::vector<uint8_t> rgba(static_cast<size_t>(c.width) * c.height * 4);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            host::sampleTexel(static_cast<GLuint>(texture), x, y, &rgba[(static_cast<size_t>(y) * c.width + x) * 4]);
    return rgba;
}

long countTexelsOtherThan(const Case& c, const std::vector<uint8_t>& sampled, bool black) {
    long other = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const uint8_t* texel = &sampled[(static_cast<size_t>(y) * c.width + x) * 4];
            bool same = true;
            for (int ch = 0; ch < 4 && same; ++ch) {
                const bool written = ch < c.bytesPerPixel;
                const uint8_t expected = black ? (ch == 3 ? 255 : 0) : written ? patternByte(x, y, ch, c.width, c.height) : 255;
                same = texel[ch] == expected;
            }
            if (!same) ++other;
        }
    }
    return other;
}

std::string besideThisProgram(const std::string& file) {
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string("./demo");
    dir.erase(dir.find_last_of('/') + 1);
    return dir + file;
}

bool writePng(const Case& c, const std::vector<uint8_t>& rgba, const std::string& name) {
    const std::string path = besideThisProgram(name);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(c.width);
    image.height = static_cast<png_uint_32>(c.height);
    image.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    printf("  wrote what the GPU sampled to %s\n", written ? path.c_str() : "(failed)");
    png_image_free(&image);
    return written;
}

std::string pngName(const Case& c, const char* suffix) {
    return "lumivar-demo-" + std::to_string(c.width) + "x" + std::to_string(c.height) + "-" + c.formatName +
           suffix + ".png";
}

// Locks the texture, writes the pattern into what require hands out, unlocks.
bool writeThroughTheLibrary(const Case& c, int texture) {
    auto* pixels = static_cast<uint8_t*>(requireBufferByTexId(texture));
    if (pixels == nullptr) {
        printf("  require failed\n");
        return false;
    }
    writePattern(c, pixels);
    printf("  locked, wrote %d rows of %d bytes at %p, unlocked\n", c.height, c.width * c.bytesPerPixel,
           static_cast<void*>(pixels));
    return releaseBufferByTexId(texture) == 1;
}

// The texture was created by the library, so it is bound to GL_TEXTURE_2D.
void setLinearMinFilter() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    printf("  set GL_TEXTURE_MIN_FILTER to GL_LINEAR\n");
}

// The texture's name, or a result <= 0 after saying why.
int createTexture(const Case& c) {
    const int texture = createLumivar(c.width, c.height, c.format);
    if (texture <= 0) printf("  create failed: %d\n", texture);
    else printf("  created texture %d\n", texture);
    return texture;
}

bool walkOneTexture(const Case& c) {
    printf("\n%d x %d %s\n", c.width, c.height, c.formatName);
    const int texture = createTexture(c);
    if (texture <= 0) return false;
    setLinearMinFilter();
    bool ok = writeThroughTheLibrary(c, texture);
    const std::vector<uint8_t> sampled = sampleTexture(c, texture);
    const long wrong = countTexelsOtherThan(c, sampled, false);
    printf("  sampled %ld texels through the texture: %ld wrong\n", static_cast<long>(c.width) * c.height, wrong);
    ok = writePng(c, sampled, pngName(c, "")) && wrong == 0 && ok;
    deleteLumivar(texture);
    printf("  deleted\n");
    return ok;
}

bool walkWithoutTheFilterFirst(const Case& c) {
    printf("\n%d x %d %s, sampled before its min filter is set\n", c.width, c.height, c.formatName);
    const int texture = createTexture(c);
    if (texture <= 0) return false;
    bool ok = writeThroughTheLibrary(c, texture);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    const std::vector<uint8_t> black = sampleTexture(c, texture);
    const long notBlack = countTexelsOtherThan(c, black, true);
    printf("  sampled: %s (%ld texels not black)\n", notBlack == 0 ? "black" : "NOT black", notBlack);
    printf("  why: GL_TEXTURE_MIN_FILTER is 0x%04x, GL_NEAREST_MIPMAP_LINEAR, GL ES 2's default; the EGL\n"
           "  image gives the texture level 0 only, so under a mipmap filter it is incomplete, and an\n"
           "  incomplete texture samples (0, 0, 0, 1). The library sets no texture parameter.\n",
           static_cast<unsigned>(minFilter));
    ok = writePng(c, black, pngName(c, "-without-min-filter")) && notBlack == 0 && ok;
    setLinearMinFilter();
    const long wrong = countTexelsOtherThan(c, sampleTexture(c, texture), false);
    printf("  sampled again: %ld texels wrong\n", wrong);
    deleteLumivar(texture);
    printf("  deleted\n");
    return ok && wrong == 0;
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
    host::makeContextCurrent(true);  // on a device: eglMakeCurrent with a GL ES 2 context
    host::setTracing(false);
    printf("libLumivar demo on the host platform (buffer rows padded to %d pixels)\n",
           host::strideAlignment());
    printf("stride == width: 640 is a multiple of the row alignment, so the caller writes the buffer itself\n");
    printf("stride != width: 100 is not, so the caller writes a packed copy that unlock carries back\n");

    bool ok = walkOneTexture({640, 480, GL_RGBA, 4, "rgba"});
    ok = walkOneTexture({100, 75, GL_RGBA, 4, "rgba"}) && ok;
    ok = walkOneTexture({100, 75, GL_RGB, 3, "rgb"}) && ok;
    ok = walkWithoutTheFilterFirst({160, 120, GL_RGBA, 4, "rgba"}) && ok;
    ok = nothingLeftAlive() && ok;
    printf("\n%s\n", ok ? "all texels as expected; nothing left alive" : "FAILED");
    return ok ? 0 : 1;
}
