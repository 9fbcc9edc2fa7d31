// The OpenGL ES 2 entry points libLumivar calls, with GL_OES_EGL_image.
#ifndef LUMIVAR_PLATFORM_GLES_H
#define LUMIVAR_PLATFORM_GLES_H

#ifdef __cplusplus
extern "C" {
#endif

// Declares the C-linkage calls that turn an EGL image into a texture's storage.
typedef unsigned int GLenum;
typedef unsigned int GLuint;
typedef int GLint;
typedef int GLsizei;
typedef void* GLeglImageOES;

#define GL_NO_ERROR 0
#define GL_INVALID_ENUM 0x0500
#define GL_INVALID_VALUE 0x0501
#define GL_INVALID_OPERATION 0x0502

#define GL_TEXTURE_2D 0x0DE1
#define GL_TEXTURE_EXTERNAL_OES 0x8D65
#define GL_TEXTURE0 0x84C0
#define GL_RGB 0x1907
#define GL_RGBA 0x1908

GLenum glGetError(void);
void glActiveTexture(GLenum texture);
void glGenTextures(GLsizei n, GLuint* textures);
void glBindTexture(GLenum target, GLuint texture);
void glDeleteTextures(GLsizei n, const GLuint* textures);
// Works on the texture bound to target on the active unit, so glBindTexture must come first; the
// texture then shares the image's pixels instead of copying them.
void glEGLImageTargetTexture2DOES(GLenum target, GLeglImageOES image);

#ifdef __cplusplus
}
#endif

#endif
