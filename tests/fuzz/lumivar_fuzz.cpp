// Call-sequence fuzzer. Each input is a sequence of operations on the four
// functions and on the host platform's faults; after every operation the
// library is checked against a small model of what it must have done: the
// result, the log lines, the lock state, the live platform objects, and the
// texels the GPU samples after each release. Any mismatch aborts.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <android/log.h>

#include "host.h"
#include "lumivar.h"

namespace {

// The size rule: width and height at least 1, and width x height x bytes per
// pixel at most 2^31 - 1. The product is at most (2^31 - 1)^2 x 4 < 2^64, so
// in 64 unsigned bits it is exact.
constexpr uint64_t kMaxTextureBytes = 2147483647u;

// Valid textures above this many bytes get a failing buffer allocation: the
// fuzzer looks for faults in sequences, not in the size of a memcpy.
constexpr uint64_t kLargestFuzzedTexture = 256 * 1024;

// What a failing allocation or lock gives: the usual statuses and the most
// negative one. The first is success.
const android::status_t kStatuses[] = {android::NO_ERROR, android::NO_MEMORY, android::BAD_VALUE, INT_MIN};
// Four entries; changeFault uses the count less one to pick among the failures alone, past the
// success at index 0.
constexpr size_t kStatusCount = sizeof kStatuses / sizeof kStatuses[0];

// Aborting is what makes a mismatch a finding: libFuzzer reports the abort as a crash and keeps
// the input that led to it. Results, counts and yes/no answers all pass as long, so one message
// form serves them.
[[noreturn]] void mismatch(const char* what, long expected, long actual) {
    fprintf(stderr, "model mismatch: %s: expected %ld, got %ld\n", what, expected, actual);
    abort();
}

void expectEqual(const char* what, long expected, long actual) {
    if (expected != actual) mismatch(what, expected, actual);
}

// Reads the fuzzer's bytes from front to back as choices. Past the end it gives zeros instead of
// stopping, so an operation whose operands are cut short still runs to its end: the single byte 0
// means create, 1 x 1, RGBA, with no faults.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return offset_ >= size_; }
    uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    // Most significant byte first: 00 00 01 00 gives 256. The shifts are done unsigned, since the
    // top byte may reach the sign bit.
    int32_t int32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return static_cast<int32_t>(value);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

// What the library should hold for one created texture. The record stays until deleteLumivar, even
// when its GL name is gone, so two records can carry the same name, but at most one of them owns
// it.
struct Texture {
    int name = 0;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    // Fixed at creation from the stride alignment then in force; a later change of alignment
    // leaves existing textures as they are.
    bool packed = false;
    bool locked = false;
    bool ownsName = true;  // false once its GL name was deleted behind the library's back
    // What the first require returned; null while the texture is not locked.
    uint8_t* address = nullptr;
    std::vector<uint8_t> shown;    // what the GPU samples
    std::vector<uint8_t> written;  // what the CPU block holds while locked
};

// Faults that last from one operation to the next until changeFault alters them. A missing display
// or context is not among them: create draws those afresh for each call.
struct Faults {
    bool imageFails = false;
    android::status_t allocationStatus = android::NO_ERROR;
    android::status_t lockStatus = android::NO_ERROR;
    int strideAlignment = host::kDefaultStrideAlignment;
};

class Model {
public:
    // The host's state outlives a Model, so it is reset before each input; otherwise a result
    // would depend on the inputs run earlier. The reset comes first so that it cannot undo the
    // settings after it. Nothing here sends faults_ to the host, so its initial values must agree
    // with the host's state after a reset.
    Model() {
        host::reset();
        host::setTracing(false);
        host::setLogEcho(false);
        host::makeContextCurrent(true);
    }

    // Each step takes at least one byte, so the loop ends. Checking after every step ties a
    // mismatch to the operation that caused it.
    void run(Input& input) {
        while (!input.empty()) {
            step(input);
            checkLogs();
            checkCounts();
        }
        deleteEverything();
    }

private:
    void step(Input& input) {
        switch (input.byte() % 7) {
            case 0: create(input); break;
            case 1: require(pickName(input)); break;
            case 2: write(input); break;
            case 3: release(pickName(input)); break;
            case 4: remove(pickName(input)); break;
            case 5: freeNameBehindTheLibrarysBack(input); break;
            default: changeFault(input); break;
        }
    }

