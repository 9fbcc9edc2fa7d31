// Every way createLumivar fails: its result, its one log line (or none), the
// platform calls that undo what it had acquired, and nothing left behind: no
// buffer, image or name alive, the registry unchanged, and, where this
// program controls the heap, not one of the library's heap blocks.
#include <functional>

#include "buffer_calls.h"
#include "heap_control.h"
#include "platform_fixture.h"

namespace {

using namespace buffer_calls;

// One row: the fault to inject, the arguments of the creation that meets it, and what that
// creation must return, log and call. The fault is a function so that it is armed inside the test,
// after the witness texture exists, and not when the table is built.
struct Failure {
    const char* name;
    std::function<void()> inject;
    int width;
    int height;
    int format;
    int result;
    int logPriority;  // of the one log line, or 0 for none
    std::string log;
    Trace traceTail;  // the last platform calls; the whole trace when it is this short
    // Set where the fault is a failed heap allocation; such a row is skipped when the program does
    // not control the heap.
    bool needsHeapControl;
};

void PrintTo(const Failure& failure, std::ostream* os) { *os << failure.name; }

// The name handed back, then the image and the buffer.
Trace teardownWithTexture(const std::string& name) {
    return Trace{"glDeleteTextures(1, [" + name + "])", "eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display",
                 "eglDestroyImageKHR(display, image#2) -> EGL_TRUE"} +
           lastReferenceDropped(2);
}

// Anything but the platform's no-error status is a failure: a positive one too
// (12, as an errno left unnegated would give).
constexpr android::status_t kPositiveStatus = 12;

const Failure kFailures[] = {
    {"UnsupportedFormatComesBeforeTheDisplay", [] { host::setDisplayAvailable(false); }, 4, 4, 0x1909,
     LUMIVAR_UNSUPPORTED_FORMAT, ANDROID_LOG_DEBUG, "Unsupport fmt:6409\n", {}, false},
    {"InvalidSizeComesBeforeTheDisplay", [] { host::setDisplayAvailable(false); }, 0, 4, GL_RGB,
     LUMIVAR_INVALID_SIZE, ANDROID_LOG_DEBUG, "Unsupported size:0x4\n", {}, false},
    {"NoDisplay", [] { host::setDisplayAvailable(false); }, 4, 4, GL_RGBA, LUMIVAR_NO_DISPLAY, ANDROID_LOG_DEBUG,
     "eglGetDisplay returned EGL_NO_DISPLAY.\n", {"eglGetDisplay(EGL_DEFAULT_DISPLAY) -> EGL_NO_DISPLAY"}, false},
    {"RecordCannotBeAllocated", heap::failNextNothrowNew, 64, 64, GL_RGBA, LUMIVAR_OUT_OF_MEMORY,
     ANDROID_LOG_DEBUG, "Record allocation failed.\n", {"eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display"}, true},
    {"BufferObjectCannotBeAllocated", [] { heap::failNextNothrowNewOf(sizeof(android::GraphicBuffer)); }, 64, 64,
     GL_RGBA, LUMIVAR_OUT_OF_MEMORY, ANDROID_LOG_DEBUG, "GraphicBuffer allocation failed: -12\n",
     {"eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display"}, true},
    {"BufferCannotBeAllocated", [] { host::setBufferAllocationStatus(android::NO_MEMORY); }, 64, 64, GL_RGBA,
     LUMIVAR_OUT_OF_MEMORY, ANDROID_LOG_DEBUG, "GraphicBuffer allocation failed: -12\n",
     Trace{"eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display"} + failedAllocation(2, 64, 64, 1, -12), false},
    // The allocator's own status is logged, whatever it is.
    {"BufferAllocatorRefusesTheDescription", [] { host::setBufferAllocationStatus(android::BAD_VALUE); }, 64, 64,
     GL_RGBA, LUMIVAR_OUT_OF_MEMORY, ANDROID_LOG_DEBUG, "GraphicBuffer allocation failed: -22\n",
     Trace{"eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display"} + failedAllocation(2, 64, 64, 1, -22), false},
    {"BufferAllocatorGivesAPositiveStatus", [] { host::setBufferAllocationStatus(kPositiveStatus); }, 64, 64,
     GL_RGBA, LUMIVAR_OUT_OF_MEMORY, ANDROID_LOG_DEBUG, "GraphicBuffer allocation failed: 12\n",
     Trace{"eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display"} + failedAllocation(2, 64, 64, 1, 12), false},
    {"PackedCopyCannotBeAllocated", heap::failNextMalloc, 100, 75, GL_RGBA, LUMIVAR_OUT_OF_MEMORY,
     ANDROID_LOG_DEBUG, "Packed copy allocation failed: 30000 bytes\n",
     Trace{allocation(2, 100, 75, 1).back()} + lastReferenceDropped(2),
     true},
    {"ImageFailsWithoutAPackedCopy", [] { host::setImageCreationFails(true); }, 16, 3, GL_RGBA,
     LUMIVAR_IMAGE_FAILED, 0, "",
     Trace{"eglCreateImageKHR(display, EGL_NO_CONTEXT, 0x3140, #2, null) -> EGL_NO_IMAGE_KHR"} + lastReferenceDropped(2),
     false},
    {"ImageFailsWithAPackedCopy", [] { host::setImageCreationFails(true); }, 15, 3, GL_RGBA,
     LUMIVAR_IMAGE_FAILED, 0, "",
     Trace{"eglCreateImageKHR(display, EGL_NO_CONTEXT, 0x3140, #2, null) -> EGL_NO_IMAGE_KHR"} + lastReferenceDropped(2),
     false},
    {"NoCurrentContext", [] { host::makeContextCurrent(false); }, 30, 2, GL_RGB, LUMIVAR_NO_TEXTURE_NAME,
     ANDROID_LOG_DEBUG, "glGenTextures gave no texture name.\n",
     Trace{"glGenTextures(1) (no current context)", "eglGetDisplay(EGL_DEFAULT_DISPLAY) -> display",
           "eglDestroyImageKHR(display, image#2) -> EGL_TRUE"} +
         lastReferenceDropped(2),
     false},
    // A name a caller's int would read as negative is no name to hand out: it
    // goes back to GL. 2^32 - 1 reads as -1, all bits set.
    {"TextureNameOf2To31", [] { host::setNextTextureName(0x80000000u); }, 30, 2, GL_RGB, LUMIVAR_NO_TEXTURE_NAME,
     ANDROID_LOG_DEBUG, "glGenTextures gave no texture name.\n",
     Trace{"glGenTextures(1) -> 2147483648"} + teardownWithTexture("2147483648"), false},
    {"TextureNameOf2To32Minus1", [] { host::setNextTextureName(0xFFFFFFFFu); }, 30, 2, GL_RGB,
     LUMIVAR_NO_TEXTURE_NAME, ANDROID_LOG_DEBUG, "glGenTextures gave no texture name.\n",
     Trace{"glGenTextures(1) -> 4294967295"} + teardownWithTexture("4294967295"), false},
    {"RegistryNodeCannotBeAllocated", [] { heap::failNextNewFrom("libLumivar.so"); }, 30, 2, GL_RGB,
     LUMIVAR_OUT_OF_MEMORY, ANDROID_LOG_DEBUG, "Record allocation failed.\n", teardownWithTexture("2"), true},
};

// On the NDK's AHardwareBuffer the platform builds the GraphicBuffer object,
// so the library has none of its own to fail.
bool onlyTheGraphicBufferBuildHas(const Failure& failure) {
    // The row is found by its name, so renaming it in the table means renaming it here too.
    return std::string(failure.name) == "BufferObjectCannotBeAllocated";
}

class CreationFailureTest : public PlatformTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(CreationFailureTest, ReturnsItsCodeLogsItsLineAndLeavesNothingBehind) {
    const Failure& f = GetParam();
    if (kHardwareBufferBuild && onlyTheGraphicBufferBuildHas(f))
        GTEST_SKIP() << "the AHardwareBuffer build allocates no buffer object itself";
    if (f.needsHeapControl && !heap::controlled())
        GTEST_SKIP() << "AddressSanitizer or valgrind owns the heap; this program cannot make it fail";
    // The witness pushes the failing creation to number 2 and must come through it untouched,
    // which shows that the cleanup undoes only what the failed call acquired.
    const int witness = create(8, 8, GL_RGBA);  // texture 1, buffer #1, image #1
    ASSERT_EQ(witness, 1);
    host::clearTrace();
    // The baselines are taken after the witness is created, so its blocks are part of them and the
    // failed creation has to bring each count back to the same value.
    const long nothrowBlocks = heap::liveNothrowBlocks();
    const long mallocBlocks = heap::liveMallocBlocks();
    const long registryBlocks = heap::liveNewBlocksFromLibrary();

