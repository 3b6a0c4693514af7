#pragma once

#include "JuceHeader.h"

#include <array>

namespace pallvenor
{
class EQScenes;
class EQScenesInstanceReference;
class Parameter;

/** Whether the component sits in a scrolling list of rows (the references pane), as opposed to
    standing alone (the own-instance strip on top of the EQ screen). */
bool sitsInReferenceList (const juce::Component& c);

/** The on/off switches of a reference's eight spectrum displays, left-pre, left-post, right-pre,
    right-post, mid-pre, mid-post, side-pre, side-post; null where the reference has none. */
std::array<Parameter*, 8> getAnalyserSwitches (EQScenesInstanceReference& reference);

/** The analyser settings bar of an element, owned by the caller; null when there is none. */
juce::Component* createAnalyserSettingsBar (EQScenes& element);
} // namespace pallvenor