    // --- Picking operands, hostile values included ---

    static int pickDimension(Input& input) {
        // Beside the overflows: the factors of the sizes at the limit and one
        // pixel past it (2089 x 256999 and 536870911 x 1 RGBA, 16384 x 32768
        // past; 14322 x 49981 and 715827882 x 1 RGB, 715827883 x 1 past).
        static const int kHostile[] = {0,     -1,     INT_MIN, INT_MAX,   32768,     65536,     16385,    23170,
                                       23171, 46341,  2089,    256999,    16384,     536870911, 536870912,
                                       14322, 49981,  49982,   715827882, 715827883};
        // Of the 256 choices, 200 give a small size from 1 to 64, 40 an entry of the table (each
        // of the 20 entries twice; 227 % 20 = 7 gives 23170), and 16 any 32-bit value, which takes
        // four more bytes.
        const uint8_t choice = input.byte();
        if (choice < 200) return 1 + choice % 64;
        if (choice < 240) return kHostile[choice % (sizeof kHostile / sizeof kHostile[0])];
        return input.int32();
    }

    static int pickFormat(Input& input) {
        const uint8_t choice = input.byte();
        if (choice < 100) return GL_RGBA;
        if (choice < 200) return GL_RGB;
        return input.int32();
    }

    // The choice's remainder by 4 picks the pool and its quotient the entry: 1 takes a stale name,
    // 2 or 3 a live one, 0 a hostile one. With two live textures, 10 gives pool 2 and entry 2 % 2
    // = 0. An empty pool falls through to the hostile names. A stale name may be live again, so
    // callers look the name up instead of trusting its pool.
    int pickName(Input& input) {
        static const int kHostile[] = {-1, 0, INT_MIN, INT_MAX, 12345};
        const uint8_t choice = input.byte();
        if (choice % 4 == 1 && !staleNames_.empty()) return staleNames_[choice / 4 % staleNames_.size()];
        if (choice % 4 >= 2 && !live_.empty()) return live_[choice / 4 % live_.size()].name;
        return kHostile[choice / 4 % (sizeof kHostile / sizeof kHostile[0])];
    }

    // A live texture that `wanted` takes, chosen by the input's next byte;
    // null when there is none.
    template <typename Wanted>
    Texture* pickLive(Input& input, Wanted wanted) {
        const uint8_t choice = input.byte();
        std::vector<Texture*> candidates;
        for (Texture& texture : live_)
            if (wanted(texture)) candidates.push_back(&texture);
        return candidates.empty() ? nullptr : candidates[choice % candidates.size()];
    }

    // --- Operations ---

