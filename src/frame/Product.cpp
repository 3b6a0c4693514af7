/*
 * Holds the model behind one plug-in instance: settings, default state, presets and skin, plus the
 * audio chain and modulation in the derived products. State travels as XML: createPreset gathers
 * it, presetChosen applies it, and saveAsDefault and loadDefault send it through "default.xml".
 * MultiFxProduct adds a root chain element that does the audio work and whose latency is passed on
 * to the frame; ModulatableMultiFxProduct renders its modulation sources before the root runs.
 * Construction order matters: the frame is told of the product first, then the root, the skin and
 * the stored default follow, since each step uses the one before. The toolbar and status bar
 * makers, the text table and the list of live products are shared by the whole process.
 */
#include "frame/Product.h"

#include "frame/PluginFrame.h"
#include "frame/Version.h"
#include "object/DataFolders.h"
#include "object/SafeFileWrite.h"
#include "object/StoredNumbers.h"
#include "object/Translate.h"
#include "object/XmlHelpers.h"
#include "parameters/ParameterText.h"
#include "services/DialogSeam.h"
#include "services/MenuSeam.h"
#include "parameters/ParameterEditors.h"

#include <atomic>
#include <cmath>

namespace pallvenor
{
namespace
{
// Plain function pointers shared by all instances; null means that nothing is installed. They are
// atomic so that one thread can install a maker while another reads it.
std::atomic<Product::StatusBarMaker> statusBarMaker { nullptr };
std::atomic<Product::ToolbarMaker> toolbarMaker { nullptr };
}

void Product::setToolbarMaker (ToolbarMaker maker) noexcept
{
    toolbarMaker.store (maker);
}

juce::Component* Product::createToolbar()
{
    // Loaded once into a local, so the pointer tested is also the pointer called, even if another
    // maker is stored in between.
    if (auto maker = toolbarMaker.load())
        return maker (*this);

    return nullptr;
}

void Product::setStatusBarMaker (StatusBarMaker maker) noexcept
{
    statusBarMaker.store (maker);
}

juce::Component* Product::createStatusBar()
{
    if (auto maker = statusBarMaker.load())
        return maker();

    return nullptr;
}

//==============================================================================
Product::Product (VEXOFrame& owner, const juce::String& productNameToUse)
    : XmlAble ({}),
      frame (&owner),
      name (productNameToUse),
      uistate (std::make_unique<juce::XmlElement> ("uistate"))
{
    helpDelay.setLongName ("help delay");
    helpDelay.disableUndo();
    openGL.setLongName ("openGL");

    const auto configFile = getConfigFile();

    // config stays null when the file cannot be read, and offersOpenGL depends on that.
    if (Preset::isReadableFile (configFile))
        config = Preset::readFile (configFile);

    // Without a config the switch starts off although the settings page still offers it; with one,
    // its "openGL" attribute decides both.
    openGL.setValue (config != nullptr && config->getBoolAttribute ("openGL") ? 1.0 : 0.0);
    // From here the frame can reach this object, while the derived parts are still unbuilt: a
    // virtual call made now ends in Product's own versions.
    owner.setProduct (this);
    loadTextTable (name);

    if (auto* docs = DocTool::getInstance())
        docs->loadHelp (*this);

    if (auto* texts = Translate::getInstance())
    {
        helpDelay.setHelpText (texts->translate ("shared", "helpDelay"));
        openGL.setHelpText (texts->translate ("shared", "openGL"));
    }

    // the frame's switches were made before any product could load the table
    owner.updateHelpTexts();
}

void Product::loadTextTable (const juce::String& productNameToUse)
{
    // Loaded by the first product of the process that finds its file, and not replaced after:
    // lookups take no lock, so the table must not change under another instance's editor.
    static juce::CriticalSection loading;
    const juce::ScopedLock sl (loading);

    // The table being an object is the mark of "already loaded". A failed read leaves it as it
    // was, so the next product tries again with its own file.
    if (auto* texts = Translate::getInstance(); texts != nullptr && ! texts->getTable().isObject())
    {
        auto table = Translate::readTableFile (Translate::getTableFile (productNameToUse));

        if (table.isObject())
            texts->setTable (table);
    }
}

Product::~Product()
{
    // Weak references, such as the one held by an unanswered overwrite menu, turn null here,
    // before the members are destroyed.
    masterReference.clear();
}

double Product::getVersion()
{
    // The detour through float changes most fractions: 1.1 comes back as about 1.1000000238.
    // Compare it only with values that were widened the same way.
    return (double) (float) getVersionNumber();
}

juce::File Product::getDefaultFile() const
{
    return DataFolders::getUserDataFolder().getChildFile (name).getChildFile ("default.xml");
}

juce::File Product::getConfigFile()
{
    return DataFolders::getCommonDataFolder().getChildFile ("config.xml");
}

juce::File Product::getProductFolder() const
{
    return DataFolders::getProductFolder (name);
}

DocTool::Locations Product::getHelpLocations() const
{
    DocTool::Locations locations;
    locations.productName = name;
    locations.makerFolders = DataFolders::getCommonDataFolders();
    locations.productFolder = getProductFolder();
    locations.developerFolder = DataFolders::getUserDataFolder().getChildFile ("developer");
    return locations;
}

bool Product::offersOpenGL() const
{
    // No config means offered; a config without the attribute means not offered, because
    // getBoolAttribute falls back to false.
    return config == nullptr || config->getBoolAttribute ("openGL");
}

void Product::loadDefault()
{
    const auto file = getDefaultFile();

    if (! Preset::isReadableFile (file))
        return;

    // A document that carries no "type" at all is accepted; only one that names a different
    // product is turned away.
    auto document = Preset::readFile (file);

    // a default of another product is no default of this one
    if (document == nullptr || (document->hasAttribute ("type") && document->getStringAttribute ("type") != name))
        return;

    // The hostState mode makes MultiFxProduct::readXmlContent restore the skin, scale and readouts
    // too, which it leaves alone for other modes. No undo manager goes along.
    presetChosen (nullptr, *document, nullptr, readmode::hostState);
}

std::unique_ptr<Preset> Product::createDefaultDocument()
{
    // createPreset hands back a bare new object, so it is put under ownership at once.
    std::unique_ptr<Preset> preset (createPreset (nullptr, readmode::preset));
    writeXml (*preset, readmode::preset);
    return preset;
}

// Writes straight away when there is no file yet; otherwise the menu's answer decides, and nothing
// may be written by the time this returns. onDone gets true after a write, and false after a
// failed write or a declined overwrite. It is not called if the product is gone when the answer
// arrives.
void Product::saveAsDefault (std::function<void (bool)> onDone)
{
    const auto file = getDefaultFile();
    // The menu's callback can run after the product has been deleted, so it holds a weak reference
    // and not this.
    juce::WeakReference<Product> self (this);

    auto write = [self, file, onDone]
    {
        if (self == nullptr)
            return;

        const auto document = self->createDefaultDocument();
        // The folder is created first, since a first save may find none; if that fails, the &&
        // skips the write and the failure is reported below.
        const bool written = file.getParentDirectory().createDirectory().wasOk() && replaceFileWithXml (file, *document);

        if (! written)
            DialogSeam::inform ("save current state as default", "Could not write " + file.getFullPathName());

        if (onDone)
            onDone (written);
    };

    if (! file.existsAsFile())
    {
        write();
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "overwrite current settings?");
    // Any result other than 1 counts as a refusal and leaves the file untouched.
    MenuSeam::show (menu, juce::PopupMenu::Options(), [write, onDone] (int chosen)
    {
        if (chosen == 1)
            write();
        else if (onDone)
            onDone (false);
    });
}

namespace
{
/** The settings page's "save" button: writes the current state as the user's default. */
class SaveDefaultRow : public juce::ButtonPropertyComponent
{
public:
    explicit SaveDefaultRow (Product& p) : juce::ButtonPropertyComponent ("save current state as default", false), product (&p)
    {
        setComponentID ("SaveDefault");
        // The base constructor cannot reach this class's getButtonText, so the label is fetched
        // here, once the override is in place.
        refresh();
    }

