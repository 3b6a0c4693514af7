/*
 * Builds the analyser views out of separate components laid over each other on one graph
 * rectangle, and registers the factories through which the displays create them. The single view
 * listens to its reference list and lays itself out again on a change, since the number of
 * references decides whether a side panel takes width from the graph. The two-tap view extends it
 * with a second list, which it listens to as well, and replaces the layout. The views and the
 * picture hold the model weakly, so their destructors unregister only from what still lives.
 */
#include "eqeditor/AnalyserView.h"

#include "analysis/AnalyserDisplays.h"
#include "eq/Polyview.h"
#include "eqeditor/AnalyserSetupGUI.h"
#include "eqeditor/AnalyzerReferencesGUI.h"
#include "eqeditor/GritComp.h"
#include "eqeditor/StereoAnalyzerClientChannel.h"
#include "object/ManagedFile.h"
#include "ui/NamableObjectLabel.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
ImageComp::ImageComp (ManagedFile& f) : file (&f)
{
    // repaints of what lies above do not redraw the stretched picture
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
    f.addChangeListener (this);
    // Loads the file the picture starts with; without this it would stay empty until the first
    // change.
    changeListenerCallback (&f);
}

ImageComp::~ImageComp()
{
    if (auto* f = file.get())
        f->removeChangeListener (this);
}

void ImageComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* f = file.get();

    if (f == nullptr)
        return;

    const auto path = f->getFullPathName();

    if (path == loadedPath)
        return;

    // Recorded before loading, so a path that fails to load is not tried again on each
    // notification, only after the path has changed.
    loadedPath = path;
    const auto& source = f->getFile();

    // only a regular file of a format that reads its extension replaces the picture
    if (source.existsAsFile() && juce::ImageFileFormat::findImageFormatForFileExtension (source) != nullptr)
    {
        auto loaded = juce::ImageFileFormat::loadFrom (source);

        if (loaded.isValid())
        {
            image = loaded;
            repaint();
        }
    }
}

void ImageComp::paint (juce::Graphics& g)
{
    g.fillAll (TarvilLook::getDarkColour());

    if (image.isValid())
        g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

//==============================================================================
int polyviewUI::lineHeight() { return TarvilLook::getLineHeight(); }

int polyviewUI::widthTakenBy (AnalyserReferences* list)
{
    // With a line height of 20, a list of one gives 0 and a list of two gives 80; a list that is
    // gone gives 0.
    return list != nullptr && list->getNumItems() >= 2 ? panelWidth() : 0;
}

polyviewUI::polyviewUI (polyview& v)
    : border (std::make_unique<juce::ResizableBorderComponent> (this, nullptr)),
      view (&v),
      viewReferences (&v.getReferences())
{
    picture = std::make_unique<ImageComp> (v.getBackgroundFile());
    addAndMakeVisible (*picture);

    grid = std::make_unique<GritComp> (v.getSettings());
    addAndMakeVisible (*grid);
    // The picture behind must show through the grid.
    grid->setOpaque (false);

    if (auto* s = v.getSettings())
    {
        settingsBar = std::make_unique<AnalyserSetupGUI> (*s);
        addAndMakeVisible (*settingsBar);
    }

    referencePanel = std::make_unique<AnalyzerReferencesGUI> (v.getReferences());
    addAndMakeVisible (*referencePanel);
    // Added after the panel and so drawn above it; the graph lets mouse clicks through, so the
    // rows beneath stay usable.
    spectrumGraph = std::make_unique<AnalyzerReferencesGraph> (v.getReferences());
    addAndMakeVisible (*spectrumGraph);
    name = std::make_unique<NamableObjectLabel> (v.getAnalyser().getInstanceNameObject());
    addAndMakeVisible (*name);

    addAndMakeVisible (*border);
    border->setAlwaysOnTop (true);

    v.getReferences().addChangeListener (this);
}

polyviewUI::~polyviewUI()
{
    if (auto* list = viewReferences.get())
        list->removeChangeListener (this);
}

void polyviewUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    resized();
}

