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
#include <unordered_map>
#include <utility>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <android/log.h>

#include "graphics_buffer.h"  // the build's kind of graphics buffer

// ---------------------------------------------------------------------------
// The record and the registry
// ---------------------------------------------------------------------------

// One per texture. Plain data; creation fills it, deletion releases what it
// owns: the packed copy, the GL name, the EGL image and one buffer reference.
struct _Lumivar {
    int32_t texId;                                    // -1 until glGenTextures named it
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

// Every node of textureList under its record's name, so that finding a record
// costs the same at any number of textures. A name has one record unless a
// caller freed a texture's GL name behind the library's back and GL handed it
// out again; then the oldest record carrying it is the one found, as a walk of
// textureList from its front would find it.
struct IndexEntry {
    uint64_t appended;  // order of appending, which is textureList's order
    Registry::iterator node;
};
using Index = std::unordered_multimap<int32_t, IndexEntry>;
Index textureIndex;
uint64_t appendCount = 0;

// The index entry of the oldest record carrying the name, or end().
Index::iterator findEntry(int texId) {
    const std::pair<Index::iterator, Index::iterator> carriers = textureIndex.equal_range(texId);
    return std::min_element(carriers.first, carriers.second,
                            [](const Index::value_type& a, const Index::value_type& b) {
                                return a.second.appended < b.second.appended;
                            });
}

_Lumivar* recordOf(Index::iterator entry) { return *entry->second.node; }

// A node of each, or neither.
bool appendToRegistry(_Lumivar* record) {
    try {
        textureList.push_back(record);
    } catch (const std::bad_alloc&) {
        return false;
    }
    try {
        textureIndex.emplace(record->texId, IndexEntry{appendCount++, std::prev(textureList.end())});
        return true;
    } catch (const std::bad_alloc&) {
        textureList.pop_back();
        return false;
    }
}

void removeFromRegistry(Index::iterator entry) {
    textureList.erase(entry->second.node);
    textureIndex.erase(entry);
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

    glGenTextures(1, reinterpret_cast<GLuint*>(&record->texId));
    if (record->texId <= 0) {  // nothing written (no current context), or no usable name
        __android_log_print(ANDROID_LOG_DEBUG, nullptr, "glGenTextures gave no texture name.\n");
        return LUMIVAR_NO_TEXTURE_NAME;
    }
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

void copyRows(uint8_t* dst, size_t dstPitch, const uint8_t* src, size_t srcPitch, size_t bytes,
              size_t rows) {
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
    const Index::iterator found = findEntry(texId);
    if (found != textureIndex.end()) return recordOf(found);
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
    const Index::iterator found = findEntry(texId);
    if (found == textureIndex.end()) return 1;
    destroyRecord(recordOf(found));
    removeFromRegistry(found);
    return 1;
}
