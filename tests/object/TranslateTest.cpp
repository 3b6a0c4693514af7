/*
 * Tests text lookup in a JSON table held by the Translate singleton: sections, numbered keys,
 * placeholders, and loading from a file. The fixture saves the shared table before each test and
 * puts it back afterwards, so tests may replace it freely. Lookup tests set a parsed table
 * directly, while file tests write into the temporary data folders and clear them. The last test
 * recreates the singleton from several threads at once.
 */
#include "object/DataFolders.h"
#include "object/Translate.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pallvenor
{
namespace
{
// Small table with one entry per special case: a numeric key, an empty text, a repeated
// placeholder, and values that are a number, an object and a list.
const char* const tableJson = R"({
  "default": { "a": "A", "3": "three", "empty": "" },
  "shared":  { "k": "K $x$ and $x$ $y$", "n": 5, "nested": { "deep": "no" }, "list": [ 1, 2 ] },
  "Analyzer": { "4": "release $what$" }
})";

class TranslateTest : public ::testing::Test
{
protected:
    void SetUp() override    { saved = Translate::getInstance()->getTable(); }
    // The test framework calls this even when an ASSERT ended the test early, so a failed test
    // does not leave its table behind for the next.
    void TearDown() override { Translate::getInstance()->setTable (saved); }

    static Translate& table() { return *Translate::getInstance(); }
    static void load (const char* json) { table().setTable (juce::JSON::parse (json)); }

    juce::var saved;
};

TEST_F (TranslateTest, UndefinedTableAnswersKeyBetweenDollarsAndEmptyNumbers)
{
    // An undefined table and a void one are different states. Undefined answers a key as "$x$",
    // void as a visible miss such as "!! .x !!"; numbered lookups give an empty text in both.
    table().setTable (juce::var::undefined());
    EXPECT_EQ (table().translate ("shared", "dryThrough"), "$dryThrough$");
    EXPECT_EQ (table().translate ({}, "x"), "$x$");
    EXPECT_EQ (table().translateNumber ("shared", 3), "");
    EXPECT_EQ (table().translateNumber (3), "");
}

TEST_F (TranslateTest, VoidTableAnswersMissTexts)
{
    table().setTable ({});
    EXPECT_EQ (table().translate ("shared", "k"), "!! shared.k !!");
    EXPECT_EQ (table().translate ({}, "k"), "!! .k !!");
    EXPECT_EQ (table().translateNumber (14), "");
}

TEST_F (TranslateTest, LookupsInLoadedTable)
{
    load (tableJson);

    juce::HashMap<juce::String, juce::String> noValues;
    struct Case { const char* section; const char* key; const char* expected; };
    // A number counts as a text, so 5 is found as "5", but objects and lists do not. Misses repeat
    // the section and key just as they were passed in, even when the section is empty.
    const Case cases[] = {
        { "",         "a",       "A" },                       // default section
        { "default",  "a",       "A" },
        { "",         "missing", "!! .missing !!" },          // section as the caller gave it
        { "shared",   "missing", "!! shared.missing !!" },
        { "shared",   "a",       "!! shared.a !!" },          // no fallback to the default section
        { "nowhere",  "a",       "!! nowhere.a !!" },
        { "",         "empty",   "!! .empty !!" },            // an empty text is a miss
        { "shared",   "n",       "5" },
        { "shared",   "nested",  "!! shared.nested !!" },     // not a text
        { "shared",   "list",    "!! shared.list !!" },
        { "shared",   "",        "!! shared. !!" },
        { "SHARED",   "k",       "!! SHARED.k !!" },          // sections compare exactly
    };

    for (const auto& c : cases)
        EXPECT_EQ (table().translate (c.section, c.key, noValues), juce::String (c.expected))
            << "section '" << c.section << "' key '" << c.key << "'";
}

TEST_F (TranslateTest, NumberedLookups)
{
    load (tableJson);
    // The number becomes the key "3" in the default section. A numbered miss gives an empty text,
    // not the marked text that named keys produce.
    EXPECT_EQ (table().translateNumber (3), "three");
    EXPECT_EQ (table().translateNumber ("", 3), "three");
    EXPECT_EQ (table().translateNumber ("shared", 3), "");
    EXPECT_EQ (table().translateNumber (99), "");
    EXPECT_EQ (table().translateNumber (-1), "");

    juce::HashMap<juce::String, juce::String> values;
    values.set ("what", "time");
    // The stored "release $what$" has its placeholder filled from the map.
    EXPECT_EQ (table().translateNumber ("Analyzer", 4, values), "release time");
}

TEST_F (TranslateTest, PlaceholdersReplacedEverywhereAndUnknownOnesKept)
{
    load (tableJson);

    juce::HashMap<juce::String, juce::String> values;
    // Both occurrences of $x$ become 1. $y$ has no value and stays as written, and a value that no
    // placeholder names has no effect.
    values.set ("x", "1");
    values.set ("unused", "?");
    EXPECT_EQ (table().translate ("shared", "k", values), "K 1 and 1 $y$");

    EXPECT_EQ (table().translate ("shared", "k"), "K $x$ and $x$ $y$");
}

