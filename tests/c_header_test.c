/* The public header is plain C: this file is compiled as C and calls the
 * library through it. */
#include <stdio.h>

#include "lumivar.h"

int main(void) {
    int failures = 0;
    if (createLumivar(4, 4, 0) != LUMIVAR_UNSUPPORTED_FORMAT) ++failures;
    if (createLumivar(0, 4, 0x1908) != LUMIVAR_INVALID_SIZE) ++failures;
    if (requireBufferByTexId(4242) != NULL) ++failures;
    if (releaseBufferByTexId(4242) != 0) ++failures;
    if (deleteLumivar(4242) != 1) ++failures;
    printf("%d passed, %d failed\n", 5 - failures, failures);
    return failures == 0 ? 0 : 1;
}
