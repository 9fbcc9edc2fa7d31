// Where an address lies in this process's memory, from /proc/self/maps: what
// tells the device test and the device benchmark whether the library handed
// out the buffer or a packed copy in the heap. The C and C++ libraries only
// (C++14), as the device sources.
#ifndef LUMIVAR_DEVICE_MEMORY_MAPS_H
#define LUMIVAR_DEVICE_MEMORY_MAPS_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace device {

// The text after the first `fields` blank-separated fields of a line.
inline const char* afterFields(const char* line, int fields) {
    for (int i = 0; i < fields; ++i) {
        line += strspn(line, " ");
        line += strcspn(line, " \n");
    }
    return line + strspn(line, " ");
}

// Where `address` lies, from /proc/self/maps: the mapping holding it, as its
// start and name (its end moves as the heap grows); "" without the file.
inline std::string mappingHolding(const void* address) {
    const unsigned long long at = reinterpret_cast<uintptr_t>(address);
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == nullptr) return "";
    char line[512];
    std::string found;
    while (found.empty() && fgets(line, sizeof line, maps) != nullptr) {
        char* rest = nullptr;
        const unsigned long long start = strtoull(line, &rest, 16);
        if (*rest != '-') continue;
        const unsigned long long end = strtoull(rest + 1, &rest, 16);
        if (at < start || at >= end) continue;
        std::string name = afterFields(rest, 4);  // after permissions, offset, device, inode
        name.erase(name.find_last_not_of("\n ") + 1);
        found = std::string(line, strcspn(line, "-")) + " " + (name.empty() ? "(anonymous)" : name);
    }
    fclose(maps);
    return found;
}

}  // namespace device

#endif
