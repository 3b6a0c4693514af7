#include "ui/SkinFiles.h"

#include "object/DataFolders.h"
#include "object/XmlHelpers.h"

#include <optional>

namespace pallvenor::skinfiles
{
namespace
{
int be16 (const juce::uint8* p) noexcept { return (p[0] << 8) | p[1]; }
juce::int64 be32 (const juce::uint8* p) noexcept
{
    return ((juce::int64) p[0] << 24) | ((juce::int64) p[1] << 16) | ((juce::int64) p[2] << 8) | p[3];
}

bool isJpegFrameMarker (int m) noexcept
{
    return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
}

bool isRegularFile (const juce::File& file)
{
    return file.existsAsFile() && ! file.isSymbolicLink();
}

bool fits (juce::int64 w, juce::int64 h) noexcept
{
    return w > 0 && h > 0 && w <= maxPictureSide && h <= maxPictureSide && w * h <= maxPicturePixels;
}
} // namespace

std::optional<juce::Point<int>> readPictureSize (const void* data, size_t size)
{
    const auto* p = static_cast<const juce::uint8*> (data);

    if (size >= 24 && std::memcmp (p, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp (p + 12, "IHDR", 4) == 0)
    {
        const auto w = be32 (p + 16), h = be32 (p + 20);
        return juce::Point<int> ((int) juce::jmin (w, (juce::int64) 0x7fffffff), (int) juce::jmin (h, (juce::int64) 0x7fffffff));
    }

    if (size >= 4 && p[0] == 0xff && p[1] == 0xd8)
    {
        size_t i = 2;

        while (i + 4 <= size)
        {
            if (p[i] != 0xff)
                return std::nullopt;

            const int marker = p[i + 1];

            if (marker == 0xff)
            {
                ++i; // fill byte
                continue;
            }

            if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            {
                i += 2;
                continue;
            }

            const auto length = (size_t) be16 (p + i + 2);

            if (length < 2)
                return std::nullopt;

            if (isJpegFrameMarker (marker))
            {
                if (i + 9 > size)
                    return std::nullopt;

                return juce::Point<int> (be16 (p + i + 7), be16 (p + i + 5));
            }

            i += 2 + length;
        }
    }

    return std::nullopt;
}

juce::Image loadPicture (const juce::File& file)
{
    if (file == juce::File() || ! isRegularFile (file) || file.getSize() > maxPictureBytes)
        return {};

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || (juce::int64) data.getSize() > maxPictureBytes)
        return {};

    const auto picSize = readPictureSize (data.getData(), data.getSize());

    if (! picSize || ! fits (picSize->x, picSize->y))
        return {};

    auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());

    // a header that lied about its size is not believed either
    if (image.isValid() && ! fits (image.getWidth(), image.getHeight()))
        return {};

    return image;
}

std::unique_ptr<juce::XmlElement> readSkinDocument (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > maxSkinFileBytes)
        return nullptr;

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || (juce::int64) data.getSize() > maxSkinFileBytes)
        return nullptr;

    return parseXmlBounded (data.toString());
}

std::optional<juce::File> pictureFile (const juce::File& skinFolder, const juce::String& baseName)
{
    if (baseName.isEmpty() || baseName.contains (".."))
        return std::nullopt;

    return DataFolders::getSafeChild (skinFolder, baseName + ".jpg");
}

bool parseFlag (const juce::String& text)
{
    const auto c = text.trimStart()[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}
} // namespace pallvenor::skinfiles
