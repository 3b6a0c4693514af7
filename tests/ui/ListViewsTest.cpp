/*
 * Drives list views through filters, selections, clicks and key presses, then reads back which
 * items are shown, how many row components exist and where the view is scrolled. A change to a
 * selection or a filter is followed by pumpMessages before its effect is checked, because the
 * views catch up while messages run. Lists and filters are declared before the views that point at
 * them, so they are destroyed after them, except in the tests that drop them early on purpose.
 */
#include "DragTestSupport.h"
#include "UiTestSupport.h"
#include "object/AudioItemTestSupport.h"

#include "ui/AudioItemComp.h"
#include "ui/AudioItemEditor.h"
#include "ui/ListCompViewPort.h"
#include "ui/SearchBox.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
// Adds the items one by one. In a list that starts empty, the number in a name equals the item's
// index, which the tests rely on.
CountingItemList& numbered (CountingItemList& list, int count, const juce::String& prefix = "item ")
{
    for (int i = 0; i < count; ++i)
        addItem (list, prefix + juce::String (i));

    return list;
}

/** A long list made the way a stored state makes it: read at once, not item by item. */
CountingItemList& readNumbered (CountingItemList& list, int count)
{
    // A one-item list is written out first, so the stored form comes from the list's own writer
    // and its item element can serve as the template.
    CountingItemList one;
    auto* model = addItem (one, "model");
    juce::XmlElement holder ("state");
    one.writeXml (holder, readmode::hostState);
    auto* stored = holder.getFirstChildElement();
    const auto itemTag = model->getXmlTagName();
    std::unique_ptr<juce::XmlElement> itemElement;

    // Has to be a copy: the element found belongs to stored and is deleted with the other children
    // below.
    if (auto* found = stored->getChildByName (itemTag))
        itemElement = std::make_unique<juce::XmlElement> (*found);

    EXPECT_NE (itemElement, nullptr);
    stored->deleteAllChildElements();

    // EXPECT_NE does not leave the function, so the loop itself must guard against a missing
    // template.
    for (int i = 0; i < count && itemElement != nullptr; ++i)
    {
        // The parent element takes ownership in addChildElement, so e is not deleted here.
        auto* e = new juce::XmlElement (*itemElement);
        e->setAttribute ("name", "item " + juce::String (i));
        // Each copy would otherwise carry the id of the one model item.
        e->removeAttribute ("id");
        stored->addChildElement (e);
    }

    list.readXml (holder, readmode::hostState, nullptr);
    EXPECT_EQ (list.getNumItems(), count);
    return list;
}

/** Scrolls the view so that the content's pixel y is at its top. */
void scrollTo (ListCompViewPort& view, int y)
{
    // The scroll position is a fraction of the range. Half a pixel is added so that rounding in
    // the division can't land on y - 1: y 2400 in a range of 9760 gives 2400.5 / 9760. At the end
    // of the range the sum would pass 1.0, hence the cap.
    view.setScrollY (juce::jmin (1.0, ((double) y + 0.5) / (double) view.getScrollRangeY()));
}

// Calls the filter's listener method directly with a temporary editor, so neither a window nor
// keyboard focus is needed.
void setFilterText (ItemNameFilter& filter, const juce::String& text)
{
    juce::TextEditor editor;
    editor.setText (text, false);
    filter.textEditorTextChanged (editor);
    pumpMessages (20);
}

// Joins the names in the order shown. It goes by shown items, not live rows, so items scrolled out
// of view are included.
juce::String shownNames (ListComp& comp)
{
    juce::StringArray names;

    for (int i = 0; i < comp.getNumShownItems(); ++i)
        names.add (comp.getListView()->getItem (i)->getName());

    return names.joinIntoString (",");
}

/** An editor window holding a search box over a list view, driven through its peer. */
struct SearchScene
{
    // The filter is connected at both ends: the search box reports its text to it, and the list
    // component asks it what to show. The 24 pixel box and the 240 pixel view fill the host's 264.
    explicit SearchScene (const juce::StringArray& names) : view (&list)
    {
        addItems (list, names);
        view.getListComp()->addFilter (&filter);
        search.addTextListener (&filter);
        host.setSize (300, 264);
        host.addAndMakeVisible (search);
        host.addAndMakeVisible (view);
        search.setBounds (0, 0, 300, 24);
        view.setBounds (0, 24, 300, 240);
        desk = std::make_unique<DesktopContainer> (host);
    }

    // The desk was built around the host, so it goes while the host and its children are still
    // whole.
    ~SearchScene() { desk.reset(); }

