// Host graphics buffer allocator, on the platform's real RefBase.
//
// Each buffer's pixels live in one anonymous shared-memory object mapped twice:
// a GPU view that is always readable (what textures sample), and a CPU view
// that stays PROT_NONE except between a successful lock() and its unlock(), so
// a CPU access outside a lock faults as it would on a device with a strict
// gralloc.
#include <ui/GraphicBuffer.h>

#include <cstring>
#include <map>

#include <sys/mman.h>
#include <unistd.h>

#include "host_internal.h"
#include "native_buffer_fields.h"

namespace android {

struct GraphicBuffer::Storage {
    int id = 0;
    status_t status = NO_ERROR;
    size_t mappedBytes = 0;
    uint8_t* cpuView = nullptr;
    uint8_t* gpuView = nullptr;
    bool protectedView = true;  // PROT_NONE outside a lock
    bool locked = false;
};

namespace {

struct LiveBuffer {
    int id;
    uint8_t* gpuView;
};

// Every buffer not yet destroyed, by its native buffer.
std::map<const ANativeWindowBuffer*, LiveBuffer>& liveNativeBuffers() {
    static std::map<const ANativeWindowBuffer*, LiveBuffer> buffers;
    return buffers;
}

size_t pageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// Whole pages for stride x height pixels, or 0 if that does not fit in memory.
size_t mappedBytesFor(uint64_t stride, uint64_t height, uint64_t bytesPerPixel) {
    const uint64_t bytes = stride * height * bytesPerPixel;  // each factor < 2^32 / 2^32 / 8
    const uint64_t page = pageSize();
    const uint64_t rounded = (bytes + page - 1) / page * page;
    if (stride > UINT32_MAX || rounded > SIZE_MAX / 2) return 0;
    return static_cast<size_t>(rounded);
}

// Maps the shared object twice; false (nothing left mapped) on failure.
bool mapViews(size_t bytes, bool protectedView, uint8_t** cpuView, uint8_t** gpuView) {
    const int fd = memfd_create("lumivar-graphic-buffer", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* cpu = MAP_FAILED;
    void* gpu = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
        cpu = mmap(nullptr, bytes, protectedView ? PROT_NONE : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        gpu = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    close(fd);
    if (cpu == MAP_FAILED || gpu == MAP_FAILED) {
        if (cpu != MAP_FAILED) munmap(cpu, bytes);
        if (gpu != MAP_FAILED) munmap(gpu, bytes);
        return false;
    }
    *cpuView = static_cast<uint8_t*>(cpu);
    *gpuView = static_cast<uint8_t*>(gpu);
    return true;
}

// Sets the stride and maps the pixels; the stride stays 0 on failure.
status_t allocate(ANativeWindowBuffer& n, GraphicBuffer::Storage& s) {
    const uint32_t bpp = bytesPerPixel(n.format);
    if (n.width <= 0 || n.height <= 0 || bpp == 0) return BAD_VALUE;
    if (const status_t refused = host::bufferAllocationStatus(); refused != NO_ERROR) return refused;
    const uint64_t align = static_cast<uint64_t>(host::strideAlignment());
    const uint64_t stride = (static_cast<uint64_t>(n.width) + align - 1) / align * align;
    s.mappedBytes = mappedBytesFor(stride, static_cast<uint64_t>(n.height), bpp);
    if (s.mappedBytes == 0 || stride > INT32_MAX) return NO_MEMORY;
    s.protectedView = host::pageProtection();
    if (!mapViews(s.mappedBytes, s.protectedView, &s.cpuView, &s.gpuView)) return NO_MEMORY;
    n.stride = static_cast<int>(stride);
    return NO_ERROR;
}

}  // namespace

GraphicBuffer::GraphicBuffer(uint32_t inWidth, uint32_t inHeight, PixelFormat inFormat, uint32_t inUsage,
                             std::string requestorName)
    : ANativeWindowBuffer(), mStorage(new Storage) {
    Storage& s = *mStorage;
    s.id = host::newBufferId();
    native_buffer_fields::fill(*this, inWidth, inHeight, inFormat, inUsage);  // no gralloc handle: nothing reads one
    s.status = allocate(*this, s);
    liveNativeBuffers().emplace(this, LiveBuffer{s.id, s.gpuView});
    host::countLive(&host::Counts::liveBuffers, +1);
    host::record("GraphicBuffer(%u, %u, %d, 0x%x, \"%s\") -> #%d", inWidth, inHeight, inFormat, inUsage,
                 requestorName.c_str(), s.id);
}

GraphicBuffer::~GraphicBuffer() {
    Storage& s = *mStorage;
    host::record("#%d destroyed", s.id);
    if (s.locked) host::countLive(&host::Counts::lockedBuffers, -1);
    if (s.status == NO_ERROR) {
        munmap(s.cpuView, s.mappedBytes);
        munmap(s.gpuView, s.mappedBytes);
    }
    liveNativeBuffers().erase(this);
    host::countLive(&host::Counts::liveBuffers, -1);
    delete mStorage;
}

status_t GraphicBuffer::initCheck() const {
    host::record("#%d.initCheck() -> %d", mStorage->id, mStorage->status);
    return mStorage->status;
}

ANativeWindowBuffer* GraphicBuffer::getNativeBuffer() const {
    host::record("#%d.getNativeBuffer()", mStorage->id);
    return const_cast<GraphicBuffer*>(this);
}

status_t GraphicBuffer::lock(uint32_t inUsage, void** vaddr) {
    Storage& s = *mStorage;
    host::countCall(&host::Counts::lockCalls);
    status_t result = s.status;
    if (result == NO_ERROR) result = host::lockStatus();
    if (result == NO_ERROR && s.locked) result = INVALID_OPERATION;
    if (result == NO_ERROR && (inUsage & USAGE_SOFTWARE_MASK) == 0) result = BAD_VALUE;
    if (result == NO_ERROR && s.protectedView && mprotect(s.cpuView, s.mappedBytes, PROT_READ | PROT_WRITE) != 0)
        result = NO_MEMORY;
    if (result == NO_ERROR) {
        s.locked = true;
        host::countLive(&host::Counts::lockedBuffers, +1);
        *vaddr = s.cpuView;
        host::setLastLockAddress(s.cpuView);
    } else if (host::failedLockWritesAddress()) {
        *vaddr = s.cpuView;
    }
    host::record("#%d.lock(0x%x) -> %d", s.id, inUsage, result);
    return result;
}

status_t GraphicBuffer::unlock() {
    Storage& s = *mStorage;
    host::countCall(&host::Counts::unlockCalls);
    status_t result = s.locked ? NO_ERROR : INVALID_OPERATION;
    if (result == NO_ERROR) {
        if (s.protectedView) mprotect(s.cpuView, s.mappedBytes, PROT_NONE);
        s.locked = false;
        host::countLive(&host::Counts::lockedBuffers, -1);
    }
    host::record("#%d.unlock() -> %d", s.id, result);
    return result;
}

}  // namespace android

namespace host {

int bufferId(const ANativeWindowBuffer* buffer) {
    const auto found = android::liveNativeBuffers().find(buffer);
    return found == android::liveNativeBuffers().end() ? 0 : found->second.id;
}

uint8_t* gpuPixels(const ANativeWindowBuffer* buffer) {
    const auto found = android::liveNativeBuffers().find(buffer);
    return found == android::liveNativeBuffers().end() ? nullptr : found->second.gpuView;
}

}  // namespace host
