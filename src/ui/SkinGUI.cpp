/*
 * Shows a whole skin and keeps the view's size and the skin's scale in step. buildComps makes a
 * painter and a control for each element; changes of the skin, its element list, its bounds or its
 * loader arrive in changeListenerCallback, which rebuilds or resizes as needed. Size and scale
 * drive each other: updateSize sets the view's size from the scale, while resized sets the scale
 * from the size. The skin is held weakly and can go first, so it is tested before use. Until
 * loading is done, a progress display covers the view.
 */
#include "ui/SkinGUI.h"

#include "ui/Skin.h"
#include "ui/SkinComp.h"

#include <cmath>
#include <cstdio>

namespace pallvenor
{
SkinViewComp::SkinViewComp (Skin* s) : skin (s) {}

SkinViewComp::~SkinViewComp() = default;

Skin* SkinViewComp::getSkin() const
{
    return skin.get();
}

//==============================================================================
SkinGUI::SkinGUI (Skin& s, double initialScale)
    : SkinViewComp (&s),
      // skins are "skin.vexoskin"; plain XML files are offered too
      fileChooser ("skin file", s.getSkinFile(), false, false, false, "*.vexoskin;*.xml", {}, "choose skin")
{
    updateConstraints();

    addAndMakeVisible (fileChooser);
    fileChooser.addListener (this);
    addChildComponent (resizer);
    resizer.setAlpha (0.0f);
    resizer.setInterceptsMouseClicks (false, false);
    setOpaque (false);
    // The true extends the listener to child components, which cover the view and would otherwise
    // receive the mouse-ups without the forwarder hearing of them.
    addMouseListener (&mouseUpForwarder, true);

    // Here -1 means that no scale was chosen, both in the argument and in the skin. A given scale
    // wins, one the skin already has is kept, and with neither the skin resets its size.
    if (initialScale != -1.0)
    {
        s.setScale (initialScale);
    }
    else if (s.getScale() == -1.0)
    {
        s.forgetViewWidth();
        s.resetSize();
    }

    buildComps();

    s.addChangeListener (this);
    s.getComps().addChangeListener (this);
    s.getBounds().addChangeListener (this);
    s.getLoader().addChangeListener (this);
    s.getScaleValue().addListener (this);
}

SkinGUI::~SkinGUI()
{
    removeMouseListener (&mouseUpForwarder);

    if (auto* s = skin.get())
    {
        s->getScaleValue().removeListener (this);
        s->getLoader().removeChangeListener (this);
        s->getBounds().removeChangeListener (this);
        s->getComps().removeChangeListener (this);
        s->removeChangeListener (this);
    }

    fileChooser.removeListener (this);
    // Controls and painters refer to this view, so they go while it is still whole.
    controls.clear();
    painters.clear();
}

SkinCompGUI* SkinGUI::createCompGUI (SkinComp& element)
{
    return new SkinCompGUI (element, *this);
}

void SkinGUI::setScale (double newScale)
{
    if (auto* s = skin.get())
        s->setScale (newScale);
}

double SkinGUI::getScale() const
{
    auto* s = skin.get();
    return s != nullptr ? s->getScale() : 1.0;
}

double SkinGUI::getScaleToFit (juce::Rectangle<int> area) const
{
    auto* s = skin.get();
    return s != nullptr ? s->getScaleToFit (area) : 1.0;
}

void SkinGUI::notifyComps()
{
    if (auto* s = skin.get())
        s->notifyComps (true);
}

bool SkinGUI::showsParameterPopups()
{
    auto* s = skin.get();
    return s != nullptr && s->areReadoutsVisible();
}

void SkinGUI::updateConstraints()
{
    auto* s = skin.get();
    const int w = s != nullptr ? s->getWidth() : 0, h = s != nullptr ? s->getHeight() : 0;

    setFixedAspectRatio (w > 0 && h > 0 ? w / (double) h : 0.0);

    // a skin without a size leaves the limits as they were: it shows only the chooser row
    if (w > 0 && h > 0)
        setSizeLimits (juce::jmax (1, w / 10), juce::jmax (1, h / 10), 10 * w, 10 * h);
}

void SkinGUI::buildComps()
{
    auto* s = skin.get();

    if (s == nullptr)
        return;

    // components of a skin that was replaced go even when the new one has no elements
    controls.clear();
    painters.clear();
    extraRows.clear();

    const auto& comps = s->getComps();
    fileChooser.setVisible (s->getWidth() < 1 || s->getHeight() < 1);

    // Later children lie in front, so running backwards puts the first element on top, with each
    // control directly above its own painter.
    for (int i = comps.getNumItems(); --i >= 0;)
    {
        auto* element = comps.getTypedItem (i);
        auto* painter = painters.add (createCompGUI (*element));
        auto* control = controls.add (new SkinCompControll (*element, *this));
        addAndMakeVisible (painter);
        addAndMakeVisible (control);
    }

    updateSize();
}

void SkinGUI::updateSize()
{
    auto* s = skin.get();

    if (s == nullptr)
        return;

    if (s->getWidth() < 1 || s->getHeight() < 1)
    {
        setSize (getWidth(), 20 + 20 * extraRows.size());
    }
    else if (getLocalBounds() != s->getLastViewBounds() || s->getLastViewBounds().getWidth() == 0)
    {
        const double scale = s->getScale();
        // a forgotten width always applies, also to a new view that is still as empty as the
        // remembered bounds; the epsilon keeps a product such as 1000 x 0.96 from flooring to one pixel less
        setSize ((int) std::floor (s->getWidth() * scale + 1.0e-9), (int) (s->getHeight() * scale + 1.0e-9));
        // Remembered so that a further call with unchanged bounds leaves the size alone. If the
        // size changed, setSize has by now run resized, which fits the scale to the new bounds.
        s->setLastViewBounds (getLocalBounds());
    }

    repaint();
}

void SkinGUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* s = skin.get();