    // The peer passes keys to whatever has the keyboard focus, so click into the text field before
    // calling this.
    void type (const juce::String& text)
    {
        for (auto c : text)
            host.getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));

        pumpMessages (50);
    }

    // Order matters: members are destroyed from the last to the first, so the view and the search
    // box go before the filter, list and host they are tied to.
    CountingItemList list;
    ItemNameFilter filter;
    EditorHost host;
    SearchBox search;
    ListCompViewPort view;
    std::unique_ptr<DesktopContainer> desk;
};
} // namespace

TEST (ListViews, ALongListHasRowsOnlyForTheViewWhileItScrollsAndFilters)
{
    CountingItemList list;
    readNumbered (list, 10000);
    ItemNameFilter filter;
    ListCompViewPort view (&list);
    view.setSize (300, 240);
    auto* comp = view.getListComp();
    comp->addFilter (&filter);

    // With rows 24 high, for example, 240 / 24 gives 10 rows in view and a limit of 13 live ones.
    // The 3 spare leave room for rows cut by the view's edges.
    const int rowsInView = 240 / comp->getRowExtent();
    EXPECT_EQ (comp->getHeight(), 10000 * comp->getRowExtent());
    EXPECT_LE (comp->getNumLiveRows(), rowsInView + 3);
    ASSERT_NE (comp->getRow (0), nullptr);

    // Jumps far forwards and backwards, so hardly a row can be carried over. For target 17 the
    // dropped row's index is -3, which getRow must answer with null too.
    for (int target : { 5000, 9990, 17, 2500 })
    {
        scrollTo (view, target * comp->getRowExtent());
        EXPECT_LE (comp->getNumLiveRows(), rowsInView + 3) << target;
        auto* row = dynamic_cast<AudioItemComp*> (comp->getRow (target));
        ASSERT_NE (row, nullptr) << target;
        EXPECT_EQ (row->getItem()->getName(), "item " + juce::String (target));
        EXPECT_EQ (row->getY(), target * comp->getRowExtent());
        EXPECT_EQ (comp->getRow (target - 20), nullptr) << "rows far out of view are dropped";
    }

    // "item 99", "item 990" to "item 999" and "item 9900" to "item 9999"
    setFilterText (filter, "item 99");
    EXPECT_EQ (comp->getNumShownItems(), 111);
    EXPECT_EQ (comp->getHeight(), 111 * comp->getRowExtent());
    EXPECT_LE (comp->getNumLiveRows(), rowsInView + 3);

    // The content grows back to full height, but the rows must stay limited to the view.
    setFilterText (filter, "");
    EXPECT_EQ (comp->getNumShownItems(), 10000);
    EXPECT_LE (comp->getNumLiveRows(), rowsInView + 3);
}

TEST (ListViews, TheSelectionScrollsJustIntoView)
{
    CountingItemList list;
    numbered (list, 20);
    ItemNameFilter filter;
    ListCompViewPort view (&list);
    view.setSize (300, 120);
    auto* comp = view.getListComp();
    comp->addFilter (&filter);
    const int e = comp->getRowExtent();

    struct Case
    {
        const char* what;
        int selected;
        int viewY;
    };

    // The cases run in order on one view, each starting from the offset the last one left. Row 10
    // ends at 11 * e, so its end meets the bottom of the 120 pixel view at 11 * e - 120. With e at
    // 24 the offsets would be 144, 144, 48 and 360.
    const Case cases[] = {
        { "an item below the view brings its end to the bottom", 10, 11 * e - 120 },
        { "an item inside the view does not scroll", 8, 11 * e - 120 },
        { "an item above the view brings its start to the top", 2, 2 * e },
        { "the last item", 19, 20 * e - 120 },
    };

    for (const auto& c : cases)
    {
        list.getSelection().selectOnly (list.getItem (c.selected));
        pumpMessages (20);
        EXPECT_EQ (view.getScrollOffsetY(), c.viewY) << c.what;
    }

    // Keeps "item 1" and "item 10" to "item 19", 11 rows in all, with item 19 as the last.
    setFilterText (filter, "item 1");
    scrollTo (view, 0);
    list.getSelection().selectOnly (list.getItem (19));
    pumpMessages (20);
    EXPECT_EQ (view.getScrollOffsetY(), 0) << "a filtered list does not follow the selection";
    // With the filter on, the extent is 0 to 1 and not the place of item 19's row.
    EXPECT_EQ (comp->getSelectionExtent(), juce::Range<int> (0, 1));
}

