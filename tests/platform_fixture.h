// A fresh host platform per test, with a current GL context, and a check at
// the end that the test left nothing alive.
#ifndef LUMIVAR_TESTS_PLATFORM_FIXTURE_H
#define LUMIVAR_TESTS_PLATFORM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <android/log.h>

#include "host.h"
#include "lumivar.h"

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::reset();
        host::setLogEcho(false);
        host::makeContextCurrent(true);
    }

    void TearDown() override {
        host::makeContextCurrent(true);
        host::setDisplayAvailable(true);
        for (int name : created_) deleteLumivar(name);
        const host::Counts c = host::counts();
        EXPECT_EQ(c.liveBuffers, 0) << "buffers left alive";
        EXPECT_EQ(c.liveImages, 0) << "images left alive";
        EXPECT_EQ(c.liveTextures, 0) << "texture names left alive";
        EXPECT_EQ(c.lockedBuffers, 0) << "buffers left locked";
    }

    // createLumivar, remembering the name so TearDown deletes it.
    int create(int width, int height, int format) {
        const int result = createLumivar(width, height, format);
        if (result > 0) created_.push_back(result);
        return result;
    }

    static std::vector<std::string> logTexts() {
        std::vector<std::string> texts;
        for (const host::LogLine& line : host::logs()) texts.push_back(line.text);
        return texts;
    }

private:
    std::vector<int> created_;
};

// What a caller must do before sampling: a texture whose storage is an EGL
// image has level 0 only, so under GL ES 2's default mipmap min filter it is
// incomplete and samples black.
inline void sampleWithoutMipmaps(int texture) {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

// Exactly one line was logged: at this priority, with a null tag (which
// liblog replaced by the default tag), and this text.
inline void expectOneLogLine(int priority, const std::string& text) {
    ASSERT_EQ(host::logs().size(), 1u);
    const host::LogLine& line = host::logs()[0];
    EXPECT_EQ(line.priority, priority);
    EXPECT_EQ(line.tag, host::kDefaultLogTag) << "a null tag";
    EXPECT_EQ(line.text, text);
}

// The byte a test writes at (x, y, channel): differs between neighbours,
// rows and channels, so a misplaced row or pitch shows.
inline uint8_t patternByte(int x, int y, int channel) {
    return static_cast<uint8_t>(x * 7 + y * 13 + channel * 61 + 1);
}

#endif
