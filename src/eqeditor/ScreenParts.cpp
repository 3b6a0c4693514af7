#include "eqeditor/ScreenParts.h"

#include "editor/PresetListGUI.h"
#include "eq/EQScenesChildren.h"
#include "ui/AudioItemEditor.h"
#include "ui/ListComp.h"
#include "ui/ListCompViewPort.h"
#include "ui/SearchBox.h"

namespace pallvenor::screenparts
{
juce::Component* createBandRows (ListReadInterface& bands)
{
    return new ListCompViewPort (&bands, ListComp::horizontal);
}

juce::Component* createSelectedItemEditor (ListReadInterface& bands)
{
    return new AudioItemListEditorComp (&bands);
}

juce::Component* createReferenceRows (EQScenesChildren& references)
{
    return new ListCompViewPort (&references, ListComp::vertical);
}

juce::Component* createPresetBar (PresetListBase& presets)
{
    return new PresetListGUI (presets);
}

juce::Component* createSearchBox (EQScenesChildren&)
{
    return new SearchBox();
}

void connectSearch (juce::Component* searchBox, juce::Component* rows, ListItemFilter& filter)
{
    auto* box = dynamic_cast<SearchBox*> (searchBox);
    auto* view = dynamic_cast<ListCompViewPort*> (rows);

    if (box == nullptr || view == nullptr)
        return;

    if (auto* textFilter = dynamic_cast<juce::TextEditor::Listener*> (&filter))
        box->addTextListener (textFilter);

    if (auto* list = view->getListComp())
        list->addFilter (&filter);
}

void disconnectSearch (juce::Component* searchBox, juce::Component* rows, ListItemFilter& filter)
{
    auto* box = dynamic_cast<SearchBox*> (searchBox);
    auto* view = dynamic_cast<ListCompViewPort*> (rows);

    if (box != nullptr)
        if (auto* textFilter = dynamic_cast<juce::TextEditor::Listener*> (&filter))
            box->removeTextListener (textFilter);

    if (view != nullptr)
        if (auto* list = view->getListComp())
            list->removeFilter (&filter);
}

ListItemFilter* createReferenceFilter()
{
    return new ItemNameFilter();
}
} // namespace pallvenor::screenparts
