#pragma once

#include "dsp/SSE2Buffer.h"

namespace pallvenor
{
/** Which side chain a band reads: the host's side-chain pairs when external is set (none given
    means the host sends none), else the block another instance published, when there is one. */
struct SideChainRoute
{
    bool external = false;
    const SSE2Buffer* externalPairs = nullptr;
    const SSE2Buffer* publishedPairs = nullptr;
};

/** A band's side chain for n frames into out: as many frames as the route's source gives, the
    band's own input for the rest. Answers how many leading frames came from the route's source. */
int readSideChain (const SideChainRoute& route, const pair* own, pair* out, int n) noexcept;
} // namespace pallvenor
