/*
 * Intercepts allocation, release, posting and write calls, counts them when the calling thread has
 * counting switched on, and hands them to the real implementation. The flag is per thread, while
 * the totals are process-wide atomics that only grow, so a caller measures work by subtracting a
 * read() taken before it from one taken after. Plain builds define the malloc family here on top
 * of glibc's internal entry points; sanitizer builds count through hooks instead. Operator new and
 * delete sit on rawAlloc, rawAligned and rawFree, which each of the two builds supplies in its own
 * way.
 */
#include "AudioThreadProbe.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <malloc.h>
#include <new>
#include <unistd.h>
#include <sys/syscall.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // Defined as 1 or 0 in every build, so that it works both in #if and as a value in
 // countsWrites().
 #define PALLVENOR_PROBE_SANITIZED 1
#else
 #define PALLVENOR_PROBE_SANITIZED 0
#endif

#if defined(__SANITIZE_THREAD__)
 #define PALLVENOR_PROBE_SANITIZED_THREAD 1
#else
 #define PALLVENOR_PROBE_SANITIZED_THREAD 0
#endif

namespace pallvenor::probe
{
// Declared ahead of the unnamed namespace because bump() calls it; the definition further down
// depends on the build.
void printTrace (const char* what) noexcept;

namespace
{
// initial-exec: reading the flag never allocates, not even inside malloc on a fresh thread
__attribute__ ((tls_model ("initial-exec"))) thread_local bool counting = false;

std::atomic<std::int64_t> newCount { 0 }, deleteCount { 0 }, allocationCount { 0 }, releaseCount { 0 },
                          postCount { 0 }, writeCount { 0 }, bytesTakenCount { 0 }, bytesGivenCount { 0 };

// Set while this thread prints a trace, so that a counted call made by the printing cannot start
// another trace.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool tracing = false;

// PALLVENOR_PROBE_TRACE=1 prints where each counted call came from, to find the culprit.
bool traceWanted() noexcept
{
    // The environment is read once, on the first counted call; later changes to the variable have
    // no effect. Only the first character is compared.
    static const bool wanted = [] { const char* v = std::getenv ("PALLVENOR_PROBE_TRACE"); return v != nullptr && *v == '1'; }();
    return wanted;
}

inline void bump (std::atomic<std::int64_t>& c, const char* what) noexcept
{
    if (! counting)
        return;

    // Relaxed order is enough for a plain total: no other data is published through it.
    c.fetch_add (1, std::memory_order_relaxed);

    if (! tracing && traceWanted())
    {
        tracing = true;
        const bool was = counting;
        // Printing may itself allocate or write, and those calls come back through the functions
        // below. With the flag off they leave the totals alone.
        counting = false;
        printTrace (what);
        counting = was;
        tracing = false;
    }
}

// Adds bytes without tracing, since the call that moved them has already gone through bump().
inline void tally (std::atomic<std::int64_t>& c, std::size_t n) noexcept
{
    if (counting)
        c.fetch_add ((std::int64_t) n, std::memory_order_relaxed);
}
} // namespace

// Field by field, later minus earlier. The byte fields are included although total() leaves them
// out.
Counts Counts::operator- (const Counts& o) const noexcept
{
    Counts d;
    d.news = news - o.news;
    d.deletes = deletes - o.deletes;
    d.allocations = allocations - o.allocations;
    d.releases = releases - o.releases;
    d.posts = posts - o.posts;
    d.writes = writes - o.writes;
    d.bytesTaken = bytesTaken - o.bytesTaken;
    d.bytesGiven = bytesGiven - o.bytesGiven;
    return d;
}

Counts Counts::operator+ (const Counts& o) const noexcept
{
    Counts z;
    // a + b is computed as a - (0 - b): 5 and 3 give 5 - (0 - 3) = 8. A new field therefore has to
    // be handled in operator- only.
    return *this - (z - o);
}

std::string Counts::describe() const
{
    // Lists the six call counts that total() adds up, not the bytes. Building the string
    // allocates, so calling this while counting changes the totals.
    return "new " + std::to_string (news) + ", delete " + std::to_string (deletes) + ", malloc "
         + std::to_string (allocations) + ", free " + std::to_string (releases) + ", posts "
         + std::to_string (posts) + ", writes " + std::to_string (writes);
}

// The totals are loaded one after another, so the result is no single snapshot if another thread
// is counting meanwhile.
Counts read() noexcept
{
    Counts c;
    c.news = newCount.load();
    c.deletes = deleteCount.load();
    c.allocations = allocationCount.load();
    c.releases = releaseCount.load();
    c.posts = postCount.load();
    c.writes = writeCount.load();
    c.bytesTaken = bytesTakenCount.load();
    c.bytesGiven = bytesGivenCount.load();
    return c;
}

// The earlier flag is remembered so that scopes can nest: leaving an inner scope keeps the outer
// one counting. Both ends act on the flag of the thread that runs them, so a scope must end on the
// thread that began it.
CountingScope::CountingScope() noexcept : wasCounting (counting) { counting = true; }
CountingScope::~CountingScope() { counting = wasCounting; }

bool isCountingOnThisThread() noexcept { return counting; }
bool countsMallocFamily() noexcept { return true; }
bool countsWrites() noexcept { return ! PALLVENOR_PROBE_SANITIZED; }
bool countsPosts() noexcept { return true; }
bool countsBytes() noexcept { return ! PALLVENOR_PROBE_SANITIZED_THREAD; }

// Entry points for the forwarding functions below.
void countNew() noexcept      { bump (newCount, "new"); }
void countDelete() noexcept   { bump (deleteCount, "delete"); }
void countAlloc() noexcept    { bump (allocationCount, "malloc"); }
void countRelease() noexcept  { bump (releaseCount, "free"); }
void countPost() noexcept     { bump (postCount, "post"); }
void countWrite() noexcept    { bump (writeCount, "write"); }
void countTaken (std::size_t n) noexcept { tally (bytesTakenCount, n); }
void countGiven (std::size_t n) noexcept { tally (bytesGivenCount, n); }
} // namespace pallvenor::probe

