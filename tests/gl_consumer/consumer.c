/* Built against the installed tree: makes a GL ES 2 context current on the
 * default display with the README's set-up, draws a libLumivar texture with a
 * shader and checks every pixel the draw rendered. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <lumivar.h>

/* Fills a 100 by 75 RGBA texture through the pointer the library hands out, samples it onto a
   renderbuffer of the same size and counts the bytes that come back different. Since pattern works
   out each expected byte for both the fill and the check, no copy of the input is kept. The pixels
   are written between the require and release calls, and drawing follows the release. drawTexture
   leaves its framebuffer bound, and that is what glReadPixels then reads. */
enum { kWidth = 100, kHeight = 75 };

/* The cast keeps the low eight bits: x = 99, y = 74, channel 3 gives 297 + 370 + 210 = 877, stored
   as 109. */
static uint8_t pattern(int x, int y, int channel) { return (uint8_t)(x * 3 + y * 5 + channel * 70); }

/* makeContextCurrent, as the README shows it. */
#include "context_set_up.c"

static GLuint shader(GLenum type, const char* source) {
    GLuint name = glCreateShader(type);
    glShaderSource(name, 1, &source, NULL);
    glCompileShader(name);
    return name;
}

static void drawTexture(int texture) {
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint program = glCreateProgram();
    GLuint framebuffer = 0, colour = 0;
    /* Maps corners from -1..1 to 0..1. With equal sizes each fragment centre falls on a texel
       centre, so even linear filtering returns that texel's own value. */
    glAttachShader(program, shader(GL_VERTEX_SHADER,
                                   "attribute vec2 corner; varying vec2 at;\n"
                                   "void main() { at = corner * 0.5 + 0.5; gl_Position = vec4(corner, 0.0, 1.0); }\n"));
    glAttachShader(program, shader(GL_FRAGMENT_SHADER,
                                   "precision highp float; uniform sampler2D image; varying vec2 at;\n"
                                   "void main() { gl_FragColor = texture2D(image, at); }\n"));
    /* An attribute binding takes effect only at the next link, so this must come before
       glLinkProgram. */
    glBindAttribLocation(program, 0, "corner");
    glLinkProgram(program);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* GL_RGBA8_OES */, kWidth, kHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glViewport(0, 0, kWidth, kHeight);
    glUseProgram(program);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

int main(void) {
    static uint8_t drawn[kWidth * kHeight * 4];
    uint8_t* pixels;
    int texture, x, y, c, wrong = 0;
    if (!makeContextCurrent()) {
        printf("failed: no GL ES 2 context on the default display\n");
        return 1;
    }
    texture = createLumivar(kWidth, kHeight, GL_RGBA);
    if (texture <= 0) {
        printf("failed: createLumivar gave %d\n", texture);
        return 1;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    pixels = requireBufferByTexId(texture);
    if (pixels == NULL) {
        printf("failed: requireBufferByTexId\n");
        return 1;
    }
    for (y = 0; y < kHeight; ++y)
        for (x = 0; x < kWidth; ++x)
            for (c = 0; c < 4; ++c) pixels[(y * kWidth + x) * 4 + c] = pattern(x, y, c);
    releaseBufferByTexId(texture);
    drawTexture(texture);
    /* Rows are 400 bytes and must follow each other without padding, as the index below assumes. */
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, drawn);
    for (y = 0; y < kHeight; ++y)
        for (x = 0; x < kWidth; ++x)
            for (c = 0; c < 4; ++c) wrong += drawn[(y * kWidth + x) * 4 + c] != pattern(x, y, c);
    deleteLumivar(texture);
    printf("%d of %d bytes drawn wrong\n", wrong, kWidth * kHeight * 4);
    return wrong == 0 ? 0 : 1;
}
