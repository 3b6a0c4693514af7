/*
 * Registers small test factories in groups and asks a manager for products by XML element, by
 * position and by menu result. Widget and WidgetFactory carry a marker number from the factory
 * into the product, which lets a test tell who built it. TypenameFactory narrows the XML match to
 * one named factory, and itemsOf flattens a popup menu so its ids and nesting can be compared.
 * Products come back as raw pointers that the tests take into unique_ptr, while factories are
 * handed to the manager with a bare new and not deleted here. MenuSeam handlers stand in for a
 * real menu, so each one installed is cleared again before its test ends.
 */
#include "common/TestSupport.h"
#include "object/XmlAbleFactory.h"
#include "services/MenuSeam.h"

#include <gtest/gtest.h>

#include <vector>

namespace pallvenor
{
namespace
{
// Product whose name and factory name go into the XML. The madeBy marker is not written, so on a
// restored widget it shows which factory rebuilt it, not which one built the original.
struct Widget : XmlAbleFactoryProduct
{
    PALLVENOR_XMLABLE_TYPE ("Widget")

    juce::String getName() const override { return name; }
    void setName (const juce::String& n) override { name = n; }

    void writeXmlContent (juce::XmlElement& e, int mode) const override
    {
        XmlAbleFactoryProduct::writeXmlContent (e, mode);
        e.setAttribute ("name", name);
        // A product without a factory, either never given one or outliving it, writes no
        // "typename".
        if (auto* f = getFactory())
            e.setAttribute ("typename", f->getName());
    }

    void readXmlContent (const juce::XmlElement& e, int mode, juce::UndoManager* h) override
    {
        XmlAbleFactoryProduct::readXmlContent (e, mode, h);
        // The current name is the default, so a missing attribute keeps it, while one that is
        // present but empty replaces it.
        name = e.getStringAttribute ("name", name);
    }

    juce::String name;
    int madeBy = 0;
};

// Declares no type key of its own and so shares the widget tag; only the C++ class differs, which
// is what the typed manager tests.
struct Gadget : Widget {};

/** Builds widgets stored under the widget tag. */
struct WidgetFactory : XmlAbleFactoryT<Widget>
{
    WidgetFactory (const juce::String& n, int marker, int requiredFlags = 0)
        : XmlAbleFactoryT<Widget> (n), number (marker), required (requiredFlags) {}

    // Every required bit must be present: required 4 accepts flags 4 or 6 but refuses 0, and
    // required 0 accepts anything.
    bool isAvailable (int flags) const override { return (flags & required) == required; }

    // Makes the bare product and returns ownership of it. It sets neither a default name nor the
    // link back to the factory; the tests find both in place after createProduct.
    XmlAbleFactoryProduct* create (const juce::XmlElement* xml) override
    {
        if (failing)
            return nullptr;

        auto* w = makeGadget ? new Gadget() : new Widget();
        w->madeBy = number;

        // Reads straight from the given element, which is the product's own and not a parent to be
        // searched.
        if (xml != nullptr)
            w->readXmlContent (*xml, readmode::hostState, nullptr);

        return w;
    }

    // Contains the marker, so a product's icon name reveals which factory it asked.
    juce::String getIconName() const override { return "icon" + juce::String (number); }

    int number;
    int required;
    bool failing = false;
    bool makeGadget = false;
};

/** Builds the widgets whose "typename" names this factory, the way chain elements are found. */
struct TypenameFactory : WidgetFactory
{
    using WidgetFactory::WidgetFactory;

    // Tag and typename must both match. With WidgetFactory's wider match, the last one registered
    // would take each widget element.
    bool canCreate (const juce::XmlElement& xml) const override
    {
        return xml.getTagName() == Widget::getStaticXmlTypeName() && xml.getStringAttribute ("typename") == getName();
    }
};

// Copied values instead of menu references, so the result stays readable after the menu has gone.
struct MenuItemInfo
{
    int id;
    juce::String text;
    bool enabled, ticked, hasImage;
    int depth;
};

// Lists a menu depth first: a submenu's own entry comes just before its contents, which carry a
// depth one higher.
std::vector<MenuItemInfo> itemsOf (const juce::PopupMenu& menu, int depth = 0)
{
    std::vector<MenuItemInfo> items;

    // The iterator stays on one level by default; the recursion below adds the nested items and
    // keeps track of their depth.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.image != nullptr, depth });

        if (item.subMenu != nullptr)
            for (auto& sub : itemsOf (*item.subMenu, depth + 1))
                items.push_back (sub);
    }

