#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

namespace pallvenor
{
/** A small value published by one thread at a time and read whole by others.

    Parameter changes recalculate designs on whichever thread made them, while the audio
    thread reads the result once per block. A reader never sees half of one set and half of
    another; tryLoad never waits, so the audio thread can keep its previous copy when a write
    is in flight. */
template <typename T>
class SeqLocked
{
    static_assert (std::is_trivially_copyable_v<T>, "published values are copied as words");
    static_assert (sizeof (T) % sizeof (std::uint64_t) == 0, "published values are whole words");
    static constexpr int numWords = int (sizeof (T) / sizeof (std::uint64_t));

public:
    SeqLocked() noexcept : SeqLocked (T {}) {}
    explicit SeqLocked (const T& initial) noexcept { store (initial); }

    SeqLocked (const SeqLocked&) = delete;
    SeqLocked& operator= (const SeqLocked&) = delete;

    void store (const T& value) noexcept
    {
        // Concurrent writers (an editor drag and host automation) take turns; a turn is a few stores.
        for (int spins = 0; writing.test_and_set (std::memory_order_acquire); ++spins)
            if (spins > 64)
                std::this_thread::yield();

        std::uint64_t w[numWords];
        std::memcpy (w, &value, sizeof (T));
        const auto s = sequence.load (std::memory_order_relaxed);
        sequence.store (s + 1, std::memory_order_relaxed);
        // Release on every word keeps the odd sequence ahead of it (no fences: the thread
        // sanitizer does not model them, and on x86 these are plain stores anyway).
        for (int i = 0; i < numWords; ++i)
            words[i].store (w[i], std::memory_order_release);
        sequence.store (s + 2, std::memory_order_release);
        writing.clear (std::memory_order_release);
    }

    /** Copies the newest complete value into out; false (out untouched) while a write is in flight. */
    bool tryLoad (T& out) const noexcept
    {
        std::uint32_t sequenceCopied = 0;
        return tryCopy (out, sequenceCopied);
    }

    /** A sequence no complete value has: what a reader that has seen none holds. */
    static constexpr std::uint32_t noneSeen = 1;

    /** tryLoad for a reader that keeps its copy: seen is the sequence of the value it holds
        (noneSeen at first); while that is still the newest, nothing is copied. */
    bool tryLoadNewer (T& out, std::uint32_t& seen) const noexcept
    {
        if ((seen & 1u) == 0 && sequence.load (std::memory_order_acquire) == seen)
            return true;

        return tryCopy (out, seen);
    }

    /** Waits for a complete value; for threads that may wait (never the audio thread). */
    T load() const noexcept
    {
        T value;
        while (! tryLoad (value))
            std::this_thread::yield();
        return value;
    }

private:
    /** The newest complete value into out and its sequence into copied; both untouched while a
        write is in flight. */
    bool tryCopy (T& out, std::uint32_t& copied) const noexcept
    {
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            const auto s1 = sequence.load (std::memory_order_acquire);
            if ((s1 & 1u) != 0)
                continue;

            std::uint64_t w[numWords];
            for (int i = 0; i < numWords; ++i)
                w[i] = words[i].load (std::memory_order_acquire);

            if (sequence.load (std::memory_order_relaxed) == s1)
            {
                std::memcpy (&out, w, sizeof (T));
                copied = s1;
                return true;
            }
        }
        return false;
    }

    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic_flag writing = ATOMIC_FLAG_INIT;
    std::atomic<std::uint64_t> words[numWords] {};
};
} // namespace pallvenor
