// Our own declaration of the platform's <ui/GraphicBuffer.h> as API 27 has
// it, for the host: the names, namespace and signatures are the platform's,
// the members after them the host allocator's. A device build uses the
// platform's own header, whose layout differs.
#ifndef ANDROID_GRAPHIC_BUFFER_H
#define ANDROID_GRAPHIC_BUFFER_H

#include <stdint.h>

#include <string>

#include <hardware/gralloc.h>
#include <nativebase/nativebase.h>
#include <ui/PixelFormat.h>
#include <utils/Errors.h>
#include <utils/RefBase.h>
#include <utils/StrongPointer.h>

namespace android {

// Pixel memory that the GPU samples and the CPU reaches between lock() and
// unlock(). It is its own native window buffer, and its native reference
// count is its strong count.
class GraphicBuffer : public ANativeWindowBuffer, public RefBase {
public:
    enum {
        USAGE_SW_READ_NEVER = GRALLOC_USAGE_SW_READ_NEVER,
        USAGE_SW_READ_RARELY = GRALLOC_USAGE_SW_READ_RARELY,
        USAGE_SW_READ_OFTEN = GRALLOC_USAGE_SW_READ_OFTEN,
        USAGE_SW_READ_MASK = GRALLOC_USAGE_SW_READ_MASK,
        USAGE_SW_WRITE_NEVER = GRALLOC_USAGE_SW_WRITE_NEVER,
        USAGE_SW_WRITE_RARELY = GRALLOC_USAGE_SW_WRITE_RARELY,
        USAGE_SW_WRITE_OFTEN = GRALLOC_USAGE_SW_WRITE_OFTEN,
        USAGE_SW_WRITE_MASK = GRALLOC_USAGE_SW_WRITE_MASK,
        USAGE_SOFTWARE_MASK = USAGE_SW_READ_MASK | USAGE_SW_WRITE_MASK,
        USAGE_HW_TEXTURE = GRALLOC_USAGE_HW_TEXTURE,
        USAGE_HW_MASK = GRALLOC_USAGE_HW_MASK,
    };

    GraphicBuffer(uint32_t inWidth, uint32_t inHeight, PixelFormat inFormat, uint32_t inUsage,
                  std::string requestorName = "<Unknown>");

    // NO_ERROR when the pixel storage was allocated.
    status_t initCheck() const;

    uint32_t getWidth() const { return static_cast<uint32_t>(width); }
    uint32_t getHeight() const { return static_cast<uint32_t>(height); }
    uint32_t getStride() const { return static_cast<uint32_t>(stride); }  // pixels
    uint64_t getUsage() const { return usage; }
    PixelFormat getPixelFormat() const { return format; }

    ANativeWindowBuffer* getNativeBuffer() const;

    // On NO_ERROR, *vaddr points at the first byte of row 0; rows lie
    // stride x bytes-per-pixel bytes apart.
    status_t lock(uint32_t inUsage, void** vaddr);
    status_t unlock();

    struct Storage;  // the host allocator's

private:
    ~GraphicBuffer() override;
    GraphicBuffer(const GraphicBuffer&) = delete;
    GraphicBuffer& operator=(const GraphicBuffer&) = delete;

    Storage* mStorage;
};

}  // namespace android

#endif
