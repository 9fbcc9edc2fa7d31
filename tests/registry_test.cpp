// Lookup by name walks the registry oldest first.
#include "buffer_calls.h"
#include "platform_fixture.h"

namespace {

bool traceHas(const std::string& line) {
    for (const std::string& entry : host::trace())
        if (entry == line) return true;
    return false;
}

// A caller that deletes a GL name behind the library's back lets the driver
// hand the same name to the next texture: two records then carry it.
TEST_F(PlatformTest, OldestOfTwoRecordsWithTheSameNameIsFoundAndDeletedFirst) {
    const int older = create(32, 4, GL_RGBA);  // buffer #1
    const GLuint name = static_cast<GLuint>(older);
    glDeleteTextures(1, &name);
    const int newer = create(20, 4, GL_RGBA);  // buffer #2
    ASSERT_EQ(newer, older);

    host::clearTrace();
    ASSERT_NE(requireBufferByTexId(older), nullptr);
    EXPECT_TRUE(traceHas(buffer_calls::lock(1)));
    releaseBufferByTexId(older);

    host::clearTrace();
    deleteLumivar(older);
    EXPECT_TRUE(traceHas("#1 destroyed"));
    EXPECT_FALSE(traceHas("#2 destroyed"));

    host::clearTrace();
    ASSERT_NE(requireBufferByTexId(older), nullptr);
    EXPECT_TRUE(traceHas(buffer_calls::lock(2))) << "the newer record is found once the older is gone";
    releaseBufferByTexId(older);
}

}  // namespace
