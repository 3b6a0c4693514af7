#pragma once

#include "object/Object.h"
#include "object/XmlHelpers.h"

#include <atomic>
#include <memory>

namespace pallvenor
{
/** The read modes passed down through readXml and readXmlContent. */
namespace readmode
{
constexpr int hostState = 0;        // restoring the host state chunk, plain assignment
constexpr int preset = 1;           // applying or undoing a preset, copying a band
constexpr int likeHostState = 2;    // accepted by item references exactly like 0
constexpr int copy = 4;             // an item duplicating itself; readers treat it like a preset
constexpr int refreshReference = 6; // an item reference reads its stored copy into its item
constexpr int none = 7;             // no read in progress
} // namespace readmode

/** The persistence contract of every stored object.

    An object's element: tag = lower-case (type prefix + type key), attribute "type" = lower-case
    type key, attribute "id" = the object's id, then the content. A class with persistent bases
    writes and reads its bases' content first (in the order it declares them), then its own; so the
    attributes and children of an element run from the most basic class to the most derived.
    Readers read what is there and keep the current value of whatever is missing.

    Each persistent class puts PALLVENOR_XMLABLE_TYPE("ItsTypeKey") in its declaration. */
class XmlAble : public virtual IdObject
{
public:
    explicit XmlAble (const juce::String& typePrefix = {});
    ~XmlAble() override;

    /** Appends this object's element (tag, "type", "id", content) as the last child of parent. */
    virtual void writeXml (juce::XmlElement& parent, int mode) const;

    /** Finds this object's element among parent's children and reads it: a well-formed stored "id"
        that differs is adopted, then the content is read. getReadMode() answers mode meanwhile and
        readmode::none again afterwards, also when no element was found. */
    virtual void readXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history);

    /** A new element (owned by the caller) with this object's tag and "type". */
    virtual juce::XmlElement* createXmlElement() const;
    virtual juce::String getXmlTagName() const = 0;
    /** The first direct child whose tag equals getXmlTagName() exactly; null when none. */
    virtual juce::XmlElement* findXmlChild (const juce::XmlElement& parent) const;
    virtual juce::String getTypePrefix() const { return storedTypePrefix; }
    virtual juce::String getXmlTypeName() const = 0;
    virtual void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history);
    virtual void writeXmlContent (juce::XmlElement& element, int mode) const;
    virtual int getReadMode() const { return currentReadMode.load (std::memory_order_relaxed); }

    /** Copies source's content (not its id, unless the class keeps the id in its content too)
        through a temporary element "a". */
    void copyFrom (const XmlAble& source, juce::UndoManager* history, int mode);

    /** Plain assignment: copyFrom (source, no history, mode 0). */
    void assignFrom (const XmlAble& source) { copyFrom (source, nullptr, readmode::hostState); }

protected:
    JUCE_DECLARE_WEAK_REFERENCEABLE (XmlAble)

private:
    std::atomic<int> currentReadMode { readmode::none };
    const juce::String storedTypePrefix;
};

//==============================================================================
/** Swaps a whole object state as one undoable step: perform reads newState's content into the
    target, undo reads back the content the target had when the action was made. Once the target
    is gone both answer false and change nothing. */
class XmlAbleUndoableAction : public juce::UndoableAction
{
public:
    XmlAbleUndoableAction (XmlAble& target, const juce::XmlElement& newState, int mode);
    ~XmlAbleUndoableAction() override;

    bool perform() override;
    bool undo() override;

    /** The next perform() answers true without touching the target (for a state already applied). */
    void setSkipNextPerform (bool shouldSkip) noexcept { skipNextPerform = shouldSkip; }

    const juce::XmlElement& getBefore() const noexcept { return *before; }
    const juce::XmlElement& getAfter() const noexcept { return *after; }

private:
    juce::WeakReference<XmlAble> target;
    std::unique_ptr<juce::XmlElement> before, after;
    int mode;
    bool skipNextPerform = false;
};

} // namespace pallvenor

/** The static type key of a persistent class and the tag and type-name operations made from it.
    getStaticTypeKey() is the key as given, getStaticXmlTypeName() the key in lower case. */
#define PALLVENOR_XMLABLE_TYPE(typeKeyLiteral)                                                      \
public:                                                                                             \
    static const juce::String& getStaticTypeKey()                                                   \
    {                                                                                               \
        static const juce::String key (typeKeyLiteral);                                             \
        return key;                                                                                 \
    }                                                                                               \
    static juce::String getStaticXmlTypeName() { return getStaticTypeKey().toLowerCase(); }         \
    juce::String getXmlTypeName() const override { return getStaticXmlTypeName(); }                 \
    juce::String getXmlTagName() const override                                                     \
    {                                                                                               \
        return (getTypePrefix() + getStaticTypeKey()).toLowerCase();                                \
    }
