/*
 * Tests a logarithmic frequency axis whose grid comes from an XML list file. Building an Axis
 * reads that file, or falls back on thirteen built-in values when it is missing or unusable; a
 * missing file is written, an existing one is left alone. The fixture clears the data folders and
 * the record of reported failures around each test, and collects messages in a vector instead of
 * showing them. The last tests leave the file aside for the arithmetic of positions and for
 * turning a list into XML and back.
 */
#include "common/HostileXml.h"
#include "common/TestSupport.h"
#include "eq/FreqPane.h"
#include "object/DataFolders.h"
#include "services/DialogSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace pallvenor;

namespace
{
// The smallest concrete pane. The base class is built before these members are set, so loading the
// grid can't depend on them. With the defaults the axis starts at 22050 / 2205 = 10 Hz.
struct Axis : public FreqPane
{
    Axis (double topHz = 22050, double ratioValue = 2205, double range = 24)
        : top (topHz), ratio (ratioValue), levelRange (range) {}

    double getTopFrequency() const override   { return top; }
    double getLevelRange() const override     { return levelRange; }
    double getFrequencyRatio() const override { return ratio; }

    double top, ratio, levelRange;
};

struct Reports
{
    std::vector<std::pair<juce::String, juce::String>> told;
};

// Each test starts without a list file and records failures instead of showing boxes.
class FreqPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::TemporaryDataFolders::clear();
        // A failure is reported once and then kept quiet for later panes too, so without the reset
        // one test could swallow the message another waits for.
        FreqPane::resetReportedFailures();
        DialogSeam::Handler handler;
        // The handler captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        handler.inform = [this] (const juce::String& t, const juce::String& m) { reports.told.push_back ({ t, m }); };
        DialogSeam::setHandler (handler);
    }

    void TearDown() override
    {
        DialogSeam::setHandler ({});
        FreqPane::resetReportedFailures();
        test::TemporaryDataFolders::clear();
    }

    static juce::File listFile() { return DataFolders::getFrequencyListFolder().getChildFile ("default.xml"); }

    static void writeList (const juce::String& text)
    {
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE (listFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (listFile().replaceWithText (text));
    }

    static std::vector<float> grid (const FreqPane& p)
    {
        // Takes begin and end from two calls, which needs getGridFrequencies to hand out the same
        // container both times.
        return { p.getGridFrequencies().begin(), p.getGridFrequencies().end() };
    }

    Reports reports;
};

const std::vector<float> builtIn { 40, 60, 80, 120, 320, 520, 720, 1200, 3200, 6000, 12000, 15000, 18000 };
} // namespace

TEST_F (FreqPaneTest, WithoutAFileTheBuiltInListIsUsedAndWritten)
{
    ASSERT_FALSE (listFile().exists());
    Axis a;
    EXPECT_EQ (grid (a), builtIn);
    EXPECT_EQ (FreqPane::getFrequencyListFile(), listFile());
    EXPECT_EQ (listFile().getParentDirectory().getFileName(), "frequency lists");

    auto xml = test::parseXml (listFile().loadFileAsString());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "frequencys");
    ASSERT_EQ (xml->getNumChildElements(), 13);
    for (int i = 0; i < 13; ++i)
    {
        const auto* child = xml->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "frequency");
        // Child 0 holds 18000 and child 12 holds 40.
        EXPECT_EQ (child->getDoubleAttribute ("freq"), builtIn[(size_t) (12 - i)]) << "written last value first";
    }
    EXPECT_TRUE (listFile().loadFileAsString().contains ("encoding=\"UTF-8\""));
    EXPECT_TRUE (reports.told.empty());
}

TEST_F (FreqPaneTest, TheWrittenFileIsReadBackAndNotWrittenAgain)
{
    {
        Axis first;
    }
    const auto written = listFile().loadFileAsString();
    const auto stamp = juce::Time (2001, 0, 1, 0, 0);
    // With a stamp from the past, even a rewrite with identical text would show as a changed
    // modification time.
    ASSERT_TRUE (listFile().setLastModificationTime (stamp));

    Axis second;
    std::vector<float> reversed (builtIn.rbegin(), builtIn.rend());
    EXPECT_EQ (grid (second), reversed) << "in the order the file lists them";
    EXPECT_EQ (listFile().getLastModificationTime(), stamp) << "an unchanged list is not rewritten";
    EXPECT_EQ (listFile().loadFileAsString(), written);
}

