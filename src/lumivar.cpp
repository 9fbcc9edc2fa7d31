// libLumivar: GL ES textures whose storage is a graphics buffer the CPU writes
// directly. This file follows a texture's life: its record and the registry,
// creation, CPU access, deletion.
#include "lumivar.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <list>
#include <new>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <android/log.h>

#include "buffer_kind.h"  // the build's kind of graphics buffer

// ---------------------------------------------------------------------------
// The record and the registry
// ---------------------------------------------------------------------------

// One per texture. Plain data; creation fills it, deletion releases what it
// owns: the packed copy, the GL name, the EGL image and one buffer reference.
struct _Lumivar {
    int32_t texId;                                    // -1 until GL gave it a name of 1 to 2^31 - 1
    buffer::Reference graphicBuffer;
    buffer::ClientBuffer nativeBuffer;
    EGLImageKHR eglImage;
    bool locked;
    uint8_t* bufferAddr;   // row 0 while locked; null after creation and unlock, and
                           // whatever a failed lock wrote until the next lock
    uint8_t* packedCopy;   // width x height x bytesPerPixel, only when stride != width
    int32_t width;
    int32_t height;
    int32_t glFormat;
    int32_t bytesPerPixel;
    int32_t stride;        // pixels, as the allocator reported it
};

