#include "object/PresetListListener.h"

#include "object/XmlAble.h"

namespace pallvenor
{
PresetListListener::~PresetListListener()
{
    masterReference.clear();
}

void PresetListListener::presetChosen (PresetListBase*, const juce::XmlElement& element,
                                       juce::UndoManager* undoManager, int mode)
{
    auto* xmlAble = dynamic_cast<XmlAble*> (this);

    if (xmlAble == nullptr)
        return;

    if (undoManager != nullptr)
        undoManager->perform (new XmlAbleUndoableAction (*xmlAble, element, mode));
    else
        xmlAble->readXmlContent (element, mode, nullptr);
}
} // namespace pallvenor
