// Graphics buffers for Mesa's software GL (llvmpipe), on the platform's real
// RefBase. The pixels are device memory of Mesa's Vulkan driver (lavapipe),
// allocated exportable as an OPAQUE_FD: llvmpipe imports only memory Mesa's
// own allocator made. Rows lie at the pitch lavapipe reports for a linear
// RGBA8 image of the buffer's size, which is llvmpipe's own layout (lavapipe
// is built on it), so the texture made over this memory reads the rows where
// the CPU wrote them. The pitch differs between machines (it follows the
// CPU's cache line), so it is asked for, never computed here.
//
// The CPU's view (the Vulkan mapping) is PROT_NONE except between a
// successful lock() and its unlock(); GL maps the memory on its own, so what
// the driver reads is unaffected. mesa::setPageProtection(false) leaves the
// view of buffers allocated after it open, for benchmarks.
//
// llvmpipe has no 3-byte texel. An RGB_888 buffer therefore hands the CPU
// rows of 3-byte pixels in memory of its own, and unlock() widens them into
// the 4-byte device memory (alpha 255): one copy, at unlock. RGBA_8888 is
// written in place.
#include <ui/GraphicBuffer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vulkan/vulkan.h>

#include "buffer_memory.h"
#include "mesa.h"
#include "native_buffer_fields.h"

namespace {

// One Vulkan device for every buffer of the process, made at the first
// allocation and destroyed at exit.
class Lavapipe {
public:
    static Lavapipe& instance() {
        static Lavapipe lavapipe;
        return lavapipe;
    }

    bool ready() const { return device_ != VK_NULL_HANDLE; }

    // Host-visible, exportable memory, mapped; VK_NULL_HANDLE on failure.
    // lavapipe reports a successful export with fd -1 when the process has
    // no descriptor left for its dup: that is a failure too.
    VkDeviceMemory allocate(size_t bytes, void** mapping, int* fd) {
        VkExportMemoryAllocateInfo exportInfo{VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO, nullptr,
                                              VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT};
        VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, &exportInfo, bytes, memoryType_};
        VkDeviceMemory memory = VK_NULL_HANDLE;
        if (vkAllocateMemory(device_, &info, nullptr, &memory) != VK_SUCCESS) return VK_NULL_HANDLE;
        VkMemoryGetFdInfoKHR fdInfo{VK_STRUCTURE_TYPE_MEMORY_GET_FD_INFO_KHR, nullptr, memory,
                                    VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT};
        if (vkMapMemory(device_, memory, 0, VK_WHOLE_SIZE, 0, mapping) != VK_SUCCESS ||
            getMemoryFd_(device_, &fdInfo, fd) != VK_SUCCESS || *fd < 0) {
            vkFreeMemory(device_, memory, nullptr);  // unmaps too
            return VK_NULL_HANDLE;
        }
        return memory;
    }

    void free(VkDeviceMemory memory) { vkFreeMemory(device_, memory, nullptr); }