    return items;
}
} // namespace

TEST (Factories, LastRegisteredFactoryThatAcceptsWins)
{
    XmlAbleFactoryManager manager;
    auto* early = new WidgetFactory ("early", 1);
    auto* late = new WidgetFactory ("late", 2);
    manager.addFactory ("g", early);
    manager.addFactory ("g", late);

    juce::XmlElement widget ("widget");
    // Both factories accept the tag "widget", so only the order of registration decides.
    EXPECT_EQ (manager.findFactoryFor (widget), late);

    std::unique_ptr<XmlAbleFactoryProduct> product (manager.createFromXml (widget));
    ASSERT_NE (product, nullptr);
    EXPECT_EQ (dynamic_cast<Widget&> (*product).madeBy, 2);
    EXPECT_EQ (product->getFactory(), late);
    EXPECT_EQ (product->getIconName(), "icon2");

    // tags compare exactly; unknown tags find nothing
    EXPECT_EQ (manager.findFactoryFor (juce::XmlElement ("Widget")), nullptr);
    EXPECT_EQ (manager.createFromXml (juce::XmlElement ("gizmo")), nullptr);
}

TEST (Factories, TypenameSelectsTheFactoryAndRoundTrips)
{
    XmlAbleFactoryManager manager;
    manager.addFactory ("effects", new TypenameFactory ("Pallvenor", 1));
    manager.addFactory ("effects", new TypenameFactory ("Other", 2));

    // Position 1 is the first factory registered.
    std::unique_ptr<XmlAbleFactoryProduct> made (manager.createProductAt (1));
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->getName(), "Pallvenor");

    juce::XmlElement parent ("chain");
    made->writeXml (parent, 0);
    // Going through text proves that the stored form alone is enough to find the factory again.
    auto reparsed = test::parseXml (parent.toString());
    auto* stored = reparsed->getChildElement (0);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("typename"), "Pallvenor");

    std::unique_ptr<XmlAbleFactoryProduct> restored (manager.createFromXml (*stored));
    ASSERT_NE (restored, nullptr);
    // The marker is 1 although the factory with marker 2 was registered later: the typename
    // decided, not the order.
    EXPECT_EQ (dynamic_cast<Widget&> (*restored).madeBy, 1);
    EXPECT_EQ (restored->getFactory()->getName(), "Pallvenor");

    // The tag fits but no factory has this name, and there is no fallback to another widget
    // factory.
    juce::XmlElement unknown ("widget");
    unknown.setAttribute ("typename", "Missing");
    EXPECT_EQ (manager.createFromXml (unknown), nullptr);
}

TEST (Factories, ProductNames)
{
    WidgetFactory factory ("Factory name", 1);

    // Without XML there is no stored name, so the factory's own name is used.
    std::unique_ptr<XmlAbleFactoryProduct> fromNothing (factory.createProduct (nullptr));
    EXPECT_EQ (fromNothing->getName(), "Factory name");

    juce::XmlElement emptyName ("widget");
    emptyName.setAttribute ("name", "");
    std::unique_ptr<XmlAbleFactoryProduct> fromEmpty (factory.createProduct (&emptyName));
    // An empty stored name still counts as a name and is not replaced by the factory's.
    EXPECT_EQ (fromEmpty->getName(), "");

    juce::XmlElement named ("widget");
    named.setAttribute ("name", "stored");
    std::unique_ptr<XmlAbleFactoryProduct> fromNamed (factory.createProduct (&named));
    EXPECT_EQ (fromNamed->getName(), "stored");
    EXPECT_EQ (fromNamed->getFactory(), &factory);

    // A null from create must be passed on before a name or factory is set on the product.
    factory.failing = true;
    EXPECT_EQ (factory.createProduct (nullptr), nullptr);
}

TEST (Factories, ProductIconFallsBackOnceTheFactoryIsGone)
{
    auto factory = std::make_unique<WidgetFactory> ("f", 7);
    std::unique_ptr<XmlAbleFactoryProduct> product (factory->createProduct (nullptr));
    EXPECT_EQ (product->getIconName(), "icon7");
    // The product outlives its factory here, so its link has to turn null instead of dangling.
    factory.reset();
    EXPECT_EQ (product->getFactory(), nullptr);
    EXPECT_EQ (product->getIconName(), "star");

    Widget orphan;
    EXPECT_EQ (orphan.getIconName(), "star");
}

