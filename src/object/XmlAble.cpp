#include "object/XmlAble.h"

namespace pallvenor
{
XmlAble::XmlAble (const juce::String& prefix) : storedTypePrefix (prefix) {}

XmlAble::~XmlAble()
{
    masterReference.clear();
}

void XmlAble::writeXml (juce::XmlElement& parent, int mode) const
{
    auto* element = createXmlElement();
    element->setAttribute ("id", getIdText());
    writeXmlContent (*element, mode);
    parent.addChildElement (element);
}

void XmlAble::readXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history)
{
    struct ModeScope
    {
        ModeScope (std::atomic<int>& m, int value) : target (m) { target.store (value); }
        ~ModeScope() { target.store (readmode::none); }
        std::atomic<int>& target;
    };

    const ModeScope scope (currentReadMode, mode);

    if (auto* child = findXmlChild (parent))
    {
        juce::Uuid storedId;

        if (parseIdText (child->getStringAttribute ("id", getIdText()), storedId) && storedId != getId())
            setId (storedId);

        readXmlContent (*child, mode, history);
    }
}

juce::XmlElement* XmlAble::createXmlElement() const
{
    auto* element = new juce::XmlElement (getXmlTagName());
    element->setAttribute ("type", getXmlTypeName());
    return element;
}

juce::XmlElement* XmlAble::findXmlChild (const juce::XmlElement& parent) const
{
    return findChildExact (parent, getXmlTagName());
}

void XmlAble::readXmlContent (const juce::XmlElement&, int, juce::UndoManager*) {}

void XmlAble::writeXmlContent (juce::XmlElement&, int) const {}

void XmlAble::copyFrom (const XmlAble& source, juce::UndoManager* history, int mode)
{
    juce::XmlElement temp ("a");
    source.writeXmlContent (temp, mode);
    readXmlContent (temp, mode, history);
}

//==============================================================================
XmlAbleUndoableAction::XmlAbleUndoableAction (XmlAble& targetObject, const juce::XmlElement& newState, int readMode)
    : target (&targetObject),
      before (targetObject.createXmlElement()),
      after (std::make_unique<juce::XmlElement> (newState)),
      mode (readMode)
{
    targetObject.writeXmlContent (*before, mode);
}

XmlAbleUndoableAction::~XmlAbleUndoableAction() = default;

bool XmlAbleUndoableAction::perform()
{
    auto* object = target.get();

    if (object == nullptr)
        return false;

    if (skipNextPerform)
    {
        skipNextPerform = false;
        return true;
    }

    object->readXmlContent (*after, mode, nullptr);
    return true;
}

bool XmlAbleUndoableAction::undo()
{
    auto* object = target.get();

    if (object == nullptr)
        return false;

    object->readXmlContent (*before, mode, nullptr);
    return true;
}

} // namespace pallvenor
