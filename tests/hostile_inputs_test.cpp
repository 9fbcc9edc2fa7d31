// What a careless caller sends: formats, sizes and names that are wrong in
// every way that matters. Each gets its code and its one log line, and leaves
// nothing allocated.
#include <climits>
#include <functional>
#include <utility>

#include "platform_fixture.h"

namespace {

struct HostileCall {
    std::string what;
    std::function<long()> call;
    long expected;
    int priority;  // of the one log line, or 0 for none
    std::string log;
};

std::vector<HostileCall> hostileFormats() {
    const int kFormats[] = {0,      -1,     GL_RGB - 1, GL_RGBA + 1, 0x1906 /* GL_ALPHA */, 0x8058 /* GL_RGBA8 */,
                            0x1401 /* GL_UNSIGNED_BYTE */, 0x80E1 /* GL_BGRA_EXT */, INT_MIN, INT_MAX};
    // The format is checked first: with the size wrong as well, only the
    // format is reported.
    const std::pair<int, int> kSizes[] = {{4, 4}, {0, -1}};
    std::vector<HostileCall> calls;
    for (int format : kFormats) {
        for (const std::pair<int, int>& size : kSizes) {
            const int width = size.first;
            const int height = size.second;
            calls.push_back({"format " + std::to_string(format) + " at " + std::to_string(width) + "x" +
                                 std::to_string(height),
                             [width, height, format] { return createLumivar(width, height, format); },
                             LUMIVAR_UNSUPPORTED_FORMAT, ANDROID_LOG_DEBUG,
                             "Unsupport fmt:" + std::to_string(format) + "\n"});
        }
    }
    return calls;
}

std::vector<HostileCall> hostileSizes() {
    struct Size {
        int width;
        int height;
        int format;
    };
    const Size kSizes[] = {
        {0, 0, GL_RGBA},          {0, 1, GL_RGBA},        {1, 0, GL_RGB},         {-1, 5, GL_RGBA},
        {5, -1, GL_RGBA},         {-1, -1, GL_RGB},       {INT_MIN, 1, GL_RGB},   {1, INT_MIN, GL_RGBA},
        {INT_MAX, 1, GL_RGB},     {1, INT_MAX, GL_RGBA},  {INT_MAX, INT_MAX, GL_RGBA},  // x 4 overflows 64 bits
        {32768, 32768, GL_RGBA},  // 2^32 bytes: 0 in a 32-bit size_t
        {65536, 16385, GL_RGB},   // 3 x 2^30 + 196608 bytes: wraps a 32-bit size_t to a small block
        {23171, 23171, GL_RGBA},  // the first square RGBA size over INT32_MAX bytes
        {46341, 46341, GL_RGB},   // width x height alone passes INT32_MAX
        {INT_MIN, INT_MIN, GL_RGB},  // a positive product of two negatives
    };
    std::vector<HostileCall> calls;
    for (const Size& s : kSizes) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        calls.push_back({"size " + size, [s] { return createLumivar(s.width, s.height, s.format); },
                         LUMIVAR_INVALID_SIZE, ANDROID_LOG_DEBUG, "Unsupported size:" + size + "\n"});
    }
    return calls;
}

std::vector<HostileCall> hostileNames(int deletedName) {
    const int kNames[] = {-1, 0, INT_MIN, INT_MAX, 4242 /* never created */, deletedName};
    std::vector<HostileCall> calls;
    for (int name : kNames) {
        const std::string what = "name " + std::to_string(name);
        const std::string invalid = "Invalid texture id:" + std::to_string(name) + "\n";
        calls.push_back({"require of " + what, [name] { return requireBufferByTexId(name) == nullptr ? 0L : 1L; },
                         0, ANDROID_LOG_ERROR, invalid});
        calls.push_back({"release of " + what, [name] { return long{releaseBufferByTexId(name)}; }, 0,
                         ANDROID_LOG_ERROR, invalid});
        calls.push_back({"delete of " + what, [name] { return long{deleteLumivar(name)}; }, 1, 0, ""});
    }
    return calls;
}

TEST_F(PlatformTest, HostileInputsGetTheirCodeAndLogLineAndAllocateNothing) {
    const int deletedName = create(8, 8, GL_RGBA);
    ASSERT_GT(deletedName, 0);
    deleteLumivar(deletedName);

    std::vector<HostileCall> calls = hostileFormats();
    for (std::vector<HostileCall> more : {hostileSizes(), hostileNames(deletedName)})
        calls.insert(calls.end(), more.begin(), more.end());

    for (const HostileCall& c : calls) {
        SCOPED_TRACE(c.what);
        host::reset();
        host::setLogEcho(false);
        EXPECT_EQ(c.call(), c.expected);
        if (c.priority == 0) {
            EXPECT_TRUE(host::logs().empty());
        } else {
            expectOneLogLine(c.priority, c.log);
        }
        EXPECT_EQ(host::trace(), std::vector<std::string>{}) << "no platform call";
        EXPECT_EQ(host::counts().liveBuffers, 0);
    }
}

}  // namespace
