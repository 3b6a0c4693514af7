/*
 * Checks which drags a target accepts, what the drag state holds during a drag, and how targets
 * find their container and their drop zones. The drag state is a single object reached through
 * static functions of AudioDragAndDropContainer, so it outlives each test. Tests that fill it
 * therefore reset it first and again at the end, as it is given pointers to their local objects.
 * Most drags are not real ones: the tests call the targets' callbacks directly with made-up
 * SourceDetails.
 */
#include "DragTestSupport.h"

#include "object/TaggedItems.h"
#include "ui/TarvilLook.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// The smallest object that can be dragged: an icon name is all the drag image needs from it.
struct Icon : DraggableObject
{
    explicit Icon (const juce::String& n) : name (n) {}
    juce::String getIconName() override { return name; }
    juce::String name;
};

SourceDetails detailsFor (const juce::String& description)
{
    // The description is what varies between the tests. The drag state itself serves as the source
    // component, and the position is left at the origin.
    return SourceDetails (description, &AudioDragAndDropContainer::getDragState(), {});
}
} // namespace

TEST (DragState, InterestFollowsTheDescriptionTable)
{
    struct Case
    {
        const char* description;
        bool stateAnswer, treeItems, chainElements, expected;
    };

    // Each of the first three descriptions comes twice: with only its own flag set, and with its
    // own flag off and the other two on. This shows that it asks that flag and no other. The
    // remaining rows have every flag on and are still refused; the last one shows that case
    // counts.
    const Case cases[] = {
        { "vexodndsource", true, false, false, true },   { "vexodndsource", false, true, true, false },
        { "tarviltreeitem", false, true, false, true },   { "tarviltreeitem", true, false, true, false },
        { "pluginchainelement", false, false, true, true }, { "pluginchainelement", true, true, false, false },
        { "vexodndobject", true, true, true, false },     { "browserfiles", true, true, true, false },
        { "", true, true, true, false },                  { "VEXODNDSOURCE", true, true, true, false },
    };

    for (const auto& c : cases)
    {
        TestTarget target;
        target.answer = c.stateAnswer;
        target.treeItems = c.treeItems;
        target.chainElements = c.chainElements;
        EXPECT_EQ (target.isInterestedInDragSource (detailsFor (c.description)), c.expected) << c.description;
    }
}

TEST (DragState, ATagHandlerTargetAsksTheHandlerByDefault)
{
    struct HandlerTarget : juce::Component, DrovankDragAndDropTarget, TaggedItemHandler
    {
        HandlerTarget() : DrovankDragAndDropTarget (static_cast<juce::Component&> (*this)) {}
        // Accepts by category alone, so the two items below differ in just the property that
        // decides.
        bool acceptsTaggedItem (const TaggedItemBase& tag) override { return tag.getTagCategory() == "preset"; }
        void receiveTaggedItems (const juce::Array<TaggedItemBase*>&) override {}
    } target;

    // The same target without a TaggedItemHandler: it has nobody to ask, and its default answer is
    // no.
    struct Plain : juce::Component, DrovankDragAndDropTarget
    {
        Plain() : DrovankDragAndDropTarget (static_cast<juce::Component&> (*this)) {}
    } plain;

    SimpleTaggedItem preset ("preset", "/tmp/a.xml", "a"), other ("band", "x");
    AudioDragAndDropContainer::resetDragState();
    AudioDragAndDropContainer::addDraggedItem (&other);
    // Only the "band" item is in the drag so far, and the handler turns it down.
    EXPECT_FALSE (target.isInterestedInDragSource (detailsFor ("vexodndsource")));

    AudioDragAndDropContainer::addDraggedItem (&preset);
    // The refused item is still part of the drag: one acceptable tag among several is enough.
    EXPECT_TRUE (target.isInterestedInDragSource (detailsFor ("vexodndsource")));
    EXPECT_FALSE (plain.isInterestedInDragSource (detailsFor ("vexodndsource")));
    AudioDragAndDropContainer::resetDragState();
}

TEST (DragState, TagsAreFoundByNameIgnoringCaseLastAddedFirst)
{
    SimpleTaggedItem first ("Index", "3"), second ("index", "7"), text ("name", "abc");
    AudioDragAndDropContainer::resetDragState();

    EXPECT_FALSE (AudioDragAndDropContainer::isDraggedItem ("index"));
    // A missing tag gives 0, the same as a tag whose value is "0". Callers that must tell the two
    // apart have to ask isDraggedItem() first.
    EXPECT_EQ (AudioDragAndDropContainer::indexOfDraggedItem ("index"), 0);

    for (auto* tag : { &first, &second, &text })
        AudioDragAndDropContainer::addDraggedItem (tag);

    EXPECT_TRUE (AudioDragAndDropContainer::isDraggedItem ("INDEX"));
    // Both "Index" and "index" match when case is ignored; the one added last wins, so the answer
    // is 7 and not 3.
    EXPECT_EQ (AudioDragAndDropContainer::describeDraggedItems ("Index"), "7");
    EXPECT_EQ (AudioDragAndDropContainer::indexOfDraggedItem ("index"), 7);
    EXPECT_EQ (AudioDragAndDropContainer::describeDraggedItems ("missing"), "");
    // A null type matches any tag, so the first result is simply the one added last.
    EXPECT_EQ (AudioDragAndDropContainer::getDraggedItemsOfType (nullptr).getFirst(), &text);
    AudioDragAndDropContainer::resetDragState();
}

