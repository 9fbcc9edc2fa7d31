// The Mesa platform keeps no call trace: libnativewindow's lines go nowhere.
#include "call_trace.h"

int call_trace::bufferId(const ANativeWindowBuffer*) { return 0; }

void call_trace::record(const char*, ...) {}

bool call_trace::pause() { return false; }

void call_trace::resume(bool) {}
