/*
 * Checks how XmlAble objects are written to and read from XML, how their state is copied or
 * swapped with undo, how XML text is parsed within a depth limit, and how a singleton behaves
 * under racing threads. Three nested test classes each add an attribute and a child element to
 * those of their base, which makes the order of calls visible in the output. Writing adds an
 * element to a parent, and readXml is given that parent and looks for the element by its exact
 * tag. ChangeCounter shows whether a read announced a change. The parser tests use the framework's
 * own parser as the reference.
 */
#include "common/TestSupport.h"
#include "object/Singleton.h"
#include "object/TypeKeys.h"
#include "object/XmlAble.h"

#include "common/HostileXml.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pallvenor
{
namespace
{
/** Three persistent levels: each writes its own attribute and child after its base's. */
struct Level1 : XmlAble
{
    // The key keeps its capitals, but the tag and the "type" attribute use it in lower case, here
    // "levelone".
    PALLVENOR_XMLABLE_TYPE ("LevelOne")

    explicit Level1 (const juce::String& prefix = {}) : XmlAble (prefix) {}

    void writeXmlContent (juce::XmlElement& e, int mode) const override
    {
        XmlAble::writeXmlContent (e, mode);
        e.setAttribute ("gain", gain);
        e.createNewChildElement ("first")->setAttribute ("v", firstChild);
    }

    void readXmlContent (const juce::XmlElement& e, int mode, juce::UndoManager* h) override
    {
        // Calls the base first, as the write does, so a derived class reads its own values after
        // those of its base are in place.
        XmlAble::readXmlContent (e, mode, h);
        // Records the object's own read mode, not the argument. The two differ when content is
        // copied: copyFrom is passed a mode, yet 7 is recorded.
        modesSeen.push_back (getReadMode());
        // The current value is the default throughout these reads, so an attribute that is absent
        // changes nothing.
        gain = e.getIntAttribute ("gain", gain);

        // A missing child is no error and leaves the value as it was.
        if (auto* c = findChildExact (e, "first"))
            firstChild = c->getStringAttribute ("v", firstChild);
    }

    int gain = 0;
    juce::String firstChild;
    std::vector<int> modesSeen;
};

struct Level2 : Level1
{
    PALLVENOR_XMLABLE_TYPE ("LevelTwo")

    void writeXmlContent (juce::XmlElement& e, int mode) const override
    {
        // Calling the base first puts gain and "first" ahead of active and "second"; the test of
        // the exact order fails if this moves down.
        Level1::writeXmlContent (e, mode);
        // Stored as a number, which getBoolAttribute reads back: 1 gives true.
        e.setAttribute ("active", active ? 1 : 0);
        e.createNewChildElement ("second")->setAttribute ("v", secondChild);
    }

    void readXmlContent (const juce::XmlElement& e, int mode, juce::UndoManager* h) override
    {
        Level1::readXmlContent (e, mode, h);
        active = e.getBoolAttribute ("active", active);

        if (auto* c = findChildExact (e, "second"))
            secondChild = c->getIntAttribute ("v", secondChild);
    }

    bool active = false;
    int secondChild = 0;
};

// Deepest level. One read passes through all three readXmlContent methods, but only the lowest
// records the mode, so modesSeen grows by one for each read.
struct Level3 : Level2
{
    PALLVENOR_XMLABLE_TYPE ("LevelThree")

    void writeXmlContent (juce::XmlElement& e, int mode) const override
    {
        Level2::writeXmlContent (e, mode);
        e.setAttribute ("label", label);
        e.createNewChildElement ("third")->setAttribute ("v", thirdChild);
    }

    void readXmlContent (const juce::XmlElement& e, int mode, juce::UndoManager* h) override
    {
        Level2::readXmlContent (e, mode, h);
        label = e.getStringAttribute ("label", label);

        if (auto* c = findChildExact (e, "third"))
            thirdChild = c->getStringAttribute ("v", thirdChild);
    }

    juce::String label;
    juce::String thirdChild;
};

// Counts change messages for one broadcaster. It holds a reference and unregisters in its
// destructor, so it must be declared after the object it watches.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    // Change messages normally arrive later through the message loop, so pending ones are forced
    // out first. The count is then returned and reset, which makes each call report only what is
    // new. Several sends before one call arrive as a single message.
    int delivered()
    {
        broadcaster.dispatchPendingMessages();
        return std::exchange (calls, 0);
    }
    juce::ChangeBroadcaster& broadcaster;
    int calls = 0;
};

// Keeps the order in which the attributes are stored, so a comparison checks order as well as
// content.
juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}

