// Host log: formats the line as liblog would and hands it to the host's
// capture, which keeps it for tests and echoes it to stderr.
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "host.h"

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list measure;
    va_copy(measure, args);
    const int length = vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) vsnprintf(&text[0], text.size() + 1, fmt, args);
    va_end(args);
    host::appendLog(prio, tag, text);
    return length;
}
