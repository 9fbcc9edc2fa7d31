// Controls and probes of the Mesa platform, for its tests, demo and
// benchmarks. libLumivar itself never includes it.
#ifndef LUMIVAR_PLATFORM_MESA_H
#define LUMIVAR_PLATFORM_MESA_H

struct ANativeWindowBuffer;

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

// The row pitch, in pixels, the driver gives a linear RGBA8 image of this
// size, which is every buffer's stride at that size; 0 when it gives none.
// Which widths it pads depends on the machine (on x86-64 100 becomes 112,
// on 32-bit ARM 100 stays and 50 becomes 52).
int driverStride(int width, int height);

// The native buffer behind a texture whose storage was attached from a
// native-buffer image, while that image lives; null otherwise. Each native
// buffer here is the GraphicBuffer itself, so a benchmark may lock the
// buffer the library made for a texture directly.
ANativeWindowBuffer* textureBuffer(unsigned int texture);

}  // namespace mesa

#endif