    void buttonClicked() override
    {
        if (auto* p = product.get())
            p->saveAsDefault();
    }

    juce::String getButtonText() const override { return "save"; }

private:
    // Weak, because the row belongs to the settings panel and may still be on screen when the
    // product goes.
    juce::WeakReference<Product> product;
};

// Takes a null parameter and a null row without complaint, so the list handed to the panel holds
// no null entries from here.
void addRow (juce::Array<juce::PropertyComponent*>& rows, Parameter* parameter)
{
    if (parameter != nullptr)
        if (auto* row = ParameterEditors::createRow (*parameter))
            rows.add (row);
}
} // namespace

juce::Array<juce::PropertyComponent*> Product::getPropertyComponents()
{
    juce::Array<juce::PropertyComponent*> rows;
    auto* f = frame.get();

    // The frame may be gone or lack the switch; the row is then left out and the others keep their
    // order.
    if (f != nullptr && f->getPower() != nullptr)
        addRow (rows, f->getPower());

    rows.add (new SaveDefaultRow (*this));

    if (f != nullptr && f->getShowHelp() != nullptr)
        addRow (rows, f->getShowHelp());

    addRow (rows, &helpDelay);

    if (offersOpenGL())
        addRow (rows, &openGL);

    return rows;
}

Preset* Product::createPreset (PresetListBase*, int mode)
{
    auto* preset = new Preset (name, getVersion());

    // Frame parameters go into the preset only for a product without its own preset list.
    // presetChosen makes the same test, so change both together, or parameters would be written
    // but not read back.
    if (getPresetList() == nullptr)
        if (auto* f = frame.get())
            f->getPluginParameters().writeXml (*preset, mode);

    writePresetContent (*preset, mode);
    preset->addChildElement (helpDelay.createParameterXml ({}, mode));
    // The preset takes ownership of its children, so it gets a copy and the live UI state stays
    // here.
    preset->addChildElement (new juce::XmlElement (*uistate));
    return preset;
}

void Product::presetChosen (PresetListBase*, const juce::XmlElement& element, juce::UndoManager* undoManager, int mode)
{
    if (getPresetList() == nullptr)
        if (auto* f = frame.get())
            f->getPluginParameters().restoreFromXml (element, mode, undoManager);

    // A document without the element keeps the current UI state. Otherwise the old object is
    // destroyed, so a reference obtained earlier from getUIState must not be kept across this
    // call.
    if (auto* stored = findChildExact (element, "uistate"))
        uistate = std::make_unique<juce::XmlElement> (*stored);

    // The null undo manager keeps the help delay out of the history that the rest of the restore
    // may be recorded in.
    helpDelay.restoreFromParameterXml (element, mode, nullptr, {});
    readXmlContent (element, mode, undoManager);
}

//==============================================================================
namespace
{
// Pointers only, without ownership: the constructor adds a product and the destructor removes it.
// Hold liveProductsLock for every access.
juce::Array<MultiFxProduct*>& liveProducts()
{
    static juce::Array<MultiFxProduct*> products;
    return products;
}

juce::CriticalSection& liveProductsLock()
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

MultiFxProduct* MultiFxProduct::findProductOf (const MultiFXChainElement& element)
{
    const juce::ScopedLock sl (liveProductsLock());

    // A product is listed before its root is made; its null root matches no element, so it is
    // simply passed over.
    for (auto* p : liveProducts())
        if (p->root.get() == &element)
            return p;

    return nullptr;
}

// The factory must not be null: its name is already needed for the base class, before the member
// takes ownership.
MultiFxProduct::MultiFxProduct (MultiFxFrame& owner, MultiFXChainElementFactory* factoryToUse)
    : SimpleProduct<Preset> (owner, factoryToUse->getName()),
      multiFxFrame (&owner),
      factory (factoryToUse)
{
    owner.setMultiFxProduct (this);
    {
        const juce::ScopedLock sl (liveProductsLock());
        liveProducts().add (this);
    }
    // The factory has to make a MultiFXChainElement, because everything after this uses root
    // without a check.
    root.reset (dynamic_cast<MultiFXChainElement*> (factory->create (nullptr)));
    jassert (root != nullptr);

    // The first modulation target is handed to the host ahead of the root's other parameters.
    if (! root->getModulationTargets().isEmpty())
        owner.addHostParameter (dynamic_cast<Parameter*> (root->getModulationTargets().getFirst()));

    const auto rootParameters = root->getParameterList().getParameters();

    // Runs from last to first: three parameters are added as 2, 1, 0. Turning the loop round would
    // change the order in which the host table is filled.
    for (int i = rootParameters.size(); --i >= 0;)
        owner.addHostParameter (rootParameters[i]);

    // The inherited latencyChanged and sampleRateChanged handlers lead to updateLatency. The
    // destructor undoes these three registrations.
    root->addListener (this);
    root->getRealtimeOversampler().addListener (this);
    root->getOfflineOversampler().addListener (this);
    root->setFactory (factory.get());

    skin = ProductSkin::create();
    // Chosen before loadDefault, so that a stored skin can replace it and a default without a
    // usable one keeps it.
    setSkin ("default");
    // Inside this constructor virtual calls stop at MultiFxProduct, so a derived class's own state
    // is not read by this call.
    loadDefault();
    updateLatency();
}

MultiFxProduct::~MultiFxProduct()
{
    {
        // Leaves the list first, so that findProductOf cannot return a product that is being taken
        // apart.
        const juce::ScopedLock sl (liveProductsLock());
        liveProducts().removeFirstMatchingValue (this);
    }

    if (skinChoice != nullptr)
        skinChoice->removeParameterListener (this);

    if (auto* f = multiFxFrame.get())
        f->setMultiFxProduct (nullptr);

    // The oversamplers are reached through the root, so the listeners must come off before
    // root.reset().
    root->getOfflineOversampler().removeListener (this);
    root->getRealtimeOversampler().removeListener (this);
    root->removeListener (this);
    root.reset();
    skin.reset();
}

void MultiFxProduct::prepareToPlay (double sampleRate, int blockSize)
{
    root->prepareToPlay (sampleRate, blockSize);
    // Asked after preparing, when the root knows the new rate and block size.
    updateLatency();
}

void MultiFxProduct::releaseResources()
{
    root->releaseResources();
}

juce::Component* MultiFxProduct::createToolbar()
{
    if (auto* own = root->createToolbar (nullptr))
        return own;

    return Product::createToolbar();
}

void MultiFxProduct::processBlock (juce::AudioBuffer<float>& block)
{
    root->processBlockLocked (block);
}

void MultiFxProduct::setNonRealtime (bool isNonRealtime)
{
    // hosts say this before every block; only a change is news to the root
    if (root->isNonRealtime() != isNonRealtime)
        root->setNonRealtime (isNonRealtime);
}

void MultiFxProduct::setChannelCounts (int inputs, int outputs)
{
    root->setChannelCounts (inputs, outputs);
}

void MultiFxProduct::updateLatency()
{
    if (auto* f = multiFxFrame.get())
        f->setLatency (root->getLatencySamples());
}

void MultiFxProduct::writeXmlContent (juce::XmlElement& element, int mode) const
{
    root->writeXmlContent (element, mode);
    // The full path is stored, but reading uses just its last two parts; see
    // resolveStoredSkinPath.
    element.setAttribute ("skin", skinPath);

    // Without a skin both attributes are left out, and reading then falls back to scale 1 and
    // hidden readouts.
    if (skin != nullptr)
    {
        setStoredNumber (element, "uiscale", skin->getScale());
        element.setAttribute ("showPopups", skin->areReadoutsVisible() ? 1 : 0);
    }
}

void MultiFxProduct::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    root->readXmlContent (element, mode, history);

