#pragma once

#include "JuceHeader.h"
#include "object/PropertySource.h"

#include <memory>

namespace pallvenor
{
class Parameter;

/** What a product needs of its bitmap interface: the skin file it shows, its design size and
    scale, the readouts switch, its settings rows and a view of it. The UI installs the maker at
    start; without one a product has no skin and shows its standard editor. */
class ProductSkin : public PropertySource
{
public:
    ~ProductSkin() override = default;

    virtual juce::File getSkinFile() const = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual double getScale() const = 0;
    virtual void setScale (double newScale) = 0;
    virtual bool areReadoutsVisible() const = 0;
    virtual juce::Value& getReadoutsVisibleValue() = 0;

    /** Reads a skin file; false (and nothing changed) for a file that cannot be shown. */
    virtual bool loadFromFile (const juce::File& file) = 0;
    /** Each parameter is bound to the element that carries its name, if any. */
    virtual void bindParameters (const juce::Array<Parameter*>& parameters) = 0;

    /** A new view of the skin at its own scale (owned by the caller). */
    virtual juce::Component* createView() = 0;

    using Maker = std::unique_ptr<ProductSkin> (*)();
    static void setMaker (Maker maker) noexcept;
    /** A new skin, or null when no maker is installed. */
    static std::unique_ptr<ProductSkin> create();
};
} // namespace pallvenor
