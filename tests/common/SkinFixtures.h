#pragma once

#include "JuceHeader.h"

namespace pallvenor::test
{
/** The colour of frame k in the strips that writeStrip makes: distinct and exact in PNG. */
juce::Colour frameColour (int frame);

/** Writes a vertical strip of frames of w x h pixels, each filled with frameColour, as PNG data
    under the given name (skins name their pictures ".jpg"; the format is read from the data). */
void writeStrip (const juce::File& file, int w, int h, int frames);

/** Writes a picture of one colour. */
void writePicture (const juce::File& file, int w, int h, juce::Colour colour);

/** Writes a skin folder: "skin.vexoskin" with the given document text. */
juce::File writeSkinFile (const juce::File& folder, const juce::String& documentText);
} // namespace pallvenor::test
