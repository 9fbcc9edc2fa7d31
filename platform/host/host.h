// Controls and probes of the host platform: what a test, the demo, the
// fuzzer or a benchmark uses to steer the stand-in platform and to look inside
// it. A device has none of this; libLumivar itself never includes it.
#ifndef LUMIVAR_PLATFORM_HOST_H
#define LUMIVAR_PLATFORM_HOST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <ui/GraphicBuffer.h>

namespace host {

// Returns every setting to its default (stride alignment, no faults, tracing
// on, log echo on) and clears the trace, the log and the call counters. Live
// objects stay alive and stay counted.
void reset();

// --- Settings and injectable faults (sticky until changed or reset) ---

// Buffers get a stride that is the width rounded up to this many pixels.
// 1 gives stride == width for every width.
constexpr int kDefaultStrideAlignment = 16;
void setStrideAlignment(int pixels);
int strideAlignment();

void setDisplayAvailable(bool available);      // false: eglGetDisplay gives EGL_NO_DISPLAY
void setImageCreationFails(bool fails);        // eglCreateImageKHR gives EGL_NO_IMAGE_KHR
// Non-zero: every GraphicBuffer allocated from now on fails with this status,
// which its initCheck gives (NO_MEMORY when memory runs out, BAD_VALUE for a
// description the allocator refuses, ...).
void setBufferAllocationStatus(android::status_t status);
void setLockStatus(android::status_t status);  // non-zero: GraphicBuffer::lock fails with it
// On: a failing GraphicBuffer::lock still writes the buffer's CPU view address
// to *vaddr first, as a gralloc module may. Off by default: it writes nothing.
void setFailedLockWritesAddress(bool writes);

// On by default: buffers allocated from now on keep their CPU view PROT_NONE
// outside a lock. Benchmarks turn it off to time the library rather than the
// model's mprotect calls.
void setPageProtection(bool on);
bool pageProtection();

// GL hands out the lowest free texture name at or above this one: 1 by default,
// as a fresh context does; 0 counts as 1. A driver may hand out any name up to
// 2^32 - 1: this reaches names the count from 1 does not, such as 2^31 and up,
// which a signed 32-bit int reads as negative, or a name far up without
// holding every name below it.
void setNextTextureName(GLuint name);

// GL calls do something only while a context is current on the calling thread.
void makeContextCurrent(bool current);
bool contextIsCurrent();

// --- What is alive, and what was called ---

struct Counts {
    int liveBuffers = 0;   // GraphicBuffers not yet destroyed
    int lockedBuffers = 0;
    int liveImages = 0;    // EGL images not yet destroyed
    int liveTextures = 0;  // GL texture names generated and not deleted
    int lockCalls = 0;     // since reset()
    int unlockCalls = 0;   // since reset()
};
Counts counts();

// Platform calls in order, one readable line each, for example
//   GraphicBuffer(640, 480, 1, 0x120, "<Unknown>") -> #1
//   #1.lock(0x30) -> 0
//   glBindTexture(0x0de1, 1)
void setTracing(bool on);
const std::vector<std::string>& trace();
void clearTrace();

// The log is the platform's liblog; the host hooks its logger to keep every
// line it writes. liblog puts the process's default tag in place of a null
// tag before a logger sees the line, so the host sets this distinctive default
// tag: a line carrying it was logged with a null tag.
constexpr const char* kDefaultLogTag = "lumivar-host-default-tag";
struct LogLine {
    int priority;
    std::string tag;
    std::string text;  // as formatted, trailing newline included
};
void setLogEcho(bool on);  // echo log lines to stderr, logcat style
const std::vector<LogLine>& logs();
void clearLogs();

// What the GPU samples at texel (x, y) of a texture, through the buffer behind
// its image, as RGBA (alpha 255 for RGB buffers): (0, 0, 0, 255) while the
// texture is incomplete, that is while its GL_TEXTURE_MIN_FILTER is a mipmap
// filter (the default). False when the texture has no image or (x, y) lies
// outside it.
bool sampleTexel(GLuint texture, int x, int y, uint8_t rgba[4]);

// Every texel the GPU samples, as packed rows of width x bytes-per-pixel bytes
// in the buffer's own format, as sampleTexel sees them. False when the texture
// has no image.
bool sampleAllTexels(GLuint texture, std::vector<uint8_t>* packed);

// What the GPU writes when it renders texel (x, y) of a texture: the same
// path as sampleTexel, the other way.
bool gpuWriteTexel(GLuint texture, int x, int y, const uint8_t rgba[4]);

// The native buffer behind a texture's storage, null when it has none. Every
// native buffer a GraphicBuffer hands out is the GraphicBuffer itself, so a
// benchmark may lock the buffer the library made for a texture directly.
ANativeWindowBuffer* textureBuffer(GLuint texture);

// The address the last successful GraphicBuffer::lock handed out.
void* lastLockAddress();

// The texture bound to GL_TEXTURE_2D on the active unit.
GLuint boundTexture2D();

}  // namespace host

#endif
