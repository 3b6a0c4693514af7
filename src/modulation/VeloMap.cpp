/*
 * Turns a node curve, a drawn map or constant ones into a lookup table, kept in two buffers so
 * that one can be read while the other is rebuilt. Edits of the loop, edits of the drawn map and
 * mode changes all end in refresh(), which publishes a new table before it tells the clients.
 * Presets and their undo steps pass through createXml() and readXml(). Clients hold their map
 * weakly and enter themselves in its client list, while shared maps belong to a singleton.
 */
#include "modulation/VeloMap.h"

#include "object/StoredNumbers.h"
#include "object/XmlHelpers.h"
#include "parameters/ParameterText.h"

#include <algorithm>
#include <thread>
#include <cmath>

namespace pallvenor
{
namespace
{
VeloMap::EditorMaker editorMaker = nullptr;

/** The shared maps, kept until shutdown. */
class SharedVeloMaps : public juce::DeletedAtShutdown
{
public:
    SharedVeloMaps() = default;
    // Resets the singleton pointer, so getInstanceWithoutCreating() answers null afterwards
    // instead of a deleted object.
    ~SharedVeloMaps() override { clearSingletonInstance(); }

    juce::OwnedArray<VeloMap> maps;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (SharedVeloMaps)
};

JUCE_IMPLEMENT_SINGLETON (SharedVeloMaps)

/** The map's whole state swapped as one undoable step. */
class VeloMapStateChange : public juce::UndoableAction
{
public:
    // The old state is captured here, so the action must be built before the new state is read.
    // The new state is copied because the action can outlive the caller's element.
    VeloMapStateChange (VeloMap& m, const juce::XmlElement& newState)
        : map (&m), before (m.createXml (1)), after (std::make_unique<juce::XmlElement> (newState))
    {
    }

    bool perform() override { return apply (*after); }
    bool undo() override { return apply (*before); }

private:
    bool apply (const juce::XmlElement& state)
    {
        // The undo history can outlive the map; the weak reference then gives null and the step
        // reports failure.
        auto* m = map.get();

        if (m == nullptr)
            return false;

        m->readXml (&state);
        return true;
    }

    juce::WeakReference<VeloMap> map;
    std::unique_ptr<juce::XmlElement> before, after;
};
} // namespace

//==============================================================================
VeloMapClient::~VeloMapClient()
{
    if (auto* m = map.get())
        m->clients.removeAllInstancesOf (this);
}

void VeloMapClient::mapChanged (VeloMap* m)
{
    // Running backwards with the range-checked operator[] lets a listener remove itself during the
    // call: an index past the end gives null and is skipped.
    for (int i = clientListeners.size(); --i >= 0;)
        if (auto* l = clientListeners[i])
            l->clientMapChanged (this, m);
}

void VeloMapClient::setMap (VeloMap* m)
{
    if (m == map.get())
        return;

    // Must come before the reference is reassigned, or the old map would keep this client in its
    // list.
    if (auto* current = map.get())
        current->clients.removeAllInstancesOf (this);

    map = m;

    if (m != nullptr)
        m->clients.add (this);

    // Called last, so listeners already find the new map in getMap() and this client in its list.
    mapChanged (m);
    sendChangeMessage();
}

VeloMap* VeloMapClient::getMap() const
{
    return map.get();
}

void VeloMapClient::selectMap (int index)
{
    // The first map made gets index 0, so selectMap (0) works from the start, while selectMap (3)
    // still selects nothing and keeps the old index.
    if (VeloMap::getNumSharedMaps() == 0)
        VeloMap::createNamedMap ("default map");

    if (auto* m = VeloMap::getSharedMap (index))
    {
        setMap (m);
        selectedIndex = index;
    }
}

//==============================================================================
VeloMap::VeloMap (const juce::String& name, int points, double x0)
    : SimpleNamableObject (name),
      drawn (points),
      lastIndex ((float) (drawn.getNumSteps() - 1)),
      tableSize (drawn.getNumSteps())
{
    // Both buffers are allocated once here, which is what lets update() run without allocating.
    // The zeros matter because curve mode copies the published table before drawing over it.
    for (auto& t : tables)
    {
        t = std::make_unique<double[]> ((size_t) tableSize);
        std::fill (t.get(), t.get() + tableSize, 0.0);
    }

    // The argument is squared, so it can't yield a negative power: 2 gives 4 and -2 gives 4 as
    // well. Infinity and NaN give 1, a straight line.
    exponent = std::isfinite (x0) ? x0 * x0 : 1.0;

    {
        juce::Array<double> initial;
        initial.ensureStorageAllocated (tableSize);

        // Entry i is (i / (n - 1)) to the power of the exponent: with 5 entries and exponent 4,
        // entry 2 is 0.5^4 = 0.0625. A single entry is set to 1 to avoid dividing by zero.
        for (int i = 0; i < tableSize; ++i)
            initial.add (tableSize > 1 ? std::pow ((double) i / (tableSize - 1), exponent) : 1.0);

        drawn.setValues (initial.begin(), initial.size());
    }

    drawn.addChangeListener (this);

    // both ends pinned: the curve always runs from the first to the last table entry
    for (const auto& [position, value] : { std::pair { 0.0, 1.0f }, std::pair { 1.0, 0.0f } })
    {
        auto* node = loop.createItem (nullptr);
        node->setPositionRange (position, position);
        node->setPosition (position, true);
        node->setValue (value);
        node->setFixed();

        if (! node->moveToList (&loop, -1, nullptr))
            delete node;
    }

    loop.growable = false;
    // Registered once both end nodes are in place, so adding them triggers no rebuild; the
    // refresh() below makes the first table.
    loop.addLoopListener (this);

    presets.setPresetSource (this);
    presets.addListener (this);

    mode = Mode::curve;
    refresh();
}

VeloMap::~VeloMap()
{
    // Weak references go null first, so a client asking for its map during the teardown gets null.
    // The listeners are then removed while the members they refer to still exist.
    masterReference.clear();
    presets.removeListener (this);
    presets.setPresetSource (nullptr);
    loop.removeLoopListener (this);
    drawn.removeChangeListener (this);
}

const double* VeloMap::update() noexcept
{
    // The buffers alternate: with 0 published this writes table 1 and publishes 1, and the next
    // call writes table 0. This relies on a single thread doing the rebuilding.
    const int front = published.load();
    double* back = tables[1 - front].get();

    // a reader that took its table before the last publish may still be reading this one: it
    // finishes within its block
    while (readers[1 - front].load() > 0)
        std::this_thread::yield();

    switch (mode)
    {
        case Mode::curve:
            // entries no segment reaches keep what the table held
            std::copy (tables[front].get(), tables[front].get() + tableSize, back);
            // Has to follow the copy: the back buffer otherwise still holds the table from two
            // rebuilds ago wherever no segment draws.
            loop.renderTable (back, tableSize);
            break;

        case Mode::draw:
            drawn.renderToArray (back, tableSize);
            break;

        case Mode::disabled:
            std::fill (back, back + tableSize, 1.0);
            break;
    }

    // The release store pairs with the acquire load in getTable(): a reader that sees the new
    // index also sees the finished values.
    published.store (1 - front, std::memory_order_release);
    return back;
}

void VeloMap::setMode (Mode newMode)
{
    mode = newMode;
    refresh();
}

void VeloMap::setMode (int storedMode)
{
    // Numbers are mapped rather than cast: a stored 7 becomes disabled, whereas a cast would match
    // no case in update() and publish a stale buffer.
    setMode (storedMode == (int) Mode::curve ? Mode::curve
             : storedMode == (int) Mode::draw ? Mode::draw
                                              : Mode::disabled);
}

void VeloMap::refresh()
{
    // The table is published first, so a client that reads it from mapChanged() gets the new
    // values.
    update();
    tellClients();
}

void VeloMap::tellClients()
{
    for (int i = clients.size(); --i >= 0;)
        if (auto* c = clients[i])
            c->mapChanged (this);
}

std::unique_ptr<juce::XmlElement> VeloMap::createXml (int writeMode) const
{
    auto element = std::make_unique<juce::XmlElement> ("velomap");
    setStoredNumber (*element, "x", exponent);
    element->setAttribute ("mode", (int) mode);
    element->setAttribute ("name", getName());
    element->addChildElement (drawn.createXml().release());
    loop.writeXml (*element, writeMode);
    return element;
}

void VeloMap::readXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // A missing or unreadable "x" leaves 0, not the constructor's default. The value doesn't
    // reshape the drawn map, which is restored from its own element.
    exponent = 0.0;

