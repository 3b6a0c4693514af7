#include "frame/PluginFrame.h"

#include "frame/Product.h"
#include "frame/Version.h"
#include "dsp/ElementRenderer.h"
#include "object/Translate.h"
#include "object/XmlHelpers.h"

#include <cmath>
#include <thread>
#include <xmmintrin.h>

namespace pallvenor
{
//==============================================================================
void LatencyDelayBuffer::reserve (int capacity)
{
    if (capacity > ring.getNumSamples())
    {
        ring.setSize (2, capacity, true, true, false);
        clear();
    }
}

void LatencyDelayBuffer::setLength (int newLength) noexcept
{
    newLength = juce::jlimit (0, ring.getNumSamples(), newLength);

    if (newLength == length)
        return;

    length = newLength;
    clear();
}

void LatencyDelayBuffer::clear() noexcept
{
    if (length > 0)
        for (int c = 0; c < 2; ++c)
            ring.clear (c, 0, length);

    index = 0;
}

void LatencyDelayBuffer::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (length <= 0)
        return;

    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();
    int start = index;

    for (int c = 0; c < channels; ++c)
    {
        auto* data = buffer.getWritePointer (c);
        auto* store = ring.getWritePointer (c);
        int i = start;

        for (int s = 0; s < n; ++s)
        {
            std::swap (data[s], store[i]);

            if (++i == length)
                i = 0;
        }
    }

    index = (int) ((start + (juce::int64) n) % length);
}

//==============================================================================
HostParameter::HostParameter (Parameter* p, bool invert) : target (p), inverted (invert)
{
    listenTo (p);
}

HostParameter::HostParameter (TableEntry, Parameter* initial) : slot (initial), isTableEntry (true), inverted (false)
{
    listenTo (initial);
}

HostParameter::~HostParameter()
{
    listenTo (nullptr);
}

void HostParameter::listenTo (Parameter* p)
{
    if (heard.get() == p)
        return;

    if (auto* old = heard.get())
        old->removeParameterListener (this);

    // a gesture on the parameter that leaves the entry ends for the host as well
    if (openGestures > 0)
    {
        openGestures = 0;
        endChangeGesture();
    }

    heard = p;
    hostKnows = -1.0f;

    if (p != nullptr)
        p->addParameterListener (this);
}

void HostParameter::parameterChanged (Parameter* changed, juce::UndoManager*)
{
    if (changed != nullptr && changed == heard.get())
        reportModelValue();
}

void HostParameter::reportModelValue()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        triggerAsyncUpdate();
        return;
    }

    const auto v = getValue();

    if (std::abs (v - hostKnows.load()) <= 1.0e-6f)
        return;

    hostKnows = v;
    sendValueChangedMessageToListeners (v);
}

void HostParameter::handleAsyncUpdate()
{
    reportModelValue();
}