    void create(Input& input) {
        const int width = pickDimension(input);
        const int height = pickDimension(input);
        const int format = pickFormat(input);
        const uint8_t flags = input.byte();
        const bool noDisplay = flags & 1;
        const bool noContext = flags & 2;

        const int bpp = format == GL_RGB ? 3 : 4;
        const bool supported = format == GL_RGB || format == GL_RGBA;
        // Both dimensions are tested before the casts, which would turn -1 into a huge unsigned
        // number. Zero stands for a size that is invalid whatever the product.
        const uint64_t bytes = width >= 1 && height >= 1
                                   ? static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bpp
                                   : 0;
        const bool validSize = bytes != 0 && bytes <= kMaxTextureBytes;
        const bool tooLarge = validSize && bytes > kLargestFuzzedTexture;
        // 2089 x 256999 RGBA is 2147483644 bytes: valid, but over 256 KiB, so it is made to fail
        // with NO_MEMORY. A failure already chosen is kept. The expected result below uses this
        // same status, not the one in faults_.
        const android::status_t allocationStatus =
            (faults_.allocationStatus == android::NO_ERROR && tooLarge) ? android::NO_MEMORY : faults_.allocationStatus;

        host::setDisplayAvailable(!noDisplay);
        host::makeContextCurrent(!noContext);
        host::setBufferAllocationStatus(allocationStatus);
        const int result = createLumivar(width, height, format);
        // The display and context faults hold for this one call, as later operations need both.
        // The allocation status goes back to the lasting fault, which may itself be a failure.
        host::setDisplayAvailable(true);
        host::makeContextCurrent(true);
        host::setBufferAllocationStatus(faults_.allocationStatus);

        // live_ does not hold the new texture yet, so this is the name free at the time of the
        // call. The branches follow the order in which the library must test: with several faults
        // at once the first decides both the result and the one log line. A bad size without a
        // display must give LUMIVAR_INVALID_SIZE.
        int expected = lowestFreeName();
        if (!supported) {
            expected = LUMIVAR_UNSUPPORTED_FORMAT;
            expectLog(ANDROID_LOG_DEBUG, "Unsupport fmt:" + std::to_string(format) + "\n");
        } else if (!validSize) {
            expected = LUMIVAR_INVALID_SIZE;
            expectLog(ANDROID_LOG_DEBUG,
                      "Unsupported size:" + std::to_string(width) + "x" + std::to_string(height) + "\n");
        } else if (noDisplay) {
            expected = LUMIVAR_NO_DISPLAY;
            expectLog(ANDROID_LOG_DEBUG, "eglGetDisplay returned EGL_NO_DISPLAY.\n");
        } else if (allocationStatus != android::NO_ERROR) {
            expected = LUMIVAR_OUT_OF_MEMORY;
            expectLog(ANDROID_LOG_DEBUG, "GraphicBuffer allocation failed: " + std::to_string(allocationStatus) + "\n");
        } else if (faults_.imageFails) {
            expected = LUMIVAR_IMAGE_FAILED;
        } else if (noContext) {
            expected = LUMIVAR_NO_TEXTURE_NAME;
            expectLog(ANDROID_LOG_DEBUG, "glGenTextures gave no texture name.\n");
        }
        expectEqual("createLumivar result", expected, result);
        // A failed create adds no record, so checkCounts then requires that it left no buffer,
        // image or texture name behind.
        if (result <= 0) return;
        // As a caller must before sampling; the new texture is left bound.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

        Texture texture;
        texture.name = result;
        texture.width = width;
        texture.height = height;
        texture.bytesPerPixel = bpp;
        // At alignment 16, width 100 leaves 4 over, so its rows are padded and the library must
        // hand out a packed copy; width 64 leaves nothing over. At alignment 1 no width is packed.
        texture.packed = width % faults_.strideAlignment != 0;
        texture.shown.assign(static_cast<size_t>(width) * height * bpp, 0);  // new buffers read as zero
        live_.push_back(texture);
    }

    void require(int name) {
        void* result = requireBufferByTexId(name);
        Texture* texture = find(name);
        if (texture == nullptr) {
            expectUnknownName(name);
            expectEqual("require of an unknown name", 0, result != nullptr);
            return;
        }
        // Tested before the lock fault: a repeated require must return the address it gave before,
        // even while locks are set to fail.
        if (texture->locked) {
            expectEqual("repeated require returns the same address", 1, result == texture->address);
            return;
        }
        if (faults_.lockStatus != android::NO_ERROR) {
            expectLog(ANDROID_LOG_ERROR, "Get buffer failed: " + std::to_string(faults_.lockStatus) + "\n");
            expectEqual("require with a failing lock", 0, result != nullptr);
            return;
        }
        expectEqual("require succeeds", 1, result != nullptr);
        // The host remembers the address its last lock gave. An unpadded texture must return
        // exactly that address, a packed one a different block.
        expectEqual("the buffer itself is handed out exactly without a packed copy", !texture->packed,
                    result == host::lastLockAddress());
        texture->locked = true;
        texture->address = static_cast<uint8_t*>(result);
        // Starting from the shown rows means that a release with no write in between must leave
        // the texels as they were.
        texture->written = texture->shown;
        expectEqual("required block holds the buffer's rows", 0,
                    memcmp(texture->address, texture->shown.data(), texture->shown.size()));
    }

