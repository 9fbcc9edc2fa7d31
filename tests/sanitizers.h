// Whether this test program runs under AddressSanitizer, which owns malloc and
// turns a segmentation fault into a report and exit code 1.
#ifndef LUMIVAR_TESTS_SANITIZERS_H
#define LUMIVAR_TESTS_SANITIZERS_H

#if defined(__SANITIZE_ADDRESS__)
#define LUMIVAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVAR_ASAN 1
#endif
#endif
#ifndef LUMIVAR_ASAN
#define LUMIVAR_ASAN 0
#endif

#endif
