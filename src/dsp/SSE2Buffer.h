#pragma once

#include <emmintrin.h>

#include <cstddef>

namespace pallvenor
{
/** One stereo frame: two doubles handled by one SSE2 instruction.
    Lane 0 holds the right channel (the second of a stereo pair), lane 1 the left one;
    a mono signal fills both lanes. GCC's vector extensions give +, -, * and / on it. */
using pair = __m128d;

inline pair makePair (double left, double right) noexcept { return _mm_set_pd (left, right); }
inline pair splat (double v) noexcept                     { return _mm_set1_pd (v); }
inline double leftOf (pair p) noexcept                    { return p[1]; }
inline double rightOf (pair p) noexcept                   { return p[0]; }

/** Shared pair constants. */
namespace pairs
{
inline const pair one       = splat (1.0);
inline const pair half      = splat (0.5);
inline const pair two       = splat (2.0);
inline const pair sqrt2     = splat (1.4142135623730951);
inline const pair halfSqrt2 = splat (0.7071067811865476);
inline const pair levelFloor = splat (1e-200);

/** x where it is finite, 0 where it is NaN or infinite (x - x is NaN exactly then). */
inline pair finiteOrZero (pair x) noexcept
{
    const pair d = x - x;
    return _mm_and_pd (x, _mm_cmpord_pd (d, d));
}

inline bool isFinite (pair p) noexcept
{
    const pair d = p - p;
    return _mm_movemask_pd (_mm_cmpord_pd (d, d)) == 3;
}
} // namespace pairs

/** A growable buffer of pairs, aligned to 64 bytes. It never shrinks: setSize below the
    capacity keeps the storage, so steady-state processing never allocates. */
class SSE2Buffer
{
public:
    SSE2Buffer() noexcept = default;
    explicit SSE2Buffer (int n) { setSize (n); clear(); }
    virtual ~SSE2Buffer();

    SSE2Buffer (const SSE2Buffer&) = delete;
    SSE2Buffer& operator= (const SSE2Buffer&) = delete;

    /** Grows the storage when n exceeds the capacity (contents are then not kept), then size = n. */
    void setSize (int n);
    /** Sets all frames in use to {0, 0}. */
    void clear() noexcept;
    void swapWith (SSE2Buffer& other) noexcept;
    /** Gives the storage back: size and capacity 0. Never while another thread reads the frames. */
    void release() noexcept;

    int getSize() const noexcept     { return size; }
    int getCapacity() const noexcept { return capacity; }
    pair* getData() noexcept             { return data; }
    const pair* getData() const noexcept { return data; }
    pair& operator[] (int i) noexcept             { return data[i]; }
    const pair& operator[] (int i) const noexcept { return data[i]; }

protected:
    int size = 0;
    int capacity = 0;
    pair* data = nullptr;
};

/** An SSE2Buffer used as a fixed-length ring or delay line. */
class DelaySS2E : public SSE2Buffer
{
public:
    /** Told each time a collecting ring's position reaches a multiple of getBlockSize(). */
    class ConstantBlockListener
    {
    public:
        virtual ~ConstantBlockListener() = default;
        virtual void blockReady (DelaySS2E& ring) = 0;
        virtual int getBlockSize() const = 0;
    };

    DelaySS2E() noexcept = default;
    explicit DelaySS2E (int n) : SSE2Buffer (n) {}

    /** setSize(n), clear, position 0. */
    void setLength (int n);
    /** Gives the storage back, position 0. */
    void release() noexcept
    {
        SSE2Buffer::release();
        position = 0;
    }

    /** Delay step: returns the frame at the position and stores x there. Size must be > 0. */
    pair delay (pair x) noexcept
    {
        const pair y = data[position];
        data[position] = x;
        if (++position == size)
            position = 0;
        return y;
    }

    /** Stores x and advances; tells the listener when a whole block has been collected. */
    void push (pair x, ConstantBlockListener& listener)
    {
        data[position] = x;
        if (++position == size)
            position = 0;
        if (position % listener.getBlockSize() == 0)
            listener.blockReady (*this);
    }

    /** Read step: returns the frame at the position and advances. */
    pair read() noexcept
    {
        const pair y = data[position];
        if (++position == size)
            position = 0;
        return y;
    }

    /** Index of the oldest of the newest n frames (time order runs forward from it, wrapping). */
    int startOfNewest (int n) const noexcept
    {
        int start = (position - n) % size;
        return start < 0 ? start + size : start;
    }

    int getPosition() const noexcept        { return position; }
    void setPosition (int p) noexcept       { position = p; }

protected:
    int position = 0;
};
} // namespace pallvenor
