#pragma once

#include "JuceHeader.h"
#include "ui/ParameterGroup.h"
#include "ui/SkinComponents.h"

namespace pallvenor
{
class Skin;
class SkinComp;

/** A component showing a skin, which it holds weakly. */
class SkinViewComp : public juce::Component,
                     public juce::ChangeListener
{
public:
    explicit SkinViewComp (Skin* skin);
    ~SkinViewComp() override;

    Skin* getSkin() const;

    void paint (juce::Graphics&) override {}
    void childBoundsChanged (juce::Component*) override { repaint(); }

protected:
    juce::WeakReference<Skin> skin;
};

/** The editor surface of a skinned product: the background, an element painter and control per
    element, a loading overlay, and a file chooser while no skin is shown. The view keeps the
    skin's scale equal to its own size. */
class SkinGUI : public SkinViewComp,
                public juce::FilenameComponentListener,
                public juce::ComponentBoundsConstrainer,
                public juce::Value::Listener,
                public ParameterGroup
{
public:
    /** initialScale -1 keeps the skin's scale. */
    SkinGUI (Skin& skin, double initialScale);
    ~SkinGUI() override;

    virtual SkinCompGUI* createCompGUI (SkinComp& element);

    void setScale (double newScale);
    double getScale() const;
    double getScaleToFit (juce::Rectangle<int> area) const;
    void notifyComps();

    bool showsParameterPopups() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void filenameComponentChanged (juce::FilenameComponent* component) override;
    void valueChanged (juce::Value&) override { updateSize(); }

    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    /** "loading " with the percentage (up to six significant digits) and "%". */
    static juce::String loadingText (double progress);

    juce::FilenameComponent& getFileChooser() noexcept { return fileChooser; }
    const juce::OwnedArray<SkinCompGUI>& getPainters() const noexcept { return painters; }
    const juce::OwnedArray<SkinCompControll>& getControls() const noexcept { return controls; }

private:
    struct MouseUpForwarder : public juce::MouseListener
    {
        explicit MouseUpForwarder (SkinGUI& o) : owner (o) {}
        void mouseUp (const juce::MouseEvent& event) override;
        SkinGUI& owner;
    };

    void updateConstraints();
    void buildComps();
    void updateSize();

    juce::OwnedArray<SkinCompGUI> painters;
    juce::OwnedArray<SkinCompControll> controls;
    juce::OwnedArray<juce::Component> extraRows;
    juce::FilenameComponent fileChooser;
    juce::ResizableBorderComponent resizer { this, this };
    MouseUpForwarder mouseUpForwarder { *this };
};
} // namespace pallvenor
