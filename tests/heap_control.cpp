// The replaced allocator behind heap_control.h. Its bookkeeping allocates
// nothing: a fixed table of the blocks it watches.
#include "heap_control.h"

#include <dlfcn.h>
#include <valgrind/valgrind.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "sanitizers.h"

namespace {

// Serves the program's allocations from glibc's own entry points while noting selected blocks in a
// table, so that tests can count what is still live and make a chosen allocation fail. Each
// allocating function first consults its armed failure, then allocates, then records the block
// with a Kind; the freeing functions clear the entry by address. The heap namespace only reads
// those tables and counters or arms the failures. With AddressSanitizer the replacements are
// compiled out, so the table stays empty.
enum class Kind { none, nothrowNew, malloced, newFromLibrary };

// Unused where AddressSanitizer owns the heap.
[[maybe_unused]] constexpr const char* kLibrary = "libLumivar.so";

struct Block {
    void* address;
    size_t size;
    Kind kind;
};

constexpr int kWatched = 4096;
// Static storage starts zeroed and Kind::none is the first enumerator, so every slot is free
// before any constructor runs, when malloc may already be in use.
Block gBlocks[kWatched];
long gMallocCalls = 0;
size_t gLastMallocSize = 0;
bool gFailNothrowNew = false;
size_t gFailNothrowNewOf = 0;  // 0: no size is singled out
bool gFailMalloc = false;
const char* gFailNewFrom = nullptr;
size_t gFailNewOfAtLeast = 0;

// The bookkeeping; unused where AddressSanitizer owns the heap.
[[maybe_unused]] void watch(void* address, size_t size, Kind kind) {
    // A failed allocation passes null here and takes up no slot.
    if (address == nullptr) return;
    for (Block& block : gBlocks) {
        if (block.kind == Kind::none) {
            block = Block{address, size, kind};
            return;
        }
    }
    abort();  // more live watched blocks than any test here makes
}

[[maybe_unused]] void unwatch(void* address) {
    // An address that is not in the table is ignored too, which is the normal case for blocks from
    // ordinary new outside the library.
    if (address == nullptr) return;
    for (Block& block : gBlocks) {
        if (block.kind != Kind::none && block.address == address) {
            // Only the kind is cleared. The old address and size stay behind, so readers must
            // check the kind first.
            block.kind = Kind::none;
            return;
        }
    }
}

long liveBytes() {
    long bytes = 0;
    for (const Block& block : gBlocks) bytes += block.kind == Kind::none ? 0 : static_cast<long>(block.size);
    return bytes;
}

// A size of 0 counts blocks of any size, so zero-byte blocks cannot be singled out.
long countLive(Kind kind, size_t size = 0) {
    long live = 0;
    for (const Block& block : gBlocks) live += block.kind == kind && (size == 0 || block.size == size) ? 1 : 0;
    return live;
}

[[maybe_unused]] bool takeOnce(bool* flag) {
    const bool taken = *flag;
    *flag = false;
    return taken;
}

}  // namespace

#if !LUMIVAR_ASAN
// glibc's underlying allocator. Calling malloc from the replacement would recurse.
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* address);

extern "C" void* malloc(size_t size) {
    // Counted before the armed failure is tested, so a call made to fail still shows in
    // mallocCalls and lastMallocSize.
    ++gMallocCalls;
    gLastMallocSize = size;
    if (takeOnce(&gFailMalloc)) return nullptr;
    void* address = __libc_malloc(size);
    watch(address, size, Kind::malloced);
    return address;
}

extern "C" void free(void* address) {
    unwatch(address);
    __libc_free(address);
}

// Replacing malloc means replacing these too; their blocks are not watched.
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* address, size_t size);
extern "C" void* calloc(size_t count, size_t size) { return __libc_calloc(count, size); }
extern "C" void* realloc(void* address, size_t size) {
    // The result is not entered again, so a malloced block leaves the counts once it is resized,
    // even if it stays at the same address.
    unwatch(address);
    return __libc_realloc(address, size);
}

