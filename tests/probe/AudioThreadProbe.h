#pragma once

// Counts, on the threads that switch it on, what a real-time thread must never do: take or give
// back heap memory (every form of operator new and delete, the malloc family) and post a message
// to the JUCE message thread. Linked only into checks; it replaces the process's allocation
// functions.
//
// How each count is taken, by build:
//   operator new / delete  replaced in every build.
//   malloc family          plain builds replace malloc, calloc, realloc, posix_memalign,
//                          aligned_alloc, memalign, valloc and free (forwarding to glibc);
//                          sanitizer builds keep the sanitizer's allocator and count through its
//                          allocation hooks, which see every block, those behind new included.
//   message posts          the link wraps JUCE's posting entry points (MessageBase::post,
//                          AsyncUpdater::triggerAsyncUpdate, ChangeBroadcaster::sendChangeMessage,
//                          MessageManager::callAsync, MessageListener::postMessage,
//                          ActionBroadcaster::sendActionMessage, Value::ValueSource::
//                          sendChangeMessage) for every caller outside
//                          juce_events itself; plain builds also count write() calls, which is
//                          how JUCE's Linux message queue wakes the message thread, so posts from
//                          inside a plug-in's own copy of JUCE are seen too.

#include <cstdint>
#include <string>

namespace pallvenor::probe
{
struct Counts
{
    std::int64_t news = 0, deletes = 0;
    std::int64_t allocations = 0, releases = 0; // the malloc family (or every allocator block)
    std::int64_t posts = 0, writes = 0;
    // Bytes of the blocks taken and given back (what the allocator reports for each block); not
    // part of total(), which counts calls.
    std::int64_t bytesTaken = 0, bytesGiven = 0;

    std::int64_t total() const noexcept { return news + deletes + allocations + releases + posts + writes; }
    /** What the counted work still holds of what it took. */
    std::int64_t bytesHeld() const noexcept { return bytesTaken - bytesGiven; }
    Counts operator- (const Counts& other) const noexcept;
    Counts operator+ (const Counts& other) const noexcept;
    std::string describe() const;
};

/** Everything counted so far, on every thread that counted. */
Counts read() noexcept;

/** Counting on for the calling thread while it lives. */
class CountingScope
{
public:
    CountingScope() noexcept;
    ~CountingScope();
    CountingScope (const CountingScope&) = delete;
    CountingScope& operator= (const CountingScope&) = delete;

private:
    bool wasCounting;
};

bool isCountingOnThisThread() noexcept;

/** Which counts this build takes. */
bool countsMallocFamily() noexcept;
bool countsWrites() noexcept;
bool countsPosts() noexcept;
/** Bytes are tallied in every build but the thread sanitizer's, whose hooks miss aligned blocks. */
bool countsBytes() noexcept;
} // namespace pallvenor::probe