    if (s == nullptr)
        return;

    if (source == &s->getComps() || source == static_cast<juce::ChangeBroadcaster*> (s))
    {
        updateConstraints();

        // A change of the element list needs new components; the other sources leave the existing
        // ones in place.
        if (source == &s->getComps())
            buildComps();
    }

    updateSize();
    s->notifyComps (true);
    repaint();
}

void SkinGUI::filenameComponentChanged (juce::FilenameComponent*)
{
    if (auto* s = skin.get())
        s->loadFromFile (fileChooser.getCurrentFile());
}

void SkinGUI::resized()
{
    auto* s = skin.get();

    if (s == nullptr)
        return;

    s->notifyComps (true);
    fileChooser.setBounds (0, 0, getWidth(), 20);
    resizer.toFront (false);
    resizer.setBounds (getLocalBounds());

    // An empty view or a skin without a size gives no meaningful scale, so the last one is kept.
    if (s->getWidth() >= 1 && s->getHeight() >= 1 && ! getLocalBounds().isEmpty())
        s->setScale (s->getScaleToFit (getLocalBounds()));
}

void SkinGUI::paint (juce::Graphics& g)
{
    auto* s = skin.get();

    if (s == nullptr || s->getProgress() < 1.0)
        return;

    const auto background = s->getBackgroundImage();

    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

juce::String SkinGUI::loadingText (double progress)
{
    char number[32];
    // The format keeps six digits and drops trailing zeros: 0.5 gives "loading 50%", one third
    // gives "loading 33.3333%".
    std::snprintf (number, sizeof (number), "%.6g", juce::jlimit (0.0, 1.0, progress) * 100.0);
    return "loading " + juce::String (number) + "%";
}

void SkinGUI::paintOverChildren (juce::Graphics& g)
{
    auto* s = skin.get();

    if (s == nullptr)
        return;

    const double progress = s->getProgress();

    if (progress >= 1.0)
        return;

    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.drawFittedText (loadingText (progress), getLocalBounds(), juce::Justification::centred, 2);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    // The bar grows downwards from the top: at progress 0.25 a view 400 pixels high has its upper
    // 100 filled.
    g.fillRect (0, 0, getWidth(), (int) (getHeight() * progress));
}

void SkinGUI::MouseUpForwarder::mouseUp (const juce::MouseEvent& event)
{
    if (auto* s = owner.getSkin())
        s->mouseUpInView (event);
}
} // namespace pallvenor
