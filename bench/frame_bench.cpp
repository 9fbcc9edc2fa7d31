// A frame through libLumivar against the same frame through an ordinary
// texture, both on one driver (Mesa's llvmpipe, surfaceless), in each
// iteration (library first on even iterations, upload first on odd ones,
// each side over three textures in turn):
//   library: require, write, release, draw sampling the texture, glFinish
//   upload:  write into the caller's array, glTexSubImage2D, the same draw, glFinish
// and, from the same iterations, the texture update alone: what each side
// spends after the write until the GPU may sample (the library's release
// against glTexSubImage2D). A software rasterizer's draw costs milliseconds,
// so the frame ratio says little on its own; the update ratio is the part the
// library changes. Every ratio is library time / upload time. --smoke runs
// every benchmark once and prints no figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "drawing.h"
#include "frame_writer.h"
#include "lumivar.h"
#include "ratio_report.h"

namespace {

using bench::Clock;
using bench::seconds;
using bench::Writer;

struct FrameCase {
    int width;
    int height;
    Writer writer;
    std::string name() const {
        return "RGBA/" + std::to_string(width) + "x" + std::to_string(height) + "/" + bench::writerName(writer);
    }
};

// Textures per side, taken in turn. Three, not an even number, so that with
// the alternating order each texture is met first by both sides in turn.
constexpr size_t kRotation = 3;

GLuint ordinaryTexture(const FrameCase& c) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, c.width, c.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

std::vector<int> libraryTextures(const FrameCase& c) {
    std::vector<int> textures;
    for (size_t i = 0; i < kRotation; ++i) {
        const int texture = createLumivar(c.width, c.height, GL_RGBA);
        if (texture <= 0) break;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        textures.push_back(texture);
    }
    return textures;
}

struct Timed {
    double frame;   // from the start of the write to the end of the draw
    double update;  // from the end of the write until the GPU may sample
};

Timed libraryFrame(const mesa::Drawing& drawing, int texture, const FrameCase& c, int frameNumber) {
    const Clock::time_point t0 = Clock::now();
    bench::writeFrame(c.writer, requireBufferByTexId(texture), c.width, c.height, frameNumber);
    const Clock::time_point t1 = Clock::now();
    releaseBufferByTexId(texture);
    const Clock::time_point t2 = Clock::now();
    drawing.drawAndFinish(static_cast<GLuint>(texture));
    const Clock::time_point t3 = Clock::now();
    return Timed{seconds(t0, t3), seconds(t1, t2)};
}

Timed uploadFrame(const mesa::Drawing& drawing, GLuint texture, std::vector<uint8_t>& pixels, const FrameCase& c,
                  int frameNumber) {
    const Clock::time_point t0 = Clock::now();
    bench::writeFrame(c.writer, pixels.data(), c.width, c.height, frameNumber);
    const Clock::time_point t1 = Clock::now();
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const Clock::time_point t2 = Clock::now();
    drawing.drawAndFinish(texture);
    const Clock::time_point t3 = Clock::now();
    return Timed{seconds(t0, t3), seconds(t1, t2)};
}

void frame(benchmark::State& state, FrameCase c) {
    setenv("EGL_PLATFORM", "surfaceless", 0);  // no window system here
    mesa::Drawing drawing;
    const std::string failure = drawing.open();
    if (!failure.empty() || !drawing.useFramebuffer(c.width, c.height)) {
        const std::string why = failure.empty() ? "the framebuffer is incomplete" : failure;
        state.SkipWithError(("no GL ES 2 drawing on the default display (Mesa, surfaceless): " + why).c_str());
        return;
    }
    const std::vector<int> textures = libraryTextures(c);
    if (textures.size() != kRotation) {
        state.SkipWithError("createLumivar failed");
        for (int texture : textures) deleteLumivar(texture);
        drawing.close();
        return;
    }
    std::vector<GLuint> uploaded;
    for (size_t i = 0; i < kRotation; ++i) uploaded.push_back(ordinaryTexture(c));
    std::vector<std::vector<uint8_t>> arrays(kRotation, std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height * 4));
    std::vector<double> frameRatios, updateRatios, libraryFrames, uploadFrames, releases, subImages;
    int iteration = 0;
    for (auto _ : state) {
        const size_t slot = static_cast<size_t>(iteration) % kRotation;
        Timed library{}, upload{};
        if (iteration % 2 == 0) {
            library = libraryFrame(drawing, textures[slot], c, iteration);
            upload = uploadFrame(drawing, uploaded[slot], arrays[slot], c, iteration);
        } else {
            upload = uploadFrame(drawing, uploaded[slot], arrays[slot], c, iteration);
            library = libraryFrame(drawing, textures[slot], c, iteration);
        }
        ++iteration;
        frameRatios.push_back(library.frame / upload.frame);
        updateRatios.push_back(library.update / upload.update);
        libraryFrames.push_back(library.frame);
        uploadFrames.push_back(upload.frame);
        releases.push_back(library.update);
        subImages.push_back(upload.update);
        state.SetIterationTime(library.frame + upload.frame);
    }
    state.counters["frame_ratio"] = bench::median(frameRatios);
    state.counters["update_ratio"] = bench::median(updateRatios);
    state.counters["library_frame_us"] = bench::median(libraryFrames) * 1e6;
    state.counters["upload_frame_us"] = bench::median(uploadFrames) * 1e6;
    state.counters["release_us"] = bench::median(releases) * 1e6;
    state.counters["upload_us"] = bench::median(subImages) * 1e6;
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    glDeleteTextures(static_cast<GLsizei>(uploaded.size()), uploaded.data());
    for (int texture : textures) deleteLumivar(texture);
    drawing.close();
}

