/*
 * Writes small help files into scratch folders, or takes a fixture folder, loads them through
 * DocTool and checks the entries, titles and resolved texts that come out. The tests share the one
 * DocTool instance, so what a load leaves behind is there for the next test until loadHelp() is
 * called with new locations. For that reason each test loads its own folders before it looks up a
 * key. Later tests also add entries by hand, write the product's file back and load it again, or
 * ask for the help of components in a tree.
 */
#include "common/TestSupport.h"
#include "services/DocTool.h"

#include <gtest/gtest.h>

namespace pallvenor
{
namespace
{
// The folder comes from a macro set at build time. The test that loads it doesn't write to it;
// tests that need to change files take a folder from scratch() instead.
juce::File fixtureMakerFolder()
{
    return juce::File (PALLVENOR_TEST_DATA_DIR).getChildFile ("help/VEXO");
}

// Returns an existing, empty folder. Whatever stood under the name is deleted first, so two
// folders needed at the same time must have different names.
juce::File scratch (const juce::String& name)
{
    auto folder = test::TemporaryDataFolders::userRoot().getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// Describes an installation with a single maker folder, the product's folder lying directly below
// it. The developer folder is a sibling of the scratch folders, so emptying a maker folder doesn't
// empty it.
DocTool::Locations locationsIn (const juce::File& makerFolder, const juce::String& product = "Pallvenor")
{
    DocTool::Locations l;
    l.productName = product;
    l.makerFolders = { makerFolder };
    l.productFolder = makerFolder.getChildFile (product);
    l.developerFolder = test::TemporaryDataFolders::userRoot().getChildFile ("developer");
    return l;
}

// The check is an EXPECT because a failing ASSERT returns without a value, which a function with a
// result can't do.
DocTool& docs()
{
    auto* d = DocTool::getInstance();
    EXPECT_NE (d, nullptr);
    return *d;
}

// A missing property and an empty one both give "", so tests that must tell them apart ask
// isVoid() or hasProperty() instead.
juce::String prop (const juce::var& entry, const char* name) { return entry.getProperty (name, {}).toString(); }

// Makes the parent folders too, so a test can name a file several levels down in one call. A
// failing ASSERT leaves only this helper; the calling test goes on.
void write (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // the bytes as given: line breaks of every kind stay as they are
    const auto utf8 = text.toUTF8();
    // sizeInBytes() counts the terminating null as well, and one is taken off to keep it out of
    // the file.
    ASSERT_TRUE (file.replaceWithData (utf8.getAddress(), utf8.sizeInBytes() - 1));
}

TEST (DocTool, TitlesAreEmptyWhileNothingIsRegistered)
{
    auto* d = DocTool::getInstance();
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (DocTool::getInstance(), d);
    // Loading from an empty folder drops what a test run earlier may have left in the shared
    // instance.
    d->loadHelp (locationsIn (scratch ("empty")));

    // Besides a plain name, the keys include an empty one and one with a slash and a space: an
    // unknown key gives an empty answer whatever its form.
    for (const juce::String key : { "gain", "", "OverSamplingRatio", "a b/c" })
    {
        EXPECT_EQ (d->getHelpTitle (key), "") << key;
        EXPECT_TRUE (d->findHelpEntryById (key).isVoid()) << key;
        EXPECT_EQ (d->getResolvedText (key), "") << key;
    }
}

TEST (DocTool, MakerAndProductFilesWithIncludesAndReferencesResolve)
{
    docs().loadHelp (locationsIn (fixtureMakerFolder()));
    const auto folder = fixtureMakerFolder();

    // includes are read where they stand, each folder once, cycles ending
    EXPECT_EQ (docs().getIncludedNames(), juce::StringArray ({ "Shared", "Loop" }));
    // The order isn't simply file by file: "power" has its entry from the product's file, yet it
    // stands before "bypass" from the maker's file.
    EXPECT_EQ (docs().getKeyOrder(), juce::StringArray ({ "loop", "shared", "power", "bypass", "gain", "gainQ", "empty" }));

    // The source column tells which file an entry was finally taken from. Texts are the raw ones,
    // with references such as #gain still in them; titles take the place of references only in
    // getResolvedText().
    const struct
    {
        const char* key;
        const char* title;
        const char* text;
        juce::File source;
    } rows[] = {
        { "loop", "loop", "From the loop folder.\n\n", folder.getChildFile ("Loop/help.txt") },
        { "shared", "Shared entry", "From the shared folder.\n\n", folder.getChildFile ("Shared/help.txt") },
        { "power", "Product Power", "See ###gain, ##gainQ and #gainQ; #nokey stays.\n@not an include\n+Heading\n\n",
          folder.getChildFile ("Pallvenor/help.txt") },
        { "bypass", "bypass", "Bypass text.\n\n", folder.getChildFile ("help.txt") },
        { "gain", "Gain again", "Second gain text.\n\n", folder.getChildFile ("Pallvenor/help.txt") },
        { "gainQ", "Gain Q", "Width of #gain.\n", folder.getChildFile ("Pallvenor/help.txt") },
        { "empty", "empty", "", folder.getChildFile ("Pallvenor/help.txt") },
    };

    for (const auto& row : rows)
    {
        const auto entry = docs().findHelpEntryById (row.key);
        ASSERT_TRUE (entry.isObject()) << row.key;
        EXPECT_EQ (prop (entry, "key"), row.key);
        EXPECT_EQ (prop (entry, "title"), row.title) << row.key;
        EXPECT_EQ (prop (entry, "text"), row.text) << row.key;
        EXPECT_EQ (prop (entry, "source"), row.source.getFullPathName()) << row.key;
        EXPECT_EQ (docs().getHelpTitle (row.key), row.title);
    }

    // properties in their order; options only for objects and arrays, "multi" from objects
    const auto names = docs().findHelpEntryById ("bypass").getDynamicObject()->getProperties();
    ASSERT_EQ (names.size(), 6);
    EXPECT_EQ (names.getName (0).toString(), "options");
    EXPECT_EQ (names.getName (5).toString(), "multi");
    EXPECT_TRUE ((bool) docs().findHelpEntryById ("bypass")["multi"]);
    EXPECT_TRUE (docs().findHelpEntryById ("power")["options"].isArray());
    EXPECT_TRUE (docs().findHelpEntryById ("power")["multi"].isVoid());
    EXPECT_TRUE (docs().findHelpEntryById ("shared")["options"].isVoid());
    EXPECT_TRUE (docs().findHelpEntryById ("loop")["options"].isVoid());

    // the longest key wins at each reference; a word that is no key stays
    EXPECT_EQ (docs().getResolvedText ("power"),
               "See Gain again, Gain Q and Gain Q; #nokey stays.\n@not an include\n+Heading\n\n");
    // "gain" is the beginning of "gainQ". If the shorter key were matched first, #gainQ in the
    // text of "power" would come out as "Gain againQ" instead of "Gain Q".
    EXPECT_EQ (docs().getResolvedText ("gainQ"), "Width of Gain again.\n");
    // A reference takes up to three hashes. Of the four here the first stays and the other three
    // go with the key, and a hash with no key after it is left alone.
    EXPECT_EQ (docs().resolveReferences ("####gain #"), "#Gain again #");

    // a second load starts the include list afresh
    docs().loadHelp (locationsIn (fixtureMakerFolder()));
    EXPECT_EQ (docs().getIncludedNames(), juce::StringArray ({ "Shared", "Loop" }));
    EXPECT_TRUE (docs().findHelpEntryById ("loop").isObject());
}

// The first header has four fields parted by slashes: key, title, options and one that is ignored.
// Hashes inside key and title are dropped, so "a#" is read as "a" and "T#itle" as "Title". The
// headers "#/no key" and "##" leave no key, so they make no entry, and the line "lost" below the
// first of them isn't added to "a" either.
TEST (DocTool, LinesAndHeadersFollowTheFileFormat)
{
    const auto maker = scratch ("format");
    const juce::String bom = juce::String::fromUTF8 ("\xef\xbb\xbf");
    write (maker.getChildFile ("Pallvenor/help.txt"),
           bom + "#a#/T#itle/{\"multi\":false}/fourth\r\none\rtwo\r\n\r\n#/no key\nlost\n##\n#b\nlast");
    docs().loadHelp (locationsIn (maker));

    EXPECT_EQ (docs().getKeyOrder(), juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (docs().getHelpTitle ("a"), "Title");
    // A lone carriage return, a lone line feed and the pair each end one line. The lines "one",
    // "two" and the empty one are stored with a single \n each.
    EXPECT_EQ (prop (docs().findHelpEntryById ("a"), "text"), "one\ntwo\n\n");
    EXPECT_FALSE ((bool) docs().findHelpEntryById ("a")["multi"]);
    // A missing property would also convert to false, so the type is checked to show that the
    // value was really read from the options.
    EXPECT_TRUE (docs().findHelpEntryById ("a")["multi"].isBool());
    // The last line has no line break in the file but gets one in the text.
    EXPECT_EQ (prop (docs().findHelpEntryById ("b"), "text"), "last\n");

    // UTF-16 with its byte-order mark reads the same
    const juce::String utf16Text ("#c/C\nwide\n");
    juce::MemoryOutputStream utf16;
    // writeShort() puts the low byte first, so the file begins with the little-endian mark. The
    // text is plain ASCII, which makes each character exactly one 16-bit unit.
    utf16.writeShort ((short) 0xfeff);

    for (auto ch : utf16Text)
        utf16.writeShort ((short) ch);

    ASSERT_TRUE (maker.getChildFile ("Pallvenor/help.txt").replaceWithData (utf16.getData(), utf16.getDataSize()));
    docs().loadHelp (locationsIn (maker));
    // The file ends in a line break, and the empty line after it counts too: "wide" and "" give
    // "wide\n\n".
    EXPECT_EQ (prop (docs().findHelpEntryById ("c"), "text"), "wide\n\n");
}

TEST (DocTool, HostileIncludesAreRefused)
{
    const auto root = scratch ("hostile");
    const auto maker = root.getChildFile ("VEXO");
    // This file really exists beside the maker folder, where "@../secret" would lead. A void entry
    // therefore means that the include was refused, not that there was nothing to find.
    write (root.getChildFile ("secret/help.txt"), "#secret\nnever read\n");
    // Two cycles in one file: the folder includes itself, and it includes the product's folder,
    // which in turn includes this one.
    write (maker.getChildFile ("Cycle/help.txt"), "@Cycle\n@Pallvenor\n#cycle\nread once\n");
    // The header line adds five bytes to a body of exactly the allowed size, so the file is just
    // over the limit.
    write (maker.getChildFile ("Big/help.txt"), "#big\n" + juce::String::repeatedString ("x", (int) DocTool::maxHelpFileBytes));
    // A folder that bears the name of a help file: the path exists but can't be read as a file.
    maker.getChildFile ("Folder/help.txt").createDirectory();

    // Each folder of the chain includes the next before its own entry. The key "d0" must be found
    // and "d199" must not, so the depth limit cuts the chain somewhere between and the entries
    // above the cut are still read.
    juce::String deepChain;

    // a chain of includes deeper than any real one ends without exhausting the stack
    for (int i = 0; i < 200; ++i)
        write (maker.getChildFile ("d" + juce::String (i) + "/help.txt"), "@d" + juce::String (i + 1) + "\n#d" + juce::String (i) + "\n");

    const auto secretFolder = root.getChildFile ("secret").getFullPathName();
    juce::StringArray lines { "@../secret", "@Cycle/../../secret", "@Cycle\\..\\..\\secret", "@..", "@.", "@~", "@",
                              "@Missing", "@Big", "@Folder", "@Cycle", "@Cycle", "@d0", "#own", "kept" };
    // The absolute path goes in as the second line, so entries after it show that loading went on.
    lines.insert (1, "@" + secretFolder);
    write (maker.getChildFile ("Pallvenor/help.txt"), lines.joinIntoString ("\n"));

    docs().loadHelp (locationsIn (maker));

    EXPECT_TRUE (docs().findHelpEntryById ("secret").isVoid());
    EXPECT_TRUE (docs().findHelpEntryById ("big").isVoid());
    EXPECT_EQ (prop (docs().findHelpEntryById ("cycle"), "text"), "read once\n\n");
    // The entry follows all the refused and failed includes, so none of them may stop the rest of
    // the file from being read.
    EXPECT_EQ (prop (docs().findHelpEntryById ("own"), "text"), "kept\n");
    EXPECT_TRUE (docs().findHelpEntryById ("d0").isObject());
    EXPECT_TRUE (docs().findHelpEntryById ("d199").isVoid());

    const auto included = docs().getIncludedNames();
    EXPECT_TRUE (included.contains ("Cycle"));
    // A name is listed once its form is accepted, even when no such folder exists.
    EXPECT_TRUE (included.contains ("Missing"));

    for (const auto& name : included)
    {
        EXPECT_FALSE (name.containsAnyOf ("/\\")) << name;
        EXPECT_NE (name, "..");
    }

    // the product's own file oversized: nothing read, no crash
    write (maker.getChildFile ("Pallvenor/help.txt"), "#huge\n" + juce::String::repeatedString ("y", (int) DocTool::maxHelpFileBytes));
    docs().loadHelp (locationsIn (maker));
    EXPECT_TRUE (docs().findHelpEntryById ("huge").isVoid());

    // deeply nested options are not handed to the recursive parser
    write (maker.getChildFile ("Pallvenor/help.txt"), "#deep//" + juce::String::repeatedString ("[", 100000) + "\ntext\n");
    docs().loadHelp (locationsIn (maker));
    EXPECT_TRUE (docs().findHelpEntryById ("deep").isObject());
    // The entry itself is kept; only its options are dropped.
    EXPECT_TRUE (docs().findHelpEntryById ("deep")["options"].isVoid());
}

// The order of the maker folders decides, and it does so file by file. The machine folder comes
// first and wins for "a", which both have. It has neither a help.txt of its own nor an Inc folder,
// so these two come from the second folder, even though the include line stands in the machine's
// file.
TEST (DocTool, TheMachineWideFileHidesTheProgramsOwnCopy)
{
    const auto machine = scratch ("machine");
    const auto own = scratch ("own");
    write (own.getChildFile ("help.txt"), "#makerWide/Own maker\n");
    write (own.getChildFile ("Pallvenor/help.txt"), "#a/Own\n");
    write (own.getChildFile ("Inc/help.txt"), "#inc/Own include\n");
    write (machine.getChildFile ("Pallvenor/help.txt"), "@Inc\n#a/Machine\n");

    auto locations = locationsIn (machine);
    locations.makerFolders.add (own);
    docs().loadHelp (locations);

    EXPECT_EQ (docs().getHelpTitle ("a"), "Machine");
    EXPECT_EQ (docs().getHelpTitle ("makerWide"), "Own maker");
    EXPECT_EQ (docs().getHelpTitle ("inc"), "Own include");
}

// The tree is parent, then middle, then child and leaf. The child has no ID and the middle one has
// an ID without an entry, which lets the checks tell a step past a component from a stop at it.
TEST (DocTool, LookupsOverAComponentTree)
{
    const auto maker = scratch ("tree");
    write (maker.getChildFile ("Pallvenor/help.txt"), "#Parent/Parent title\nplain one\nplain two\n+ Head +\nlast\n#Leaf\nleaf text\n");
    docs().loadHelp (locationsIn (maker));

    juce::Component parent, middle, child, leaf;
    parent.setComponentID ("Parent");
    middle.setComponentID ("NoEntry");
    parent.addChildComponent (middle);
    middle.addChildComponent (child);
    middle.addChildComponent (leaf);
    leaf.setComponentID ("Leaf");

    // getHelpText() looks at the component alone: the parent's entry isn't used for the child or
    // the middle one.
    EXPECT_EQ (docs().getHelpText (&child), "");
    EXPECT_EQ (docs().getHelpText (&middle), "");
    EXPECT_EQ (docs().getHelpText (&leaf), "leaf text\n\n");
    EXPECT_EQ (docs().findHelpComponent (&child), &parent);
    // With true the search stops at the nearest component that has an ID, whether or not there is
    // an entry for it. Without it the search goes on up to one with an entry.
    EXPECT_EQ (docs().findHelpComponent (&child, true), &middle);
    EXPECT_EQ (docs().findHelpComponent (&leaf), &leaf);
    EXPECT_EQ (docs().findHelpComponent (nullptr), nullptr);
    EXPECT_EQ (prop (docs().findHelpEntryUp (&child), "key"), "Parent");

    juce::Component alone;
    EXPECT_EQ (docs().getHelpAttributedString (&alone).getText(), "");

    // The child has no entry, so the bubble shows the parent's. Neighbouring lines are joined with
    // a space, while a line starting with + becomes a heading on its own line, its plus signs and
    // spaces taken off.
    const auto bubble = docs().getHelpAttributedString (&child);
        // the file's last line break makes one more empty line, joined with a space
    EXPECT_EQ (bubble.getText(), "Parent title\nplain one plain two\n\nHead\nlast ");

    // Finds the font at a character through the first attribute whose range covers it; an index
    // outside all ranges gives a default font.
    auto fontAt = [&bubble] (int index)
    {
        for (int i = 0; i < bubble.getNumAttributes(); ++i)
            if (bubble.getAttribute (i).range.contains (index))
                return bubble.getAttribute (i).font;

        return juce::Font();
    };

    const auto text = bubble.getText();
    EXPECT_FLOAT_EQ (fontAt (0).getHeight(), 16.0f);
    EXPECT_TRUE (fontAt (0).isBold());
    EXPECT_FLOAT_EQ (fontAt (text.indexOf ("plain one")).getHeight(), 12.0f);
    EXPECT_FALSE (fontAt (text.indexOf ("plain two")).isBold());
    EXPECT_FLOAT_EQ (fontAt (text.indexOf ("Head")).getHeight(), 14.0f);
    EXPECT_TRUE (fontAt (text.indexOf ("Head")).isBold());
    EXPECT_FLOAT_EQ (fontAt (text.indexOf ("last")).getHeight(), 12.0f);

    for (int i = 0; i < bubble.getNumAttributes(); ++i)
        EXPECT_EQ (bubble.getAttribute (i).colour, juce::Colours::white);
}

// Only entries whose source is the product's own file or the product name are written. Those of
// the maker's file and of the included folder stay out, while the include line itself is kept at
// the top.
TEST (DocTool, TheHelpFileIsWrittenBackAndReadsTheSame)
{
    const auto maker = scratch ("written");
    write (maker.getChildFile ("help.txt"), "#maker/Maker\nnot the product's\n");
    write (maker.getChildFile ("Other/help.txt"), "#other\nnot the product's\n");
    write (maker.getChildFile ("Pallvenor/help.txt"),
           "@Other\n#a/A title/{\"multi\":true}\n  text of a  \n#b\n");
    docs().loadHelp (locationsIn (maker));

    // made in the export window: its source is the product name
    juce::DynamicObject::Ptr line (new juce::DynamicObject());
    line->setProperty ("source", "Pallvenor");
    line->setProperty ("key", "line");
    line->setProperty ("title", "line");
    // A text line that begins with a hash would be read back as a header. It is written with a
    // space in front, and that space is still there after the next load.
    line->setProperty ("text", "first\n#inner line\n");
    docs().setEntry ("line", line);

    juce::DynamicObject::Ptr made (new juce::DynamicObject());
    made->setProperty ("source", "Pallvenor");
    made->setProperty ("key", "Made");
    made->setProperty ("title", "Made");
    made->setProperty ("text", "");
    docs().setEntry ("Made", made);

    // A copy, so that changing its key leaves the entry "Made" as it is. The slash in the new key
    // would split the header line, and the entry is left out of the file.
    juce::DynamicObject::Ptr unsafe (new juce::DynamicObject (*made));
    unsafe->setProperty ("key", "x/y");
    docs().setEntry ("x/y", unsafe);

    ASSERT_TRUE (docs().writeHelpFile());
    const auto file = maker.getChildFile ("Pallvenor/help.txt");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The expected text shows what is normalised: line breaks become \r\n, each text is trimmed,
    // and "b", which had no title, gets its key as one.
    const auto raw = bytes.toString();
    EXPECT_EQ (raw, "@Other\r\n\r\n#a/A title/{\"multi\": true}\r\ntext of a\r\n\r\n#b/b\r\n\r\n\r\n"
                    "#line/line\r\nfirst\r\n #inner line\r\n\r\n#Made/Made\r\n\r\n\r\n");
    // Looks at the first byte to make sure that no UTF-8 byte-order mark is written.
    EXPECT_NE ((unsigned char) bytes[0], 0xef);

    docs().loadHelp (locationsIn (maker));
    EXPECT_EQ (docs().getHelpTitle ("a"), "A title");
    EXPECT_TRUE ((bool) docs().findHelpEntryById ("a")["multi"]);
    // The blank line that the writer puts after an entry is read as part of its text, hence the
    // second line break.
    EXPECT_EQ (prop (docs().findHelpEntryById ("a"), "text"), "text of a\n\n");
    EXPECT_EQ (prop (docs().findHelpEntryById ("line"), "text"), "first\n #inner line\n\n");
    EXPECT_TRUE (docs().findHelpEntryById ("Made").isObject());
    EXPECT_TRUE (docs().findHelpEntryById ("maker").isObject());
}

TEST (DocTool, AHelpFileThatCannotBeWrittenIsAFailureAndKeepsNothingHalfWritten)
{
    const auto root = scratch ("readonly");
    // a folder below a regular file cannot be made, whoever runs the test
    write (root.getChildFile ("VEXO"), "a file, not a folder");
    auto locations = locationsIn (root.getChildFile ("VEXO"));
    docs().loadHelp (locations);
    EXPECT_FALSE (docs().writeHelpFile());

    // Only the local copy changes here, so loadHelp() has to run again before the empty product
    // folder counts.
    locations.productFolder = juce::File();
    docs().loadHelp (locations);
    EXPECT_FALSE (docs().writeHelpFile());
}

// The recordings file assigns a JSON object to module.exports, one member per key. Only "a" takes
// variations: the member "b" is a number, and "c" has no help entry, which the merge doesn't
// create.
TEST (DocTool, RecordingsOfEarlierRunsAreMergedForKnownKeys)
{
    const auto maker = scratch ("merge");
    write (maker.getChildFile ("Pallvenor/help.txt"), "#a\n#b\n");
    auto locations = locationsIn (maker);
    write (locations.developerFolder.getChildFile ("client/manual/Pallvenor.js"),
           "module.exports = {\"a\": {\"variations\": [{\"img\": \"a0.png\"}]}, \"b\": 3, \"c\": {\"variations\": [1]}};");
    docs().loadHelp (locations);

    const auto variations = docs().findHelpEntryById ("a")["variations"];
    ASSERT_TRUE (variations.isArray());
    EXPECT_EQ (variations[0]["img"].toString(), "a0.png");
    EXPECT_FALSE (docs().findHelpEntryById ("b").getDynamicObject()->hasProperty ("variations"));
    EXPECT_TRUE (docs().findHelpEntryById ("c").isVoid());

    // Text that isn't JSON doesn't stop the help from loading. The entry "a" is built anew, so the
    // variations of the first load are gone.
    write (locations.developerFolder.getChildFile ("client/manual/Pallvenor.js"), "module.exports = not json;");
    docs().loadHelp (locations);
    EXPECT_FALSE (docs().findHelpEntryById ("a").getDynamicObject()->hasProperty ("variations"));
}
} // namespace
} // namespace pallvenor
