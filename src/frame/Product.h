#pragma once

#include "JuceHeader.h"
#include "chain/MultiFXChain.h"
#include "chain/MultiFXChainElement.h"
#include "frame/ProductSkin.h"
#include "modulation/ClassicModulationSources.h"
#include "object/PresetList.h"
#include "object/ProductName.h"
#include "object/PresetListListener.h"
#include "object/PresetSource.h"
#include "object/PropertySource.h"
#include "object/XmlAble.h"
#include "parameters/ParameterKinds.h"
#include "parameters/SimpleParameter.h"
#include "services/DocTool.h"

#include <functional>
#include <memory>
#include <optional>

namespace pallvenor
{
class VEXOFrame;
class MultiFxFrame;

/** The root of one instance's model: name and version, the help and OpenGL switches, the
    machine-wide settings, the remembered UI state, the default-state file and the preset
    interfaces. The frame owns it. */
class Product : public XmlAble,
                public PresetSource,
                public PresetListListener,
                public virtual PropertySource,
                public DocTool::Source
{
public:
    PALLVENOR_XMLABLE_TYPE ("Product")

    /** Registers with the frame, which owns the product from then on. */
    Product (VEXOFrame& frame, const juce::String& productName);
    ~Product() override;

    juce::String getName() const { return name; }
    /** The version number as a single-precision value widened to double, as stored. */
    static double getVersion();

    VEXOFrame* getFrame() const { return frame.get(); }
    SimpleParameter& getHelpDelay() noexcept { return helpDelay; }
    OnOffParameter& getOpenGL() noexcept { return openGL; }
    juce::XmlElement& getUIState() noexcept { return *uistate; }
    const juce::XmlElement* getConfig() const noexcept { return config.get(); }

    virtual void prepareToPlay (double, int) {}
    virtual void releaseResources() {}

    // The frame editor's hooks. Each returns a new object owned by the caller, or null where
    // the product has none.
    /** The product's main editor. */
    virtual juce::Component* createEditor() { return nullptr; }
    /** The editor's toolbar, from the maker the editor floor installs; null without one. */
    virtual juce::Component* createToolbar();
    using ToolbarMaker = juce::Component* (*) (Product&);
    static void setToolbarMaker (ToolbarMaker maker) noexcept;
    /** The help bar under the editor, from the maker the UI floor installs; null without one. */
    virtual juce::Component* createStatusBar();
    using StatusBarMaker = juce::Component* (*)();
    static void setStatusBarMaker (StatusBarMaker maker) noexcept;
    /** Whether the editor is a skin's. */
    virtual bool isSkinned() { return false; }
    /** The skin's size at its scale; empty without a skin. */
    virtual juce::Rectangle<float> getEditorBounds() { return {}; }
    /** The editor's size without a skin. */
    virtual juce::Rectangle<float> getDefaultEditorBounds() { return { 0.0f, 0.0f, 900.0f, 556.2306f }; }
    virtual void processBlock (juce::AudioBuffer<float>&) {}
    virtual void setNonRealtime (bool) {}
    virtual void setChannelCounts (int, int) {}
    virtual void historyWillBeCleared() {}
    virtual PresetListBase* getPresetList() { return nullptr; }

    /** "default.xml" in the user's folder of the product. */
    juce::File getDefaultFile() const;
    /** "config.xml" in the machine-wide folder of the maker. */
    static juce::File getConfigFile();
    /** The machine-wide folder of the product. */
    juce::File getProductFolder() const;
    /** The maker's folders (machine-wide, then the program's own copy), the product's folder and
        the developer folder below the user's folder, for the help texts. */
    DocTool::Locations getHelpLocations() const override;

    /** Applies "default.xml" as a chosen preset; a missing or unreadable file changes nothing. */
    virtual void loadDefault();
    /** Writes the current state to "default.xml", asking first when it exists; a failed write is
        reported and keeps the old file. onDone tells whether it was written. */
    virtual void saveAsDefault (std::function<void (bool written)> onDone = {});
    /** The document written as "default.xml" (owned by the caller). */
    std::unique_ptr<Preset> createDefaultDocument();

    /** Whether the settings page offers the OpenGL switch: not when "config.xml" turns it off. */
    bool offersOpenGL() const;

    Preset* createPreset (PresetListBase* list, int mode) override;
    void presetChosen (PresetListBase* list, const juce::XmlElement& element, juce::UndoManager* undoManager,
                       int mode) override;
    juce::String getPropertySectionName() override { return "global settings"; }
    /** The settings page's global rows: power, the save-as-default button, help, help delay and,
        unless "config.xml" turns it off, the OpenGL switch. */
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override;

protected:
    /** Content written into presets beside the help delay and the UI state. */
    virtual void writePresetContent (juce::XmlElement&, int) const {}

    /** The text table from the product's file, unless a table is already there. */
    static void loadTextTable (const juce::String& productName);

    juce::WeakReference<VEXOFrame> frame;
    const juce::String name;
    SimpleParameter helpDelay { "helpDelay", 0.0, 2.0, 0.2 };
    OnOffParameter openGL { "openGL", false };
    std::unique_ptr<juce::XmlElement> uistate;
    std::unique_ptr<juce::XmlElement> config;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Product)
};

/** A product with its own preset list, "<product name>/presets", of presets of PresetType. */
template <typename PresetType>
class SimpleProduct : public Product
{
public:
    SimpleProduct (VEXOFrame& frameToUse, const juce::String& productNameToUse)
        : Product (frameToUse, productNameToUse),
          presets (productNameToUse, productNameToUse + "/presets")
    {
        presets.setPresetSource (this);
        presets.addListener (this);
    }