TEST (DragState, AnObjectDeletedDuringTheDragDropsOutOfIt)
{
    // Held by a pointer so that it can be deleted in the middle of the drag, while the other
    // object lives on.
    auto doomed = std::make_unique<Icon> ("star");
    Icon kept ("star");
    auto& state = AudioDragAndDropContainer::getDragState();
    AudioDragAndDropContainer::resetDragState();
    AudioDragAndDropContainer::addDraggedItem (doomed.get());
    AudioDragAndDropContainer::addDraggedItem (&kept);

    // The deleted object must leave the drag state by itself; nothing here removes it, and a
    // pointer left behind would dangle.
    doomed.reset();

    EXPECT_EQ (state.getDraggedObjects(), juce::Array<DraggableObject*> ({ &kept }));
    EXPECT_EQ (state.getFirstDraggedObject(), &kept);
    EXPECT_EQ (state.getDraggedObjectsOfType<Icon>().size(), 1);
    AudioDragAndDropContainer::resetDragState();
    EXPECT_EQ (state.getFirstDraggedObject(), nullptr);
}

TEST (DragState, DesktopFilesArriveLastFirstInAFreshStateWithTheTargetsHistory)
{
    EditorHost host;
    TestTarget target;
    host.addAndMakeVisible (target);
    target.setBounds (0, 0, 100, 50);

    // Stands for the remains of an earlier internal drag, which must not turn up among the dropped
    // files.
    Icon leftOver ("star");
    auto& state = AudioDragAndDropContainer::getDragState();
    AudioDragAndDropContainer::resetDragState();
    AudioDragAndDropContainer::addDraggedItem (&leftOver);
    state.setModifiers (juce::ModifierKeys::altModifier);

    target.filesDropped ({ "/a", "/b", "/c" }, 12, 34);

    ASSERT_EQ (target.drops.size(), 1u);
    EXPECT_EQ (target.drops[0].position, juce::Point<int> (12, 34));
    // The files are added in the order given but read back with the last one first, as tags are.
    EXPECT_EQ (target.drops[0].files, juce::StringArray ({ "/c", "/b", "/a" }));
    // The leftover icon is gone: the drop begins with an empty state, although the modifiers
    // survive.
    EXPECT_EQ (target.drops[0].objects, 0);
    // The history comes from the host around the target, so the target has to be inside it before
    // the drop.
    EXPECT_EQ (state.getHistory(), &host.history);
    EXPECT_TRUE (state.getModifiers().isAltDown()) << "the modifiers are those of the last internal drag";
    EXPECT_TRUE (target.isInterestedInFileDrag ({ "/a" }));
    AudioDragAndDropContainer::resetDragState();
}

TEST (DragState, ZonesAreFoundLastFirstWithOpenRightAndBottomEdges)
{
    TestTarget target;
    target.setBounds (0, 0, 100, 40);
    // The zones overlap where x is 40 to 49 and y is 0 to 19. The numbers are x, y, width and
    // height, so the second zone ends at x = 100.
    DropZone before ({ 0, 0, 50, 20 }, "drop before"), after ({ 40, 0, 60, 40 }, "drop after");

    auto zoneAt = [&target] (int x, int y) -> juce::String {
        target.itemDragMove (SourceDetails ("vexodndsource", nullptr, { x, y }));
        auto* zone = target.getHoveredZone();
        return zone == nullptr ? "<none>" : zone->name;
    };

    // without zones one unnamed zone follows the owner's size
    EXPECT_EQ (zoneAt (99, 39), "");
    EXPECT_EQ (zoneAt (100, 10), "<none>");
    target.setSize (200, 40);
    EXPECT_EQ (zoneAt (150, 10), "");
    ASSERT_EQ (target.getZones().size(), 1);
    EXPECT_EQ (target.getZones()[0]->bounds, juce::Rectangle<int> (0, 0, 200, 40));

    // Replaces the default zone. The target is 200 by 40 by now, so the misses below lie inside
    // the target but outside both zones.
    target.setZones ({ &before, &after });
    EXPECT_EQ (zoneAt (10, 10), "drop before");
    EXPECT_EQ (zoneAt (45, 10), "drop after") << "the zone added last wins where they overlap";
    EXPECT_EQ (zoneAt (10, 20), "<none>") << "the bottom edge lies outside";
    EXPECT_EQ (zoneAt (100, 10), "<none>") << "the right edge lies outside";

    // Leaving the target has to clear the hovered zone, or it would still count as hovered after
    // the drag has gone elsewhere.
    target.itemDragExit (SourceDetails ("vexodndsource", nullptr, {}));
    EXPECT_EQ (target.getHoveredZone(), nullptr);
}

