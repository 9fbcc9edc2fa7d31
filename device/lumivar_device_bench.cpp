// How fast libLumivar is on the device it runs on: that device's graphics
// buffers, EGL and GPU, at whatever stride its allocator gives. Only lumivar.h,
// EGL, GL ES 2 (GL ES 3 for the pixel-buffer uploads) and the C and C++
// libraries, so the same source runs on a device (the cc_benchmark in
// Android.bp) and on Mesa here, with the same output.
//
// For RGBA and RGB at 1080 rows, at a width the device does not pad and one it
// does (found at run time, as the device test finds them), it times frames a
// CPU writes each time through four sides, one after the other in each
// iteration, in an order that turns with the iteration:
//   library:     require, write, release
//   sub-image:   write into the caller's array, glTexSubImage2D from it
//   PBO:         glMapBufferRange (write, invalidate buffer), write, unmap,
//                glTexSubImage2D from the bound pixel buffer (GL ES 3)
//   persistent:  wait for the buffer's fence, write into a buffer mapped once
//                for good (GL_EXT_buffer_storage), glTexSubImage2D, fence
// each with three textures (and buffers) taken in turn and followed by a draw
// sampling the texture into a 64 x 64 framebuffer and glFinish; and a memcpy
// of the frame. Each side's update is everything but the write and the draw.
// Every ratio is library time / baseline time, lower is better.
//   lumivar_device_bench [--smoke] [--goals-to=FILE]
// --smoke: one short repetition of every row, 16 rows high, for a build check;
// its figures mean nothing and no goal is judged.
// --goals-to=FILE: every judged goal appended to FILE, one line each
// (verdict, program, row, figure, goal, separated by tabs).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sched.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>  // before gl2ext.h, which needs gl2platform.h's macros
#include <GLES2/gl2ext.h>

#include "gl_drawing.h"
#include "lumivar.h"
#include "memory_maps.h"
#include "printed_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// --- Running options -------------------------------------------------------

struct Pace {
    int height;             // of every frame
    int repetitions;
    double minSeconds;      // per repetition, at least minCycles cycles
    double fullMinSeconds;  // the same for the full-size framebuffer's row
    int minCycles;
};
constexpr Pace kFullRun{1080, 5, 0.5, 2.0, 3};
constexpr Pace kSmokeRun{16, 1, 0.0, 0.0, 1};  // quick under an emulator too
Pace gPace = kFullRun;

// --- What the device is ----------------------------------------------------

// The first processor's identity lines of /proc/cpuinfo (x86 and ARM name it
// differently), the board's, and how many processors this process may run
// on (its affinity: a run confined with taskset, or a device's cpuset) of
// the machine's.
void printCpu() {
    static const char* const kKeys[] = {"vendor_id", "cpu family", "model", "model name", "stepping", "cache size",
                                        "Processor", "CPU implementer", "CPU architecture", "CPU variant",
                                        "CPU part", "CPU revision", "Hardware"};
    FILE* cpuinfo = fopen("/proc/cpuinfo", "r");
    if (cpuinfo == nullptr) {
        printf("cpu: no /proc/cpuinfo\n");
        return;
    }
    char line[4096];
    int processors = 0;
    std::vector<std::string> seen;
    while (fgets(line, sizeof line, cpuinfo) != nullptr) {
        const char* colon = strchr(line, ':');
        if (colon == nullptr) continue;
        std::string key(line, static_cast<size_t>(colon - line));
        key.erase(key.find_last_not_of(" \t") + 1);
        std::string value(colon + 1 + strspn(colon + 1, " \t"));
        value.erase(value.find_last_not_of("\n ") + 1);
        if (key == "processor") ++processors;
        const bool wanted = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; }) !=
                            std::end(kKeys);
        if (!wanted || std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        printf("cpu: %s: %s\n", key.c_str(), value.c_str());
    }
    fclose(cpuinfo);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        printf("cpu: processors: %d this process may run on, of %d\n", CPU_COUNT(&allowed), processors);
    else
        printf("cpu: processors: %d (which of them this process may run on: unknown)\n", processors);
}

// --- The bench's own EGL and GL --------------------------------------------

