// Host OpenGL ES 2: texture names, per-unit bindings and EGL image storage.
//
// Like a driver, it acts only while a context is current on the calling
// thread, hands out the lowest free name, and lets a texture hold a reference
// on the buffer behind its image, so the texture keeps sampling it even after
// the image itself is destroyed.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <map>

#include "between_pieces.h"

namespace {

constexpr int kTextureUnits = 32;

struct Texture {
    GLenum target = 0;                      // 0 until first bound
    ANativeWindowBuffer* buffer = nullptr;  // storage from an EGL image, with a reference
};

struct Context {
    std::map<GLuint, Texture> textures;  // every generated name
    GLuint bound2D[kTextureUnits] = {};
    GLuint boundExternal[kTextureUnits] = {};
    int activeUnit = 0;
    GLenum error = GL_NO_ERROR;
};

Context& context() {
    static Context instance;
    return instance;
}

const char* noContextNote() { return host::contextIsCurrent() ? "" : " (no current context)"; }

void setError(GLenum error) {
    if (context().error == GL_NO_ERROR) context().error = error;
}

GLuint* bindingFor(GLenum target) {
    Context& c = context();
    if (target == GL_TEXTURE_2D) return &c.bound2D[c.activeUnit];
    if (target == GL_TEXTURE_EXTERNAL_OES) return &c.boundExternal[c.activeUnit];
    return nullptr;
}

GLuint lowestFreeName() {
    GLuint name = 1;
    for (const auto& entry : context().textures) {
        if (entry.first != name) break;
        ++name;
    }
    return name;
}

void attachBuffer(Texture& texture, ANativeWindowBuffer* buffer) {
    if (buffer != nullptr) buffer->common.incRef(&buffer->common);
    if (texture.buffer != nullptr) texture.buffer->common.decRef(&texture.buffer->common);
    texture.buffer = buffer;
}

void deleteTexture(GLuint name) {
    Context& c = context();
    const auto found = c.textures.find(name);
    if (found == c.textures.end()) return;
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        if (c.bound2D[unit] == name) c.bound2D[unit] = 0;
        if (c.boundExternal[unit] == name) c.boundExternal[unit] = 0;
    }
    attachBuffer(found->second, nullptr);
    c.textures.erase(found);
    host::countLive(&host::Counts::liveTextures, -1);
}

}  // namespace

extern "C" GLenum glGetError(void) {
    if (!host::contextIsCurrent()) return GL_NO_ERROR;
    const GLenum error = context().error;
    context().error = GL_NO_ERROR;
    return error;
}

extern "C" void glActiveTexture(GLenum texture) {
    host::record("glActiveTexture(0x%04x)%s", texture, noContextNote());
    if (!host::contextIsCurrent()) return;
    if (texture < GL_TEXTURE0 || texture >= GL_TEXTURE0 + kTextureUnits) return setError(GL_INVALID_ENUM);
    context().activeUnit = static_cast<int>(texture - GL_TEXTURE0);
}

extern "C" void glGenTextures(GLsizei n, GLuint* textures) {
    if (!host::contextIsCurrent()) {
        host::record("glGenTextures(%d)%s", n, noContextNote());
        return;
    }
    if (n < 0) return setError(GL_INVALID_VALUE);
    for (GLsizei i = 0; i < n; ++i) {
        const GLuint name = lowestFreeName();
        context().textures.emplace(name, Texture{});
        host::countLive(&host::Counts::liveTextures, +1);
        textures[i] = name;
        host::record("glGenTextures(%d) -> %u", n, name);
    }
}

extern "C" void glBindTexture(GLenum target, GLuint texture) {
    host::record("glBindTexture(0x%04x, %u)%s", target, texture, noContextNote());
    if (!host::contextIsCurrent()) return;
    GLuint* binding = bindingFor(target);
    if (binding == nullptr) return setError(GL_INVALID_ENUM);
    if (texture != 0) {
        // GLES 2 lets a bind create the object for a name never generated.
        auto inserted = context().textures.emplace(texture, Texture{});
        if (inserted.second) host::countLive(&host::Counts::liveTextures, +1);
        Texture& object = inserted.first->second;
        if (object.target != 0 && object.target != target) return setError(GL_INVALID_OPERATION);
        object.target = target;
    }
    *binding = texture;
}

