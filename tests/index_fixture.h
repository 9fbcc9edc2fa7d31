// What the tests of the registry's index share: a platform whose index has
// no table yet, the GL names the caller holds (which decide the names the
// library's textures get, since GL hands out the lowest free name), and which
// buffer a creation made and a require locked.
//
// Which slot a name takes depends on the table's size, and the table never
// shrinks while the library is loaded. So these tests run one per process
// (tests/CMakeLists.txt registers them so, under memcheck too), and each
// starts with no table: its first creation makes the 16-slot table, which
// holds up to 8 textures.
#ifndef LUMIVAR_TESTS_INDEX_FIXTURE_H
#define LUMIVAR_TESTS_INDEX_FIXTURE_H

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "buffer_calls.h"
#include "heap_control.h"
#include "platform_fixture.h"

class FirstTableTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Where the heap is watched, no list node and no table is alive yet.
        if (heap::controlled()) {
            ASSERT_EQ(heap::liveNewBlocksFromLibrary(), 0)
                << "the index already has a table: run this test in a process of its own";
        }
    }
};

// GL names the caller generated for textures of its own; deleted when the
// test ends, before the fixture counts what is left alive.
class CallersNames {
public:
    CallersNames() = default;
    CallersNames(const CallersNames&) = delete;
    CallersNames& operator=(const CallersNames&) = delete;
    ~CallersNames() {
        if (!names_.empty()) glDeleteTextures(static_cast<GLsizei>(names_.size()), names_.data());
    }

    // Takes every free name below `name`, so that GL hands `name` to the next
    // texture; false if `name` is taken.
    bool takeEveryFreeNameBelow(GLuint name) {
        for (;;) {
            GLuint next = 0;
            glGenTextures(1, &next);
            if (next == name) {
                glDeleteTextures(1, &next);
                return true;
            }
            if (next > name) {
                glDeleteTextures(1, &next);
                return false;
            }
            names_.push_back(next);
        }
    }

    // Gives `name` back to GL, so that GL hands it to the next texture; false
    // if the caller does not hold it.
    bool giveBack(GLuint name) {
        for (auto held = names_.begin(); held != names_.end(); ++held) {
            if (*held != name) continue;
            glDeleteTextures(1, &name);
            names_.erase(held);
            return true;
        }
        return false;
    }

    // The next free name, which the caller now holds.
    GLuint take() {
        GLuint name = 0;
        glGenTextures(1, &name);
        names_.push_back(name);
        return name;
    }

private:
    std::vector<GLuint> names_;
};

// A caller freeing a texture's GL name behind the library's back: GL hands
// the same name to the next texture, and two records carry it.
inline void freeBehindTheLibrarysBack(int name) {
    const GLuint freed = static_cast<GLuint>(name);
    glDeleteTextures(1, &freed);
}

// The buffer a trace line names (#N); 0 for none.
inline int bufferIn(const std::string& line) {
    const size_t hash = line.find('#');
    return hash == std::string::npos ? 0 : std::atoi(line.c_str() + hash + 1);
}

// The number of the first buffer the trace names: for a creation, the buffer
// it allocated; 0 for none.
inline int firstBufferInTrace() {
    for (const std::string& line : host::trace())
        if (bufferIn(line) != 0) return bufferIn(line);
    return 0;
}

// The buffer a require of the name locked; 0 for none (the name unknown).
inline int bufferLockedByRequire(int name) {
    host::clearTrace();
    if (requireBufferByTexId(name) == nullptr) return 0;
    for (const std::string& line : host::trace())
        if (bufferIn(line) != 0 && line == buffer_calls::lock(bufferIn(line))) return bufferIn(line);
    return 0;
}

// The name is carried by the record whose buffer is `buffer`: require locks
// that buffer and release unlocks it.
inline void expectFoundAsItsOwn(int name, int buffer) {
    EXPECT_EQ(bufferLockedByRequire(name), buffer) << "name " << name;
    host::clearTrace();
    EXPECT_EQ(releaseBufferByTexId(name), 1) << "name " << name;
    EXPECT_EQ(host::trace(), std::vector<std::string>{buffer_calls::unlock(buffer)}) << "name " << name;
}

// While one lives, a call on the index that never ends (a probe that goes
// round a table with no free slot for ever) ends the program within seconds,
// saying what hung, rather than at the test's time limit.
class MustEndSoon {
public:
    MustEndSoon(const char* what, int name) {
        snprintf(report_, sizeof report_, "%s %d never ended: a probe found no free slot\n", what, name);
        signal(SIGALRM, reportAndExit);
        alarm(kSeconds);
    }
    ~MustEndSoon() { alarm(0); }
    MustEndSoon(const MustEndSoon&) = delete;
    MustEndSoon& operator=(const MustEndSoon&) = delete;

private:
    static constexpr unsigned kSeconds = 10;  // a lookup takes microseconds, under valgrind or qemu too
    static void reportAndExit(int) {
        if (write(STDERR_FILENO, report_, strlen(report_)) < 0) _exit(2);
        _exit(1);
    }
    static inline char report_[96];
};

// No record carries the name: require, release and delete each say so, and
// delete calls nothing.
inline void expectUnknown(int name) {
    const MustEndSoon mustEnd("looking up unknown name", name);
    host::clearLogs();
    EXPECT_EQ(requireBufferByTexId(name), nullptr) << "name " << name;
    EXPECT_EQ(releaseBufferByTexId(name), 0) << "name " << name;
    EXPECT_EQ(host::logs().size(), 2u) << "name " << name;
    host::clearTrace();
    EXPECT_EQ(deleteLumivar(name), 1);
    EXPECT_TRUE(host::trace().empty()) << "deleting unknown name " << name << " calls nothing";
}

#endif