TEST_F (FreqPaneTest, ReadsTheListUnderTheRootOrAsTheRoot)
{
    struct Row { const char* text; std::vector<float> expected; };
    // The entries' own tag names don't matter, only their freq attribute. In the last row 1e60 is
    // too large for a float and 1e-60 becomes zero as one, so just 440 is left, its surrounding
    // spaces ignored.
    const Row rows[] = {
        { "<list><frequencys><f freq=\"100\"/><g freq=\"1000\"/></frequencys></list>", { 100, 1000 } },
        { "<frequencys><frequency freq=\"250\"/><frequency freq=\"31.5\"/></frequencys>", { 250, 31.5f } },
        // The list under the root wins over the root's own children.
        { "<frequencys><frequencys><a freq=\"5000\"/></frequencys><frequency freq=\"7\"/></frequencys>", { 5000 } },
        // Entries that would sit at -infinity or nowhere on the axis are left out.
        { "<list><frequencys><a/><b freq=\"0\"/><c freq=\"-40\"/><d freq=\"abc\"/><e freq=\"inf\"/>"
          "<f freq=\"1e60\"/><g freq=\"1e-60\"/><h freq=\" 440 \"/></frequencys></list>", { 440 } },
    };

    for (const auto& row : rows)
    {
        writeList (row.text);
        const auto before = listFile().loadFileAsString();
        Axis a;
        EXPECT_EQ (grid (a), row.expected) << row.text;
        EXPECT_EQ (listFile().loadFileAsString(), before) << "a readable list is left as it is";
        for (float f : a.getGridFrequencies())
            EXPECT_TRUE (std::isfinite (a.positionOfFrequency (f)));
    }
}

TEST_F (FreqPaneTest, AnEmptyListGivesNoGridAndIsKept)
{
    writeList ("<list><frequencys/></list>");
    Axis a;
    // An empty list is a valid choice of no grid lines, unlike an unusable file, which brings the
    // built-in values back.
    EXPECT_TRUE (a.getGridFrequencies().isEmpty());
    EXPECT_EQ (listFile().loadFileAsString(), "<list><frequencys/></list>");
}

TEST_F (FreqPaneTest, AnUnusableFileGivesTheBuiltInListAndIsKept)
{
    // In turn: empty, blank, cut off, not XML, no list element, and a tag in the wrong case, as
    // XML names are case-sensitive.
    const char* texts[] = { "", "   ", "<list><frequencys>", "not xml at all", "<list><frequency freq=\"100\"/></list>",
                            "<FREQUENCYS><frequency freq=\"100\"/></FREQUENCYS>" };
    for (const char* text : texts)
    {
        writeList (text);
        Axis a;
        EXPECT_EQ (grid (a), builtIn) << "[" << text << "]";
        EXPECT_EQ (listFile().loadFileAsString(), juce::String (text)) << "the user's file is not replaced";
    }

    // Nested far deeper than any list: refused before parsing, not a stack overflow.
    std::string deep;
    // 100000 times 3 bytes is about 300 kB, well below the 1 << 20 bytes the next test keeps to,
    // so it is the depth that gets this file refused and not its size.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    writeList (juce::String (deep));
    Axis nested;
    EXPECT_EQ (grid (nested), builtIn);

    // Far larger than any list: not read at all.
    std::string big ("<frequencys>");
    // 80000 entries of 24 bytes make about 1.9 MB. The list is well formed, so had it been read,
    // the grid would hold 80000 lines at 1000 Hz.
    for (int i = 0; i < 80000; ++i)
        big += "<frequency freq=\"1000\"/>";
    big += "</frequencys>";
    writeList (juce::String (big));
    Axis huge;
    EXPECT_EQ (grid (huge), builtIn);
    // Files that can't be used are passed over silently; a message is kept for a failed write.
    EXPECT_TRUE (reports.told.empty());
}

TEST_F (FreqPaneTest, HostileXmlListsGiveTheBuiltInListAndAreKept)
{
    // as deep as a file below the size limit can nest
    for (auto& c : test::hostileXmlDocuments ("list", 100000))
    {
        SCOPED_TRACE (c.name);
        writeList (c.text);
        // A larger file could be turned away for its size alone, and the test would then say
        // nothing about its content.
        ASSERT_LE (listFile().getSize(), 1 << 20);
        Axis a;
        EXPECT_EQ (grid (a), builtIn);
        EXPECT_EQ (listFile().getSize(), (juce::int64) c.text.getNumBytesAsUTF8()) << "the user's file is not replaced";
    }

    EXPECT_TRUE (reports.told.empty());
}

TEST_F (FreqPaneTest, AnUnwritableFolderIsToldOnceAndKeepsTheBuiltInList)
{
    // A plain file where the folder should be: the folder can be neither made nor written.
    const auto folder = DataFolders::getFrequencyListFolder();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory().wasOk());
    // Blocking the path with a file works whatever rights the tests run under, which removing
    // write permission would not.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    {
        Axis a;
        EXPECT_EQ (grid (a), builtIn);
    }
    ASSERT_EQ (reports.told.size(), 1u);
    EXPECT_EQ (reports.told[0].first, "error");
    EXPECT_EQ (reports.told[0].second, "could not write:" + listFile().getFullPathName());

    Axis again;
    EXPECT_EQ (grid (again), builtIn);
    EXPECT_EQ (reports.told.size(), 1u) << "every scene and analyser builds an axis; one box is enough";

    // Built on another thread, the failure reaches the seam on the message thread.
    FreqPane::resetReportedFailures();
    std::thread builder ([] { Axis elsewhere; });
    builder.join();
    // The builder has finished, yet its report is still waiting for the message loop. The handler
    // therefore touches the vector on this thread only, and pumping brings the second entry.
    EXPECT_EQ (reports.told.size(), 1u) << "not from the building thread";
    EXPECT_TRUE (test::pumpUntil ([this] { return reports.told.size() == 2; }));
}

