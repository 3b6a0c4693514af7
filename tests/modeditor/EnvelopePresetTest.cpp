/*
 * Saves envelopes as preset files, loads them back and compares the shape node by node. shapeOf()
 * takes the snapshots, Informed counts the messages a load would show the user, and the history
 * shows that a load is one step that can be undone and redone. A table of damaged and foreign
 * files then checks that each is either refused with a message or read to an envelope within its
 * limits, with every case starting from the same shape. The last test takes a value map through
 * the same round trip.
 */
#include "common/HostileXml.h"
#include "modulation/FlexibleEnvelope.h"
#include "modulation/ModulationList.h"
#include "modulation/VeloMap.h"
#include "object/PresetList.h"
#include "object/VEXOHistory.h"
#include "services/DialogSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace pallvenor;

namespace
{
/** What an envelope's shape is made of, node by node. */
struct NodeState
{
    // Finite values are expected: a NaN differs even from itself, so a shape that holds one would
    // never match its own snapshot.
    double position, value, time, vol;
    bool sustainStart, sustainEnd, release;

    // Compares exactly, with no tolerance, so a save and load must give back the very same
    // numbers.
    bool operator== (const NodeState& o) const
    {
        return position == o.position && value == o.value && time == o.time && vol == o.vol
            && sustainStart == o.sustainStart && sustainEnd == o.sustainEnd && release == o.release;
    }
};

// Copies the values, so a snapshot stays as it was when the envelope changes later. The fixed
// flag, the name and the id are not part of it, and the tests check those on their own.
std::vector<NodeState> shapeOf (FlexibleEnvelope& e)
{
    std::vector<NodeState> nodes;

    for (int i = 0; i < e.getNumSegments(); ++i)
        if (auto* s = e.getSegment (i))
            nodes.push_back ({ s->getPosition(), s->getValue(), s->getTime().getValue(), s->getVol().getValue(),
                               s->isSustainStart(), s->isSustainEnd(), s->isRelease() });

    return nodes;
}

/** The dialogs the list shows, counted instead of shown. */
struct Informed
{
    // The handler keeps a pointer to this object and is set for the whole program. Only one
    // Informed can therefore count at a time, and it must stay where it was made.
    Informed()
    {
        DialogSeam::Handler handler;
        handler.inform = [this] (const juce::String&, const juce::String&) { ++count; };
        DialogSeam::setHandler (handler);
    }
    // Takes the handler out before the counter it points to is gone.
    ~Informed() { DialogSeam::setHandler ({}); }
    int count = 0;
};

// `history` is given the address of `lock`, so the lock has to be declared first. Being last, the
// history is also destroyed first, while the envelope its steps refer to still exists.
struct EnvelopePresets : ::testing::Test
{
    EnvelopePresets()
    {
        list.ModulationInfo::setModulationList (&connections);
        envelope = dynamic_cast<FlexibleEnvelope*> (list.createSource (0, nullptr, nullptr));
        envelope->prepareToPlay (48000.0, 0);
        history.clearHistory();
    }

    /** Three nodes past the first, the sustain from the second to the third, release on the fourth. */
    void shape (float a, float b)
    {
        // Expects a fresh envelope with only its start node, so that the new nodes become segments
        // 1 to 3. A second call would add three more nodes and the indices below would no longer
        // match them.
        auto& loop = envelope->getLoop();
        loop.addNode (a, 0.25, false, nullptr);
        loop.addNode (b, 0.5, false, nullptr);
        loop.addNode (0.9f, 0.75, false, nullptr);
        envelope->getSegment (1)->setSustainStart (true);
        envelope->getSegment (2)->setSustainEnd (true);
        envelope->getSegment (3)->setRelease (true);
        envelope->getSegment (2)->getTime().setValue (1.5);
        // A new segment has a vol of 1, so 0.5 shows whether the file really carries the setting.
        envelope->getSegment (1)->getVol().setValue (0.5);
        // The changes above are made directly on the nodes, so the envelope is told once, after
        // the last of them.
        envelope->loopChanged();
    }

    juce::File folder() { return envelope->getPresets().getPresetFolder(); }

    // Writes a file straight into the list's folder, past the list's own saving, so it can hold
    // any text at all. The folder is made first because it may not exist yet, and an earlier file
    // of the same name is replaced.
    juce::File writeFile (const juce::String& name, const juce::String& text)
    {
        folder().createDirectory();
        auto f = folder().getChildFile (name);
        f.replaceWithText (text);
        return f;
    }

    ModulationList connections;
    EnvelopeList list;
    FlexibleEnvelope* envelope = nullptr;
    juce::CriticalSection lock;
    VEXOHistory history { &lock };
};
} // namespace

TEST_F (EnvelopePresets, TheListIsNamedForEnvelopesAndTheirFolder)
{
    auto& presets = envelope->getPresets();
    EXPECT_EQ (presets.getName(), "FlexibleEnvelope");
    EXPECT_EQ (presets.getFolderName(), "envelopes");
    EXPECT_EQ (presets.getPresetSource(), envelope);

    // The caller owns the preset that comes back.
    std::unique_ptr<Preset> preset (envelope->createPreset (&presets, 1));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getTagName(), "flexibleenvelope");
    EXPECT_EQ (preset->getStringAttribute ("name"), envelope->getName());
    // A preset carries no id, so loading one cannot turn an envelope into a second copy of the
    // envelope that saved it.
    EXPECT_FALSE (preset->hasAttribute ("id"));
}

