// Host OpenGL ES 2: texture names, per-unit bindings and EGL image storage.
//
// Like a driver, it acts only while a context is current on the calling
// thread, hands out the lowest free name (at or above one a test may set), and
// lets a texture hold a reference on the buffer behind its image, so the
// texture keeps sampling it even after the image itself is destroyed. Each
// texture keeps its sampler state as GL ES 2 does; an image gives a texture
// level 0 only, so under a mipmap min filter (GL_TEXTURE_2D's default) it is
// incomplete and samples (0, 0, 0, 1).
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <map>

#include "host_internal.h"

namespace {

constexpr int kTextureUnits = 32;

struct Sampler {
    GLint minFilter;
    GLint magFilter;
    GLint wrapS;
    GLint wrapT;
};

// The initial state of a texture object of the target, as the standards give it.
Sampler initialSampler(GLenum target) {
    if (target == GL_TEXTURE_EXTERNAL_OES) return {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    return {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT};
}

struct Texture {
    GLenum target = 0;                      // 0 until first bound
    Sampler sampler = initialSampler(GL_TEXTURE_2D);
    ANativeWindowBuffer* buffer = nullptr;  // storage from an EGL image, with a reference
};

// Storage from an EGL image is level 0 alone: complete only without mipmaps.
bool isComplete(const Texture& texture) {
    return texture.sampler.minFilter == GL_NEAREST || texture.sampler.minFilter == GL_LINEAR;
}

GLint* samplerField(Sampler& sampler, GLenum pname) {
    switch (pname) {
        case GL_TEXTURE_MIN_FILTER: return &sampler.minFilter;
        case GL_TEXTURE_MAG_FILTER: return &sampler.magFilter;
        case GL_TEXTURE_WRAP_S: return &sampler.wrapS;
        case GL_TEXTURE_WRAP_T: return &sampler.wrapT;
        default: return nullptr;
    }
}

bool isAllowedValue(GLenum target, GLenum pname, GLint value) {
    const bool external = target == GL_TEXTURE_EXTERNAL_OES;  // no mipmaps, no repeat
    switch (pname) {
        case GL_TEXTURE_MIN_FILTER:
            if (value == GL_NEAREST || value == GL_LINEAR) return true;
            return !external && (value == GL_NEAREST_MIPMAP_NEAREST || value == GL_LINEAR_MIPMAP_NEAREST ||
                                 value == GL_NEAREST_MIPMAP_LINEAR || value == GL_LINEAR_MIPMAP_LINEAR);
        case GL_TEXTURE_MAG_FILTER: return value == GL_NEAREST || value == GL_LINEAR;
        default:
            if (value == GL_CLAMP_TO_EDGE) return true;
            return !external && (value == GL_REPEAT || value == GL_MIRRORED_REPEAT);
    }
}

struct Context {
    std::map<GLuint, Texture> textures;  // every generated name
    Texture default2D{GL_TEXTURE_2D, initialSampler(GL_TEXTURE_2D)};  // what name 0 binds
    Texture defaultExternal{GL_TEXTURE_EXTERNAL_OES, initialSampler(GL_TEXTURE_EXTERNAL_OES)};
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

// The lowest free name at or above `name`; 0 when every one up to 2^32 - 1 is taken.
GLuint lowestFreeNameFrom(GLuint name) {
    const std::map<GLuint, Texture>& textures = context().textures;
    for (auto taken = textures.lower_bound(name); taken != textures.end() && taken->first == name; ++taken) ++name;
    return name;
}

// At or above host::setNextTextureName's name, else from 1 again: never 0.
GLuint lowestFreeName() {
    const GLuint name = lowestFreeNameFrom(host::nextTextureName());
    return name != 0 ? name : lowestFreeNameFrom(1);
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
        if (object.target == 0) object.sampler = initialSampler(target);
        object.target = target;
    }
    *binding = texture;
}

namespace {

// The texture object bound to the target on the active unit, or null for a
// target that is none.
Texture* boundObject(GLenum target) {
    const GLuint* binding = bindingFor(target);
    if (binding == nullptr) return nullptr;
    Context& c = context();
    if (*binding == 0) return target == GL_TEXTURE_2D ? &c.default2D : &c.defaultExternal;
    return &c.textures[*binding];
}

void setTexParameter(GLenum target, GLenum pname, GLint value) {
    Texture* texture = boundObject(target);
    if (texture == nullptr) return setError(GL_INVALID_ENUM);
    GLint* field = samplerField(texture->sampler, pname);
    if (field == nullptr || !isAllowedValue(target, pname, value)) return setError(GL_INVALID_ENUM);
    *field = value;
}

// Every sampler value is an enum: a float that is not exactly one names none.
GLint enumFromFloat(GLfloat value) {
    if (!(value >= 0.0f && value <= 65535.0f)) return -1;
    const GLint integral = static_cast<GLint>(value);
    return static_cast<GLfloat>(integral) == value ? integral : -1;
}

}  // namespace

extern "C" void glTexParameteri(GLenum target, GLenum pname, GLint param) {
    host::record("glTexParameteri(0x%04x, 0x%04x, 0x%04x)%s", target, pname, param, noContextNote());
    if (!host::contextIsCurrent()) return;
    setTexParameter(target, pname, param);
}

extern "C" void glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
    host::record("glTexParameterf(0x%04x, 0x%04x, %g)%s", target, pname, static_cast<double>(param),
                 noContextNote());
    if (!host::contextIsCurrent()) return;
    setTexParameter(target, pname, enumFromFloat(param));
}

extern "C" void glGetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
    if (!host::contextIsCurrent()) return;
    Texture* texture = boundObject(target);
    GLint* field = texture == nullptr ? nullptr : samplerField(texture->sampler, pname);
    if (field == nullptr) return setError(GL_INVALID_ENUM);
    *params = *field;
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

// The texture object with storage from an image, or null.
const Texture* withStorage(GLuint texture) {
    const auto found = context().textures.find(texture);
    return found == context().textures.end() || found->second.buffer == nullptr ? nullptr : &found->second;
}

// The GPU's address of texel (x, y) of a texture with storage and its size in
// bytes, or null when (x, y) lies outside it.
uint8_t* texelAddress(const Texture& texture, int x, int y, size_t* bytesPerPixel) {
    const ANativeWindowBuffer& buffer = *texture.buffer;
    if (x < 0 || y < 0 || x >= buffer.width || y >= buffer.height) return nullptr;
    *bytesPerPixel = static_cast<size_t>(android::bytesPerPixel(buffer.format));
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(buffer.stride) + static_cast<size_t>(x);
    return host::gpuPixels(&buffer) + index * *bytesPerPixel;
}

}  // namespace