    if (element->hasAttribute ("x"))
        exponent = parametertext::readNumber (element->getStringAttribute ("x")).value_or (0.0);

    // A missing attribute reads as 0, the curve mode. This already rebuilds once from the old
    // nodes and drawing; the reads below bring in the new ones.
    setMode (element->getIntAttribute ("mode", 0));

    if (element->hasAttribute ("name"))
        setName (element->getStringAttribute ("name"));

    drawn.readXml (findChildExact (*element, "drawablemap"));
    // the loop tells its listeners, this map among them, once its nodes are in place
    loop.readXml (*element, readmode::hostState, nullptr);
    sendChangeMessage();
}

//==============================================================================
VeloMap* VeloMap::createNamedMap (const juce::String& name)
{
    auto* shared = SharedVeloMaps::getInstance();
    // The list owns the map; the returned pointer stays valid until clearSharedMaps() or shutdown.
    return shared->maps.add (new VeloMap (name, defaultPoints, 1.0));
}

int VeloMap::getNumSharedMaps()
{
    auto* shared = SharedVeloMaps::getInstanceWithoutCreating();
    return shared != nullptr ? shared->maps.size() : 0;
}

VeloMap* VeloMap::getSharedMap (int index)
{
    auto* shared = SharedVeloMaps::getInstanceWithoutCreating();
    return shared != nullptr ? shared->maps[index] : nullptr;
}

void VeloMap::clearSharedMaps()
{
    // Clients of a deleted map get null from getMap() afterwards, without a mapChanged() call.
    SharedVeloMaps::deleteInstance();
}

void VeloMap::setEditorMaker (EditorMaker maker) noexcept
{
    editorMaker = maker;
}

juce::Component* VeloMap::createContextEditor()
{
    return editorMaker != nullptr ? editorMaker (*this) : nullptr;
}

//==============================================================================
void VeloMap::loopChanged()
{
    refresh();
}

void VeloMap::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &drawn)
        refresh();
}

void VeloMap::presetChosen (PresetListBase*, const juce::XmlElement& element, juce::UndoManager* undoManager, int)
{
    // The undo manager takes ownership of the action and runs its perform(), which reads the
    // element, so both branches load the same state.
    if (undoManager != nullptr)
        undoManager->perform (new VeloMapStateChange (*this, element));
    else
        readXml (&element);
}

Preset* VeloMap::createPreset (PresetListBase*, int)
{
    auto element = createXml (1);
    // the element's tag alone is not the list's name: without this the list refuses its own files
    element->setAttribute ("typename", presets.getName());
    return new Preset (*element);
}

} // namespace pallvenor
