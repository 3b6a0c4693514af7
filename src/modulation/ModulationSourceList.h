#pragma once

#include "modulation/ModulationSource.h"
#include "object/IconSource.h"

namespace pallvenor
{
class ModulationTarget;

/** What a target sees of a list that offers sources: count, lookup, menu items and creation of a
    source from XML. */
class ModulationSourceList : public ModulationSourceProvider,
                             public virtual IconSource,
                             public virtual NamedObject
{
public:
    ModulationSourceList() = default;
    ~ModulationSourceList() override;

    virtual int getNumSources() const = 0;
    /** Last source first; null when none has that id. */
    virtual ModulationSource* findById (const juce::String& idText) const;
    virtual ModulationSource* getSource (int index) const = 0;
    virtual void sourceBound (ModulationSource*) {}
    virtual void connectionBound (ModulationConnection*) {}
    /** One item per source, id (providerIndex + 1) * 100 + source index: a source already
        connected to the target becomes a sub-menu with "remove connection", one the target's list
        refuses is disabled. */
    virtual void addSourceMenuItems (juce::PopupMenu& menu, int providerIndex, ModulationTarget* target, int targetIndex);
    /** A new source read from element and added to the list; null in the base. */
    virtual ModulationSource* createSourceFromXml (const juce::XmlElement& element, juce::UndoManager* history);

    /** Every source, in index order. */
    juce::Array<ModulationSource*> getModulationSourceArray() override;
    juce::String getIconName() override { return "star"; }

    juce::String getName() const override { return listName; }
    void setListName (const juce::String& newName) { listName = newName; }

protected:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationSourceList)

private:
    juce::String listName;
};

/** Creates sources for the "create new source" part of a modulation menu. */
class ModulationSourceFactory
{
public:
    virtual ~ModulationSourceFactory() = default;
    virtual ModulationSource* createSource (int index, ModulationTarget* target, juce::Component* component) = 0;
    virtual juce::String getName() const = 0;
    virtual juce::String getIconName() const { return getName(); }
};

/** The base of the lists that own their sources: an owning list of sources with its own mute/solo
    set, a source list, and a factory of new sources of its kind. */
class OwnedModulationSourceList : public XmlAbleList<ModulationSource>,
                                  public ModulationSourceList,
                                  public ModulationSourceFactory
{
public:
    OwnedModulationSourceList();
    ~OwnedModulationSourceList() override;

    int getNumSources() const override { return items.size(); }
    ModulationSource* getSource (int index) const override;
    /** Made and added from the element by the list's item maker; subclasses check the tag first. */
    ModulationSource* createSourceFromXml (const juce::XmlElement& element, juce::UndoManager* history) override;
    /** A new source without XML, appended through the history found from component. */
    ModulationSource* createSource (int index, ModulationTarget* target, juce::Component* component) override;

    /** Subclasses make their own source type; xml may be null. Null in the base. */
    ModulationSource* createItem (const juce::XmlElement* xml) override;

    /** Sources are read from the element's children (after the current ones are deleted, with undo
        through a history), in document order. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

    void prepareToPlay (double sampleRate, int blockSize);
    void releaseResources();

    void insertItem (ListItem* item, int index) override;
    void removeItem (ListItem* item) override;

    /** The right-click menu of a row: "remove" (1) while the source can be deleted. */
    juce::PopupMenu createRowMenu (int row);
    /** Acts on the row menu's result: removes the source and its connections undoably, in the
        history found from the clicked component (nothing without one). */
    void handleRowMenuResult (ModulationSource* source, int result, juce::Component* clicked);

    /** A right click on a source's row opens its row menu. */
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemDoubleClicked (int, const juce::MouseEvent&) override {}

    MuteSoloSet& getMuteSoloSet() noexcept { return muteSoloSet; }

    juce::String getName() const override { return ModulationSourceList::getName(); }
    juce::String getIconName() const override { return ModulationSourceFactory::getIconName(); }
    juce::String getIconName() override { return "star"; }

private:
    MuteSoloSet muteSoloSet;
    double sampleRate = 0.0;
    int blockSize = 0;
};
} // namespace pallvenor
