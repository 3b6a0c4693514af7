#pragma once

#include "JuceHeader.h"

#include <memory>
#include <vector>

namespace pallvenor::host
{
/** The VST3 bundle under test: given on the command line, or the one this build made. */
juce::File pluginBundle();
void setPluginBundle (const juce::File& bundle);

/** Scans the bundle once; null when it holds no plug-in (the reason is in scanError()). */
const juce::PluginDescription* pluginDescription();
juce::String scanError();

/** A fresh instance of the plug-in, not yet prepared; null (and a message) when it cannot be made. */
std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error, double sampleRate = 48000.0,
                                                           int blockSize = 512);

/** Lets deferred work (parameter and state updates on the message thread) happen. */
void pumpMessages (int milliseconds = 50);

/** One channel layout of the main buses, as input and output channel counts. */
struct MainLayout
{
    int inputs = 0, outputs = 0;
};

juce::String describe (MainLayout layout);

/** Asks the plug-in for the layout on its main buses, other buses left as they are. Call while unprepared. */
bool setMainLayout (juce::AudioPluginInstance& plugin, MainLayout layout);
MainLayout mainLayout (const juce::AudioPluginInstance& plugin);

/** Output of one processed signal: channels of samples. */
using Signal = std::vector<std::vector<float>>;

/** Runs `input` (one vector per input channel) through the prepared plug-in in blocks whose lengths
    cycle through `blockLengths`, and collects every output channel. */
Signal process (juce::AudioPluginInstance& plugin, const Signal& input, const std::vector<int>& blockLengths);

/** Runs silence for a few blocks, so that parameter and state changes the host deferred reach the plug-in. */
void settle (juce::AudioPluginInstance& plugin, int blockSize, int blocks = 4);

/** Where an impulse sent at `impulseAt` comes out: the position of each output channel's largest
    magnitude relative to the impulse, or -1 for a channel without any signal. */
struct ImpulseResult
{
    std::vector<int> delays;
    std::vector<float> peaks;
    bool allFinite = true;
};

ImpulseResult measureImpulse (juce::AudioPluginInstance& plugin, const std::vector<int>& blockLengths,
                              int impulseAt, int totalLength);

/** The plug-in's own chunk inside the host's state (what the plug-in wrote, with JUCE's VST3 trailer). */
juce::MemoryBlock componentChunk (const juce::MemoryBlock& hostState);

/** A host state that hands `componentChunk` to the plug-in as its saved state. */
juce::MemoryBlock hostStateWithComponentChunk (const juce::MemoryBlock& componentChunk);

/** The part of a component chunk that the plug-in's own state code wrote (JUCE's trailer removed). */
juce::MemoryBlock processorChunk (const juce::MemoryBlock& componentChunk);

/** Host-normalised values of every parameter. */
std::vector<float> parameterValues (juce::AudioPluginInstance& plugin);

/** Empty when both states say the same; else a short description of the first difference. */
juce::String compareStates (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual);
} // namespace pallvenor::host
