/*
 * Converts between frequency and position on a logarithmic axis, and loads the grid frequencies
 * that go with it. The conversions ask the virtual getters on every call and cache nothing, so a
 * changed range takes effect at once. The constructor calls none of those getters, since the
 * derived part does not exist yet; it only fills the grid from the list file or, failing that,
 * from the built-in list. Paths of failed writes are shared by the whole process behind a lock.
 */
#include "eq/FreqPane.h"

#include "object/DataFolders.h"
#include "object/StoredNumbers.h"
#include "object/XmlHelpers.h"
#include "parameters/ParameterText.h"
#include "services/DialogSeam.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace pallvenor
{
namespace
{
// A list is a few dozen lines; anything far larger is not one, and is not read into memory.
constexpr juce::int64 maxListFileBytes = 1 << 20;
constexpr int maxGridFrequencies = 1024;

struct FailureReports
{
    juce::CriticalSection lock;
    juce::StringArray toldPaths;
};

FailureReports& failureReports()
{
    static FailureReports reports;
    return reports;
}

void reportWriteFailure (const juce::File& file)
{
    const auto path = file.getFullPathName();

    {
        auto& reports = failureReports();
        const juce::ScopedLock sl (reports.lock);

        // Every scene and analyser builds an axis: one failing folder must not raise a box each time.
        if (reports.toldPaths.contains (path))
            return;

        // Recorded before anything is shown, so two threads failing on one path raise a single
        // box. The lock ends with this scope and is not held while the dialog is up.
        reports.toldPaths.add (path);
    }

    const juce::String title ("error"), message ("could not write:" + path);
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr)
        return;

    // The axis may be built on any thread; the box belongs to the message thread.
    if (mm->isThisTheMessageThread())
        DialogSeam::inform (title, message);
    else
        juce::MessageManager::callAsync ([title, message] { DialogSeam::inform (title, message); });
}

// A ratio of 1 has the logarithm 0, which positionOf would divide by.
bool isUsableRatio (double ratio) noexcept { return std::isfinite (ratio) && ratio > 1.0; }
} // namespace

const juce::Array<float>& FreqPane::getBuiltInGridFrequencies()
{
    static const juce::Array<float> list { 40.0f, 60.0f, 80.0f, 120.0f, 320.0f, 520.0f, 720.0f,
                                           1200.0f, 3200.0f, 6000.0f, 12000.0f, 15000.0f, 18000.0f };
    return list;
}

FreqPane::FreqPane()
{
    loadGridFrequencies();
}

FreqPane::~FreqPane()
{
    masterReference.clear();
}

double FreqPane::positionOf (double relativeFrequency) const
{
    const double ratio = getFrequencyRatio();
    if (! isUsableRatio (ratio) || std::isnan (relativeFrequency))
        return 0.0;

    // The clamp keeps the logarithm finite, and adding logarithms avoids the overflow that ratio *
    // r could hit. With a ratio of 1000, a relative frequency of 0.01 gives ln 10 / ln 1000 = 1/3,
    // and 0 lands at about -101.6.
    const double r = juce::jlimit (DBL_MIN, DBL_MAX, relativeFrequency);
    return (std::log (ratio) + std::log (r)) / std::log (ratio);
}

double FreqPane::relativeFrequencyAt (double position) const
{
    const double ratio = getFrequencyRatio();
    if (! isUsableRatio (ratio) || std::isnan (position))
        return 1.0;

    // A large position makes pow infinite; the limit turns that into DBL_MAX.
    return juce::jmin (std::pow (ratio, position) / ratio, DBL_MAX);
}

double FreqPane::positionOfFrequency (double hz) const
{
    const double top = getTopFrequency();
    if (! std::isfinite (top) || top <= 0)
        return 0.0;

    return positionOf (hz / top);
}

double FreqPane::frequencyAt (double position) const
{
    return getTopFrequency() * relativeFrequencyAt (position);
}

juce::File FreqPane::getFrequencyListFile()
{
    return DataFolders::getFrequencyListFolder().getChildFile ("default.xml");
}

std::optional<juce::Array<float>> FreqPane::readFrequencyList (const juce::XmlElement& document)
{
    const juce::XmlElement* list = findChildExact (document, "frequencys");

    if (list == nullptr && document.getTagName() == "frequencys")
        list = &document;

    if (list == nullptr)
        return std::nullopt;

    juce::Array<float> result;

    for (auto* child : list->getChildIterator())
    {
        if (result.size() >= maxGridFrequencies)
            break;

        // Zero, negative and unreadable entries would sit at -infinity on the log axis.
        const auto hz = parametertext::readNumber (child->getStringAttribute ("freq"));
        // The upper bound comes before the cast because a double beyond float's range must not be
        // converted. The last test drops values such as 1e-60, which are positive as double but
        // become 0 as float.
        if (hz && *hz > 0 && *hz <= FLT_MAX && (float) *hz > 0.0f)
            result.add ((float) *hz);
    }

    // A list without usable entries is returned empty, not as nullopt, so loadGridFrequencies
    // accepts it and the grid has no lines.
    return result;
}

std::unique_ptr<juce::XmlElement> FreqPane::createFrequencyListXml (const juce::Array<float>& frequencies)
{
    auto root = std::make_unique<juce::XmlElement> ("frequencys");

    // Reading keeps the file's order, so 40, 60, 80 written here come back as 80, 60, 40. Code
    // using the grid cannot count on ascending values.
    for (int i = frequencies.size(); --i >= 0;)
        root->createNewChildElement ("frequency")->setAttribute ("freq", storedNumberText ((double) frequencies.getUnchecked (i)));

    return root;
}

void FreqPane::resetReportedFailures()
{
    auto& reports = failureReports();
    const juce::ScopedLock sl (reports.lock);
    reports.toldPaths.clear();
}

void FreqPane::loadGridFrequencies()
{
    gridFrequencies.clearQuick();

    const auto file = getFrequencyListFile();
    const bool exists = file.existsAsFile();

    if (exists && file.getSize() <= maxListFileBytes)
    {
        if (auto document = parseXmlBounded (file.loadFileAsString()))
        {
            if (auto list = readFrequencyList (*document))
            {
                gridFrequencies = *list;
                return;
            }
        }
    }

    gridFrequencies = getBuiltInGridFrequencies();

    // An existing file that is not a list stays as the user left it; the built-in list is only
    // written where there is none yet.
    if (exists || file.exists())
        return;

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";

    const auto xml = createFrequencyListXml (gridFrequencies);
    // The folder may not exist on a first run, and writing is tried only once it does.
    const bool written = file.getParentDirectory().createDirectory().wasOk() && xml->writeTo (file, format);

    if (! written)
        reportWriteFailure (file);
}
} // namespace pallvenor