    // How the driver lays out a linear RGBA8 image of this size in exportable
    // memory: its row pitch and the bytes the memory must hold. False when it
    // makes no such image, or not in the memory allocate() gives.
    bool linearLayout(uint32_t width, uint32_t height, VkDeviceSize* rowPitch, VkDeviceSize* bytes) const {
        const VkImage image = linearImage(width, height);
        if (image == VK_NULL_HANDLE) return false;
        const VkImageSubresource level0{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
        VkSubresourceLayout layout{};
        vkGetImageSubresourceLayout(device_, image, &level0, &layout);
        VkMemoryRequirements requirements{};
        vkGetImageMemoryRequirements(device_, image, &requirements);
        vkDestroyImage(device_, image, nullptr);
        if ((requirements.memoryTypeBits & (1u << memoryType_)) == 0 || layout.rowPitch == 0) return false;
        *rowPitch = layout.rowPitch;
        *bytes = std::max(requirements.size, layout.offset + layout.size);
        return true;
    }

private:
    Lavapipe() {
        if (!createInstance() || !choosePhysicalDevice() || !createDevice()) destroy();
    }
    ~Lavapipe() { destroy(); }

    // Sampled and drawn to by GL once imported, as the texture over the memory is.
    VkImage linearImage(uint32_t width, uint32_t height) const {
        VkExternalMemoryImageCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO, nullptr,
                                                 VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT};
        VkImageCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.pNext = &external;
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = VK_FORMAT_R8G8B8A8_UNORM;
        info.extent = VkExtent3D{width, height, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.tiling = VK_IMAGE_TILING_LINEAR;
        info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        VkImage image = VK_NULL_HANDLE;
        return vkCreateImage(device_, &info, nullptr, &image) == VK_SUCCESS ? image : VK_NULL_HANDLE;
    }

    bool createInstance() {
        VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO, nullptr, "lumivar", 1, nullptr, 0,
                              VK_API_VERSION_1_1};
        VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO, nullptr, 0, &app, 0, nullptr, 0, nullptr};
        return vkCreateInstance(&info, nullptr, &instance_) == VK_SUCCESS;
    }

    // The CPU device (lavapipe), with a host-visible coherent memory type.
    bool choosePhysicalDevice() {
        VkPhysicalDevice devices[8];
        uint32_t count = 8;
        if (vkEnumeratePhysicalDevices(instance_, &count, devices) < 0) return false;
        for (uint32_t i = 0; i < count; ++i) {
            VkPhysicalDeviceProperties properties;
            vkGetPhysicalDeviceProperties(devices[i], &properties);
            if (properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU) continue;
            if (!findMemoryType(devices[i])) continue;
            physical_ = devices[i];
            return true;
        }
        return false;
    }

    bool findMemoryType(VkPhysicalDevice physical) {
        const VkMemoryPropertyFlags wanted =
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        VkPhysicalDeviceMemoryProperties memory;
        vkGetPhysicalDeviceMemoryProperties(physical, &memory);
        for (uint32_t type = 0; type < memory.memoryTypeCount; ++type) {
            if ((memory.memoryTypes[type].propertyFlags & wanted) != wanted) continue;
            memoryType_ = type;
            return true;
        }
        return false;
    }

    bool createDevice() {
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO, nullptr, 0, 0, 1, &priority};
        const char* extensions[] = {VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME};
        VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, nullptr, 0, 1, &queue, 0, nullptr,
                                1, extensions, nullptr};
        if (vkCreateDevice(physical_, &info, nullptr, &device_) != VK_SUCCESS) return false;
        getMemoryFd_ = reinterpret_cast<PFN_vkGetMemoryFdKHR>(vkGetDeviceProcAddr(device_, "vkGetMemoryFdKHR"));
        if (getMemoryFd_ == nullptr) return false;
        keepDriverLoaded(reinterpret_cast<void*>(getMemoryFd_));
        return true;
    }

    // The driver stays loaded for the life of the process, as a device's
    // gralloc module does. Otherwise the Vulkan loader unloads it when the
    // instance is destroyed at exit, before a leak checker runs: what the
    // driver still holds from its own globals then looks leaked, from a
    // module with no name to suppress it by.
    static void keepDriverLoaded(void* driverEntryPoint) {
        Dl_info module;
        if (dladdr(driverEntryPoint, &module) == 0 || module.dli_fname == nullptr) return;
        dlopen(module.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);  // never closed, by intent
    }

    void destroy() {
        if (device_ != VK_NULL_HANDLE) vkDestroyDevice(device_, nullptr);
        if (instance_ != VK_NULL_HANDLE) vkDestroyInstance(instance_, nullptr);
        device_ = VK_NULL_HANDLE;
        instance_ = VK_NULL_HANDLE;
    }

    VkInstance instance_ = VK_NULL_HANDLE;
    VkPhysicalDevice physical_ = VK_NULL_HANDLE;
    VkDevice device_ = VK_NULL_HANDLE;
    uint32_t memoryType_ = 0;
    PFN_vkGetMemoryFdKHR getMemoryFd_ = nullptr;
};

mesa::Counts gCounts;
bool gPageProtection = true;

uint64_t alignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

size_t pageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// The whole pages holding [address, address + bytes).
int protectPages(void* address, size_t bytes, int protection) {
    const uintptr_t page = pageSize();
    const uintptr_t start = reinterpret_cast<uintptr_t>(address) / page * page;
    const uintptr_t end = alignUp(reinterpret_cast<uintptr_t>(address) + bytes, page);
    return mprotect(reinterpret_cast<void*>(start), end - start, protection);
}

// The 4-byte rows of a 3-byte buffer: what the GPU samples.
void widenRows(const uint8_t* packed, uint8_t* wide, size_t strideBytes3, size_t strideBytes4, uint32_t width,
               uint32_t height) {
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = packed + y * strideBytes3;
        uint8_t* dst = wide + y * strideBytes4;
        for (uint32_t x = 0; x < width; ++x) {
            dst[4 * x] = src[3 * x];
            dst[4 * x + 1] = src[3 * x + 1];
            dst[4 * x + 2] = src[3 * x + 2];
            dst[4 * x + 3] = 255;
        }
    }
}

