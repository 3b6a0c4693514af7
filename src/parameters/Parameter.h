#pragma once

#include "modulation/ModulationTarget.h"
#include "object/IconSource.h"
#include "object/UISource.h"
#include "parameters/EnableAbleObject.h"
#include "parameters/ParameterInterfaces.h"
#include "parameters/ParameterOption.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

namespace pallvenor
{
class ParameterControl;

/** A named double in plain units with a range, a default, a normalised view, named options, texts
    and a single-precision copy for the audio side. Every change is announced three ways: the
    valueChanged hook, the parameter listeners (first registered first) and an asynchronous change
    message. A parameter is also a modulation target and makes its own editor. */
class Parameter : public EnableAbleObject,
                  public ModulationTarget,
                  public virtual XmlAble,
                  public ParameterTextConverter,
                  public virtual IconSource,
                  public virtual UISource,
                  public ParameterListener
{
public:
    PALLVENOR_XMLABLE_TYPE (typekey::Parameter)

    Parameter();
    ~Parameter() override;

    //==============================================================================
    virtual void showContextMenu (ParameterControl& control);
    /** Lets the parameter set up the control that edits it (its travel, its text entry), when
        the control takes it as its main parameter and when its text editor opens. */
    virtual void prepareValueEditor (ParameterControl&) {}
    /** The option name, the installed converter's text, or the value with three decimals. */
    virtual juce::String getValueText();
    virtual void writeParameterXml (juce::XmlElement& parent, int mode, const juce::String& nameSuffix);
    virtual void restoreFromParameterXml (const juce::XmlElement& element, int mode, juce::UndoManager* history,
                                          const juce::String& nameSuffix);
    /** A new element "parameter" (owned by the caller) with "name", "value" and "modulations". */
    virtual juce::XmlElement* createParameterXml (const juce::String& nameSuffix, int mode);
    virtual void setNormalisedFromGestureStart (double direction, const juce::MouseEvent& event, double step);
    virtual void prepareForDisplay() {}
    virtual double getMinimum() const { return 0.0; }
    virtual double getMaximum() const { return 1.0; }
    virtual double getDefault() const { return 0.0; }
    /** Stores the float copy; kinds derive their audio-side numbers here. */
    virtual void valueChanged (double newValue);
    virtual void addOption (ParameterOption* option);
    virtual ParameterTextReader* getTextReader() const { return textReader.get(); }
    virtual void setTextReader (ParameterTextReader* reader) { textReader = reader; }
    virtual double getGestureStart() const { return gestureStart; }
    virtual const void* getOptionTag() const { return optionTag; }
    virtual void setOptionTag (const void* tag) { optionTag = tag; }
    virtual ParamaterRecalculator* getRecalculator() const { return recalculator.get(); }
    virtual void setHelpText (const juce::String& text) { helpText = text; }
    virtual juce::String getHelpText() const { return helpText; }
    /** Sends a change message. */
    virtual void setLongName (const juce::String& newLongName);
    /** The help entry's title for the display name, else the long name, else the name. */
    virtual juce::String getLongName() const;
    virtual bool hasOptionsMenu() const { return optionsMenu && ! options.isEmpty(); }
    virtual void setOptionsMenu (bool shouldShow) { optionsMenu = shouldShow; }
    virtual double getRange() const { return getMaximum() - getMinimum(); }
    /** An extra editor for the parameter's pop-up (owned by the caller); none by default. */
    virtual juce::Component* createPopupExtraEditor() { return nullptr; }
    /** A normalised step for a drag (wheel false) or a wheel step (wheel true). */
    virtual double getStepSize (int modifiers, bool wheel) const = 0;

    //==============================================================================
    /** The one road by which the value changes. Non-finite values are ignored. */
    void setValue (double newValue, juce::UndoManager* history = nullptr);

    /** For the host's audio thread: stores the value and the float copy at once, without allocating,
        locking or posting; the message thread collects the change within a few milliseconds and runs
        the recalculator, watchers, change message and listeners there. */
    void setValueFromAudioThread (double newValue);

    double getValue() const noexcept { return value.load (std::memory_order_relaxed); }

    /** The value with the block's modulation folded in, as the last foldModulatedValue left it:
        the plain value itself while no connection contributes. Any thread. */
    double getModulatedValue() const noexcept
    {
        const double m = modulatedValue.load (std::memory_order_relaxed);
        return std::isnan (m) ? getValue() : m;
    }
    bool isModulated() const noexcept { return ! std::isnan (modulatedValue.load (std::memory_order_relaxed)); }

    /** For an owner that reads its settings once per block (audio thread): folds the block
        connections into the value for the block's first frame, holds the result to the range
        and answers whether the modulated value changed. Allocation-free once the modulation
        was prepared for at least one frame. */
    bool foldModulatedValue() noexcept;

    /** (value - minimum) / range; 0 for an empty range, matching setNormalisedValue (0). */
    double getNormalisedValue() const;
    void setNormalisedValue (double normalised);
    double getDefaultNormalisedValue() const;

    void beginUndoableChange();
    void commitUndoableChange (juce::UndoManager* history, const juce::String& transactionName = {});

    /** A user's gesture (a drag, a typed edit) begins or ends; nested gestures count as one, which
        the listeners hear of when the outermost begins and ends. Message thread. */
    void beginChangeGesture();
    void endChangeGesture();
    bool isInChangeGesture() const noexcept { return openGestures > 0; }

    /** Adds once; a listener that is itself a parameter takes the current value at once. */
    void addParameterListener (ParameterListener* listener);
    void removeParameterListener (ParameterListener* listener);
    int getNumParameterListeners() const noexcept { return parameterListeners.size(); }

    void addInteractionListener (ParameterInteractionListener* listener) { interactionListeners.add (listener); }
    int getNumInteractionListeners() const noexcept { return interactionListeners.size(); }
    ParameterInteractionListener* getInteractionListener (int index) const { return interactionListeners[index]; }

    void setRecalculator (ParamaterRecalculator* r) { recalculator = r; }
    /** Null leaves no converter: the text is then the value with three decimals. */
    void setTextConverter (ParameterTextConverter* converter);
    ParameterTextConverter* getTextConverter() const { return textConverter.get(); }

    int getNumOptions() const noexcept { return options.size(); }
    const juce::OwnedArray<ParameterOption>& getOptions() const noexcept { return options; }
    /** The first option whose value equals the value or whose tag is the current option tag. */
    ParameterOption* getCurrentOption() const;
    /** One item per option with ids idOffset + 1, idOffset + 2 ...; answers the next free id. */
    int addOptionsToMenu (juce::PopupMenu& menu, int idOffset) const;
    void selectOption (int menuResult, int idOffset, juce::UndoManager* history);
    /** Shows the options (asynchronously) and applies the choice, undoably in history when that
        is the product's history and still exists when the answer comes. */
    void showOptionsMenu (juce::UndoManager* history = nullptr);

    void setDisplayName (const juce::String& newDisplayName) { displayName = newDisplayName; }
    /** The display name when set, else the name with its first character in upper case. */
    juce::String getDisplayName() const override;
    /** Sends a change message. */
    void setIconName (const juce::String& newIconName);
    juce::String getIconName() override;

    bool isUndoable() const noexcept { return undoable; }
    void disableUndo() noexcept { undoable = false; }
    bool isRangeLimited() const noexcept { return rangeLimited; }
    void disableRangeLimit() noexcept { rangeLimited = false; }
    void setRangeLimited (bool shouldLimit) noexcept { rangeLimited = shouldLimit; }
    bool isOptionTextOff() const noexcept { return optionTextOff; }
    void setOptionTextOff (bool off) noexcept { optionTextOff = off; }
    bool isNotAutomatable() const noexcept { return notAutomatable; }
    void setNotAutomatable (bool b) noexcept { notAutomatable = b; }
    bool isLocked() const noexcept { return locked; }
    void setLocked (bool b) noexcept { locked = b; }
    /** Whether values are rounded to integers while options exist (on unless switched off). */
    void setOptionsRoundValue (bool shouldRound) noexcept { optionsRoundValue = shouldRound; }

    void setAuxiliaryValue (double v);
    double getAuxiliaryValue() const noexcept { return auxiliaryValue; }
    /** Whether editors should show the auxiliary value (off unless its owner uses it). */
    void setAuxiliaryValueUsed (bool used) noexcept { auxiliaryValueUsed = used; }
    bool isAuxiliaryValueUsed() const noexcept { return auxiliaryValueUsed; }

    using ParameterTextConverter::getLongName;
    using ParameterTextConverter::getText;

    /** Follows the other parameter. */
    void parameterChanged (Parameter* source, juce::UndoManager* history) override;

    /** A new slider for the parameter (owned by the caller). */
    juce::Component* createUI() override;

    //==============================================================================
    /** The parameter's element among element's children (see restoreFromParameterXml), or null. */
    const juce::XmlElement* findXmlElement (const juce::XmlElement& element, const juce::String& nameSuffix) const;

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

protected:
    /** The number a stored element gives for this parameter, read from attribute; nothing when it
        holds none (the value is then kept). Kinds that store their value in other units convert here. */
    virtual std::optional<double> readStoredNumber (const juce::XmlElement& element, const juce::String& attribute) const;

    /** Stores the value itself, for kinds that round it again in valueChanged. */
    void storeValue (double v) noexcept { value.store (v, std::memory_order_relaxed); }
    void setTextReaderToSelf (ParameterTextReader* self) { textReader = self; }

    juce::OwnedArray<ParameterOption> options;

private:
    void notifyAfterStore (juce::UndoManager* history);
    void notifyListeners (juce::UndoManager* history);
    void notifyGestureListeners (bool starting);

    // Changes stored by the audio thread wait in a lock-free list until the message thread
    // collects them; the audio thread never posts a message.
    friend class AudioThreadChanges;
    std::atomic<bool> changedOnAudioThread { false };
    Parameter* nextChanged = nullptr;

    std::atomic<double> value { 345236256.12325346 };
    bool rangeLimited = true;
    bool undoable = true;
    bool optionsMenu = true;
    bool locked = false;
    bool optionTextOff = false;
    bool notAutomatable = false;
    bool optionsRoundValue = true;
    juce::String displayName, longName, helpText, iconName;
    const void* optionTag = nullptr;
    juce::WeakReference<ParamaterRecalculator> recalculator;
    juce::WeakReference<ParameterTextConverter> textConverter;
    juce::WeakReference<ParameterTextReader> textReader;
    juce::Array<ParameterListener*> parameterListeners;
    juce::Array<ParameterInteractionListener*> interactionListeners;
    double gestureStart = 0.0;
    int openGestures = 0;
    double auxiliaryValue = 0.0;
    bool auxiliaryValueUsed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Parameter)
    JUCE_DECLARE_NON_COPYABLE (Parameter)
};
} // namespace pallvenor