void HostParameter::parameterGestureChanged (Parameter* changed, bool starting)
{
    if (changed == nullptr || changed != heard.get() || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    if (starting)
    {
        if (openGestures++ == 0)
            beginChangeGesture();
    }
    else if (openGestures > 0 && --openGestures == 0)
    {
        endChangeGesture();
    }
}

HostParameter::InUse::InUse (const HostParameter& owner) : entry (owner)
{
    if (! entry.isTableEntry)
    {
        parameter = entry.target.get();
        return;
    }

    // counted in the current generation before the slot is read; a swap that began meanwhile
    // might not see the count, so the count moves on to the new generation
    for (;;)
    {
        generation = entry.generation.load();
        entry.users[generation & 1].fetch_add (1);

        if (entry.generation.load() == generation)
            break;

        entry.users[generation & 1].fetch_sub (1);
    }

    parameter = entry.slot.load();
}

HostParameter::InUse::~InUse()
{
    if (entry.isTableEntry)
        entry.users[generation & 1].fetch_sub (1);
}

void HostParameter::setSlot (Parameter* p)
{
    // message thread only: swaps never overlap
    slot.store (p);
    const unsigned before = generation.fetch_add (1);

    // whoever still holds the old parameter is inside one short call; later users count in the
    // new generation. The audio thread never swaps, so it never waits here.
    while (users[before & 1].load() != 0)
        std::this_thread::yield();

    listenTo (p);
}

bool HostParameter::isBooleanParameter (const Parameter* p) const
{
    return p != nullptr && p->getNumOptions() == 2 && p->getMinimum() == 0.0 && p->getMaximum() == 1.0;
}

float HostParameter::getValue() const
{
    const InUse inUse (*this);
    auto* p = inUse.get();

    if (p == nullptr)
        return 0.0f;

    return normalisedForHost (p->getNormalisedValue());
}

float HostParameter::normalisedForHost (double normalised) const noexcept
{
    // hosts take values outside 0..1 (or not numbers) as faults, and some pass them on unchecked;
    // a parameter without range limit may stand anywhere
    const auto v = (float) juce::jlimit (0.0, 1.0, std::isfinite (normalised) ? normalised : 0.0);
    return inverted ? 1.0f - v : v;
}

double HostParameter::toPlain (const Parameter& p, float normalised) const
{
    const double x = juce::jlimit (0.0, 1.0, std::isfinite (normalised) ? (double) normalised : 0.0);
    const double n = inverted ? 1.0 - x : x;
    return p.getMinimum() + n * p.getRange();
}

void HostParameter::setValue (float newValue)
{
    const InUse inUse (*this);
    auto* p = inUse.get();

    if (p == nullptr || ! std::isfinite (newValue))
        return;

    double plain = toPlain (*p, newValue);

    // a switch takes only its two states, whatever the host sends in between
    if (isBooleanParameter (p))
        plain = inverted ? (newValue >= 0.5f ? p->getMinimum() : p->getMaximum())
                         : (newValue >= 0.5f ? p->getMaximum() : p->getMinimum());

    // What the host set is no news to it when the model hears of it on the message thread. A
    // table entry tells it anyway: what drives a slot is another parameter, echoed under the slot.
    if (! isTableEntry)
        hostKnows = juce::jlimit (0.0f, 1.0f, newValue);

    p->setValueFromAudioThread (plain);

    if (! isTableEntry)
        hostKnows = normalisedForHost (p->getNormalisedValue());
}

float HostParameter::getDefaultValue() const
{
    const InUse inUse (*this);
    auto* p = inUse.get();

    if (p == nullptr)
        return 0.0f;

    return normalisedForHost (p->getDefaultNormalisedValue());
}

juce::String HostParameter::getName (int maximumStringLength) const
{
    const InUse inUse (*this);
    auto* p = inUse.get();

    if (p == nullptr)
        return "-";

    const auto text = inverted ? juce::String ("bypass") : p->getLongName();
    return text.substring (0, juce::jmax (0, maximumStringLength));
}

juce::String HostParameter::getText (float normalisedValue, int maximumStringLength) const
{
    const InUse inUse (*this);
    auto* p = inUse.get();

    if (p == nullptr)
        return "-";

    const double plain = toPlain (*p, normalisedValue);
    juce::String text;

    if (std::abs (plain - p->getValue()) < 1.0e-9 * juce::jmax (1.0, std::abs (plain)))
        text = p->getValueText();
    else if (p->getNumOptions() > 0)
    {
        const ParameterOption* nearest = nullptr;

        for (auto* option : p->getOptions())
            if (nearest == nullptr || std::abs (option->value - plain) < std::abs (nearest->value - plain))
                nearest = option;

        text = nearest->getName();
    }
    else
        text = juce::String (plain, 3);

    if (text.trim().isEmpty())
        text = juce::String (plain, 3);

    return text.substring (0, juce::jmax (0, maximumStringLength));
}

float HostParameter::getValueForText (const juce::String& text) const
{
    const InUse inUse (*this);
    auto* p = inUse.get();

    if (p == nullptr || p->getRange() <= 0.0)
        return 0.0f;

    const double plain = text.getDoubleValue();
    const auto n = (float) juce::jlimit (0.0, 1.0, (plain - p->getMinimum()) / p->getRange());
    return inverted ? 1.0f - n : n;
}

int HostParameter::getNumSteps() const
{
    const InUse inUse (*this);
    auto* p = inUse.get();
    return p != nullptr && p->getNumOptions() > 1 ? p->getNumOptions() : juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool HostParameter::isDiscrete() const
{
    const InUse inUse (*this);
    auto* p = inUse.get();
    return p != nullptr && p->getNumOptions() > 1;
}

bool HostParameter::isBoolean() const
{
    const InUse inUse (*this);
    return isBooleanParameter (inUse.get());
}

//==============================================================================
AudioProcessorLight::AudioProcessorLight (const BusesProperties& buses) : AudioProcessor (buses)
{
    pluginParameters.setName ("pluginParameters");
}

AudioProcessorLight::~AudioProcessorLight() = default;

void AudioProcessorLight::addHostParameter (Parameter* parameter)
{
    if (parameter == nullptr || parameter->isNotAutomatable())
        return;

    appendHostParameter (parameter);
}

void AudioProcessorLight::appendHostParameter (Parameter* parameter)
{
    if (parameter == nullptr || hostTableClosed)
        return;

    // the host's entry reads whatever the table holds at its index, so a host automation slot
    // follows the parameter put into it
    pluginParameters.addParameter (parameter);
    auto* entry = new HostParameter (HostParameter::TableEntry(), parameter);
    hostEntries.add (entry);
    addParameter (entry);
}

void AudioProcessorLight::replaceHostParameter (int index, Parameter* parameter)
{
    if (parameter == nullptr || hostTableClosed || index < 0 || index >= pluginParameters.getNumParameters())
        return;

    pluginParameters.setParameter (index, parameter);

    if (auto* entry = hostEntries[index])
        entry->setSlot (pluginParameters.getParameter (index));

    updateHostDisplay (ChangeDetails().withParameterInfoChanged (true));
}

void AudioProcessorLight::closeHostTable()
{
    hostTableClosed = true;

    for (auto* entry : hostEntries)
        entry->setSlot (nullptr);
}

void AudioProcessorLight::reportHostValue (int index, float normalised)
{
    const auto& hostParameters = getParameters();

    if (hostTableClosed || index < 0 || index >= hostParameters.size() || index >= pluginParameters.getNumParameters())
        return;

    // the entry tells what it reads, once, unless the host knows it already
    if (auto* entry = dynamic_cast<HostParameter*> (hostParameters.getUnchecked (index)))
        entry->reportModelValue();
    else
        hostParameters.getUnchecked (index)->sendValueChangedMessageToListeners (normalised);
}

bool AudioProcessorLight::isHostParameterAutomatable (int index)
{
    auto* p = pluginParameters.getParameter (index);
    return p != nullptr && ! p->isNotAutomatable();
}

namespace
{
/** The message thread's lock for a caller on another thread, so that what the caller reads or
    rebuilds is not edited meanwhile; nothing on the message thread itself, or without one. */
struct MessageThreadGuard
{
    MessageThreadGuard()
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
            && ! juce::MessageManager::existsAndIsCurrentThread())
            lock = std::make_unique<juce::MessageManagerLock>();
    }

    std::unique_ptr<juce::MessageManagerLock> lock;
};
} // namespace