TEST (Factories, OneGroupMenuRunsOverAvailableFactoriesInOrder)
{
    XmlAbleFactoryManager manager;
    manager.addFactory ("only", new WidgetFactory ("a", 1));
    // Needs flag 4, which the first menu below supplies and the second does not.
    manager.addFactory ("only", new WidgetFactory ("b", 2, 4));
    manager.addFactory ("only", new WidgetFactory ("c", 3));
    manager.addFactory ("only", new WidgetFactory ("d", 4));

    juce::PopupMenu all;
    manager.fillCreateMenu (all, 4);
    const auto items = itemsOf (all);
    ASSERT_EQ (items.size(), 4u);

    for (int i = 0; i < 4; ++i)
    {
        // Menu ids are the position from zero plus 2, so a, b, c and d get 2, 3, 4 and 5.
        EXPECT_EQ (items[(size_t) i].id, i + 2);
        EXPECT_EQ (items[(size_t) i].text, juce::String::charToString ((juce::juce_wchar) ('a' + i)));
        EXPECT_TRUE (items[(size_t) i].enabled);
        EXPECT_FALSE (items[(size_t) i].ticked);
        // A single group is placed directly in the menu, without a submenu.
        EXPECT_EQ (items[(size_t) i].depth, 0);
    }

    juce::PopupMenu some;
    manager.fillCreateMenu (some, 0);
    const auto available = itemsOf (some);
    ASSERT_EQ (available.size(), 3u);
    EXPECT_EQ (available[0].id, 2);
    EXPECT_EQ (available[1].id, 4); // the unavailable factory keeps its place in the numbering
    EXPECT_EQ (available[2].id, 5);

    // Sends the shown ids back through the manager: id 4 must give "c" even though it is only the
    // second entry on display.
    for (const auto& item : available)
    {
        std::unique_ptr<XmlAbleFactoryProduct> p (manager.createForMenuResult (item.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName(), item.text);
    }

    // A dismissed menu gives 0, 1 lies below the first id, and 6 is one past the last id, 5.
    EXPECT_EQ (manager.createForMenuResult (0), nullptr);
    EXPECT_EQ (manager.createForMenuResult (1), nullptr);
    EXPECT_EQ (manager.createForMenuResult (6), nullptr);
}

TEST (Factories, SeveralGroupsGiveSubMenusLastGroupFirst)
{
    XmlAbleFactoryManager manager;
    manager.addFactory ("first", new WidgetFactory ("a", 1));
    manager.addFactory ("second", new WidgetFactory ("b", 2, 8));
    manager.addFactory ("third", new WidgetFactory ("c", 3));
    // Joins the existing group "first" but is fourth in the numbering, so its id is 5 although it
    // is shown right after "a".
    manager.addFactory ("first", new WidgetFactory ("d", 4));
    EXPECT_EQ (manager.getNumGroups(), 3);

    juce::PopupMenu menu;
    manager.fillCreateMenu (menu, 0);
    const auto items = itemsOf (menu);

    // "second" has no available factory and is left out.
    ASSERT_EQ (items.size(), 5u);
    // Five entries are two group headings plus a, c and d. The groups run backwards while the
    // factories inside a group keep their order.
    EXPECT_EQ (items[0].text, "third");
    EXPECT_EQ (items[0].depth, 0);
    EXPECT_EQ (items[1].text, "c");
    EXPECT_EQ (items[1].id, 4);
    EXPECT_EQ (items[2].text, "first");
    EXPECT_EQ (items[3].text, "a");
    EXPECT_EQ (items[3].id, 2);
    EXPECT_EQ (items[4].text, "d");
    EXPECT_EQ (items[4].id, 5);
    EXPECT_EQ (items[4].depth, 1);
}

TEST (Factories, EmptyManagerFindsNothingAndOffersNothing)
{
    XmlAbleFactoryManager manager;
    EXPECT_EQ (manager.findFactoryFor (juce::XmlElement ("widget")), nullptr);
    juce::PopupMenu menu;
    manager.fillCreateMenu (menu, 0);
    EXPECT_EQ (menu.getNumItems(), 0);
    EXPECT_EQ (manager.createProductAt (1), nullptr);
    // A null factory is ignored instead of taking a place in the numbering.
    manager.addFactory ("g", nullptr);
    EXPECT_EQ (manager.getNumFactories(), 0);
}

TEST (Factories, CreateProductAtCountsFromOne)
{
    XmlAbleFactoryManager manager;
    manager.addFactory ("g", new WidgetFactory ("a", 1));
    manager.addFactory ("g", new WidgetFactory ("b", 2));

    EXPECT_EQ (manager.createProductAt (0), nullptr);
    // The smallest int, written this way because its digits alone do not fit an int. Subtracting
    // one from it would overflow, so the range has to be checked before the position is turned
    // into an index.
    EXPECT_EQ (manager.createProductAt (-2147483647 - 1), nullptr);
    EXPECT_EQ (manager.createProductAt (3), nullptr);
    std::unique_ptr<XmlAbleFactoryProduct> first (manager.createProductAt (1));
    std::unique_ptr<XmlAbleFactoryProduct> second (manager.createProductAt (2));
    EXPECT_EQ (first->getName(), "a");
    EXPECT_EQ (second->getName(), "b");
}

TEST (Factories, ShowCreateMenuHandsTheChosenProduct)
{
    XmlAbleFactoryManager manager;
    manager.addFactory ("g", new WidgetFactory ("a", 1));
    manager.addFactory ("g", new WidgetFactory ("b", 2));

    // Result 3 chooses the second factory, and 0 stands for a dismissed menu.
    for (int chosen : { 3, 0 })
    {
        std::vector<MenuItemInfo> shown;
        // Answers at once, so the callback has run by the time showCreateMenu returns.
        MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback done) {
            shown = itemsOf (menu);
            done (chosen);
        });

        std::unique_ptr<XmlAbleFactoryProduct> result;
        bool called = false;
        // The callback receives ownership of the product and must also be called, with null, when
        // nothing was chosen.
        manager.showCreateMenu (0, [&] (XmlAbleFactoryProduct* p) {
            called = true;
            result.reset (p);
        });
        // The handler refers to locals of this loop pass and must not stay installed after it.
        MenuSeam::setHandler ({});

        EXPECT_TRUE (called);
        EXPECT_EQ (shown.size(), 2u);

        if (chosen == 0)
        {
            EXPECT_EQ (result, nullptr);
        }
        else
        {
            ASSERT_NE (result, nullptr);
            EXPECT_EQ (result->getName(), "b");
        }
    }
}