TEST_F (TranslateTest, TableFileLiesInTheProductFolder)
{
    const auto file = Translate::getTableFile ("Pallvenor");
    EXPECT_EQ (file.getParentDirectory(), DataFolders::getProductFolder ("Pallvenor"));
    EXPECT_TRUE (file.isAChildOf (test::TemporaryDataFolders::commonRoot()));
}

TEST_F (TranslateTest, LoadsTableFromFile)
{
    // Clearing first removes whatever an earlier test that stopped halfway may have left. The
    // product folder is therefore created again before writing.
    test::TemporaryDataFolders::clear();
    const auto file = Translate::getTableFile ("Pallvenor");
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText (tableJson));

    table().loadTableFile (file);
    EXPECT_EQ (table().translate ("", "a"), "A");
    EXPECT_EQ (table().translateNumber (3), "three");
    test::TemporaryDataFolders::clear();
}

TEST_F (TranslateTest, MissingEmptyOrMalformedFilesGiveVoidTable)
{
    test::TemporaryDataFolders::clear();
    const auto folder = DataFolders::getProductFolder ("Pallvenor");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // A reader that recurses for every bracket could run out of stack on 200000 of them, so such a
    // file has to be turned down without crashing.
    const juce::String deep = juce::String::repeatedString ("[", 200000);
    struct Case { const char* name; juce::String content; bool create; };
    // The quoted variants hide the nesting behind a text that contains the other kind of quote. In
    // ['"',[[[ a scan that only knew double quotes would think a text had begun and would not
    // count the brackets after it. The escaped variants check that a backslashed quote does not
    // end the text.
    const Case cases[] = {
        { "missing.json",   {},                              false },
        { "empty.json",     {},                              true },
        { "truncated.json", R"({ "shared": { "k": ")",       true },
        { "garbage.json",   "not json at all }}}",           true },
        { "deep.json",      deep,                            true },
        { "deepInText.json", "{ \"shared\": { \"k\": " + deep + " } }", true },
        // a quote of the other kind inside a string, in both quote styles, then the nesting
        { "singleQuoted.json", "{\"default\":['\"'," + deep, true },
        { "doubleQuoted.json", "{\"default\":[\"'\"," + deep, true },
        { "escapedSingle.json", "{\"default\":['\\'\"'," + deep, true },
        { "escapedDouble.json", "{\"default\":[\"\\\"'\"," + deep, true },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        if (c.create)
        {
            // Empty content gets a real file of zero bytes, which is a different case from the
            // missing file.
            ASSERT_TRUE (c.content.isEmpty() ? file.create().wasOk() : file.replaceWithText (c.content));
        }

        // Starts from undefined, which is not void, so the check below proves that loading
        // replaced the table even though it failed.
        table().setTable (juce::var::undefined());
        table().loadTableFile (file);
        EXPECT_TRUE (table().getTable().isVoid()) << c.name;
        EXPECT_EQ (table().translate ("shared", "k"), "!! shared.k !!") << c.name;
        EXPECT_EQ (table().translateNumber (3), "") << c.name;
    }

    // A folder in place of the file is not a table either.
    table().loadTableFile (folder);
    EXPECT_TRUE (table().getTable().isVoid());
    test::TemporaryDataFolders::clear();
}

TEST_F (TranslateTest, BracketsInsideTextsDoNotCountAsNesting)
{
    // Puts 200 opening brackets inside a text, then an escaped quote and a closing bracket. If the
    // escaped quote ended the text, that last bracket would be taken for structure.
    const juce::String text = "{ \"shared\": { \"k\": \"" + juce::String::repeatedString ("[{", 100) + "\\\"]\" } }";
    test::TemporaryDataFolders::clear();
    const auto file = test::TemporaryDataFolders::commonRoot().getChildFile ("texts.json");
    ASSERT_TRUE (file.replaceWithText (text));

    table().loadTableFile (file);
    EXPECT_EQ (table().translate ("shared", "k"), juce::String::repeatedString ("[{", 100) + "\"]");

    // the framework's reader takes texts in single quotes as well
    const juce::String single = "{ \"shared\": { \"k\": '" + juce::String::repeatedString ("[{", 100) + "\\'\"]' } }";
    ASSERT_TRUE (file.replaceWithText (single));
    table().loadTableFile (file);
    EXPECT_EQ (table().translate ("shared", "k"), juce::String::repeatedString ("[{", 100) + "'\"]");
    test::TemporaryDataFolders::clear();
}

TEST (TranslateSingleton, ConcurrentFirstUseMakesOneInstance)
{
    // Removes the existing instance so that the first use really happens inside the threads.
    // Pointers obtained earlier are invalid from here on.
    Translate::deleteInstance();

    // Sized in advance so that each thread writes only its own slot and no lock is needed. The
    // index is captured by value because the loop goes on changing it.
    std::vector<Translate*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = Translate::getInstance(); });
    // All threads must have finished before their slots are read.
    for (auto& t : threads)
        t.join();

    for (auto* p : seen)
        EXPECT_EQ (p, seen.front());
    EXPECT_NE (seen.front(), nullptr);
    EXPECT_EQ (Translate::getInstanceWithoutCreating(), seen.front());
}
} // namespace
} // namespace pallvenor