TEST (ListViews, ArrowKeysWalkALongListAndTheViewFollows)
{
    PALLVENOR_NEEDS_DISPLAY();
    CountingItemList list;
    numbered (list, 300);
    EditorHost host;
    ListCompViewPort view (&list);
    host.addAndMakeVisible (view);
    view.setBounds (0, 0, 300, 200);
    DesktopContainer desk (host);
    auto* comp = view.getListComp();

    // The click selects row 0 and also gives it the keyboard focus, without which the arrow keys
    // would not reach the list.
    desk.mouse->click (desk.centreOf (*comp->getRow (0)));
    pumpMessages (20);
    ASSERT_EQ (list.getSelection().getItemArray().getLast(), list.getItem (0));

    // Messages run after each key so that selection, focus and scrolling have settled before the
    // next one.
    for (int i = 0; i < 40; ++i)
    {
        host.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        pumpMessages (5);
    }

    EXPECT_EQ (list.getSelection().getItemArray().getLast(), list.getItem (40));
    auto* row = comp->getRow (40);
    ASSERT_NE (row, nullptr) << "the current row is in view";
    EXPECT_TRUE (row->hasKeyboardFocus (true));
    // Walking down keeps the current row's end at the bottom of the view, and row 40 ends at 41
    // rows' height.
    EXPECT_EQ (view.getScrollOffsetY(), 41 * comp->getRowExtent() - view.getVisibleExtent());
    EXPECT_LE (comp->getNumLiveRows(), 200 / comp->getRowExtent() + 3);

    host.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
    pumpMessages (20);
    EXPECT_EQ (list.getSelection().getItemArray().getLast(), list.getItem (39));
}

TEST (ListViews, RebuildsKeepRowsWhileWhatIsShownStaysTheSame)
{
    CountingItemList list;
    addItems (list, { "alpha", "beta", "gamma" });
    ItemNameFilter filter;
    // Used without a viewport. The height of 10 does not limit the rows: all three are live at the
    // end of the test.
    ListComp comp (&list);
    comp.setSize (200, 10);
    comp.addFilter (&filter);
    EXPECT_EQ (shownNames (comp), "alpha,beta,gamma");
    EXPECT_EQ (comp.getRow (0)->getY(), 0) << "item 0 on top";

    // The pointer is kept to compare identity: an equal-looking new row would fail the checks
    // below. All three names contain "a", so the filter hides nothing.
    auto* first = comp.getRow (0);
    setFilterText (filter, "a");
    EXPECT_EQ (comp.getRow (0), first) << "a filter that hides nothing recreates no row";

    // The filter "a" is still on, and "bet" no longer contains it. Row 0 is "alpha", which passes
    // before and after.
    list.getAudioItem (1)->setName ("bet");
    pumpMessages (20);
    EXPECT_EQ (comp.getRow (0), first) << "a rename recreates no row";

    setFilterText (filter, "zzz");
    EXPECT_EQ (comp.getNumShownItems(), 0);
    EXPECT_EQ (comp.getNumLiveRows(), 0);
    EXPECT_EQ (comp.getHeight(), 0);

    setFilterText (filter, "");
    EXPECT_EQ (shownNames (comp), "alpha,bet,gamma");
    EXPECT_EQ (comp.getNumLiveRows(), 3);
}

TEST (ListViews, TheSearchBoxFiltersAsTheUserTypesAndItsButtonClearsIt)
{
    PALLVENOR_NEEDS_DISPLAY();
    SearchScene scene ({ "kick", "snare", "hat", "kick 2" });
    auto* comp = scene.view.getListComp();

    EXPECT_EQ (scene.search.getClearButton().getComponentID(), "FilterClearButton");
    EXPECT_EQ (scene.search.getTextField().getTextToShowWhenEmpty(), "search");

    scene.desk->mouse->click (scene.desk->centreOf (scene.search.getTextField()));
    pumpMessages (20);
    ASSERT_TRUE (scene.search.getTextField().hasKeyboardFocus (false));
    scene.type ("KI");
    EXPECT_EQ (shownNames (*comp), "kick,kick 2") << "found ignoring case";
    EXPECT_EQ (comp->getNumLiveRows(), 2);

    // Typing appends, so the field now holds "KIx".
    scene.type ("x");
    EXPECT_EQ (comp->getNumShownItems(), 0) << "a text no item has leaves no rows";
    EXPECT_EQ (comp->getNumLiveRows(), 0);

    scene.desk->mouse->click (scene.desk->centreOf (scene.search.getClearButton()));
    pumpMessages (50);
    EXPECT_EQ (scene.search.getTextField().getText(), "");
    EXPECT_EQ (shownNames (*comp), "kick,snare,hat,kick 2") << "clearing shows every row again";
}

