// libnativewindow: the NDK's AHardwareBuffer, as the platform makes it, on
// the platform's GraphicBuffer (the host model's or the Mesa platform's; only
// GraphicBuffer's public interface is used). An AHardwareBuffer is a
// GraphicBuffer seen through another type; its references are the
// GraphicBuffer's strong ones.
//
// Where the platform keeps a call trace, each call records one line and keeps
// the GraphicBuffer calls it is made of out of it, except a buffer's
// destruction, which shows where it happens. Faults of the GraphicBuffer
// below (allocation, lock status) reach these calls as they would on a device.
//
// Narrower than a device, and said where it matters: one layer, usage bits
// that fit gralloc's 32, no fences (a lock must be given -1), and no log line
// of its own on failure. As strict as later platform releases about a
// description's reserved fields: they must be zero.
#include <android/hardware_buffer.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <ui/GraphicBuffer.h>

#include "call_trace.h"
#include "hardware_buffer_helpers.h"

namespace {

using android::GraphicBuffer;
using android::sp;

constexpr uint64_t kCpuUsageMask = AHARDWAREBUFFER_USAGE_CPU_READ_MASK | AHARDWAREBUFFER_USAGE_CPU_WRITE_MASK;

// The same reference-holder token for acquire and release, as the platform's.
void* const kReferenceToken = reinterpret_cast<void*>(&AHardwareBuffer_acquire);

GraphicBuffer* graphicBufferOf(AHardwareBuffer* buffer) { return reinterpret_cast<GraphicBuffer*>(buffer); }
const GraphicBuffer* graphicBufferOf(const AHardwareBuffer* buffer) {
    return reinterpret_cast<const GraphicBuffer*>(buffer);
}
AHardwareBuffer* hardwareBufferOf(GraphicBuffer* buffer) { return reinterpret_cast<AHardwareBuffer*>(buffer); }

int idOf(const AHardwareBuffer* buffer) {
    return buffer == nullptr ? 0 : call_trace::bufferId(graphicBufferOf(buffer));
}

// The gralloc buffer behind a description, or a status saying why there is none.
int allocateGraphicBuffer(const AHardwareBuffer_Desc& desc, AHardwareBuffer** outBuffer) {
    // The header asks for zero here. Read first and branched on, so that
    // valgrind reports a description the caller left uninitialised.
    if (desc.rfu0 != 0 || desc.rfu1 != 0) return android::BAD_VALUE;
    if (desc.layers != 1 || desc.usage > UINT32_MAX) return android::BAD_VALUE;  // beyond this model
    if ((desc.usage & kCpuUsageMask) != 0 && (desc.usage & AHARDWAREBUFFER_USAGE_PROTECTED_CONTENT) != 0)
        return android::BAD_VALUE;
    // The formats and usage bits the library uses have the gralloc values.
    const sp<GraphicBuffer> graphicBuffer =
        new GraphicBuffer(desc.width, desc.height, static_cast<android::PixelFormat>(desc.format),
                          static_cast<uint32_t>(desc.usage), "AHardwareBuffer pid [" + std::to_string(getpid()) + "]");
    const android::status_t status = graphicBuffer->initCheck();
    if (status != android::NO_ERROR) return status;
    graphicBuffer->incStrong(kReferenceToken);  // the caller's, past the local one
    *outBuffer = hardwareBufferOf(graphicBuffer.get());
    return android::NO_ERROR;
}

bool rectIsInside(const ARect& rect, const GraphicBuffer& buffer) {
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
           static_cast<uint32_t>(rect.right) <= buffer.getWidth() &&
           static_cast<uint32_t>(rect.bottom) <= buffer.getHeight();
}

int lockGraphicBuffer(AHardwareBuffer* buffer, uint64_t usage, int32_t fence, const ARect* rect,
                      void** outVirtualAddress) {
    if (buffer == nullptr || outVirtualAddress == nullptr) return android::BAD_VALUE;
    if ((usage & ~kCpuUsageMask) != 0) return android::BAD_VALUE;  // only CPU usage locks
    if (fence != -1) return android::BAD_VALUE;                     // beyond this model
    GraphicBuffer* graphicBuffer = graphicBufferOf(buffer);
    if (rect != nullptr && !rectIsInside(*rect, *graphicBuffer)) return android::BAD_VALUE;
    return graphicBuffer->lock(static_cast<uint32_t>(usage), outVirtualAddress);
}

}  // namespace