    f.inject();
    EXPECT_EQ(create(f.width, f.height, f.format), f.result);
    // Put back only once the creation has returned, so the fault lasts for the whole call.
    host::makeContextCurrent(true);
    host::setDisplayAvailable(true);

    if (f.logPriority == 0) {
        EXPECT_TRUE(host::logs().empty());
    } else {
        expectOneLogLine(f.logPriority, f.log);
    }
    const Trace& trace = host::trace();
    ASSERT_GE(trace.size(), f.traceTail.size());
    // Only the end of the trace is compared, since the calls before the failing step are those of
    // a successful creation.
    EXPECT_EQ(Trace(trace.end() - static_cast<long>(f.traceTail.size()), trace.end()), f.traceTail);
    // A tail of one call or none belongs to a failure before any buffer was acquired, with nothing
    // to undo, so it has to be the whole trace. For NoDisplay that is the single eglGetDisplay
    // call.
    if (f.traceTail.size() < 2) {
        EXPECT_EQ(trace, f.traceTail) << "nothing past the failure was called";
    }

    // One of each is left, and it is the witness's.
    const host::Counts c = host::counts();
    EXPECT_EQ(c.liveBuffers, 1);
    EXPECT_EQ(c.liveImages, 1);
    EXPECT_EQ(c.liveTextures, 1);
    // Checked for every row that runs under a controlled heap, not just for those whose fault is a
    // failed allocation.
    if (heap::controlled()) {
        EXPECT_EQ(heap::liveNothrowBlocks(), nothrowBlocks) << "the record and the buffer are freed";
        EXPECT_EQ(heap::liveMallocBlocks(), mallocBlocks) << "the packed copy is freed";
        EXPECT_EQ(heap::liveNewBlocksFromLibrary(), registryBlocks) << "no registry node is left";
    }
    host::clearLogs();
    EXPECT_EQ(releaseBufferByTexId(2), 0) << "no record for the name it would have had";
    EXPECT_NE(requireBufferByTexId(witness), nullptr) << "the registry still holds the older texture";
    releaseBufferByTexId(witness);
}

// The registry's index grows as textures are created, into a table far
// larger than a list node; a creation whose growth cannot be allocated fails
// alone, and every texture before it is still found.
TEST_F(PlatformTest, CreationWhoseIndexCannotGrowFailsAndLeavesEveryTextureFound) {
    if (!heap::controlled()) GTEST_SKIP() << "AddressSanitizer or valgrind owns the heap; this program cannot make it fail";
    // The size keeps the armed failure away from list nodes, so creations go on succeeding until
    // the index asks for its larger table.
    constexpr size_t kLargerThanAListNode = 64;
    heap::failNextNewFrom("libLumivar.so", kLargerThanAListNode);
    std::vector<int> names;
    int result = 0;
    // Stops at the first negative result. The bound of 100 ends the loop if the index never grows,
    // and the assertion after it then fails.
    for (int attempt = 0; attempt < 100 && result >= 0; ++attempt) {
        // Cleared on each attempt, so that the log checked after the loop holds the failing
        // attempt's line alone.
        host::clearLogs();
        result = create(4 + attempt % 8, 2, GL_RGBA);
        if (result > 0) names.push_back(result);
    }
    ASSERT_EQ(result, LUMIVAR_OUT_OF_MEMORY) << "the index grew within 100 textures";
    expectOneLogLine(ANDROID_LOG_DEBUG, "Record allocation failed.\n");
    const long registryBlocks = heap::liveNewBlocksFromLibrary();
    // Each success left one buffer alive, so one more than the names collected would be the failed
    // creation's.
    EXPECT_EQ(host::counts().liveBuffers, static_cast<int>(names.size())) << "the failed texture's buffer is gone";

    // The injected failure was used up by the attempt above, so the same growth is tried again and
    // goes through.
    names.push_back(create(4, 2, GL_RGBA));  // the growth now succeeds
    ASSERT_GT(names.back(), 0);
    EXPECT_GT(heap::liveNewBlocksFromLibrary(), registryBlocks);
    // Growing the index must not lose earlier entries: each name, from before and after the
    // growth, is looked up once by the require and once by the release.
    for (int name : names) {
        EXPECT_NE(requireBufferByTexId(name), nullptr) << "name " << name;
        EXPECT_EQ(releaseBufferByTexId(name), 1) << "name " << name;
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(EveryFailure, CreationFailureTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& f) { return f.param.name; });

}  // namespace
