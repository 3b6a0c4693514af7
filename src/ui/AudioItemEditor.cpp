/*
 * Holds one item's editor in a viewport and keeps the two sizes in step. Control runs through
 * rebuild, which asks the subclass for the item, fetches that item's editor, hands it to setEditor
 * and then settles the sizes. The watcher reports resizes of the editor, and the layingOut flag
 * tells the holder's own layout apart from them. The subclasses differ in where the item comes
 * from: a list's last selection, or a client.
 */
#include "ui/AudioItemEditor.h"

#include "items/AudioItem.h"
#include "items/AudioItemClient.h"
#include "ui/AudioItemComp.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
AudioItemEditor::AudioItemEditor (ListReadInterface* listToUse) : juce::Viewport (juce::String()), list (listToUse)
{
    setScrollBarsShown (false, false);
    setInterceptsMouseClicks (false, true);
    setRepaintsOnMouseActivity (true);
}

// The watcher member is destroyed before the editor, so it must be unhooked here while both still
// exist.
AudioItemEditor::~AudioItemEditor() { setEditor (nullptr); }

AudioItem* AudioItemEditor::getShownItem() const { return editedItem.get(); }

void AudioItemEditor::setEditor (juce::Component* newEditor)
{
    // An item may return the editor already shown; resetting the owner with that same pointer
    // would delete it.
    if (newEditor == editor.get())
        return;

    if (editor != nullptr)
        editor->removeComponentListener (&watcher);

    // The viewport lets go before reset deletes the old editor; false leaves ownership with the
    // unique_ptr.
    setViewedComponent (nullptr, false);
    editor.reset (newEditor);

    if (newEditor == nullptr)
        return;

    setViewedComponent (newEditor, false);
    newEditor->addComponentListener (&watcher);

    // a row shown as an editor works with this holder's list
    if (auto* row = dynamic_cast<AudioItemCompLight*> (newEditor))
        row->setListView (list.get());
}

void AudioItemEditor::rebuild()
{
    auto* item = getEditedItem();

    if (item == nullptr)
    {
        editedItem = nullptr;

        if (editor != nullptr)
            editor->setVisible (false);

        repaint();
        return;
    }

    // A message about the same item keeps its editor. After a spell with no item, the hidden
    // editor is offered to getItemEditor again.
    if (item != editedItem.get() || editor == nullptr)
    {
        editedItem = item;
        setEditor (item->getItemEditor (editor.get()));
    }

    if (editor == nullptr)
    {
        repaint();
        return;
    }

    editor->setVisible (true);

    // With only the height followed, an editor 120 high in a holder of 300 by 80 makes the holder
    // 300 by 120. That change of size runs resized; an unchanged size would not, hence the direct
    // call.
    const bool height = followEditorHeight && editor->getHeight() != getHeight();
    const bool width = followEditorWidth && editor->getWidth() != getWidth();

    if (height || width)
        setSize (width ? editor->getWidth() : getWidth(), height ? editor->getHeight() : getHeight());
    else
        resized();

    repaint();
}

void AudioItemEditor::resized()
{
    juce::Viewport::resized();

    if (editor == nullptr || getLocalBounds().isEmpty() || layingOut)
        return;

    // setBounds makes the watcher call editorSizeChanged, which returns at once while this is set,
    // so layout can't re-enter itself.
    const juce::ScopedValueSetter<bool> busy (layingOut, true);
    const int w = editorKeepsWidth ? editor->getWidth()
                                   : getWidth() - (getVerticalScrollBar().isVisible() ? getScrollBarThickness() : 0);
    const int h = editorKeepsHeight ? editor->getHeight()
                                    : getHeight() - (getHorizontalScrollBar().isVisible() ? getScrollBarThickness() : 0);
    editor->setBounds (0, 0, juce::jmax (0, w), juce::jmax (0, h));
}

void AudioItemEditor::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr && child == editor.get())
        editorSizeChanged();
}

void AudioItemEditor::editorSizeChanged()
{
    if (editor == nullptr || layingOut)
        return;

    const int w = followEditorWidth ? editor->getWidth() : getWidth();
    const int h = followEditorHeight ? editor->getHeight() : getHeight();

    if (w == getWidth() && h == getHeight())
        resized();
    else
        setSize (w, h);
}

//==============================================================================
AudioItemListEditorComp::AudioItemListEditorComp (ListReadInterface* listToUse) : AudioItemEditor (nullptr)
{
    setList (listToUse);
}

AudioItemListEditorComp::~AudioItemListEditorComp() { setList (nullptr); }

void AudioItemListEditorComp::setList (ListReadInterface* newList)
{
    // The selection pointer is used only while its list is alive; once the weak reference is null
    // it is simply dropped.
    if (auto* l = list.get(); l != nullptr && selection != nullptr && selection == &l->getSelection())
        selection->removeChangeListener (this);

    selection = nullptr;
    list = newList;

    if (newList != nullptr)
    {
        selection = &newList->getSelection();
        selection->addChangeListener (this);
    }

    rebuild();
}

AudioItem* AudioItemListEditorComp::getEditedItem()
{
    // An empty selection gives a null last element, and a selected item of another type fails the
    // cast; both mean no item.
    if (auto* l = list.get())
        return dynamic_cast<AudioItem*> (l->getSelection().getItemArray().getLast());

    return nullptr;
}

void AudioItemListEditorComp::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 5.0f, 1.0f);

    auto* look = TarvilLook::getInstance();
    g.setColour (look != nullptr ? look->textColour : juce::Colours::white);

    auto* l = list.get();

    if ((l != nullptr && l->getSelection().getNumSelected() == 0) || getShownItem() == nullptr)
        g.drawFittedText ("nothing selected", getLocalBounds(), juce::Justification::centred, 2);
}

//==============================================================================
AudioItemClientEditor::AudioItemClientEditor (ListReadInterface* listToUse, AudioItemClient* clientToFollow)
    : AudioItemEditor (listToUse), client (clientToFollow)
{
    // The base constructor can't do this, as getEditedItem is still pure virtual there.
    rebuild();
}

AudioItem* AudioItemClientEditor::getEditedItem()
{
    auto* c = client.get();
    return c != nullptr ? c->getItem() : nullptr;
}
} // namespace pallvenor
