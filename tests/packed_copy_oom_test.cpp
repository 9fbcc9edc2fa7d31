// A packed copy that malloc cannot provide fails creation cleanly. This
// program replaces malloc to refuse one chosen size; under AddressSanitizer or
// valgrind, which own malloc, it cannot.
#include <valgrind/valgrind.h>

#include <cstddef>

#include "platform_fixture.h"
#include "sanitizers.h"

namespace {
size_t gRefusedSize = 0;
}

#if !LUMIVAR_ASAN
extern "C" void* __libc_malloc(size_t size);

extern "C" void* malloc(size_t size) {
    if (gRefusedSize != 0 && size == gRefusedSize) return nullptr;
    return __libc_malloc(size);
}
#endif

namespace {

TEST_F(PlatformTest, PackedCopyThatCannotBeAllocatedReturnsMinusFiveAndDropsTheBuffer) {
    if (LUMIVAR_ASAN) GTEST_SKIP() << "AddressSanitizer owns malloc; this program cannot make it fail";
    if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "valgrind owns malloc; this program cannot make it fail";
    gRefusedSize = 100 * 75 * 4;  // stride 112: a packed copy of the requested width is needed
    const int result = create(100, 75, GL_RGBA);
    gRefusedSize = 0;
    EXPECT_EQ(result, LUMIVAR_OUT_OF_MEMORY);
    expectOneLogLine(ANDROID_LOG_DEBUG, "Packed copy allocation failed: 30000 bytes\n");
    ASSERT_FALSE(host::trace().empty());
    EXPECT_EQ(host::trace().back(), "#1 destroyed");
}

}  // namespace