// Lists direct children only, in document order.
juce::StringArray childTags (const juce::XmlElement& e)
{
    juce::StringArray tags;
    for (auto* c : e.getChildIterator())
        tags.add (c->getTagName());
    return tags;
}
} // namespace

TEST (XmlPersistence, MultiLevelElementHasExactTagsAttributesAndOrder)
{
    Level3 o;
    o.gain = 12;
    o.firstChild = "one";
    o.active = true;
    o.secondChild = 22;
    // Quotes, an ampersand and angle brackets force escaping, which the trip through text below
    // has to undo.
    o.label = "Hi \"there\" & <you>";
    o.thirdChild = "three";

    juce::XmlElement parent ("state");
    o.writeXml (parent, readmode::hostState);
    ASSERT_EQ (parent.getNumChildElements(), 1);

    const auto& e = *parent.getChildElement (0);
    EXPECT_EQ (e.getTagName(), "levelthree");
    // The order runs from the base to the most derived level; gain, active and label come from
    // Level1, Level2 and Level3.
    EXPECT_EQ (attributeNames (e), (juce::StringArray { "type", "id", "gain", "active", "label" }));
    EXPECT_EQ (childTags (e), (juce::StringArray { "first", "second", "third" }));
    EXPECT_EQ (e.getStringAttribute ("type"), "levelthree");
    EXPECT_EQ (e.getStringAttribute ("id"), o.getIdText());
    EXPECT_EQ (e.getStringAttribute ("active"), "1");

    // Through text and back into a fresh object.
    auto reparsed = test::parseXml (parent.toString());
    ASSERT_NE (reparsed, nullptr);
    Level3 r;
    // Reads from the parent "state", in which the object finds its own element.
    r.readXml (*reparsed, readmode::hostState, nullptr);
    EXPECT_EQ (r.getId(), o.getId());
    EXPECT_EQ (r.gain, 12);
    EXPECT_EQ (r.firstChild, "one");
    EXPECT_TRUE (r.active);
    EXPECT_EQ (r.secondChild, 22);
    EXPECT_EQ (r.label, o.label);
    EXPECT_EQ (r.thirdChild, "three");

    // Writing the read object again gives the same element.
    juce::XmlElement again ("state");
    r.writeXml (again, readmode::hostState);
    // The argument false makes the order of attributes count in the comparison.
    EXPECT_TRUE (again.isEquivalentTo (&parent, false));
}

TEST (XmlPersistence, MissingContentKeepsCurrentValues)
{
    Level3 o;
    o.gain = 5;
    o.label = "kept";
    o.secondChild = 9;

    // The element has only gain, so gain goes from 5 to 7 while label and secondChild keep what
    // was set above.
    auto xml = test::parseXml ("<state><levelthree type=\"levelthree\" gain=\"7\"/></state>");
    o.readXml (*xml, readmode::preset, nullptr);
    EXPECT_EQ (o.gain, 7);
    EXPECT_EQ (o.label, "kept");
    EXPECT_EQ (o.secondChild, 9);
}

