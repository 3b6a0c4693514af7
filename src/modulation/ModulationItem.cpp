#include "modulation/ModulationItem.h"

namespace pallvenor
{
ModulationItem::ModulationItem (const juce::String& initialName)
{
    SimpleNamableObject::setName (initialName, false);
    setMuteSoloSet (&ownSet);
}

ModulationItem::~ModulationItem()
{
    setMuteSoloSet (nullptr);
}

void ModulationItem::prepareToPlay (double, int) {}
void ModulationItem::releaseResources() {}

void ModulationItem::setOwned (bool shouldBeOwned)
{
    if (owned == shouldBeOwned)
        return;

    owned = shouldBeOwned;
    sendChangeMessage();
}

void ModulationItem::setItemActive (bool shouldBeActive)
{
    if (itemActive == shouldBeActive)
        return;

    itemActive = shouldBeActive;
    sendChangeMessage();
}

void ModulationItem::joinMuteSoloSet (MuteSoloSet* listSet)
{
    auto* wanted = listSet != nullptr ? listSet : &ownSet;

    if (getMuteSoloSet() != wanted)
        setMuteSoloSet (wanted);
}

void ModulationItem::muteSoloChanged()
{
    muteSoloStateChanged();
}

void ModulationItem::ownerListChanged (List* newOwner)
{
    XmlAbleListItem::ownerListChanged (newOwner);

    if (dynamic_cast<TrashList*> (newOwner) != nullptr)
        releaseResources();
}

void ModulationItem::writeItemContent (juce::XmlElement& element, int mode) const
{
    MuteSoloItem::writeXmlContent (element, mode);
    element.setAttribute ("name", getName());
    element.setAttribute ("id", getIdText());
}

void ModulationItem::readItemContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    MuteSoloItem::readXmlContent (element, mode, history);

    if (element.hasAttribute ("name"))
        SimpleNamableObject::setName (element.getStringAttribute ("name"), false);

    juce::Uuid stored;

    if (IdObject::parseIdText (element.getStringAttribute ("id"), stored))
        setId (stored);

    sendChangeMessage();
}
} // namespace pallvenor
