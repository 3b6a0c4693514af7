/*
 * Keeps one process-wide function pointer for each kind of display and sends create calls through
 * it. A setter stores its pointer in an atomic and the matching create method calls what it finds
 * there, so a later maker replaces an earlier one and storing null turns that kind off again.
 */
#include "analysis/AnalyserDisplays.h"

#include <atomic>

namespace pallvenor
{
namespace
{
std::atomic<AnalyserDisplays::StereoClientMaker> stereoClientMaker { nullptr };
std::atomic<AnalyserDisplays::ReferenceRowMaker> referenceRowMaker { nullptr };
std::atomic<AnalyserDisplays::ViewMaker> viewMaker { nullptr };
std::atomic<AnalyserDisplays::TapsViewMaker> tapsViewMaker { nullptr };
} // namespace

void AnalyserDisplays::setStereoClientMaker (StereoClientMaker maker) noexcept { stereoClientMaker.store (maker); }
void AnalyserDisplays::setReferenceRowMaker (ReferenceRowMaker maker) noexcept { referenceRowMaker.store (maker); }
void AnalyserDisplays::setViewMaker (ViewMaker maker) noexcept { viewMaker.store (maker); }
void AnalyserDisplays::setTapsViewMaker (TapsViewMaker maker) noexcept { tapsViewMaker.store (maker); }

AnalyzerClient* AnalyserDisplays::createStereoClient (int type, StereoAnalyzerRenderer& renderer, const juce::String& nameSuffix)
{
    // Loaded once into a local so that the null test and the call use the same pointer, even when
    // a setter runs in between.
    auto* maker = stereoClientMaker.load();
    return maker != nullptr ? maker (type, renderer, nameSuffix) : nullptr;
}

juce::Component* AnalyserDisplays::createReferenceRow (AnalyserReference& reference)
{
    auto* maker = referenceRowMaker.load();
    return maker != nullptr ? maker (reference) : nullptr;
}

juce::Component* AnalyserDisplays::createView (polyview& view)
{
    auto* maker = viewMaker.load();
    return maker != nullptr ? maker (view) : nullptr;
}

juce::Component* AnalyserDisplays::createTapsView (polyviewIO& taps)
{
    auto* maker = tapsViewMaker.load();
    return maker != nullptr ? maker (taps) : nullptr;
}
} // namespace pallvenor
