#pragma once

#include "JuceHeader.h"

#include "services/DocTool.h"

namespace pallvenor
{
/** The developer documentation export: screenshots of the components that have help entries,
    recorded as their entries' "variations", the manual script holding the whole registry, a
    plain screenshot, and the DocTool window in which entries are edited. Behind the registry's
    key bindings; a developer build attaches it with attachTo. */
class DocToolExport : public DocTool::Exporter
{
public:
    explicit DocToolExport (DocTool& registry);
    ~DocToolExport() override;

    /** Installs an export into the registry (unless one is there) and makes the registry a key
        listener of component, so its bindings act on key presses in that component. */
    static void attachTo (juce::Component& component);

    void openWindow (juce::Component& origin) override;
    /** recordComponent on the component and on every descendant, before its siblings' subtrees;
        false when a screenshot could not be written. */
    bool recordComponentTree (juce::Component& component) override;
    /** Records one screenshot variation of a component that has an entry and is on top where it
        is shown. False only when its screenshot could not be written (nothing is recorded then). */
    bool recordComponent (juce::Component& component);
    /** Appends the records of root's help-carrying descendants below parent that are on top. */
    void collectChildEntries (juce::Component& root, juce::Component& parent, juce::Array<juce::var>& records) const;

    static juce::var boundsToObject (juce::Rectangle<int> bounds);
    /** Whether the component or one of its descendants is what its top-level component finds at
        the component's centre; fully transparent covers do not count. */
    static bool isOnTopAtCentre (juce::Component& component);
    bool isDuplicateScreenshot (const juce::Image& image) const;
    static bool imagesEqual (const juce::Image& a, const juce::Image& b);

    /** Writes the registry as "module.exports = " JSON ";", replacing the old script whole; false
        (the old script kept) when it cannot be written or nothing was loaded. */
    bool writeManualScript() override;
    /** A PNG of the component's whole area in the product's folder, "screenshot" with an optional
        time stamp; false when it cannot be written. */
    bool writePlainScreenshot (juce::Component& component, bool withTime) override;
    juce::File getPlainScreenshotFile (bool withTime) const;
    /** The screenshot file of a component ID's variation number: a legal file name, never a path. */
    juce::File getScreenshotFile (const juce::String& componentID, int number) const;

    /** The DocTool window, once opened (closing it only hides it). */
    juce::DialogWindow* getWindow() const noexcept { return window.get(); }

private:
    DocTool& docs;
    juce::HashMap<juce::String, juce::Image> screenshots { 101 };
    std::unique_ptr<juce::DialogWindow> window;

    JUCE_DECLARE_NON_COPYABLE (DocToolExport)
};

/** The DocTool window's content: with Shift and Ctrl held, the help entry of the component under
    the mouse in the target's tree is shown; its text and title can be edited in place. */
class DocToolWindow : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ChangeListener,
                      public juce::ComboBox::Listener,
                      public juce::TextEditor::Listener,
                      public juce::Label::Listener
{
public:
    DocToolWindow (DocTool& registry, DocToolExport& exporter, juce::Component* target);
    ~DocToolWindow() override;

    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;

    /** Shows the entry of the component (made a new entry when it has none). */
    void showComponent (juce::Component* component);

    juce::ComboBox& getVariationList() noexcept { return variationList; }
    juce::TextEditor& getTextEditor() noexcept { return textEditor; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::TextButton& getJsonButton() noexcept { return jsonButton; }
    juce::TextButton& getTxtButton() noexcept { return txtButton; }
    juce::Component* getCurrentComponent() const noexcept { return currentComponent.getComponent(); }
    juce::DynamicObject::Ptr getCurrentEntry() const noexcept { return currentEntry; }

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void labelTextChanged (juce::Label* label) override;

private:
    void registerCurrentEntry();

    DocTool& docs;
    DocToolExport& exporter;
    juce::ComboBox variationList;
    juce::TextEditor textEditor;
    juce::Label titleLabel;
    juce::Component::SafePointer<juce::Component> currentComponent;
    juce::String currentKey;
    juce::TextButton unusedButton, jsonButton { ">JSON" }, txtButton { ">TXT" };
    juce::DynamicObject::Ptr currentEntry;
    juce::Component::SafePointer<juce::Component> target;

    JUCE_DECLARE_NON_COPYABLE (DocToolWindow)
};
} // namespace pallvenor
