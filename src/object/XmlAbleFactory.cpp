#include "object/XmlAbleFactory.h"

#include "services/LookSeam.h"
#include "services/MenuSeam.h"

namespace pallvenor
{
XmlAbleFactory::XmlAbleFactory (const juce::String& factoryName) : nameOfFactory (factoryName) {}

XmlAbleFactory::~XmlAbleFactory()
{
    masterReference.clear();
}

XmlAbleFactoryProduct* XmlAbleFactory::createProduct (const juce::XmlElement* xml)
{
    auto* product = create (xml);

    if (product == nullptr)
        return nullptr;

    product->setFactory (this);

    if (xml == nullptr && product->getName().isEmpty())
        product->setName (getName());

    return product;
}

//==============================================================================
XmlAbleFactoryProduct::XmlAbleFactoryProduct() = default;

XmlAbleFactoryProduct::~XmlAbleFactoryProduct()
{
    masterReference.clear();
}

juce::String XmlAbleFactoryProduct::getIconName() const
{
    if (auto* f = creatingFactory.get())
        return f->getIconName();

    return "star";
}

//==============================================================================
XmlAbleFactoryManager::XmlAbleFactoryManager() = default;

XmlAbleFactoryManager::~XmlAbleFactoryManager()
{
    masterReference.clear();
    allFactories.clear();
    factoryGroups.clear();
}

void XmlAbleFactoryManager::addFactory (const juce::String& groupName, XmlAbleFactory* factory)
{
    if (factory == nullptr || allFactories.contains (factory))
        return;

    Group* group = nullptr;

    for (auto* g : factoryGroups)
        if (g->name == groupName)
            group = g;

    if (group == nullptr)
    {
        group = factoryGroups.add (new Group());
        group->name = groupName;
    }

    group->factories.add (factory);
    allFactories.add (factory);
}

juce::String XmlAbleFactoryManager::getGroupName (int index) const
{
    if (auto* g = factoryGroups[index])
        return g->name;

    return {};
}

XmlAbleFactory* XmlAbleFactoryManager::findFactoryFor (const juce::XmlElement& xml) const
{
    for (int i = allFactories.size(); --i >= 0;)
        if (allFactories.getUnchecked (i)->canCreate (xml))
            return allFactories.getUnchecked (i);

    return nullptr;
}

XmlAbleFactoryProduct* XmlAbleFactoryManager::createFromXml (const juce::XmlElement& xml) const
{
    if (auto* factory = findFactoryFor (xml))
        return factory->createProduct (&xml);

    return nullptr;
}

void XmlAbleFactoryManager::addItems (juce::PopupMenu& menu, const Group& group, int flags) const
{
    auto* look = LookSeam::getProvider();

    for (auto* factory : group.factories)
    {
        if (! factory->isAvailable (flags))
            continue;

        juce::PopupMenu::Item item (factory->getName());
        item.itemID = allFactories.indexOf (factory) + 2;
        item.isEnabled = true;
        item.isTicked = false;

        if (look != nullptr)
            item.image = look->createOutlinedIcon (factory->getIconName());

        menu.addItem (std::move (item));
    }
}

void XmlAbleFactoryManager::fillCreateMenu (juce::PopupMenu& menu, int flags) const
{
    if (factoryGroups.size() == 1)
    {
        addItems (menu, *factoryGroups.getFirst(), flags);
        return;
    }

    for (int i = factoryGroups.size(); --i >= 0;)
    {
        const auto& group = *factoryGroups.getUnchecked (i);
        juce::PopupMenu subMenu;
        addItems (subMenu, group, flags);

        if (subMenu.getNumItems() > 0)
            menu.addSubMenu (group.name, subMenu);
    }
}

XmlAbleFactoryProduct* XmlAbleFactoryManager::createForMenuResult (int chosenId) const
{
    if (chosenId < 2)
        return nullptr;

    if (auto* factory = allFactories[chosenId - 2])
        return factory->createProduct (nullptr);

    return nullptr;
}

void XmlAbleFactoryManager::showCreateMenu (int flags, std::function<void (XmlAbleFactoryProduct*)> onCreated) const
{
    juce::PopupMenu menu;
    fillCreateMenu (menu, flags);

    juce::WeakReference<XmlAbleFactoryManager> manager (const_cast<XmlAbleFactoryManager*> (this));

    MenuSeam::show (menu, juce::PopupMenu::Options(), [manager, onCreated] (int chosenId) {
        XmlAbleFactoryProduct* product = nullptr;

        if (auto* m = manager.get(); m != nullptr && chosenId != 0)
            product = m->createForMenuResult (chosenId);

        if (onCreated != nullptr)
            onCreated (product);
        else
            delete product;
    });
}

XmlAbleFactoryProduct* XmlAbleFactoryManager::createProductAt (int position) const
{
    if (position < 1)
        return nullptr;

    if (auto* factory = allFactories[position - 1])
        return factory->createProduct (nullptr);

    return nullptr;
}

} // namespace pallvenor
