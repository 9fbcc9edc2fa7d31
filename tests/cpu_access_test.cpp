// Locking and unlocking a texture's pixels by name: the state machine, the
// names it does not know, and the CPU's reach outside a lock.
#include <csignal>

#include <sys/wait.h>

#include "platform_fixture.h"
#include "sanitizers.h"

namespace {

// The tests create a texture, lock it with requireBufferByTexId and unlock it with
// releaseBufferByTexId, then compare the results with the host platform's counters and log. The
// parameterized ones run at a width equal to its stride and at one that needs a packed copy, since
// the two hand out different memory. The last test writes through the old pointer after the
// release and expects the process doing so to die.
void expectOneErrorLine(const std::string& text) { expectOneLogLine(ANDROID_LOG_ERROR, text); }

class CpuAccessTest : public PlatformTest, public ::testing::WithParamInterface<int> {
protected:
    int width() const { return GetParam(); }
};

TEST_P(CpuAccessTest, SecondRequireReturnsTheSameAddressWithoutLockingOrCopyingAgain) {
    const int texture = create(width(), 4, GL_RGBA);
    auto* first = static_cast<uint8_t*>(requireBufferByTexId(texture));
    ASSERT_NE(first, nullptr);
    first[0] = 0xAB;  // a copy from the buffer would overwrite this
    EXPECT_EQ(requireBufferByTexId(texture), first);
    EXPECT_EQ(first[0], 0xAB);
    EXPECT_EQ(host::counts().lockCalls, 1);
    releaseBufferByTexId(texture);
}

TEST_P(CpuAccessTest, OneReleaseEndsAnyNumberOfRequires) {
    const int texture = create(width(), 4, GL_RGB);
    for (int i = 0; i < 3; ++i) ASSERT_NE(requireBufferByTexId(texture), nullptr);
    EXPECT_EQ(releaseBufferByTexId(texture), 1);
    // Requires are not counted: the three above took one lock, so a single release brings this to
    // 0.
    EXPECT_EQ(host::counts().lockedBuffers, 0);
    EXPECT_EQ(releaseBufferByTexId(texture), 1) << "a release on an unlocked texture changes nothing";
    EXPECT_EQ(host::counts().unlockCalls, 1);
}

TEST_P(CpuAccessTest, ReleaseWithoutRequireReturnsOneAndUnlocksNothing) {
    const int texture = create(width(), 4, GL_RGBA);
    EXPECT_EQ(releaseBufferByTexId(texture), 1);
    EXPECT_EQ(host::counts().unlockCalls, 0);
    EXPECT_TRUE(host::logs().empty());
}

struct LockFault {
    const char* what;
    android::status_t status;
    bool writesAddress;  // to *vaddr before failing
};

const LockFault kLockFaults[] = {
    {"a lock that writes nothing", android::NO_MEMORY, false},
    {"a lock that writes an address, then fails", android::BAD_VALUE, true},
    // Anything but NO_ERROR fails: taken as success, the packed copy would be
    // filled from a null address.
    {"a lock that fails with a positive status", 12, false},
};

TEST_P(CpuAccessTest, FailedLockLeavesTheTextureUnlockedAndTheNextRequireLocksAgain) {
    const int texture = create(width(), 4, GL_RGBA);
    for (const LockFault& fault : kLockFaults) {
        SCOPED_TRACE(fault.what);
        host::clearLogs();
        // The faults share one texture and running counters, so the call counts below are compared
        // with this snapshot, not with fixed numbers.
        const host::Counts before = host::counts();
        host::setLockStatus(fault.status);
        // When the failing lock has written an address, a non-null pointer proves nothing; the
        // status alone must make require return null.
        host::setFailedLockWritesAddress(fault.writesAddress);
        EXPECT_EQ(requireBufferByTexId(texture), nullptr);
        expectOneErrorLine("Get buffer failed: " + std::to_string(fault.status) + "\n");
        EXPECT_EQ(host::counts().lockedBuffers, 0);
        EXPECT_EQ(releaseBufferByTexId(texture), 1);
        EXPECT_EQ(host::counts().unlockCalls, before.unlockCalls) << "nothing was locked";

        host::setLockStatus(android::NO_ERROR);
        EXPECT_NE(requireBufferByTexId(texture), nullptr);
        // The failed attempt counts as a lock call too: from 0 the first fault ends at 2, the
        // second at 4.
        EXPECT_EQ(host::counts().lockCalls, before.lockCalls + 2);
        EXPECT_EQ(host::counts().lockedBuffers, 1);
        releaseBufferByTexId(texture);
    }
}

INSTANTIATE_TEST_SUITE_P(StrideEqualAndPadded, CpuAccessTest, ::testing::Values(64, 50),
                         [](const ::testing::TestParamInfo<int>& width) {
                             // With an alignment of 16, 64 leaves no remainder, while 50 leaves 2
                             // and is padded to a stride of 64.
                             return width.param % host::kDefaultStrideAlignment == 0 ? "StrideEqualsWidth"
                                                                                     : "PaddedStride";
                         });

using CpuAccessDeathTest = PlatformTest;

// A segmentation fault: the signal itself, or AddressSanitizer's report of it.
bool diedOfSegmentationFault(int status) {
    // AddressSanitizer catches the signal itself and exits with a nonzero code, so no terminating
    // signal is seen.
    if (LUMIVAR_ASAN) return WIFEXITED(status) && WEXITSTATUS(status) != 0;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV;
}
const char* const kSegmentationFaultReport = LUMIVAR_ASAN ? "SEGV" : "";

TEST_F(CpuAccessDeathTest, WritingThePixelsAfterReleaseCrashes) {
    const int texture = create(64, 4, GL_RGBA);
    // Volatile keeps the compiler from dropping stores that nothing reads back.
    auto* pixels = static_cast<volatile uint8_t*>(requireBufferByTexId(texture));
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 1;  // fine while locked
    releaseBufferByTexId(texture);
    // The write runs in a child process, so its crash does not end the test program.
    EXPECT_EXIT(pixels[0] = 2, diedOfSegmentationFault, kSegmentationFaultReport);
}

}  // namespace