void AudioProcessorLight::getStateInformation (juce::MemoryBlock& destData)
{
    const MessageThreadGuard guard;

    if (std::unique_ptr<juce::XmlElement> state { createStateXml() })
        copyXmlToBinary (*state, destData);
}

void AudioProcessorLight::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    if (auto state = parseXmlFromBinaryBounded (data, sizeInBytes))
    {
        const MessageThreadGuard guard;
        restoreStateXml (*state);
    }
}

juce::String AudioProcessorLight::channelName (const char* prefix, int channel)
{
    return juce::String (prefix) + juce::String (channel / 2 + 1) + ((channel % 2) == 0 ? " L" : " R");
}

//==============================================================================
namespace
{
struct LayoutPair
{
    int inputs, outputs;
};

juce::Array<LayoutPair> parseLayouts (const juce::String& text)
{
    juce::Array<LayoutPair> pairs;
    auto items = juce::StringArray::fromTokens (text.replace ("__", ";"), ";", {});

    for (const auto& item : items)
        pairs.add ({ item.upToFirstOccurrenceOf ("_", false, false).getIntValue(),
                     item.fromFirstOccurrenceOf ("_", false, false).getIntValue() });

    return pairs;
}

} // namespace

juce::AudioProcessor::BusesProperties VEXOFrame::defaultBuses()
{
    const auto first = parseLayouts (VEXOFrame::layoutString).getFirst();
    BusesProperties buses;

    for (int i = 0; i < first.inputs / 2; ++i)
        buses.addBus (true, "input" + juce::String (i + 1), juce::AudioChannelSet::stereo(), i == 0);

    for (int i = 0; i < first.outputs / 2; ++i)
        buses.addBus (false, "output" + juce::String (i + 1), juce::AudioChannelSet::stereo(), true);

    return buses;
}