// The driver's layout of a buffer of this size: its stride in whole pixels,
// at least the width and at most INT32_MAX, and the bytes its memory holds,
// at least stride x height pixels and addressable by half of size_t. False
// when the driver gives none, or none of that.
bool driverLayout(const Lavapipe& lavapipe, int width, int height, uint64_t* stride, uint64_t* bytes) {
    VkDeviceSize rowPitch = 0;
    VkDeviceSize size = 0;
    if (width <= 0 || height <= 0 ||
        !lavapipe.linearLayout(static_cast<uint32_t>(width), static_cast<uint32_t>(height), &rowPitch, &size))
        return false;
    if (rowPitch % 4 != 0 || rowPitch / 4 < static_cast<uint64_t>(width) || rowPitch / 4 > INT32_MAX ||
        size < rowPitch * static_cast<uint64_t>(height) || size > SIZE_MAX / 2)  // rowPitch x height < 2^64
        return false;
    *stride = rowPitch / 4;
    *bytes = size;
    return true;
}

}  // namespace

namespace mesa {

int driverStride(int width, int height) {
    const Lavapipe& lavapipe = Lavapipe::instance();
    uint64_t stride = 0;
    uint64_t bytes = 0;
    return lavapipe.ready() && driverLayout(lavapipe, width, height, &stride, &bytes) ? static_cast<int>(stride) : 0;
}

Counts counts() { return gCounts; }

void setPageProtection(bool on) { gPageProtection = on; }

void countImage(int delta) { gCounts.liveImages += delta; }

bool deviceMemory(const ANativeWindowBuffer* buffer, DeviceMemory* memory) {
    const native_handle_t* handle = buffer == nullptr ? nullptr : buffer->handle;
    if (handle == nullptr || handle->numFds != 1 || handle->numInts != kHandleInts) return false;
    const int* ints = handle->data + handle->numFds;
    memory->fd = handle->data[0];
    memory->bytes = static_cast<size_t>(static_cast<uint32_t>(ints[kMemoryBytesLow])) |
                    static_cast<size_t>(static_cast<uint64_t>(static_cast<uint32_t>(ints[kMemoryBytesHigh])) << 32);
    return true;
}

}  // namespace mesa

namespace android {

struct GraphicBuffer::Storage {
    status_t status = NO_MEMORY;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    size_t memoryBytes = 0;
    uint8_t* deviceView = nullptr;  // the Vulkan mapping
    uint8_t* packedRgb = nullptr;   // RGB_888 only: the CPU's 3-byte rows
    size_t packedRgbBytes = 0;
    native_handle_t* handle = nullptr;
    bool protectedView = true;  // the CPU view PROT_NONE outside a lock
    bool locked = false;

