#pragma once

#include "JuceHeader.h"
#include "object/Object.h"
#include "object/OwnedList.h"
#include "object/PropertySource.h"
#include "ui/BoundsDriver.h"
#include "ui/SkinComp.h"

#include <atomic>
#include <map>
#include <optional>
#include <vector>

namespace pallvenor
{
class Parameter;

/** A bitmap interface: a background picture of a fixed design size with elements on it, read
    from a skin file that is made outside the program. The pictures load on a background thread;
    the scale says how large the whole skin is shown. */
class Skin : public SimpleNamableObject,
             public PropertySource,
             public juce::Value::Listener
{
public:
    /** Loads the background and the element pictures, last element first. */
    class Loader : public juce::Thread,
                   public juce::ChangeBroadcaster
    {
    public:
        explicit Loader (Skin& skin);
        ~Loader() override;

        double getProgress() const noexcept { return progress.load(); }

        /** Loads these files (background first) into the skin's picture store. */
        void start (std::vector<juce::File> files);
        /** Asks the thread to stop and waits until it has: it never outlives what it loads into.
            markFinished sets the progress to 1, as nothing loads any more. */
        void stop (bool markFinished = false);

        void run() override;

    private:
        Skin& skin;
        std::vector<juce::File> jobs;
        // nothing to load is as good as loaded: a skin that never read a file shows no overlay
        std::atomic<double> progress { 1.0 };
    };

    /** Forgets the remembered view width and fits the skin to the screen again. */
    class ResetSizeButton : public juce::ButtonPropertyComponent
    {
    public:
        explicit ResetSizeButton (Skin& skin);
        void buttonClicked() override;
        juce::String getButtonText() const override { return "reset"; }

    private:
        juce::WeakReference<Skin> skin;
    };

    Skin();
    ~Skin() override;

    /** A new element, owned by the caller. */
    virtual SkinComp* createComp();
    virtual int getWidth() const { return bounds.getWidth(); }
    virtual int getHeight() const { return bounds.getHeight(); }
    /** Replaces the skin by the one the element describes and starts loading its pictures. */
    virtual void readFromXml (const juce::XmlElement& element);

    /** Reads a skin file. A file that is missing, too large or does not parse changes nothing and
        answers false. */
    bool loadFromFile (const juce::File& file);

    /** The last element with exactly this name, or null. */
    SkinComp* findComp (const juce::String& name) const;

    /** The scale at which the skin fills its screen ratio of the main display's usable area; 1
        when there is no display or no design size. */
    double getFittingScale() const;
    /** The scale at which the skin fits into the rectangle; 1 when the skin has no design size. */
    double getScaleToFit (juce::Rectangle<int> area) const;
    /** Limits the scale to 0.2 ... 5 and tells everyone; non-finite values are ignored. */
    void setScale (double newScale);
    double getScale() const noexcept { return scale; }
    void resetSize();

    juce::Image getBackgroundImage();
    /** Every element announces a change, last first; synchronously when asked to. */
    void notifyComps (bool synchronously);
    /** Stops the loader, deletes every element and announces the change. */
    void clear();

    const juce::File& getSkinFile() const noexcept { return skinFile; }
    OwnedList<SkinComp>& getComps() noexcept { return comps; }
    const OwnedList<SkinComp>& getComps() const noexcept { return comps; }
    BoundsDriver& getBounds() noexcept { return bounds; }
    Loader& getLoader() noexcept { return *loader; }
    double getProgress() const noexcept { return loader->getProgress(); }

    bool areReadoutsVisible() const { return (bool) readoutsVisible.getValue(); }
    juce::Value& getReadoutsVisibleValue() noexcept { return readoutsVisible; }
    juce::Value& getScaleValue() noexcept { return scaleValue; }
    double getScreenRatio() const { return (double) screenRatio.getValue(); }

    juce::Rectangle<int> getLastViewBounds() const noexcept { return lastViewBounds; }
    void setLastViewBounds (juce::Rectangle<int> r) noexcept { lastViewBounds = r; }
    void forgetViewWidth() noexcept { lastViewBounds.setWidth (0); }

    /** Components that hear every mouse-up of the skin view; deleted ones are skipped. */
    void addMouseListener (juce::Component* listener);
    void removeMouseListener (juce::Component* listener);
    void mouseUpInView (const juce::MouseEvent& event);

    /** The picture of an element (by its name) in the skin's folder: empty when the name could
        leave the folder or the file is missing or unusable. Safe from the loader's thread. */
    juce::Image getPicture (const juce::String& baseName);

    juce::String getPropertySectionName() override { return "ui"; }
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override;

    void valueChanged (juce::Value& value) override;

    /** Replaces the main display's usable area (tests; nothing restores the real one). */
    static void setUsableDisplayAreaOverride (std::optional<juce::Rectangle<int>> area);

    static constexpr double minScale = 0.2, maxScale = 5.0;
    /** Elements a skin file may hold; further ones are not read. */
    static constexpr int maxComps = 1024;

protected:
    /** The loaded picture of a file, from the store or decoded now. */
    juce::Image getPictureOf (const juce::File& file);

    std::unique_ptr<Loader> loader;
    juce::Array<juce::Component::SafePointer<juce::Component>> mouseListeners;
    juce::Value readoutsVisible { true };
    juce::Value screenRatio { 0.5 };
    BoundsDriver bounds;
    juce::Rectangle<int> lastViewBounds;
    juce::Value scaleValue { -1.0 };
    double scale = -1.0;
    OwnedList<SkinComp> comps;
    juce::File skinFile;

private:
    // pictures, shared by the loader and painting; decoded under the lock so that neither
    // replaces the other's
    juce::CriticalSection pictureLock;
    std::map<juce::String, juce::Image> pictures;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Skin)
    JUCE_DECLARE_NON_COPYABLE (Skin)
};

/** The product's skin: its elements are bound to the product's parameters by name. */
class VEXOSkin : public Skin
{
public:
    VEXOSkin();

    SkinComp* createComp() override;

    /** Each parameter (last first) is bound to the element that carries its name, if any. */
    void bindParameters (const juce::Array<Parameter*>& parameters);
};
} // namespace pallvenor
