// The host platform enforces what a device enforces; the library's tests are
// only as strong as these rules.
#include <android/hardware_buffer.h>
#include <cstddef>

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
    // The buffer is unlocked again by now, so this refusal comes from the usage bits and not from
    // a lock still held.
    EXPECT_EQ(buffer->lock(0x100, &address), android::BAD_VALUE) << "no software usage";
}

// Alignment counts pixels, not bytes: 17 pixels at alignment 16 give 32, although an RGB_888 row
// of 17 pixels is 51 bytes. The rows also cover an exact multiple (16 stays 16), no rounding (17
// at alignment 1) and a width just below a multiple (1918 becomes 30 * 64 = 1920).
TEST_F(PlatformTest, StrideIsTheWidthRoundedUpToTheRowAlignment) {
    struct Row {
        int alignment;
        uint32_t width;
        uint32_t stride;
    };
    for (const Row& row : {Row{16, 1, 16}, Row{16, 16, 16}, Row{16, 17, 32}, Row{1, 17, 17}, Row{64, 1918, 1920}}) {
        // Set before the buffer is built, because the stride is fixed at allocation.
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

    // Drops the test's only reference. From here the holders are released one at a time, and the
    // live count shows which one still keeps the buffer.
    buffer = nullptr;
    EXPECT_EQ(host::counts().liveBuffers, 1) << "the image holds it";
    EXPECT_EQ(eglDestroyImageKHR(display, image), static_cast<EGLBoolean>(EGL_TRUE));
    EXPECT_EQ(host::counts().liveBuffers, 1) << "the texture holds it";
    uint8_t rgba[4];
    // Samples the last texel of the 4 by 4 buffer after both the test's reference and the image
    // are gone, so the texture must hold the storage itself.
    EXPECT_TRUE(host::sampleTexel(texture, 3, 3, rgba));
    glDeleteTextures(1, &texture);
    EXPECT_EQ(host::counts().liveBuffers, 0);
}

// Each of the first three calls gets one argument wrong and the rest right, so a refusal can be
// traced to that argument.
TEST_F(PlatformTest, ImageNeedsTheNativeBufferTargetNoContextAndALiveBuffer) {
    sp<GraphicBuffer> buffer = new GraphicBuffer(4, 4, android::PIXEL_FORMAT_RGBA_8888, 0x120, "test");
    const EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    ANativeWindowBuffer* native = buffer->getNativeBuffer();
    // Its address serves as a context that is not EGL_NO_CONTEXT; the value is irrelevant.
    int someContext = 0;
    EXPECT_EQ(eglCreateImageKHR(display, &someContext, EGL_NATIVE_BUFFER_ANDROID, native, nullptr),
              EGL_NO_IMAGE_KHR);
    EXPECT_EQ(eglCreateImageKHR(display, EGL_NO_CONTEXT, 0x30B1 /* GL_TEXTURE_2D_KHR */, native, nullptr),
              EGL_NO_IMAGE_KHR);
    EXPECT_EQ(eglCreateImageKHR(EGL_NO_DISPLAY, EGL_NO_CONTEXT, EGL_NATIVE_BUFFER_ANDROID, native, nullptr),
              EGL_NO_IMAGE_KHR);
    // This was the only reference, so native now points at a destroyed buffer. It is passed
    // anyway, because the platform has to notice that.
    buffer = nullptr;
    EXPECT_EQ(eglCreateImageKHR(display, EGL_NO_CONTEXT, EGL_NATIVE_BUFFER_ANDROID, native, nullptr),
              EGL_NO_IMAGE_KHR)
        << "the buffer is gone";
    EXPECT_EQ(host::counts().liveImages, 0);
}

AHardwareBuffer_Desc textureDescription(uint32_t width, uint32_t height, uint32_t format, uint32_t layers = 1) {
    // Zeroing the whole description also clears rfu0 and rfu1, which allocation requires to be
    // zero.
    AHardwareBuffer_Desc desc = {};
    desc.width = width;
    desc.height = height;
    desc.layers = layers;
    desc.format = format;
    // The two flags are 0x100 and 0x20, together the 0x120 that the GraphicBuffer tests pass and
    // the trace shows.
    desc.usage = AHARDWAREBUFFER_USAGE_GPU_SAMPLED_IMAGE | AHARDWAREBUFFER_USAGE_CPU_WRITE_RARELY;
    return desc;
}

// Returns null when allocation is refused. On success the caller owns one reference and has to
// give it back with AHardwareBuffer_release.
AHardwareBuffer* allocateHardwareBuffer(uint32_t width, uint32_t height, uint32_t format, uint32_t layers = 1) {
    const AHardwareBuffer_Desc desc = textureDescription(width, height, format, layers);
    AHardwareBuffer* buffer = nullptr;
    return AHardwareBuffer_allocate(&desc, &buffer) == 0 ? buffer : nullptr;
}

TEST_F(PlatformTest, HardwareBufferIsAGraphicBufferWithTheSameStrideAndOneReference) {
    // With this alignment a width of 17 must give the stride of 32 checked below, the same rule as
    // for a GraphicBuffer.
    host::setStrideAlignment(16);
    AHardwareBuffer* buffer = allocateHardwareBuffer(17, 3, AHARDWAREBUFFER_FORMAT_R8G8B8_UNORM);
    ASSERT_NE(buffer, nullptr);
    AHardwareBuffer_Desc desc = {};
    AHardwareBuffer_describe(buffer, &desc);
    EXPECT_EQ(desc.width, 17u);
    EXPECT_EQ(desc.height, 3u);
    EXPECT_EQ(desc.layers, 1u);
    // The hardware buffer format and the pixel format share one number, so no translation is
    // expected.
    EXPECT_EQ(desc.format, static_cast<uint32_t>(android::PIXEL_FORMAT_RGB_888));
    EXPECT_EQ(desc.usage, 0x120u);
    EXPECT_EQ(desc.stride, 32u);

    const EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLImageKHR image = eglCreateImageKHR(display, EGL_NO_CONTEXT, EGL_NATIVE_BUFFER_ANDROID,
                                          eglGetNativeClientBufferANDROID(buffer), nullptr);
    ASSERT_NE(image, EGL_NO_IMAGE_KHR);
    // Releasing while the image exists separates the two references: the count stays at 1 now and
    // reaches 0 only when the image goes.
    AHardwareBuffer_release(buffer);
    EXPECT_EQ(host::counts().liveBuffers, 1) << "the image holds it";
    EXPECT_EQ(eglDestroyImageKHR(display, image), static_cast<EGLBoolean>(EGL_TRUE));
    EXPECT_EQ(host::counts().liveBuffers, 0) << "the caller's was the only other reference";
}

TEST_F(PlatformTest, HardwareBufferLocksOnceForCpuUsageWithoutAFenceInsideItsBounds) {
    AHardwareBuffer* buffer = allocateHardwareBuffer(8, 8, AHARDWAREBUFFER_FORMAT_R8G8B8A8_UNORM);
    ASSERT_NE(buffer, nullptr);
    void* address = nullptr;
    // The edges are left, top, right, bottom, so a right edge of 9 is one pixel beyond the width
    // of 8.
    const ARect outside = {0, 0, 9, 8};
    // The three refusals come before any successful lock, so the count of 0 after them proves that
    // a refused lock leaves nothing locked.
    EXPECT_EQ(AHardwareBuffer_lock(buffer, 0x100, -1, nullptr, &address), android::BAD_VALUE) << "GPU usage";
    // -1 means there is no fence to wait for; any real descriptor, such as this 3, is refused.
    EXPECT_EQ(AHardwareBuffer_lock(buffer, 0x30, 3, nullptr, &address), android::BAD_VALUE) << "a fence";
    EXPECT_EQ(AHardwareBuffer_lock(buffer, 0x30, -1, &outside, &address), android::BAD_VALUE) << "past the edge";
    EXPECT_EQ(host::counts().lockedBuffers, 0);
    EXPECT_EQ(AHardwareBuffer_lock(buffer, 0x30, -1, nullptr, &address), android::NO_ERROR);
    EXPECT_EQ(address, host::lastLockAddress());
    EXPECT_EQ(AHardwareBuffer_lock(buffer, 0x30, -1, nullptr, &address), android::INVALID_OPERATION);
    // Starts at a value that unlock would not report, so reading -1 afterwards proves that unlock
    // wrote it.
    int32_t fence = 7;
    EXPECT_EQ(AHardwareBuffer_unlock(buffer, &fence), android::NO_ERROR);
    EXPECT_EQ(fence, -1) << "nothing left to wait for";
    EXPECT_EQ(AHardwareBuffer_unlock(buffer, nullptr), android::INVALID_OPERATION);
    AHardwareBuffer_release(buffer);
}

TEST_F(PlatformTest, HardwareBufferTakesTheGraphicBufferFaultsAndTracesOneLinePerCall) {
    // The injected status is what the allocation returns, and it appears as -19 in the first trace
    // line. It is set back to NO_ERROR so that the next two refusals come from the descriptions
    // themselves.
    host::setBufferAllocationStatus(android::NO_INIT);
    EXPECT_EQ(allocateHardwareBuffer(4, 4, AHARDWAREBUFFER_FORMAT_R8G8B8A8_UNORM), nullptr);
    host::setBufferAllocationStatus(android::NO_ERROR);
    EXPECT_EQ(allocateHardwareBuffer(4, 4, AHARDWAREBUFFER_FORMAT_R8G8B8A8_UNORM, 2), nullptr) << "two layers";
    EXPECT_EQ(allocateHardwareBuffer(4, 4, 0x7777), nullptr) << "no such format";
    EXPECT_EQ(host::counts().liveBuffers, 0);

    AHardwareBuffer* buffer = allocateHardwareBuffer(4, 4, AHARDWAREBUFFER_FORMAT_R8G8B8A8_UNORM);
    ASSERT_NE(buffer, nullptr);
    // An injected lock status passes through unchanged. Since the lock did not succeed, the buffer
    // is released without an unlock.
    host::setLockStatus(-5);
    void* address = nullptr;
    EXPECT_EQ(AHardwareBuffer_lock(buffer, 0x30, -1, nullptr, &address), -5);
    AHardwareBuffer_release(buffer);
    // The whole trace is compared, so an extra, missing or reordered call fails the test. Formats
    // are printed in decimal, which turns 0x7777 into 30583, and both refused descriptions show
    // BAD_VALUE as -22.
    EXPECT_EQ(host::trace(), (std::vector<std::string>{
                                 "AHardwareBuffer_allocate({4, 4, 1, 1, 0x120}) -> -19",
                                 "AHardwareBuffer_allocate({4, 4, 2, 1, 0x120}) -> -22",
                                 "AHardwareBuffer_allocate({4, 4, 1, 30583, 0x120}) -> -22",
                                 "AHardwareBuffer_allocate({4, 4, 1, 1, 0x120}) -> 0, #3",
                                 "AHardwareBuffer_lock(#3, 0x30, -1, null) -> -5",
                                 "AHardwareBuffer_release(#3)",
                                 "#3 destroyed",
                             }));
}

TEST_F(PlatformTest, HardwareBufferRefusesADescriptionWhoseReservedFieldsAreNotZero) {
    AHardwareBuffer_Desc rfu0Set = textureDescription(4, 4, AHARDWAREBUFFER_FORMAT_R8G8B8A8_UNORM);
    rfu0Set.rfu0 = 1;
    AHardwareBuffer_Desc rfu1Set = textureDescription(4, 4, AHARDWAREBUFFER_FORMAT_R8G8B8A8_UNORM);
    // Sets only the top bit of the 64-bit field, so a check that looked at just the lower 32 bits
    // would miss it.
    rfu1Set.rfu1 = uint64_t{1} << 63;
    for (const AHardwareBuffer_Desc& desc : {rfu0Set, rfu1Set}) {
        // Reset for each description, so the null check below applies to this call alone.
        AHardwareBuffer* buffer = nullptr;
        EXPECT_EQ(AHardwareBuffer_allocate(&desc, &buffer), android::BAD_VALUE);
        EXPECT_EQ(buffer, nullptr);
    }
    EXPECT_EQ(host::counts().liveBuffers, 0);
}

TEST_F(PlatformTest, ImageRefusesANativeBufferWhoseMagicOrVersionIsWrong) {
    sp<GraphicBuffer> buffer = new GraphicBuffer(4, 4, android::PIXEL_FORMAT_RGBA_8888, 0x120, "test");
    const EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    ANativeWindowBuffer* native = buffer->getNativeBuffer();
    // A copy of the header, put back at the end so that the same buffer can be shown to work
    // again.
    const android_native_base_t original = native->common;
    struct Row {
        const char* what;
        int magic;
        int version;
    };
    const int magic = static_cast<int>(ANDROID_NATIVE_BUFFER_MAGIC);
    const int version = static_cast<int>(sizeof(ANativeWindowBuffer));
    // Each row spoils either the magic or the version and keeps the other correct, so neither
    // check can hide behind the other. The version is the size of the struct, which is why a
    // smaller layout is recognised by its number.
    for (const Row& row : {Row{"another object's magic", static_cast<int>(ANDROID_NATIVE_MAKE_CONSTANT('_', 'w', 'n', 'd')), version},
                           Row{"no magic", 0, version},
                           Row{"an older, smaller layout", magic, 72},
                           Row{"no version", magic, 0}}) {
        native->common.magic = row.magic;
        native->common.version = row.version;
        EXPECT_EQ(eglCreateImageKHR(display, EGL_NO_CONTEXT, EGL_NATIVE_BUFFER_ANDROID, native, nullptr),
                  EGL_NO_IMAGE_KHR)
            << row.what;
        EXPECT_EQ(eglGetError(), EGL_BAD_PARAMETER) << row.what;
    }
    // With the header restored the same buffer must be accepted, which shows that the refusals
    // came from the header and that they did not harm the buffer.
    native->common = original;
    EGLImageKHR image = eglCreateImageKHR(display, EGL_NO_CONTEXT, EGL_NATIVE_BUFFER_ANDROID, native, nullptr);
    EXPECT_NE(image, EGL_NO_IMAGE_KHR) << "the magic and version the buffer was built with";
    EXPECT_EQ(eglDestroyImageKHR(display, image), static_cast<EGLBoolean>(EGL_TRUE));
    EXPECT_EQ(host::counts().liveImages, 0);
}

TEST_F(PlatformTest, NativeBufferHasThePlatformsLayoutAndIsFilledAsAnAllocatorFillsIt) {
    // The platform's offsets: the handle after one reserved slot, the 64-bit
    // usage, then the reserved slots it left.
    const bool narrow = sizeof(void*) == 4;
    // The offsets follow from the pointer size: 96 + 8 puts usage at 104 on 64-bit, and 60 + 4
    // puts it at 64 on 32-bit. Code that reads the struct by the platform's layout would pick up
    // wrong fields if any of these moved.
    EXPECT_EQ(offsetof(ANativeWindowBuffer, handle), narrow ? 60u : 96u);
    EXPECT_EQ(offsetof(ANativeWindowBuffer, usage), narrow ? 64u : 104u);
    EXPECT_EQ(sizeof(ANativeWindowBuffer), narrow ? 96u : 168u);

    host::setStrideAlignment(16);
    sp<GraphicBuffer> buffer = new GraphicBuffer(5, 3, android::PIXEL_FORMAT_RGB_888, 0x120, "test");
    const ANativeWindowBuffer& native = *buffer->getNativeBuffer();
    EXPECT_EQ(static_cast<unsigned>(native.common.magic), ANDROID_NATIVE_BUFFER_MAGIC);
    // Written out as a number so that the macro used in the line above is checked as well.
    EXPECT_EQ(native.common.magic, 0x5f626672) << "'_bfr'";
    EXPECT_EQ(native.common.version, static_cast<int>(sizeof(ANativeWindowBuffer)));
    EXPECT_EQ(native.width, 5);
    EXPECT_EQ(native.height, 3);
    // The stride is in pixels: a width of 5 rounds up to the alignment of 16.
    EXPECT_EQ(native.stride, 16);
    EXPECT_EQ(native.format, android::PIXEL_FORMAT_RGB_888);
    EXPECT_EQ(native.usage, 0x120u);
    // The older usage field must carry the same bits as the 64-bit one, for readers that look only
    // there.
    EXPECT_EQ(native.usage_deprecated, 0x120);
    EXPECT_EQ(native.layerCount, 1u);
    for (const void* slot : native.common.reserved) EXPECT_EQ(slot, nullptr);
    for (const void* slot : native.reserved) EXPECT_EQ(slot, nullptr);
    for (const void* slot : native.reserved_proc) EXPECT_EQ(slot, nullptr);
}

TEST_F(PlatformTest, TexParametersStartAtGlEs2DefaultsAndRejectBadNamesAndValues) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const auto value = [](GLenum pname) {
        // -1 is not a valid parameter value, so a query that writes nothing cannot pass for a real
        // answer.
        GLint v = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
        return v;
    };
    EXPECT_EQ(value(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
    EXPECT_EQ(value(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(value(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(value(GL_TEXTURE_WRAP_T), GL_REPEAT);

    // One glTexParameteri call and the error it must raise. When an error is expected, the
    // parameter must also keep its earlier value.
    struct Call {
        const char* what;
        GLenum target;
        GLenum pname;
        GLint param;
        GLenum error;
    };
    const Call calls[] = {
        {"min filter", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST, GL_NO_ERROR},
        {"mag filter with a mipmap value", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR_MIPMAP_LINEAR, GL_INVALID_ENUM},
        {"wrap with a filter value", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_LINEAR, GL_INVALID_ENUM},
        {"wrap", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE, GL_NO_ERROR},
        {"unknown parameter", GL_TEXTURE_2D, 0x8191 /* GL_GENERATE_MIPMAP */, GL_LINEAR, GL_INVALID_ENUM},
        {"unknown target", 0x806F /* GL_TEXTURE_3D */, GL_TEXTURE_MIN_FILTER, GL_LINEAR, GL_INVALID_ENUM},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        // Read for each row, because earlier rows may have changed the same parameter; a refused
        // call is compared with this value and not with the GL default.
        const GLint before = value(call.pname);
        glTexParameteri(call.target, call.pname, call.param);
        EXPECT_EQ(glGetError(), call.error);
        EXPECT_EQ(value(call.pname), call.error == GL_NO_ERROR ? call.param : before);
    }
    // GL_LINEAR is 9729, so an implementation that cut off the fraction would accept this value.
    // The min filter is still GL_NEAREST from the first row, which makes the change by the valid
    // float call below visible.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 9729.5f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "no enum is 9729.5";
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR));
    EXPECT_EQ(value(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    glDeleteTextures(1, &texture);
}

TEST_F(PlatformTest, LiblogGivesTheCaptureDebugLinesWithTheDefaultTagForANullOne) {
    // The newline at the end is part of the message and must arrive in the capture unchanged, as
    // the text checks below expect.
    __android_log_print(ANDROID_LOG_DEBUG, nullptr, "null tag %d\n", 1);
    __android_log_print(ANDROID_LOG_ERROR, "given", "%s\n", "tag kept");
    // A fatal assertion, because the lines below index both entries.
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
    // An arbitrary starting value: without a context glGenTextures must leave it alone, not even
    // writing 0.
    GLuint texture = 77;
    glGenTextures(1, &texture);
    EXPECT_EQ(texture, 77u);
    // In ES 2, binding an unused name creates a texture, so with a context this call would raise
    // the live count.
    glBindTexture(GL_TEXTURE_2D, 5);
    EXPECT_EQ(host::counts().liveTextures, 0);
}

TEST_F(PlatformTest, DeletedTextureNamesAreHandedOutAgainLowestFirst) {
    GLuint names[3] = {};
    glGenTextures(3, names);
    EXPECT_EQ(names[0], 1u);
    EXPECT_EQ(names[2], 3u);
    // Frees the middle name, so 1 and 3 stay in use. The next request must return 2 and not
    // continue with 4.
    glDeleteTextures(1, &names[1]);
    GLuint again = 0;
    glGenTextures(1, &again);
    EXPECT_EQ(again, 2u);
    glDeleteTextures(1, &again);
    // names[1] is the 2 that has just been deleted again; glDeleteTextures silently ignores names
    // that are not in use.
    glDeleteTextures(3, names);
}

// Names of 2^31 and up (negative as a signed 32-bit int), up to the last one;
// past it, the lowest free name from 1 again; reset() starts from 1.
TEST_F(PlatformTest, TextureNamesAreTheLowestFreeAtOrAboveTheNextNameSet) {
    host::setNextTextureName(0x80000000u);
    GLuint names[2] = {};
    glGenTextures(2, names);
    EXPECT_EQ(names[0], 0x80000000u);
    EXPECT_EQ(names[1], 0x80000001u);
    host::setNextTextureName(0xFFFFFFFFu);
    GLuint last[2] = {};
    glGenTextures(2, last);
    EXPECT_EQ(last[0], 0xFFFFFFFFu);
    EXPECT_EQ(last[1], 1u);
    host::reset();
    GLuint fromOne = 0;
    glGenTextures(1, &fromOne);
    EXPECT_EQ(fromOne, 2u);
    glDeleteTextures(2, names);
    glDeleteTextures(2, last);
    glDeleteTextures(1, &fromOne);
}

}  // namespace