    ~SimpleProduct() override
    {
        presets.removeListener (this);
        presets.setPresetSource (nullptr);
    }

    PresetListBase* getPresetList() override { return &presets; }

protected:
    PresetList<PresetType> presets;
};

/** A product whose audio is one root chain element made by an element factory. */
class MultiFxProduct : public SimpleProduct<Preset>,
                       public MultiFXChainElement::Listener,
                       public MultiOverSampler::Listener,
                       private ParameterListener
{
public:
    PALLVENOR_XMLABLE_TYPE ("MultiFxProduct")

    /** Takes the factory; fills the host table from the root and loads "default.xml". */
    MultiFxProduct (MultiFxFrame& frame, MultiFXChainElementFactory* factory);
    ~MultiFxProduct() override;

    MultiFXChainElement& getRoot() noexcept { return *root; }

    /** The live product whose root is the element, or null. Message thread: an element's own
        toolbar finds the product it serves through this. */
    static MultiFxProduct* findProductOf (const MultiFXChainElement& element);
    MultiFXChainElementFactory& getFactory() noexcept { return *factory; }

    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& block) override;
    void setNonRealtime (bool isNonRealtime) override;
    void setChannelCounts (int inputs, int outputs) override;

    /** The skin view while the skin has a file, else the root's main editor. */
    juce::Component* createEditor() override;
    /** The root's toolbar; the product's own when the root has none. */
    juce::Component* createToolbar() override;

    /** Tells the frame the root's latency. */
    void updateLatency();
    void latencyChanged() override { updateLatency(); }
    void sampleRateChanged (double) override { updateLatency(); }

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;
    void presetChosen (PresetListBase* list, const juce::XmlElement& element, juce::UndoManager* undoManager,
                       int mode) override;

    /** The global rows and the bypass compensation switch. */
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override;
    /** The global section, the skin section with the skin's rows and the skin choice, then the
        root's sections. */
    void addPropertiesTo (juce::PropertyPanel& panel) override;

    bool isSkinned() override;
    /** The skin's size at its scale. */
    juce::Rectangle<float> getEditorBounds() override;

    /** Chooses the skin folder of that name in the product's "skins" folder and applies it. */
    virtual void setSkin (const juce::String& name);
    /** Loads the chosen skin file and binds the root's parameters to it, unless the file is
        missing or already shown. */
    virtual void loadSkin();
    /** Null when no skin maker is installed. */
    ProductSkin* getSkin() noexcept { return skin.get(); }
    juce::String getSkinPath() const { return skinPath; }
    /** The skin file of a skin folder name; nothing for a name that could leave the skins folder. */
    std::optional<juce::File> getSkinFile (const juce::String& name) const;

    /** The skin folders of the product, sorted by name ignoring case. */
    juce::Array<juce::File> getSkinFolders() const;
    /** The skin choice of the last settings page that offered one; null before. */
    SimpleParameter* getSkinChoice() const noexcept { return skinChoice.get(); }

protected:
    void writePresetContent (juce::XmlElement& element, int mode) const override;
    /** A new "skins" choice when there is more than one skin folder, else nothing. */
    juce::PropertyComponent* createSkinChoiceRow();
    void parameterChanged (Parameter* parameter, juce::UndoManager* history) override;
    /** The skin a stored path names, found by its folder name in this machine's skins folder. */
    std::optional<juce::File> resolveStoredSkinPath (const juce::String& stored) const;

    juce::WeakReference<MultiFxFrame> multiFxFrame;
    std::unique_ptr<MultiFXChainElementFactory> factory;
    std::unique_ptr<MultiFXChainElement> root;
    juce::String skinPath;
    std::unique_ptr<SimpleParameter> skinChoice;
    std::unique_ptr<ProductSkin> skin;
};

/** The product the plug-in entry makes: the root's parameters connect to the product's
    modulation sources (the host automation slots among them), which is why the default state is
    loaded a second time once the sources exist. */
class ModulatableMultiFxProduct : public MultiFxProduct
{
public:
    ModulatableMultiFxProduct (MultiFxFrame& frame, MultiFXChainElementFactory* factory);
    ~ModulatableMultiFxProduct() override;

    ClassicModulationSources& getModulationSources() noexcept { return *sources; }
    ModulationList& getModulationList() noexcept { return sources->getModulationList(); }
    HostModulationSources& getHostSources() noexcept { return sources->getHostSources(); }

    void releaseResources() override;
    /** The LFOs and envelope followers render the block (from the host's position and the
        block's input) before the root, whose parameters read them, processes it. */
    void processBlock (juce::AudioBuffer<float>& block) override;
    /** The sources run at the root's oversampled rate: they are prepared for it before the new
        latency is told. */
    void sampleRateChanged (double) override;

    void writeXmlContent (juce::XmlElement& element, int mode) const override;
    /** The sources first, so that the root's parameters find them. */
    void readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history) override;

private:
    std::unique_ptr<ClassicModulationSources> sources;
};

//==============================================================================
/** A chain element that passes its input through; the product's root until the equaliser exists. */
class PassThroughElement : public MultiFXChainElement
{
public:
    PALLVENOR_XMLABLE_TYPE ("PassThroughElement")
    PassThroughElement();

    class Factory : public MultiFXChainElementFactory
    {
    public:
        explicit Factory (const juce::String& nameOfProduct) : MultiFXChainElementFactory (nameOfProduct) {}
        XmlAbleFactoryProduct* create (const juce::XmlElement* xml) override;
    };
};
} // namespace pallvenor