    void write(Input& input) {
        Texture* texture = pickLive(input, [](const Texture& t) { return t.locked; });
        const uint8_t seed = input.byte();
        if (texture == nullptr) return;
        for (size_t i = 0; i < texture->written.size(); ++i)
            texture->written[i] = static_cast<uint8_t>(seed + i * 31 + i / 7);
        memcpy(texture->address, texture->written.data(), texture->written.size());
    }

    // Releasing a known texture that is not locked also returns 1 and must change nothing. The
    // texels are sampled in that case too, but not once the GL name is gone, as it may then belong
    // to another texture.
    void release(int name) {
        const int result = releaseBufferByTexId(name);
        Texture* texture = find(name);
        if (texture == nullptr) {
            expectUnknownName(name);
            expectEqual("release of an unknown name", 0, result);
            return;
        }
        expectEqual("release of a known name", 1, result);
        if (texture->locked) texture->shown = texture->written;
        texture->locked = false;
        texture->address = nullptr;
        if (texture->ownsName) checkSampledTexels(*texture);
    }

    // deleteLumivar must return 1 for an unknown name as well, and with no log line.
    void remove(int name) {
        expectEqual("deleteLumivar result", 1, deleteLumivar(name));
        const auto found = std::find_if(live_.begin(), live_.end(),
                                        [name](const Texture& texture) { return texture.name == name; });
        if (found == live_.end()) return;
        // Its glDeleteTextures takes whichever texture has the name now: a
        // newer record's, when the driver handed the freed name out again.
        if (!found->ownsName) {
            // Texture A gets name 1, the name is freed, and B gets 1: remove(1) finds A, the
            // older, yet deletes B's GL texture. B must be marked before the erase, which shifts
            // the elements that owner points into.
            Texture* owner = nameOwner(name);
            if (owner != nullptr) owner->ownsName = false;
        }
        // Erasing keeps the others in creation order, which find() depends on.
        live_.erase(found);
        staleNames_.push_back(name);
    }

    // A caller's mistake the library must survive: the driver hands the name
    // to the next texture, and two records carry it, the older found first.
    void freeNameBehindTheLibrarysBack(Input& input) {
        Texture* texture = pickLive(input, [](const Texture& t) { return t.ownsName; });
        if (texture == nullptr) return;
        const GLuint name = static_cast<GLuint>(texture->name);
        glDeleteTextures(1, &name);
        texture->ownsName = false;
    }

    // The choice's remainder by 4 picks the fault and its quotient the value: 5 gives fault 1 and
    // entry 1 + 1 % 3 = 2, BAD_VALUE, if allocation was succeeding. The lock status is drawn from
    // the whole table, so success can come up too.
    void changeFault(Input& input) {
        const uint8_t choice = input.byte();
        switch (choice % 4) {
            case 0: faults_.imageFails = !faults_.imageFails; break;
            case 1:  // on with one of the failures, or off again
                faults_.allocationStatus = faults_.allocationStatus == android::NO_ERROR
                                               ? kStatuses[1 + choice / 4 % (kStatusCount - 1)]
                                               : android::NO_ERROR;
                break;
            case 2: faults_.lockStatus = kStatuses[choice / 4 % kStatusCount]; break;
            default: {
                static const int kAlignments[] = {1, 16, 64, 3};
                faults_.strideAlignment = kAlignments[choice / 4 % 4];
                break;
            }
        }
        host::setImageCreationFails(faults_.imageFails);
        host::setBufferAllocationStatus(faults_.allocationStatus);
        host::setLockStatus(faults_.lockStatus);
        host::setStrideAlignment(faults_.strideAlignment);
    }

    // The front record is the oldest with its name, so remove() erases that very record and the
    // loop ends. Textures still locked are deleted as they are, which the unlock balance below
    // then covers.
    void deleteEverything() {
        while (!live_.empty()) remove(live_.front().name);
        checkLogs();
        checkCounts();
        // A failed lock has nothing to unlock: five lock calls of which two failed need three
        // unlocks.
        expectEqual("lock calls matched by unlocks", host::counts().lockCalls - failedLocks(),
                    host::counts().unlockCalls);
    }

