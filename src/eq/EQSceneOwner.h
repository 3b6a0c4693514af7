#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** What a scene asks of the EQ element that owns it: the defaults new bands take, the element's
    DFT order for the bands' own linear-phase filters, and where to announce latency changes.
    The element outlives its scene, so the scene keeps a plain pointer. */
class EQSceneOwner
{
public:
    virtual ~EQSceneOwner() = default;

    /** The "Q" option ("default Q"): the width a new band takes unless it is a low or high pass. */
    virtual double getDefaultWidth() const = 0;
    /** The "gainQInteraction" option. */
    virtual double getDefaultGainQInteraction() const = 0;
    /** The "boostRatio" option. */
    virtual double getDefaultBoostRatio() const = 0;
    /** The "linPhase" option ("default to linear phase"). */
    virtual bool defaultsToLinearPhase() const = 0;
    /** The "chooseOnCreate" option ("choose filter type on create"). */
    virtual bool choosesTypeOnCreate() const = 0;

    /** The "order" of the element's frequency-domain filter: the DFT order every band's own
        filter starts from. */
    virtual int getDftOrder() const = 0;
    /** The index of the active oversampling ratio (0 for 1x, 1 for 2x, ...), added to the DFT
        order so a band's filter keeps its frequency resolution when oversampled. */
    virtual int getOversamplingRatioIndex() const = 0;

    /** Called under the scene's lock when the scene's latency may have changed. */
    virtual void sceneLatencyMayHaveChanged() = 0;
};
} // namespace pallvenor
