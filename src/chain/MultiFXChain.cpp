#include "chain/MultiFXChain.h"

#include "object/Preset.h"
#include "object/PresetList.h"
#include "modulation/ModulationConnection.h"
#include "modulation/ModulationList.h"
#include "object/DrovankTreeItemDragAndDropComponent.h"

namespace pallvenor
{
namespace
{
std::function<bool (const juce::String&)>& iconLookup()
{
    static std::function<bool (const juce::String&)> lookup;
    return lookup;
}
} // namespace

bool MultiFXChainElementFactory::canCreate (const juce::XmlElement& xml) const
{
    return xml.getStringAttribute ("typename") == getName();
}

bool MultiFXChainElementFactory::isAvailable (int flags) const
{
    return flags == 0 || isAllowedInRestrictedChain();
}

juce::String MultiFXChainElementFactory::getIconName() const
{
    const auto lower = getName().toLowerCase();
    if (auto& hasIcon = iconLookup(); hasIcon != nullptr && hasIcon (lower))
        return lower;
    return "fx";
}

void MultiFXChainElementFactory::setIconLookup (std::function<bool (const juce::String&)> hasIcon)
{
    iconLookup() = std::move (hasIcon);
}

//==============================================================================
PALLVENOR_IMPLEMENT_SINGLETON (MultiFXChainElemtentManager)

MultiFXChainElemtentManager::~MultiFXChainElemtentManager()
{
    clearSingletonInstance();
}

MultiFXSubChain* MultiFXChainElemtentManager::createSubChain() const
{
    for (int i = getNumFactories(); --i >= 0;)
        if (auto* f = dynamic_cast<MultiFXSubChain::Factory*> (getFactory (i)))
        {
            auto* product = f->createProduct (nullptr);
            if (auto* sub = dynamic_cast<MultiFXSubChain*> (product))
                return sub;
            delete product;
            return nullptr;
        }
    return nullptr;
}

//==============================================================================
MultiFXChain::MultiFXChain (bool restrictedChain)
    : AudioItem ("chain"),
      restricted (restrictedChain)
{
    presetList = std::make_unique<PresetList<Preset>> (getXmlTagName(), getXmlTagName() + "/presets");
    presetList->addListener (this);
    presetList->setPresetSource (this);
}

MultiFXChain::~MultiFXChain()
{
    MultiFXChain::masterReference.clear();
    for (auto* e : getTypedItems())
        e->removeChangeListener (this);
    presetList.reset();
}

AudioItem* MultiFXChain::createItem (const juce::XmlElement* xml)
{
    if (xml == nullptr)
        return nullptr;

    auto* factories = MultiFXChainElemtentManager::getInstance();
    auto* factory = factories->findFactoryFor (*xml);
    if (factory == nullptr)
        return nullptr;

    auto* product = factory->createProduct (xml);
    if (auto* element = dynamic_cast<MultiFXChainElement*> (product))
        return element;

    delete product;
    return nullptr;
}

void MultiFXChain::showCreateMenu (juce::UndoManager* history)
{
    juce::WeakReference<MultiFXChain> self (this);
    MultiFXChainElemtentManager::getInstance()->showCreateMenu (restricted ? 1 : 0, [self, history] (MultiFXChainElement* element) {
        if (element == nullptr)
            return;
        if (auto* chain = self.get())
        {
            element->itemCreatedForUser();
            if (! element->moveToList (chain, -1, history))
                delete element;
        }
        else
        {
            delete element;
        }
    });
}

void MultiFXChain::prepareToPlay (double newSampleRate, int newBlockSize)
{
    if (! restricted)
        for (int i = getTypedItems().size(); --i >= 0;)
            getTypedItems().getUnchecked (i)->prepareOffsetsAndState();

    TypedAudioItemList<MultiFXChainElement>::prepareToPlay (newSampleRate, newBlockSize);
    recomputeTotals();
}

void MultiFXChain::releaseResources()
{
    TypedAudioItemList<MultiFXChainElement>::releaseResources();
    for (auto* e : getTypedItems())
        e->releaseOffsetsAndState();
}

void MultiFXChain::itemInserted (MultiFXChainElement* element)
{
    if (element == nullptr)
        return;

    {
        const juce::ScopedLock sl (getLock());
        for (int i = element->getParameterList().getNumParameters(); --i >= 0;)
            if (auto* p = element->getParameterList().getParameter (i))
                p->addChangeListener (element);
        recomputeTotals();
    }

    element->addChangeListener (this);
    element->assign (*this);
    element->setOwner (this);
    element->setChannelCounts (2, 2);
    sendChangeMessage();
}

void MultiFXChain::itemRemoved (MultiFXChainElement* element)
{
    if (element != nullptr)
    {
        element->removeChangeListener (this);
        for (int i = element->getParameterList().getNumParameters(); --i >= 0;)
            if (auto* p = element->getParameterList().getParameter (i))
                p->removeChangeListener (element);
        if (element->getOwner() == this)
            element->setOwner (nullptr);
    }
    recomputeTotals();
    sendChangeMessage();
}

juce::Array<MultiFXChain*> MultiFXChain::getSubChains()
{
    juce::Array<MultiFXChain*> all;
    for (int i = getTypedItems().size(); --i >= 0;)
        all.addArray (getTypedItems().getUnchecked (i)->getSubChains());
    return all;
}

int MultiFXChain::getNumParameters()
{
    int n = 0;
    for (auto* e : getTypedItems())
        n += e->getParameterList().getNumParameters();
    return n;
}

Parameter* MultiFXChain::getParameter (int index)
{
    if (index < 0)
        return nullptr;

    for (auto* e : getTypedItems())
    {
        const int n = e->getParameterList().getNumParameters();
        if (index < n)
            return e->getParameterList().getParameter (index);
        index -= n;
    }
    return nullptr;
}

juce::Array<ModulationConnection*> MultiFXChain::getConnections()
{
    juce::Array<ModulationConnection*> all;
    for (int i = getTypedItems().size(); --i >= 0;)
        for (auto* c : getTypedItems().getUnchecked (i)->getConnections())
            all.addIfNotAlreadyThere (c);
    return all;
}

void MultiFXChain::setEnabled (bool shouldBeEnabled)
{
    if (enabled == shouldBeEnabled)
        return;
    enabled = shouldBeEnabled;
    sendChangeMessage();
}

void MultiFXChain::infoChanged()
{
    for (int i = getTypedItems().size(); --i >= 0;)
        getTypedItems().getUnchecked (i)->assign (*this);
}

void MultiFXChain::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Elements announce every parameter change; only the modulation graph's changes are the chain's.
    if (source != nullptr && source == dynamic_cast<juce::ChangeBroadcaster*> (getModulationList()))
        sendChangeMessage();
}

