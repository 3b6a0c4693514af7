#include "parameters/ParameterList.h"

namespace pallvenor
{
ParameterList::ParameterList (bool ownsParameters) : owning (ownsParameters) {}

ParameterList::~ParameterList()
{
    for (int i = parameters.size(); --i >= 0;)
    {
        if (auto* p = parameters.getReference (i).get())
        {
            p->removeChangeListener (this);

            if (owning)
                delete p;
        }
    }

    masterReference.clear();
}

void ParameterList::insertAt (int index, Parameter* parameter, const juce::String& key)
{
    // An owning list holding one parameter twice would delete it twice.
    if (parameter == nullptr || (owning && indexOf (parameter) >= 0))
        return;

    const auto k = key.isNotEmpty() ? key : parameter->getLongName();
    keys.insert (index, k);
    parameters.insert (index, juce::WeakReference<Parameter> (parameter));
    byKey.set (k, parameter);
    parameter->addChangeListener (this);
    sendChangeMessage();
}

void ParameterList::addParameter (Parameter* parameter, const juce::String& key)
{
    insertAt (-1, parameter, key);
}

void ParameterList::insertParameterFirst (Parameter* parameter, const juce::String& key)
{
    insertAt (0, parameter, key);
}

void ParameterList::setParameter (int index, Parameter* parameter)
{
    if (parameter == nullptr || (owning && indexOf (parameter) >= 0 && indexOf (parameter) != index))
        return;

    if (index < 0 || index >= parameters.size())
    {
        addParameter (parameter);
        return;
    }

    // The entry goes by the key it was added under: a parameter renamed since, or added under a
    // key of its own, would otherwise leave a hash entry pointing at it.
    const auto oldKey = keys[index];

    if (auto* old = parameters.getReference (index).get())
        old->removeChangeListener (this);

    if (byKey.contains (oldKey) && byKey[oldKey] == parameters.getReference (index).get())
        byKey.remove (oldKey);

    const auto k = parameter->getLongName();
    parameters.set (index, juce::WeakReference<Parameter> (parameter));
    keys.set (index, k);
    byKey.set (k, parameter);
    parameter->addChangeListener (this);
    sendChangeMessage();
}

Parameter* ParameterList::getParameter (int index)
{
    return juce::isPositiveAndBelow (index, parameters.size()) ? parameters.getReference (index).get() : nullptr;
}

int ParameterList::indexOf (Parameter* parameter) const
{
    if (parameter == nullptr)
        return -1;

    for (int i = 0; i < parameters.size(); ++i)
        if (parameters.getReference (i).get() == parameter)
            return i;

    return -1;
}

juce::Array<Parameter*> ParameterList::getParameters() const
{
    juce::Array<Parameter*> result;

    for (auto& p : parameters)
        result.add (p.get());

    return result;
}

juce::String ParameterList::getLongNameOf (int index) const
{
    if (! juce::isPositiveAndBelow (index, parameters.size()))
        return {};

    if (auto* p = parameters.getReference (index).get())
        return p->getLongName();

    return {};
}

Parameter* ParameterList::getParameterForKey (const juce::String& key) const
{
    if (! byKey.contains (key))
        return nullptr;

    // The hash may hold a parameter that has gone since; only a listed, live one is answered.
    auto* p = byKey[key];
    return indexOf (p) >= 0 ? p : nullptr;
}

void ParameterList::writeXml (juce::XmlElement& parent, int mode) const
{
    auto* element = new juce::XmlElement ("parameters");
    element->setAttribute ("name", getName());

    for (int i = parameters.size(); --i >= 0;)
        if (auto* p = parameters.getReference (i).get())
            p->writeParameterXml (*element, mode, {});

    parent.addChildElement (element);
}

void ParameterList::restoreFromXml (const juce::XmlElement& parent, int mode, juce::UndoManager* history)
{
    const juce::XmlElement* source = &parent;

    for (auto* child : parent.getChildIterator())
    {
        if (child->getTagName() == "parameters"
            && (! child->hasAttribute ("name") || child->getStringAttribute ("name") == getName()))
        {
            source = child;
            break;
        }
    }

    for (int i = parameters.size(); --i >= 0;)
        if (auto* p = parameters.getReference (i).get())
            p->restoreFromParameterXml (*source, mode, history, {});
}
} // namespace pallvenor
