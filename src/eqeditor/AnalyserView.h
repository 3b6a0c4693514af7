#pragma once

#include "JuceHeader.h"

#include <memory>

namespace pallvenor
{
class AnalyserSetupGUI;
class AnalyserReferences;
class AnalyzerReferencesGUI;
class AnalyzerReferencesGraph;
class GritComp;
class ManagedFile;
class NamableObjectLabel;
class polyview;
class polyviewIO;

/** A picture behind a display, loaded from a managed file whenever the file's path changes; a
    path no image format reads, or a file that does not load, keeps the picture there is. */
class ImageComp : public juce::ChangeListener,
                  public juce::Component
{
public:
    explicit ImageComp (ManagedFile& file);
    ~ImageComp() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The dark colour, then the whole picture stretched over the component. */
    void paint (juce::Graphics& g) override;

    const juce::Image& getImage() const noexcept { return image; }

private:
    juce::WeakReference<ManagedFile> file;
    juce::String loadedPath;
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE (ImageComp)
};

//==============================================================================
/** The analyser view of one tap: the grid with the spectra of every reference over an optional
    picture, the reference list at the right, the instance name and the settings bar on top. */
class polyviewUI : public juce::Component,
                   public juce::ChangeListener
{
public:
    explicit polyviewUI (polyview& view);
    ~polyviewUI() override;

    void resized() override;
    /** The reference list changed: lays the view out again. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    ImageComp& getPicture() noexcept                 { return *picture; }
    GritComp& getGrid() noexcept                     { return *grid; }
    AnalyserSetupGUI* getSettingsBar() noexcept      { return settingsBar.get(); }
    AnalyzerReferencesGUI& getReferencePanel() noexcept { return *referencePanel; }
    AnalyzerReferencesGraph& getSpectrumGraph() noexcept { return *spectrumGraph; }
    NamableObjectLabel& getNameLabel() noexcept      { return *name; }

    /** Line height and the side panels' width. */
    static int lineHeight();
    static int panelWidth() { return 4 * lineHeight(); }

protected:
    /** The width a panel takes from the graph: none while its list holds one reference, which
        the panel then lies over. */
    static int widthTakenBy (AnalyserReferences* list);

    std::unique_ptr<juce::ResizableBorderComponent> border;
    juce::WeakReference<polyview> view;
    std::unique_ptr<ImageComp> picture;
    std::unique_ptr<GritComp> grid;
    std::unique_ptr<AnalyserSetupGUI> settingsBar;
    std::unique_ptr<AnalyzerReferencesGUI> referencePanel;
    std::unique_ptr<AnalyzerReferencesGraph> spectrumGraph;
    std::unique_ptr<NamableObjectLabel> name;
    juce::WeakReference<AnalyserReferences> viewReferences;

    JUCE_DECLARE_NON_COPYABLE (polyviewUI)
};

//==============================================================================
/** The analyser view of an equaliser's two taps: the output's view with the input's reference
    list at the left and the input's spectra drawn on the same grid. */
class polyviewIOUI : public polyviewUI
{
public:
    explicit polyviewIOUI (polyviewIO& taps);
    ~polyviewIOUI() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    AnalyzerReferencesGUI& getTapReferencePanel() noexcept  { return *tapPanel; }
    AnalyzerReferencesGraph& getTapSpectrumGraph() noexcept { return *tapGraph; }

private:
    juce::WeakReference<polyviewIO> taps;
    std::unique_ptr<AnalyzerReferencesGUI> tapPanel;
    std::unique_ptr<AnalyzerReferencesGraph> tapGraph;
    juce::WeakReference<AnalyserReferences> tapReferences;

    JUCE_DECLARE_NON_COPYABLE (polyviewIOUI)
};
} // namespace pallvenor