    // Presets contain the skin attributes as well, but choosing one must not change the look of
    // the editor: only a host state or the default file gets past this line.
    if (mode != readmode::hostState)
        return;

    if (element.hasAttribute ("skin"))
    {
        const auto stored = element.getStringAttribute ("skin");

        // a stored path is only a hint at a skin folder of this machine; anything else keeps
        // the current skin
        if (stored.isEmpty())
            skinPath = {};
        else if (auto file = resolveStoredSkinPath (stored))
            skinPath = file->getFullPathName();
    }

    loadSkin();

    if (skin != nullptr)
    {
        // A missing attribute is read as "1", and text that is not a number gives 1.0.
        skin->setScale (parametertext::readNumber (element.getStringAttribute ("uiscale", "1")).value_or (1.0));
        skin->getReadoutsVisibleValue() = element.getBoolAttribute ("showPopups", false);
    }
}

juce::Component* MultiFxProduct::createEditor()
{
    if (isSkinned())
        return skin->createView();

    return root->createMainEditor();
}

// Looks at the disk on each call, so once the skin file has vanished the next createEditor falls
// back to the root's editor.
bool MultiFxProduct::isSkinned()
{
    // a skin without a design size would show as an empty strip: the standard editor instead
    return skin != nullptr && skin->getSkinFile() != juce::File() && skin->getSkinFile().existsAsFile()
        && skin->getWidth() >= 1 && skin->getHeight() >= 1;
}

// A skin of 800 by 500 at scale 1.5 gives 1200 by 750. A missing skin, a size below 1 or a scale
// of zero or less gives an empty rectangle. Unlike isSkinned, this does not look for the file.
juce::Rectangle<float> MultiFxProduct::getEditorBounds()
{
    if (skin == nullptr || skin->getWidth() < 1 || skin->getHeight() < 1 || skin->getScale() <= 0.0)
        return {};

    return { 0.0f, 0.0f, (float) (skin->getWidth() * skin->getScale()), (float) (skin->getHeight() * skin->getScale()) };
}

std::optional<juce::File> MultiFxProduct::getSkinFile (const juce::String& skinName) const
{
    // The name becomes part of a path, so it is checked before being joined: "dark" leads to
    // "skins/dark/skin.vexoskin".
    if (! DataFolders::isSafeName (skinName))
        return std::nullopt;

    return DataFolders::findProductFile (name, "skins/" + skinName + "/skin.vexoskin");
}

// Keeps only the folder name from the path, so a state saved on another machine still finds its
// skin. "/old/place/skins/dark/skin.vexoskin" ends in "dark" and "skin.vexoskin", and "dark" is
// then looked up here. A bare file name, or a path that ends in another file name, gives nothing.
std::optional<juce::File> MultiFxProduct::resolveStoredSkinPath (const juce::String& stored) const
{
    // written on any system: both separators count
    juce::StringArray parts;
    parts.addTokens (stored, "/\\", {});
    parts.removeEmptyStrings (false);

    if (parts.size() < 2 || parts[parts.size() - 1] != "skin.vexoskin")
        return std::nullopt;

    return getSkinFile (parts[parts.size() - 2]);
}

// An unknown name leaves skinPath as it was, so the current skin stays.
void MultiFxProduct::setSkin (const juce::String& skinName)
{
    if (auto file = getSkinFile (skinName))
        skinPath = file->getFullPathName();

    loadSkin();
}

void MultiFxProduct::loadSkin()
{
    // juce::File expects an absolute path, so this is tested before one is constructed.
    if (skin == nullptr || skinPath.isEmpty() || ! juce::File::isAbsolutePath (skinPath))
        return;

    const juce::File file (skinPath);

    // Choosing the skin already shown neither reloads it nor binds the parameters again.
    if (! file.existsAsFile() || skin->getSkinFile() == file)
        return;

    // Parameters are bound after a successful load only, since they attach to what the file has
    // just supplied.
    if (skin->loadFromFile (file))
        skin->bindParameters (root->getParameterList().getParameters());
}

void MultiFxProduct::writePresetContent (juce::XmlElement& element, int mode) const
{
    // A virtual call: presets of a derived product also carry what its own writeXmlContent adds,
    // such as the modulation sources.
    writeXmlContent (element, mode);
}

void MultiFxProduct::presetChosen (PresetListBase* list, const juce::XmlElement& element, juce::UndoManager* undoManager,
                                   int mode)
{
    Product::presetChosen (list, element, undoManager, mode);
    // The restored state may alter the root's latency, so the frame is told once everything has
    // been applied.
    updateLatency();
}

juce::Array<juce::PropertyComponent*> MultiFxProduct::getPropertyComponents()
{
    auto rows = Product::getPropertyComponents();

    if (auto* f = multiFxFrame.get(); f != nullptr && f->getCompensate() != nullptr)
        addRow (rows, f->getCompensate());

    return rows;
}

void MultiFxProduct::addPropertiesTo (juce::PropertyPanel& panel)
{
    Product::addPropertiesTo (panel);

    juce::Array<juce::PropertyComponent*> skinRows;

    if (skin != nullptr)
        skinRows.addArray (skin->getPropertyComponents());

    if (auto* choice = createSkinChoiceRow())
        skinRows.add (choice);

    // The rows already exist at this point; whether they are shown depends on a skin file in use
    // or at least one skin folder to choose from.
    const bool skinShown = skinPath.isNotEmpty() && juce::File::isAbsolutePath (skinPath) && juce::File (skinPath).existsAsFile();

    if (! skinRows.isEmpty() && (skinShown || ! getSkinFolders().isEmpty()))
    {
        for (auto* row : skinRows)
            row->setPreferredHeight (20);

        // The panel takes ownership of the rows.
        panel.addSection (skin != nullptr ? skin->getPropertySectionName() : juce::String ("ui"), skinRows, true);
    }
    else
    {
        // No panel has taken these rows, so they are deleted here.
        for (auto* row : skinRows)
            delete row;
    }

    root->addPropertiesTo (panel);
}

juce::Array<juce::File> MultiFxProduct::getSkinFolders() const
{
    // the machine-wide folders first: a folder of the same name in the program's own copy is hidden
    juce::Array<juce::File> folders;
    juce::StringArray names;

    for (const auto& common : DataFolders::getCommonDataFolders())
        for (const auto& folder : common.getChildFile (getProductFolder().getFileName()).getChildFile ("skins")
                                      .findChildFiles (juce::File::findDirectories, false, "*"))
            if (! names.contains (folder.getFileName()))
            {
                names.add (folder.getFileName());
                folders.add (folder);
            }

    // one order on every file system, so option values name the same folders everywhere
    std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b)
    {
        // Case is ignored first, and exact spelling settles ties: "Dark" and "dark" compare as
        // equal, then "Dark" goes first. Without the second test std::sort could leave such a pair
        // in either order.
        const int c = a.getFileName().compareIgnoreCase (b.getFileName());
        return c != 0 ? c < 0 : a.getFileName() < b.getFileName();
    });

    return folders;
}