// A GL ES 3 context on the default display (GL ES 2 where there is none: the
// pixel-buffer sides then skip), current without a surface where the display
// offers that, else with a 1x1 pbuffer; the sampling program drawing a
// GL_TEXTURE_2D over a framebuffer.
class Device {
public:
    std::string bringUp() {
        const std::string failure = drawing_.open({3, 2});
        surfaceKind_ = drawing_.context().surfaceless() ? "no surface" : "a 1x1 pbuffer";
        return failure;
    }

    void takeDown() { drawing_.close(); }

    bool hasGles3() const { return drawing_.context().version() >= 3; }

    // Mesa has no 3-byte texel: its unlock converts an RGB buffer into the
    // 4-byte texture it samples.
    bool isMesa() const { return vendor().find("Mesa") != std::string::npos; }

    void printIdentity() const {
        printf("egl: vendor %s, version %s\n", vendor().c_str(),
               device::eglString(drawing_.context().display(), EGL_VERSION).c_str());
        printf("gl: renderer %s, version %s; context GL ES %d, current on %s\n",
               device::glString(GL_RENDERER).c_str(), device::glString(GL_VERSION).c_str(),
               drawing_.context().version(), surfaceKind_.c_str());
    }

    // The framebuffer the draws go to, an RGBA texture of width x height.
    bool useFramebuffer(int width, int height) { return drawing_.useFramebuffer(width, height); }

    // The texture drawn over the framebuffer, then glFinish: the GPU is done
    // with it before the next require writes it.
    void drawAndFinish(GLuint texture) const { drawing_.drawAndFinish(texture); }

private:
    std::string vendor() const { return device::eglString(drawing_.context().display(), EGL_VENDOR); }

    device::Drawing drawing_;
    std::string surfaceKind_;
};

Device gDevice;

// --- The frames ------------------------------------------------------------

constexpr int kSmallFramebuffer = 64;  // so that a slow rasterizer does not hide the update
constexpr size_t kRotation = 3;        // no side writes the texture the last draw sampled

struct Frame {
    int format;
    int width;
    int framebufferSide;  // 0: the texture's own size

    int bytesPerPixel() const { return format == GL_RGB ? 3 : 4; }
    size_t bytes() const {
        return static_cast<size_t>(width) * static_cast<size_t>(gPace.height) * static_cast<size_t>(bytesPerPixel());
    }
    std::string name() const {
        return std::string(format == GL_RGB ? "RGB" : "RGBA") + " " + std::to_string(width) + "x" +
               std::to_string(gPace.height);
    }
};

// What a caller does to make its frame: a value computed per pixel, one
// 32-bit store per RGBA pixel, one store per byte of RGB. Never inlined, so
// every side runs the same machine code.
__attribute__((noinline)) void writeFrame(uint8_t* pixels, const Frame& f, int frameNumber) {
    const size_t rows = static_cast<size_t>(gPace.height);
    const size_t pixelsPerRow = static_cast<size_t>(f.width);
    if (f.format == GL_RGBA) {
        auto* row = reinterpret_cast<uint32_t*>(pixels);  // every side's block is 4-byte aligned
        for (size_t y = 0; y < rows; ++y, row += pixelsPerRow) {
            uint32_t value = static_cast<uint32_t>(y * 13 + static_cast<size_t>(frameNumber)) * 0x00010101u;
            for (size_t x = 0; x < pixelsPerRow; ++x, value += 0x00030507u) row[x] = 0xff000000u | value;
        }
        return;
    }
    const size_t rowBytes = pixelsPerRow * 3;
    for (size_t y = 0; y < rows; ++y, pixels += rowBytes) {
        uint8_t value = static_cast<uint8_t>(y * 13 + static_cast<size_t>(frameNumber));
        for (size_t i = 0; i < rowBytes; ++i, value += 7) pixels[i] = value;
    }
}

struct Timed {
    double frame = 0;    // from the first call to the end of the draw
    double update = 0;   // the frame less the write and the draw
    double before = 0;   // what comes before the write (require, the map, the fence wait)
    double after = 0;    // what comes after it (release, the upload)
};

GLuint ordinaryTexture(const Frame& f) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, f.format, f.width, gPace.height, 0, f.format, GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