bool host::sampleTexel(GLuint texture, int x, int y, uint8_t rgba[4]) {
    const Texture* object = withStorage(texture);
    size_t bpp = 0;
    const uint8_t* texel = object == nullptr ? nullptr : texelAddress(*object, x, y, &bpp);
    if (texel == nullptr) return false;
    if (!isComplete(*object)) {
        rgba[0] = rgba[1] = rgba[2] = 0;
        rgba[3] = 255;
        return true;
    }
    rgba[0] = texel[0];
    rgba[1] = texel[1];
    rgba[2] = texel[2];
    rgba[3] = bpp == 4 ? texel[3] : 255;
    return true;
}

ANativeWindowBuffer* host::textureBuffer(GLuint texture) {
    const Texture* object = withStorage(texture);
    return object == nullptr ? nullptr : object->buffer;
}

bool host::sampleAllTexels(GLuint texture, std::vector<uint8_t>* packed) {
    const Texture* object = withStorage(texture);
    if (object == nullptr) return false;
    const ANativeWindowBuffer& buffer = *object->buffer;
    const size_t bpp = static_cast<size_t>(android::bytesPerPixel(buffer.format));
    const size_t rowBytes = static_cast<size_t>(buffer.width) * bpp;
    const size_t pitch = static_cast<size_t>(buffer.stride) * bpp;
    const uint8_t* pixels = gpuPixels(&buffer);
    packed->resize(rowBytes * static_cast<size_t>(buffer.height));
    if (!isComplete(*object)) {  // (0, 0, 0, 1) in every texel
        for (size_t i = 0; i < packed->size(); ++i) (*packed)[i] = bpp == 4 && i % 4 == 3 ? 255 : 0;
        return true;
    }
    for (size_t row = 0; row < static_cast<size_t>(buffer.height); ++row)
        memcpy(packed->data() + row * rowBytes, pixels + row * pitch, rowBytes);
    return true;
}

bool host::gpuWriteTexel(GLuint texture, int x, int y, const uint8_t rgba[4]) {
    const Texture* object = withStorage(texture);
    size_t bpp = 0;
    uint8_t* texel = object == nullptr ? nullptr : texelAddress(*object, x, y, &bpp);
    if (texel == nullptr) return false;
    for (size_t c = 0; c < bpp; ++c) texel[c] = rgba[c];
    return true;
}

GLuint host::boundTexture2D() {
    const Context& c = context();
    return c.bound2D[c.activeUnit];
}
