// Control over the heap for the programs that link heap_control.cpp: it
// replaces malloc, free and operator new/delete to watch the library's blocks
// and to make one allocation fail. Where AddressSanitizer or valgrind own the
// heap it replaces nothing, and controlled() says so.
//
// What it can tell apart: libLumivar is the only code here that calls
// nothrow operator new (its record and, built on the platform's
// GraphicBuffer, that object; under AHardwareBuffer the host platform builds
// it with ordinary new) and the only code that calls malloc directly while a
// library call runs (its packed copy); its ordinary operator new takes the
// registry's list nodes and, when it grows, the index's table.
#ifndef LUMIVAR_TESTS_HEAP_CONTROL_H
#define LUMIVAR_TESTS_HEAP_CONTROL_H

#include <cstddef>
#include <ostream>

namespace heap {

bool controlled();

// The watched blocks at one moment: how many of each kind, and their bytes
// together. A difference of two is what happened in between.
struct Usage {
    long nothrowBlocks = 0;
    long mallocBlocks = 0;
    long newBlocksFromLibrary = 0;
    long bytes = 0;
};
Usage usage();
Usage operator-(const Usage& later, const Usage& earlier);
bool operator==(const Usage& a, const Usage& b);
std::ostream& operator<<(std::ostream& os, const Usage& usage);

// Blocks from nothrow operator new, and from direct malloc calls (of one size),
// not yet freed.
long liveNothrowBlocks();
long liveMallocBlocks();
long liveMallocBlocks(size_t size);
// Blocks from ordinary operator new called from libLumivar.so, not yet freed.
long liveNewBlocksFromLibrary();

// Direct malloc calls since the last reset, and the size of the last one.
long mallocCalls();
size_t lastMallocSize();
void resetCalls();

// The next allocation of that kind fails, once: nothrow new (of any size, or
// of exactly this many bytes) and malloc return null; operator new called from
// code in the named shared object (of at least that many bytes) throws
// std::bad_alloc.
void failNextNothrowNew();
void failNextNothrowNewOf(size_t size);
void failNextMalloc();
void failNextNewFrom(const char* library, size_t atLeast = 0);

}  // namespace heap

#endif
