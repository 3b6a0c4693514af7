#pragma once

#include "chain/ChainTestSupport.h"
#include "chaineditor/ChainEditorsInstall.h"
#include "modeditor/ModulationRowsInstall.h"
#include "modulation/ModulationTestSupport.h"
#include "object/ContextEditorManager.h"
#include "object/ContextEditorSource.h"
#include "parameters/ParameterKinds.h"
#include "ui/DragTestSupport.h"
#include "ui/UiTestSupport.h"

#include <memory>

namespace pallvenor::test
{
/** A chain element with a number of knobs, each a modulation target of the element. */
class KnobElement : public DelayElement
{
public:
    explicit KnobElement (int knobs)
    {
        for (int i = 0; i < knobs; ++i)
        {
            auto* knob = new PercentageParameter ("k" + juce::String (i), 0.5, 0.0, 1.0);
            parameters.addParameter (knob);
            addModulationTarget (knob);
        }
    }
};

class KnobElementFactory : public MultiFXChainElementFactory
{
public:
    KnobElementFactory (const juce::String& name, int knobsToMake, bool restrictedOk = false)
        : MultiFXChainElementFactory (name), knobs (knobsToMake), allowed (restrictedOk) {}

    XmlAbleFactoryProduct* create (const juce::XmlElement* xml) override
    {
        auto* e = new KnobElement (knobs);
        if (xml != nullptr)
            e->readXmlContent (*xml, readmode::preset, nullptr);
        return e;
    }

    bool isAllowedInRestrictedChain() const override { return allowed; }

    int knobs;
    bool allowed;
};

/** The element factories of one test: knob elements, ones allowed in restricted chains, and
    sub-chains; the editors installed. */
struct ChainScope
{
    explicit ChainScope (bool withSubChains = true)
    {
        installChainEditors();
        installModulationRows();
        MultiFXChainElemtentManager::deleteInstance();
        auto& m = *MultiFXChainElemtentManager::getInstance();
        m.addFactory ("fx", new KnobElementFactory ("Knobs", 2));
        m.addFactory ("fx", new KnobElementFactory ("Keeper", 2, true));
        m.addFactory ("fx", new KnobElementFactory ("Seven", 7));
        if (withSubChains)
            m.addFactory ("fx", new MultiFXSubChain::Factory());
    }

    ~ChainScope() { MultiFXChainElemtentManager::deleteInstance(); }

    static MultiFXChainElement* make (const juce::String& factoryName)
    {
        auto& m = *MultiFXChainElemtentManager::getInstance();
        for (int i = 0; i < m.getNumFactories(); ++i)
            if (m.getFactory (i)->getName() == factoryName)
                return dynamic_cast<MultiFXChainElement*> (m.getFactory (i)->createProduct (nullptr));
        return nullptr;
    }

    static MultiFXChainElement* add (MultiFXChain& chain, const juce::String& factoryName = "Knobs")
    {
        auto* e = make (factoryName);
        if (e != nullptr && e->moveToList (&chain, -1, nullptr))
            return e;
        delete e;
        return nullptr;
    }
};

/** The editor window's services for the components inside it: history, lock, drag container and
    the context-editor manager, whose front object's editor it shows below its content. */
struct ChainWindow : EditorHost, AudioDragAndDropContainer, ContextEditorManager::Source, juce::ChangeListener
{
    ChainWindow()
    {
        setSize (600, 500);
        manager.addChangeListener (this);
        manager.setCurrentStack (&stack);
    }

    ~ChainWindow() override
    {
        manager.removeChangeListener (this);
        shown.reset();
    }

    ContextEditorManager* getContextEditorManager() override { return &manager; }

    /** Shows the editor of the object in front, made afresh when another object comes forward;
        none once the stack is empty. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        auto* top = stack.getTop();
        if (top == shownSource && shown != nullptr)
            return;
        shown.reset();
        shownSource = top;
        if (top != nullptr)
        {
            shown.reset (top->createContextEditor());
            if (shown != nullptr)
            {
                addAndMakeVisible (*shown);
                shown->setBounds (contextArea);
            }
        }
    }

    juce::Component* getShownEditor() const { return shown.get(); }

    ContextEditorManager manager;
    ContextEditorStack stack { manager };
    std::unique_ptr<juce::Component> shown;
    ContextEditorSource* shownSource = nullptr;
    juce::Rectangle<int> contextArea { 0, 200, 600, 300 };
};

/** The names of the chain's elements, in order. */
inline juce::StringArray chainNames (MultiFXChain& chain)
{
    juce::StringArray names;
    for (int i = 0; i < chain.getNumItems(); ++i)
        names.add (chain.getItem (i)->getName());
    return names;
}

inline juce::StringArray namesOf (const juce::Array<Parameter*>& parameters)
{
    juce::StringArray names;
    for (auto* p : parameters)
        names.add (p->getName());
    return names;
}
} // namespace pallvenor::test
