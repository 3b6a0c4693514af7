#pragma once

#include "dsp/SSE2Buffer.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace pallvenor
{
/** The most recent input frames of one EQ instance, published on its audio thread so that bands
    of other instances can take them as their side chain.

    Writer and readers run on different audio threads. They share one spin lock that each holds
    only for one block copy: the owner waits at most for a reader's copy, a reader never waits (it
    tries the lock and falls back to its own input). Storage is swapped in under the lock, never
    allocated there, so no audio thread ever waits on an allocation. */
class SideChainSource
{
public:
    SideChainSource() = default;

    /** Message thread: sizes the ring for blocks of up to maxFrames at the given rate and forgets
        what was published before. */
    void prepare (int maxFrames, double sampleRate);

    /** Message thread: frees the storage; readers then find nothing to copy. */
    void release();

    /** Owner's audio thread: appends a block; a block longer than the ring keeps its tail. Once
        idleAfterFrames frames went by without a reader, publishing stops until one asks again. */
    void publish (const pair* frames, int numFrames) noexcept;

    /** Frames published without anyone reading, after which an unread source costs its owner a
        load per block. */
    static constexpr int idleAfterFrames = 1 << 18;

    /** Reader's audio thread: copies the newest numFrames frames into dest when the source runs at
        the reader's rate and has published that many; false (dest untouched) otherwise, also while
        the owner is mid-copy, and for the first ask after the source stopped publishing for want of
        readers (what it holds is old). */
    bool copyLatest (pair* dest, int numFrames, double readerSampleRate) const noexcept;

    double getSampleRate() const noexcept;

private:
    mutable juce::SpinLock lock;
    SSE2Buffer ring;
    int capacity = 0;
    int writePosition = 0;
    int filled = 0;
    double rate = 0.0;
    mutable std::atomic<int> unreadFrames { 0 };
    mutable std::atomic<bool> restart { false };

    JUCE_DECLARE_NON_COPYABLE (SideChainSource)
};

/** Where a band finds the side chain another instance publishes under a name. */
class SideChainReader
{
public:
    virtual ~SideChainReader() = default;
    /** Copies up to numFrames frames of the side chain published under name into dest, under the
        publisher's lock; answers the frames copied, 0 when there is no such publisher. Audio thread. */
    virtual int readPublishedSideChain (const juce::String& name, pair* dest, int numFrames) noexcept = 0;
};

/** Which side chain a band reads: the host's side-chain pairs (external set; none given means
    there are none), else the one published under name when a reader is given. */
struct SideChainRoute
{
    bool external = false;
    const SSE2Buffer* externalPairs = nullptr;
    SideChainReader* reader = nullptr;
    const juce::String* name = nullptr;
};

/** A band's side chain for n frames into out: as many frames as the route's source gives, the
    band's own input for the rest. Answers how many leading frames came from the route's source. */
int readSideChain (const SideChainRoute& route, const pair* own, pair* out, int n) noexcept;
} // namespace pallvenor