juce::PropertyComponent* MultiFxProduct::createSkinChoiceRow()
{
    const auto folders = getSkinFolders();
    const int count = folders.size();

    // One folder is no choice. An earlier skinChoice is kept as it was.
    if (count <= 1)
        return nullptr;

    if (skinChoice != nullptr)
        skinChoice->removeParameterListener (this);

    // Values count from 1 in whole steps: with three folders the options are 1, 2 and 3, each
    // being the index in folders plus 1.
    skinChoice = std::make_unique<SimpleParameter> ("skins", 1.0, (double) count, 1.0);
    skinChoice->disableUndo();

    const juce::File current = skinPath.isNotEmpty() && juce::File::isAbsolutePath (skinPath) ? juce::File (skinPath) : juce::File();

    for (int i = 0; i < count; ++i)
    {
        skinChoice->addOption (new ParameterOption (folders[i].getFileName(), (double) (i + 1)));

        // A skin is current when its file lies directly in that folder.
        if (current != juce::File() && current.getParentDirectory() == folders[i])
            skinChoice->setValue ((double) (i + 1));
    }

    // listening only now: showing the current skin is no choice of one
    skinChoice->addParameterListener (this);
    return ParameterEditors::createRow (*skinChoice);
}

void MultiFxProduct::parameterChanged (Parameter* parameter, juce::UndoManager*)
{
    if (parameter == nullptr || parameter != skinChoice.get())
        return;

    // Option names are the folder names, so the name can go to setSkin as it is.
    if (auto* option = parameter->getCurrentOption())
        setSkin (option->getName());
}

