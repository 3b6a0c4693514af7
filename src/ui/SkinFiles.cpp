/*
 * Loads a skin's pictures and its document from disk, with limits on file size, picture sides and
 * pixel count. loadPicture reads the file into memory, takes the dimensions from the header
 * through readPictureSize, and passes the bytes to the JPEG or PNG decoder if those dimensions
 * fit. The decoders test the size again as their library reports it, before they allocate pixels.
 * A refused or undecodable picture comes back as an empty image, a refused document as null.
 */
#include "ui/SkinFiles.h"

#include "object/DataFolders.h"
#include "object/XmlHelpers.h"

#include <csetjmp>
#include <cstdio>
#include <optional>
#include <vector>

#include <png.h>

extern "C"
{
#include <jpeglib.h>
}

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
    // The three codes left out lie within the range but mark Huffman tables, a reserved extension
    // and arithmetic conditioning, so their segments hold no picture size.
    return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
}

bool isRegularFile (const juce::File& file)
{
    return file.existsAsFile() && ! file.isSymbolicLink();
}

bool fits (juce::int64 w, juce::int64 h) noexcept
{
    // The sides are tested before the product, which keeps it well inside 64 bits. 8192 x 8192 is
    // exactly 2^26 pixels and passes; 65535 x 1025 passes on its sides but has too many pixels.
    return w > 0 && h > 0 && w <= maxPictureSide && h <= maxPictureSide && w * h <= maxPicturePixels;
}

//==============================================================================
// The framework's JPEG and PNG readers return from the libraries' fatal-error handlers, which
// crashes on damaged files. These readers leave the library as it expects: by a jump for JPEG,
// through the library's own guarded interface for PNG.
struct JpegErrors
{
    // Must stay the first member: leaveJpeg turns the library's pointer to the manager into a
    // pointer to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

extern "C" void leaveJpeg (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
}

extern "C" void quietJpeg (j_common_ptr) {}
extern "C" void quietJpegLevel (j_common_ptr, int) {}

/** Decodes into rgb (w x h x 3). Nothing with a destructor lives in this frame after the jump
    target, so leaving by the jump is clean. */
bool decodeJpegRows (const juce::uint8* data, size_t size, std::vector<juce::uint8>& rgb, int& w, int& h)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = leaveJpeg;
    errors.manager.output_message = quietJpeg;
    errors.manager.emit_message = quietJpegLevel;
    jpeg_create_decompress (&info);

    if (setjmp (errors.jump) != 0)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    jpeg_mem_src (&info, data, (unsigned long) size);

    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions (&info);

    if (! fits (info.output_width, info.output_height) || info.output_components != 3)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    jpeg_start_decompress (&info);
    w = (int) info.output_width;
    h = (int) info.output_height;
    // Zero-filled, so rows the loop does not reach stay black. The vector belongs to the caller,
    // which frees it even after a jump.
    rgb.assign ((size_t) w * (size_t) h * 3, 0);

    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = rgb.data() + (size_t) info.output_scanline * (size_t) w * 3;

        if (jpeg_read_scanlines (&info, &row, 1) != 1)
            break;
    }

    // Abort also suits a decode that stopped before the last row, where jpeg_finish_decompress
    // would raise an error.
    jpeg_abort_decompress (&info);
    jpeg_destroy_decompress (&info);
    return true;
}

juce::Image decodeJpeg (const void* data, size_t size)
{
    std::vector<juce::uint8> rgb;
    int w = 0, h = 0;

    if (! decodeJpegRows (static_cast<const juce::uint8*> (data), size, rgb, w, h))
        return {};

    juce::Image image (juce::Image::RGB, w, h, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        const auto* src = rgb.data() + (size_t) y * (size_t) w * 3;

        for (int x = 0; x < w; ++x, src += 3)
            pixels.setPixelColour (x, y, juce::Colour (src[0], src[1], src[2]));
    }

    return image;
}

juce::Image decodePng (const void* data, size_t size)
{
    png_image info;
    std::memset (&info, 0, sizeof (info));
    info.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&info, data, size) == 0)
        return {};

    if (! fits (info.width, info.height))
    {
        png_image_free (&info);
        return {};
    }

    // Asks libpng for 8-bit RGBA whatever the file holds, so the copy loop can count on 4 bytes
    // per pixel and, with a row stride of 0, on rows without padding.
    info.format = PNG_FORMAT_RGBA;
    std::vector<juce::uint8> rgba (PNG_IMAGE_SIZE (info));

    if (png_image_finish_read (&info, nullptr, rgba.data(), 0, nullptr) == 0)
    {
        png_image_free (&info);
        return {};
    }

    const int w = (int) info.width, h = (int) info.height;
    juce::Image image (juce::Image::ARGB, w, h, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        const auto* src = rgba.data() + (size_t) y * (size_t) w * 4;

        for (int x = 0; x < w; ++x, src += 4)
            pixels.setPixelColour (x, y, juce::Colour (src[0], src[1], src[2], src[3]));
    }

    return image;
}
} // namespace

std::optional<juce::Point<int>> readPictureSize (const void* data, size_t size)
{
    const auto* p = static_cast<const juce::uint8*> (data);

    if (size >= 24 && std::memcmp (p, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp (p + 12, "IHDR", 4) == 0)
    {
        const auto w = be32 (p + 16), h = be32 (p + 20);
        // PNG sides are read as unsigned 32-bit numbers; clamping keeps a huge one positive, so
        // fits refuses it as too large.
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

            // These markers stand alone without a length field, so the two bytes after them
            // already belong to what follows.
            if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            {
                i += 2;
                continue;
            }

            // The length counts its own two bytes but not the marker, so a segment at 2 with
            // length 16 leads to the next marker at 2 + 2 + 16 = 20.
            const auto length = (size_t) be16 (p + i + 2);

            if (length < 2)
                return std::nullopt;

            if (isJpegFrameMarker (marker))
            {
                if (i + 9 > size)
                    return std::nullopt;

                // After the marker and the length comes one byte of precision, then the height
                // before the width, hence offsets 5 and 7.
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

    // Tested again on the bytes read, since the file can grow after the first test.
    if (! file.loadFileAsData (data) || (juce::int64) data.getSize() > maxPictureBytes)
        return {};

    const auto picSize = readPictureSize (data.getData(), data.getSize());

    if (! picSize || ! fits (picSize->x, picSize->y))
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    juce::Image image;

    // The first byte can be read without a length test, as readPictureSize has accepted the data.
    // It accepts just PNG, which starts with 0x89, and JPEG, so 0xff settles the choice whatever
    // the file's extension.
    if (bytes[0] == 0xff)
    {
        image = decodeJpeg (data.getData(), data.getSize());
    }
    else
    {
        image = decodePng (data.getData(), data.getSize());
    }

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
    // Blank or empty text yields the null character and so false; "  yes" and "10" are true, "on"
    // is false.
    const auto c = text.trimStart()[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}
} // namespace pallvenor::skinfiles