TEST (XmlPersistence, TypePrefixAndLowerCaseTags)
{
    Level1 plain;
    Level1 prefixed ("pre");
    EXPECT_EQ (Level1::getStaticTypeKey(), "LevelOne");
    EXPECT_EQ (Level1::getStaticXmlTypeName(), "levelone");
    EXPECT_EQ (plain.getXmlTagName(), "levelone");
    // The prefix becomes part of the tag but not of the type name, so the type stays the same
    // whatever prefix an object has.
    EXPECT_EQ (prefixed.getXmlTagName(), "prelevelone");
    EXPECT_EQ (prefixed.getXmlTypeName(), "levelone");
    EXPECT_EQ (prefixed.getTypePrefix(), "pre");

    std::unique_ptr<juce::XmlElement> e (prefixed.createXmlElement());
    EXPECT_EQ (e->getTagName(), "prelevelone");
    // The bare element carries its type alone; neither id nor gain is there until content is
    // written.
    EXPECT_EQ (attributeNames (*e), juce::StringArray { "type" });
    EXPECT_EQ (e->getStringAttribute ("type"), "levelone");
}

TEST (XmlPersistence, TypeKeyTableGivesLowerCaseTags)
{
    struct Scene : XmlAble
    {
        // Takes the key from the shared table instead of a literal.
        PALLVENOR_XMLABLE_TYPE (typekey::EQScene)
    } scene;
    EXPECT_EQ (scene.getXmlTagName(), "eqscene");
    EXPECT_EQ (scene.getXmlTypeName(), "eqscene");

    juce::StringArray keys;
    for (auto* k : typekey::all)
        keys.add (k);
    // Pins the size of the table, so adding or removing a key needs a change here. The array keeps
    // duplicates, so a repeated key would count too.
    EXPECT_EQ (keys.size(), 42);
    // The lookup is case sensitive, which pins the mixed case of these keys.
    EXPECT_TRUE (keys.contains ("polyviewIO"));
    EXPECT_TRUE (keys.contains ("MultiFXChainElement"));
}

TEST (XmlPersistence, ChildLookupIsExactCaseAndFindsTheFirst)
{
    Level1 o;
    // Neither spelling equals the lower-case tag, so nothing is read and no mode is recorded.
    auto wrongCase = test::parseXml ("<s><LevelOne gain=\"3\"/><LEVELONE gain=\"4\"/></s>");
    o.readXml (*wrongCase, 0, nullptr);
    EXPECT_EQ (o.gain, 0);
    EXPECT_TRUE (o.modesSeen.empty());

    juce::XmlElement parent ("s");
    Level1 a, b;
    a.gain = 1;
    b.gain = 2;
    a.writeXml (parent, 0);
    b.writeXml (parent, 0);
    EXPECT_EQ (parent.getNumChildElements(), 2);
    // Two elements share the tag and the first one wins, giving gain 1 and the id of a.
    o.readXml (parent, 0, nullptr);
    EXPECT_EQ (o.gain, 1);
    EXPECT_EQ (o.getId(), a.getId());

    EXPECT_EQ (findChildExact (parent, "levelone"), parent.getChildElement (0));
    EXPECT_EQ (findChildExact (parent, "LevelOne"), nullptr);
}

TEST (XmlPersistence, ReadModeIsSeenDuringTheReadAndSevenAfter)
{
    juce::XmlElement parent ("s");
    Level1().writeXml (parent, 0);

    for (int mode : { 0, 1, 2, 6 })
    {
        Level1 o;
        EXPECT_EQ (o.getReadMode(), readmode::none);
        // The mode is visible through getReadMode only while content is read, and goes back to 7
        // afterwards.
        o.readXml (parent, mode, nullptr);
        EXPECT_EQ (o.modesSeen, std::vector<int> { mode });
        EXPECT_EQ (o.getReadMode(), 7);
    }

    // With no matching element the content method is not called, yet the mode still ends at 7.
    Level1 o;
    o.readXml (juce::XmlElement ("empty"), 1, nullptr);
    EXPECT_TRUE (o.modesSeen.empty());
    EXPECT_EQ (o.getReadMode(), 7);
}

