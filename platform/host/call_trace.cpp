// The host's call trace as libnativewindow sees it.
#include <cstdarg>

#include "between_pieces.h"
#include "nativewindow_pieces.h"

int call_trace::bufferId(const ANativeWindowBuffer* buffer) { return host::bufferId(buffer); }

void call_trace::record(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    host::recordArguments(fmt, args);
    va_end(args);
}

call_trace::Quiet::Quiet() : wasTracing_(host::tracing()) { host::setTracing(false); }
call_trace::Quiet::~Quiet() { host::setTracing(wasTracing_); }
