/*
 * Checks the version text and number, the build string, the CMake lookup of the source revision
 * and the shared audio format manager. The version tests compare what the library reports with
 * literals, with the build's version macro and with the git checkout itself. Small helpers run git
 * and cmake as child processes, and scratch structs delete their folders when a test ends, even
 * through a failed ASSERT. The last two tests use one process-wide format manager, so each
 * registers the formats itself and neither needs the other to have run.
 */
#include "common/TestSupport.h"

#include "frame/Version.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

using namespace pallvenor;

TEST (VersionTest, VersionNumberReadsTheVersionText)
{
    // These literals have to change together with the project version;
    // TheVersionIsTheProjectVersionOfTheBuild follows the build macro by itself.
    EXPECT_STREQ (getVersionText(), "2.2");
    EXPECT_DOUBLE_EQ (getVersionNumber(), 2.2);
    // the product stores its version in single precision; widened, it is still about 2.2
    EXPECT_NEAR ((double) (float) getVersionNumber(), 2.2, 1.0e-6);

    struct Case { const char* text; double expected; };
    // The text must be one plain number as a whole, with blanks around it allowed. Anything else
    // answers -1, so "2.2.1" is not cut down to 2.2 and ".5" fails for want of a leading digit.
    const Case cases[] = { { "2.2", 2.2 }, { " 10 ", 10.0 }, { "", -1.0 }, { "2.2.1", -1.0 },
                           { "v2", -1.0 }, { "-2", -1.0 }, { ".5", -1.0 }, { "2.2beta", -1.0 } };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (parseVersionNumber (c.text), c.expected) << c.text;
}

TEST (VersionTest, BuildStringNamesRevisionAndLocalBuildTime)
{
    const auto text = getBuildString().toStdString();
    // A matching text looks like "unknown built Monday 05. January 12:30:00": the revision may be
    // any run without blanks, day and time have two digits per field, and there is no year.
    const std::regex form (R"(^\S+ built (Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday) \d{2}\. )"
                           R"((January|February|March|April|May|June|July|August|September|October|November|December) )"
                           R"(\d{2}:\d{2}:\d{2}$)");
    EXPECT_TRUE (std::regex_match (text, form)) << text;
    EXPECT_TRUE (getBuildString().startsWith (getBuildRevision() + " built "));

    // built in the past, and not before this project existed
    EXPECT_LE (getBuildTime(), juce::Time::currentTimeMillis() + 24 * 3600 * 1000);
    // juce::Time counts months from 0, so this is local midnight on 1 January 2020. The upper
    // bound above leaves one day of slack for clocks that disagree.
    EXPECT_GT (getBuildTime(), juce::Time (2020, 0, 1, 0, 0).toMilliseconds());
}

namespace
{
/** Runs a program with arguments; answers its output, or nothing when it could not start. */
juce::String run (const juce::StringArray& command, int* exitCode = nullptr)
{
    juce::ChildProcess process;

    // A failed start returns before exitCode is written, so the caller's value stays as it was.
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    // Reads until the child closes its output, and only then waits for it. Waiting first could
    // hang on a child blocked by a full pipe.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);

    if (exitCode != nullptr)
        *exitCode = (int) process.getExitCode();

    return output.trim();
}

bool haveProgram (const juce::String& name)
{
    // Starting at -1 makes a program that cannot start and one that reports an error both answer
    // false.
    int code = -1;
    run ({ name, "--version" }, &code);
    return code == 0;
}

/** The revision the build's CMake code finds for folder. */
juce::String revisionFoundFor (const juce::File& folder, const juce::File& scratch)
{
    // ${DIR} and ${found} are left for CMake to expand, while PALLVENOR_SOURCE_DIR is a string
    // literal that the compiler joins into the text.
    const auto script = scratch.getChildFile ("revision.cmake");
    script.replaceWithText ("include(\"" PALLVENOR_SOURCE_DIR "/cmake/PallvenorRevision.cmake\")\n"
                            "pallvenor_source_revision(\"${DIR}\" found)\n"
                            "message(\"revision=${found}\")\n");

    juce::ChildProcess process;

    // The -D definition has to stand before -P, or the script would run without DIR.
    if (! process.start (juce::StringArray { "cmake", "-DDIR=" + folder.getFullPathName(), "-P", script.getFullPathName() }))
        return {};

    // message() writes to stderr, which ChildProcess reads together with stdout
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    // Taking the last marker skips whatever CMake printed earlier. Without any marker JUCE returns
    // the whole text, so the comparison fails and shows the CMake output.
    return output.fromLastOccurrenceOf ("revision=", false, false).trim();
}
} // namespace

