// The three entry points libLumivar links that Mesa hands out only through
// eglGetProcAddress, defined here and linked ahead of Mesa's libEGL and
// libGLESv2, and eglGetNativeClientBufferANDROID, which on Android is the EGL
// loader's own rather than a driver's, so Mesa has none. Mesa has no Android native-buffer target, so
// eglCreateImageKHR(EGL_NATIVE_BUFFER_ANDROID) is made here from what Mesa
// does have: the buffer's device memory is imported into the current context
// (GL_EXT_memory_object_fd) as the linear storage of a texture, and Mesa's
// own eglCreateImageKHR makes an EGL_GL_TEXTURE_2D_KHR image of it. The image
// holds that texture's storage, so the texture name is deleted at once; the
// memory object is not (llvmpipe unmaps the memory with it) and goes with the
// image. Everything else is Mesa's.
#include <map>

#include <unistd.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "buffer_memory.h"
#include "egl_extensions.h"
#include "mesa.h"

namespace {

using egl_extensions::resolve;

// What the import needs beyond the image entry points (egl_extensions.h).
struct Mesa {
    PFNGLCREATEMEMORYOBJECTSEXTPROC createMemoryObjects =
        resolve<PFNGLCREATEMEMORYOBJECTSEXTPROC>("glCreateMemoryObjectsEXT");
    PFNGLDELETEMEMORYOBJECTSEXTPROC deleteMemoryObjects =
        resolve<PFNGLDELETEMEMORYOBJECTSEXTPROC>("glDeleteMemoryObjectsEXT");
    PFNGLIMPORTMEMORYFDEXTPROC importMemoryFd = resolve<PFNGLIMPORTMEMORYFDEXTPROC>("glImportMemoryFdEXT");
    PFNGLTEXSTORAGEMEM2DEXTPROC texStorageMem2D = resolve<PFNGLTEXSTORAGEMEM2DEXTPROC>("glTexStorageMem2DEXT");

    bool canImport() const {
        return egl_extensions::driver().createImage != nullptr && createMemoryObjects != nullptr &&
               deleteMemoryObjects != nullptr && importMemoryFd != nullptr && texStorageMem2D != nullptr;
    }
};

// Resolved at the first call, when a display is up.
const Mesa& mesaEntryPoints() {
    static const Mesa entryPoints;
    return entryPoints;
}

// What stands behind each image made here. The image holds one reference to
// its native buffer, as a device's EGL does.
struct NativeImage {
    ANativeWindowBuffer* buffer;
    EGLContext context;  // where the memory object lives
    GLuint memoryObject;
};

std::map<EGLImageKHR, NativeImage>& nativeImages() {
    static std::map<EGLImageKHR, NativeImage> images;
    return images;
}

// The image each texture's storage was last attached from, for the benchmarks'
// textureBuffer(); an entry outlives its texture and its image.
std::map<GLuint, EGLImageKHR>& imagesOfTextures() {
    static std::map<GLuint, EGLImageKHR> images;
    return images;
}

// Deleted where it was imported; in another context it lives on until its
// own context is destroyed.
void releaseMemoryObject(const Mesa& mesa, const NativeImage& image) {
    if (eglGetCurrentContext() == image.context) mesa.deleteMemoryObjects(1, &image.memoryObject);
}

// A texture whose level 0 is the buffer's memory, imported as *memoryObject,
// laid out linearly at llvmpipe's pitch; 0 (nothing left) on failure. Leaves
// GL_TEXTURE_2D bound to it.
GLuint textureOverMemory(const Mesa& mesa, const ANativeWindowBuffer& buffer, const mesa::DeviceMemory& memory,
                         GLuint* memoryObject) {
    const int fd = dup(memory.fd);  // the import takes the descriptor it is given
    if (fd < 0) return 0;
    mesa.createMemoryObjects(1, memoryObject);
    mesa.importMemoryFd(*memoryObject, memory.bytes, GL_HANDLE_TYPE_OPAQUE_FD_EXT, fd);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_TILING_EXT, GL_LINEAR_TILING_EXT);
    mesa.texStorageMem2D(GL_TEXTURE_2D, 1, GL_RGBA8_OES, buffer.width, buffer.height, *memoryObject, 0);
    if (glGetError() == GL_NO_ERROR) return texture;
    glDeleteTextures(1, &texture);
    mesa.deleteMemoryObjects(1, memoryObject);
    return 0;
}

