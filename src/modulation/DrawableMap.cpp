/*
 * Holds a user-drawn curve as an array of doubles and turns it into output samples, XML text and
 * undo steps. The writers that replace the whole array, setValues and readXml, build the new one
 * locally and swap it in under the lock, which renderToArray, copyValues and createXml hold while
 * they read. The array is never empty: the constructor makes at least one value and both replacing
 * paths refuse fewer, which the modulo in renderToArray relies on. setShape and an applied undo
 * step announce the change; the other writers send no message.
 */
#include "modulation/DrawableMap.h"

#include <cmath>
#include <cstring>

namespace pallvenor
{
namespace
{
// NaN and both infinities become 0; finite values pass unchanged, even outside 0..1.
double sanitised (double v) noexcept
{
    return std::isfinite (v) ? v : 0.0;
}
} // namespace

DrawableMap::DrawableMap (int numSteps)
{
    values.insertMultiple (0, 0.0, juce::jlimit (1, maxSteps, numSteps));
}

DrawableMap::~DrawableMap()
{
    // Undo steps hold weak references to the map; clearing them here makes those references read
    // null before the members go.
    masterReference.clear();
}

void DrawableMap::setValue (int index, double v) noexcept
{
    if (juce::isPositiveAndBelow (index, values.size()))
        values.setUnchecked (index, sanitised (v));
}

juce::Array<double> DrawableMap::copyValues() const
{
    const juce::ScopedLock sl (lock);
    return values;
}

void DrawableMap::setValues (const double* newValues, int numValues)
{
    if (newValues == nullptr || numValues < 1 || numValues > maxSteps)
        return;

    juce::Array<double> replacement;
    replacement.ensureStorageAllocated (numValues);

    for (int i = 0; i < numValues; ++i)
        replacement.add (sanitised (newValues[i]));

    // The array was filled before locking, so the lock covers only the swap. The old values, now
    // in the local array, are freed after the lock is released, because locals are destroyed in
    // reverse order.
    const juce::ScopedLock sl (lock);
    values.swapWith (replacement);
}

void DrawableMap::setShape (int type)
{
    const int n = values.size();

    switch (type)
    {
        case (int) Shape::sine:
            // Dividing by n leaves out the end of the period, which the wrap to the first value
            // supplies: four values give 0.5, 1, 0.5, 0.
            for (int i = 0; i < n; ++i)
                values.setUnchecked (i, 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (double) ((float) i / (float) n)));
            break;

        case (int) Shape::rect:
            // With an odd count the high part is the longer one: for n = 5 the split is at 2,
            // giving two zeros and three ones.
            for (int i = 0; i < n; ++i)
                values.setUnchecked (i, i >= n / 2 ? 1.0 : 0.0);
            break;

        // Dividing by n - 1 makes the last value exactly 1: five values give 0, 0.25, 0.5, 0.75,
        // 1.
        case (int) Shape::ramp:
            // a single value has no slope: it stays at the start
            for (int i = 0; i < n; ++i)
                values.setUnchecked (i, n > 1 ? (double) ((float) i / (float) (n - 1)) : 0.0);
            break;

        default:
            break;
    }

    sendChangeMessage();
}

void DrawableMap::renderToArray (double* output, int count) const noexcept
{
    if (output == nullptr || count <= 0)
        return;

    const juce::ScopedLock sl (lock);
    const int n = values.size();
    const double step = (double) n / (double) count;

    for (int i = 0; i < count; ++i)
    {
        const double x = i * step;
        // With 4 values and 8 outputs the step is 0.5; output 7 has x = 3.5, so j = 3 and f = 0.5,
        // halfway between the last value and the first. The limit keeps rounding in x from moving
        // j past the last value.
        const int j = juce::jmin ((int) x, n - 1);
        const double f = x - j;
        output[i] = (1.0 - f) * values.getUnchecked (j % n) + f * values.getUnchecked ((j + 1) % n);
    }
}

std::unique_ptr<juce::XmlElement> DrawableMap::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("drawablemap");
    const juce::ScopedLock sl (lock);
    element->setAttribute ("numsteps", values.size());

    juce::MemoryBlock bytes ((size_t) values.size() * sizeof (double));
    auto* out = static_cast<char*> (bytes.getData());

    for (int i = 0; i < values.size(); ++i)
    {
        const double v = values.getUnchecked (i);
        juce::uint64 bits;
        std::memcpy (&bits, &v, sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (out + (size_t) i * sizeof (bits), &bits, sizeof (bits));
    }

    element->addTextElement (bytes.toBase64Encoding());
    return element;
}

void DrawableMap::readXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // The values must be the first child, as a text node; anything else leaves the map as it was.
    auto* text = element->getFirstChildElement();

    if (text == nullptr || ! text->isTextElement())
        return;

    const auto encoded = element->getAllSubText().trim();
    const juce::String digits = encoded.upToFirstOccurrenceOf (".", false, false);

    // the count before the dot says how much the decoder would allocate: refuse what no map holds
    if (! digits.containsOnly ("0123456789") || digits.isEmpty() || digits.length() > 9
        || digits.getLargeIntValue() > (juce::int64) maxSteps * (juce::int64) sizeof (double))
        return;

    juce::MemoryBlock bytes;

    if (! bytes.fromBase64Encoding (encoded))
        return;

    const auto stored = element->getIntAttribute ("numsteps", 0);
    const int available = (int) (bytes.getSize() / sizeof (double));
    // The smallest of the three counts wins: "numsteps" of 10 with 32 decoded bytes gives 4
    // values. A missing or negative attribute ends in n < 1 and changes nothing.
    const int n = juce::jmin (stored, available, maxSteps);

    if (n < 1)
        return;

    juce::Array<double> replacement;
    replacement.ensureStorageAllocated (n);
    auto* in = static_cast<const char*> (bytes.getData());

    for (int i = 0; i < n; ++i)
    {
        juce::uint64 bits;
        std::memcpy (&bits, in + (size_t) i * sizeof (bits), sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        double v;
        std::memcpy (&v, &bits, sizeof (v));
        // the curve feeds modulation: a damaged file must not push it outside 0..1
        replacement.add (juce::jlimit (0.0, 1.0, sanitised (v)));
    }

    const juce::ScopedLock sl (lock);
    values.swapWith (replacement);
}

//==============================================================================
DrawableMap::UndoableChange::UndoableChange (DrawableMap& m, juce::Array<double> b, juce::Array<double> a)
    : map (&m), before (std::move (b)), after (std::move (a))
{
}

bool DrawableMap::UndoableChange::apply (const juce::Array<double>& v)
{
    auto* m = map.get();

    // The map may have been deleted while the step stayed in the undo history; the step then
    // reports failure.
    if (m == nullptr)
        return false;

    m->setValues (v.begin(), v.size());
    m->sendChangeMessage();
    return true;
}

bool DrawableMap::UndoableChange::perform()
{
    return apply (after);
}

bool DrawableMap::UndoableChange::undo()
{
    return apply (before);
}

} // namespace pallvenor
