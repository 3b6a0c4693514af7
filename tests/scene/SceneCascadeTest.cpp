#include "SceneTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
constexpr double rate = 48000.0;

/** A scene of settled bells, processed either as the plug-in does (neighbouring settled bands
    in one pass) or band by band, each band on its own as a band outside a scene runs. */
struct Rig
{
    EQScene scene;
    std::vector<EQSceneBand*> bands;
    std::vector<std::unique_ptr<EQSceneBand>> removed;

    Rig (int count, int blockSize)
    {
        for (int i = 0; i < count; ++i)
            bands.push_back (addSceneBand (scene, bandtype::peak, 60.0 * std::pow (2.5, i), i % 2 == 0 ? 6.0 : -4.0, 1.5, bandchannel::all));
        scene.prepareToPlay (rate, blockSize);
    }

    void processOneByOne (SSE2Buffer& pairs)
    {
        for (auto* band : scene.getProcessOrder())
            if (! band->isDetector())
                band->process (pairs);
    }

    void remove (int i)
    {
        auto* band = bands[(size_t) i];
        band->moveToList (nullptr, -1, nullptr);
        removed.emplace_back (band);
        bands.erase (bands.begin() + i);
    }
};

/** What happens to a rig before a block. */
using Change = std::function<void (Rig&, int block)>;

bool sameBits (pair a, pair b) { return std::memcmp (&a, &b, sizeof (pair)) == 0; }
} // namespace

/** Changes that make a band leave or join the bands run together, made between blocks while
    noise runs: every frame comes out bit for bit as the bands run one by one give it. */
TEST (SceneCascade, BandsRunTogetherMatchTheBandsRunOneByOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        int bands;
        Change change;
        bool hostile = false; // non-finite frames among the input
        bool slow = false;    // a glide must arrive and start again, also in one-frame blocks
    };

    const Case cases[] = {
        { "settled", 7, [] (Rig&, int) {} },
        { "a glide starts and ends", 6, [] (Rig& r, int b) {
              if (b == 4) r.bands[2]->setGainValue (-9.0 / r.scene.getLevelRange());
              if (b == 40) r.bands[3]->setGainValue (3.0 / r.scene.getLevelRange());
              if (b == 340) r.bands[2]->setGainValue (2.0 / r.scene.getLevelRange()); // from where the first arrived
          }, false, true },
        { "frequency glides", 5, [] (Rig& r, int b) {
              if (b == 6)
                  if (auto v = r.bands[1]->getFrequencyParameter().getValueForFrequency (900.0))
                      r.bands[1]->setFrequencyValue (*v);
          } },
        { "muted and soloed", 6, [] (Rig& r, int b) {
              if (b == 3) r.bands[1]->setMuted (true);
              if (b == 9) r.bands[4]->setSoloed (true);
              if (b == 15) r.bands[4]->setSoloed (false);
              if (b == 21) r.bands[1]->setMuted (false);
          } },
        { "routing changes", 6, [] (Rig& r, int b) {
              if (b == 5) r.bands[2]->setChannelValue (bandchannel::left);
              if (b == 11) r.bands[3]->setChannelValue (bandchannel::mid);
              if (b == 17) r.bands[2]->setChannelValue (bandchannel::all);
              if (b == 23) r.bands[3]->setChannelValue (bandchannel::all);
          } },
        { "type changes", 6, [] (Rig& r, int b) {
              if (b == 4) r.bands[0]->setType (bandtype::highPass18dB);
              if (b == 8) r.bands[3]->setType (bandtype::lowShelf);
              if (b == 12) r.bands[0]->setType (bandtype::peak);
              if (b == 16) r.bands[5]->getRatioParameter().setValue (0.8); // dynamic
              if (b == 24) r.bands[5]->getRatioParameter().setValue (0.0);
          } },
        { "linear phase between", 5, [] (Rig& r, int b) {
              if (b == 2) r.bands[2]->getLinearPhaseParameter().setValue (1.0);
          } },
        { "bands added and removed", 4, [] (Rig& r, int b) {
              if (b == 5 || b == 13)
                  r.bands.push_back (addSceneBand (r.scene, bandtype::peak, 3000.0 + 100.0 * b, 5.0, 2.0, bandchannel::all));
              if (b == 9) r.remove (1);
              if (b == 19) r.remove (0);
          } },
        { "non-finite input", 6, [] (Rig&, int) {}, true },
    };

    for (const auto& test : cases)
        for (int blockSize : { 64, 7, 1 })
        {
            SCOPED_TRACE (std::string (test.name) + ", block " + std::to_string (blockSize));
            Rig together (test.bands, blockSize), alone (test.bands, blockSize);

            juce::Random random (3);
            SSE2Buffer a, b;
            // long enough for a glide to arrive (about 20000 frames)
            const int frames = blockSize == 1 && ! test.slow ? 2000 : 24000;
            int nextChange = 0; // the changes come on a clock of 64 frames, whatever the block

            for (int start = 0, k = 0; start < frames; start += blockSize, ++k)
            {
                for (; nextChange <= start / 64; ++nextChange)
                {
                    test.change (together, nextChange);
                    test.change (alone, nextChange);
                }

                a.setSize (blockSize);
                b.setSize (blockSize);
                for (int i = 0; i < blockSize; ++i)
                    a[i] = makePair (random.nextDouble() - 0.5, random.nextDouble() - 0.5);
                if (test.hostile && k % 5 == 2)
                {
                    a[0] = makePair (nan, 0.5);
                    a[blockSize - 1] = makePair (inf, -inf);
                    // overflows every band's memory
                    if (k % 10 == 2 && blockSize > 2)
                        a[1] = a[2] = splat (1.5e308);
                }
                std::copy (a.getData(), a.getData() + blockSize, b.getData());

                together.scene.process (a);
                alone.processOneByOne (b);

                for (int i = 0; i < blockSize; ++i)
                    ASSERT_TRUE (sameBits (a[i], b[i])) << "frame " << start + i;
            }
        }
}