EGLImageKHR imageOfNativeBuffer(EGLDisplay display, EGLClientBuffer clientBuffer) {
    const Mesa& mesa = mesaEntryPoints();
    auto* buffer = static_cast<ANativeWindowBuffer*>(clientBuffer);
    mesa::DeviceMemory memory{};
    const EGLContext context = eglGetCurrentContext();
    if (!mesa.canImport() || context == EGL_NO_CONTEXT || !mesa::deviceMemory(buffer, &memory))
        return EGL_NO_IMAGE_KHR;

    while (glGetError() != GL_NO_ERROR) {
    }
    GLint callersTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &callersTexture);
    GLuint memoryObject = 0;
    const GLuint texture = textureOverMemory(mesa, *buffer, memory, &memoryObject);
    EGLImageKHR image = EGL_NO_IMAGE_KHR;
    if (texture != 0) {
        const EGLint attributes[] = {EGL_GL_TEXTURE_LEVEL_KHR, 0, EGL_IMAGE_PRESERVED_KHR, EGL_TRUE, EGL_NONE};
        image = egl_extensions::createImage(display, context, EGL_GL_TEXTURE_2D_KHR,
                                            reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(texture)),
                                            attributes);
        glDeleteTextures(1, &texture);  // the image holds the storage
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(callersTexture));
    if (image == EGL_NO_IMAGE_KHR) {
        if (texture != 0) mesa.deleteMemoryObjects(1, &memoryObject);
        return EGL_NO_IMAGE_KHR;
    }
    buffer->common.incRef(&buffer->common);
    nativeImages().emplace(image, NativeImage{buffer, context, memoryObject});
    mesa::countImage(+1);
    return image;
}

}  // namespace

extern "C" EGLImageKHR eglCreateImageKHR(EGLDisplay dpy, EGLContext ctx, EGLenum target, EGLClientBuffer buffer,
                                         const EGLint* attrib_list) {
    if (target == EGL_NATIVE_BUFFER_ANDROID) return imageOfNativeBuffer(dpy, buffer);
    return egl_extensions::createImage(dpy, ctx, target, buffer, attrib_list);
}

extern "C" EGLBoolean eglDestroyImageKHR(EGLDisplay dpy, EGLImageKHR image) {
    const EGLBoolean destroyed = egl_extensions::destroyImage(dpy, image);
    const auto found = nativeImages().find(image);
    if (destroyed == EGL_TRUE && found != nativeImages().end()) {
        ANativeWindowBuffer* buffer = found->second.buffer;
        releaseMemoryObject(mesaEntryPoints(), found->second);
        nativeImages().erase(found);
        mesa::countImage(-1);
        buffer->common.decRef(&buffer->common);
    }
    return destroyed;
}

extern "C" void glEGLImageTargetTexture2DOES(GLenum target, GLeglImageOES image) {
    egl_extensions::imageTargetTexture(target, image);
    if (target != GL_TEXTURE_2D || nativeImages().count(image) == 0) return;
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    imagesOfTextures()[static_cast<GLuint>(texture)] = image;
}

ANativeWindowBuffer* mesa::textureBuffer(unsigned int texture) {
    const auto image = imagesOfTextures().find(texture);
    if (image == imagesOfTextures().end()) return nullptr;
    const auto found = nativeImages().find(image->second);
    return found == nativeImages().end() ? nullptr : found->second.buffer;
}

extern "C" EGLClientBuffer eglGetNativeClientBufferANDROID(const struct AHardwareBuffer* buffer) {
    return egl_extensions::nativeClientBuffer(buffer);
}
