/*
 * Gives model objects an id and a name and reports changes through their shared broadcaster. Ids
 * pass through setId, names through setName, and a hook (idChanged or nameChanged) runs on the
 * way.
 */
#include "object/Object.h"

namespace pallvenor
{
void IdObject::setId (const juce::Uuid& newId)
{
    if (newId == objectId)
        return;

    const auto previousId = objectId;
    objectId = newId;
    // The hook runs before the message, so a subclass has adapted to the new id when listeners
    // look.
    idChanged (previousId);
    sendChangeMessage();
}

void IdObject::renewId()
{
    setId (juce::Uuid());
}

bool IdObject::parseIdText (const juce::String& text, juce::Uuid& result)
{
    auto t = text.trim();

    if (t.startsWithChar ('{') && t.endsWithChar ('}'))
        t = t.substring (1, t.length() - 1).trim();

    t = t.removeCharacters ("-");

    // Checked before juce::Uuid sees the text, because its constructor does not report malformed
    // input. A dashed id of 36 characters has lost its four dashes and arrives here with 32.
    if (t.length() != 32 || ! t.containsOnly ("0123456789abcdefABCDEF"))
        return false;

    const juce::Uuid parsed (t);

    if (parsed.isNull())
        return false;

    result = parsed;
    return true;
}

//==============================================================================
NamedObject::~NamedObject()
{
    masterReference.clear();
}

NamableObject::~NamableObject()
{
    masterReference.clear();
}

void NamableObject::labelTextChanged (juce::Label* label)
{
    if (label != nullptr)
        setName (label->getText());
}

//==============================================================================
void SimpleNamableObject::setName (const juce::String& newName, bool forceNotify)
{
    const bool differs = (objectName != newName);
    objectName = newName;

    if (forceNotify || differs)
        nameChanged();
}

void SimpleNamableObject::setCanBeRenamed (bool shouldBeRenamable)
{
    nameIsEditable = shouldBeRenamable;
    sendChangeMessage();
}

void SimpleNamableObject::nameChanged()
{
    sendChangeMessage();
}

} // namespace pallvenor
