// Host graphics buffer allocator.
//
// Each buffer's pixels live in one anonymous shared-memory object mapped twice:
// a GPU view that is always readable (what textures sample), and a CPU view
// that stays PROT_NONE except between a successful lock() and its unlock(), so
// a CPU access outside a lock faults as it would on a device with a strict
// gralloc.
#include "graphic_buffer.h"

#include <map>

#include <sys/mman.h>
#include <unistd.h>

#include "host.h"

// Implements a reference-counted pixel buffer whose state sits in one heap-allocated Storage. The
// constructor computes stride and size, maps the memory and registers the buffer as live; lock and
// unlock then switch CPU access on and off, while the GPU side reaches the pixels through the
// native buffer's handle. A failed allocation still leaves a live object, so callers check
// initCheck first. The last decStrong destroys the buffer, and the lookups in namespace host then
// stop finding it.
struct native_handle {
    android::GraphicBuffer* owner;
    uint8_t* gpuView;
};

namespace android {

// The address of native is both what getNativeBuffer hands out and the key in the live map, so a
// Storage must stay where it was allocated until the buffer dies.
struct GraphicBuffer::Storage {
    ANativeWindowBuffer native{};
    native_handle handle{};
    int id = 0;
    status_t status = NO_ERROR;
    size_t mappedBytes = 0;
    uint8_t* cpuView = nullptr;
    bool protectedView = true;  // PROT_NONE outside a lock
    bool locked = false;
};

namespace {

// Native buffer -> trace id, for every buffer not yet destroyed.
std::map<const ANativeWindowBuffer*, int>& liveNativeBuffers() {
    static std::map<const ANativeWindowBuffer*, int> buffers;
    return buffers;
}

// Both callbacks find the owner through handle, which stays null until allocate succeeds, so they
// may only be called on a buffer whose initCheck gives NO_ERROR.
void nativeIncRef(ANativeWindowBuffer* self) { self->handle->owner->incStrong(self); }
void nativeDecRef(ANativeWindowBuffer* self) { self->handle->owner->decStrong(self); }

size_t pageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// Whole pages for stride x height pixels, or 0 if that does not fit in memory.
size_t mappedBytesFor(uint64_t stride, uint64_t height, uint64_t bytesPerPixel) {
    const uint64_t bytes = stride * height * bytesPerPixel;  // each factor < 2^32 / 2^32 / 8
    const uint64_t page = pageSize();
    // Rounds up to whole pages: with 4096-byte pages, 100 x 50 pixels of 4 bytes are 20000 bytes,
    // which become 5 pages or 20480 bytes.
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
    // The mappings keep the shared memory alive without the descriptor, so it can be closed at
    // once, on success and failure alike.
    close(fd);
    if (cpu == MAP_FAILED || gpu == MAP_FAILED) {
        // One mapping may have succeeded while the other failed; it is undone here because the
        // caller never learns its address.
        if (cpu != MAP_FAILED) munmap(cpu, bytes);
        if (gpu != MAP_FAILED) munmap(gpu, bytes);
        return false;
    }
    *cpuView = static_cast<uint8_t*>(cpu);
    *gpuView = static_cast<uint8_t*>(gpu);
    return true;
}

// Fills in stride and handle only after every step has succeeded, so a failed buffer keeps stride
// 0 and a null handle.
status_t allocate(GraphicBuffer::Storage& s) {
    ANativeWindowBuffer& n = s.native;
    const int bpp = host::bytesPerPixel(n.format);
    if (n.width <= 0 || n.height <= 0 || bpp == 0) return BAD_VALUE;
    if (host::bufferAllocationFails()) return NO_MEMORY;
    const uint64_t align = static_cast<uint64_t>(host::strideAlignment());
    // Rounds the width up to the alignment: width 100 with alignment 16 gives 115 / 16 = 7, so a
    // stride of 112 pixels.
    const uint64_t stride = (static_cast<uint64_t>(n.width) + align - 1) / align * align;
    s.mappedBytes = mappedBytesFor(stride, static_cast<uint64_t>(n.height), static_cast<uint64_t>(bpp));
    if (s.mappedBytes == 0 || stride > INT32_MAX) return NO_MEMORY;
    // Read once and kept for the buffer's life, so lock and unlock treat the view the way it was
    // mapped even if the host setting changes later.
    s.protectedView = host::pageProtection();
    if (!mapViews(s.mappedBytes, s.protectedView, &s.cpuView, &s.handle.gpuView)) return NO_MEMORY;
    n.stride = static_cast<int>(stride);
    n.handle = &s.handle;
    return NO_ERROR;
}

// A size beyond INT32_MAX becomes -1, which allocate rejects with BAD_VALUE, as it does 0.
int toInt(uint32_t value) { return value > INT32_MAX ? -1 : static_cast<int>(value); }

}  // namespace

// The count starts at 0, not 1: the first strong pointer takes it to 1. An incStrong and decStrong
// pair on a buffer nobody holds yet therefore deletes it.
RefBase::RefBase() : strongCount_(0) {}
RefBase::~RefBase() = default;

void RefBase::incStrong(const void* /*id*/) const { ++strongCount_; }

void RefBase::decStrong(const void* /*id*/) const {
    if (--strongCount_ == 0) delete this;
}

int32_t RefBase::getStrongCount() const { return strongCount_; }

GraphicBuffer::GraphicBuffer(uint32_t width, uint32_t height, PixelFormat format, uint32_t usage,
                             std::string requestorName)
    : storage_(new Storage) {
    Storage& s = *storage_;
    s.id = host::newBufferId();
    s.native.width = toInt(width);
    s.native.height = toInt(height);
    s.native.format = format;
    s.native.usage = static_cast<int>(usage);
    s.native.incRef = nativeIncRef;
    s.native.decRef = nativeDecRef;
    s.handle.owner = this;
    s.status = allocate(s);
    // Registered even when allocation failed, which is why the destructor erases the entry and
    // lowers the live count whatever the status.
    liveNativeBuffers().emplace(&s.native, s.id);
    host::countLive(&host::Counts::liveBuffers, +1);
    host::record("GraphicBuffer(%u, %u, %d, 0x%x, \"%s\") -> #%d", width, height, format, usage,
                 requestorName.c_str(), s.id);
}

GraphicBuffer::~GraphicBuffer() {
    Storage& s = *storage_;
    host::record("#%d destroyed", s.id);
    if (s.locked) host::countLive(&host::Counts::lockedBuffers, -1);
    // Without a successful allocation there are no views to unmap.
    if (s.status == NO_ERROR) {
        munmap(s.cpuView, s.mappedBytes);
        munmap(s.handle.gpuView, s.mappedBytes);
    }
    liveNativeBuffers().erase(&s.native);
    host::countLive(&host::Counts::liveBuffers, -1);
    delete storage_;
}

status_t GraphicBuffer::initCheck() const {
    host::record("#%d.initCheck() -> %d", storage_->id, storage_->status);
    return storage_->status;
}

uint32_t GraphicBuffer::getWidth() const { return static_cast<uint32_t>(storage_->native.width); }
uint32_t GraphicBuffer::getHeight() const { return static_cast<uint32_t>(storage_->native.height); }
PixelFormat GraphicBuffer::getPixelFormat() const { return storage_->native.format; }
uint32_t GraphicBuffer::getUsage() const { return static_cast<uint32_t>(storage_->native.usage); }

uint32_t GraphicBuffer::getStride() const {
    host::record("#%d.getStride() -> %d", storage_->id, storage_->native.stride);
    return static_cast<uint32_t>(storage_->native.stride);
}

ANativeWindowBuffer* GraphicBuffer::getNativeBuffer() const {
    host::record("#%d.getNativeBuffer()", storage_->id);
    return &storage_->native;
}

// The first failed check decides the result and the later ones are skipped. Locks don't nest: a
// second lock before unlock gives INVALID_OPERATION. On failure *vaddr is left untouched.
status_t GraphicBuffer::lock(uint32_t usage, void** vaddr) {
    Storage& s = *storage_;
    host::countCall(&host::Counts::lockCalls);
    status_t result = s.status;
    if (result == NO_ERROR) result = host::lockStatus();
    if (result == NO_ERROR && s.locked) result = INVALID_OPERATION;
    // The usage must ask for CPU reading or writing: 0x30 passes, while 0x100 alone (GPU texture)
    // gives BAD_VALUE.
    if (result == NO_ERROR && (usage & (GRALLOC_USAGE_SW_READ_MASK | GRALLOC_USAGE_SW_WRITE_MASK)) == 0)
        result = BAD_VALUE;
    if (result == NO_ERROR && s.protectedView && mprotect(s.cpuView, s.mappedBytes, PROT_READ | PROT_WRITE) != 0)
        result = NO_MEMORY;
    if (result == NO_ERROR) {
        s.locked = true;
        host::countLive(&host::Counts::lockedBuffers, +1);
        *vaddr = s.cpuView;
        host::setLastLockAddress(s.cpuView);
    }
    host::record("#%d.lock(0x%x) -> %d", s.id, usage, result);
    return result;
}

// Counts the call even when the buffer isn't locked, but then changes nothing else and returns
// INVALID_OPERATION.
status_t GraphicBuffer::unlock() {
    Storage& s = *storage_;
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

int bytesPerPixel(android::PixelFormat format) {
    switch (format) {
        case android::PIXEL_FORMAT_RGBA_8888: return 4;
        case android::PIXEL_FORMAT_RGB_888: return 3;
        default: return 0;
    }
}

bool isLiveNativeBuffer(const ANativeWindowBuffer* buffer) {
    return android::liveNativeBuffers().count(buffer) != 0;
}

int bufferId(const ANativeWindowBuffer* buffer) {
    const auto found = android::liveNativeBuffers().find(buffer);
    return found == android::liveNativeBuffers().end() ? 0 : found->second;
}

uint8_t* gpuPixels(const ANativeWindowBuffer* buffer) {
    // The live check must come first: it compares only the address, so a pointer to a destroyed
    // buffer is never dereferenced.
    if (!isLiveNativeBuffer(buffer) || buffer->handle == nullptr) return nullptr;
    return buffer->handle->gpuView;
}

}  // namespace host
