/* Emulated thread-local storage, as the toolchain's runtime gives each module
 * below API 29: clang turns each thread_local into a control block and calls
 * __emutls_get_address for this thread's copy. The device check links it in
 * as the platform's own build links its runtime's; it calls only what the C
 * library exports. */
#include <pthread.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

/* As clang emits it: the variable's size and alignment, an index given on
 * first use, and its initial value (null for zero). */
struct emutls_control {
    size_t size;
    size_t align;
    size_t index;
    const void* initial;
};

/* Per thread: slots[0] is the slot count, slots[i] variable i's copy. */
static pthread_key_t key;
static pthread_once_t once = PTHREAD_ONCE_INIT;
static pthread_mutex_t index_lock = PTHREAD_MUTEX_INITIALIZER;
static size_t last_index;

static void free_copies(void* value) {
    void** slots = value;
    for (size_t i = 1; i < (size_t)slots[0]; ++i) free(slots[i]);
    free(slots);
}

static void make_key(void) {
    if (pthread_key_create(&key, free_copies) != 0) abort();
}

static size_t index_of(struct emutls_control* control) {
    size_t index = __atomic_load_n(&control->index, __ATOMIC_ACQUIRE);
    if (index != 0) return index;
    pthread_mutex_lock(&index_lock);
    index = control->index;
    if (index == 0) {
        index = ++last_index;
        __atomic_store_n(&control->index, index, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&index_lock);
    return index;
}

static void** slots_holding(size_t index) {
    void** slots = pthread_getspecific(key);
    size_t count = slots == NULL ? 0 : (size_t)slots[0];
    if (index < count) return slots;
    size_t grown = index + 16;
    void** larger = realloc(slots, grown * sizeof(void*));
    if (larger == NULL) abort();
    memset(larger + count, 0, (grown - count) * sizeof(void*));
    larger[0] = (void*)grown;
    pthread_setspecific(key, larger);
    return larger;
}

void* __emutls_get_address(struct emutls_control* control) {
    pthread_once(&once, make_key);
    size_t index = index_of(control);
    void** slots = slots_holding(index);
    if (slots[index] == NULL) {
        void* copy = NULL;
        size_t align = control->align < sizeof(void*) ? sizeof(void*) : control->align;
        if (posix_memalign(&copy, align, control->size) != 0) abort();
        if (control->initial != NULL) memcpy(copy, control->initial, control->size);
        else memset(copy, 0, control->size);
        slots[index] = copy;
    }
    return slots[index];
}
