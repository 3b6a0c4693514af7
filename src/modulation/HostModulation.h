#pragma once

#include "modulation/ModulationConnection.h"
#include "modulation/ModulationSourceList.h"
#include "parameters/ParameterList.h"
#include "parameters/SimpleParameter.h"

namespace pallvenor
{
class HostModulationSources;

/** The host's numbered table of parameters, as host sources see it. The table only refers to
    the parameters in it; it never deletes them. */
class HostParameterTable
{
public:
    virtual ~HostParameterTable();

    virtual int getNumHostParameters() = 0;
    /** Null for an index out of range or an entry whose parameter is gone. */
    virtual Parameter* getHostParameter (int index) = 0;
    /** Appends an entry; only while the table is being built, before a host reads it. */
    virtual void appendHostParameter (Parameter* parameter) = 0;
    /** Puts the parameter into an existing entry and tells the host that the entry's name, texts
        and value changed. */
    virtual void replaceHostParameter (int index, Parameter* parameter) = 0;
    /** Tells the host the normalised value of an entry. */
    virtual void reportHostValue (int index, float normalised) = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HostParameterTable)
};

/** A table over a parameter list that holds its entries weakly; what the host is told goes
    through the two hooks. */
class ParameterListHostTable : public HostParameterTable
{
public:
    explicit ParameterListHostTable (ParameterList& list);

    int getNumHostParameters() override { return list.getNumParameters(); }
    Parameter* getHostParameter (int index) override { return list.getParameter (index); }
    void appendHostParameter (Parameter* parameter) override { list.addParameter (parameter); }
    void replaceHostParameter (int index, Parameter* parameter) override;
    void reportHostValue (int index, float normalised) override;

protected:
    virtual void hostParameterInfoChanged (int) {}
    virtual void hostValueChanged (int, float) {}

    ParameterList& list;
};

/** One of the 64 host automation slots: while it has no connection the host sees its placeholder
    parameter; a connection puts the connected parameter itself into the slot. */
class HostModulationSource : public ModulationSource,
                             private ParameterListener
{
public:
    PALLVENOR_XMLABLE_TYPE ("HostModulationSource")

    /** slot: its entry in the host's table, which its identity follows from. */
    HostModulationSource (HostModulationSources& owner, int slot);
    ~HostModulationSource() override;

    /** The same id for the same host slot in every instance and every build, distinct per slot. */
    static juce::Uuid idForSlot (int slotNumber);

    ModulationConnection* createConnection (ModulationTarget* target, int index) override;
    ModulationSourceRenderer* createRenderer() override { return nullptr; }
    /** One slot stands for one parameter at a time. */
    bool refusesNewConnections() const override { return hasConnections(); }
    bool canBeDeleted() override { return false; }

    void connectionAdded (ModulationConnection* connection) override;
    void connectionRemoved (ModulationConnection* connection) override;

    /** The connected parameter's name, or "--" while the slot is free. */
    juce::String getName() const override;
    juce::String getIconName() override { return "automation"; }

    int getSlot() const noexcept { return slot; }
    SimpleParameter& getPlaceholder() noexcept { return parameter; }
    float getTargetValue() const noexcept { return targetValue; }
    juce::String getTargetValueText() const { return targetValueText; }
    juce::String getTargetName() const { return targetName; }

private:
    friend class HostModulationConnection;

    void parameterChanged (Parameter* changed, juce::UndoManager* history) override;
    HostParameterTable* getTable() const { return table.get(); }
    /** Puts p into the slot, if the table still has it. */
    void putIntoSlot (Parameter* p);

    SimpleParameter parameter;
    juce::String targetValueText, targetName;
    float targetValue = 0.0f;
    const int slot;
    // Its own reference: the source outlives the list's derived part while the list deletes it.
    juce::WeakReference<HostParameterTable> table;
};

/** The link from a host slot to one parameter: every change of the parameter is reported to the
    host under the slot. It adds nothing to the parameter's per-block modulation. */
class HostModulationConnection : public ModulationConnection
{
public:
    HostModulationConnection (HostModulationSource* source, Parameter* target);

    void targetValueChanged (ModulationTarget& target) override;
};

/** The 64 host automation sources, appended to the host's table when the list is built. The list
    is never stored: it is the same every time, and stored connections find their source by id. */
class HostModulationSources : public OwnedModulationSourceList
{
public:
    PALLVENOR_XMLABLE_TYPE ("HostModulationSources")

    static constexpr int numSources = 64;

    explicit HostModulationSources (HostParameterTable& table);
    ~HostModulationSources() override;

    HostParameterTable* getTable() const { return table.get(); }
    int getFirstSlot() const noexcept { return firstSlot; }
    HostModulationSource* getHostSource (int index) const;

    /** Only the list makes its sources. */
    ModulationSource* createItem (const juce::XmlElement* xml) override;
    ModulationSource* createSourceFromXml (const juce::XmlElement&, juce::UndoManager*) override { return nullptr; }
    ModulationSource* createSource (int, ModulationTarget*, juce::Component*) override { return nullptr; }
    /** The fixed sources are never replaced by stored ones. */
    void readXmlContent (const juce::XmlElement&, int, juce::UndoManager*) override {}

    juce::String getName() const override { return "host automation"; }

private:
    juce::WeakReference<HostParameterTable> table;
    const int firstSlot;
};
} // namespace pallvenor
