#include "dsp/SSE2Buffer.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace pallvenor
{
SSE2Buffer::~SSE2Buffer()
{
    std::free (data);
}

void SSE2Buffer::setSize (int n)
{
    if (n < 0)
        n = 0;

    if (capacity < n)
    {
        std::free (data);
        data = nullptr;
        capacity = 0;
        void* p = nullptr;
        // Cache-line aligned: copies between buffers whose addresses differ by a few pairs
        // within a page run several times slower on some processors.
        if (posix_memalign (&p, 64, sizeof (pair) * (size_t) n) != 0)
            throw std::bad_alloc();
        data = static_cast<pair*> (p);
        capacity = n;
    }
    size = n;
}

void SSE2Buffer::clear() noexcept
{
    const pair zero = _mm_setzero_pd();
    for (int i = 0; i < size; ++i)
        data[i] = zero;
}

void SSE2Buffer::swapWith (SSE2Buffer& other) noexcept
{
    std::swap (size, other.size);
    std::swap (capacity, other.capacity);
    std::swap (data, other.data);
}

void SSE2Buffer::release() noexcept
{
    std::free (data);
    data = nullptr;
    size = 0;
    capacity = 0;
}

void DelaySS2E::setLength (int n)
{
    setSize (n);
    clear();
    position = 0;
}
} // namespace pallvenor