void subImage(GLuint texture, const Frame& f, const void* pixels) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // RGB rows of an odd width are not 4-byte aligned
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, f.width, gPace.height, f.format, GL_UNSIGNED_BYTE, pixels);
}

void subImageFromUnpackBuffer(GLuint texture, GLuint buffer, const Frame& f) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    subImage(texture, f, nullptr);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);  // the sub-image side reads client memory
}

// One way of getting a frame the CPU writes into a texture the GPU samples.
class Side {
public:
    virtual ~Side() = default;
    virtual const char* ready() const = 0;  // null when it may run, else why not

    Timed frame(size_t slot, const Frame& f, int frameNumber) {
        const Clock::time_point t0 = Clock::now();
        void* pixels = beforeWrite(slot, f);
        const Clock::time_point t1 = Clock::now();
        if (pixels != nullptr) writeFrame(static_cast<uint8_t*>(pixels), f, frameNumber);
        const Clock::time_point t2 = Clock::now();
        afterWrite(slot, f);
        const Clock::time_point t3 = Clock::now();
        gDevice.drawAndFinish(texture(slot));
        const Clock::time_point t4 = Clock::now();
        return Timed{seconds(t0, t4), seconds(t0, t1) + seconds(t2, t3), seconds(t0, t1), seconds(t2, t3)};
    }

protected:
    virtual void* beforeWrite(size_t slot, const Frame& f) = 0;  // where the frame goes
    virtual void afterWrite(size_t slot, const Frame& f) = 0;
    virtual GLuint texture(size_t slot) const = 0;
};

class LibrarySide : public Side {
public:
    explicit LibrarySide(const Frame& f) {
        for (size_t i = 0; i < kRotation; ++i) {
            const int texture = createLumivar(f.width, gPace.height, f.format);
            if (texture <= 0) {
                created_ = texture;
                return;
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            textures_.push_back(texture);
        }
    }
    ~LibrarySide() override {
        for (int texture : textures_) deleteLumivar(texture);
    }
    const char* ready() const override {
        if (textures_.size() == kRotation) return nullptr;
        why_ = "createLumivar gave " + std::to_string(created_) + " (README: its codes)";
        return why_.c_str();
    }

    // Require and release with nothing written: the lock and unlock pair,
    // with the fill and write-back of a padded width.
    double requireAndRelease(size_t slot) const {
        const Clock::time_point t0 = Clock::now();
        requireBufferByTexId(textures_[slot]);
        releaseBufferByTexId(textures_[slot]);
        return seconds(t0, Clock::now());
    }

protected:
    void* beforeWrite(size_t slot, const Frame&) override { return requireBufferByTexId(textures_[slot]); }
    void afterWrite(size_t slot, const Frame&) override { releaseBufferByTexId(textures_[slot]); }
    GLuint texture(size_t slot) const override { return static_cast<GLuint>(textures_[slot]); }

private:
    std::vector<int> textures_;
    int created_ = 0;
    mutable std::string why_;
};

class SubImageSide : public Side {
public:
    explicit SubImageSide(const Frame& f) : arrays_(kRotation, std::vector<uint8_t>(f.bytes())) {
        for (GLuint& texture : textures_) texture = ordinaryTexture(f);
    }
    ~SubImageSide() override { glDeleteTextures(kRotation, textures_.data()); }
    const char* ready() const override { return nullptr; }

protected:
    void* beforeWrite(size_t slot, const Frame&) override { return arrays_[slot].data(); }
    void afterWrite(size_t slot, const Frame& f) override { subImage(textures_[slot], f, arrays_[slot].data()); }
    GLuint texture(size_t slot) const override { return textures_[slot]; }

private:
    std::array<GLuint, kRotation> textures_{};
    std::vector<std::vector<uint8_t>> arrays_;
};

const char* const kNoGles3 = "no GL ES 3 context";

class PixelBufferSide : public Side {
public:
    explicit PixelBufferSide(const Frame& f) {
        if (!gDevice.hasGles3()) return;
        glGenBuffers(kRotation, buffers_.data());
        for (size_t i = 0; i < kRotation; ++i) {
            textures_[i] = ordinaryTexture(f);
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers_[i]);
            glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(f.bytes()), nullptr, GL_STREAM_DRAW);
        }
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    ~PixelBufferSide() override {
        glDeleteTextures(kRotation, textures_.data());
        glDeleteBuffers(kRotation, buffers_.data());
    }
    const char* ready() const override { return gDevice.hasGles3() ? nullptr : kNoGles3; }

protected:
    void* beforeWrite(size_t slot, const Frame& f) override {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers_[slot]);
        return glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(f.bytes()),
                                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    }
    void afterWrite(size_t slot, const Frame& f) override {
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        subImageFromUnpackBuffer(textures_[slot], buffers_[slot], f);
    }
    GLuint texture(size_t slot) const override { return textures_[slot]; }

