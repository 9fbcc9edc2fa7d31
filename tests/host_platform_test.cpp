// The host platform enforces what a device enforces; the library's tests are
// only as strong as these rules.
#include "platform_fixture.h"

namespace {

using android::GraphicBuffer;
using android::sp;

TEST_F(PlatformTest, BufferLocksOnceAndUnlocksOnce) {
    sp<GraphicBuffer> buffer = new GraphicBuffer(8, 8, android::PIXEL_FORMAT_RGBA_8888, 0x120, "test");
    void* address = nullptr;
    EXPECT_EQ(buffer->lock(0x30, &address), android::NO_ERROR);
    EXPECT_EQ(buffer->lock(0x30, &address), android::INVALID_OPERATION);
    EXPECT_EQ(buffer->unlock(), android::NO_ERROR);
    EXPECT_EQ(buffer->unlock(), android::INVALID_OPERATION);
    EXPECT_EQ(buffer->lock(0x100, &address), android::BAD_VALUE) << "no software usage";
}

TEST_F(PlatformTest, StrideIsTheWidthRoundedUpToTheRowAlignment) {
    struct Row {
        int alignment;
        uint32_t width;
        uint32_t stride;
    };
    for (const Row& row : {Row{16, 1, 16}, Row{16, 16, 16}, Row{16, 17, 32}, Row{1, 17, 17}, Row{64, 1918, 1920}}) {
        host::setStrideAlignment(row.alignment);
        sp<GraphicBuffer> buffer = new GraphicBuffer(row.width, 2, android::PIXEL_FORMAT_RGB_888, 0x120, "test");
        EXPECT_EQ(buffer->getStride(), row.stride) << row.width << " at alignment " << row.alignment;
    }
}

TEST_F(PlatformTest, ImageAndTextureEachKeepTheBufferAlive) {
    sp<GraphicBuffer> buffer = new GraphicBuffer(4, 4, android::PIXEL_FORMAT_RGBA_8888, 0x120, "test");
    const EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLImageKHR image = eglCreateImageKHR(display, EGL_NO_CONTEXT, EGL_NATIVE_BUFFER_ANDROID,
                                          buffer->getNativeBuffer(), nullptr);
    ASSERT_NE(image, EGL_NO_IMAGE_KHR);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, image);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    buffer = nullptr;
    EXPECT_EQ(host::counts().liveBuffers, 1) << "the image holds it";
    EXPECT_EQ(eglDestroyImageKHR(display, image), static_cast<EGLBoolean>(EGL_TRUE));
    EXPECT_EQ(host::counts().liveBuffers, 1) << "the texture holds it";
    uint8_t rgba[4];
    EXPECT_TRUE(host::sampleTexel(texture, 3, 3, rgba));
    glDeleteTextures(1, &texture);
    EXPECT_EQ(host::counts().liveBuffers, 0);
}

TEST_F(PlatformTest, ImageNeedsTheNativeBufferTargetNoContextAndALiveBuffer) {
    sp<GraphicBuffer> buffer = new GraphicBuffer(4, 4, android::PIXEL_FORMAT_RGBA_8888, 0x120, "test");
    const EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    ANativeWindowBuffer* native = buffer->getNativeBuffer();
    int someContext = 0;
    EXPECT_EQ(eglCreateImageKHR(display, &someContext, EGL_NATIVE_BUFFER_ANDROID, native, nullptr),
              EGL_NO_IMAGE_KHR);
    EXPECT_EQ(eglCreateImageKHR(display, EGL_NO_CONTEXT, 0x30B1 /* GL_TEXTURE_2D_KHR */, native, nullptr),
              EGL_NO_IMAGE_KHR);
    EXPECT_EQ(eglCreateImageKHR(EGL_NO_DISPLAY, EGL_NO_CONTEXT, EGL_NATIVE_BUFFER_ANDROID, native, nullptr),
              EGL_NO_IMAGE_KHR);
    buffer = nullptr;
    EXPECT_EQ(eglCreateImageKHR(display, EGL_NO_CONTEXT, EGL_NATIVE_BUFFER_ANDROID, native, nullptr),
              EGL_NO_IMAGE_KHR)
        << "the buffer is gone";
    EXPECT_EQ(host::counts().liveImages, 0);
}

TEST_F(PlatformTest, LiblogGivesTheCaptureDebugLinesWithTheDefaultTagForANullOne) {
    __android_log_print(ANDROID_LOG_DEBUG, nullptr, "null tag %d\n", 1);
    __android_log_print(ANDROID_LOG_ERROR, "given", "%s\n", "tag kept");
    ASSERT_EQ(host::logs().size(), 2u);
    EXPECT_EQ(host::logs()[0].priority, ANDROID_LOG_DEBUG);
    EXPECT_EQ(host::logs()[0].tag, host::kDefaultLogTag);
    EXPECT_EQ(host::logs()[0].text, "null tag 1\n");
    EXPECT_EQ(host::logs()[1].priority, ANDROID_LOG_ERROR);
    EXPECT_EQ(host::logs()[1].tag, "given");
    EXPECT_EQ(host::logs()[1].text, "tag kept\n");
}

TEST_F(PlatformTest, GlCallsWithoutACurrentContextDoNothing) {
    host::makeContextCurrent(false);
    GLuint texture = 77;
    glGenTextures(1, &texture);
    EXPECT_EQ(texture, 77u);
    glBindTexture(GL_TEXTURE_2D, 5);
    EXPECT_EQ(host::counts().liveTextures, 0);
}

TEST_F(PlatformTest, DeletedTextureNamesAreHandedOutAgainLowestFirst) {
    GLuint names[3] = {};
    glGenTextures(3, names);
    EXPECT_EQ(names[0], 1u);
    EXPECT_EQ(names[2], 3u);
    glDeleteTextures(1, &names[1]);
    GLuint again = 0;
    glGenTextures(1, &again);
    EXPECT_EQ(again, 2u);
    glDeleteTextures(1, &again);
    glDeleteTextures(3, names);
}

}  // namespace