using namespace pallvenor::probe;

//==============================================================================
#if PALLVENOR_PROBE_SANITIZED
extern "C" void __sanitizer_print_stack_trace();
void pallvenor::probe::printTrace (const char* what) noexcept
{
    std::fprintf (stderr, "audio-thread probe: %s at\n", what);
    __sanitizer_print_stack_trace();
}
#else
void pallvenor::probe::printTrace (const char* what) noexcept
{
    std::fprintf (stderr, "audio-thread probe: %s at\n", what);
    // At most 48 frames are printed. backtrace_symbols_fd writes straight to descriptor 2 (stderr)
    // instead of returning an allocated array of strings.
    void* frames[48];
    backtrace_symbols_fd (frames, backtrace (frames, 48), 2);
}
#endif

//==============================================================================
// The malloc family.
#if PALLVENOR_PROBE_SANITIZED
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size (const volatile void*);
namespace
{
void allocatorTook (const volatile void*, std::size_t n)
{
    countAlloc();
    countTaken (n);
}

// The hook runs before the block is given back, so its size can still be asked.
void allocatorFreed (const volatile void* p)
{
    // free (nullptr) is legal and gives nothing back, so it is not counted.
    if (p == nullptr)
        return;
    countRelease();
    // countGiven() checks the flag too; testing it here spares the size lookup on threads that are
    // not counting.
    if (isCountingOnThisThread())
        countGiven (__sanitizer_get_allocated_size (p));
}

// The value is unused: initialising it installs the hooks during static initialisation, so blocks
// taken earlier go uncounted.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (allocatorTook, allocatorFreed);

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer runs no hooks for aligned blocks: the link wraps these (see the CMake file).
extern "C"
{
int __real_posix_memalign (void**, std::size_t, std::size_t);
void* __real_aligned_alloc (std::size_t, std::size_t);
void* __real_memalign (std::size_t, std::size_t);

// Calls to posix_memalign arrive here through the linker's wrapping, and the __real_ name reaches
// the sanitizer's own function. Only the call is counted, not its bytes.
int __wrap_posix_memalign (void** out, std::size_t alignment, std::size_t n)
{
    countAlloc();
    return __real_posix_memalign (out, alignment, n);
}

void* __wrap_aligned_alloc (std::size_t alignment, std::size_t n)
{
    countAlloc();
    return __real_aligned_alloc (alignment, n);
}

void* __wrap_memalign (std::size_t alignment, std::size_t n)
{
    countAlloc();
    return __real_memalign (alignment, n);
}
}
#endif

void* rawAlloc (std::size_t n) noexcept { return std::malloc (n); }
void rawFree (void* p) noexcept { std::free (p); }
void* rawAligned (std::size_t a, std::size_t n) noexcept
{
    void* p = nullptr;
    // posix_memalign reports failure by its return code; turning that into null lets callers treat
    // it like a failed malloc.
    return posix_memalign (&p, a, n) == 0 ? p : nullptr;
}
} // namespace
#else
extern "C"
{
// glibc's own entry points. Calling malloc or free from the replacements below would re-enter them
// without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
// Sizes as glibc keeps them: a block's usable size, the same when it is taken and given back.
void* took (void* p) noexcept
{
    if (p != nullptr && isCountingOnThisThread())
        countTaken (malloc_usable_size (p));
    return p;
}

// Must run before the block is released or resized, because the size is read from the live block.
void giving (void* p) noexcept
{
    if (p != nullptr && isCountingOnThisThread())
        countGiven (malloc_usable_size (p));
}
} // namespace

