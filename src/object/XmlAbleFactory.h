#pragma once

#include "object/XmlAble.h"

#include <functional>

namespace pallvenor
{
class XmlAbleFactoryProduct;

/** Builds objects whose class is decided by stored data or by the user. */
class XmlAbleFactory : public NamedObject
{
public:
    explicit XmlAbleFactory (const juce::String& factoryName);
    ~XmlAbleFactory() override;

    /** True when this factory builds the object stored in the element. */
    virtual bool canCreate (const juce::XmlElement& xml) const = 0;
    juce::String getName() const override { return nameOfFactory; }
    virtual bool isAvailable (int flags) const { return true; }

    /** A new object (owned by the caller) from the element, or with its defaults when xml is null;
        null when it cannot be built. */
    virtual XmlAbleFactoryProduct* create (const juce::XmlElement* xml) = 0;

    /** create(), then marks the product as made by this factory; a product made without XML that
        has no name takes the factory's name. */
    virtual XmlAbleFactoryProduct* createProduct (const juce::XmlElement* xml);

    virtual juce::String getIconName() const { return "star"; }

protected:
    JUCE_DECLARE_WEAK_REFERENCEABLE (XmlAbleFactory)

private:
    const juce::String nameOfFactory;
};

/** A factory for the objects stored under T's tag (T's lower-case type key, without prefix). */
template <typename T>
class XmlAbleFactoryT : public XmlAbleFactory
{
public:
    using XmlAbleFactory::XmlAbleFactory;

    bool canCreate (const juce::XmlElement& xml) const override
    {
        return xml.getTagName() == T::getStaticXmlTypeName();
    }
};

//==============================================================================
/** An object a factory can make; it remembers (weakly) the factory that made it.
    XmlAble and NamableObject are virtual bases, so products that are also list items or mute/solo
    items have one of each; a product with a type prefix therefore names XmlAble (prefix) in its
    own constructor, as the most derived class constructs the virtual base. */
class XmlAbleFactoryProduct : public virtual XmlAble,
                              public virtual NamableObject
{
public:
    XmlAbleFactoryProduct();
    ~XmlAbleFactoryProduct() override;

    /** The icon of the factory that made this object; "star" when there is none (any more). */
    virtual juce::String getIconName() const;

    XmlAbleFactory* getFactory() const noexcept { return creatingFactory.get(); }
    void setFactory (XmlAbleFactory* newFactory) noexcept { creatingFactory = newFactory; }

protected:
    JUCE_DECLARE_WEAK_REFERENCEABLE (XmlAbleFactoryProduct)

private:
    juce::WeakReference<XmlAbleFactory> creatingFactory;
};

//==============================================================================
/** Keeps factories in named groups, finds the factory for an element and offers a "create" menu. */
class XmlAbleFactoryManager : public juce::DeletedAtShutdown
{
public:
    XmlAbleFactoryManager();
    ~XmlAbleFactoryManager() override;

    /** Takes ownership of the factory and appends it to the named group (made when new) and to
        the list of all factories. */
    void addFactory (const juce::String& groupName, XmlAbleFactory* factory);

    int getNumFactories() const noexcept { return allFactories.size(); }
    XmlAbleFactory* getFactory (int index) const noexcept { return allFactories[index]; }
    int getNumGroups() const noexcept { return factoryGroups.size(); }
    juce::String getGroupName (int index) const;

    /** The factory that builds the element: the last registered one that accepts it; null when none. */
    XmlAbleFactory* findFactoryFor (const juce::XmlElement& xml) const;

    /** A new product from the element through its factory; null when no factory fits. */
    XmlAbleFactoryProduct* createFromXml (const juce::XmlElement& xml) const;

    /** One item per available factory (id = its position among all factories + 2); with several
        groups, one sub-menu per group that has available factories, last group first. */
    void fillCreateMenu (juce::PopupMenu& menu, int flags) const;

    /** The product for an id of the create menu (made with its defaults), or null. */
    XmlAbleFactoryProduct* createForMenuResult (int chosenId) const;

    /** Shows the create menu at the mouse and hands the product the user chose (null when the
        menu was dismissed) to onCreated. The manager going away meanwhile delivers null. */
    void showCreateMenu (int flags, std::function<void (XmlAbleFactoryProduct*)> onCreated) const;

    /** Position 1 is the first registered factory; out of range answers null. */
    XmlAbleFactoryProduct* createProductAt (int position) const;

private:
    struct Group
    {
        juce::String name;
        juce::OwnedArray<XmlAbleFactory> factories;
    };

    void addItems (juce::PopupMenu& menu, const Group& group, int flags) const;

    juce::OwnedArray<Group> factoryGroups;
    juce::Array<XmlAbleFactory*> allFactories;

    JUCE_DECLARE_WEAK_REFERENCEABLE (XmlAbleFactoryManager)
    JUCE_DECLARE_NON_COPYABLE (XmlAbleFactoryManager)
};

/** A manager whose products are Ts (a product of another class is discarded). */
template <typename T>
class XmlAbleFactoryManagerT : public XmlAbleFactoryManager
{
public:
    T* createFromXml (const juce::XmlElement& xml) const { return typed (XmlAbleFactoryManager::createFromXml (xml)); }
    T* createProductAt (int position) const { return typed (XmlAbleFactoryManager::createProductAt (position)); }
    T* createForMenuResult (int chosenId) const { return typed (XmlAbleFactoryManager::createForMenuResult (chosenId)); }

    void showCreateMenu (int flags, std::function<void (T*)> onCreated) const
    {
        XmlAbleFactoryManager::showCreateMenu (flags, [onCreated] (XmlAbleFactoryProduct* p) {
            auto* product = typed (p);
            if (onCreated != nullptr)
                onCreated (product);
            else
                delete product;
        });
    }

private:
    static T* typed (XmlAbleFactoryProduct* product)
    {
        if (auto* t = dynamic_cast<T*> (product))
            return t;

        delete product;
        return nullptr;
    }
};

} // namespace pallvenor
