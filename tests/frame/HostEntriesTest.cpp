/*
 * Checks what a plugin host hears and reads through the parameter entries of a MultiFxFrame built
 * around the EQ scene. A HostEar listens to the frame for the indexed entries and to the bypass
 * parameter directly, and appends each callback to one list in arrival order. The listening tests
 * move a parameter, a slider or a host entry and then read that list, clearing it between steps so
 * that a count covers one action only. The last two tests use no ear: one restores states filled
 * with extreme values, the other compares two frames that are alive at the same time.
 */
#include "common/TestSupport.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "frame/Version.h"
#include "ui/ParameterSlider.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

using namespace pallvenor;

namespace
{
// The product is handed the frame in its constructor and nothing here keeps its pointer or deletes
// it, so the tests rely on the frame for its lifetime.
std::unique_ptr<MultiFxFrame> makeFrame()
{
    auto frame = std::make_unique<MultiFxFrame>();
    new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    return frame;
}

// Builds by hand the binary layout that JUCE's getXmlFromBinary reads: a marker, the text's byte
// length, the UTF-8 bytes and a closing zero. The length leaves the zero out, so a text of 10
// bytes gives a chunk of 4 + 4 + 10 + 1 = 19 bytes.
juce::MemoryBlock framed (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** What a host hears of the processor: values, and gestures as "begin"/"end". */
struct HostEar : public juce::AudioProcessorListener,
                 public juce::AudioProcessorParameter::Listener
{
    // One callback, reduced to what the tests compare. Index -1 stands for the bypass, and a
    // gesture carries the value 0.
    struct Heard
    {
        int index;
        juce::String what;
        float value;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float v) override { heard.push_back ({ index, "value", v }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { heard.push_back ({ index, "begin", 0.0f }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { heard.push_back ({ index, "end", 0.0f }); }

    // the bypass is not among the processor's parameters: the host listens to it directly
    void parameterValueChanged (int, float v) override { heard.push_back ({ -1, "value", v }); }
    void parameterGestureChanged (int, bool starting) override { heard.push_back ({ -1, starting ? "begin" : "end", 0.0f }); }

    // Index and word must both match; the value plays no part in the count.
    int count (int index, const juce::String& what) const
    {
        int n = 0;
        for (auto& h : heard)
            if (h.index == index && h.what == what)
                ++n;
        return n;
    }

    // Appended on whichever thread calls back, without a lock, so the test that uses a second
    // thread joins it before reading.
    std::vector<Heard> heard;
};

// Null for an entry of another type, and also for an index out of range, where juce::Array hands
// back a null pointer.
HostParameter* entryOf (juce::AudioProcessor& frame, int index)
{
    return dynamic_cast<HostParameter*> (frame.getParameters()[index]);
}

/** A value of p other than its current one, half-way or the other state of a switch. */
double anotherValueOf (const Parameter& p)
{
    // A parameter with options jumps to an end of its range: to the maximum if it stands at the
    // minimum, otherwise to the minimum. A continuous one goes to 37 % of the range, so 0 to 10
    // gives 3.7, and to 61 % (6.1) if it already stands there. With a range of zero the result
    // would equal the current value.
    const double current = p.getValue();
    const double candidate = p.getNumOptions() > 0 ? (current == p.getMinimum() ? p.getMaximum() : p.getMinimum())
                                                   : p.getMinimum() + 0.37 * p.getRange();
    return candidate != current ? candidate : p.getMinimum() + 0.61 * p.getRange();
}
} // namespace

TEST (HostEntriesTest, ModelChangesOfEveryHostParameterReachTheHost)
{
    auto frame = makeFrame();
    HostEar ear;
    frame->addListener (&ear);
    frame->getBypassParameter()->addListener (&ear);
    // Delivers whatever building the frame may have posted, so that it is not counted against a
    // later change.
    test::pumpMessages();

    const int numEntries = frame->getParameters().size();
    ASSERT_GT (numEntries, 64);
    int changed = 0;

    for (int i = 0; i < numEntries; ++i)
    {
        auto* entry = entryOf (*frame, i);
        ASSERT_NE (entry, nullptr);
        auto* p = entry->getTarget();

        // A skipped entry does not raise `changed`, so the check after the loop still fails if an
        // entry has no target or an empty range.
        if (p == nullptr || p->getRange() <= 0.0)
            continue;

        ear.heard.clear();
        p->setValue (anotherValueOf (*p));
        // No messages are pumped between the change and this count: on the message thread the host
        // must have been told, exactly once, by the time setValue returns.
        ASSERT_EQ (ear.count (i, "value"), 1) << p->getName();
        EXPECT_FLOAT_EQ (ear.heard.back().value, entry->getValue()) << p->getName();
        ++changed;
    }

    EXPECT_EQ (changed, numEntries);

    // the power switch is the host's bypass, inverted
    ear.heard.clear();
    frame->getPower()->setValue (0.0);
    ASSERT_EQ (ear.count (-1, "value"), 1);
    EXPECT_FLOAT_EQ (ear.heard.back().value, 1.0f);

    // a value the host set itself is not sent back to it
    ear.heard.clear();
    // These are the calls a host makes itself. Pumping afterwards gives a delayed echo the chance
    // to arrive before the list is checked for being empty.
    entryOf (*frame, 0)->setValue (0.25f);
    frame->getBypassParameter()->setValue (0.0f);
    test::pumpMessages();
    EXPECT_TRUE (ear.heard.empty()) << ear.heard.size() << " echoes";

    // a change made off the message thread is told from there
    ear.heard.clear();
    auto* first = entryOf (*frame, 0)->getTarget();
    std::thread other ([&] { first->setValue (anotherValueOf (*first)); });
    other.join();
    // The thread has ended, but its report may still be waiting in the message loop, so the count
    // is polled.
    EXPECT_TRUE (test::pumpUntil ([&] { return ear.count (0, "value") == 1; }));

    // The ear is declared after the frame and is destroyed before it, so it has to leave both
    // listener lists first.
    frame->getBypassParameter()->removeListener (&ear);
    frame->removeListener (&ear);
}

TEST (HostEntriesTest, ASliderDragIsOneGestureForTheHost)
{
    auto frame = makeFrame();
    HostEar ear;
    frame->addListener (&ear);

    auto* entry = entryOf (*frame, 0);
    ASSERT_NE (entry, nullptr);
    auto* p = entry->getTarget();
    ASSERT_NE (p, nullptr);

    test::EditorHost editor;
    // The slider is given the model parameter and not the host entry, so the gesture has to travel
    // through the model to reach the ear.
    ParameterSlider slider (p);
    editor.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 100, 20);

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> down (50.0f, 10.0f);

    struct Case
    {
        const char* name;
        // Measured from the press point and not from the previous offset: { 0, -15 } puts the
        // mouse at (50, -5), above the slider's top edge.
        std::vector<juce::Point<float>> offsets;
        int values; // at least this many values told inside the gesture
    };

    const Case cases[] = {
        { "a drag", { { 0, -5 }, { 0, -15 }, { 0, -30 } }, 1 },
        { "a press that changes nothing", {}, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ear.heard.clear();
        slider.mouseDown (test::mouseOn (slider, down, left));
        // Stays at the press point when there are no offsets, so the release of the second case
        // happens where the press was.
        auto at = down;

        for (auto offset : c.offsets)
        {
            at = down + offset;
            slider.mouseDrag (test::mouseOn (slider, at, down, left));
        }

        slider.mouseUp (test::mouseOn (slider, at, down, left));

        // Both counts are asserted before front() and back() are used, which need a list that is
        // not empty.
        ASSERT_EQ (ear.count (0, "begin"), 1);
        ASSERT_EQ (ear.count (0, "end"), 1);
        EXPECT_EQ (ear.heard.front().what, "begin");
        EXPECT_EQ (ear.heard.back().what, "end");
        EXPECT_GE (ear.count (0, "value"), c.values);
    }

    // a reset by ctrl-click, one gesture with its value inside
    ear.heard.clear();
    p->setValue (anotherValueOf (*p));
    // Drops the report of the move just made, leaving only what the ctrl-click causes.
    ear.heard.clear();
    const juce::ModifierKeys ctrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    slider.mouseDown (test::mouseOn (slider, down, ctrl));
    slider.mouseUp (test::mouseOn (slider, down, ctrl));
    ASSERT_EQ (ear.heard.size(), 3u);
    EXPECT_EQ (ear.heard[0].what, "begin");
    EXPECT_EQ (ear.heard[1].what, "value");
    EXPECT_EQ (ear.heard[2].what, "end");

    frame->removeListener (&ear);
}

TEST (HostEntriesTest, EveryEntryReadsWithinRangeAfterAHostileRestore)
{
    auto frame = makeFrame();
    std::unique_ptr<juce::XmlElement> state (frame->createStateXml());
    const auto text = state->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();

    // 1e308 fits a double but not a float, 1e30 fits both, and -5 and 7 are ordinary numbers
    // outside the normalised range of 0 to 1.
    for (const char* hostile : { "1e30", "-1e30", "1e308", "-5", "7" })
    {
        SCOPED_TRACE (hostile);
        // The replacement runs over the whole text, so each quoted value in the state becomes the
        // same extreme number.
        const auto changed = std::regex_replace (text, std::regex ("value=\"[^\"]*\""),
                                                 std::string ("value=\"") + hostile + "\"");
        const auto chunk = framed (juce::String (changed));
        frame->setStateInformation (chunk.getData(), (int) chunk.getSize());

        for (auto* parameter : frame->getParameters())
        {
            const auto v = parameter->getValue();
            // Both comparisons are false for NaN, so this check also fails for a value that is no
            // number.
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << parameter->getName (64) << " reads " << v;
            const auto d = parameter->getDefaultValue();
            EXPECT_TRUE (d >= 0.0f && d <= 1.0f) << parameter->getName (64) << " defaults to " << d;
        }

        const auto bypass = frame->getBypassParameter()->getValue();
        EXPECT_TRUE (bypass >= 0.0f && bypass <= 1.0f);
    }
}

TEST (HostEntriesTest, EveryFrameSharesOneSetOfAudioFormatsAndHoldsItsEditorServices)
{
    auto first = makeFrame();
    auto* formats = AudioFormatManagerEx::getInstance();
    ASSERT_NE (formats, nullptr);
    const int known = formats->getNumKnownFormats();
    EXPECT_GT (known, 0) << "no audio format can be read";
    EXPECT_NE (formats->findFormatForFileExtension ("wav"), nullptr);

    auto second = makeFrame();
    EXPECT_EQ (formats->getNumKnownFormats(), known) << "a second frame registers the formats again";

    // Checked once both frames exist, so building the second must not have redirected the first to
    // another stack.
    for (auto* frame : { first.get(), second.get() })
    {
        EXPECT_EQ (frame->getContextEditorManager().getCurrentStack(), &frame->getContextEditorStack());
        EXPECT_NE (dynamic_cast<LayoutStore*> (frame), nullptr);
    }
    EXPECT_NE (&first->getContextEditorManager(), &second->getContextEditorManager());
}