namespace
{
juce::CriticalSection& liveFramesLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::Array<const VEXOFrame*>& liveFrames()
{
    static juce::Array<const VEXOFrame*> frames;
    return frames;
}

/** An integer attribute that is present, a plain number and inside the bounds; else nothing. */
std::optional<int> boundedInt (const juce::XmlElement& element, const char* attribute, int lowest, int highest)
{
    if (! element.hasAttribute (attribute))
        return {};

    const auto text = element.getStringAttribute (attribute).trim();
    const double v = text.getDoubleValue();

    if (text.isEmpty() || ! text.containsOnly ("-+0123456789.eE") || ! std::isfinite (v) || v < lowest || v > highest)
        return {};

    return (int) v;
}
} // namespace

const char* const VEXOFrame::layoutString = "4_2__2_1__2_2__1_1";

VEXOFrame::VEXOFrame() : AudioProcessorLight (defaultBuses())
{
    history = std::make_unique<VEXOHistory> (&frameLock);
    power = std::make_unique<OnOffParameter> ("power", true);
    power->setIconName ("power");
    power->disableUndo();
    showHelp = std::make_unique<OnOffParameter> ("showHelp", false);
    showHelp->setIconName ("help");
    bypassSlot = std::make_unique<HostParameter> (power.get(), true);
    contextEditorStack = std::make_unique<ContextEditorStack> (contextEditors);
    contextEditors.setCurrentStack (contextEditorStack.get());

    // once per process, however many frames there are
    if (auto* formats = AudioFormatManagerEx::getInstance())
        formats->registerBasicFormatsOnce();

    {
        const juce::ScopedLock sl (liveFramesLock());
        liveFrames().add (this);
    }

    updateHelpTexts();
    history->clearHistory();
}

VEXOFrame::~VEXOFrame()
{
    {
        const juce::ScopedLock sl (liveFramesLock());
        liveFrames().removeFirstMatchingValue (this);
    }

    releaseProduct();
    masterReference.clear();
    history.reset();
}

void VEXOFrame::releaseProduct()
{
    // the host entries point into the model, so they read as gone before it goes
    closeHostTable();
    product.reset();
}

void VEXOFrame::updateHelpTexts()
{
    if (auto* texts = Translate::getInstance())
        power->setHelpText (texts->translateNumber (14));
}

VEXOFrame::MenuModel::MenuModel (juce::ApplicationCommandManager& watched) : commands (watched)
{
    setApplicationCommandManagerToWatch (&commands);
}

VEXOFrame::MenuModel::~MenuModel()
{
    setApplicationCommandManagerToWatch (nullptr);
}

juce::StringArray VEXOFrame::MenuModel::getMenuBarNames()
{
    return commands.getCommandCategories();
}

