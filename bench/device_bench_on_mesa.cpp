// Linked into the device benchmark's Mesa build only, so that its source stays
// the device's: before main, Mesa's surfaceless display (there is no window
// system here) and the Mesa platform's page protection off, as in the other
// benchmarks (an mprotect of the whole buffer at each lock and unlock, which
// a device does not do).
#include <cstdlib>

#include "mesa.h"

namespace {

const bool kReady = [] {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    mesa::setPageProtection(false);
    return true;
}();

}  // namespace
