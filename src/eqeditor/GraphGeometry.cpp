/*
 * Converts between frequencies and columns through the axis position: FreqPane handles the
 * frequency side, GraphGeometry the pixel side.
 */
#include "eqeditor/GraphGeometry.h"

#include "eq/FreqPane.h"

namespace pallvenor
{
double GraphGeometry::xAtFrequency (const FreqPane& pane, double hz) const
{
    return xAtPosition (pane.positionOfFrequency (hz));
}

double GraphGeometry::frequencyAtX (const FreqPane& pane, double x) const
{
    return pane.frequencyAt (positionAtX (x));
}
} // namespace pallvenor