juce::PopupMenu VEXOFrame::MenuModel::getMenuForIndex (int, const juce::String& menuName)
{
    juce::PopupMenu menu;

    for (auto commandId : commands.getCommandsInCategory (menuName))
        menu.addCommandItem (&commands, commandId);

    return menu;
}

bool VEXOFrame::isIdInUseByOtherFrame (const juce::Uuid& id, const VEXOFrame* asker)
{
    const juce::ScopedLock sl (liveFramesLock());

    for (auto* frame : liveFrames())
        if (frame != asker && frame->getId() == id)
            return true;

    return false;
}

void VEXOFrame::setProduct (Product* newProduct)
{
    if (product.get() != newProduct)
        product.reset (newProduct);
}

void VEXOFrame::setBypassed (bool bypassed)
{
    if ((power->getValue() != 0.0) == ! bypassed)
        return;

    power->setValue (bypassed ? 0.0 : 1.0);
    sendChangeMessage();
}

bool VEXOFrame::clearHistory()
{
    clearing = true;
    sendSynchronousChangeMessage();

    if (product != nullptr)
        product->historyWillBeCleared();

    history->clearHistory();
    clearing = false;
    sendSynchronousChangeMessage();
    return true;
}

void VEXOFrame::setEditorSize (int width, int height)
{
    editorWidth = width;
    editorHeight = height;
}

void VEXOFrame::toggleFullScreen()
{
    fullScreen = ! fullScreen;
    sendChangeMessage();
}

void VEXOFrame::applyKeptKeyMappings()
{
    if (keptKeyMappings != nullptr && commandManager.getNumCommands() > 0)
    {
        commandManager.getKeyMappings()->restoreFromXml (*keptKeyMappings);
        keptKeyMappings.reset();
    }
}

const juce::String VEXOFrame::getName() const
{
    return product != nullptr ? product->getName() : juce::String (productName);
}

bool VEXOFrame::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const int inputs = layouts.inputBuses.isEmpty() ? 0 : layouts.getMainInputChannels();
    const int outputs = layouts.outputBuses.isEmpty() ? 0 : layouts.getMainOutputChannels();
    const auto pairs = parseLayouts (layoutString);

    for (int i = pairs.size(); --i >= 0;)
        if (pairs[i].inputs == inputs && pairs[i].outputs == outputs)
            return true;

    return false;
}

namespace
{
std::atomic<VEXOFrame::EditorMaker> editorMaker { nullptr };
}

void VEXOFrame::setEditorMaker (EditorMaker maker) noexcept
{
    editorMaker.store (maker);
}

juce::AudioProcessorEditor* VEXOFrame::createEditor()
{
    if (auto maker = editorMaker.load())
        if (auto* editor = maker (*this))
            return editor;

    return new juce::GenericAudioProcessorEditor (*this);
}

juce::XmlElement* VEXOFrame::createStateXml()
{
    auto state = std::make_unique<juce::XmlElement> (getName());

    // the commands exist only while an editor has registered them: until then the mappings a
    // restore brought are kept as they came, so a save made before the editor opens keeps them
    if (commandManager.getNumCommands() == 0 && keptKeyMappings != nullptr)
        state->addChildElement (new juce::XmlElement (*keptKeyMappings));
    else if (auto mappings = commandManager.getKeyMappings()->createXml (true))
        state->addChildElement (mappings.release());

    state->setAttribute ("instanceid", getIdText());
    state->setAttribute ("guiw", editorWidth);
    state->setAttribute ("guih", editorHeight);
    state->setAttribute ("bypassed", isBypassed() ? 1 : 0);
    state->addChildElement (showHelp->createParameterXml ({}, readmode::hostState));

    if (product != nullptr)
        state->addChildElement (product->getHelpDelay().createParameterXml ({}, readmode::hostState));

    state->setAttribute ("version", Product::getVersion());

    if (product != nullptr)
    {
        if (auto* presets = product->getPresetList())
            presets->writeXml (*state, readmode::hostState);
        else
            pluginParameters.writeXml (*state, readmode::hostState);

        product->writeXmlContent (*state, readmode::hostState);
    }

    return state.release();
}