namespace {

// In creation order. Destroyed at unload or exit, which frees the nodes only:
// records still registered then, and what they own, are left alone, since the
// GL context they belong to may already be gone. The same holds for the index.
using Registry = std::list<_Lumivar*>;
Registry textureList;

// Every registered record by its name, so that finding one costs the same at
// any number of textures: a table of slots, open addressing with linear
// probing, never more than half full. A name has one record unless a caller
// freed a texture's GL name behind the library's back and GL handed it out
// again. The records carrying one name lie along its probe sequence in
// creation order, so the first found is the oldest, as a walk of textureList
// from its front would find: an insertion takes the first free slot past the
// older ones, a removal shifts the slots behind it back without reordering
// them, and growth places every record again in creation order.
struct IndexSlot {
    int32_t texId;
    _Lumivar* record = nullptr;  // null: a free slot
    Registry::iterator node;     // the record's node in textureList
};
std::vector<IndexSlot> textureIndex;  // 2^slotBits slots, or none
unsigned slotBits = 0;                // kept beside the table: a name's slot is looked up often

constexpr size_t kFewestSlots = 16;

size_t slotMask() { return (size_t{1} << slotBits) - 1; }

size_t nextSlot(size_t slot) { return (slot + 1) & slotMask(); }

// GL hands out names counting up: consecutive names take consecutive slots,
// so a caller going through its textures in order goes through the table in
// order. Above the table's size, the name's high part moves it by a hash of
// that part (Fibonacci hashing), so that names a power of two apart do not
// pile up on one slot.
size_t homeSlot(int32_t texId) {
    const uint32_t name = static_cast<uint32_t>(texId);
    const uint32_t high = name >> slotBits;
    if (high == 0) return name;
    return (name + (high * 2654435769u >> (32 - slotBits))) & slotMask();
}

// The slot of the oldest record carrying the name, or null.
IndexSlot* findSlot(int texId) {
    if (textureIndex.empty()) return nullptr;
    for (size_t slot = homeSlot(texId); textureIndex[slot].record != nullptr; slot = nextSlot(slot))
        if (textureIndex[slot].texId == texId) return &textureIndex[slot];
    return nullptr;
}

void placeInIndex(Registry::iterator node) {
    size_t slot = homeSlot((*node)->texId);
    while (textureIndex[slot].record != nullptr) slot = nextSlot(slot);
    textureIndex[slot] = IndexSlot{(*node)->texId, *node, node};
}

// Room for one more record, the table staying at most half full.
bool makeRoomInIndex() {
    if (2 * (textureList.size() + 1) <= textureIndex.size()) return true;
    if (textureIndex.size() > textureIndex.max_size() / 2) return false;
    try {
        std::vector<IndexSlot> grown(std::max(kFewestSlots, 2 * textureIndex.size()));
        textureIndex.swap(grown);
        slotBits = 0;
        while ((size_t{1} << slotBits) < textureIndex.size()) ++slotBits;
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (Registry::iterator node = textureList.begin(); node != textureList.end(); ++node) placeInIndex(node);
    return true;
}

// Each slot behind the hole, up to the next free one, moves into the hole if
// its probe sequence passes there; the last hole is freed.
void removeFromIndex(size_t hole) {
    for (size_t slot = nextSlot(hole); textureIndex[slot].record != nullptr; slot = nextSlot(slot)) {
        const size_t fromHome = (slot - homeSlot(textureIndex[slot].texId)) & slotMask();
        if (fromHome >= ((slot - hole) & slotMask())) {
            textureIndex[hole] = textureIndex[slot];
            hole = slot;
        }
    }
    textureIndex[hole] = IndexSlot{};
}

// In the index and in textureList, or in neither.
bool appendToRegistry(_Lumivar* record) {
    if (!makeRoomInIndex()) return false;
    try {
        textureList.push_back(record);
    } catch (const std::bad_alloc&) {
        return false;
    }
    placeInIndex(std::prev(textureList.end()));
    return true;
}

void removeFromRegistry(IndexSlot* slot) {
    textureList.erase(slot->node);
    removeFromIndex(static_cast<size_t>(slot - textureIndex.data()));
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

constexpr buffer::PixelFormat kUnsupportedFormat = buffer::kUnknownFormat;
constexpr int64_t kMaxPixelBytes = INT32_MAX;  // the same limit on 32- and 64-bit builds

buffer::PixelFormat toPixelFormat(int glFormat) {
    switch (glFormat) {
        case GL_RGB: return buffer::kRgb888;
        case GL_RGBA: return buffer::kRgba8888;
        default:
            __android_log_print(ANDROID_LOG_DEBUG, nullptr, "Unsupport fmt:%d\n", glFormat);
            return kUnsupportedFormat;
    }
}

int32_t toBytesPerPixel(int glFormat) { return glFormat == GL_RGB ? 3 : 4; }

// Every byte count the row copies use stays below 2^31, so size_t arithmetic
// on them cannot wrap on a 32-bit build.
bool sizeIsSupported(int width, int height, int32_t bytesPerPixel) {
    if (width < 1 || height < 1) return false;
    return int64_t{width} * height <= kMaxPixelBytes / bytesPerPixel;  // the product fits int64_t
}

size_t rowBytes(const _Lumivar& record) {
    return static_cast<size_t>(record.width) * static_cast<size_t>(record.bytesPerPixel);
}

size_t bufferPitch(const _Lumivar& record) {
    return static_cast<size_t>(record.stride) * static_cast<size_t>(record.bytesPerPixel);
}

bool hasPackedCopy(const _Lumivar& record) { return record.stride != record.width; }

_Lumivar* newRecord(int width, int height, int glFormat) {
    auto* record = new (std::nothrow) _Lumivar{};  // value-initialised: all zero
    if (record == nullptr) return nullptr;
    record->texId = -1;
    record->width = width;
    record->height = height;
    record->glFormat = glFormat;
    record->bytesPerPixel = toBytesPerPixel(glFormat);
    return record;
}

// Only for a locked record; the unlock result tells the caller nothing useful.
void unlockBuffer(_Lumivar* record) {
    buffer::unlock(record->graphicBuffer);
    record->locked = false;
    record->bufferAddr = nullptr;
}

// Releases whatever the record owns, in deletion order, then the record.
void destroyRecord(_Lumivar* record) {
    if (record->locked) unlockBuffer(record);
    free(record->packedCopy);
    record->packedCopy = nullptr;
    if (record->texId != -1) glDeleteTextures(1, reinterpret_cast<const GLuint*>(&record->texId));
    if (record->eglImage != EGL_NO_IMAGE_KHR)
        eglDestroyImageKHR(eglGetDisplay(EGL_DEFAULT_DISPLAY), record->eglImage);
    buffer::drop(&record->graphicBuffer);
    delete record;
}

buffer::Status allocateBuffer(_Lumivar* record, buffer::PixelFormat pixelFormat) {
    return buffer::allocate(&record->graphicBuffer, static_cast<uint32_t>(record->width),
                            static_cast<uint32_t>(record->height), pixelFormat);
}

// A name the caller can hold, 1 to 2^31 - 1, or 0 for none. GL never names a
// texture 0, and writes nothing without a current context. A name of 2^31 or
// more would read as negative to the caller, and 2^32 - 1 as the -1 of a
// record with no name: it goes back to GL at once.
GLuint generateTextureName() {
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name <= static_cast<GLuint>(INT32_MAX)) return name;
    glDeleteTextures(1, &name);
    return 0;
}

// Allocates, wraps and binds everything behind the texture. Returns the name,
// or a negative result with the record left for destroyRecord to release.
int buildTexture(_Lumivar* record, buffer::PixelFormat pixelFormat, EGLDisplay display) {
    const buffer::Status status = allocateBuffer(record, pixelFormat);
    if (status != buffer::kNoError) {
        __android_log_print(ANDROID_LOG_DEBUG, nullptr, "GraphicBuffer allocation failed: %d\n", status);
        return LUMIVAR_OUT_OF_MEMORY;
    }
    record->stride = static_cast<int32_t>(buffer::stride(record->graphicBuffer));
    if (hasPackedCopy(*record)) {
        const size_t bytes = rowBytes(*record) * static_cast<size_t>(record->height);
        record->packedCopy = static_cast<uint8_t*>(malloc(bytes));
        if (record->packedCopy == nullptr) {
            __android_log_print(ANDROID_LOG_DEBUG, nullptr, "Packed copy allocation failed: %zu bytes\n",
                                bytes);
            return LUMIVAR_OUT_OF_MEMORY;
        }
    }
    record->nativeBuffer = buffer::clientBuffer(record->graphicBuffer);
    record->eglImage = eglCreateImageKHR(display, EGL_NO_CONTEXT, EGL_NATIVE_BUFFER_ANDROID,
                                         static_cast<EGLClientBuffer>(record->nativeBuffer), nullptr);
    if (record->eglImage == EGL_NO_IMAGE_KHR) return LUMIVAR_IMAGE_FAILED;

    const GLuint name = generateTextureName();
    if (name == 0) {
        __android_log_print(ANDROID_LOG_DEBUG, nullptr, "glGenTextures gave no texture name.\n");
        return LUMIVAR_NO_TEXTURE_NAME;
    }
    record->texId = static_cast<int32_t>(name);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(record->texId));
    glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, static_cast<GLeglImageOES>(record->eglImage));
    return record->texId;
}

