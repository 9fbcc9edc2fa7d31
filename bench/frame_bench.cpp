// A frame through libLumivar against the same frame through an ordinary
// texture, both on one driver (Mesa's llvmpipe, surfaceless), interleaved in
// each iteration:
//   library: require, write, release, draw sampling the texture, glFinish
//   upload:  write into the caller's array, glTexSubImage2D, the same draw, glFinish
// and, from the same iterations, the texture update alone: what each side
// spends after the write until the GPU may sample (the library's release
// against glTexSubImage2D). A software rasterizer's draw costs milliseconds,
// so the frame ratio says little on its own; the update ratio is the part the
// library changes. --smoke runs every benchmark once and prints no figures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "lumivar.h"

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

enum class Writer { memset, pattern };

const char* writerName(Writer writer) { return writer == Writer::memset ? "memset" : "pattern"; }

// Every byte the same (an upper bound on speed), or a pattern per pixel.
void writeFrame(Writer writer, uint8_t* pixels, int width, int height, int frame) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (writer == Writer::memset) {
        memset(pixels, frame, rowBytes * static_cast<size_t>(height));
    } else {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = pixels + static_cast<size_t>(y) * rowBytes;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) row[x * 4 + c] = static_cast<uint8_t>(x * 7 + y * 13 + c * 61 + frame);
        }
    }
    benchmark::ClobberMemory();
}

// A GL ES 2 context on the default display, and a draw that samples a
// texture over a framebuffer of the frame's size.
class Gl {
public:
    bool open(int width, int height) {
        setenv("EGL_PLATFORM", "surfaceless", 0);  // no window system here
        display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return false;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display_, configAttribs, &config, 1, &count) || count < 1) config = nullptr;
        const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
        if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return false;
        return buildProgram() && buildFramebuffer(width, height);
    }

    void close() {
        glDeleteProgram(program_);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &colour_);
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }

    // Every pixel of the framebuffer samples the texture; glFinish waits for it.
    void drawAndFinish(GLuint texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
    }

private:
    static GLuint compile(GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    bool buildProgram() {
        const GLuint vertex = compile(GL_VERTEX_SHADER,
                                      "attribute vec2 corner; varying vec2 at;\n"
                                      "void main() { at = corner * 0.5 + 0.5; gl_Position = vec4(corner, 0.0, 1.0); }\n");
        const GLuint fragment = compile(GL_FRAGMENT_SHADER,
                                        "precision highp float; uniform sampler2D image; varying vec2 at;\n"
                                        "void main() { gl_FragColor = texture2D(image, at); }\n");
        program_ = glCreateProgram();
        glAttachShader(program_, vertex);
        glAttachShader(program_, fragment);
        glBindAttribLocation(program_, 0, "corner");
        glLinkProgram(program_);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "image"), 0);
        static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glEnableVertexAttribArray(0);
        return linked != 0;
    }

    bool buildFramebuffer(int width, int height) {
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        glViewport(0, 0, width, height);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint program_ = 0;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
};

struct FrameCase {
    int width;
    int height;
    Writer writer;
    std::string name() const {
        return "RGBA/" + std::to_string(width) + "x" + std::to_string(height) + "/" + writerName(writer);
    }
};

GLuint ordinaryTexture(const FrameCase& c) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, c.width, c.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