void polyviewUI::resized()
{
    const int w = getWidth(), h = getHeight(), a = lineHeight(), A = panelWidth();

    // Only the width is set here; the panel fits its height to its rows itself. It has to be
    // placed first, as the settings bar ends at its left edge.
    referencePanel->setBounds (w - A, 0, A, referencePanel->getHeight());
    name->setBounds (0, 0, A, a);

    const int barHeight = settingsBar != nullptr ? a : 0;
    if (settingsBar != nullptr)
        settingsBar->setBounds (A, 0, juce::jmax (0, referencePanel->getX() - A), a);

    // For a width of 600 and a line height of 20, two references leave a graph 520 wide; one
    // leaves the full 600 with the panel over it.
    const juce::Rectangle<int> graph (0, barHeight, juce::jmax (0, w - widthTakenBy (viewReferences.get())), juce::jmax (0, h - barHeight));
    grid->setBounds (graph);
    picture->setBounds (graph);
    picture->toBack();
    spectrumGraph->setBounds (graph);
    border->setBounds (0, 0, w, h);
}

//==============================================================================
polyviewIOUI::polyviewIOUI (polyviewIO& t)
    : polyviewUI (t.getPost()), taps (&t), tapReferences (&t.getPre().getReferences())
{
    tapPanel = std::make_unique<AnalyzerReferencesGUI> (t.getPre().getReferences());
    addAndMakeVisible (*tapPanel);
    tapGraph = std::make_unique<AnalyzerReferencesGraph> (t.getPre().getReferences());
    addAndMakeVisible (*tapGraph);

    // the name's place at the left belongs to the input's list here
    name->setVisible (false);

    addAndMakeVisible (*border);
    border->setAlwaysOnTop (true);

    // The base class registered this same object with the output's list, so a change of either
    // list ends in the override below.
    t.getPre().getReferences().addChangeListener (this);
}

polyviewIOUI::~polyviewIOUI()
{
    if (auto* list = tapReferences.get())
        list->removeChangeListener (this);
}

void polyviewIOUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    resized();
}

void polyviewIOUI::resized()
{
    const int w = getWidth(), h = getHeight(), a = lineHeight(), A = panelWidth();

    tapPanel->setBounds (0, 0, A, tapPanel->getHeight());
    referencePanel->setBounds (w - A, 0, A, referencePanel->getHeight());
    name->setBounds (0, 0, A, a);

    const int barHeight = settingsBar != nullptr ? a : 0;
    if (settingsBar != nullptr)
        settingsBar->setBounds (tapPanel->getRight(), 0, juce::jmax (0, referencePanel->getX() - tapPanel->getRight()), a);

    // Each side's panel takes its width from the graph only while its list holds two or more
    // references; the graph starts right of the input's panel then, and never gets a negative size.
    const int left = juce::jmin (w, widthTakenBy (tapReferences.get()));
    // With a width of 600 and panels of 80, two references on both sides give a graph from 80 to
    // 520. At a width of 60, left is cut to 60 and right raised to 60, so the graph is empty.
    const int right = juce::jmax (left, w - widthTakenBy (viewReferences.get()));
    const juce::Rectangle<int> graph (left, barHeight, right - left, juce::jmax (0, h - barHeight));

    grid->setBounds (graph);
    picture->setBounds (graph);
    picture->toBack();
    spectrumGraph->setBounds (graph);
    tapGraph->setBounds (graph);
    border->setBounds (0, 0, w, h);
}

//==============================================================================
void installAnalyserDisplays()
{
    StereoAnalyzerClientChannel::install();
    AnalyserDisplays::setReferenceRowMaker ([] (AnalyserReference& r) -> juce::Component* {
        // The stereo type is tested first; any other reference gets the plain row with a name
        // only.
        if (auto* stereo = dynamic_cast<StereoAnalyzerReference*> (&r))
            return new StereoAnalyzerReference::UI (*stereo);
        return new AnalyserReferenceGUI (r);
    });
    AnalyserDisplays::setViewMaker ([] (polyview& v) -> juce::Component* { return new polyviewUI (v); });
    AnalyserDisplays::setTapsViewMaker ([] (polyviewIO& t) -> juce::Component* { return new polyviewIOUI (t); });
}
} // namespace pallvenor
