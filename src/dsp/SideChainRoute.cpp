/*
 * Copies the chosen source's frames to out, then fills the rest from own at the same offset: 300
 * of 512 given leaves frames 300 to 511 to own.
 */
#include "dsp/SideChainRoute.h"

#include <algorithm>

namespace pallvenor
{
int readSideChain (const SideChainRoute& route, const pair* own, pair* out, int n) noexcept
{
    const SSE2Buffer* source = route.external ? route.externalPairs : route.publishedPairs;
    const int copied = source != nullptr ? std::clamp (source->getSize(), 0, std::max (0, n)) : 0;

    if (copied > 0)
        std::copy (source->getData(), source->getData() + copied, out);

    std::copy (own + copied, own + n, out + copied);
    return copied;
}
} // namespace pallvenor