TEST_F (EnvelopePresets, ASavedPresetLoadsBackAsOneUndoStepAndTheEnvelopeKeepsItsIdentity)
{
    shape (0.2f, 0.6f);
    envelope->setName ("pluck");
    const auto saved = shapeOf (*envelope);
    const auto id = envelope->getIdText();

    // The name is given without an ending and the list writes pluck.xml.
    auto* written = envelope->getPresets().saveToFile (folder().getChildFile ("pluck"));
    ASSERT_NE (written, nullptr);
    const auto file = folder().getChildFile ("pluck.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (envelope->getPresets().isPresetFileFor (file));
    EXPECT_TRUE (envelope->getPresets().getPresetPaths().contains (file.getFullPathName()));

    // another shape, then the file again
    for (int i = 1; i < envelope->getNumSegments(); ++i)
        envelope->getSegment (i)->setValue (0.1f * (float) i);
    // Clears marks the file has set, and the next lines add a node it lacks. Loading therefore has
    // to set flags again and also remove a segment, not just write values over the old ones.
    envelope->getSegment (1)->setSustainStart (false);
    envelope->getSegment (3)->setRelease (false);
    envelope->getLoop().addNode (0.3f, 0.9, false, nullptr);
    envelope->setName ("other");
    envelope->loopChanged();
    const auto changed = shapeOf (*envelope);
    // If the two shapes were equal, a load that did nothing would pass.
    ASSERT_NE (changed, saved);

    Informed informed;
    ASSERT_TRUE (envelope->getPresets().loadPresetFile (file, &history));
    EXPECT_EQ (informed.count, 0);
    EXPECT_EQ (shapeOf (*envelope), saved);
    EXPECT_EQ (envelope->getName(), "pluck");
    EXPECT_EQ (envelope->getIdText(), id);
    // Compares the complete list of steps: the whole load, name included, is one entry.
    EXPECT_EQ (history.getUndoDescriptions(), juce::StringArray ("change preset"));

    ASSERT_TRUE (history.undo());
    // Undo must restore the fifth node and the cleared flags as well as the values.
    EXPECT_EQ (shapeOf (*envelope), changed);
    EXPECT_EQ (envelope->getName(), "other");
    EXPECT_EQ (envelope->getIdText(), id);

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (shapeOf (*envelope), saved);
}

TEST_F (EnvelopePresets, TwoEnvelopesLoadingOnePresetStayTwo)
{
    shape (0.3f, 0.4f);
    ASSERT_NE (envelope->getPresets().saveToFile (folder().getChildFile ("shared")), nullptr);
    const auto file = folder().getChildFile ("shared.xml");

    auto* second = dynamic_cast<FlexibleEnvelope*> (list.createSource (0, nullptr, nullptr));
    ASSERT_NE (second, nullptr);
    const auto secondId = second->getIdText();
    // A null history loads the preset without an undo step.
    ASSERT_TRUE (second->getPresets().loadPresetFile (file, nullptr));
    EXPECT_EQ (shapeOf (*second), shapeOf (*envelope));
    EXPECT_EQ (second->getIdText(), secondId);
    EXPECT_NE (second->getIdText(), envelope->getIdText());
}

TEST_F (EnvelopePresets, HostileFilesAreRefusedOrReadToABoundedEnvelope)
{
    shape (0.2f, 0.6f);
    // Every case starts from this shape and has to end on it, so one bad file cannot influence the
    // next.
    const auto before = shapeOf (*envelope);
    Informed informed;

    // Builds n segments that share one position and one value. With "0.5" they all lie on top of
    // each other, and with "nan" or "inf" there is no usable position at all.
    const auto segments = [] (int n, const juce::String& value)
    {
        juce::String s;
        for (int i = 0; i < n; ++i)
            s << "<flexibleenvelopesegment pos=\"" << value << "\" value=\"" << value << "\"/>";
        return s;
    };

    struct Case
    {
        // Only the pointer is kept, so the text of a name has to outlive the table.
        const char* name;
        juce::String text;
        // False does not require that the file is applied. Either outcome is accepted then, and
        // only the checks on the resulting envelope count.
        bool refused; // refused files leave the envelope exactly as it was
    };

    std::vector<Case> cases {
        { "empty", "", true },
        { "not xml", "just some text, no markup", true },
        { "cut short", "<flexibleenvelope typename=\"FlexibleEnvelope\"><automationloop", true },
        { "no segments", "<flexibleenvelope typename=\"FlexibleEnvelope\"/>", false },
        { "segments under a foreign tag",
          "<flexibleenvelope typename=\"FlexibleEnvelope\"><loop>" + segments (4, "0.5") + "</loop></flexibleenvelope>", false },
        { "another list's preset", "<velomap typename=\"VeloMap\"/>", true },
        { "another product's root", "<PRESET type=\"Other\"/>", true },
        { "binary", juce::String::repeatedString ("\x01\x7f", 500), true },
        { "5000 segments",
          "<flexibleenvelope typename=\"FlexibleEnvelope\">" + segments (5000, "0.5") + "</flexibleenvelope>", false },
        { "a loose start late in the loop",
          "<flexibleenvelope typename=\"FlexibleEnvelope\">"
          "<flexibleenvelopesegment pos=\"0.3\" value=\"0.5\"/><flexibleenvelopesegment pos=\"0.6\" value=\"0.2\"/></flexibleenvelope>",
          false },
        { "a pinned middle",
          "<flexibleenvelope typename=\"FlexibleEnvelope\"><flexibleenvelopesegment pos=\"0\" value=\"0.5\"/>"
          "<flexibleenvelopesegment pos=\"0.5\" value=\"0.2\" fixed=\"1\"/><flexibleenvelopesegment pos=\"0.7\" value=\"0.1\"/>"
          "</flexibleenvelope>",
          false },
        { "non-finite values",
          "<flexibleenvelope typename=\"FlexibleEnvelope\" sustianstart=\"99999999999\" release=\"-1\" length=\"nan\">"
              + segments (3, "nan") + segments (2, "inf") + "</flexibleenvelope>", false },
    };

    // These documents are asked for with the envelope's own tag and type name, so they are not
    // turned away simply for belonging to another list.
    for (const auto& doc : test::hostileXmlDocuments ("flexibleenvelope typename=\"FlexibleEnvelope\"", 200000))
        cases.push_back ({ doc.name, doc.text, false });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeFile ("hostile.xml", c.text);
        // The counter runs on over all the cases, so a refusal is recognised by its growth and not
        // by its value.
        const int shown = informed.count;
        const bool applied = envelope->getPresets().loadPresetFile (file, &history);

        if (c.refused)
        {
            EXPECT_FALSE (applied);
            EXPECT_GT (informed.count, shown) << "a refused file is reported";
            EXPECT_EQ (shapeOf (*envelope), before);
        }

        // whatever was read is an envelope that can play and be edited
        ASSERT_GE (envelope->getNumSegments(), 1);
        EXPECT_LE (envelope->getNumSegments(), FlexibleEnvelope::nodeLimit);

        for (const auto& n : shapeOf (*envelope))
        {
            EXPECT_TRUE (std::isfinite (n.position) && std::isfinite (n.value) && std::isfinite (n.time) && std::isfinite (n.vol));
            // For example, the segments written with "inf" may be dropped or corrected, but must
            // not arrive with a value outside 0 to 1.
            EXPECT_TRUE (n.value >= 0.0 && n.value <= 1.0);
        }

        // the start stays pinned at the start, and nothing else is pinned
        EXPECT_EQ (envelope->getSegment (0)->getPosition(), 0.0);

        // The pinned middle asks for fixed="1" on its second segment. That flag must not survive,
        // because only the start may be fixed.
        for (int i = 0; i < envelope->getNumSegments(); ++i)
            EXPECT_EQ (envelope->getSegment (i)->isFixed(), i == 0) << "segment " << i;

        // Undo runs only for a load that was applied. After a refusal the envelope should already
        // be as it was, and the comparison below covers both ways.
        if (applied)
        {
            ASSERT_TRUE (history.undo());
        }

        EXPECT_EQ (shapeOf (*envelope), before);
    }

    // a folder and a missing file are no presets either
    folder().getChildFile ("afolder.xml").createDirectory();
    // Neither path is a readable file, so the load has to return false and leave the shape alone.
    EXPECT_FALSE (envelope->getPresets().loadPresetFile (folder().getChildFile ("afolder.xml"), &history));
    EXPECT_FALSE (envelope->getPresets().loadPresetFile (folder().getChildFile ("missing.xml"), &history));
    EXPECT_EQ (shapeOf (*envelope), before);
}

TEST (ValueMapPresets, ASavedMapIsKnownAgainByItsListAndLoadsBack)
{
    VeloMap map ("velocity");
    map.getDrawnMap().setShape ((int) DrawableMap::Shape::rect);
    map.setMode (VeloMap::Mode::draw);
    // getTable() points into the map's live table, so the values are copied out before the mode
    // changes.
    const std::vector<double> saved (map.getTable(), map.getTable() + map.getTableSize());

    auto folder = map.getPresets().getPresetFolder();
    ASSERT_NE (map.getPresets().saveToFile (folder.getChildFile ("square")), nullptr);
    const auto file = folder.getChildFile ("square.xml");
    EXPECT_TRUE (map.getPresets().isPresetFileFor (file));

    // Switching the map off moves it away from the saved state, so the load has to bring back the
    // mode as well as the table.
    map.setMode (VeloMap::Mode::disabled);
    ASSERT_TRUE (map.getPresets().loadPresetFile (file, nullptr));
    EXPECT_EQ (map.getMode(), VeloMap::Mode::draw);
    EXPECT_EQ (std::vector<double> (map.getTable(), map.getTable() + map.getTableSize()), saved);
}