//==============================================================================
ModulatableMultiFxProduct::ModulatableMultiFxProduct (MultiFxFrame& owner, MultiFXChainElementFactory* factoryToUse)
    : MultiFxProduct (owner, factoryToUse)
{
    // the host slots follow every parameter the frame and the product have given the host
    sources = std::make_unique<ClassicModulationSources> (owner);
    // Must come before loadDefault, whose restored parameters connect to these sources.
    getRoot().ModulationInfo::copyFrom (sources->getInfo());
    // Virtual calls now reach this class's readXmlContent, so this second pass restores the
    // sources along with the root.
    loadDefault();
}

ModulatableMultiFxProduct::~ModulatableMultiFxProduct()
{
    // the root outlives the graph it was given: it lets go of it first, then the sources go
    getRoot().ModulationInfo::release (sources->getInfo());
    sources.reset();
}

void ModulatableMultiFxProduct::releaseResources()
{
    sources->releaseResources();
    MultiFxProduct::releaseResources();
}

void ModulatableMultiFxProduct::processBlock (juce::AudioBuffer<float>& block)
{
    if (sources != nullptr)
    {
        auto* host = multiFxFrame.get();
        // Reads the input before the root overwrites the same buffer. The factor goes along
        // because the sources are prepared for the oversampled rate: at 48 kHz and factor 4 that
        // is 192 kHz.
        sources->renderBlock (block.getArrayOfReadPointers(), block.getNumChannels(), block.getNumSamples(),
                              (int) getRoot().getActiveOversampler().getFactor(),
                              host != nullptr ? host->getPlayHead() : nullptr);
    }

    MultiFxProduct::processBlock (block);
}

