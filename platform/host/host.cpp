// The state shared by the host platform pieces: settings, injected faults,
// live-object counts, the call trace and the captured log.
#include <android/log.h>

#include "host_internal.h"

#include <cstdarg>
#include <cstdio>

#include <unistd.h>

namespace host {
namespace {

// The initialisers are the defaults: reset() assigns a fresh Settings, so a field added here with
// an initialiser is reset without further code.
struct Settings {
    int strideAlignment = kDefaultStrideAlignment;
    bool displayAvailable = true;
    bool imageCreationFails = false;
    android::status_t bufferAllocationStatus = android::NO_ERROR;
    android::status_t lockStatus = android::NO_ERROR;
    bool failedLockWritesAddress = false;
    GLuint nextTextureName = 1;
    bool tracing = true;
    bool logEcho = true;
    bool pageProtection = true;
};

struct State {
    Settings settings;
    Counts counts;
    std::vector<std::string> trace;
    std::vector<LogLine> logs;
    int lastBufferId = 0;
    int lastImageId = 0;
    void* lastLockAddress = nullptr;
};

// Built on first use, so a line logged before main, once the capture is hooked, already finds its
// State constructed.
State& state() {
    static State instance;
    return instance;
}

// One flag per thread, outside State: reset() leaves it as it is.
thread_local bool tContextCurrent = false;

}  // namespace

// Only the call counters go back to 0. The live counts stay because surviving objects still
// subtract themselves later: with two buffers alive, zeroing liveBuffers would leave it at -2 once
// both were destroyed.
void reset() {
    State& s = state();
    s.settings = Settings{};
    s.counts.lockCalls = 0;
    s.counts.unlockCalls = 0;
    s.trace.clear();
    s.logs.clear();
    // A buffer that outlives the reset keeps its id, so an old #1 and a new #1 can both appear in
    // the trace.
    s.lastBufferId = 0;
    s.lastImageId = 0;
    s.lastLockAddress = nullptr;
    hookLog();
}

// Incrementing first makes the first id 1, which leaves 0 free for bufferId() to mean not live.
int newBufferId() { return ++state().lastBufferId; }
int newImageId() { return ++state().lastImageId; }

// Clamped to at least 1 because allocate() divides by it. With 16, a width of 100 gives (100 + 15)
// / 16 * 16 = 112.
void setStrideAlignment(int pixels) { state().settings.strideAlignment = pixels < 1 ? 1 : pixels; }
int strideAlignment() { return state().settings.strideAlignment; }
void setDisplayAvailable(bool available) { state().settings.displayAvailable = available; }
void setImageCreationFails(bool fails) { state().settings.imageCreationFails = fails; }
void setBufferAllocationStatus(android::status_t status) { state().settings.bufferAllocationStatus = status; }
void setLockStatus(android::status_t status) { state().settings.lockStatus = status; }
void setFailedLockWritesAddress(bool writes) { state().settings.failedLockWritesAddress = writes; }
void setNextTextureName(GLuint name) { state().settings.nextTextureName = name == 0 ? 1 : name; }
GLuint nextTextureName() { return state().settings.nextTextureName; }
void setPageProtection(bool on) { state().settings.pageProtection = on; }
bool pageProtection() { return state().settings.pageProtection; }
bool displayAvailable() { return state().settings.displayAvailable; }
bool imageCreationFails() { return state().settings.imageCreationFails; }
android::status_t bufferAllocationStatus() { return state().settings.bufferAllocationStatus; }
android::status_t lockStatus() { return state().settings.lockStatus; }
bool failedLockWritesAddress() { return state().settings.failedLockWritesAddress; }

void makeContextCurrent(bool current) { tContextCurrent = current; }
bool contextIsCurrent() { return tContextCurrent; }

// A copy, so a caller can compare it with a later one; trace() and logs() return references that
// change with the next line.
Counts counts() { return state().counts; }
void countLive(int Counts::*counter, int delta) { state().counts.*counter += delta; }
void countCall(int Counts::*counter) { ++(state().counts.*counter); }
void setLastLockAddress(void* address) { state().lastLockAddress = address; }
void* lastLockAddress() { return state().lastLockAddress; }

void setTracing(bool on) { state().settings.tracing = on; }
const std::vector<std::string>& trace() { return state().trace; }
void clearTrace() { state().trace.clear(); }

bool tracing() { return state().settings.tracing; }

// A line longer than 255 characters is cut to fit the buffer. With tracing off, nothing is
// formatted.
void recordArguments(const char* fmt, va_list args) {
    if (!state().settings.tracing) return;
    char line[256];
    vsnprintf(line, sizeof line, fmt, args);
    state().trace.emplace_back(line);
}

void record(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    recordArguments(fmt, args);
    va_end(args);
}

void setLogEcho(bool on) { state().settings.logEcho = on; }
const std::vector<LogLine>& logs() { return state().logs; }
void clearLogs() { state().logs.clear(); }

// The line is kept whether or not it is echoed. A null tag is stored as an empty string, since
// std::string can't be built from null.
void appendLog(int priority, const char* tag, const char* text) {
    State& s = state();
    s.logs.push_back(LogLine{priority, tag == nullptr ? "" : tag, text});
    if (!s.settings.logEcho) return;
    static const char kLetters[] = "??VDIWEFS";
    // The priority indexes kLetters, so ANDROID_LOG_WARN, 5, gives W; the range check keeps other
    // values from reading past the array.
    const char letter = priority >= 0 && priority <= ANDROID_LOG_SILENT ? kLetters[priority] : '?';
    // logcat's brief format: P/tag(pid): message
    const std::string& line = s.logs.back().text;
    fprintf(stderr, "%c/%s(%5d): %s", letter, s.logs.back().tag.c_str(), static_cast<int>(getpid()),
            line.c_str());
    // Adds the newline only where the text lacks one; empty() is tested first because back() needs
    // a character.
    if (line.empty() || line.back() != '\n') fputc('\n', stderr);
}

}  // namespace host