TEST (DragState, TargetsRegisterWithTheOutermostContainerAndLeaveIt)
{
    TestContainer outer, inner;
    outer.addAndMakeVisible (inner);

    {
        TestTarget target;
        inner.addAndMakeVisible (target);
        // The target's parent is the inner container, but it registers with the outermost one,
        // which has to know the targets of the whole window.
        EXPECT_EQ (target.getContainer(), &outer);
        EXPECT_TRUE (outer.getTargets().contains (&target));
        EXPECT_FALSE (inner.getTargets().contains (&target));

        inner.removeChildComponent (&target);
        EXPECT_EQ (target.getContainer(), nullptr) << "out of the window it hears no drags of it";
        EXPECT_TRUE (outer.getTargets().isEmpty());

        // Coming back registers it again, so membership follows the component hierarchy and is not
        // settled once in the constructor.
        inner.addAndMakeVisible (target);
        EXPECT_TRUE (outer.getTargets().contains (&target));
    }

    EXPECT_TRUE (outer.getTargets().isEmpty()) << "a deleted target unregisters";
    EXPECT_EQ (AudioDragAndDropContainer::findOutermost (&inner), &outer);
    juce::Component loose;
    // A component with no container above it gets null, which callers have to expect.
    EXPECT_EQ (AudioDragAndDropContainer::findOutermost (&loose), nullptr);
}

TEST (DragState, TheDragImageShowsOneIconPerObject)
{
    TestContainer container; // installs the image painter
    Icon a ("star"), b ("star");
    auto& state = AudioDragAndDropContainer::getDragState();
    AudioDragAndDropContainer::resetDragState();
    AudioDragAndDropContainer::addDraggedItem (&a);
    AudioDragAndDropContainer::addDraggedItem (&b);
    // Room for two squares of 24 pixels side by side, one for each object.
    state.setSize (48, 24);

    const auto image = paintedImage (state);
    // Counts the pixels that are more than half opaque in the 24 by 24 square starting at x0.
    auto inkIn = [&image] (int x0) {
        int n = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = x0; x < x0 + 24; ++x)
                n += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        return n;
    };

    // Without this check an empty image would pass the comparison below, as 0 equals 0.
    EXPECT_GT (inkIn (0), 20);
    EXPECT_EQ (inkIn (0), inkIn (24)) << "the same icon in both squares";
    AudioDragAndDropContainer::resetDragState();
}

TEST (DragState, NothingToDragStartsNoDrag)
{
    TestContainer container;
    juce::Component source;
    container.addAndMakeVisible (source);
    AudioDragAndDropContainer::resetDragState();

    // With an empty drag state there is nothing to carry, so both ways to start report false and
    // the container stays idle.
    EXPECT_FALSE (AudioDragAndDropContainer::startDraggingComponent (&source));
    EXPECT_FALSE (AudioDragAndDropContainer::startDraggingObjects (&source, {}, {}));
    EXPECT_FALSE (container.isDragAndDropActive());
}

TEST (DragState, DropZonesPaintOnlyWhileAnInterestingDragRuns)
{
    TestTarget target;
    target.setBounds (0, 0, 100, 20);
    DropZone left ({ 0, 0, 50, 20 }, {}), right ({ 50, 0, 50, 20 }, {});
    target.setZones ({ &left, &right });
    target.paintZones = true;

    auto& look = *TarvilLook::getInstance();
    EXPECT_EQ (paintedImage (target).getPixelAt (25, 10).getAlpha(), 0) << "no drag, no zones";

    // The first flag says that a drag is running, the second that this target is interested in it;
    // zones need both.
    target.setDragFlags (true, false);
    EXPECT_EQ (paintedImage (target).getPixelAt (25, 10).getAlpha(), 0) << "a drag it refuses shows nothing";

    target.setDragFlags (true, true);
    // The point at x = 75 lies in the right zone, so the left one at x = 25 shows the look of a
    // zone that is not hovered.
    target.itemDragMove (SourceDetails ("vexodndsource", nullptr, { 75, 10 }));
    const auto image = paintedImage (target);
    // Both zones are filled with the accent colour, at a third of full opacity normally and at two
    // thirds under the mouse.
    EXPECT_TRUE (closeTo (image.getPixelAt (25, 10), look.accentColour.withAlpha (0.333f)));
    EXPECT_TRUE (closeTo (image.getPixelAt (75, 10), look.accentColour.withAlpha (0.666f))) << "the hovered zone";
}