TEST_F (FreqPaneTest, PositionsFollowTheLogarithmicAxis)
{
    struct Row { double top, ratio; };
    const Row rows[] = { { 22050, 2205 }, { 22000, 2205 }, { 96000, 2205 }, { 24000, 1000 }, { 20000, 2 } };

    for (const auto& row : rows)
    {
        Axis a (row.top, row.ratio);
        // The ratio is top over bottom: 22050 and 2205 start the axis at 10 Hz, 20000 and 2 at
        // 10000 Hz.
        const double bottom = row.top / row.ratio;
        EXPECT_DOUBLE_EQ (a.positionOf (1), 1);
        EXPECT_DOUBLE_EQ (a.relativeFrequencyAt (0), 1 / row.ratio);
        EXPECT_DOUBLE_EQ (a.positionOfFrequency (row.top), 1);
        EXPECT_NEAR (a.positionOfFrequency (bottom), 0, 1e-12);
        EXPECT_DOUBLE_EQ (a.frequencyAt (1), row.top);
        EXPECT_DOUBLE_EQ (a.frequencyAt (0), bottom);

        // Equal ratios of frequency are equal distances: the geometric mean sits halfway.
        EXPECT_NEAR (a.positionOfFrequency (std::sqrt (bottom * row.top)), 0.5, 1e-12);

        // Some of these lie off the axis on purpose, as positions are not clamped: from 10 to
        // 22050 Hz, 1 Hz sits at about -0.3 and 40000 Hz beyond 1.
        for (double hz : { 1.0, 10.0, 31.5, 1000.0, 15000.0, 40000.0 })
        {
            const double x = std::log10 (hz / bottom) / std::log10 (row.top / bottom); // base-independent
            EXPECT_NEAR (a.positionOfFrequency (hz), x, 1e-12) << hz;
            // The tolerance grows with the frequency, since rounding errors in the exponential are
            // relative to its result.
            EXPECT_NEAR (a.frequencyAt (x), hz, hz * 1e-12) << hz;
            EXPECT_NEAR (a.relativeFrequencyAt (a.positionOf (hz / row.top)), hz / row.top, hz / row.top * 1e-12);
        }
    }

    Axis standard;
    EXPECT_NEAR (standard.frequencyAt (0), 10, 1e-12) << "10 Hz to 22050 Hz at 44.1 kHz";
    Axis scene (22000);
    // The ratio stays fixed, so a lower top moves the bottom as well, here to about 9.98 Hz.
    EXPECT_NEAR (scene.frequencyAt (0), 22000.0 / 2205, 1e-12);
}

TEST_F (FreqPaneTest, PositionsStayFiniteForAnyInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    Axis a;
    for (double rel : { 0.0, -1.0, -inf, inf, 1e-320, nan })
        EXPECT_TRUE (std::isfinite (a.positionOf (rel))) << rel;
    // Zero has no logarithm, yet it needs a finite position that still sorts below the tiniest
    // frequencies.
    EXPECT_LT (a.positionOf (0), a.positionOf (1e-300)) << "zero lies below every positive frequency";
    EXPECT_LT (a.positionOf (1e-300), 0);
    for (double x : { nan, inf, -inf, 1e6, -1e6 })
        EXPECT_TRUE (std::isfinite (a.relativeFrequencyAt (x))) << x;

    // A ratio of 1 has a logarithm of zero, which the position would be divided by; ratios below 1
    // turn the axis round, and zero, negative or non-finite ones give no usable logarithm.
    for (double ratio : { 1.0, 0.5, 0.0, -3.0, nan, inf })
    {
        Axis broken (22050, ratio);
        EXPECT_TRUE (std::isfinite (broken.positionOf (0.5))) << ratio;
        EXPECT_TRUE (std::isfinite (broken.relativeFrequencyAt (0.5))) << ratio;
    }

    // A top of zero makes the relative frequency a division by zero.
    Axis noTop (0);
    EXPECT_TRUE (std::isfinite (noTop.positionOfFrequency (1000)));
}

TEST_F (FreqPaneTest, ListXmlRoundTrip)
{
    // Each value is exact as a float, so the lists can be compared without a tolerance.
    const juce::Array<float> values { 31.5f, 63, 125, 16000 };
    const auto xml = FreqPane::createFrequencyListXml (values);
    EXPECT_EQ (xml->getTagName(), "frequencys");
    EXPECT_EQ (xml->getChildElement (0)->getDoubleAttribute ("freq"), 16000);
    const auto back = FreqPane::readFrequencyList (*xml);
    ASSERT_TRUE (back.has_value());
    // The writer puts the last value first and the reader keeps the file's order, so one round
    // trip reverses the list.
    EXPECT_EQ (*back, (juce::Array<float> { 16000, 125, 63, 31.5f }));

    juce::XmlElement other ("list");
    // No list at all gives no value, which callers can tell apart from a list that is empty.
    EXPECT_FALSE (FreqPane::readFrequencyList (other).has_value());
}
