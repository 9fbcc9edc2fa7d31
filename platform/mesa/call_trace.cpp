// The Mesa platform keeps no call trace: libnativewindow's lines go nowhere.
#include "nativewindow_pieces.h"

int call_trace::bufferId(const ANativeWindowBuffer*) { return 0; }

void call_trace::record(const char*, ...) {}

call_trace::Quiet::Quiet() = default;
call_trace::Quiet::~Quiet() = default;