// 1920 is llvmpipe's own pitch for 1920 pixels (zero copy); 1918 is padded to
// 1920, so the library's packed copy is written back at release.
const FrameCase kFrames[] = {{1920, 1080, Writer::memset},
                             {1920, 1080, Writer::pattern},
                             {1918, 1080, Writer::memset},
                             {1918, 1080, Writer::pattern}};

void registerAll(bool smoke) {
    for (const FrameCase& c : kFrames)
        bench::repeat(benchmark::RegisterBenchmark(("Frame/" + c.name()).c_str(), frame, c)
                          ->UseManualTime()
                          ->Unit(benchmark::kMillisecond),
                      smoke);
}

void printRatios(const bench::Results& results) {
    bench::printRatioHeading("frames on one driver, the library against an ordinary texture's upload");
    printf("(no goals: llvmpipe's draw dominates a frame, so the update rows are the library's own effect)\n");
    for (const FrameCase& c : kFrames) {
        const bench::Result r = results.at("Frame/" + c.name());
        if (r.skipped) {
            printf("  frame  %-26s skipped: %s\n", c.name().c_str(), r.why.c_str());
            printf("  update %-26s skipped: %s\n", c.name().c_str(), r.why.c_str());
            continue;
        }
        printf("  frame  %-26s library %8.1f us, upload %8.1f us: library / upload %s\n", c.name().c_str(),
               r.counter("library_frame_us").median, r.counter("upload_frame_us").median,
               bench::formatSpread(r.counter("frame_ratio")).c_str());
        printf("  update %-26s release %8.1f us, glTexSubImage2D %8.1f us: library / upload %s\n",
               c.name().c_str(), r.counter("release_us").median, r.counter("upload_us").median,
               bench::formatSpread(r.counter("update_ratio"), "%.3f").c_str());
    }
    for (const FrameCase& c : kFrames) {
        const bench::Result r = results.at("Frame/" + c.name());
        if (r.skipped) continue;
        printf("  driver: %s\n", r.label.c_str());
        break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(
        argc, argv, "smoke run: every frame benchmark ran once; one iteration measures nothing, so no figures",
        registerAll, printRatios);
}
