// A process out of file descriptors: each buffer on Mesa holds two (lavapipe's
// memory and the export the EGL image imports), so a creation that gets fewer
// must fail as an allocation, -5, and leave nothing behind.
#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "gl_fixture.h"

namespace lumivar_test {
namespace {

// The descriptor limit under which exactly `free` more can be opened: the
// number of the free+1-th unused descriptor.
rlim_t limitLeaving(int free) {
    for (int fd = 0, unused = 0;; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (unused++ == free) return static_cast<rlim_t>(fd);
    }
}

// Whether exactly `free` descriptors can be opened now: valgrind keeps the
// limit to itself, and the kernel then gives more.
bool limitHolds(int free) {
    std::vector<int> opened;
    for (int fd; (fd = dup(STDERR_FILENO)) != -1;) opened.push_back(fd);
    for (int fd : opened) close(fd);
    return static_cast<int>(opened.size()) == free;
}

class DescriptorLimitOnMesa : public MesaGlTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MesaGlTest::SetUp();
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit_), 0);
        deleteLumivar(createLumivar(64, 64, GL_RGBA));  // the driver's own descriptors opened once
    }
    void TearDown() override {
        setrlimit(RLIMIT_NOFILE, &limit_);
        MesaGlTest::TearDown();
    }

    rlimit limit_{};
};

TEST_P(DescriptorLimitOnMesa, CreationWithTooFewDescriptorsFailsAsAnAllocationAndLeavesNothing) {
    const int free = GetParam();
    const rlimit lowered{limitLeaving(free), limit_.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    if (!limitHolds(free)) GTEST_SKIP() << "the descriptor limit is not the kernel's here (valgrind)";

    EXPECT_EQ(createLumivar(64, 64, GL_RGBA), LUMIVAR_OUT_OF_MEMORY);
    EXPECT_EQ(mesa::counts().liveBuffers, 0);
    EXPECT_EQ(mesa::counts().liveImages, 0);

    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit_), 0);
    const int texture = createLumivar(64, 64, GL_RGBA);
    EXPECT_GT(texture, 0) << "creation works again once descriptors are there";
    deleteLumivar(texture);
}

// None for lavapipe's memory; one for the memory and none for its export.
INSTANTIATE_TEST_SUITE_P(FreeDescriptors, DescriptorLimitOnMesa, ::testing::Values(0, 1));

}  // namespace
}  // namespace lumivar_test