extern "C" int AHardwareBuffer_allocate(const AHardwareBuffer_Desc* desc, AHardwareBuffer** outBuffer) {
    int result = android::BAD_VALUE;
    if (desc != nullptr && outBuffer != nullptr) {
        const call_trace::Quiet quiet;
        result = allocateGraphicBuffer(*desc, outBuffer);
    }
    char created[16] = "";
    if (result == android::NO_ERROR) snprintf(created, sizeof created, ", #%d", idOf(*outBuffer));
    if (desc == nullptr) {
        call_trace::record("AHardwareBuffer_allocate(null) -> %d", result);
    } else {
        call_trace::record("AHardwareBuffer_allocate({%u, %u, %u, %u, 0x%llx}) -> %d%s", desc->width,
                           desc->height, desc->layers, desc->format, static_cast<unsigned long long>(desc->usage),
                           result, created);
    }
    return result;
}

extern "C" void AHardwareBuffer_acquire(AHardwareBuffer* buffer) {
    call_trace::record("AHardwareBuffer_acquire(#%d)", idOf(buffer));
    if (buffer != nullptr) graphicBufferOf(buffer)->incStrong(kReferenceToken);
}

extern "C" void AHardwareBuffer_release(AHardwareBuffer* buffer) {
    call_trace::record("AHardwareBuffer_release(#%d)", idOf(buffer));
    if (buffer == nullptr) {
        fprintf(stderr, "AHardwareBuffer_release(null): the platform dereferences it\n");
        abort();
    }
    graphicBufferOf(buffer)->decStrong(kReferenceToken);  // the last one destroys it, and says so
}

extern "C" void AHardwareBuffer_describe(const AHardwareBuffer* buffer, AHardwareBuffer_Desc* outDesc) {
    call_trace::record("AHardwareBuffer_describe(#%d)", idOf(buffer));
    if (buffer == nullptr || outDesc == nullptr) return;
    const GraphicBuffer& graphicBuffer = *graphicBufferOf(buffer);
    *outDesc = AHardwareBuffer_Desc{};
    outDesc->width = graphicBuffer.getWidth();
    outDesc->height = graphicBuffer.getHeight();
    outDesc->layers = static_cast<uint32_t>(graphicBuffer.layerCount);
    outDesc->format = static_cast<uint32_t>(graphicBuffer.getPixelFormat());
    outDesc->usage = graphicBuffer.getUsage();
    outDesc->stride = graphicBuffer.getStride();
}

extern "C" int AHardwareBuffer_lock(AHardwareBuffer* buffer, uint64_t usage, int32_t fence, const ARect* rect,
                                    void** outVirtualAddress) {
    int result = android::BAD_VALUE;
    {
        const call_trace::Quiet quiet;
        result = lockGraphicBuffer(buffer, usage, fence, rect, outVirtualAddress);
    }
    call_trace::record("AHardwareBuffer_lock(#%d, 0x%llx, %d, %s) -> %d", idOf(buffer),
                       static_cast<unsigned long long>(usage), fence, rect == nullptr ? "null" : "rect", result);
    return result;
}

extern "C" int AHardwareBuffer_unlock(AHardwareBuffer* buffer, int32_t* fence) {
    int result = android::BAD_VALUE;
    if (buffer != nullptr) {
        const call_trace::Quiet quiet;
        result = graphicBufferOf(buffer)->unlock();
    }
    if (result == android::NO_ERROR && fence != nullptr) *fence = -1;  // the CPU's writes are done
    call_trace::record("AHardwareBuffer_unlock(#%d, %s) -> %d", idOf(buffer),
                       fence == nullptr ? "null" : "fence", result);
    return result;
}

const ANativeWindowBuffer* android::AHardwareBuffer_to_ANativeWindowBuffer(const AHardwareBuffer* buffer) {
    return graphicBufferOf(buffer);
}
