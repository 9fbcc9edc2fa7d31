// A packed copy that malloc cannot provide fails creation cleanly. This
// program replaces malloc to refuse one chosen size.
#include <cstddef>

#include "platform_fixture.h"

extern "C" void* __libc_malloc(size_t size);

namespace {
size_t gRefusedSize = 0;
}

extern "C" void* malloc(size_t size) {
    if (gRefusedSize != 0 && size == gRefusedSize) return nullptr;
    return __libc_malloc(size);
}

namespace {

TEST_F(PlatformTest, PackedCopyThatCannotBeAllocatedReturnsMinusFiveAndDropsTheBuffer) {
    gRefusedSize = 100 * 75 * 4;  // stride 112: a packed copy of the requested width is needed
    const int result = create(100, 75, GL_RGBA);
    gRefusedSize = 0;
    EXPECT_EQ(result, LUMIVAR_OUT_OF_MEMORY);
    ASSERT_EQ(host::logs().size(), 1u);
    EXPECT_EQ(host::logs()[0].priority, ANDROID_LOG_DEBUG);
    EXPECT_TRUE(host::logs()[0].tagIsNull);
    EXPECT_EQ(host::logs()[0].text, "Packed copy allocation failed: 30000 bytes\n");
    ASSERT_FALSE(host::trace().empty());
    EXPECT_EQ(host::trace().back(), "#1 destroyed");
}

}  // namespace