// The rate passed in is ignored and the root is asked instead, so it does not matter which of the
// oversamplers reported the change.
void ModulatableMultiFxProduct::sampleRateChanged (double)
{
    // also heard while the base part is still being built, before the sources exist
    if (sources != nullptr)
        sources->prepareToPlay (getRoot().getOversampledSampleRate());

    updateLatency();
}

void ModulatableMultiFxProduct::writeXmlContent (juce::XmlElement& element, int mode) const
{
    MultiFxProduct::writeXmlContent (element, mode);

    if (sources != nullptr)
        sources->writeXml (element, mode);
}

void ModulatableMultiFxProduct::readXmlContent (const juce::XmlElement& element, int mode, juce::UndoManager* history)
{
    if (sources != nullptr)
        sources->readXml (element, mode, history);

    MultiFxProduct::readXmlContent (element, mode, history);
}

//==============================================================================
PassThroughElement::PassThroughElement()
{
    setName (productName);
}

// Null makes an element in its initial state, which is how MultiFxProduct calls it. The caller
// owns the result.
XmlAbleFactoryProduct* PassThroughElement::Factory::create (const juce::XmlElement* xml)
{
    auto* element = new PassThroughElement();

    if (xml != nullptr)
        element->readXmlContent (*xml, readmode::preset, nullptr);

    return element;
}
} // namespace pallvenor