Preset* MultiFXChain::createPreset (PresetListBase*, int mode)
{
    const juce::XmlElement holder (getXmlTagName());
    auto* preset = new Preset (holder);
    writeXml (*preset, mode);
    return preset;
}

void MultiFXChain::presetChosen (PresetListBase* presets, const juce::XmlElement& element, juce::UndoManager* history, int mode)
{
    auto* stored = findXmlChild (element);
    if (stored == nullptr)
        return;

    // A preset loaded into two chains must not make them one: name and identity stay.
    juce::XmlElement content (*stored);
    content.setAttribute ("name", getName());
    content.setAttribute ("id", getIdText());
    PresetListListener::presetChosen (presets, content, history, mode);
}

void MultiFXChain::recomputeTotals()
{
    int states = 0, params = 0;
    for (auto* e : getTypedItems())
    {
        states += e->getStateCount();
        params += e->getParameterList().getNumParameters();
    }
    totalStateCount = states;
    totalParameterCount = params;
}

bool MultiFXChain::canTakeElement (MultiFXChainElement* element)
{
    if (element == nullptr)
        return false;

    if (restricted)
    {
        auto* from = element->getOwner();
        if (from == nullptr || ! from->isRestricted())
            return false;
    }

    // An element may not go into a chain that it contains itself.
    return ! element->getSubChains().contains (this);
}

bool MultiFXChain::isInterestedInDrop (DrovankTreeItemDragAndDropComponent* source)
{
    if (source == nullptr || ! TypedAudioItemList<MultiFXChainElement>::isInterestedInDrop (source))
        return false;

    auto* element = dynamic_cast<MultiFXChainElement*> (source->getFirstDraggedObject());
    return canTakeElement (element);
}

