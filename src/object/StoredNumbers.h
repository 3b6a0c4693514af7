#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/** The text a stored double is written as. JUCE's own form (what XmlElement::setAttribute writes)
    where reading that text gives the same double again, else the shortest text that does: JUCE
    keeps only 15 or 16 significant digits, so a value written and read back could move by an ulp
    on every save. Non-finite values keep JUCE's form. */
juce::String storedNumberText (double value);

/** Sets the attribute to storedNumberText (value). */
void setStoredNumber (juce::XmlElement& element, const juce::Identifier& name, double value);
} // namespace pallvenor