TEST (ListViews, FiltersAndListsThatGoFirstLeaveTheListViewSafe)
{
    auto list = std::make_unique<CountingItemList>();
    addItems (*list, { "a", "b" });
    auto filter = std::make_unique<ItemNameFilter>();
    ListCompViewPort view (list.get());
    view.setSize (200, 100);
    auto* comp = view.getListComp();
    comp->addFilter (filter.get());

    // The filter is destroyed without being removed from the component, which must then stop
    // asking it.
    filter.reset();
    comp->rebuild();
    EXPECT_EQ (comp->getNumShownItems(), 2) << "a filter that went filters no more";

    list.reset();
    pumpMessages (20);
    comp->rebuild();
    EXPECT_EQ (comp->getNumShownItems(), 0) << "a list that went shows nothing";
    EXPECT_EQ (comp->getNumLiveRows(), 0);
    // There is no result to compare here: scrolling and painting without a list only have to
    // return.
    view.scrollToSelection();
    (void) paintedImage (view);
}

namespace
{
/** An item that hands back the editor it was given when that editor is its own row. */
class ReusingItem : public CountingAudioItem
{
public:
    using CountingAudioItem::CountingAudioItem;

    // Only a row made for this very item is handed back. A row of another item, or null, leads to
    // a new one, which made counts.
    juce::Component* getItemEditor (juce::Component* current) override
    {
        if (auto* row = dynamic_cast<AudioItemComp*> (current); row != nullptr && row->getItem() == this)
            return current;

        ++made;
        return new AudioItemComp (*this);
    }

    int made = 0;
};
} // namespace

TEST (ListViews, TheItemEditorShowsTheLastSelectedItem)
{
    CountingItemList list;
    auto* a = new ReusingItem ("a");
    auto* b = new ReusingItem ("b");
    a->moveToList (&list, -1, nullptr);
    b->moveToList (&list, -1, nullptr);

    AudioItemListEditorComp holder (&list);
    holder.setSize (200, 24);
    EXPECT_EQ (holder.getShownItem(), nullptr);

    // Selected against list order: a comes first in the list but was selected last, so the two
    // orders can't be confused.
    list.getSelection().addToSelection (b);
    list.getSelection().addToSelection (a);
    pumpMessages (20);
    EXPECT_EQ (holder.getShownItem(), a) << "the item selected last";
    auto* editor = dynamic_cast<AudioItemComp*> (holder.getEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getItem(), a);
    EXPECT_TRUE (editor->isVisible());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 200, 24));
    EXPECT_EQ (editor->getListView(), &list) << "a row shown as editor works with the holder's list";

    list.getSelection().deselectAll();
    pumpMessages (20);
    EXPECT_EQ (holder.getShownItem(), nullptr);
    EXPECT_FALSE (editor->isVisible()) << "hidden, still owned";
    EXPECT_EQ (holder.getEditor(), editor);

    list.getSelection().selectOnly (a);
    pumpMessages (20);
    EXPECT_EQ (holder.getEditor(), editor) << "an editor the item gives again is kept";
    EXPECT_EQ (a->made, 1);

    // b is offered a's row, refuses it and makes its own. The editor is therefore fetched from the
    // holder again and the old pointer is no longer used.
    list.getSelection().selectOnly (b);
    pumpMessages (20);
    EXPECT_EQ (dynamic_cast<AudioItemComp*> (holder.getEditor())->getItem(), b);
}

TEST (ListViews, TheItemEditorOutlivesItsList)
{
    auto list = std::make_unique<CountingItemList>();
    addItems (*list, { "a" });
    AudioItemListEditorComp holder (list.get());
    holder.setSize (100, 24);
    list->getSelection().selectOnly (list->getItem (0));
    pumpMessages (20);
    ASSERT_NE (holder.getShownItem(), nullptr);

    // No messages run between the two calls, so rebuild has to notice the missing list by itself.
    list.reset();
    holder.rebuild();
    EXPECT_EQ (holder.getShownItem(), nullptr);
    (void) paintedImage (holder);
}

TEST (ListViews, TheClearAndAddButtonsOfAListAreOneUndoStepEach)
{
    CountingItemList list;
    addItems (list, { "a", "b", "c" });
    // The list is never handed an undo history. The steps turn up in that of the host in which the
    // buttons sit.
    EditorHost host;
    juce::TextButton clear ("clear"), add ("add");
    host.addAndMakeVisible (clear);
    host.addAndMakeVisible (add);
    clear.addListener (&list.getClearButtonListener());
    add.addListener (&list.getAddButtonListener());

    // triggerClick only posts the click, so nothing has happened until messages run.
    clear.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (list.getNumItems(), 0);
    EXPECT_EQ (host.history.getUndoDescription(), "clear list");
    // A single undo brings back all three items, so clearing was one step and not three.
    ASSERT_TRUE (host.history.undo());
    EXPECT_EQ (itemNames (list), "a,b,c");

    add.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (itemNames (list), "a,b,c,new");
    EXPECT_EQ (host.history.getUndoDescription(), "add item");

    // Buttons keep plain pointers to their listeners, so the links are cut before the list goes.
    clear.removeListener (&list.getClearButtonListener());
    add.removeListener (&list.getAddButtonListener());
}