void VEXOFrame::restoreStateXml (const juce::XmlElement& state)
{
    // a state of another product is refused as a whole
    if (state.getTagName() != getName())
        return;

    if (auto w = boundedInt (state, "guiw", 1, 16384))
        editorWidth = *w;

    if (auto h = boundedInt (state, "guih", 1, 16384))
        editorHeight = *h;

    showHelp->restoreFromParameterXml (state, readmode::hostState, nullptr, {});

    if (product != nullptr)
        product->getHelpDelay().restoreFromParameterXml (state, readmode::hostState, nullptr, {});

    setBypassed (state.getBoolAttribute ("bypassed", isBypassed()));

    juce::Uuid storedId = getId();

    if (IdObject::parseIdText (state.getStringAttribute ("instanceid"), storedId) && storedId != getId())
    {
        // a pasted or duplicated state must not give two live instances one identity
        if (isIdInUseByOtherFrame (storedId, this))
            renewId();
        else
            setId (storedId);
    }

    suspendProcessing (true);

    if (auto* first = state.getFirstChildElement(); first != nullptr && first->getTagName() == "KEYMAPPINGS")
    {
        if (commandManager.getNumCommands() > 0)
        {
            commandManager.getKeyMappings()->restoreFromXml (*first);
            keptKeyMappings.reset();
        }
        else
            keptKeyMappings = std::make_unique<juce::XmlElement> (*first);
    }

    if (product != nullptr)
    {
        if (auto* presets = product->getPresetList())
            presets->readXml (state, readmode::hostState, nullptr);
        else
        {
            pluginParameters.restoreFromXml (state, readmode::hostState, nullptr);
            product->readXmlContent (state, readmode::hostState, nullptr);
        }
    }

    suspendProcessing (false);
    history->clearHistory();
    sendChangeMessage();
}

//==============================================================================
MultiFxFrame::MultiFxFrame()
{
    compensate = std::make_unique<OnOffParameter> ("compensate", true);
    compensate->setLongName ("compensate latency on bypass");
    compensate->disableUndo();
    updateHelpTexts();
}

void MultiFxFrame::updateHelpTexts()
{
    VEXOFrame::updateHelpTexts();

    if (compensate != nullptr)
        if (auto* texts = Translate::getInstance())
            compensate->setHelpText (texts->translate ("shared", "compensateLatencyBypass"));
}

MultiFxFrame::~MultiFxFrame()
{
    cancelPendingUpdate();
    masterReference.clear();
    multiFxProduct = nullptr;
    releaseProduct();
}

void MultiFxFrame::setLatency (int latency)
{
    latency = juce::jmax (0, latency);

    // the message thread and a preparing thread may both get here
    const juce::ScopedLock ll (latencyLock);

    if (latency == reportedLatency.load())
        return;

    reportedLatency.store (latency);

    if (latency != getLatencySamples())
        setLatencySamples (latency);

    pendingDelayLength.store (latency);

    // The ring only grows under the frame lock with no other lock held: at the end of a prepare
    // when that is what asks, else on the message thread from its queue. Callers here may hold
    // the product's locks, which the audio thread takes inside the frame lock. The audio thread
    // keeps the old delay until then.
    if (latency > ringCapacity.load() && preparingThread.load() != juce::Thread::getCurrentThreadId())
        triggerAsyncUpdate();
}

void MultiFxFrame::handleAsyncUpdate()
{
    applyNonRealtime();

    const int wanted = pendingDelayLength.load();

    if (wanted > ringCapacity.load())
    {
        const juce::ScopedLock sl (frameLock);
        delay.reserve (wanted);
        ringCapacity.store (delay.getCapacity());
    }
}

