/* Built against the installed tree. No GL context is current here, as in a
 * process that never made one, so creation reports that it got no name. */
#include <stdio.h>

#include <lumivar.h>

static int failures = 0;
static int checks = 0;

static void check(int ok, const char* what) {
    ++checks;
    if (!ok) {
        ++failures;
        printf("failed: %s\n", what);
    }
}

int main(void) {
    check(createLumivar(16, 16, 0x1908) == LUMIVAR_NO_TEXTURE_NAME, "create without a context");
    check(createLumivar(16, 16, 0) == LUMIVAR_UNSUPPORTED_FORMAT, "create with format 0");
    check(requireBufferByTexId(1) == NULL, "require of an unknown name");
    check(releaseBufferByTexId(1) == 0, "release of an unknown name");
    check(deleteLumivar(1) == 1, "delete of an unknown name");
    printf("%d passed, %d failed\n", checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