TEST (VersionTest, TheVersionIsTheProjectVersionOfTheBuild)
{
    EXPECT_STREQ (getVersionText(), PALLVENOR_VERSION_STRING);
    EXPECT_DOUBLE_EQ (getVersionNumber(), juce::String (PALLVENOR_VERSION_STRING).getDoubleValue());
}

TEST (VersionTest, BuildRevisionIsACommitOfTheSourceCheckoutOrUnknown)
{
    const auto revision = getBuildRevision();

    if (revision == "unknown")
        return;

    // Seven digits is the abbreviated hash, forty the full SHA-1.
    EXPECT_TRUE (std::regex_match (revision.toStdString(), std::regex ("^[0-9a-f]{7,40}$"))) << revision;

    if (! haveProgram ("git"))
        GTEST_SKIP() << "no git here to check the commit against";

    int code = -1;
    // cat-file -e prints nothing and answers through its exit code. The ^{commit} suffix makes a
    // hash that belongs to a file or tree fail too.
    run ({ "git", "-C", PALLVENOR_SOURCE_DIR, "cat-file", "-e", revision + "^{commit}" }, &code);
    EXPECT_EQ (code, 0) << revision << " is no commit of " << PALLVENOR_SOURCE_DIR;
}

TEST (VersionTest, RevisionComesFromTheCheckoutAndFallsBackWithoutOne)
{
    if (! haveProgram ("git") || ! haveProgram ("cmake"))
        GTEST_SKIP() << "needs git and cmake";

    struct Scratch
    {
        // createTempFile only picks an unused name, which is why the test still has to create the
        // directory.
        juce::File folder = juce::File::createTempFile ("revision");
        ~Scratch() { folder.deleteRecursively(); }
    } scratchFolder;
    const auto scratch = scratchFolder.folder;
    ASSERT_TRUE (scratch.createDirectory());

    // a plain folder
    const auto plain = scratch.getChildFile ("plain");
    ASSERT_TRUE (plain.createDirectory());
    EXPECT_EQ (revisionFoundFor (plain, scratch), "unknown");

    // a checkout with one commit; git must not read or write the user's own configuration
    const auto checkout = scratch.getChildFile ("checkout");
    // Creating "sub" creates the checkout folder above it as well.
    ASSERT_TRUE (checkout.getChildFile ("sub").createDirectory());
    checkout.getChildFile ("a.txt").replaceWithText ("a");
    const auto dir = checkout.getFullPathName();
    int code = -1;
    run ({ "git", "-C", dir, "init", "-q" }, &code);
    ASSERT_EQ (code, 0);
    run ({ "git", "-C", dir, "add", "a.txt" }, &code);
    ASSERT_EQ (code, 0);
    // Name, email and signing are set for this one command, so the commit works on a machine
    // without any git identity.
    run ({ "git", "-C", dir, "-c", "user.name=t", "-c", "user.email=t@example.invalid", "-c", "commit.gpgsign=false",
           "commit", "-q", "-m", "a" }, &code);
    ASSERT_EQ (code, 0);
    const auto expected = run ({ "git", "-C", dir, "rev-parse", "--short=7", "HEAD" });
    // --short=7 is a minimum length that git extends when a prefix is ambiguous, so the length is
    // pinned before the comparison.
    ASSERT_EQ (expected.length(), 7);

    EXPECT_EQ (revisionFoundFor (checkout, scratch), expected);

    // a folder inside someone else's checkout is not a checkout of its own
    EXPECT_EQ (revisionFoundFor (checkout.getChildFile ("sub"), scratch), "unknown");

    // a checkout without any commit yet
    const auto empty = scratch.getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    run ({ "git", "-C", empty.getFullPathName(), "init", "-q" }, &code);
    ASSERT_EQ (code, 0);
    EXPECT_EQ (revisionFoundFor (empty, scratch), "unknown");
}

