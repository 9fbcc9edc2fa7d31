// libLumivar on one real driver (Mesa's llvmpipe, surfaceless) against the
// uploads a GL programmer would pick for a frame the CPU writes each time:
//   library:    require, write, release
//   sub-image:  write into the caller's array, glTexSubImage2D from it
//   PBO:        glMapBufferRange (write, invalidate buffer), write, unmap,
//               glTexSubImage2D from the bound pixel buffer (three in turn)
//   persistent: wait for the buffer's fence, write into a buffer mapped once
//               for good (GL_EXT_buffer_storage), glTexSubImage2D from it, fence
// each followed by a draw sampling the texture and glFinish. Each side's
// update is everything but the write and the draw: what it costs from the end
// of the caller's write until the GPU may sample, with what must come before
// the write (require, the map, the fence wait) counted too. The draws go to a
// 64 x 64 framebuffer so that llvmpipe's rasterizer does not hide the update;
// one row draws over a full-size one. Then the platform's page protection on
// against off, and lookup at several registry lengths. Every ratio is library
// time / baseline time. --smoke runs every benchmark once and prints no
// figures.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <GLES3/gl3.h>  // before gl2ext.h, which needs gl2platform.h's macros
#include <GLES2/gl2ext.h>

#include "drawing.h"
#include "frame_writer.h"
#include "lookup_rows.h"
#include "lumivar.h"
#include "mesa.h"
#include "ratio_report.h"

namespace {

using bench::Clock;
using bench::seconds;
using bench::Writer;

// One context for every benchmark: the library's textures live in it, and
// the lookup rows keep theirs from one row to the next.
mesa::Drawing gDrawing;
std::string gDrawingFailure = "not opened";

bool drawingUp(benchmark::State& state) {
    if (gDrawingFailure.empty()) return true;
    state.SkipWithError(("no GL ES drawing on the default display (Mesa, surfaceless): " + gDrawingFailure).c_str());
    return false;
}

struct FrameCase {
    int width;
    int height;
    int framebufferSide;  // 0: the texture's own size
    std::string name() const {
        return "RGBA/" + std::to_string(width) + "x" + std::to_string(height) + "/" +
               (framebufferSide == 0 ? std::string("full") : "fb" + std::to_string(framebufferSide));
    }
    size_t bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
};

// The pattern writer for every side: a caller computing its pixels.
constexpr Writer kWriter = Writer::pattern;

// Textures (and buffers) per side, taken in turn. Three, so that no side
// writes the texture the previous frame's draw just sampled.
constexpr size_t kRotation = 3;

struct Timed {
    double frame = 0;   // from the first call of the frame to the end of the draw
    double update = 0;  // the frame less the write and the draw
};

GLuint ordinaryTexture(const FrameCase& c) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, c.width, c.height);
    return texture;
}

void subImageFromUnpackBuffer(GLuint texture, GLuint buffer, const FrameCase& c) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);  // the sub-image side reads client memory
}

// One way of getting a frame the CPU writes into a texture the GPU samples.
class Side {
public:
    virtual ~Side() = default;
    virtual const char* ready() const = 0;  // null when it may run, else why not

    // One frame through the slot's texture: what comes before the write, the
    // write, what comes after it, the draw.
    Timed frame(size_t slot, const FrameCase& c, int frameNumber) {
        const Clock::time_point t0 = Clock::now();
        void* pixels = beforeWrite(slot, c);
        const Clock::time_point t1 = Clock::now();
        if (pixels != nullptr) bench::writeFrame(kWriter, pixels, c.width, c.height, frameNumber);
        const Clock::time_point t2 = Clock::now();
        afterWrite(slot, c);
        const Clock::time_point t3 = Clock::now();
        gDrawing.drawAndFinish(texture(slot));
        const Clock::time_point t4 = Clock::now();
        return Timed{seconds(t0, t4), seconds(t0, t1) + seconds(t2, t3)};
    }

protected:
    virtual void* beforeWrite(size_t slot, const FrameCase& c) = 0;  // where the frame goes
    virtual void afterWrite(size_t slot, const FrameCase& c) = 0;
    virtual GLuint texture(size_t slot) const = 0;
};

