// The whole plug-in on a host's audio thread: every band type, dynamic bands on each side-chain
// source, linear-phase runs, every oversampling factor and host blocks of 1 to 4096 frames, while
// the message thread edits everything a user and a host can. After the first block that follows a
// prepare, the audio thread allocates, frees and posts nothing.
#include "RealtimeSupport.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
constexpr int preparedBlock = 512;
const int hostBlocks[] = { 512, 1, 17, 64, 511, 513, 1000, 4096, 3, 256, 2048, 128, 777 };

/** Every band type, a static linear-phase run, a linear dynamic band and dynamic bands on their
    own input, on a detector band, on the host's side chain and on another instance. */
void addEveryKindOfBand (EQScenes& eq, const juce::String& otherInstance)
{
    for (int type = bandtype::first; type <= bandtype::last; ++type)
        if (auto* b = addPeak (eq, 0.3, false, 0.05 + 0.08 * type))
            b->getTypeParameter().setValue (type);

    for (int i = 0; i < 3; ++i)
        addPeak (eq, i % 2 == 0 ? 0.4 : -0.4, true, 0.3 + 0.1 * i);

    if (auto* b = addPeak (eq, 0.5, true, 0.5))
        makeDynamic (*b);

    if (auto* b = addPeak (eq, -0.5, false, 0.6))
        makeDynamic (*b);

    if (auto* b = addPeak (eq, 0.5, false, 0.65))
    {
        makeDynamic (*b, -0.4);
        b->updateDetectorBand (true);
    }

    if (auto* b = addPeak (eq, -0.5, false, 0.7))
    {
        makeDynamic (*b);
        b->setExternalSideChain (true);
    }

    if (auto* b = addPeak (eq, 0.5, true, 0.75))
    {
        makeDynamic (*b);
        b->setSideChainSource (otherInstance);
    }
}

/** What a user and a host do on the message thread, one step at a time. */
class MessageThreadEdits
{
public:
    MessageThreadEdits (EQPlugin& p, juce::MemoryBlock preset) : plugin (p), state (std::move (preset)) {}

    void step (int k)
    {
        auto& scene = plugin.eq().getScene();
        auto bands = scene.getTypedItems();
        auto* some = bands.isEmpty() ? nullptr : bands[k % bands.size()];

        switch (k % 9)
        {
            case 0: // a drag
                if (some != nullptr)
                {
                    some->getFrequencyParameter().setValue (0.2 + 0.6 * std::abs (std::sin (k * 0.1)));
                    some->getGainParameter().setValue (0.5 * std::sin (k * 0.07));
                }
                break;
            case 1:
                added.add (addPeak (plugin.eq(), 0.3, k % 4 == 1, 0.4));
                break;
            case 2:
                if (! added.isEmpty())
                    if (auto* b = added.removeAndReturn (0))
                        if (scene.getTypedItems().contains (b))
                        {
                            scene.removeItem (b);
                            delete b;
                        }
                break;
            case 3: // reordering
                if (some != nullptr)
                    some->moveToList (&scene, 0, nullptr);
                break;
            case 4:
                scene.getProcessingSwitches().setValue (k % ChannelSwitches::numChannels, (k / 9) % 2 == 0 ? 0.0 : 1.0);
                break;
            case 5:
                if (some != nullptr)
                    some->getLinearPhaseParameter().setValue (some->isLinearPhase() ? 0.0 : 1.0);
                break;
            case 6:
                scene.getGainScaleParameter().setValue (6.0 + (k % 20));
                break;
            case 7:
                if (k % 27 == 7)
                {
                    plugin.restore (state);
                    added.clear();
                }
                break;
            default:
                if (some != nullptr)
                    some->getChannelParameter().setValue (k % 5);
                break;
        }
    }

private:
    EQPlugin& plugin;
    const juce::MemoryBlock state;
    juce::Array<EQSceneBand*> added;
};

/** Runs blocks as JUCE's plug-in wrappers do: under the callback lock, silence while suspended,
    host automation written into the host entries first. Counts everything after the first block. */
struct AudioThread
{
    AudioThread (EQPlugin& main, EQPlugin& source, int blocks) : plugin (main), other (source), numBlocks (blocks) {}

    void run()
    {
        juce::AudioBuffer<float> buffer (4, 4096), sideBuffer (2, 4096);
        juce::MidiBuffer midi;
        juce::Random random (11);
        auto& hostEntries = plugin.frame->getParameters();

        for (int b = 0; b < numBlocks; ++b)
        {
            const int n = hostBlocks[b % (int) std::size (hostBlocks)];
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 4, n);
            juce::AudioBuffer<float> side (sideBuffer.getArrayOfWritePointers(), 2, n);
            fillNoise (block, random);
            fillNoise (side, random);

            const auto counts = countedOn ([&] {
                for (int i = 0; i < hostEntries.size(); i += 7)
                    hostEntries.getUnchecked (i)->setValue (random.nextFloat());

                for (auto* frame : { other.frame.get(), plugin.frame.get() })
                {
                    const juce::ScopedLock sl (frame->getCallbackLock());
                    auto& io = frame == plugin.frame.get() ? block : side;
                    if (frame->isSuspended())
                        io.clear();
                    else
                        frame->processBlock (io, midi);
                }
            });

            if (b > 0)
                total = total + counts;
            ++done;
        }
    }

    EQPlugin& plugin;
    EQPlugin& other;
    const int numBlocks;
    probe::Counts total;
    std::atomic<int> done { 0 };
};
} // namespace

TEST (RealtimeWholePlugin, AfterTheFirstBlockNothingIsAllocatedOrPosted)
{
    EQPlugin source;
    source.eq().setName ("Source", false);
    EQPlugin plugin;
    plugin.frame->getBus (true, 1)->enable (true); // the host's side chain
    addEveryKindOfBand (plugin.eq(), source.eq().getName());
    pumpMessages();
    const auto preset = plugin.state();

    for (int stages = 0; stages <= 4; ++stages)
    {
        SCOPED_TRACE ("oversampling " + std::to_string (1 << stages) + "x");
        for (auto* p : { &source, &plugin })
        {
            p->eq().getRealtimeOversampler().setRatioExponent (stages);
            p->frame->prepareToPlay (48000.0, preparedBlock);
        }
        pumpMessages();

        MessageThreadEdits edits (plugin, preset);
        AudioThread audio (plugin, source, stages < 3 ? 80 : 30);
        std::thread thread ([&] { audio.run(); });

        for (int k = 0; audio.done.load() < audio.numBlocks; ++k)
        {
            if (audio.done.load() > 0)
                edits.step (k);
            pumpMessages (2);
        }
        thread.join();
        pumpMessages();

        EXPECT_EQ (audio.total.total(), 0) << audio.total.describe();
    }
}