// The record itself, or its node in the registry.
int recordAllocationFailed() {
    __android_log_print(ANDROID_LOG_DEBUG, nullptr, "Record allocation failed.\n");
    return LUMIVAR_OUT_OF_MEMORY;
}

// ---------------------------------------------------------------------------
// CPU access
// ---------------------------------------------------------------------------

// Out of line, so that require and release keep their paths without a copy
// (zero copy, or already locked) free of what the copy's loop needs.
[[gnu::noinline]] void copyRows(uint8_t* dst, size_t dstPitch, const uint8_t* src, size_t srcPitch,
                                size_t bytes, size_t rows) {
    for (size_t row = 0; row < rows; ++row) memcpy(dst + row * dstPitch, src + row * srcPitch, bytes);
}

void fillPackedCopy(const _Lumivar& record) {
    copyRows(record.packedCopy, rowBytes(record), record.bufferAddr, bufferPitch(record), rowBytes(record),
             static_cast<size_t>(record.height));
}

void writeBackPackedCopy(const _Lumivar& record) {
    copyRows(record.bufferAddr, bufferPitch(record), record.packedCopy, rowBytes(record), rowBytes(record),
             static_cast<size_t>(record.height));
}

void* pixelsForCaller(const _Lumivar& record) {
    return hasPackedCopy(record) ? record.packedCopy : record.bufferAddr;
}

_Lumivar* findForAccess(int texId) {
    const IndexSlot* found = findSlot(texId);
    if (found != nullptr) return found->record;
    __android_log_print(ANDROID_LOG_ERROR, nullptr, "Invalid texture id:%d\n", texId);
    return nullptr;
}

}  // namespace

extern "C" int createLumivar(int width, int height, int format) {
    const buffer::PixelFormat pixelFormat = toPixelFormat(format);
    if (pixelFormat == kUnsupportedFormat) return LUMIVAR_UNSUPPORTED_FORMAT;
    if (!sizeIsSupported(width, height, toBytesPerPixel(format))) {
        __android_log_print(ANDROID_LOG_DEBUG, nullptr, "Unsupported size:%dx%d\n", width, height);
        return LUMIVAR_INVALID_SIZE;
    }
    const EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) {
        __android_log_print(ANDROID_LOG_DEBUG, nullptr, "eglGetDisplay returned EGL_NO_DISPLAY.\n");
        return LUMIVAR_NO_DISPLAY;
    }
    _Lumivar* record = newRecord(width, height, format);
    if (record == nullptr) return recordAllocationFailed();

    int result = buildTexture(record, pixelFormat, display);
    if (result > 0 && !appendToRegistry(record)) result = recordAllocationFailed();
    if (result < 0) destroyRecord(record);
    return result;
}

extern "C" void* requireBufferByTexId(int texId) {
    _Lumivar* record = findForAccess(texId);
    if (record == nullptr) return nullptr;
    if (record->locked) return pixelsForCaller(*record);

    void* address = record->bufferAddr;
    const buffer::Status status = buffer::lockForWriting(record->graphicBuffer, &address);
    record->bufferAddr = static_cast<uint8_t*>(address);
    if (status != buffer::kNoError) {
        __android_log_print(ANDROID_LOG_ERROR, nullptr, "Get buffer failed: %d\n", status);
        return nullptr;
    }
    record->locked = true;
    if (hasPackedCopy(*record)) fillPackedCopy(*record);
    return pixelsForCaller(*record);
}

extern "C" int releaseBufferByTexId(int texId) {
    _Lumivar* record = findForAccess(texId);
    if (record == nullptr) return 0;
    if (!record->locked) return 1;

    if (hasPackedCopy(*record)) writeBackPackedCopy(*record);
    unlockBuffer(record);
    return 1;
}

// ---------------------------------------------------------------------------
// Deletion
// ---------------------------------------------------------------------------

extern "C" int deleteLumivar(int texId) {
    IndexSlot* found = findSlot(texId);
    if (found == nullptr) return 1;
    destroyRecord(found->record);
    removeFromRegistry(found);
    return 1;
}