extern "C" void glDeleteTextures(GLsizei n, const GLuint* textures) {
    if (n == 1) host::record("glDeleteTextures(1, [%u])%s", textures[0], noContextNote());
    else host::record("glDeleteTextures(%d, ...)%s", n, noContextNote());
    if (!host::contextIsCurrent()) return;
    if (n < 0) return setError(GL_INVALID_VALUE);
    for (GLsizei i = 0; i < n; ++i) deleteTexture(textures[i]);
}

extern "C" void glEGLImageTargetTexture2DOES(GLenum target, GLeglImageOES image) {
    const EGLImageKHR eglImage = image;
    host::record("glEGLImageTargetTexture2DOES(0x%04x, image#%d)%s", target, host::imageId(eglImage),
                 noContextNote());
    if (!host::contextIsCurrent()) return;
    GLuint* binding = bindingFor(target);
    if (binding == nullptr) return setError(GL_INVALID_ENUM);
    if (*binding == 0) return setError(GL_INVALID_OPERATION);
    ANativeWindowBuffer* buffer = host::imageBuffer(eglImage);
    if (buffer == nullptr) return setError(GL_INVALID_VALUE);
    attachBuffer(context().textures[*binding], buffer);
}

namespace {

// The buffer a texture samples, or null when it has no storage.
const ANativeWindowBuffer* storageOf(GLuint texture) {
    const auto found = context().textures.find(texture);
    return found == context().textures.end() ? nullptr : found->second.buffer;
}

// The GPU's address of texel (x, y) of a texture and its size in bytes, or
// null when the texture has no storage or (x, y) lies outside it.
uint8_t* texelAddress(GLuint texture, int x, int y, size_t* bytesPerPixel) {
    const ANativeWindowBuffer* storage = storageOf(texture);
    if (storage == nullptr) return nullptr;
    const ANativeWindowBuffer& buffer = *storage;
    if (x < 0 || y < 0 || x >= buffer.width || y >= buffer.height) return nullptr;
    *bytesPerPixel = static_cast<size_t>(android::bytesPerPixel(buffer.format));
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(buffer.stride) + static_cast<size_t>(x);
    return host::gpuPixels(&buffer) + index * *bytesPerPixel;
}

}  // namespace

bool host::sampleTexel(GLuint texture, int x, int y, uint8_t rgba[4]) {
    size_t bpp = 0;
    const uint8_t* texel = texelAddress(texture, x, y, &bpp);
    if (texel == nullptr) return false;
    rgba[0] = texel[0];
    rgba[1] = texel[1];
    rgba[2] = texel[2];
    rgba[3] = bpp == 4 ? texel[3] : 255;
    return true;
}

bool host::sampleAllTexels(GLuint texture, std::vector<uint8_t>* packed) {
    const ANativeWindowBuffer* storage = storageOf(texture);
    if (storage == nullptr) return false;
    const ANativeWindowBuffer& buffer = *storage;
    const size_t bpp = static_cast<size_t>(android::bytesPerPixel(buffer.format));
    const size_t rowBytes = static_cast<size_t>(buffer.width) * bpp;
    const size_t pitch = static_cast<size_t>(buffer.stride) * bpp;
    const uint8_t* pixels = gpuPixels(&buffer);
    packed->resize(rowBytes * static_cast<size_t>(buffer.height));
    for (size_t row = 0; row < static_cast<size_t>(buffer.height); ++row)
        memcpy(packed->data() + row * rowBytes, pixels + row * pitch, rowBytes);
    return true;
}

bool host::gpuWriteTexel(GLuint texture, int x, int y, const uint8_t rgba[4]) {
    size_t bpp = 0;
    uint8_t* texel = texelAddress(texture, x, y, &bpp);
    if (texel == nullptr) return false;
    for (size_t c = 0; c < bpp; ++c) texel[c] = rgba[c];
    return true;
}

GLuint host::boundTexture2D() {
    const Context& c = context();
    return c.bound2D[c.activeUnit];
}
