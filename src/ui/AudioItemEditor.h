#pragma once

#include "JuceHeader.h"
#include "object/List.h"

#include <memory>

namespace pallvenor
{
class AudioItem;
class AudioItemClient;

/** Shows the editor of one item, which getEditedItem names; rebuilt on every change message it
    hears. The item gives its editor (and may give the one shown again, which is then kept). With
    no item the editor is hidden but kept. The four flags let the holder follow the editor's size
    or the editor keep its own; all are off at first. */
class AudioItemEditor : public juce::Viewport,
                        public juce::ChangeListener
{
public:
    explicit AudioItemEditor (ListReadInterface* list);
    ~AudioItemEditor() override;

    /** Which item to show now; null for none. */
    virtual AudioItem* getEditedItem() = 0;

    void setFollowsEditorHeight (bool shouldFollow) noexcept { followEditorHeight = shouldFollow; }
    void setFollowsEditorWidth (bool shouldFollow) noexcept { followEditorWidth = shouldFollow; }
    void setEditorKeepsHeight (bool shouldKeep) noexcept { editorKeepsHeight = shouldKeep; }
    void setEditorKeepsWidth (bool shouldKeep) noexcept { editorKeepsWidth = shouldKeep; }

    juce::Component* getEditor() const noexcept { return editor.get(); }
    AudioItem* getShownItem() const;

    void rebuild();

    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { rebuild(); }
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

protected:
    juce::WeakReference<ListReadInterface> list;

private:
    /** The editor was resized from inside: follow it or lay it out again. */
    struct EditorWatcher : juce::ComponentListener
    {
        explicit EditorWatcher (AudioItemEditor& o) : owner (o) {}
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (wasResized)
                owner.editorSizeChanged();
        }
        AudioItemEditor& owner;
    };

    void editorSizeChanged();
    void setEditor (juce::Component* newEditor);

    bool followEditorHeight = false, followEditorWidth = false;
    bool editorKeepsHeight = false, editorKeepsWidth = false;
    juce::WeakReference<AudioItem> editedItem;
    std::unique_ptr<juce::Component> editor;
    EditorWatcher watcher { *this };
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE (AudioItemEditor)
};

/** The editor of a list's current item (the one selected last); "nothing selected" while there
    is none. */
class AudioItemListEditorComp : public AudioItemEditor
{
public:
    explicit AudioItemListEditorComp (ListReadInterface* list);
    ~AudioItemListEditorComp() override;

    /** Follows another list's selection (null: none). */
    void setList (ListReadInterface* newList);

    AudioItem* getEditedItem() override;
    void paint (juce::Graphics& g) override;

private:
    juce::SelectedItemSet<ListItem*>* selection = nullptr;
};

/** The editor of the item a client refers to. */
class AudioItemClientEditor : public AudioItemEditor
{
public:
    AudioItemClientEditor (ListReadInterface* list, AudioItemClient* client);

    AudioItem* getEditedItem() override;

private:
    juce::WeakReference<AudioItemClient> client;
};
} // namespace pallvenor