private:
    std::array<GLuint, kRotation> textures_{};
    std::array<GLuint, kRotation> buffers_{};
};

// glBufferStorageEXT is an extension entry point: no API 27 library exports
// it, so it comes from eglGetProcAddress.
class PersistentSide : public Side {
public:
    explicit PersistentSide(const Frame& f) {
        if (!gDevice.hasGles3() || !device::hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                                                 "GL_EXT_buffer_storage"))
            return;
        const auto bufferStorage =
            reinterpret_cast<PFNGLBUFFERSTORAGEEXTPROC>(eglGetProcAddress("glBufferStorageEXT"));
        if (bufferStorage == nullptr) return;
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT_EXT | GL_MAP_COHERENT_BIT_EXT;
        glGenBuffers(kRotation, buffers_.data());
        for (size_t i = 0; i < kRotation; ++i) {
            textures_[i] = ordinaryTexture(f);
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers_[i]);
            bufferStorage(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(f.bytes()), nullptr, flags);
            mappings_[i] = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(f.bytes()), flags);
        }
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        mapped_ = std::all_of(mappings_.begin(), mappings_.end(), [](void* m) { return m != nullptr; });
    }
    ~PersistentSide() override {
        if (!gDevice.hasGles3()) return;
        for (GLsync fence : fences_)
            if (fence != nullptr) glDeleteSync(fence);
        glDeleteTextures(kRotation, textures_.data());
        glDeleteBuffers(kRotation, buffers_.data());  // unmaps them too
    }
    const char* ready() const override {
        if (!gDevice.hasGles3()) return kNoGles3;
        return mapped_ ? nullptr : "no persistently mapped buffer (GL_EXT_buffer_storage)";
    }