TEST (Factories, MenuAnsweredAfterTheManagerIsGoneGivesNull)
{
    MenuSeam::ResultCallback pending;
    // Keeps the answer function instead of calling it, which leaves the menu open for as long as
    // the test wants.
    MenuSeam::setHandler ([&] (const juce::PopupMenu&, MenuSeam::ResultCallback done) { pending = std::move (done); });

    auto manager = std::make_unique<XmlAbleFactoryManager>();
    manager->addFactory ("g", new WidgetFactory ("a", 1));
    bool called = false;
    // A non-null marker that is never dereferenced; finding null at the end proves that the
    // callback stored it.
    XmlAbleFactoryProduct* result = reinterpret_cast<XmlAbleFactoryProduct*> (1);
    manager->showCreateMenu (0, [&] (XmlAbleFactoryProduct* p) {
        called = true;
        result = p;
    });
    MenuSeam::setHandler ({});

    manager.reset();
    ASSERT_TRUE (pending != nullptr);
    // Id 2 would have created "a" while the manager lived. The late answer must still reach the
    // callback, with null.
    pending (2);
    EXPECT_TRUE (called);
    EXPECT_EQ (result, nullptr);
}

TEST (Factories, TypedManagerDiscardsProductsOfAnotherClass)
{
    XmlAbleFactoryManagerT<Gadget> manager;
    // The pointer is kept so the factory can be switched to gadgets after the manager has it.
    auto* factory = new WidgetFactory ("w", 1);
    manager.addFactory ("g", factory);

    EXPECT_EQ (manager.createProductAt (1), nullptr); // a plain widget is no gadget

    factory->makeGadget = true;
    std::unique_ptr<Gadget> gadget (manager.createProductAt (1));
    ASSERT_NE (gadget, nullptr);
    EXPECT_EQ (gadget->getName(), "w");

    // A gadget is still found under the widget tag, and the class check applies to XML creation as
    // well.
    std::unique_ptr<Gadget> fromXml (manager.createFromXml (juce::XmlElement ("widget")));
    EXPECT_NE (fromXml, nullptr);
}

} // namespace pallvenor
