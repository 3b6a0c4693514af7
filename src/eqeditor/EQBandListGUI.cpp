/*
 * Builds the row component of one band, with each slider constructed on one of the band's
 * parameters, so the refresh code here copies no values into the sliders. Changes to the band's
 * place in the list take another path: a button handler checks that the band is still there, opens
 * an undo transaction, takes the component lock and then calls the band. Change messages arrive in
 * changeListenerCallback, which refreshes the key source chooser and repaints. The constructor has
 * to create the children before it sets the size, because the layout dereferences them.
 */
#include "eqeditor/EQBandListGUI.h"

#include "eq/EQScene.h"
#include "eq/EQSceneBand.h"
#include "object/LockSource.h"
#include "object/Translate.h"
#include "object/VEXOHistory.h"
#include "ui/BevelOverlayComp.h"
#include "ui/IconButton.h"
#include "ui/MuteSoloButtons.h"
#include "ui/NamableObjectLabel.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
std::unique_ptr<ToolbarSlider> plainSlider (Parameter& p)
{
    return std::make_unique<ToolbarSlider> (&p, juce::String(), false);
}
} // namespace

EQBandListGUI::EQBandListGUI (EQSceneBand& b) : AudioItemComp (b), EQBandControls (b)
{
    frequency = plainSlider (b.getFrequencyParameter());
    gain = plainSlider (b.getGainParameter());
    width = plainSlider (b.getWidthParameter());
    type = plainSlider (b.getTypeParameter());
    linearPhase = plainSlider (b.getLinearPhaseParameter());
    gainQ = plainSlider (b.getGainQInteractionParameter());
    boostRatio = plainSlider (b.getBoostRatioParameter());
    channel = plainSlider (b.getChannelParameter());
    overlay = std::make_unique<BevelOverlayComp>();
    threshold = plainSlider (b.getDetector().getThresholdParameter());
    ratio = plainSlider (b.getRatioParameter());
    attack = plainSlider (b.getDetector().getAttackParameter());
    release = plainSlider (b.getDetector().getReleaseParameter());
    bypass = plainSlider (b.getBypassDynamicsParameter());
    range = plainSlider (b.getRangeParameter());
    moveNext = std::make_unique<IconButton> ("right");
    movePrevious = std::make_unique<IconButton> ("left");

    // The casts give the pointers one common type, which the initializer list needs. The chooser
    // is inherited and already exists here. addAndMakeVisible takes no ownership, so the
    // unique_ptrs still decide when a child dies.
    for (juce::Component* c : { (juce::Component*) frequency.get(), (juce::Component*) gain.get(),
                                (juce::Component*) width.get(), (juce::Component*) type.get(),
                                (juce::Component*) linearPhase.get(), (juce::Component*) gainQ.get(),
                                (juce::Component*) boostRatio.get(), (juce::Component*) channel.get(),
                                (juce::Component*) overlay.get(), (juce::Component*) threshold.get(),
                                (juce::Component*) ratio.get(), (juce::Component*) attack.get(),
                                (juce::Component*) release.get(), (juce::Component*) bypass.get(),
                                (juce::Component*) range.get(), (juce::Component*) moveNext.get(),
                                (juce::Component*) movePrevious.get(), (juce::Component*) chooser.get() })
        addAndMakeVisible (c);

    moveNext->addListener (this);
    movePrevious->addListener (this);

    nameRowParts (*this);
    frequency->setComponentID ("BandFrequency");
    gain->setComponentID ("BandGain");
    width->setComponentID ("BandWidth");
    type->setComponentID ("BandTypeControl");
    channel->setComponentID ("BandChannel");
    linearPhase->setComponentID ("LinearPhaseSwitch");
    bypass->setComponentID ("DynamicBypass");
    attack->setComponentID ("Attack");
    release->setComponentID ("Release");
    range->setComponentID ("MakeupGain");
    movePrevious->setComponentID ("EQBandMovePrev");
    moveNext->setComponentID ("EQBandMoveNext");

    // The overlay covers the whole row above the other children, so it has to let clicks through
    // or no control beneath it could be used.
    overlay->setAlwaysOnTop (true);
    overlay->setInterceptsMouseClicks (false, false);
    startListening (*this);
    // A size change calls resized() at once, so this has to stay after the creation of the
    // children. Six line heights give each of the six lines one line height.
    setSize (6 * TarvilLook::getLineHeight(), 6 * TarvilLook::getLineHeight());
    // The argument is ignored; the call gives the chooser its first refresh without waiting for a
    // change message.
    changeListenerCallback (nullptr);
}

