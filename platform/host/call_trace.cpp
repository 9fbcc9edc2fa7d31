// The host's call trace as libnativewindow sees it.
#include <cstdarg>

#include "call_trace.h"
#include "host_internal.h"

// Forwards buffer ids, trace lines and the tracing switch to the host's own bookkeeping.
int call_trace::bufferId(const ANativeWindowBuffer* buffer) { return host::bufferId(buffer); }

void call_trace::record(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    host::recordArguments(fmt, args);
    va_end(args);
}

// Hand the result to resume(): a nested pause returns false, so its resume leaves tracing off for
// the outer one.
bool call_trace::pause() {
    const bool wasTracing = host::tracing();
    host::setTracing(false);
    return wasTracing;
}

void call_trace::resume(bool wasTracing) { host::setTracing(wasTracing); }