namespace {
bool calledFrom(const void* returnAddress, const char* library) {
    // dladdr finds the shared object that contains the return address; the name matches anywhere
    // in that object's path.
    Dl_info info;
    return dladdr(returnAddress, &info) != 0 && info.dli_fname != nullptr && strstr(info.dli_fname, library) != nullptr;
}

void* allocate(size_t size, const void* returnAddress) {
    if (gFailNewFrom != nullptr && size >= gFailNewOfAtLeast && calledFrom(returnAddress, gFailNewFrom)) {
        // Disarmed before the throw, so that only one allocation fails.
        gFailNewFrom = nullptr;
        throw std::bad_alloc();
    }
    // operator new must give a non-null pointer even for 0 bytes, so one byte is requested; the
    // table still records the size asked for.
    void* address = __libc_malloc(size == 0 ? 1 : size);
    if (address == nullptr) throw std::bad_alloc();
    if (calledFrom(returnAddress, kLibrary)) watch(address, size, Kind::newFromLibrary);
    return address;
}

bool takeSizeOnce(size_t size) {
    // 0 means nothing is armed, so a request for 0 bytes never matches.
    if (gFailNothrowNewOf == 0 || gFailNothrowNewOf != size) return false;
    gFailNothrowNewOf = 0;
    return true;
}

void* allocateNothrow(size_t size) noexcept {
    // If the general failure fires, the size-specific one is not consulted and stays armed for a
    // later call.
    if (takeOnce(&gFailNothrowNew) || takeSizeOnce(size)) return nullptr;
    void* address = __libc_malloc(size == 0 ? 1 : size);
    watch(address, size, Kind::nothrowNew);
    return address;
}

void release(void* address) noexcept {
    unwatch(address);
    __libc_free(address);
}
}  // namespace

// The return address has to be taken here, in the operator itself, where it points into the code
// that used new.
void* operator new(size_t size) { return allocate(size, __builtin_return_address(0)); }
void* operator new[](size_t size) { return allocate(size, __builtin_return_address(0)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocateNothrow(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocateNothrow(size); }
void operator delete(void* address) noexcept { release(address); }
void operator delete[](void* address) noexcept { release(address); }
void operator delete(void* address, size_t) noexcept { release(address); }
void operator delete[](void* address, size_t) noexcept { release(address); }
void operator delete(void* address, const std::nothrow_t&) noexcept { release(address); }
void operator delete[](void* address, const std::nothrow_t&) noexcept { release(address); }
#endif

namespace heap {

bool controlled() { return !LUMIVAR_ASAN && !RUNNING_ON_VALGRIND; }

// The values are positional and must follow the order of the fields in Usage.
Usage usage() {
    return Usage{countLive(Kind::nothrowNew), countLive(Kind::malloced), countLive(Kind::newFromLibrary), liveBytes()};
}

// A field goes negative when more was freed than allocated: 3 blocks before and 2 after give -1.
Usage operator-(const Usage& later, const Usage& earlier) {
    return Usage{later.nothrowBlocks - earlier.nothrowBlocks, later.mallocBlocks - earlier.mallocBlocks,
                 later.newBlocksFromLibrary - earlier.newBlocksFromLibrary, later.bytes - earlier.bytes};
}

bool operator==(const Usage& a, const Usage& b) {
    return a.nothrowBlocks == b.nothrowBlocks && a.mallocBlocks == b.mallocBlocks &&
           a.newBlocksFromLibrary == b.newBlocksFromLibrary && a.bytes == b.bytes;
}

std::ostream& operator<<(std::ostream& os, const Usage& usage) {
    return os << usage.nothrowBlocks << " nothrow-new, " << usage.mallocBlocks << " malloc, "
              << usage.newBlocksFromLibrary << " new from the library: " << usage.bytes << " bytes";
}
long liveNothrowBlocks() { return countLive(Kind::nothrowNew); }
long liveMallocBlocks() { return countLive(Kind::malloced); }
long liveMallocBlocks(size_t size) { return countLive(Kind::malloced, size); }
long liveNewBlocksFromLibrary() { return countLive(Kind::newFromLibrary); }
long mallocCalls() { return gMallocCalls; }
size_t lastMallocSize() { return gLastMallocSize; }
// Clears the count only; the last size remains.
void resetCalls() { gMallocCalls = 0; }
void failNextNothrowNew() { gFailNothrowNew = true; }
void failNextNothrowNewOf(size_t size) { gFailNothrowNewOf = size; }
void failNextMalloc() { gFailMalloc = true; }
void failNextNewFrom(const char* library, size_t atLeast) {
    // The pointer is kept, not the text, so the name must stay valid until the failure has fired.
    gFailNewFrom = library;
    gFailNewOfAtLeast = atLeast;
}

}  // namespace heap