TEST (VersionTest, FormatsAreRegisteredOnceHoweverManyFramesAsk)
{
    // A private manager, filled once, supplies the expected count. A second registration in the
    // shared one would give a higher number.
    juce::AudioFormatManager reference;
    reference.registerBasicFormats();
    ASSERT_GT (reference.getNumKnownFormats(), 0);

    // frames may be made on several host threads at once
    std::atomic<int> nulls { 0 };
    std::vector<std::thread> threads;

    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([&nulls]
        {
            auto* manager = AudioFormatManagerEx::getInstance();

            if (manager == nullptr)
                ++nulls;
            else
                manager->registerBasicFormatsOnce();
        });

    // The threads hold a reference to nulls, so they must all end before it is read or goes out of
    // scope.
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (nulls.load(), 0);
    auto* manager = AudioFormatManagerEx::getInstance();
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (manager, AudioFormatManagerEx::getInstance());
    EXPECT_EQ (manager->getNumKnownFormats(), reference.getNumKnownFormats());

    manager->registerBasicFormatsOnce();
    EXPECT_EQ (manager->getNumKnownFormats(), reference.getNumKnownFormats());
    EXPECT_NE (manager->findFormatForFileExtension ("wav"), nullptr);
}

TEST (VersionTest, TheRegisteredFormatsReadWhatTheyWrite)
{
    auto* manager = AudioFormatManagerEx::getInstance();
    ASSERT_NE (manager, nullptr);
    manager->registerBasicFormatsOnce();

    // what the system codec libraries give JUCE here
    for (auto* extension : { "wav", "aiff", "flac", "ogg" })
        EXPECT_NE (manager->findFormatForFileExtension (extension), nullptr) << extension;

    struct Scratch
    {
        juce::File folder = juce::File::createTempFile ("formats");
        ~Scratch() { folder.deleteRecursively(); }
    } scratch;
    ASSERT_TRUE (scratch.folder.createDirectory());

    constexpr double rate = 44100.0;
    constexpr int length = 4410;
    juce::AudioBuffer<float> written (2, length);

    // no negative samples: JUCE's FLAC reader shifts them left, which the sanitizer rejects
    for (int i = 0; i < length; ++i)
    {
        // The tone has a period of 100 samples (44100 / 441). With the 0.25 offset both channels
        // stay between 0.05 and 0.45, in opposite phase.
        const auto wave = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * i / rate);
        written.setSample (0, i, 0.25f + wave);
        written.setSample (1, i, 0.25f - wave);
    }

    for (int f = 0; f < manager->getNumKnownFormats(); ++f)
    {
        auto* format = manager->getKnownFormat (f);
        const auto extension = format->getFileExtensions()[0];
        SCOPED_TRACE (format->getFormatName().toStdString());
        ASSERT_TRUE (extension.isNotEmpty());

        const auto file = scratch.folder.getChildFile ("tone" + extension);
        {
            // This block ends the writer's life before the file is read back, because its
            // destructor completes the header and flushes the stream.
            auto out = file.createOutputStream();
            ASSERT_NE (out, nullptr);
            const int bits = format->getPossibleBitDepths().contains (16) ? 16 : format->getPossibleBitDepths()[0];
            // A format without quality options gives -1 here, which jmax raises to 0 below.
            const int quality = format->getQualityOptions().size() - 1;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (out.get(), rate, 2, bits, {}, juce::jmax (0, quality)));
            ASSERT_NE (writer, nullptr);
            // The writer owns the stream only once it was created. Releasing earlier would leak
            // the stream on a failed createWriterFor.
            out.release();
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (written, 0, length));
        }

        std::unique_ptr<juce::AudioFormatReader> reader (manager->createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), format->getFormatName());
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_DOUBLE_EQ (reader->sampleRate, rate);
        // At least, not exactly: a lossy format may add padding at the end.
        ASSERT_GE (reader->lengthInSamples, (juce::int64) length);

        // lossy coding keeps the level of each channel and which one is up a quarter period in
        juce::AudioBuffer<float> read (2, length);
        ASSERT_TRUE (reader->read (&read, 0, length, 0, true, true));
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (read.getRMSLevel (channel, 0, length), written.getRMSLevel (channel, 0, length), 0.02);
        // Sample 1025 is 25 samples into a period, where the sine is 1: 0.45 against 0.05, a gap
        // of 0.4 with 0.1 left for coding loss. The RMS levels are nearly equal, so they would not
        // reveal swapped channels.
        EXPECT_GT (read.getSample (0, 1025) - read.getSample (1, 1025), 0.3f);
    }
}