void frame(benchmark::State& state, FrameCase c) {
    Gl gl;
    if (!gl.open(c.width, c.height)) {
        state.SkipWithError("no GL ES 2 context on the default display (Mesa, surfaceless)");
        return;
    }
    const int texture = createLumivar(c.width, c.height, GL_RGBA);
    if (texture <= 0) {
        state.SkipWithError("createLumivar failed");
        gl.close();
        return;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    const GLuint uploaded = ordinaryTexture(c);
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height * 4);
    std::vector<double> frameRatios, updateRatios;
    double libraryFrame = 0, uploadFrame = 0, release = 0, upload = 0;
    int frameNumber = 0;
    for (auto _ : state) {
        ++frameNumber;
        const Clock::time_point t0 = Clock::now();
        writeFrame(c.writer, static_cast<uint8_t*>(requireBufferByTexId(texture)), c.width, c.height, frameNumber);
        const Clock::time_point t1 = Clock::now();
        releaseBufferByTexId(texture);
        const Clock::time_point t2 = Clock::now();
        gl.drawAndFinish(static_cast<GLuint>(texture));
        const Clock::time_point t3 = Clock::now();
        writeFrame(c.writer, pixels.data(), c.width, c.height, frameNumber);
        const Clock::time_point t4 = Clock::now();
        glBindTexture(GL_TEXTURE_2D, uploaded);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const Clock::time_point t5 = Clock::now();
        gl.drawAndFinish(uploaded);
        const Clock::time_point t6 = Clock::now();
        frameRatios.push_back(seconds(t0, t3) / seconds(t3, t6));
        updateRatios.push_back(seconds(t1, t2) / seconds(t4, t5));
        libraryFrame += seconds(t0, t3);
        uploadFrame += seconds(t3, t6);
        release += seconds(t1, t2);
        upload += seconds(t4, t5);
        state.SetIterationTime(seconds(t0, t6));
    }
    const double perIteration = 1e6 / static_cast<double>(state.iterations());
    state.counters["frame_ratio"] = median(frameRatios);
    state.counters["update_ratio"] = median(updateRatios);
    state.counters["library_frame_us"] = libraryFrame * perIteration;
    state.counters["upload_frame_us"] = uploadFrame * perIteration;
    state.counters["release_us"] = release * perIteration;
    state.counters["upload_us"] = upload * perIteration;
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    glDeleteTextures(1, &uploaded);
    deleteLumivar(texture);
    gl.close();
}

// 1920 is llvmpipe's own pitch for 1920 pixels (zero copy); 1918 is padded to
// 1920, so the library's packed copy is written back at release.
const FrameCase kFrames[] = {{1920, 1080, Writer::memset},
                             {1920, 1080, Writer::pattern},
                             {1918, 1080, Writer::memset},
                             {1918, 1080, Writer::pattern}};

struct Result {
    std::map<std::string, double> counters;
    std::string label;
    double counter(const std::string& name) const {
        const auto found = counters.find(name);
        return found == counters.end() ? 0.0 : found->second;
    }
};

// The console output as usual, and every median kept for the table.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    KeepingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool repeated = run.repetitions > 1;
            if (repeated != (run.run_type == Run::RT_Aggregate)) continue;
            if (repeated && run.aggregate_name != "median") continue;
            Result& result = results[run.run_name.function_name];
            result.label = run.report_label;
            for (const auto& counter : run.counters) result.counters[counter.first] = counter.second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Result> results;
};

class SmokeReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) printf("skipped %s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
            else printf("ran %s\n", run.benchmark_name().c_str());
        }
    }
};

void printRatios(const std::map<std::string, Result>& results) {
    printf("\nframes on one driver, medians of per-iteration ratios\n");
    for (const FrameCase& c : kFrames) {
        const auto found = results.find("Frame/" + c.name());
        if (found == results.end()) continue;
        const Result& r = found->second;
        printf("  frame  %-26s library %8.1f us, upload %8.1f us: library / upload %.2f (lower is better)\n",
               c.name().c_str(), r.counter("library_frame_us"), r.counter("upload_frame_us"), r.counter("frame_ratio"));
        printf("  update %-26s release %8.1f us, glTexSubImage2D %8.1f us: library / upload %.3f (lower is better)\n",
               c.name().c_str(), r.counter("release_us"), r.counter("upload_us"), r.counter("update_ratio"));
    }
    if (!results.empty()) printf("  driver: %s\n", results.begin()->second.label.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    bool smoke = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--smoke") == 0) smoke = true;
        else args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    for (const FrameCase& c : kFrames) {
        benchmark::internal::Benchmark* b =
            benchmark::RegisterBenchmark(("Frame/" + c.name()).c_str(), frame, c)->UseManualTime()->Unit(benchmark::kMillisecond);
        if (smoke) b->Iterations(1);
        else b->MinWarmUpTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);
    }
    if (smoke) {
        SmokeReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        printf("smoke run: every frame benchmark ran once; one iteration measures nothing, so no figures\n");
        return 0;
    }
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(reporter.results);
    return 0;
}
