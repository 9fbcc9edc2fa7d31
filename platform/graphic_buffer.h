// The platform's graphics buffer: pixel memory that the GPU samples and the
// CPU reaches through lock/unlock, held by strong reference.
//
// These are our own declarations of what libLumivar calls. On the host they are
// implemented by graphic_buffer.cpp; a device build links the platform's own.
#ifndef LUMIVAR_PLATFORM_GRAPHIC_BUFFER_H
#define LUMIVAR_PLATFORM_GRAPHIC_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <string>

// What the allocator hands the GPU side; opaque to the CPU side.
typedef struct native_handle native_handle_t;

// The buffer as EGL sees it. incRef/decRef keep the owning buffer alive for as
// long as a consumer (an EGL image, a texture) holds it.
struct ANativeWindowBuffer {
    int width;
    int height;
    int stride;  // row pitch in pixels
    int format;
    int usage;
    const native_handle_t* handle;
    void (*incRef)(ANativeWindowBuffer* self);
    void (*decRef)(ANativeWindowBuffer* self);
};

namespace android {

typedef int32_t status_t;
enum : status_t {
    NO_ERROR = 0,
    NO_MEMORY = -12,
    BAD_VALUE = -22,
    INVALID_OPERATION = -38,
};

typedef int32_t PixelFormat;
enum : PixelFormat {
    PIXEL_FORMAT_RGBA_8888 = 1,
    PIXEL_FORMAT_RGB_888 = 3,
};

enum : uint32_t {
    GRALLOC_USAGE_SW_READ_RARELY = 0x02,
    GRALLOC_USAGE_SW_READ_OFTEN = 0x03,
    GRALLOC_USAGE_SW_READ_MASK = 0x0F,
    GRALLOC_USAGE_SW_WRITE_RARELY = 0x20,
    GRALLOC_USAGE_SW_WRITE_OFTEN = 0x30,
    GRALLOC_USAGE_SW_WRITE_MASK = 0xF0,
    GRALLOC_USAGE_HW_TEXTURE = 0x100,
};

// Intrusive reference count. The object is destroyed when the last strong
// reference is dropped.
class RefBase {
public:
    void incStrong(const void* id) const;
    void decStrong(const void* id) const;
    int32_t getStrongCount() const;

protected:
    RefBase();
    virtual ~RefBase();

private:
    RefBase(const RefBase&) = delete;
    RefBase& operator=(const RefBase&) = delete;
    mutable int32_t strongCount_;
};

// Strong pointer: holds one strong reference on its object.
template <typename T>
class sp {
public:
    sp() = default;
    sp(T* other) : ptr_(other) { acquire(); }  // NOLINT: implicit, as the platform's is
    sp(const sp& other) : ptr_(other.ptr_) { acquire(); }
    sp(sp&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
    ~sp() { release(); }

    sp& operator=(T* other) {
        if (other != nullptr) other->incStrong(this);
        release();
        ptr_ = other;
        return *this;
    }
    sp& operator=(const sp& other) { return *this = other.ptr_; }
    sp& operator=(sp&& other) noexcept {
        if (this != &other) {
            release();
            ptr_ = other.ptr_;
            other.ptr_ = nullptr;
        }
        return *this;
    }
    sp& operator=(std::nullptr_t) {
        release();
        ptr_ = nullptr;
        return *this;
    }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    void acquire() {
        if (ptr_ != nullptr) ptr_->incStrong(this);
    }
    void release() {
        if (ptr_ != nullptr) ptr_->decStrong(this);
    }
    T* ptr_ = nullptr;
};

class GraphicBuffer : public RefBase {
public:
    GraphicBuffer(uint32_t width, uint32_t height, PixelFormat format, uint32_t usage,
                  std::string requestorName);

    // NO_ERROR when the pixel storage was allocated.
    status_t initCheck() const;

    uint32_t getWidth() const;
    uint32_t getHeight() const;
    uint32_t getStride() const;  // pixels; 0 when allocation failed
    PixelFormat getPixelFormat() const;
    uint32_t getUsage() const;

    ANativeWindowBuffer* getNativeBuffer() const;

    // On NO_ERROR, *vaddr points at the first byte of row 0; rows lie
    // stride x bytes-per-pixel bytes apart. Pixels are reachable by the CPU only
    // until unlock().
    status_t lock(uint32_t usage, void** vaddr);
    status_t unlock();

    struct Storage;

private:
    ~GraphicBuffer() override;
    Storage* storage_;
};

}  // namespace android

#endif
