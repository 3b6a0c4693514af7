/*
 * Makes the picture and document files of test skins. Pictures are painted in memory and pass
 * through one PNG writer, and a strip's colours follow from the frame number alone, so a test can
 * work out what a frame must look like.
 */
#include "common/SkinFixtures.h"

namespace pallvenor::test
{
juce::Colour frameColour (int frame)
{
    // 12, 13 and 7 share no factor, so colours repeat only after 1092 frames. Red stays within 20
    // to 240, green 36 to 240 and blue 60 to 114; frame 13 gives 40, 240, 114.
    return juce::Colour ((juce::uint8) (20 + 20 * (frame % 12)), (juce::uint8) (240 - 17 * (frame % 13)),
                         (juce::uint8) (60 + 9 * (frame % 7)));
}

namespace
{
void writePng (const juce::File& file, const juce::Image& image)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream opens an existing file at its end, so an old picture left here would keep
    // its data in front of the new.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

void writeStrip (const juce::File& file, int w, int h, int frames)
{
    juce::Image image (juce::Image::RGB, w, h * frames, true);

    for (int k = 0; k < frames; ++k)
        image.clear ({ 0, k * h, w, h }, frameColour (k));

    writePng (file, image);
}

void writePicture (const juce::File& file, int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    image.clear (image.getBounds(), colour);
    writePng (file, image);
}

juce::File writeSkinFile (const juce::File& folder, const juce::String& documentText)
{
    folder.createDirectory();
    auto file = folder.getChildFile ("skin.vexoskin");
    file.replaceWithText (documentText);
    return file;
}
} // namespace pallvenor::test
