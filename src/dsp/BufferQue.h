#pragma once

#include <array>
#include <atomic>
#include <thread>

namespace pallvenor
{
/** A queue of buffers that one thread publishes into and other threads read, with neither side
    taking a lock or allocating: the publisher fills a free buffer and puts it at the head of the
    queue; a reader pins the head while it copies from it, and the publisher never refills a
    pinned buffer or the head. The head is always the newest buffer published.

    Built for one audio thread handing its blocks to the audio threads of other instances. When
    every buffer is the head or pinned, the publisher gets none and its block is dropped (the
    previous head stays), it never waits. prepare() and release() wait for readers to let go, and
    their caller keeps the publisher out (the element holds its processing locks around both). */
template <typename Buffer, int numBuffers = 4>
class BufferQue
{
    static_assert (numBuffers >= 2, "the head and one buffer to fill");

    struct Slot
    {
        Buffer buffer;
        std::atomic<int> readers { 0 };
    };

public:
    /** A pinned head buffer: valid (and unchanged) while the reader lives, empty when nothing
        was published. */
    class Reader
    {
    public:
        Reader() noexcept = default;
        Reader (Reader&& other) noexcept : slot (other.slot) { other.slot = nullptr; }
        Reader& operator= (Reader&&) = delete;
        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;
        ~Reader()
        {
            if (slot != nullptr)
                slot->readers.fetch_sub (1, std::memory_order_release);
        }

        explicit operator bool() const noexcept { return slot != nullptr; }
        const Buffer* get() const noexcept { return slot != nullptr ? &slot->buffer : nullptr; }
        const Buffer* operator->() const noexcept { return get(); }
        const Buffer& operator*() const noexcept { return slot->buffer; }

    private:
        friend class BufferQue;
        explicit Reader (Slot* pinned) noexcept : slot (pinned) {}
        Slot* slot = nullptr;
    };

    BufferQue() = default;
    BufferQue (const BufferQue&) = delete;
    BufferQue& operator= (const BufferQue&) = delete;

    /** Message thread, publisher kept out: empties the queue and gives every buffer room for
        maxFrames, so that publishing blocks up to that length never allocates. */
    void prepare (int maxFrames)
    {
        emptyAndWaitForReaders();

        for (auto& s : slots)
        {
            s.buffer.setSize (maxFrames);
            s.buffer.setSize (0);
        }
    }

    /** Message thread, publisher kept out: empties the queue and frees every buffer. */
    void release()
    {
        emptyAndWaitForReaders();

        for (auto& s : slots)
        {
            Buffer empty;
            s.buffer.swapWith (empty);
        }
    }

    /** Publisher: nothing is published any more (readers still copying finish undisturbed). */
    void clear() noexcept { head.store (-1, std::memory_order_seq_cst); }

    /** Publisher: a buffer that no reader holds and that is not the head, to be filled and then
        published; null when there is none. */
    Buffer* beginWrite() noexcept
    {
        const int current = head.load (std::memory_order_relaxed); // only the publisher stores it

        for (int i = 0; i < numBuffers; ++i)
            if (i != current && slots[(size_t) i].readers.load (std::memory_order_seq_cst) == 0)
            {
                writing = i;
                return &slots[(size_t) i].buffer;
            }

        writing = -1;
        return nullptr;
    }

    /** Publisher: puts the buffer beginWrite() answered at the head. */
    void publish() noexcept
    {
        if (writing < 0)
            return;

        head.store (writing, std::memory_order_seq_cst);
        writing = -1;
    }

    /** Any thread: whether a buffer is published. */
    bool hasPublishedBuffer() const noexcept { return head.load (std::memory_order_acquire) >= 0; }

    /** Any thread, never waits: the head buffer, pinned for as long as the answer lives; empty
        when nothing is published. */
    Reader getPublishedBuffer() const noexcept
    {
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            const int h = head.load (std::memory_order_seq_cst);

            if (h < 0)
                return {};

            auto& s = slots[(size_t) h];
            s.readers.fetch_add (1, std::memory_order_seq_cst);

            // Still the head after the pin: the publisher, which never fills the head or a
            // pinned buffer, has seen the pin before it could pick this buffer again.
            if (head.load (std::memory_order_seq_cst) == h)
                return Reader (&s);

            s.readers.fetch_sub (1, std::memory_order_release);
        }

        return {}; // the publisher moved on under us every time: nothing this block
    }

private:
    void emptyAndWaitForReaders()
    {
        clear();
        writing = -1;

        for (auto& s : slots)
            while (s.readers.load (std::memory_order_acquire) != 0)
                std::this_thread::yield();
    }

    // The readers change only the pin counts; the buffers belong to the publisher whenever
    // they are unpinned and not the head.
    mutable std::array<Slot, (size_t) numBuffers> slots;
    std::atomic<int> head { -1 };
    int writing = -1;
};
} // namespace pallvenor
