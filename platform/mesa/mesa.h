// Controls and probes of the Mesa platform, for its tests, demo and
// benchmarks. libLumivar itself never includes it.
#ifndef LUMIVAR_PLATFORM_MESA_H
#define LUMIVAR_PLATFORM_MESA_H

namespace mesa {

struct Counts {
    int liveBuffers = 0;    // GraphicBuffers not yet destroyed
    int lockedBuffers = 0;
    int liveImages = 0;     // native-buffer EGL images not yet destroyed
};
Counts counts();

// On by default: buffers allocated from now on keep their CPU view PROT_NONE
// outside a lock, so a write outside one faults. Each lock and unlock is then
// an mprotect of the whole buffer, which at 1080p costs far more than the
// library's own work: benchmarks turn it off to time the library.
void setPageProtection(bool on);
bool pageProtection();

// The row pitch, in pixels, at which llvmpipe lays out a linear RGBA8
// texture of this width: align(align(width, 4) x 4 bytes, 64 bytes) / 4.
int driverStride(int width);

}  // namespace mesa

#endif