extern "C"
{
void* malloc (std::size_t n)
{
    countAlloc();
    return took (__libc_malloc (n));
}

void* calloc (std::size_t count, std::size_t n)
{
    countAlloc();
    // The multiplication count * n is left to glibc, which checks it for overflow.
    return took (__libc_calloc (count, n));
}

// Counts as one malloc and no free. In bytes, the old block is given and the new one taken:
// growing from 24 usable bytes to 40 adds 24 and 40, a net 16.
void* realloc (void* p, std::size_t n)
{
    countAlloc();
    giving (p);
    return took (__libc_realloc (p, n));
}

void free (void* p)
{
    if (p != nullptr)
        countRelease();
    giving (p);
    __libc_free (p);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t n)
{
    countAlloc();
    // The alignment must be a power of two no smaller than a pointer: 24 & 23 is 16, so 24 is
    // refused, while 32 & 31 is 0 and passes. The call has been counted either way, and *out is
    // written only on success.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = took (__libc_memalign (alignment, n));
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

void* aligned_alloc (std::size_t alignment, std::size_t n)
{
    countAlloc();
    return took (__libc_memalign (alignment, n));
}

void* memalign (std::size_t alignment, std::size_t n)
{
    countAlloc();
    return took (__libc_memalign (alignment, n));
}

void* valloc (std::size_t n)
{
    countAlloc();
    return took (__libc_memalign ((std::size_t) sysconf (_SC_PAGESIZE), n));
}

// JUCE's Linux message queue wakes the message thread by writing a byte to a socket.
ssize_t write (int fd, const void* data, std::size_t n)
{
    countWrite();
    // Goes to the kernel directly, since calling write() would land here again. Like write(),
    // syscall returns -1 and sets errno on failure.
    return syscall (SYS_write, fd, data, n);
}
}

namespace
{
// Bypasses the malloc above, so in plain builds a new counts as a new and not also as a malloc,
// while its bytes are still tallied.
void* rawAlloc (std::size_t n) noexcept { return took (__libc_malloc (n)); }
void rawFree (void* p) noexcept
{
    giving (p);
    __libc_free (p);
}
void* rawAligned (std::size_t a, std::size_t n) noexcept { return took (__libc_memalign (a, n)); }
} // namespace
#endif

//==============================================================================
// Every form of operator new and delete.
namespace
{
void* takeOrThrow (std::size_t n)
{
    countNew();
    // A zero-size new must still return a non-null pointer, so it asks for one byte.
    if (void* p = rawAlloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void* takeAlignedOrThrow (std::size_t n, std::align_val_t a)
{
    countNew();
    // posix_memalign, used in sanitizer builds, refuses alignments below a pointer's size, so
    // smaller ones are raised: 4 becomes 8 on a 64-bit system.
    const auto alignment = std::max ((std::size_t) a, sizeof (void*));
    if (void* p = rawAligned (alignment, n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

// One path serves every form of delete, because plain and aligned blocks alike are released by
// free. Deleting null is legal and not counted.
void give (void* p) noexcept
{
    if (p == nullptr)
        return;
    countDelete();
    rawFree (p);
}
} // namespace

void* operator new (std::size_t n) { return takeOrThrow (n); }
void* operator new[] (std::size_t n) { return takeOrThrow (n); }
// The nothrow forms call rawAlloc or rawAligned themselves and return null on failure; an
// exception from takeOrThrow would end the program at noexcept.
void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    countNew();
    return rawAlloc (n == 0 ? 1 : n);
}
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept
{
    countNew();
    return rawAlloc (n == 0 ? 1 : n);
}
void* operator new (std::size_t n, std::align_val_t a) { return takeAlignedOrThrow (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return takeAlignedOrThrow (n, a); }
void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    countNew();
    return rawAligned (std::max ((std::size_t) a, sizeof (void*)), n == 0 ? 1 : n);
}
void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    countNew();
    return rawAligned (std::max ((std::size_t) a, sizeof (void*)), n == 0 ? 1 : n);
}

void operator delete (void* p) noexcept { give (p); }
void operator delete[] (void* p) noexcept { give (p); }
// The size and alignment arguments are ignored here and below: the allocator knows its own blocks.
void operator delete (void* p, std::size_t) noexcept { give (p); }
void operator delete[] (void* p, std::size_t) noexcept { give (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { give (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { give (p); }
void operator delete (void* p, std::align_val_t) noexcept { give (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { give (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { give (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { give (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { give (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { give (p); }

//==============================================================================
// JUCE's posting entry points, wrapped at link time (see the probe's CMake file). Member functions
// take the object first; an argument of class type travels as a pointer to it.
extern "C"
{
// These mangled names carry no return type, so the linker cannot notice a mismatch. Each
// declaration must agree with JUCE's by hand, including the bool passed back.
bool __real__ZN4juce14MessageManager11MessageBase4postEv (void*);
bool __wrap__ZN4juce14MessageManager11MessageBase4postEv (void* self)
{
    countPost();
    return __real__ZN4juce14MessageManager11MessageBase4postEv (self);
}

void __real__ZN4juce12AsyncUpdater18triggerAsyncUpdateEv (void*);
void __wrap__ZN4juce12AsyncUpdater18triggerAsyncUpdateEv (void* self)
{
    // Counts the call itself, so triggering again while an update is pending counts again.
    countPost();
    __real__ZN4juce12AsyncUpdater18triggerAsyncUpdateEv (self);
}

void __real__ZN4juce17ChangeBroadcaster17sendChangeMessageEv (void*);
void __wrap__ZN4juce17ChangeBroadcaster17sendChangeMessageEv (void* self)
{
    countPost();
    __real__ZN4juce17ChangeBroadcaster17sendChangeMessageEv (self);
}

bool __real__ZN4juce14MessageManager9callAsyncESt8functionIFvvEE (void*);
bool __wrap__ZN4juce14MessageManager9callAsyncESt8functionIFvvEE (void* function)
{
    countPost();
    // The pointer goes on untouched; copying the std::function here could allocate and disturb the
    // counts.
    return __real__ZN4juce14MessageManager9callAsyncESt8functionIFvvEE (function);
}

void __real__ZNK4juce15MessageListener11postMessageEPNS_7MessageE (const void*, void*);
void __wrap__ZNK4juce15MessageListener11postMessageEPNS_7MessageE (const void* self, void* message)
{
    countPost();
    // The message is neither read nor freed here, so its ownership is exactly what JUCE's function
    // makes of it.
    __real__ZNK4juce15MessageListener11postMessageEPNS_7MessageE (self, message);
}

void __real__ZNK4juce17ActionBroadcaster17sendActionMessageERKNS_6StringE (const void*, const void*);
void __wrap__ZNK4juce17ActionBroadcaster17sendActionMessageERKNS_6StringE (const void* self, const void* text)
{
    countPost();
    __real__ZNK4juce17ActionBroadcaster17sendActionMessageERKNS_6StringE (self, text);
}
}

extern "C"
{
void __real__ZN4juce5Value11ValueSource17sendChangeMessageEb (void*, bool);
void __wrap__ZN4juce5Value11ValueSource17sendChangeMessageEb (void* self, bool synchronous)
{
    // Counted whatever the flag says, so a synchronous change also shows up as a post.
    countPost();
    __real__ZN4juce5Value11ValueSource17sendChangeMessageEb (self, synchronous);
}
}