void MultiFxFrame::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    preparing = true;
    preparingThread.store (juce::Thread::getCurrentThreadId());
    preparedBlockSize = maximumBlockSize;
    applyNonRealtime();

    if (product != nullptr)
    {
        product->setChannelCounts (getTotalNumInputChannels(), getTotalNumOutputChannels());
        product->prepareToPlay (sampleRate, maximumBlockSize);
    }

    const int channels = juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels());
    {
        // the message thread may grow the ring meanwhile, for a latency change it heard; the
        // latency the product reported while preparing is made room for here
        const juce::ScopedLock sl (frameLock);
        copy.setSize (channels, juce::jmax (1, maximumBlockSize), false, true, false);
        // room for a second of delay beyond today's, so that latency changes while playing rarely
        // have to wait for the ring to grow
        delay.reserve (juce::jmax (2 * pendingDelayLength.load(), pendingDelayLength.load() + (int) sampleRate, 1));
        delay.setLength (pendingDelayLength.load());
        ringCapacity.store (delay.getCapacity());
    }
    preparingThread.store ({});
    preparing = false;
}

void MultiFxFrame::releaseResources()
{
    if (product != nullptr)
        product->releaseResources();
}

void MultiFxFrame::setNonRealtime (bool isNonRealtime) noexcept
{
    if (nonRealtimeRequested.exchange (isNonRealtime) == isNonRealtime)
        return;

    if (preparing || juce::MessageManager::existsAndIsCurrentThread())
        applyNonRealtime();
    else
        triggerAsyncUpdate();
}

void MultiFxFrame::applyNonRealtime()
{
    // one switch at a time, each taking the latest request, so the last one applied is the last asked
    const juce::ScopedLock sl (nonRealtimeLock);

    if (product != nullptr)
        product->setNonRealtime (nonRealtimeRequested.load());
}

namespace
{
/** Flush-to-zero and denormals-are-zero for the scope, the host's own setting restored after it.
    Most hosts have set both already: the status register is then left alone, since writing it
    costs more than the rest of a block without bands. */
class DenormalsFlushed
{
public:
    DenormalsFlushed() noexcept : before (_mm_getcsr())
    {
        if ((before & bits) != bits)
            _mm_setcsr (before | bits);
    }

    ~DenormalsFlushed()
    {
        if ((before & bits) != bits)
            _mm_setcsr (before);
    }

    DenormalsFlushed (const DenormalsFlushed&) = delete;
    DenormalsFlushed& operator= (const DenormalsFlushed&) = delete;

private:
    static constexpr unsigned int bits = 0x8040; // flush to zero, denormals are zero
    const unsigned int before;
};
} // namespace

void MultiFxFrame::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    road (buffer, isBypassed());
}

void MultiFxFrame::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    road (buffer, true);
}

void MultiFxFrame::road (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const int total = buffer.getNumSamples();

    // hosts may send more than they prepared for; the product's buffers are sized for the
    // prepared length, so a longer block runs as the blocks it would have sent instead
    forEachChunk (total, preparedBlockSize, [&] (int start, int frames)
    {
        if (frames == total)
        {
            roadChunk (buffer, bypassed);
            return;
        }

        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, frames);
        roadChunk (view, bypassed);
    });
}

void MultiFxFrame::roadChunk (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const double compensateValue = compensate->getValue();
    const bool compensating = ! (compensateValue == 0.0);
    const int outputs = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());

    const juce::ScopedLock sl (frameLock);
    const int wanted = pendingDelayLength.load();

    if (wanted != delay.getLength() && wanted <= delay.getCapacity())
        delay.setLength (wanted);

    // what the ring held from an earlier stretch of compensation is stale
    if (compensating && ! wasCompensating)
        delay.clear();

    wasCompensating = compensating;

    // Without a delay the copy is only wanted for a bypassed block: the ring has nothing to keep.
    if (compensating && (bypassed || delay.getLength() > 0))
    {
        copy.makeCopyOf (buffer, true);
        delay.process (copy);
    }

    if (! (bypassed && ! compensating))
    {
        const DenormalsFlushed flushed;

        if (product != nullptr)
            product->processBlock (buffer);
    }

    if (bypassed && compensating)
        for (int c = 0; c < outputs; ++c)
            buffer.copyFrom (c, 0, copy, c, 0, buffer.getNumSamples());
}
} // namespace pallvenor