    // --- Checks ---

    Texture* find(int name) {
        for (Texture& texture : live_)
            if (texture.name == name) return &texture;
        return nullptr;
    }

    // The one texture whose GL texture the name is now, if any.
    Texture* nameOwner(int name) {
        for (Texture& texture : live_)
            if (texture.name == name && texture.ownsName) return &texture;
        return nullptr;
    }

    // Expects names as the host's GL gives them, lowest first: with 1, 2 and 3 created and 2
    // freed, the next is 2. A record that lost its name does not hold it back.
    int lowestFreeName() {
        int name = 1;
        while (nameOwner(name) != nullptr) ++name;
        return name;
    }

    int failedLocks() const { return failedLocks_; }

    void expectLog(int priority, const std::string& text) {
        expectedLogs_.push_back({priority, text});
        // rfind from position 0 matches only at the start of the text. Counting here keeps the
        // number of failed locks in step with the log lines that report them.
        if (priority == ANDROID_LOG_ERROR && text.rfind("Get buffer failed", 0) == 0) ++failedLocks_;
    }

    void expectUnknownName(int name) {
        expectLog(ANDROID_LOG_ERROR, "Invalid texture id:" + std::to_string(name) + "\n");
    }

    void checkLogs() {
        const std::vector<host::LogLine>& logs = host::logs();
        // The counts are compared first, so that the loop cannot index past expectedLogs_.
        expectEqual("number of log lines", static_cast<long>(expectedLogs_.size()), static_cast<long>(logs.size()));
        for (size_t i = 0; i < logs.size(); ++i) {
            expectEqual("log priority", expectedLogs_[i].first, logs[i].priority);
            expectEqual("log tag is null (the default tag)", 1, logs[i].tag == host::kDefaultLogTag);
            if (logs[i].text != expectedLogs_[i].second) {
                fprintf(stderr, "model mismatch: log text: expected \"%s\", got \"%s\"\n",
                        expectedLogs_[i].second.c_str(), logs[i].text.c_str());
                abort();
            }
        }
        // Both lists are emptied together, so the next step is judged on its own lines alone.
        expectedLogs_.clear();
        host::clearLogs();
    }

    void checkCounts() const {
        const host::Counts counts = host::counts();
        const long live = static_cast<long>(live_.size());
        // Every record counts for one buffer and one image, but for a texture name only while it
        // owns one.
        expectEqual("live buffers", live, counts.liveBuffers);
        expectEqual("live images", live, counts.liveImages);
        expectEqual("live texture names",
                    std::count_if(live_.begin(), live_.end(), [](const Texture& t) { return t.ownsName; }),
                    counts.liveTextures);
        expectEqual("locked buffers",
                    std::count_if(live_.begin(), live_.end(), [](const Texture& t) { return t.locked; }),
                    counts.lockedBuffers);
    }

    static void checkSampledTexels(const Texture& texture) {
        std::vector<uint8_t> sampled;
        expectEqual("texture can be sampled", 1,
                    host::sampleAllTexels(static_cast<GLuint>(texture.name), &sampled));
        // The figure reported is the first differing byte's index plus one, so that a difference
        // at byte 0 does not read as the expected 0.
        expectEqual("sampled texels match what was written", 0,
                    sampled == texture.shown ? 0 : static_cast<long>(firstDifference(sampled, texture.shown)) + 1);
    }

    static size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        return i;
    }

    std::vector<Texture> live_;  // creation order, as the registry; find() takes the oldest
    std::vector<int> staleNames_;
    std::vector<std::pair<int, std::string>> expectedLogs_;
    Faults faults_;
    // Runs over the whole input, like the host's lock and unlock counts it is set against.
    int failedLocks_ = 0;
};

}  // namespace

// A new Model for each input resets the host, so a failing input can be replayed alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    Model model;
    model.run(input);
    return 0;
}
