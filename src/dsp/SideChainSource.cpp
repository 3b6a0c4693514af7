/*
 * Passes one instance's recent input to others through a ring guarded by a spin lock. Publishing
 * appends at writePosition and reading counts back from it, with filled limiting how far back a
 * reader may go. Outside the lock, unreadFrames links both ends: the owner raises it, a reader
 * zeroes it, and above idleAfterFrames the owner returns early. A band's block is then built from
 * whichever source its route selects.
 */
#include "dsp/SideChainSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pallvenor
{
void SideChainSource::prepare (int maxFrames, double sampleRate)
{
    // Two blocks: a reader running before the owner in the host's order still finds a whole one.
    const int newCapacity = juce::jmax (1, maxFrames) * 2;
    // Declared before the lock and so destroyed after it: the old storage that swapWith leaves
    // here is freed once the lock is released.
    SSE2Buffer fresh (newCapacity);

    const juce::SpinLock::ScopedLockType sl (lock);
    ring.swapWith (fresh);
    capacity = newCapacity;
    writePosition = 0;
    filled = 0;
    rate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 0.0;
}

void SideChainSource::release()
{
    SSE2Buffer empty;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        ring.swapWith (empty);
        capacity = 0;
        writePosition = 0;
        filled = 0;
    }
}

void SideChainSource::publish (const pair* frames, int numFrames) noexcept
{
    if (frames == nullptr || numFrames <= 0)
        return;

    if (unreadFrames.load() > idleAfterFrames)
        return;

    // Adding at most idleAfterFrames to a count not above it keeps the sum within 2 * 262144 =
    // 524288, so the int cannot overflow.
    unreadFrames.fetch_add (std::min (numFrames, idleAfterFrames));

    const juce::SpinLock::ScopedLockType sl (lock);

    if (capacity <= 0)
        return;

    // back from a stretch without readers: the ring's frames are old
    if (restart.exchange (false))
        filled = 0;

    if (numFrames > capacity)
    {
        frames += numFrames - capacity;
        numFrames = capacity;
    }

    auto* data = ring.getData();
    // A block crossing the end is split: with capacity 1024 and writePosition 900, 256 frames go
    // as 124 at the end and 132 at the front, and writePosition becomes 132.
    const int first = std::min (numFrames, capacity - writePosition);
    std::memcpy (data + writePosition, frames, sizeof (pair) * (size_t) first);
    std::memcpy (data, frames + first, sizeof (pair) * (size_t) (numFrames - first));

    writePosition = (writePosition + numFrames) % capacity;
    filled = std::min (capacity, filled + numFrames);
}

bool SideChainSource::copyLatest (pair* dest, int numFrames, double readerSampleRate) const noexcept
{
    if (dest == nullptr || numFrames <= 0)
        return false;

    // The flag is raised before the count falls, so the owner's next publish sees both.
    if (unreadFrames.load() > idleAfterFrames)
    {
        restart.store (true);
        unreadFrames.store (0);
        return false;
    }
    unreadFrames.store (0);

    const juce::SpinLock::ScopedTryLockType sl (lock);

    if (! sl.isLocked() || numFrames > filled || rate <= 0.0 || rate != readerSampleRate)
        return false;

    const auto* data = ring.getData();
    // Adding capacity keeps the dividend from going negative, as numFrames is at most filled:
    // capacity 1024, writePosition 100 and 256 frames start at 868.
    const int start = (writePosition - numFrames + capacity) % capacity;
    const int first = std::min (numFrames, capacity - start);
    std::memcpy (dest, data + start, sizeof (pair) * (size_t) first);
    std::memcpy (dest + first, data, sizeof (pair) * (size_t) (numFrames - first));
    return true;
}

double SideChainSource::getSampleRate() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return rate;
}

int readSideChain (const SideChainRoute& route, const pair* own, pair* out, int n) noexcept
{
    int copied = 0;

    if (route.external)
    {
        if (auto* ext = route.externalPairs)
        {
            copied = std::min (n, ext->getSize());
            std::copy (ext->getData(), ext->getData() + copied, out);
        }
    }
    else if (route.reader != nullptr && route.name != nullptr)
    {
        // The clamp keeps the fill below within n frames whatever the reader answers.
        copied = juce::jlimit (0, n, route.reader->readPublishedSideChain (*route.name, out, n));
    }

    std::copy (own + copied, own + n, out + copied);
    return copied;
}
} // namespace pallvenor
