// Host log capture: the log itself is the platform's liblog. Its logger is
// replaced by one that keeps each line for the probes and echoes it logcat
// style, and its minimum priority lowered so that DEBUG lines are written.
#include <android/log.h>

#include "host_internal.h"

namespace {

void keepLine(const struct __android_logger_data* data, const char* message) {
    host::appendLog(data->priority, data->tag, message);
}

// Before main, so that nothing is logged past the capture.
const bool kHooked = (host::hookLog(), true);

}  // namespace

void host::hookLog() {
    __android_log_set_logger(keepLine);
    __android_log_set_default_tag(kDefaultLogTag);
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
}