void MultiFXChain::itemDropped (DrovankTreeItemDragAndDropComponent* source)
{
    // Only elements this chain may take; preset files and other objects are not a chain's drop.
    if (isInterestedInDrop (source))
        TypedAudioItemList<MultiFXChainElement>::itemDropped (source);
}

bool MultiFXChain::acceptsTaggedItem (const TaggedItemBase& tag)
{
    return TypedAudioItemList<MultiFXChainElement>::acceptsTaggedItem (tag);
}

void MultiFXChain::writeXmlContent (juce::XmlElement& element, int mode) const
{
    TypedAudioItemList<MultiFXChainElement>::writeXmlContent (element, mode);
    AudioItem::writeXmlContent (element, mode);
    element.setAttribute ("enabled", enabled ? 1 : 0);
}

void MultiFXChain::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    const bool stored = element.hasAttribute ("enabled") ? element.getBoolAttribute ("enabled")
                                                         : ! element.getBoolAttribute ("muted", false);
    setEnabled (stored);
    TypedAudioItemList<MultiFXChainElement>::readXmlContent (element, mode, history);
    AudioItem::readXmlContent (element, mode, history);
}

//==============================================================================
MultiFXSubChain::MultiFXSubChain()
{
    addOversamplerListener (&innerRate);
}

MultiFXSubChain::~MultiFXSubChain()
{
    getRealtimeOversampler().removeListener (&innerRate);
    getOfflineOversampler().removeListener (&innerRate);
}

void MultiFXSubChain::InnerRate::sampleRateChanged (double)
{
    // Both oversamplers announce; only the rate in force matters, and only when it moved.
    const double rate = owner.getOversampledSampleRate();
    const int block = owner.getMaximumBlockSize() * std::max (1, owner.getActiveOversampler().getFactor());
    if (rate > 0.0 && (rate != owner.chain.getSampleRate() || block > owner.chain.getBlockSize()))
        owner.chain.prepareToPlay (rate, block);
}

void MultiFXSubChain::prepareToPlay (double newSampleRate, int blockSize)
{
    MultiFXChainElement::prepareToPlay (newSampleRate, blockSize);
    chain.prepareToPlay (getOversampledSampleRate(), getMaximumBlockSize() * std::max (1, getActiveOversampler().getFactor()));
}

void MultiFXSubChain::processOversampled (SSE2Buffer& pairs, pair*)
{
    const juce::ScopedLock sl (chain.getLock());
    for (auto* e : chain.getProcessingArray())
        e->processPairBuffer (pairs);
}

void MultiFXSubChain::infoChanged()
{
    MultiFXChainElement::infoChanged();
    // the inner elements connect through the graph of the chain this one sits in
    chain.setModulationInfo (*this);
}

juce::Array<MultiFXChain*> MultiFXSubChain::getSubChains()
{
    juce::Array<MultiFXChain*> all;
    all.add (&chain);
    all.addArray (chain.getSubChains());
    return all;
}

int MultiFXSubChain::getDryDelaySamples()
{
    int d = 0;
    for (auto* e : chain.getTypedItems())
        if (e->isAudible() && e->isActive())
            d += e->getLatencySamples();
    return d;
}

int MultiFXSubChain::getLatencySamples()
{
    const int factor = std::max (1, getActiveOversampler().getFactor());
    return MultiFXChainElement::getLatencySamples() + getDryDelaySamples() / factor;
}

void MultiFXSubChain::writeExtraXml (juce::XmlElement& element, int mode) const
{
    chain.writeXml (element, mode);
}

void MultiFXSubChain::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    MultiFXChainElement::readXmlContent (element, mode, history);
    chain.readXml (element, mode, history);
}

XmlAbleFactoryProduct* MultiFXSubChain::Factory::create (const juce::XmlElement* xml)
{
    auto* sub = new MultiFXSubChain();
    if (xml != nullptr)
        sub->readXmlContent (*xml, readmode::preset, nullptr);
    return sub;
}
} // namespace pallvenor
