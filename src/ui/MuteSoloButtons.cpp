/*
 * Both buttons mirror a MuteSoloItem they hold weakly. A click writes only to the item, and the
 * lit look is set from changeListenerCallback, so changes made elsewhere show in the same way.
 * Clicks take the lock found from the button, and a button whose item is gone does nothing of its
 * own.
 */
#include "ui/MuteSoloButtons.h"

#include "object/LockSource.h"
#include "object/MuteSolo.h"
#include "object/VEXOHistory.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
void showState (IconButton& button, bool lit)
{
    // The toggle state only copies the item's flag, so the button's listeners are not told of it
    // as if it were a click.
    button.setToggleState (lit, juce::dontSendNotification);
    button.buttonStateChanged();
    button.repaint();
}
} // namespace

MuteButton::MuteButton (MuteSoloItem& itemToSwitch) : IconButton ("power"), item (&itemToSwitch)
{
    itemToSwitch.addChangeListener (this);
    // Called by hand so the button is right before the first change arrives; the callback ignores
    // its argument, so null will do.
    changeListenerCallback (nullptr);
}

MuteButton::~MuteButton()
{
    if (auto* i = item.get())
        i->removeChangeListener (this);
}

void MuteButton::useMuteIcon()
{
    mode = Mode::mute;
    setIcon ("mute");
    changeListenerCallback (nullptr);
}

void MuteButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // For a muted item, power mode gives unlit and mute mode gives lit.
    if (auto* i = item.get())
        showState (*this, mode == Mode::power ? ! i->isMuted() : i->isMuted());
}

void MuteButton::mouseUp (const juce::MouseEvent& e)
{
    if (auto* i = item.get())
    {
        const juce::ScopedLock sl (getComponentLock (this));

        if (auto* history = VEXOHistory::findFor (this))
        {
            // A transaction of its own keeps this click from merging with the undo step before it.
            history->beginNewTransaction ("toggle mute");
            history->perform (new UndoAbleMutoSoloChange (i));
        }
        else
        {
            i->setMuted (! i->isMuted());
        }
    }

    // The lock ended with the block above, so the base class handles the release without it.
    IconButton::mouseUp (e);
}

void MuteButton::paintOverChildren (juce::Graphics& g)
{
    // a soloed item is heard although muted: the wash says so
    if (auto* i = item.get())
        if (i->isSoloed() && i->isMuted())
            if (auto* look = TarvilLook::getInstance())
                g.fillAll (look->accentColour.withAlpha (0.5f));

    IconButton::paintOverChildren (g);
}

//==============================================================================
SoloButton::SoloButton (MuteSoloItem& itemToSwitch) : IconButton ("solo"), item (&itemToSwitch)
{
    itemToSwitch.addChangeListener (this);
    changeListenerCallback (nullptr);
}

SoloButton::~SoloButton()
{
    if (auto* i = item.get())
        i->removeChangeListener (this);
}

void SoloButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* i = item.get())
        showState (*this, i->isSoloed());
}

void SoloButton::mouseUp (const juce::MouseEvent& e)
{
    if (auto* i = item.get())
    {
        const juce::ScopedLock sl (getComponentLock (this));
        i->setSoloed (! i->isSoloed());
    }

    IconButton::mouseUp (e);
}
} // namespace pallvenor
