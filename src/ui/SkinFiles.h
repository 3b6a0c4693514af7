#pragma once

#include "JuceHeader.h"

#include <cstring>
#include <memory>
#include <optional>

namespace pallvenor
{
/** Reading the files of an installed skin, which come from outside and are bounded. */
namespace skinfiles
{
/** The skin document is read only up to this size. */
constexpr juce::int64 maxSkinFileBytes = 4 * 1024 * 1024;
/** Picture files are read only up to this size. */
constexpr juce::int64 maxPictureBytes = 64 * 1024 * 1024;
/** Pictures are decoded only up to this many pixels (and this side). */
constexpr juce::int64 maxPicturePixels = (juce::int64) 1 << 26;
constexpr int maxPictureSide = 65535;

/** Width and height a PNG or JPEG header gives, without decoding; nothing for other data (the
    framework's GIF decoder reads outside its buffer on some files, so skin pictures are never GIF). */
std::optional<juce::Point<int>> readPictureSize (const void* data, size_t size);

/** The picture in a regular file of bounded size and pixel count; an empty picture when the file
    is missing, too large, not a picture or damaged. */
juce::Image loadPicture (const juce::File& file);

/** The parsed document of a skin file: null when the file is missing, not a regular file, too
    large, not well formed or nested too deep. */
std::unique_ptr<juce::XmlElement> readSkinDocument (const juce::File& file);

/** A picture file name made from a name given by the skin: nothing when the name could leave the
    skin's folder. */
std::optional<juce::File> pictureFile (const juce::File& skinFolder, const juce::String& baseName);

/** True when the first non-blank character is 1, t, T, y or Y. */
bool parseFlag (const juce::String& text);
} // namespace skinfiles
} // namespace pallvenor
