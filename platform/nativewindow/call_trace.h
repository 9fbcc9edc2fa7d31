// What libnativewindow (hardware_buffer.cpp, the same source on every
// platform's GraphicBuffer) asks of the platform below it: its call trace.
// Each platform answers it in its own call_trace.cpp; one that keeps no
// trace gives 0 for every id, drops every line, and is never paused.
#ifndef LUMIVAR_PLATFORM_NATIVEWINDOW_CALL_TRACE_H
#define LUMIVAR_PLATFORM_NATIVEWINDOW_CALL_TRACE_H

#include <nativebase/nativebase.h>

namespace call_trace {

int bufferId(const ANativeWindowBuffer* buffer);  // the buffer's name in the trace, 0 if it has none
void record(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
bool pause();  // whether the trace was on
void resume(bool wasTracing);

// While it lives, the platform's own calls stay out of the trace, so that an
// AHardwareBuffer call shows as one line rather than the GraphicBuffer calls
// it is made of.
class Quiet {
public:
    Quiet() : wasTracing_(pause()) {}
    ~Quiet() { resume(wasTracing_); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    bool wasTracing_;
};

}  // namespace call_trace

#endif