TEST (XmlPersistence, StoredIdIsAdoptedWithOneChangeMessage)
{
    Level1 source, target;
    ChangeCounter counter (target);
    juce::XmlElement parent ("s");
    source.writeXml (parent, 0);

    target.readXml (parent, 0, nullptr);
    EXPECT_EQ (target.getId(), source.getId());
    // The target starts with an id of its own, so taking over the stored one is a change to
    // announce.
    EXPECT_EQ (counter.delivered(), 1);

    target.readXml (parent, 0, nullptr);
    // The second read brings the same id, so there is nothing to announce.
    EXPECT_EQ (counter.delivered(), 0);

    // A parent without the element leaves both the id and the listeners alone.
    target.readXml (juce::XmlElement ("nothing"), 0, nullptr);
    EXPECT_EQ (target.getId(), source.getId());
    EXPECT_EQ (counter.delivered(), 0);
}

TEST (XmlPersistence, MalformedOrMissingIdsKeepTheCurrentId)
{
    // Ids that must not be adopted. Among them "zz12" is too short, the next has the right length
    // of 32 but is not all hexadecimal, and the one after that has 34 digits.
    const char* stored[] = {
        "<s><levelone gain=\"4\"/></s>",
        "<s><levelone id=\"\" gain=\"4\"/></s>",
        "<s><levelone id=\"zz12\" gain=\"4\"/></s>",
        "<s><levelone id=\"zz3456789abcdef0123456789abcdef0\" gain=\"4\"/></s>",
        "<s><levelone id=\"0123456789abcdef0123456789abcdef00\" gain=\"4\"/></s>",
        "<s><levelone id=\"00000000000000000000000000000000\" gain=\"4\"/></s>",
    };

    for (auto* text : stored)
    {
        Level1 o;
        const auto before = o.getId();
        ChangeCounter counter (o);
        o.readXml (*test::parseXml (text), 0, nullptr);
        EXPECT_EQ (o.getId(), before) << text;
        // A refused id does not stop the read: the other attributes are still taken over.
        EXPECT_EQ (o.gain, 4) << text;
        EXPECT_EQ (counter.delivered(), 0) << text;
    }

    Level1 o;
    // Dashes and capitals are accepted on input, and the id is given back as 32 lower-case digits
    // without dashes.
    o.readXml (*test::parseXml ("<s><levelone id=\"01234567-89AB-cdef-0123-456789abcdef\"/></s>"), 0, nullptr);
    EXPECT_EQ (o.getIdText(), "0123456789abcdef0123456789abcdef");
}

TEST (XmlPersistence, CopyFromCopiesContentAndKeepsIds)
{
    Level3 source;
    source.gain = 3;
    source.label = "copy me";
    source.thirdChild = "x";
    Level3 target;
    const auto sourceId = source.getId();
    const auto targetId = target.getId();

    target.copyFrom (source, nullptr, readmode::preset);
    EXPECT_EQ (target.gain, 3);
    EXPECT_EQ (target.label, "copy me");
    EXPECT_EQ (target.thirdChild, "x");
    EXPECT_EQ (target.modesSeen, std::vector<int> { 7 }); // copies are not a read in progress
    EXPECT_EQ (source.getId(), sourceId);
    // Two objects can exist side by side after a copy, so the target keeps its own id.
    EXPECT_EQ (target.getId(), targetId);

    Level3 assigned;
    assigned.assignFrom (source);
    EXPECT_EQ (assigned.label, "copy me");
}

TEST (XmlPersistence, UndoableStateSwap)
{
    Level3 o;
    o.gain = 1;
    o.label = "before";

    Level3 other;
    other.gain = 2;
    other.label = "after";
    // Builds a complete state without a parent: first the typed element, then the content of all
    // levels.
    std::unique_ptr<juce::XmlElement> newState (other.createXmlElement());
    other.writeXmlContent (*newState, 0);

    juce::UndoManager history;
    history.beginNewTransaction ("swap");
    // The undo manager takes ownership of the action, which is why it is created with new.
    EXPECT_TRUE (history.perform (new XmlAbleUndoableAction (o, *newState, 1)));
    EXPECT_EQ (o.gain, 2);
    EXPECT_EQ (o.label, "after");
    EXPECT_TRUE (history.undo());
    EXPECT_EQ (o.gain, 1);
    EXPECT_EQ (o.label, "before");
    EXPECT_TRUE (history.redo());
    EXPECT_EQ (o.label, "after");
    // The action was given mode 1, yet the object saw 7: like a copy, a swap is not a read in
    // progress.
    EXPECT_EQ (o.modesSeen.back(), 7);

    // An action for a state already applied skips its first perform.
    Level3 applied;
    applied.label = "applied";
    // Used directly, without an undo manager, so that each perform can be watched.
    XmlAbleUndoableAction skipping (applied, *newState, 0);
    skipping.setSkipNextPerform (true);
    EXPECT_TRUE (skipping.perform());
    EXPECT_EQ (applied.label, "applied");
    // The skip is used up by one perform, so this second call really applies the new state.
    EXPECT_TRUE (skipping.perform());
    EXPECT_EQ (applied.label, "after");
    // Undo returns to the state the target had when the action was made.
    EXPECT_TRUE (skipping.undo());
    EXPECT_EQ (applied.label, "applied");
}

