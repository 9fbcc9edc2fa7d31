/*
 * libLumivar: OpenGL ES textures whose pixels the CPU writes straight into
 * GPU-visible memory, with no upload call.
 *
 * Threading: no call is thread-safe. Make every call from one thread, the one
 * on which your GL ES context is current.
 */
#ifndef LUMIVAR_H
#define LUMIVAR_H

#if defined(__GNUC__)
#define LUMIVAR_EXPORT __attribute__((visibility("default")))
#else
#define LUMIVAR_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of createLumivar other than a texture name (names are positive). */
#define LUMIVAR_UNSUPPORTED_FORMAT (-1) /* format is neither GL_RGB nor GL_RGBA */
#define LUMIVAR_NO_DISPLAY (-2)         /* eglGetDisplay gave EGL_NO_DISPLAY */
#define LUMIVAR_IMAGE_FAILED (-3)       /* eglCreateImageKHR failed */
#define LUMIVAR_INVALID_SIZE (-4)       /* width or height < 1, or more than INT32_MAX bytes */
#define LUMIVAR_OUT_OF_MEMORY (-5)      /* the graphics buffer or the packed copy */
#define LUMIVAR_NO_TEXTURE_NAME (-6)    /* glGenTextures gave no name: is a context current? */

/*
 * Creates a width x height texture of GL format GL_RGB (0x1907) or GL_RGBA
 * (0x1908) backed by a graphics buffer, and leaves it bound to GL_TEXTURE_2D on
 * the active texture unit. Returns its GL texture name, or one of the negative
 * codes above. Needs a current GL ES 2 context on an initialised default
 * display. Sets no texture parameter: the texture has level 0 only, so until
 * the caller sets GL_TEXTURE_MIN_FILTER to GL_NEAREST or GL_LINEAR it is
 * incomplete and samples black.
 */
LUMIVAR_EXPORT int createLumivar(int width, int height, int format);

/* Releases everything behind the texture, unlocking it first. Returns 1, also
 * for a name it does not know. Call it while the texture's context is still
 * alive and current: once the context is gone, so is the GL name. */
LUMIVAR_EXPORT int deleteLumivar(int texId);

/*
 * Locks the texture's pixels for CPU writing and returns them as height rows of
 * width x bytes-per-pixel bytes (3 for GL_RGB, 4 for GL_RGBA), tightly packed.
 * A second call while locked returns the same address. Returns NULL for an
 * unknown name or when the lock fails. The lock does not wait for the GPU:
 * the GPU must be done sampling the texture first (glFinish, or a fence).
 */
LUMIVAR_EXPORT void* requireBufferByTexId(int texId);

/*
 * Ends CPU access: the texture shows what was written. One release ends any
 * number of requires. Returns 1 for a known name, locked or not, 0 otherwise.
 * The address from require must not be used afterwards.
 */
LUMIVAR_EXPORT int releaseBufferByTexId(int texId);

#ifdef __cplusplus
}
#endif

#endif
