/*
 * Supplies the concrete editors behind the makers and the look provider that other classes call.
 * installModelEditors registers them all: each maker builds a new object per call, while the look
 * is one static object shared by its users. Skins are made as an EditorSkin, which passes its
 * calls on to the VEXOSkin it holds, and getToolkitSkin leads back from the general type to that
 * inner skin.
 */
#include "ui/ModelEditors.h"

#include "frame/Product.h"
#include "frame/ProductSkin.h"
#include "items/AudioItemEditors.h"
#include "parameters/ParameterEditors.h"
#include "services/LookSeam.h"
#include "ui/AudioItemComp.h"
#include "ui/ParameterPropertyComp.h"
#include "ui/ParameterSlider.h"
#include "ui/SVGIcon.h"
#include "ui/Skin.h"
#include "ui/SkinGUI.h"
#include "ui/StatusBar.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
// Fetches the icon and look singletons at each call and keeps neither, so it still answers while
// one of them does not exist.
class EditorLook : public LookSeam::Provider
{
public:
    bool hasIcon (const juce::String& iconName) override
    {
        // Finds out by loading the icon, not by looking up its name alone.
        auto* icons = SVGIcon::getInstance();
        return icons != nullptr && icons->loadIcon (iconName);
    }

    std::unique_ptr<juce::Drawable> createIcon (const juce::String& iconName, LookSeam::IconTint tint) override
    {
        auto* icons = SVGIcon::getInstance();
        auto* look = TarvilLook::getInstance();

        if (icons == nullptr)
            return nullptr;

        // Without a look the icon is white whatever the tint; with one, any tint other than
        // highlighted takes the icon colour.
        const auto colour = look == nullptr ? juce::Colours::white
                          : tint == LookSeam::IconTint::highlighted ? look->getHighlightColour()
                                                                   : look->getIconColour();
        return icons->createIconDrawable (iconName, look != nullptr ? look->getIconSize() : SVGSprites::standardIconSize,
                                          colour);
    }

    std::unique_ptr<juce::Drawable> createOutlinedIcon (const juce::String& iconName) override
    {
        auto* icons = SVGIcon::getInstance();
        auto* look = TarvilLook::getInstance();

        // Unlike createIcon this needs the look too, as both colours come from it.
        if (icons == nullptr || look == nullptr)
            return nullptr;

        return icons->createIconDrawable (iconName, look->getIconColour(), look->getHighlightColour());
    }

    juce::Colour getHighlightColour() override
    {
        auto* look = TarvilLook::getInstance();
        // The default colour is transparent black, so without a look nothing shows.
        return look != nullptr ? look->getHighlightColour() : juce::Colour();
    }
};

/** The product's bitmap interface, shown by the skin view. */
class EditorSkin : public ProductSkin
{
public:
    juce::File getSkinFile() const override { return skin.getSkinFile(); }
    int getWidth() const override { return skin.getWidth(); }
    int getHeight() const override { return skin.getHeight(); }
    double getScale() const override { return skin.getScale(); }
    void setScale (double newScale) override { skin.setScale (newScale); }
    bool areReadoutsVisible() const override { return skin.areReadoutsVisible(); }
    juce::Value& getReadoutsVisibleValue() override { return skin.getReadoutsVisibleValue(); }
    bool loadFromFile (const juce::File& file) override { return skin.loadFromFile (file); }
    void bindParameters (const juce::Array<Parameter*>& parameters) override { skin.bindParameters (parameters); }
    juce::Component* createView() override { return new SkinGUI (skin, -1.0); }

    juce::String getPropertySectionName() override { return skin.getPropertySectionName(); }
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override { return skin.getPropertyComponents(); }

    VEXOSkin& getToolkitSkin() noexcept { return skin; }

private:
    // Held by value: a pointer got through getToolkitSkin is good only as long as this object
    // lives.
    VEXOSkin skin;
};

EditorLook& editorLook()
{
    static EditorLook look;
    return look;
}
} // namespace

// EditorSkin is local to these definitions, so the cast has to be made here. A null skin or
// another kind of ProductSkin gives null, and the result still belongs to the skin passed in.
VEXOSkin* getToolkitSkin (ProductSkin* skin) noexcept
{
    auto* made = dynamic_cast<EditorSkin*> (skin);
    return made != nullptr ? &made->getToolkitSkin() : nullptr;
}

void installModelEditors()
{
    ParameterEditors::setControlMaker ([] (Parameter& p) -> juce::Component* { return new ParameterSlider (&p); });
    ParameterEditors::setRowMaker ([] (Parameter& p) -> juce::PropertyComponent* { return new ParameterPropertyComp (&p); });
    AudioItemEditors::setComponentMaker ([] (AudioItem& item) -> juce::Component* { return new AudioItemComp (item); });
    ProductSkin::setMaker ([]() -> std::unique_ptr<ProductSkin> { return std::make_unique<EditorSkin>(); });
    // Passes an address, not a maker; the object is a function's static, made on first use and
    // kept until the program ends.
    LookSeam::setProvider (&editorLook());
    Product::setStatusBarMaker ([]() -> juce::Component* { return new StatusBar(); });
}
} // namespace pallvenor
