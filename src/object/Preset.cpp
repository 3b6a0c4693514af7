/*
 * Keeps one stored state as an XML element, reads it from a file and compares it with another.
 * Reading from a path goes through readFile, which checks kind and size, then the end of the
 * document, and only then parses. Comparing goes from isSameAs to elementsMatch, which recurses
 * through the children and leaves single values to valuesMatch.
 */
#include "object/Preset.h"

#include "object/XmlHelpers.h"

#include <cmath>
#include <filesystem>

namespace pallvenor
{
Preset::Preset (const juce::String& type, double version)
    : juce::XmlElement ("preset"),
      presetType (type)
{
    setAttribute ("type", type);
    setAttribute ("version", version);
}

Preset::Preset (const juce::String& path)
    : juce::XmlElement ("tmp"),
      filePath (path)
{
    // juce::File takes a leading tilde as the home folder, so such a path is refused along with
    // relative ones.
    if (! juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
        return;

    if (auto root = readFile (juce::File (path)))
    {
        // The qualified assignment replaces just the XML part, tag name included; filePath keeps
        // the path it was given.
        juce::XmlElement::operator= (*root);
        presetType = getStringAttribute ("type");
        readFromFile = true;
    }
}

Preset::Preset (const Preset& other)
    : juce::ChangeBroadcaster(),
      NamedObject(),
      NamableObject(),
      juce::XmlElement (other)
{
}

Preset::Preset (const juce::XmlElement& element)
    : juce::XmlElement (element)
{
}

Preset::~Preset()
{
    masterReference.clear();
}

juce::String Preset::getName() const
{
    if (hasAttribute ("presetName"))
        return getStringAttribute ("presetName");

    return getStringAttribute ("name");
}

void Preset::setName (const juce::String& newName)
{
    // Sends no change message, and getName goes on answering "presetName" while that attribute is
    // present.
    setAttribute ("name", newName);
}

namespace
{
bool isNumberText (const juce::String& text)
{
    // Exponents are not covered, so "1e3" is compared as text and differs from "1000".
    return text.containsOnly ("+-.0123456789");
}

bool numbersMatch (double a, double b)
{
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    // Nine decimals, rounded in 64 bits. Where the scaled value would not fit, a double's own
    // spacing is already coarser than a billionth, so rounding could not join two values anyway.
    constexpr double scale = 1.0e9;
    // Just below the largest 64-bit integer (about 9.22e18), so llround cannot overflow. At this
    // scale 0.1 and 0.1000000001 both round to 100000000 and match, while 0.100000001 gives
    // 100000001 and differs.
    constexpr double limit = 9.0e18;

    if (std::abs (a * scale) < limit && std::abs (b * scale) < limit)
        return std::llround (a * scale) == std::llround (b * scale);

    return a == b;
}

bool isIgnoredAttribute (const juce::String& name)
{
    return name == "id" || name == "refid";
}

int countComparedAttributes (const juce::XmlElement& element)
{
    int count = 0;

    for (int i = element.getNumAttributes(); --i >= 0;)
        if (! isIgnoredAttribute (element.getAttributeName (i)))
            ++count;

    return count;
}
} // namespace

bool Preset::valuesMatch (const juce::String& a, const juce::String& b)
{
    if (isNumberText (a) && isNumberText (b))
        return numbersMatch (a.getDoubleValue(), b.getDoubleValue());

    return a == b;
}

bool Preset::elementsMatch (const juce::XmlElement& a, const juce::XmlElement& b)
{
    // Counting only the compared attributes on both sides keeps {id, x} from equalling {x, y}.
    if (countComparedAttributes (a) != countComparedAttributes (b))
        return false;

    for (int i = 0; i < a.getNumAttributes(); ++i)
    {
        const auto& name = a.getAttributeName (i);

        if (isIgnoredAttribute (name))
            continue;

        // Attribute names are unique within an element, so equal counts plus finding each of a's
        // attributes in b prove that both have the same set.
        if (! b.hasAttribute (name) || ! valuesMatch (a.getAttributeValue (i), b.getStringAttribute (name)))
            return false;
    }

    if (a.getNumChildElements() != b.getNumChildElements())
        return false;

    auto* childA = a.getFirstChildElement();
    auto* childB = b.getFirstChildElement();

    for (; childA != nullptr && childB != nullptr; childA = childA->getNextElement(), childB = childB->getNextElement())
        if (! elementsMatch (*childA, *childB))
            return false;

    return childA == nullptr && childB == nullptr;
}

bool Preset::isSameAs (const Preset& other) const
{
    // Working on copies leaves both presets untouched. Just the outermost name is dropped; a
    // "name" on a child still counts.
    juce::XmlElement mine (*this), theirs (other);
    mine.removeAttribute ("name");
    theirs.removeAttribute ("name");
    return elementsMatch (mine, theirs);
}

bool Preset::isReadableFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    // The overloads taking an error code report failure through it instead of throwing.
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());

    if (! std::filesystem::is_regular_file (path, error) || error)
        return false;

    // the pseudo files of /proc report no size and may never end
    const auto size = std::filesystem::file_size (path, error);
    return ! error && size > 0 && size <= (std::uintmax_t) maxFileSize;
}

namespace
{
/** A document cut short inside its root's opening tag still parses, as an element with some of its
    attributes; every complete document ends with '>'. */
bool endsLikeADocument (juce::FileInputStream& in)
{
    const auto length = in.getTotalLength();
    // A file shorter than 64 bytes is examined from its start. For one ending in "</preset>" and a
    // newline, the loop below skips the newline and stops at '>'.
    const auto tailStart = juce::jmax ((juce::int64) 0, length - 64);

    if (! in.setPosition (tailStart))
        return false;

    juce::MemoryBlock tail;
    in.readIntoMemoryBlock (tail, length - tailStart);

    for (auto i = (int) tail.getSize(); --i >= 0;)
    {
        const auto c = static_cast<const char*> (tail.getData())[i];

        if (c == '>')
            return true;

        if (! (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0))
            return false;
    }

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> Preset::readFile (const juce::File& file, bool onlyOuterElement)
{
    if (! isReadableFile (file))
        return nullptr;

    juce::FileInputStream in (file);

    // The end check moves the stream to the tail, so it has to be rewound before the content is
    // read.
    if (! in.openedOk() || ! endsLikeADocument (in) || ! in.setPosition (0))
        return nullptr;

    juce::MemoryBlock data;

    if (onlyOuterElement)
    {
        // Just the first 65536 bytes are loaded here, which keeps scanning a folder of large
        // presets cheap.
        in.readIntoMemoryBlock (data, 65536);
        return parseXmlOuterElement (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
    }

    // the size was checked, but a file may grow meanwhile
    in.readIntoMemoryBlock (data, maxFileSize + 1);

    // One byte more than allowed was requested so that an oversized file shows: 67108864 bytes
    // pass, 67108865 do not.
    if ((juce::int64) data.getSize() > maxFileSize)
        return nullptr;

    return parseXmlBounded (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
}

} // namespace pallvenor