class LibrarySide : public Side {
public:
    explicit LibrarySide(const FrameCase& c) {
        for (size_t i = 0; i < kRotation; ++i) {
            const int texture = createLumivar(c.width, c.height, GL_RGBA);
            if (texture <= 0) break;
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            textures_.push_back(texture);
        }
    }
    ~LibrarySide() override {
        for (int texture : textures_) deleteLumivar(texture);
    }
    const char* ready() const override { return textures_.size() == kRotation ? nullptr : "createLumivar failed"; }

protected:
    void* beforeWrite(size_t slot, const FrameCase&) override { return requireBufferByTexId(textures_[slot]); }
    void afterWrite(size_t slot, const FrameCase&) override { releaseBufferByTexId(textures_[slot]); }
    GLuint texture(size_t slot) const override { return static_cast<GLuint>(textures_[slot]); }

private:
    std::vector<int> textures_;
};

class SubImageSide : public Side {
public:
    explicit SubImageSide(const FrameCase& c) : arrays_(kRotation, std::vector<uint8_t>(c.bytes())) {
        for (GLuint& texture : textures_) texture = ordinaryTexture(c);
    }
    ~SubImageSide() override { glDeleteTextures(kRotation, textures_.data()); }
    const char* ready() const override { return nullptr; }

protected:
    void* beforeWrite(size_t slot, const FrameCase&) override { return arrays_[slot].data(); }
    void afterWrite(size_t slot, const FrameCase& c) override {
        glBindTexture(GL_TEXTURE_2D, textures_[slot]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, arrays_[slot].data());
    }
    GLuint texture(size_t slot) const override { return textures_[slot]; }

private:
    std::array<GLuint, kRotation> textures_{};
    std::vector<std::vector<uint8_t>> arrays_;
};

class PixelBufferSide : public Side {
public:
    explicit PixelBufferSide(const FrameCase& c) {
        glGenBuffers(kRotation, buffers_.data());
        for (size_t i = 0; i < kRotation; ++i) {
            textures_[i] = ordinaryTexture(c);
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers_[i]);
            glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(c.bytes()), nullptr, GL_STREAM_DRAW);
        }
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    ~PixelBufferSide() override {
        glDeleteTextures(kRotation, textures_.data());
        glDeleteBuffers(kRotation, buffers_.data());
    }
    const char* ready() const override { return nullptr; }

protected:
    void* beforeWrite(size_t slot, const FrameCase& c) override {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers_[slot]);
        return glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(c.bytes()),
                                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    }
    void afterWrite(size_t slot, const FrameCase& c) override {
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        subImageFromUnpackBuffer(textures_[slot], buffers_[slot], c);
    }
    GLuint texture(size_t slot) const override { return textures_[slot]; }

private:
    std::array<GLuint, kRotation> textures_{};
    std::array<GLuint, kRotation> buffers_{};
};

