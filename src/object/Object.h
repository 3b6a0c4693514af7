#pragma once

#include "JuceHeader.h"

namespace pallvenor
{
/*  Model objects are assembled from the small mix-ins below by multiple inheritance.
    juce::ChangeBroadcaster is a *virtual* base of every mix-in that notifies, so a concrete
    object owns exactly one broadcaster whatever mix-ins it combines: "send a change message"
    always means sendChangeMessage() on that shared broadcaster.

    Weak references: each mix-in that others may refer to weakly has its own juce weak-reference
    master, so juce::WeakReference<NamedObject>, <NamableObject>, <XmlAble> ... work on any object.
    A concrete class combining two such mix-ins that wants juce::WeakReference<ItsOwnType> must
    declare its own master (JUCE_DECLARE_WEAK_REFERENCEABLE), otherwise the name is ambiguous.
    Each mix-in clears its master at the start of its destructor.
*/

/** Empty polymorphic root, through which owned lists and copies delete their objects. */
class Object
{
public:
    virtual ~Object() = default;
};

//==============================================================================
/** A 16-byte identity: a random version-4 UUID, made when the object is constructed. */
class IdObject : public virtual juce::ChangeBroadcaster
{
public:
    IdObject() = default;
    ~IdObject() override = default;

    const juce::Uuid& getId() const noexcept { return objectId; }

    /** The id as stored in XML: 32 lower-case hex digits, no separators. */
    juce::String getIdText() const { return objectId.toString(); }

    /** Stores a different id and sends a change message; an equal id changes nothing. */
    void setId (const juce::Uuid& newId);

    /** Applies a fresh random id as setId does. */
    void renewId();

    /** Parses stored id text. Only a well-formed id is accepted: 32 hex digits, optionally with
        dashes and surrounding braces or blanks, and not all zero. Anything else answers false and
        leaves result untouched, so a damaged file can never plant a garbage or shared id. */
    static bool parseIdText (const juce::String& text, juce::Uuid& result);

protected:
    /** Called after the id changed (previousId is the one it had). */
    virtual void idChanged (const juce::Uuid& previousId) { juce::ignoreUnused (previousId); }

private:
    juce::Uuid objectId;
};

//==============================================================================
class NamedObject : public virtual juce::ChangeBroadcaster
{
public:
    NamedObject() = default;
    ~NamedObject() override;

    virtual juce::String getName() const = 0;

protected:
    JUCE_DECLARE_WEAK_REFERENCEABLE (NamedObject)
};

//==============================================================================
/** A named object whose name can be set; a label editing the name registers the object as its
    listener, so an edit in the label renames the object. Virtual bases: list items and other
    mix-ins name NamableObject too, and a concrete object has one name. */
class NamableObject : public virtual NamedObject,
                      public juce::Label::Listener
{
public:
    NamableObject() = default;
    ~NamableObject() override;

    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override {}

    virtual void setName (const juce::String& newName) = 0;
    virtual bool canBeRenamed() const { return false; }

    /** Asks the object's name label to open its editor as soon as it is shown (a new object
        the user names at once); the label clears the request. */
    void setRenameRequested (bool shouldRename) noexcept { renameRequested = shouldRename; }
    bool isRenameRequested() const noexcept { return renameRequested; }

protected:
    JUCE_DECLARE_WEAK_REFERENCEABLE (NamableObject)

private:
    bool renameRequested = false;
};

//==============================================================================
class SimpleNamableObject : public virtual NamableObject
{
public:
    SimpleNamableObject() = default;
    explicit SimpleNamableObject (const juce::String& initialName) : objectName (initialName) {}
    ~SimpleNamableObject() override = default;

    /** Always stores the name; calls nameChanged() when forced or when it differs (case-sensitive). */
    virtual void setName (const juce::String& newName, bool forceNotify);
    virtual void setCanBeRenamed (bool shouldBeRenamable);
    /** Sends a change message. */
    virtual void nameChanged();

    void setName (const juce::String& newName) override { setName (newName, false); }
    juce::String getName() const override { return objectName; }
    bool canBeRenamed() const override { return nameIsEditable; }

private:
    bool nameIsEditable = false;
    juce::String objectName;
};

} // namespace pallvenor