TEST (XmlPersistence, UndoableSwapOfADeletedTargetFails)
{
    auto o = std::make_unique<Level3>();
    juce::XmlElement state ("levelthree");
    state.setAttribute ("label", "x");
    XmlAbleUndoableAction action (*o, state, 0);
    // The old state is already captured by the constructor, before any perform.
    EXPECT_EQ (action.getBefore().getTagName(), "levelthree");
    // The action does not keep its target alive. Once the target is gone both directions report
    // failure and touch nothing.
    o.reset();
    EXPECT_FALSE (action.perform());
    EXPECT_FALSE (action.undo());
}

//==============================================================================
TEST (XmlPersistence, BoundsText)
{
    // The cases show the rules for bounds text: commas, semicolons and white space separate, and a
    // run of them counts once, so "10;;20" gives 10 and 20. A word that is no number gives 0 but
    // keeps its place, missing values are 0, and a fifth value is ignored. "12px" gives 12, 1.9 is
    // cut to 1, and numbers too large for an int stop at its limits.
    struct Case { const char* text; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { "1, 2;3\t4", { 1, 2, 3, 4 } },
        { "1 2", { 1, 2, 0, 0 } },
        { "", { 0, 0, 0, 0 } },
        { "a,b,x,4", { 0, 0, 0, 4 } },
        { "\n10;;20", { 10, 20, 0, 0 } },
        { "5,6,7,8,9", { 5, 6, 7, 8 } },
        { "-3, +4, 12px, 1.9", { -3, 4, 12, 1 } },
        { "99999999999999999999 -99999999999999999999 0 0", { 2147483647, -2147483647 - 1, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseBoundsText (c.text), c.expected) << c.text;
}

TEST (XmlPersistence, BoundedParsingRefusesDeepOrBrokenInput)
{
    EXPECT_NE (parseXmlBounded ("<a><b x=\"1\"/><c>text</c></a>"), nullptr);
    EXPECT_EQ (parseXmlBounded (""), nullptr);
    EXPECT_EQ (parseXmlBounded ("<a><b></a>"), nullptr);
    EXPECT_EQ (parseXmlBounded ("not xml at all"), nullptr);

    juce::String deep;
    // Opens 100000 elements and closes none. The depth limit has to end this early, since a parser
    // that recursed for each level could exhaust the stack.
    for (int i = 0; i < 100000; ++i)
        deep << "<d>";
    EXPECT_EQ (parseXmlBounded (deep), nullptr);

    juce::String nested, closing;
    for (int i = 0; i < 50; ++i)
    {
        // The angle brackets inside the attribute value must not be counted as another level.
        nested << "<d a=\"<x>\">";
        closing << "</d>";
    }
    // The same goes for brackets in a comment or in CDATA. The real depth is 51, the root plus 50,
    // and lies within the default limit.
    EXPECT_NE (parseXmlBounded ("<?xml version=\"1.0\"?><!-- <<<< --><r><![CDATA[<<<<]]>" + nested + closing + "</r>"),
               nullptr);
    // The limit is inclusive: 50 levels pass with a limit of 50 and fail with 49.
    EXPECT_NE (parseXmlBounded (nested + closing, 50), nullptr);
    EXPECT_EQ (parseXmlBounded (nested + closing, 49), nullptr);
    // An empty element counts as a level as well: the root, 50 nested ones and the innermost make
    // 52, one more than allowed.
    EXPECT_EQ (parseXmlBounded ("<r>" + nested + "<e/>" + closing + "</r>", 51), nullptr);
}

TEST (XmlPersistence, HostileConstructsAreRefusedOrReadShallow)
{
    for (auto& c : test::hostileXmlDocuments ("r"))
    {
        SCOPED_TRACE (c.name);
        auto document = parseXmlBounded (c.text);

        // Refusing the document and reading it within the limit are both accepted; only a result
        // that is too deep fails.
        if (document != nullptr)
        {
            EXPECT_LE (test::xmlDepthOf (*document), maxXmlDepth);
        }

        // Gives just the root element, without its children, however much the text nests.
        auto outer = parseXmlOuterElement (c.text);

        if (outer != nullptr)
        {
            EXPECT_EQ (outer->getNumChildElements(), 0);
        }
    }
}

TEST (XmlPersistence, BoundedParsingReadsWhatTheFrameworkReads)
{
    // what the framework writes, and the constructs its parser accepts around it
    juce::XmlElement written ("state");
    written.setAttribute ("plain", "text");
    // Mixes markup characters, both quotes, tab, line breaks and two- and three-byte UTF-8, so
    // that escaping and decoding are both covered.
    written.setAttribute ("marks", juce::String (juce::CharPointer_UTF8 ("<a> & \"b\" 'c' \t\r\n \xc3\xa9\xe4\xb8\xad")));
    auto* child = written.createNewChildElement ("child");
    child->setAttribute ("v", 0.25);
    child->addTextElement ("some <text> & \"more\"\r\nline");
    written.createNewChildElement ("empty");
    written.createNewChildElement ("name.with-marks_1");

    // The first three are the framework's own output in different formats. The others are written
    // by hand to cover a DOCTYPE, processing instructions, comments, CDATA, entities, either quote
    // style and text made of white space only.
    const juce::String cases[] = {
        written.toString(),
        written.toString (juce::XmlElement::TextFormat().singleLine()),
        written.toString (juce::XmlElement::TextFormat().withoutHeader()),
        "<?xml version='1.0' encoding='UTF-8'?>\n<!-- a comment -->\n<!DOCTYPE r [ <!ELEMENT r ANY> ]>"
        "<r a='single \"q\"' b = \"double 'q'\" ><?pi here?>  <x/> text <!-- c --> more &amp; &#65;&#x42;"
        "<![CDATA[ <raw> & ]]>\r\n<y k=\"&lt;&gt;&QUOT;&apos;\">\r</y>   </r>",
        "<r><a><b><c/></b></a><a/>tail</r>",
        "<r>\n   \n</r>",
    };

    for (auto& text : cases)
    {
        SCOPED_TRACE (text.toStdString());
        // The framework's result defines what is right, so these cases need no expected trees of
        // their own.
        auto expected = juce::parseXML (text);
        ASSERT_NE (expected, nullptr);
        auto read = parseXmlBounded (text);
        ASSERT_NE (read, nullptr);
        // Attribute order counts here too, and both trees are printed on failure.
        EXPECT_TRUE (read->isEquivalentTo (expected.get(), false))
            << read->toString().toStdString() << "\n" << expected->toString().toStdString();

        auto outer = parseXmlOuterElement (text);
        ASSERT_NE (outer, nullptr);
        EXPECT_EQ (outer->getTagName(), expected->getTagName());
        // The root's attributes must be complete even though its children are left out.
        EXPECT_EQ (outer->getNumAttributes(), expected->getNumAttributes());
        EXPECT_EQ (outer->getNumChildElements(), 0);
    }

    // what the framework would read but never writes is refused rather than guessed at
    for (auto text : { "<r>&unknown;</r>", "<r a=\"&e\"/>", "<r><!DOCTYPE x></r>", "<r a=b/>", "<1r/>", "< r/>" })
        EXPECT_EQ (parseXmlBounded (text), nullptr) << text;
}

TEST (XmlPersistence, BoundedParsingOfBinaryChunks)
{
    juce::XmlElement state ("Pallvenor");
    state.createNewChildElement ("child")->setAttribute ("v", 3);
    juce::MemoryBlock block;
    // Writes the framework's chunk format: an 8-byte header with a marker and the length, followed
    // by the text.
    juce::AudioProcessor::copyXmlToBinary (state, block);

    auto restored = parseXmlFromBinaryBounded (block.getData(), (int) block.getSize());
    ASSERT_NE (restored, nullptr);
    EXPECT_TRUE (restored->isEquivalentTo (&state, false));

    // Eight bytes hold only the header and no text.
    EXPECT_EQ (parseXmlFromBinaryBounded (block.getData(), 8), nullptr);
    // The header still announces the full length, so a block cut in half has to be refused.
    EXPECT_EQ (parseXmlFromBinaryBounded (block.getData(), (int) block.getSize() / 2), nullptr);
    // cut just before the closing '>': the rest would still parse, but it is not what was saved
    EXPECT_EQ (parseXmlFromBinaryBounded (block.getData(), (int) block.getSize() - 2), nullptr);
    // A null pointer is refused even when the size claims there is data.
    EXPECT_EQ (parseXmlFromBinaryBounded (nullptr, 100), nullptr);

    // Long enough to hold a header, so it has to be refused for its content and not for its size.
    const char garbage[] = "0123456789abcdef";
    EXPECT_EQ (parseXmlFromBinaryBounded (garbage, (int) sizeof (garbage)), nullptr);
}

//==============================================================================
namespace
{
// Atomic because the constructor runs on whichever thread gets there first.
std::atomic<int> constructions { 0 };

// Singleton whose constructor is slow and asks for its own instance, which brings out both a
// second construction and endless recursion.
struct RacedSingleton : juce::DeletedAtShutdown
{
    RacedSingleton()
    {
        ++constructions;
        // Keeps construction going for 20 ms, so the other threads ask for the instance while it
        // is still unfinished.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        recursive = getInstance();
    }
    // Clears the stored pointer, so that after deletion no caller is handed the dead object.
    ~RacedSingleton() override { clearSingletonInstance(); }

    // Starts as a non-null marker that is never dereferenced, so a null found later must come from
    // the constructor's own request.
    RacedSingleton* recursive = reinterpret_cast<RacedSingleton*> (1);

    PALLVENOR_DECLARE_SINGLETON (RacedSingleton)
};

PALLVENOR_IMPLEMENT_SINGLETON (RacedSingleton)
} // namespace

TEST (XmlPersistence, SingletonIsCreatedOnceUnderRacingThreads)
{
    // Asks without creating, so the race below starts with no instance in place.
    EXPECT_EQ (RacedSingleton::getInstanceWithoutCreating(), nullptr);
    constructions = 0;

    // Sized in advance with one slot for each thread, so the threads write to separate places and
    // need no lock.
    std::vector<RacedSingleton*> seen (8, nullptr);
    std::vector<std::thread> threads;
    std::atomic<bool> go { false };

    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&, i] {
            // Holds the threads back until go is set, so that they call getInstance as close
            // together as possible.
            while (! go.load())
                std::this_thread::yield();
            seen[i] = RacedSingleton::getInstance();
        });

    go = true;
    // The slots may be read only after all threads have finished.
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (constructions.load(), 1);
    ASSERT_NE (seen[0], nullptr);
    for (auto* p : seen)
        EXPECT_EQ (p, seen[0]);

    // The constructor asking for its own instance got null instead of recursing.
    EXPECT_EQ (seen[0]->recursive, nullptr);

    // Deletes the instance here instead of leaving it for shutdown, and shows that asking without
    // creating gives null again.
    RacedSingleton::deleteInstance();
    EXPECT_EQ (RacedSingleton::getInstanceWithoutCreating(), nullptr);
}

} // namespace pallvenor