EQBandListGUI::~EQBandListGUI()
{
    // Listening ends before the chooser goes, since a callback refreshes the chooser. The buttons
    // must still exist when their listeners are removed.
    stopListening (*this);
    moveNext->removeListener (this);
    movePrevious->removeListener (this);
    chooser.reset();
    movePrevious.reset();
    moveNext.reset();
    overlay.reset();
}

void EQBandListGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The band can be gone while its row still exists; the row then keeps its last state.
    if (band == nullptr)
        return;

    refreshChooser();
    repaint();
}

void EQBandListGUI::buttonClicked (juce::Button* button)
{
    if (button == moveNext.get())
        move (true);
    else if (button == movePrevious.get())
        move (false);
}

void EQBandListGUI::rowButtonClicked (juce::Button* button)
{
    auto* b = band.get();
    if (b == nullptr)
        return;

    // Buttons other than delete keep the behaviour of the base class, but only while the band
    // exists.
    if (button != &getDeleteButton())
    {
        AudioItemComp::rowButtonClicked (button);
        return;
    }

    // this band only, whatever else is selected
    if (auto* history = VEXOHistory::findFor (this))
    {
        // The new transaction makes the deletion an undo step of its own. The lock is held until
        // the end of this block, so it covers the whole move to the trash.
        history->beginNewTransaction (bandedit::deleteBand);
        const juce::ScopedLock sl (getComponentLock (this));
        b->moveToTrash (history);
    }
}

void EQBandListGUI::move (bool later)
{
    auto* b = band.get();
    auto* list = b != nullptr ? b->getOwnerList() : nullptr;
    auto* history = VEXOHistory::findFor (this);
    if (list == nullptr || history == nullptr)
        return;

    // the ends stay the ends: a first band moved earlier would otherwise jump to the end
    const int index = b->getIndex();
    // With four bands, index 3 moved later gives target 4, which is out of range, so nothing
    // happens.
    const int target = later ? index + 1 : index - 1;
    // The index needs its own test: a band that is not in the list, with index -1, would get the
    // valid target 0 when moved later.
    if (index < 0 || target < 0 || target >= list->getNumItems())
        return;

    // Opened only after the checks, so a refused move does not start a transaction.
    history->beginNewTransaction (bandedit::moveBand);
    const juce::ScopedLock sl (getComponentLock (this));
    b->moveTo (target, history);
}

void EQBandListGUI::resized()
{
    AudioItemComp::resized(); // the drop zones

    const int w = getWidth();
    // Integer division can leave up to five pixels free at the bottom: a height of 152 gives lines
    // of 25 and 2 spare pixels.
    const int r = getHeight() / 6;

    // line 1
    movePrevious->setBounds (0, 0, r / 2, r);
    moveNext->setBounds (r / 2, 0, r - r / 2, r);
    // At width 150 and line height 25 the label gets 100 and delete starts at 125. The lower limit
    // of 0 prevents a negative width in a very narrow row.
    const int labelWidth = juce::jmax (0, w - 2 * r);
    getNameLabel().setBounds (r, 0, labelWidth, r);
    getDeleteButton().setBounds (r + labelWidth, 0, r, r);

    // Places cells from left to right without gaps. Both lists must have the same length, as the
    // widths are read without an end check.
    auto line = [r] (int y, std::initializer_list<juce::Component*> cells, std::initializer_list<int> widths) {
        int x = 0;
        auto wi = widths.begin();
        for (auto* c : cells)
        {
            c->setBounds (x, y, *wi, r);
            x += *wi++;
        }
    };

    // The last cell of a line takes the rounding remainder so that the line fills the row: width
    // 152 gives four cells of 30 and a last one of 32.
    const int fifth = w / 5, third = w / 3, half = w / 2, quarter = w / 4;
    line (r, { &getMuteButton(), &getSoloButton(), type.get(), channel.get(), linearPhase.get() },
          { fifth, fifth, fifth, fifth, w - 4 * fifth });
    line (2 * r, { frequency.get(), gain.get(), width.get() }, { third, third, w - 2 * third });
    line (3 * r, { gainQ.get(), boostRatio.get() }, { half, w - half });
    line (4 * r, { threshold.get(), ratio.get(), chooser.get(), bypass.get() },
          { quarter, quarter, quarter, w - 3 * quarter });
    line (5 * r, { attack.get(), release.get(), range.get() }, { third, third, w - 2 * third });
    overlay->setBounds (getLocalBounds());
}

void EQBandListGUI::paintOverChildren (juce::Graphics& g)
{
    AudioItemComp::paintOverChildren (g);
    strokeOutline (g, *this, 5.0f);
}
} // namespace pallvenor
