#include "modulation/Sequence.h"

#include <cmath>

namespace pallvenor
{
Length::~Length()
{
    masterReference.clear();
}

Part::~Part()
{
    masterReference.clear();
}

double Sequence::snap (double x) const
{
    if (! snapEnabled || ! std::isfinite (x))
        return x;

    const double n = (double) snapDivisions;
    // held as a double, not an int: a far position must not wrap
    return std::nearbyint (x * n) / n;
}

} // namespace pallvenor