protected:
    void* beforeWrite(size_t slot, const Frame&) override {
        if (fences_[slot] != nullptr) {  // the last upload from this buffer has read it
            glClientWaitSync(fences_[slot], GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
            glDeleteSync(fences_[slot]);
            fences_[slot] = nullptr;
        }
        return mappings_[slot];
    }
    void afterWrite(size_t slot, const Frame& f) override {
        subImageFromUnpackBuffer(textures_[slot], buffers_[slot], f);
        fences_[slot] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    GLuint texture(size_t slot) const override { return textures_[slot]; }

private:
    std::array<GLuint, kRotation> textures_{};
    std::array<GLuint, kRotation> buffers_{};
    std::array<void*, kRotation> mappings_{};
    std::array<GLsync, kRotation> fences_{};
    bool mapped_ = false;
};

// One memcpy of the frame between two heap blocks, each touched first.
class Copy {
public:
    explicit Copy(size_t bytes) : from_(bytes, 1), to_(bytes, 2) {}
    double time() {
        const Clock::time_point t0 = Clock::now();
        memcpy(to_.data(), from_.data(), from_.size());
        const double taken = seconds(t0, Clock::now());
        sink_ += to_[to_.size() / 2];  // the copy is used
        from_.swap(to_);
        return taken;
    }

private:
    std::vector<uint8_t> from_, to_;
    unsigned sink_ = 0;
};

// --- One row: every side timed, ratios per cycle ----------------------------

enum SideIndex : size_t { kLibrary, kSubImage, kPixelBuffer, kPersistent, kMemcpy, kPlaces };
constexpr size_t kUploads[] = {kSubImage, kPixelBuffer, kPersistent};
const char* const kUploadTitles[kPlaces] = {"", "glTexSubImage2D", "PBO upload", "persistent buffer", ""};

// What a row reports, each as its repetitions' medians.
enum Measure : size_t {
    kUpdateUs, kFrameUs, kRequireUs, kReleaseUs, kPairUs, kMemcpyUs,
    kUploadUpdateUs, kUploadFrameUs = kUploadUpdateUs + 3,
    kUpdateRatio = kUploadFrameUs + 3, kFrameRatio = kUpdateRatio + 3,
    kRequireRatio = kFrameRatio + 3, kReleaseRatio, kPairRatio, kTwoCopiesRatio, kMeasures
};

struct Spread {
    double median = 0, min = 0, max = 0;
};

struct RowResult {
    std::string skipped;                           // why, when it could not run
    std::array<bool, kPlaces> ran{};               // which sides ran
    std::array<std::vector<double>, kMeasures> repetitions;

    Spread spread(size_t measure) const {
        const std::vector<double>& values = repetitions[measure];
        if (values.empty()) return Spread{};
        const auto low_high = std::minmax_element(values.begin(), values.end());
        return Spread{median(values), *low_high.first, *low_high.second};
    }
};

// Sums over one cycle (as many iterations as places, each place taken by
// every side once), so that what going first or last does cancels.
struct CycleSums {
    std::array<double, kPlaces> update{}, frame{};
    double require = 0, release = 0, pair = 0;
};

void addCycleRatios(const CycleSums& s, const std::array<bool, kPlaces>& ran,
                    std::array<std::vector<double>, kMeasures>& perCycle) {
    for (size_t i = 0; i < 3; ++i) {
        const size_t side = kUploads[i];
        if (!ran[side]) continue;
        perCycle[kUpdateRatio + i].push_back(s.update[kLibrary] / s.update[side]);
        perCycle[kFrameRatio + i].push_back(s.frame[kLibrary] / s.frame[side]);
    }
    const double copy = s.frame[kMemcpy];
    perCycle[kRequireRatio].push_back(s.require / copy);
    perCycle[kReleaseRatio].push_back(s.release / copy);
    perCycle[kPairRatio].push_back(s.pair / copy);
    perCycle[kTwoCopiesRatio].push_back(s.update[kLibrary] / (2 * copy));
}

RowResult runRow(const Frame& f) {
    RowResult result;
    const int side = f.framebufferSide == 0 ? f.width : f.framebufferSide;
    if (!gDevice.useFramebuffer(side, f.framebufferSide == 0 ? gPace.height : side)) {
        result.skipped = "the framebuffer is incomplete";
        return result;
    }
    LibrarySide library(f);
    SubImageSide subImageSide(f);
    PixelBufferSide pixelBuffer(f);
    PersistentSide persistent(f);
    Copy copy(f.bytes());
    Side* const sides[] = {&library, &subImageSide, &pixelBuffer, &persistent};
    if (library.ready() != nullptr) {
        result.skipped = library.ready();
        return result;
    }
    for (size_t s = 0; s < kMemcpy; ++s) result.ran[s] = sides[s]->ready() == nullptr;
    result.ran[kMemcpy] = true;
    // Untimed, a frame through every texture of every side first: the first
    // draw of a texture over imported memory may fault in the driver's own
    // mapping of it, the first upload into an ordinary texture its storage.
    for (size_t slot = 0; slot < kRotation; ++slot)
        for (size_t s = 0; s < kMemcpy; ++s)
            if (result.ran[s]) sides[s]->frame(slot, f, 0);
    copy.time();

    const double minSeconds = f.framebufferSide == 0 ? gPace.fullMinSeconds : gPace.minSeconds;
    int iteration = 0;
    for (int repetition = 0; repetition < gPace.repetitions; ++repetition) {
        std::array<std::vector<double>, kMeasures> perCycle;
        const Clock::time_point start = Clock::now();
        for (int cycle = 0; cycle < gPace.minCycles || seconds(start, Clock::now()) < minSeconds; ++cycle) {
            CycleSums sums;
            for (size_t turn = 0; turn < kPlaces; ++turn, ++iteration) {
                const size_t slot = static_cast<size_t>(iteration) % kRotation;
                for (size_t place = 0; place < kPlaces; ++place) {
                    const size_t s = (turn + place) % kPlaces;
                    if (!result.ran[s]) continue;
                    if (s == kMemcpy) {
                        const double taken = copy.time();
                        sums.frame[kMemcpy] += taken;
                        perCycle[kMemcpyUs].push_back(taken);
                        continue;
                    }
                    const Timed timed = sides[s]->frame(slot, f, iteration);
                    sums.update[s] += timed.update;
                    sums.frame[s] += timed.frame;
                    if (s == kLibrary) {
                        const double pair = library.requireAndRelease(slot);
                        sums.require += timed.before;
                        sums.release += timed.after;
                        sums.pair += pair;
                        perCycle[kUpdateUs].push_back(timed.update);
                        perCycle[kFrameUs].push_back(timed.frame);
                        perCycle[kRequireUs].push_back(timed.before);
                        perCycle[kReleaseUs].push_back(timed.after);
                        perCycle[kPairUs].push_back(pair);
                    } else {
                        const size_t upload = s - kSubImage;
                        perCycle[kUploadUpdateUs + upload].push_back(timed.update);
                        perCycle[kUploadFrameUs + upload].push_back(timed.frame);
                    }
                }
            }
            addCycleRatios(sums, result.ran, perCycle);
        }
        for (size_t m = 0; m < kMeasures; ++m) {
            if (perCycle[m].empty()) continue;
            const bool microseconds = m < kUpdateRatio;
            result.repetitions[m].push_back(median(perCycle[m]) * (microseconds ? 1e6 : 1));
        }
    }
    return result;
}

// --- Widths: one the device does not pad and one it does -------------------

constexpr int kProbeRows = 5;
const int kUnpaddedCandidates[] = {1920, 2048, 1280, 1024};
const int kPaddedCandidates[] = {1918, 1917, 1910, 1900, 1000};

struct Width {
    int width = 0;       // 0: no candidate was
    std::string stride;  // what was met, and where the pixels lie
};

// A packed copy lies in the heap, where a block of its size does: then the
// allocator padded the rows. The buffer itself lies in a mapping of its own.
// Found on a few rows, as the device test does, so that the copy is a small
// heap block.
bool padded(int format, int width, std::string* where) {
    const int texture = createLumivar(width, kProbeRows, format);
    if (texture <= 0) return false;
    const void* pixels = requireBufferByTexId(texture);
    const std::vector<uint8_t> heapBlock(static_cast<size_t>(width) * kProbeRows * (format == GL_RGB ? 3 : 4));
    const std::string mapping = pixels != nullptr ? device::mappingHolding(pixels) : "";
    const bool inHeap = !mapping.empty() && mapping == device::mappingHolding(heapBlock.data());
    releaseBufferByTexId(texture);
    deleteLumivar(texture);
    *where = mapping;
    return inHeap;
}

template <size_t N>
Width firstWidth(int format, const int (&candidates)[N], bool wantPadded) {
    for (const int width : candidates) {
        std::string where;
        if (padded(format, width, &where) != wantPadded || where.empty()) continue;
        const char* met = wantPadded ? "padded: stride > width, the library hands out a packed copy"
                                     : "stride == width, the library hands out the buffer (zero copy)";
        return Width{width, std::string(met) + "; pixels in " + where};
    }
    return Width{};
}

// --- The table -------------------------------------------------------------

// "0.41 [0.40, 0.43]", every figure with the median's decimals.
std::string format(const Spread& s, int fewestDecimals) {
    return figures::spread(s.median, s.min, s.max, fewestDecimals);
}

bool smokeRun() { return gPace.repetitions == kSmokeRun.repetitions; }

// Every goal judged, one line each for --goals-to.
std::vector<std::string> gGoalLines;

// The verdict on the median as format() prints it: what the reader sees is
// what was judged.
std::string judge(const std::string& row, const Spread& s, int fewestDecimals, double goal) {
    if (smokeRun()) return "goal <= " + figures::fixed(goal, 2) + " (not judged in a smoke run)";
    figures::Verdict verdict = figures::judge("lumivar_device_bench", row, s.median,
                                              figures::decimalsFor(s.median, fewestDecimals), goal);
    gGoalLines.push_back(verdict.record);
    return verdict.text;
}

// Goals, for RGBA: from the end of the write until the GPU may sample, a
// zero-copy texture costs a lock and an unlock, against an upload of the
// whole frame; a padded one costs the fill and the write-back, two copies.
constexpr double kUnpaddedUpdateGoal = 0.05;  // of the best upload
constexpr double kPaddedUpdateGoal = 1.10;    // of two memcpy of the frame
constexpr double kUnpaddedFrameGoal = 0.60;   // of the best upload's frame
constexpr double kPaddedFrameGoal = 1.80;
constexpr double kFullSizeFrameGoal = 1.05;  // the draw dominates: as an upload, within noise

void printAgainstUploads(const RowResult& r, size_t firstRatio, size_t firstUs, int decimals) {
    for (size_t i = 0; i < 3; ++i) {
        const size_t side = kUploads[i];
        if (!r.ran[side]) {
            printf("    against %-20s skipped\n", kUploadTitles[side]);
            continue;
        }
        printf("    against %-20s %8.1f us: %s\n", kUploadTitles[side], r.spread(firstUs + i).median,
               format(r.spread(firstRatio + i), decimals).c_str());
    }
}

// The best upload: of the uploads that ran, the one the library's ratio is
// highest against (the fastest upload in this run). Its figure is that
// upload's line, never above all three. -1 when none ran.
int bestUpload(const RowResult& r, size_t firstRatio) {
    int best = -1;
    for (size_t i = 0; i < 3; ++i)
        if (r.ran[kUploads[i]] && (best < 0 || r.spread(firstRatio + i).median > r.spread(firstRatio + best).median))
            best = static_cast<int>(i);
    return best;
}

void printAgainstBest(const RowResult& r, size_t firstRatio, int decimals, const std::string& row, bool hasGoal,
                      double goal) {
    const int best = bestUpload(r, firstRatio);
    if (best < 0) {
        printf("    against the best upload      skipped: no upload ran\n");
        return;
    }
    const Spread s = r.spread(firstRatio + static_cast<size_t>(best));
    printf("    against the best upload      %s (%s)", format(s, decimals).c_str(),
           kUploadTitles[kUploads[best]]);
    if (hasGoal) printf("  %s", judge(row + " / the best upload's", s, decimals, goal).c_str());
    printf("\n");
}

void printRow(const Frame& f, const Width& w, bool isPadded, const RowResult& r) {
    printf("\n%s, %s\n", f.name().c_str(), w.stride.c_str());
    const bool rgba = f.format == GL_RGBA;
    const bool platformConverts = !rgba && gDevice.isMesa();
    if (platformConverts)
        printf("  no goal, %s the platform's: Mesa converts the 3-byte buffer into its 4-byte texture at\n"
               "  every unlock, so release (below) costs a conversion of the frame%s\n",
               isPadded ? "most of the cost is" : "the cost is",
               isPadded ? " beyond the library's write-back" : " although the library copies nothing");
    if (!r.skipped.empty()) {
        printf("  skipped: %s\n", r.skipped.c_str());
        return;
    }
    const std::string row = f.name() + (isPadded ? " padded" : " zero copy");
    printf("  update (all but the write and the draw): library %.1f us\n", r.spread(kUpdateUs).median);
    printAgainstUploads(r, kUpdateRatio, kUploadUpdateUs, 3);
    printAgainstBest(r, kUpdateRatio, 3, row + " update", rgba && !isPadded, kUnpaddedUpdateGoal);
    printf("    against two memcpy of the frame %s", format(r.spread(kTwoCopiesRatio), 3).c_str());
    if (rgba && isPadded)
        printf("  %s", judge(row + " update / two memcpy", r.spread(kTwoCopiesRatio), 3, kPaddedUpdateGoal).c_str());
    printf("\n");
    printf("  frame (update, write, draw into %d x %d, glFinish): library %.1f us\n", kSmallFramebuffer,
           kSmallFramebuffer, r.spread(kFrameUs).median);
    printAgainstUploads(r, kFrameRatio, kUploadFrameUs, 2);
    printAgainstBest(r, kFrameRatio, 2, row + " frame", rgba, isPadded ? kPaddedFrameGoal : kUnpaddedFrameGoal);
    printf("  against one memcpy of the frame (%.1f us):\n", r.spread(kMemcpyUs).median);
    printf("    require alone                %s (%.1f us)\n", format(r.spread(kRequireRatio), 3).c_str(),
           r.spread(kRequireUs).median);
    printf("    release alone                %s (%.1f us)%s\n", format(r.spread(kReleaseRatio), 3).c_str(),
           r.spread(kReleaseUs).median, platformConverts ? ", the platform's conversion most of it" : "");
    printf("    require + release, nothing written (the lock and unlock pair%s): %s (%s us)\n",
           isPadded ? " with the fill and write-back" : "", format(r.spread(kPairRatio), 3).c_str(),
           format(r.spread(kPairUs), 1).c_str());
}

void printFullSizeRow(const Frame& f, const RowResult& r) {
    printf("\n%s, drawn into a framebuffer of its own size\n", f.name().c_str());
    if (!r.skipped.empty()) {
        printf("  skipped: %s\n", r.skipped.c_str());
        return;
    }
    printf("  frame: library %.1f us\n", r.spread(kFrameUs).median);
    printAgainstUploads(r, kFrameRatio, kUploadFrameUs, 2);
    printAgainstBest(r, kFrameRatio, 2, f.name() + " zero copy frame, drawn full size", true, kFullSizeFrameGoal);
}

void printHeading() {
    printf("lumivar_device_bench: libLumivar's update and frame against the uploads of an ordinary texture\n");
    printf("every ratio is library time / baseline time, lower is better: the median [min, max]\n"
           "over %d repetition(s) of each repetition's median per-cycle ratio; goals for RGBA only;\n"
           "the best upload: of the three, the one the library's ratio is highest against (the fastest\n"
           "upload in this run), its figure that upload's own\n",
           gPace.repetitions);
    if (smokeRun())
        printf("smoke run: every row once, too short to mean anything\n");
}

int run() {
    const std::string failure = gDevice.bringUp();
    if (!failure.empty()) {
        printf("lumivar_device_bench: %s\n", failure.c_str());
        return 1;
    }
    printHeading();
    gDevice.printIdentity();
    printCpu();
    bool fullSizeDone = false;
    for (const int format : {GL_RGBA, GL_RGB}) {
        for (const bool isPadded : {false, true}) {
            const Width w = isPadded ? firstWidth(format, kPaddedCandidates, true)
                                     : firstWidth(format, kUnpaddedCandidates, false);
            const Frame f{format, w.width, kSmallFramebuffer};
            if (w.width == 0) {
                printf("\n%s, %s width: skipped: no candidate width was\n", format == GL_RGB ? "RGB" : "RGBA",
                       isPadded ? "a padded" : "an unpadded");
                continue;
            }
            printRow(f, w, isPadded, runRow(f));
            if (format != GL_RGBA || isPadded || fullSizeDone) continue;
            const Frame full{format, w.width, 0};
            printFullSizeRow(full, runRow(full));
            fullSizeDone = true;
        }
    }
    printf("\nRGB rows have no goal: whether an allocator has RGB_888 textures, and how fast, varies by device\n");
    gDevice.takeDown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as it is done, also through a pipe
    const char* goalsPath = nullptr;
    static const char kGoalsOption[] = "--goals-to=";
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--smoke") == 0) {
            gPace = kSmokeRun;
        } else if (strncmp(argv[i], kGoalsOption, sizeof kGoalsOption - 1) == 0) {
            goalsPath = argv[i] + sizeof kGoalsOption - 1;
        } else {
            fprintf(stderr, "usage: lumivar_device_bench [--smoke] [--goals-to=FILE]\n");
            return 2;
        }
    }
    const int status = run();
    if (goalsPath != nullptr && !figures::appendRecords(goalsPath, gGoalLines)) {
        fprintf(stderr, "lumivar_device_bench: cannot write the goals to %s\n", goalsPath);
        return 1;
    }
    return status;
}