    uint8_t* cpuView() const { return packedRgb != nullptr ? packedRgb : deviceView; }
    size_t cpuViewBytes() const { return packedRgb != nullptr ? packedRgbBytes : memoryBytes; }
};

namespace {

// protectPages for a buffer allocated with page protection on; nothing to do otherwise.
int guard(const GraphicBuffer::Storage& s, void* address, size_t bytes, int protection) {
    return s.protectedView ? protectPages(address, bytes, protection) : 0;
}

native_handle_t* newHandle(int fd, size_t bytes) {
    const size_t size = sizeof(native_handle_t) + sizeof(int) * (1 + mesa::kHandleInts);
    auto* handle = static_cast<native_handle_t*>(calloc(1, size));
    if (handle == nullptr) return nullptr;
    handle->version = sizeof(native_handle_t);
    handle->numFds = 1;
    handle->numInts = mesa::kHandleInts;
    handle->data[0] = fd;
    handle->data[1 + mesa::kMemoryBytesLow] = static_cast<int>(static_cast<uint32_t>(bytes));
    handle->data[1 + mesa::kMemoryBytesHigh] = static_cast<int>(static_cast<uint32_t>(uint64_t{bytes} >> 32));
    return handle;
}

// The 3-byte rows the CPU writes for an RGB_888 buffer, at the same stride.
bool mapPackedRgb(GraphicBuffer::Storage& s, uint64_t stride, uint64_t height) {
    s.packedRgbBytes = static_cast<size_t>(alignUp(stride * 3 * height, pageSize()));
    const int protection = s.protectedView ? PROT_NONE : PROT_READ | PROT_WRITE;
    void* pages = mmap(nullptr, s.packedRgbBytes, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return false;
    s.packedRgb = static_cast<uint8_t*>(pages);
    return true;
}

// Sets the stride and allocates the pixels; the stride stays 0 on failure.
status_t allocate(ANativeWindowBuffer& n, GraphicBuffer::Storage& s) {
    const bool rgb = n.format == PIXEL_FORMAT_RGB_888;
    if (n.width <= 0 || n.height <= 0 || (!rgb && n.format != PIXEL_FORMAT_RGBA_8888)) return BAD_VALUE;
    Lavapipe& lavapipe = Lavapipe::instance();
    if (!lavapipe.ready()) return NO_INIT;
    uint64_t stride = 0;
    uint64_t bytes = 0;
    if (!driverLayout(lavapipe, n.width, n.height, &stride, &bytes)) return NO_MEMORY;

    void* mapping = nullptr;
    int fd = -1;
    s.memory = lavapipe.allocate(static_cast<size_t>(bytes), &mapping, &fd);
    if (s.memory == VK_NULL_HANDLE) return NO_MEMORY;
    s.memoryBytes = static_cast<size_t>(bytes);
    s.deviceView = static_cast<uint8_t*>(mapping);
    s.handle = newHandle(fd, s.memoryBytes);
    if (s.handle == nullptr) {
        close(fd);
        return NO_MEMORY;
    }
    if (rgb) {
        if (!mapPackedRgb(s, stride, static_cast<uint64_t>(n.height))) return NO_MEMORY;
        for (size_t i = 3; i < s.memoryBytes; i += 4) s.deviceView[i] = 255;  // opaque until written
    }
    if (guard(s, s.deviceView, s.memoryBytes, PROT_NONE) != 0) return NO_MEMORY;
    n.stride = static_cast<int>(stride);
    return NO_ERROR;
}

void release(GraphicBuffer::Storage& s) {
    if (s.packedRgb != nullptr) munmap(s.packedRgb, s.packedRgbBytes);
    if (s.handle != nullptr) {
        close(s.handle->data[0]);
        free(s.handle);
    }
    if (s.memory != VK_NULL_HANDLE) {
        guard(s, s.deviceView, s.memoryBytes, PROT_READ | PROT_WRITE);  // the driver's own header may share a page
        Lavapipe::instance().free(s.memory);
    }
}

}  // namespace

GraphicBuffer::GraphicBuffer(uint32_t inWidth, uint32_t inHeight, PixelFormat inFormat, uint32_t inUsage,
                             std::string /*requestorName*/)
    : ANativeWindowBuffer(), mStorage(new Storage) {
    native_buffer_fields::fill(*this, inWidth, inHeight, inFormat, inUsage);
    mStorage->protectedView = gPageProtection;
    mStorage->status = allocate(*this, *mStorage);
    handle = mStorage->status == NO_ERROR ? mStorage->handle : nullptr;
    ++gCounts.liveBuffers;
}

GraphicBuffer::~GraphicBuffer() {
    if (mStorage->locked) --gCounts.lockedBuffers;
    release(*mStorage);
    delete mStorage;
    --gCounts.liveBuffers;
}

status_t GraphicBuffer::initCheck() const { return mStorage->status; }

ANativeWindowBuffer* GraphicBuffer::getNativeBuffer() const { return const_cast<GraphicBuffer*>(this); }

status_t GraphicBuffer::lock(uint32_t inUsage, void** vaddr) {
    Storage& s = *mStorage;
    if (s.status != NO_ERROR) return s.status;
    if (s.locked) return INVALID_OPERATION;
    if ((inUsage & USAGE_SOFTWARE_MASK) == 0) return BAD_VALUE;
    if (guard(s, s.cpuView(), s.cpuViewBytes(), PROT_READ | PROT_WRITE) != 0) return NO_MEMORY;
    s.locked = true;
    ++gCounts.lockedBuffers;
    *vaddr = s.cpuView();
    return NO_ERROR;
}

status_t GraphicBuffer::unlock() {
    Storage& s = *mStorage;
    if (!s.locked) return INVALID_OPERATION;
    if (s.packedRgb != nullptr) {
        guard(s, s.deviceView, s.memoryBytes, PROT_READ | PROT_WRITE);
        const size_t strideBytes = static_cast<size_t>(stride);
        widenRows(s.packedRgb, s.deviceView, strideBytes * 3, strideBytes * 4, getWidth(), getHeight());
        guard(s, s.deviceView, s.memoryBytes, PROT_NONE);
    }
    guard(s, s.cpuView(), s.cpuViewBytes(), PROT_NONE);
    s.locked = false;
    --gCounts.lockedBuffers;
    return NO_ERROR;
}

}  // namespace android
