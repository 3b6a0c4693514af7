#include "parameters/Parameter.h"

#include "services/DocTool.h"
#include "object/StoredNumbers.h"
#include "object/VEXOHistory.h"
#include "object/XmlHelpers.h"
#include "parameters/ParameterText.h"
#include "parameters/ParameterUndo.h"
#include "object/VEXOHistory.h"
#include "parameters/ParameterControl.h"
#include "parameters/ParameterEditors.h"
#include "services/LookSeam.h"
#include "services/MenuSeam.h"

#include <cmath>

namespace pallvenor
{
juce::String ParameterTextConverter::getText (Parameter& parameter)
{
    return parametertext::formatFixed (parameter.getValue(), 2);
}

juce::String ParameterTextConverter::getLongName (Parameter& parameter)
{
    return parameter.getLongName();
}

//==============================================================================
/** The parameters the audio thread changed: it pushes each onto a lock-free stack (once until it
    is collected), and a timer on the message thread takes the whole stack and notifies. */
class AudioThreadChanges : public juce::DeletedAtShutdown,
                           private juce::Timer
{
public:
    static void push (Parameter& p) noexcept
    {
        if (p.changedOnAudioThread.exchange (true, std::memory_order_acq_rel))
            return; // already waiting

        link (p);
    }

    /** A parameter that goes away leaves the lists first. */
    static void forget (Parameter& p)
    {
        if (! p.changedOnAudioThread.load (std::memory_order_acquire))
            return;

        const juce::ScopedLock sl (lock());

        for (Parameter** l = &collecting; *l != nullptr; l = &(*l)->nextChanged)
            if (*l == &p)
            {
                *l = p.nextChanged;
                return;
            }

        auto* chain = pending.exchange (nullptr, std::memory_order_acquire);

        while (chain != nullptr)
        {
            auto* next = chain->nextChanged;
            if (chain != &p)
                link (*chain);
            chain = next;
        }
    }

    /** Made once a message thread exists. */
    static void ensureCollecting()
    {
        if (instance.load (std::memory_order_acquire) != nullptr
            || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;

        const juce::ScopedLock sl (lock());

        if (instance.load() == nullptr)
            instance.store (new AudioThreadChanges());
    }

    ~AudioThreadChanges() override
    {
        stopTimer();
        instance.store (nullptr);
    }

private:
    AudioThreadChanges() { startTimer (intervalMs); }

    static constexpr int intervalMs = 10;

    static void link (Parameter& p) noexcept
    {
        auto* head = pending.load (std::memory_order_relaxed);
        do
            p.nextChanged = head;
        while (! pending.compare_exchange_weak (head, &p, std::memory_order_release, std::memory_order_relaxed));
    }

    static juce::CriticalSection& lock()
    {
        static juce::CriticalSection l;
        return l;
    }

    void timerCallback() override
    {
        {
            const juce::ScopedLock sl (lock());

            if (collecting != nullptr)
                return; // a listener pumped the loop from inside the last collection

            // the stack holds the latest first; notify in the order of the changes
            auto* chain = pending.exchange (nullptr, std::memory_order_acquire);
            while (chain != nullptr)
            {
                auto* next = chain->nextChanged;
                chain->nextChanged = collecting;
                collecting = chain;
                chain = next;
            }
        }

        for (;;)
        {
            Parameter* p = nullptr;
            {
                const juce::ScopedLock sl (lock());
                p = collecting;
                if (p == nullptr)
                    return;
                collecting = p->nextChanged;
                p->nextChanged = nullptr;
                p->changedOnAudioThread.store (false, std::memory_order_release);
            }
            // outside the lock: a listener may delete parameters, which then leave the list
            p->notifyAfterStore (nullptr);
        }
    }

    static inline std::atomic<Parameter*> pending { nullptr };
    static inline Parameter* collecting = nullptr;
    static inline std::atomic<AudioThreadChanges*> instance { nullptr };
};

//==============================================================================
Parameter::Parameter()
{
    textConverter = static_cast<ParameterTextConverter*> (this);
    AudioThreadChanges::ensureCollecting();
}

Parameter::~Parameter()
{
    // as early as the parameter itself can: a host slot that holds it takes its placeholder back
    // before the parameter's own state goes (owners that disconnect first leave no gap at all)
    deleteConnectionsNow();
    AudioThreadChanges::forget (*this);
    masterReference.clear();
}

//==============================================================================
void Parameter::setValue (double x, juce::UndoManager* history)
{
    // Typed text, host values and stored files can all carry NaN or infinity; none may reach the DSP.
    if (! std::isfinite (x) || x == getValue())
        return;

    if (rangeLimited)
    {
        if (x < getMinimum())
            x = getMinimum();
        else if (x > getMaximum())
            x = getMaximum();
    }

    if (history != nullptr)
        beginUndoableChange();

    if (optionsRoundValue && ! options.isEmpty())
        x = std::nearbyint (x); // halves to the even neighbour, as roundToInt, without its int range

    storeValue (x);
    valueChanged (x);

    if (auto* r = recalculator.get())
        r->recalculate (this);

    notifyValueWatchers();

    if (history != nullptr)
        commitUndoableChange (history);

    sendChangeMessage();
    notifyListeners (history);
}

void Parameter::setValueFromAudioThread (double x)
{
    if (! std::isfinite (x) || x == getValue())
        return;

    if (rangeLimited)
        x = juce::jlimit (juce::jmin (getMinimum(), getMaximum()), getMaximum(), x);

    if (optionsRoundValue && ! options.isEmpty())
        x = std::nearbyint (x);

    storeValue (x);
    valueChanged (x);
    AudioThreadChanges::push (*this);
}

bool Parameter::foldModulatedValue() noexcept
{
    double next = std::numeric_limits<double>::quiet_NaN();

    // Nothing bound: the plain value, without the lock or the buffer. Only the fold stores the
    // modulated value, so a plain load and a store when it changes do (a locked exchange costs
    // more than the rest of an idle fold).
    if (! hasBlockConnections())
    {
        if (std::isnan (modulatedValue.load (std::memory_order_relaxed)))
            return false;
        modulatedValue.store (next, std::memory_order_relaxed);
        return true;
    }

    // The folded frame is read under the lock the fold takes, so no preparation can move it.
    const juce::ScopedTryLock sl (getNodeLock());
    if (! sl.isLocked())
        return false; // the graph is being changed right now: the last modulated value stays

    if (processModulation (1, getValue()))
    {
        const double m = getBuffer().data[0];
        if (std::isfinite (m))
            next = rangeLimited ? juce::jlimit (juce::jmin (getMinimum(), getMaximum()), juce::jmax (getMinimum(), getMaximum()), m) : m;
    }

    const double before = modulatedValue.exchange (next, std::memory_order_relaxed);
    return std::isnan (before) != std::isnan (next) || (! std::isnan (next) && before != next);
}

void Parameter::notifyAfterStore (juce::UndoManager* history)
{
    if (auto* r = recalculator.get())
        r->recalculate (this);

    notifyValueWatchers();
    sendChangeMessage();
    notifyListeners (history);
}

void Parameter::notifyListeners (juce::UndoManager* history)
{
    // First registered first, unlike every other listener list; a listener may remove itself.
    for (int i = 0; i < parameterListeners.size(); ++i)
    {
        auto* listener = parameterListeners.getUnchecked (i);
        listener->parameterChanged (this, history);

        if (i < parameterListeners.size() && parameterListeners.getUnchecked (i) != listener)
            --i;
    }
}

void Parameter::valueChanged (double newValue)
{
    setFloatValue ((float) newValue);
}

//==============================================================================
double Parameter::getNormalisedValue() const
{
    const double range = getMaximum() - getMinimum();
    return range == 0.0 ? 0.0 : (getValue() - getMinimum()) / range;
}

void Parameter::setNormalisedValue (double normalised)
{
    setValue (getMinimum() + normalised * (getMaximum() - getMinimum()));
}

double Parameter::getDefaultNormalisedValue() const
{
    const double range = getMaximum() - getMinimum();
    return range == 0.0 ? 0.0 : (getDefault() - getMinimum()) / range;
}

void Parameter::setNormalisedFromGestureStart (double direction, const juce::MouseEvent&, double step)
{
    setNormalisedValue (gestureStart + direction * step);
}

void Parameter::beginUndoableChange()
{
    gestureStart = getNormalisedValue();
}

void Parameter::commitUndoableChange (juce::UndoManager* history, const juce::String& transactionName)
{
    if (! undoable || history == nullptr)
        return;

    const double end = getNormalisedValue();

    if (end == gestureStart)
        return;

    if (transactionName.isNotEmpty())
        history->setCurrentTransactionName ("change \"" + transactionName + "\"");

    history->perform (new ParameterChangeHistoryItem (this, end));
}

//==============================================================================
void Parameter::addParameterListener (ParameterListener* listener)
{
    if (listener == nullptr || parameterListeners.contains (listener))
        return;

    parameterListeners.add (listener);

    if (auto* follower = dynamic_cast<Parameter*> (listener))
        follower->parameterChanged (this, nullptr);
}

void Parameter::removeParameterListener (ParameterListener* listener)
{
    parameterListeners.removeAllInstancesOf (listener);
}

void Parameter::beginChangeGesture()
{
    if (openGestures++ == 0)
        notifyGestureListeners (true);
}

void Parameter::endChangeGesture()
{
    if (openGestures > 0 && --openGestures == 0)
        notifyGestureListeners (false);
}

void Parameter::notifyGestureListeners (bool starting)
{
    const auto snapshot = parameterListeners;

    for (auto* listener : snapshot)
        if (parameterListeners.contains (listener))
            listener->parameterGestureChanged (this, starting);
}

void Parameter::parameterChanged (Parameter* source, juce::UndoManager* history)
{
    if (source != nullptr)
        setValue (source->getValue(), history);
}

void Parameter::setTextConverter (ParameterTextConverter* converter)
{
    if (converter == textConverter.get())
        return;

    textConverter = converter;
    sendChangeMessage();
}

//==============================================================================
juce::String Parameter::getValueText()
{
    const double v = getValue();

    if (! options.isEmpty() && ! optionTextOff)
    {
        auto matches = [&] (const ParameterOption& o)
        {
            return o.value == v || (o.tag != nullptr && o.tag == optionTag);
        };

        // Two options read as a switch: anything but the first reads as the second.
        if (options.size() == 2)
            return matches (*options.getUnchecked (0)) ? options.getUnchecked (0)->getName()
                                                       : options.getUnchecked (1)->getName();

        for (int i = options.size(); --i >= 0;)
            if (matches (*options.getUnchecked (i)))
                return options.getUnchecked (i)->getName();
    }

    if (auto* converter = textConverter.get())
        return converter->getText (*this);

    return parametertext::formatFixed (v, 3);
}

//==============================================================================
void Parameter::addOption (ParameterOption* option)
{
    if (option != nullptr)
        options.add (option);
}

ParameterOption* Parameter::getCurrentOption() const
{
    const double v = getValue();

    for (auto* o : options)
        if (o->value == v || (o->tag != nullptr && o->tag == optionTag))
            return o;

    return nullptr;
}

int Parameter::addOptionsToMenu (juce::PopupMenu& menu, int idOffset) const
{
    int nextId = idOffset + 1;
    const auto* current = getCurrentOption();

    for (auto* o : options)
    {
        juce::PopupMenu::Item item (o->getName());
        item.itemID = nextId++;
        item.isTicked = (o == current);

        if (o->iconName.isNotEmpty())
        {
            auto* look = LookSeam::getProvider();

            if (look != nullptr && look->hasIcon (o->iconName))
                item.image = look->createIcon (o->iconName, item.isTicked ? LookSeam::IconTint::highlighted
                                                                          : LookSeam::IconTint::normal);
        }

        menu.addItem (std::move (item));
    }

    return nextId;
}

void Parameter::selectOption (int menuResult, int idOffset, juce::UndoManager* history)
{
    if (menuResult == 0)
        return;

    auto* option = options[menuResult - idOffset - 1];

    if (option == nullptr)
        return;

    if (history != nullptr)
        beginUndoableChange();

    if (option->handler == nullptr || ! option->handler->handleOption (this, option))
    {
        setValue (option->value);
        optionTag = option->tag;
    }

    if (history != nullptr)
        commitUndoableChange (history);
}

void Parameter::showOptionsMenu (juce::UndoManager* history)
{
    if (options.isEmpty())
        return;

    juce::PopupMenu menu;
    addOptionsToMenu (menu, 0);

    // The answer may come after the history is gone; only the product's history can be followed.
    MenuSeam::show (menu, juce::PopupMenu::Options(),
                    [self = juce::WeakReference<Parameter> (this),
                     kept = juce::WeakReference<VEXOHistory> (dynamic_cast<VEXOHistory*> (history))] (int result)
                    {
                        if (auto* p = self.get())
                            p->selectOption (result, 0, kept.get());
                    });
}

void Parameter::showContextMenu (ParameterControl& control)
{
    juce::PopupMenu menu;
    addOptionsToMenu (menu, 0);

    if (control.getNumControlledParameters() > 1)
        menu.addSectionHeader (getName() + ":");

    addModulationMenu (menu, 0);

    if (menu.getNumItems() == 0)
        return;

    MenuSeam::show (menu, juce::PopupMenu::Options().withTargetComponent (&control.getControlComponent()),
                    [self = juce::WeakReference<Parameter> (this),
                     shown = juce::Component::SafePointer<juce::Component> (&control.getControlComponent())] (int result)
                    {
                        auto* p = self.get();

                        if (p == nullptr || result <= 0)
                            return;

                        // the slider may have gone while the menu was open: the choice still applies,
                        // without its history and under the default lock
                        if (result >= 100)
                        {
                            p->handleModulationMenuResult (result, shown.getComponent(), 0);
                            return;
                        }

                        auto* option = p->options[result - 1];

                        if (option == nullptr)
                            return;

                        if (option->handler != nullptr && option->handler->handleOption (p, option))
                            return;

                        if (auto* s = dynamic_cast<ParameterControl*> (shown.getComponent()))
                        {
                            VEXOHistory::beginNewTransactionFor (s->getTitleText(), shown.getComponent());
                            s->setValueOfAll (option->value);
                        }
                        else
                        {
                            p->setValue (option->value);
                        }

                        p->optionTag = option->tag;
                    });
}

//==============================================================================
juce::String Parameter::getDisplayName() const
{
    if (displayName.isNotEmpty())
        return displayName;

    const auto plain = getName();
    return plain.substring (0, 1).toUpperCase() + plain.substring (1);
}

void Parameter::setLongName (const juce::String& newLongName)
{
    longName = newLongName;
    sendChangeMessage();
}

juce::String Parameter::getLongName() const
{
    if (auto* docs = DocTool::getInstance())
    {
        const auto title = docs->getHelpTitle (getDisplayName());

        if (title.isNotEmpty())
            return title;
    }

    return longName.isNotEmpty() ? longName : getName();
}

void Parameter::setIconName (const juce::String& newIconName)
{
    iconName = newIconName;
    sendChangeMessage();
}

juce::String Parameter::getIconName()
{
    if (iconName.isNotEmpty())
        return iconName;

    if (auto* current = getCurrentOption())
        return current->iconName;

    return {};
}

void Parameter::setAuxiliaryValue (double v)
{
    if (v == auxiliaryValue)
        return;

    auxiliaryValue = v;
    sendChangeMessage();
}

juce::Component* Parameter::createUI()
{
    return ParameterEditors::createControl (*this);
}

//==============================================================================
juce::XmlElement* Parameter::createParameterXml (const juce::String& nameSuffix, int mode)
{
    auto* element = new juce::XmlElement ("parameter");
    element->setAttribute ("name", getName() + nameSuffix);
    setStoredNumber (*element, "value", getValue());
    writeModulations (*element, mode);
    return element;
}

void Parameter::writeParameterXml (juce::XmlElement& parent, int mode, const juce::String& nameSuffix)
{
    parent.addChildElement (createParameterXml (nameSuffix, mode));
}

const juce::XmlElement* Parameter::findXmlElement (const juce::XmlElement& element, const juce::String& nameSuffix) const
{
    const auto key = getName() + nameSuffix;

    if (element.getTagName() == "parameter" && element.getStringAttribute ("name") == key)
        return &element;

    if (element.getTagName() == "parameters")
    {
        for (auto* child : element.getChildIterator())
            if (child->getTagName() == "parameter" && child->getStringAttribute ("name") == key)
                return child;

        return nullptr;
    }

    for (auto* child : element.getChildIterator())
        if (child->hasAttribute ("name") && child->getStringAttribute ("name") == key)
            return child;

    return nullptr;
}

void Parameter::restoreFromParameterXml (const juce::XmlElement& element, int mode, juce::UndoManager* history,
                                         const juce::String& nameSuffix)
{
    if (locked)
        return;

    const auto* own = findXmlElement (element, nameSuffix);

    if (own == nullptr)
        return;

    const auto key = getName() + nameSuffix;
    const auto& attribute = own->hasAttribute (key) ? key : juce::String ("value");

    // A missing or unreadable number keeps the current value: a parameter never jumps to 0 because
    // an element lacks its value.
    if (auto stored = readStoredNumber (*own, attribute))
    {
        // a stored value is no more trusted than a typed one
        if (rangeLimited)
            stored = juce::jlimit (juce::jmin (getMinimum(), getMaximum()), getMaximum(), *stored);

        if (history != nullptr)
            history->perform (new UndoableParameterChange (this, *stored));
        else
            setValue (*stored);
    }

    readModulations (*own, mode, history);
}

std::optional<double> Parameter::readStoredNumber (const juce::XmlElement& element, const juce::String& attribute) const
{
    return parametertext::readNumber (element.getStringAttribute (attribute));
}

void Parameter::writeXmlContent (juce::XmlElement& element, int mode) const
{
    element.setAttribute ("name", getName());
    setStoredNumber (element, "value", getValue());
    writeModulations (element, mode);
}

void Parameter::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    if (locked && mode != readmode::hostState)
        return;

    locked = element.getBoolAttribute ("locked", locked);

    if (const auto stored = readStoredNumber (element, "value"))
        setValue (*stored, history);

    if (element.hasAttribute ("name"))
        setName (element.getStringAttribute ("name"));

    readModulations (element, mode, history);
}
} // namespace pallvenor