bool hasExtension(const char* name) {
    const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (all == nullptr) return false;
    const size_t length = strlen(name);
    for (const char* at = strstr(all, name); at != nullptr; at = strstr(at + length, name))
        if ((at == all || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

class PersistentSide : public Side {
public:
    explicit PersistentSide(const FrameCase& c) {
        if (!hasExtension("GL_EXT_buffer_storage")) return;
        const auto bufferStorage =
            reinterpret_cast<PFNGLBUFFERSTORAGEEXTPROC>(eglGetProcAddress("glBufferStorageEXT"));
        if (bufferStorage == nullptr) return;
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT_EXT | GL_MAP_COHERENT_BIT_EXT;
        glGenBuffers(kRotation, buffers_.data());
        for (size_t i = 0; i < kRotation; ++i) {
            textures_[i] = ordinaryTexture(c);
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers_[i]);
            bufferStorage(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(c.bytes()), nullptr, flags);
            mappings_[i] = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(c.bytes()), flags);
        }
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        mapped_ = std::all_of(mappings_.begin(), mappings_.end(), [](void* m) { return m != nullptr; });
    }
    ~PersistentSide() override {
        for (GLsync fence : fences_)
            if (fence != nullptr) glDeleteSync(fence);
        glDeleteTextures(kRotation, textures_.data());
        glDeleteBuffers(kRotation, buffers_.data());  // unmaps them too
    }
    const char* ready() const override {
        return mapped_ ? nullptr : "no persistently mapped buffer (GL_EXT_buffer_storage) on this driver";
    }

protected:
    void* beforeWrite(size_t slot, const FrameCase&) override {
        if (fences_[slot] != nullptr) {  // the last upload from this buffer has read it
            glClientWaitSync(fences_[slot], GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
            glDeleteSync(fences_[slot]);
            fences_[slot] = nullptr;
        }
        return mappings_[slot];
    }
    void afterWrite(size_t slot, const FrameCase& c) override {
        subImageFromUnpackBuffer(textures_[slot], buffers_[slot], c);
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

enum SideIndex : size_t { kLibrary, kSubImage, kPixelBuffer, kPersistent, kSides };
const char* const kSideNames[kSides] = {"library", "sub_image", "pbo", "persistent"};
const char* const kBaselineTitles[kSides] = {"", "glTexSubImage2D", "PBO upload", "persistent buffer"};

// Every side in each iteration, in an order that turns with the iteration;
// ratios library / each baseline over each cycle of four iterations.
void frame(benchmark::State& state, FrameCase c) {
    if (!drawingUp(state)) return;
    mesa::setPageProtection(false);
    const int framebufferWidth = c.framebufferSide == 0 ? c.width : c.framebufferSide;
    const int framebufferHeight = c.framebufferSide == 0 ? c.height : c.framebufferSide;
    if (!gDrawing.useFramebuffer(framebufferWidth, framebufferHeight)) {
        state.SkipWithError("the framebuffer is incomplete");
        return;
    }
    std::array<std::unique_ptr<Side>, kSides> sides = {
        std::make_unique<LibrarySide>(c), std::make_unique<SubImageSide>(c), std::make_unique<PixelBufferSide>(c),
        std::make_unique<PersistentSide>(c)};
    for (size_t s = 0; s < kPersistent; ++s) {
        if (sides[s]->ready() != nullptr) {
            state.SkipWithError(sides[s]->ready());
            return;
        }
    }
    const bool persistent = sides[kPersistent]->ready() == nullptr;
    if (!persistent) state.SetLabel(sides[kPersistent]->ready());
    // Untimed, a frame through every texture of every side first: the first
    // draw of a texture made over imported memory faults in the driver's own
    // mapping of it (milliseconds at 1080p), the first upload into an
    // ordinary texture its storage. A stream of frames pays neither.
    for (size_t slot = 0; slot < kRotation; ++slot)
        for (size_t side = 0; side < kSides; ++side)
            if (side != kPersistent || persistent) sides[side]->frame(slot, c, 0);
    bench::Cycle frames(kSides), updates(kSides);
    std::array<std::vector<double>, kSides> frameRatios, updateRatios, frameTimes, updateTimes;
    int iteration = 0;
    for (auto _ : state) {
        const size_t slot = static_cast<size_t>(iteration) % kRotation;
        double iterationTime = 0;
        for (size_t place = 0; place < kSides; ++place) {
            const size_t side = frames.sideAt(iteration, place);
            if (side == kPersistent && !persistent) continue;
            const Timed timed = sides[side]->frame(slot, c, iteration);
            frames.add(side, timed.frame);
            updates.add(side, timed.update);
            frameTimes[side].push_back(timed.frame);
            updateTimes[side].push_back(timed.update);
            iterationTime += timed.frame;
        }
        state.SetIterationTime(iterationTime);
        ++iteration;
        updates.ended();
        if (!frames.ended()) continue;
        for (size_t side = kSubImage; side < kSides; ++side) {
            if (side == kPersistent && !persistent) continue;
            frameRatios[side].push_back(frames.sum(kLibrary) / frames.sum(side));
            updateRatios[side].push_back(updates.sum(kLibrary) / updates.sum(side));
        }
    }
    for (size_t side = 0; side < kSides; ++side) {
        const std::string name = kSideNames[side];
        if (side == kPersistent && !persistent) continue;
        state.counters[name + "_frame_us"] = bench::median(frameTimes[side]) * 1e6;
        state.counters[name + "_update_us"] = bench::median(updateTimes[side]) * 1e6;
        if (side == kLibrary) continue;
        state.counters[name + "_frame_ratio"] = bench::median(frameRatios[side]);
        state.counters[name + "_update_ratio"] = bench::median(updateRatios[side]);
    }
}

// --- Page protection ---

// The platform's page protection (on in every test) on against off: a
// 1920x1080 RGBA texture allocated each way, require + write + release of
// each in turn. Every other row runs with it off.
void pageProtection(benchmark::State& state) {
    if (!drawingUp(state)) return;
    const FrameCase c{1920, 1080, 0};
    mesa::setPageProtection(true);
    const int guarded = createLumivar(c.width, c.height, GL_RGBA);
    mesa::setPageProtection(false);
    const int open = createLumivar(c.width, c.height, GL_RGBA);
    if (guarded <= 0 || open <= 0) {
        state.SkipWithError("createLumivar failed");
        deleteLumivar(guarded);
        deleteLumivar(open);
        return;
    }
    const int textures[2] = {guarded, open};
    bench::Cycle frames(2), updates(2);
    std::vector<double> frameRatios, updateRatios, onTimes, offTimes;
    int iteration = 0;
    for (auto _ : state) {
        for (size_t place = 0; place < 2; ++place) {
            const size_t which = frames.sideAt(iteration, place);
            const Clock::time_point t0 = Clock::now();
            void* pixels = requireBufferByTexId(textures[which]);
            const Clock::time_point t1 = Clock::now();
            bench::writeFrame(kWriter, pixels, c.width, c.height, iteration);
            const Clock::time_point t2 = Clock::now();
            releaseBufferByTexId(textures[which]);
            const Clock::time_point t3 = Clock::now();
            const double update = seconds(t0, t1) + seconds(t2, t3);
            frames.add(which, seconds(t0, t3));
            updates.add(which, update);
            (which == 0 ? onTimes : offTimes).push_back(update);
            if (which == 0) state.SetIterationTime(seconds(t0, t3));
        }
        ++iteration;
        updates.ended();
        if (!frames.ended()) continue;
        frameRatios.push_back(frames.sum(0) / frames.sum(1));
        updateRatios.push_back(updates.sum(0) / updates.sum(1));
    }
    state.counters["on_us"] = bench::median(onTimes) * 1e6;
    state.counters["off_us"] = bench::median(offTimes) * 1e6;
    state.counters["frame_ratio"] = bench::median(frameRatios);
    state.counters["update_ratio"] = bench::median(updateRatios);
    deleteLumivar(guarded);
    deleteLumivar(open);
}

// --- Lookup ---

// Each live texture holds two file descriptors on this platform (lavapipe's
// memory and the native buffer's exported copy of it), so RLIMIT_NOFILE
// bounds how many may live. The soft limit is raised to the hard limit.
size_t raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<size_t>(limit.rlim_cur);
}

size_t openDescriptors() {
    size_t count = 0;
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr) return 0;
    while (readdir(directory) != nullptr) ++count;
    closedir(directory);
    return count;
}

constexpr size_t kMostLookupTextures = 10000;
constexpr size_t kDescriptorsPerTexture = 2;
constexpr size_t kSpareDescriptors = 64;  // for the driver and the benchmark library

size_t lookupCeiling(size_t descriptorLimit) {
    const size_t used = openDescriptors() + kSpareDescriptors;
    if (descriptorLimit <= used) return 1;
    return std::min(kMostLookupTextures, (descriptorLimit - used) / kDescriptorsPerTexture);
}

android::GraphicBuffer* bufferOf(int texture) {
    return static_cast<android::GraphicBuffer*>(mesa::textureBuffer(static_cast<GLuint>(texture)));
}

bool openForLookup(benchmark::State& state) {
    if (!drawingUp(state)) return false;
    mesa::setPageProtection(false);
    return true;
}

// --- Registration and the table of ratios ---

// 1920 and 1280 pixels are llvmpipe's own pitch for those widths (zero copy); 1918 is
// padded to 1920, so require fills the packed block and release writes it back.
const FrameCase kFrames[] = {
    {1920, 1080, 64}, {1280, 720, 64}, {1918, 1080, 64}, {1920, 1080, 0}};

std::vector<int> gLookupCounts;
size_t gDescriptorLimit = 0;

void registerAll(bool smoke) {
    std::vector<benchmark::internal::Benchmark*> all;
    for (const FrameCase& c : kFrames) {
        all.push_back(benchmark::RegisterBenchmark(("Frame/" + c.name()).c_str(), frame, c)->UseManualTime());
        // A full-size draw takes llvmpipe tens of milliseconds: longer
        // repetitions, for several cycles of four iterations in each.
        if (c.framebufferSide == 0 && !smoke) all.back()->MinTime(2.0);
    }
    all.push_back(benchmark::RegisterBenchmark("PageProtection/1920x1080", pageProtection)->UseManualTime());
    for (benchmark::internal::Benchmark* b : all) {
        b->Unit(benchmark::kMicrosecond);
        bench::repeat(b, smoke);
    }
    bench::LookupRows::registerRows(gLookupCounts, openForLookup, bufferOf, smoke);
}

void printSkipped(const std::string& label, const bench::Result& r) {
    printf("  %-34s skipped: %s\n", label.c_str(), r.why.c_str());
}

// One table of the Frame rows: kind is "update" or "frame", the counters'
// prefix; ratioFormat how many digits its ratios need.
void printSides(const bench::Results& results, const std::string& kind, const char* ratioFormat) {
    for (const FrameCase& c : kFrames) {
        const bench::Result r = results.at("Frame/" + c.name());
        const std::string label = kind + " " + c.name();
        if (r.skipped) {
            printSkipped(label, r);
            continue;
        }
        printf("  %-34s library %7.1f us\n", label.c_str(), r.counter("library_" + kind + "_us").median);
        for (size_t side = kSubImage; side < kSides; ++side) {
            const std::string name = std::string(kSideNames[side]) + "_" + kind;
            if (r.counters.count(name + "_ratio") == 0) {
                printf("  %-34s   against %-18s skipped: %s\n", "", kBaselineTitles[side], r.label.c_str());
                continue;
            }
            printf("  %-34s   against %-18s %7.1f us: %s\n", "", kBaselineTitles[side], r.counter(name + "_us").median,
                   bench::formatSpread(r.counter(name + "_ratio"), ratioFormat).c_str());
        }
    }
}

void printFrames(const bench::Results& results) {
    printf("\nupdate: everything a side does but the write and the draw (require + write-back + release;\n"
           "the map, unmap and glTexSubImage2D; the fence wait and glTexSubImage2D), library / each upload\n");
    printSides(results, "update", "%.3f");
    printf("\nframe: the first call of the frame to the end of the draw (fb64: a 64 x 64 framebuffer,\n"
           "full: one the texture's size), library / each upload\n");
    printSides(results, "frame", "%.2f");
}

void printPageProtection(const bench::Results& results) {
    printf("\nthe Mesa platform's page protection (on in every test, off in every other row here)\n");
    const std::string label = "RGBA/1920x1080";
    const bench::Result r = results.at("PageProtection/1920x1080");
    if (r.skipped) {
        printSkipped(label, r);
        return;
    }
    printf("  %-34s require + release %s us with protection on, %s us off\n", label.c_str(),
           bench::formatSpread(r.counter("on_us"), "%.1f").c_str(),
           bench::formatSpread(r.counter("off_us"), "%.1f").c_str());
    printf("  %-34s protection on / off: update %s, require + write + release %s\n", "",
           bench::formatSpread(r.counter("update_ratio")).c_str(),
           bench::formatSpread(r.counter("frame_ratio")).c_str());
    printf("  %-34s (no goal: the test platform's cost, not the library's)\n", "");
}

void printLookup(const bench::Results& results) {
    printf("\nlookup on Mesa, require + release (RLIMIT_NOFILE %zu, two descriptors per live texture)\n",
           gDescriptorLimit);
    bench::LookupRows::print(results);
}

void printRatios(const bench::Results& results) {
    bench::printRatioHeading("libLumivar on Mesa's llvmpipe against the uploads of an ordinary texture");
    printf("(no goals: these compare with what a GL programmer would write instead)\n");
    printFrames(results);
    printPageProtection(results);
    printLookup(results);
    for (const FrameCase& c : kFrames) {
        const bench::Result r = results.at("Frame/" + c.name());
        if (r.skipped) continue;
        printf("\ndriver: %s, %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));
        break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    gDescriptorLimit = raiseDescriptorLimit();
    setenv("EGL_PLATFORM", "surfaceless", 0);  // no window system here
    gDrawingFailure = gDrawing.open();
    const size_t ceiling = lookupCeiling(gDescriptorLimit);
    for (size_t live : {size_t{10}, size_t{1000}, kMostLookupTextures})
        gLookupCounts.push_back(static_cast<int>(std::min(live, ceiling)));
    gLookupCounts.erase(std::unique(gLookupCounts.begin(), gLookupCounts.end()), gLookupCounts.end());
    const int status = bench::runBenchmarks(
        argc, argv, "smoke run: every Mesa benchmark ran once; one iteration measures nothing, so no figures",
        registerAll, printRatios);
    bench::LookupRows::deleteTextures();
    gDrawing.close();
    return status;
}
