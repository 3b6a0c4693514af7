/*
 * Turns a live component tree into documentation data: PNG screenshots and their bounds are added
 * to the help entries, the registry is written out as a script, and a window edits entries under
 * the mouse. Recording walks the tree, skips what has no entry or is covered, paints the rest into
 * images, drops duplicates, writes the file and only then extends the entry. The images kept in
 * memory are what later recordings are compared with. The window shares the same registry, so its
 * edits go into the next script. File output is first built in memory and then handed over whole.
 */
#include "editor/DocToolExport.h"

#include "object/SafeFileWrite.h"
#include "ui/TarvilLook.h"

namespace pallvenor
{
namespace
{
juce::Colour textColour()
{
    // Without a look instance the editor still gets a colour, white.
    if (auto* look = TarvilLook::getInstance())
        return look->textColour;

    return juce::Colours::white;
}

// Encodes into memory before the target is touched, so an encoding failure leaves an existing file
// as it was. A folder that already exists counts as created.
bool writePng (const juce::File& file, const juce::Image& image)
{
    if (! image.isValid() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;

    if (! format.writeImageToStream (image, png))
        return false;

    return replaceFileContent (file, png.getData(), png.getDataSize());
}

bool hasDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}
} // namespace

//==============================================================================
DocToolExport::DocToolExport (DocTool& registry) : docs (registry)
{
}

DocToolExport::~DocToolExport()
{
    // The window's content holds references to this object, so it is destroyed first, while the
    // other members still exist.
    window.reset();
}

void DocToolExport::attachTo (juce::Component& component)
{
    auto* registry = DocTool::getInstance();

    if (registry == nullptr)
        return;

    // One exporter serves the registry: a further call for another component only adds the key
    // listener below.
    if (registry->getExporter() == nullptr)
        registry->setExporter (std::make_unique<DocToolExport> (*registry));

    component.addKeyListener (registry);
}

void DocToolExport::openWindow (juce::Component& origin)
{
    // a window once made stays, also when it was closed (hidden)
    if (window != nullptr || ! hasDisplay())
        return;

    window = std::make_unique<juce::DialogWindow> ("DocTool", TarvilLook::getDarkColour(), true, true);
    window->setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    // The window takes ownership of the content and takes its size from it. The origin's top-level
    // component becomes the tree whose mouse moves the content follows.
    window->setContentOwned (new DocToolWindow (docs, *this, origin.getTopLevelComponent()), true);
    window->setResizable (true, true);
    window->setVisible (true);
}

//==============================================================================
bool DocToolExport::recordComponentTree (juce::Component& component)
{
    // With no registry loaded there is nothing to record, which counts as success.
    if (! docs.isLoaded())
        return true;

    bool written = recordComponent (component);

    // The recursive call stands before "&& written" on purpose: the other way round, the first
    // failed write would short-circuit and leave the remaining subtrees unrecorded.
    for (auto* child : component.getChildren())
        written = recordComponentTree (*child) && written;

    return written;
}

bool DocToolExport::recordComponent (juce::Component& component)
{
    const auto id = component.getComponentID();
    auto entry = docs.findHelpEntryById (id);
    auto* object = entry.getDynamicObject();

    // Being skipped is no failure: a component without an entry, without area, hidden or covered
    // returns true, so that false is left for write errors.
    if (object == nullptr || ! component.isVisible() || component.getWidth() < 1 || component.getHeight() < 1
        || ! component.isShowing() || ! isOnTopAtCentre (component))
        return true;

    auto variations = object->getProperty ("variations");
    // The count of stored variations doubles as the number of the next file: with none stored the
    // name ends in 0, with two stored it ends in 2. Numbers therefore follow the array's order.
    const int count = variations.isArray() ? variations.size() : 0;

    // one screenshot per component unless its entry allows several
    if (count > 0 && ! (object->getProperty ("multi").isBool() && (bool) object->getProperty ("multi")))
        return true;

    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);

    {
        // The inner scope ends the graphics context before the image's pixels are read. The dark
        // fill stands behind whatever the component leaves transparent, and the component's own
        // alpha is ignored.
        juce::Graphics g (image);
        g.fillAll (TarvilLook::getDarkColour());
        component.paintEntireComponent (g, true);
    }

    // The comparison covers the images recorded through this object for other components too, so
    // two that look alike yield one file.
    if (isDuplicateScreenshot (image))
        return true;

    const auto file = getScreenshotFile (id, count);

    if (file == juce::File() || ! writePng (file, image))
        return false;

    // Kept only after the file was written, so a failed screenshot does not make a later attempt
    // look like a duplicate.
    screenshots.set (file.getFullPathName(), image);

    auto* record = new juce::DynamicObject();
    // The outer bounds are in screen coordinates, while those of the children collected below are
    // relative to this component.
    record->setProperty ("bounds", boundsToObject (component.getScreenBounds()));
    record->setProperty ("img", file.getFileName());
    juce::Array<juce::var> children;
    collectChildEntries (component, component, children);
    record->setProperty ("children", children);

    if (! variations.isArray())
        variations = juce::Array<juce::var>();

    variations.append (juce::var (record));
    // A freshly made array belongs to the entry only once it is set here.
    object->setProperty ("variations", variations);
    return true;
}

// Goes down until it meets a help entry: a child with one is recorded and its own descendants are
// not visited, while a child without one is searched further. A covered child is left out with its
// whole subtree.
void DocToolExport::collectChildEntries (juce::Component& root, juce::Component& parent, juce::Array<juce::var>& records) const
{
    for (auto* child : parent.getChildren())
    {
        if (! isOnTopAtCentre (*child))
            continue;

        if (docs.findHelpEntry (child).isObject())
        {
            auto* record = new juce::DynamicObject();
            // Subtracting the root's position makes the bounds match pixels in the root's
            // screenshot: a child at (120, 90) on screen in a root at (100, 50) is stored at (20,
            // 40).
            record->setProperty ("bounds", boundsToObject (child->getScreenBounds() - root.getScreenPosition()));
            record->setProperty ("key", child->getComponentID());
            records.add (juce::var (record));
        }
        else
        {
            collectChildEntries (root, *child, records);
        }
    }
}

juce::var DocToolExport::boundsToObject (juce::Rectangle<int> bounds)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("x", bounds.getX());
    object->setProperty ("y", bounds.getY());
    object->setProperty ("w", bounds.getWidth());
    object->setProperty ("h", bounds.getHeight());
    return juce::var (object);
}

// Hit-tests the centre from the top-level component. Covers with zero alpha are hidden for a
// moment, since the same search would otherwise find them again, at most 64 of them. A component
// that is itself found with zero alpha is hidden likewise and so is not on top.
bool DocToolExport::isOnTopAtCentre (juce::Component& component)
{
    auto* top = component.getTopLevelComponent();
    const auto screen = component.getScreenBounds();
    const auto centre = top->getLocalPoint (nullptr, juce::Point<int> (screen.getX() + screen.getWidth() / 2,
                                                                       screen.getY() + screen.getHeight() / 2));
    juce::Array<juce::Component::SafePointer<juce::Component>> hidden;
    auto* found = top->getComponentAt (centre);

    // fully transparent covers are looked through
    while (found != nullptr && found != top && found->getAlpha() <= 0.0f && hidden.size() < 64)
    {
        hidden.add (found);
        found->setVisible (false);
        found = top->getComponentAt (centre);
    }

    const bool onTop = found != nullptr && (found == &component || component.isParentOf (found));

    // The search finds visible components only, so making them visible restores their former
    // state. The safe pointers cover a component deleted by a callback of the visibility change.
    for (auto& c : hidden)
        if (c != nullptr)
            c->setVisible (true);

    return onTop;
}

bool DocToolExport::isDuplicateScreenshot (const juce::Image& image) const
{
    for (juce::HashMap<juce::String, juce::Image>::Iterator i (screenshots); i.next();)
        if (imagesEqual (i.getValue(), image))
            return true;

    return false;
}

bool DocToolExport::imagesEqual (const juce::Image& a, const juce::Image& b)
{
    // Equal sizes are required first, which also keeps the pixel reads below inside both images.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

juce::File DocToolExport::getScreenshotFile (const juce::String& componentID, int number) const
{
    const auto folder = docs.getScreenshotFolder();

    if (folder == juce::File())
        return {};

    // an ID is no path: separators and ".." cannot lead out of the folder, and a "." in it does
    // not cut the name short
    auto name = juce::File::createLegalFileName (componentID).replaceCharacters ("/\\", "__");

    // A leading dot would be read as the start of a relative path by getChildFile and hides files
    // on Unix. The ID ".." with number 0 becomes "_..0.png".
    if (name.startsWithChar ('.'))
        name = "_" + name;

    return folder.getChildFile (name + juce::String (number) + ".png");
}

//==============================================================================
bool DocToolExport::writeManualScript()
{
    const auto file = docs.getManualScriptFile();

    if (! docs.isLoaded() || file == juce::File() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    const auto json = juce::JSON::toString (juce::var (docs.getRegistry().get()));
    // Line ends are first reduced to "\n" and then widened, so that an existing "\r\n" does not
    // become "\r\r\n". Breaks inside JSON strings are escaped and stay untouched.
    const auto text = ("module.exports = " + json + ";").replace ("\r\n", "\n").replace ("\n", "\r\n");
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating null, which must not reach the file. The pointer refers
    // to text's own storage, so text has to outlive this call.
    return replaceFileContent (file, utf8.getAddress(), utf8.sizeInBytes() - 1);
}

juce::File DocToolExport::getPlainScreenshotFile (bool withTime) const
{
    const auto folder = docs.getLocations().productFolder;

    if (folder == juce::File())
        return {};

    juce::String name ("screenshot");

    // Colons are not allowed in Windows file names. A time part of 14:30:05.123+02:00 ends up as
    // 14_30_05, so stamped names differ by the second.
    if (withTime)
        name << juce::Time::getCurrentTime().toISO8601 (true).replaceCharacters (":", "_");

    // the extension replaces what follows the last ".": the milliseconds and the offset go
    return folder.getChildFile (name).withFileExtension ("png");
}

bool DocToolExport::writePlainScreenshot (juce::Component& component, bool withTime)
{
    const auto file = getPlainScreenshotFile (withTime);

    if (file == juce::File() || component.getWidth() < 1 || component.getHeight() < 1)
        return false;

    return writePng (file, component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f));
}

//==============================================================================
DocToolWindow::DocToolWindow (DocTool& registry, DocToolExport& owner, juce::Component* targetComponent)
    : docs (registry), exporter (owner), target (targetComponent)
{
    textEditor.setMultiLine (true, true);
    textEditor.setReturnKeyStartsNewLine (true);
    textEditor.setColour (juce::TextEditor::textColourId, textColour());

    for (auto* c : std::initializer_list<juce::Component*> { &variationList, &textEditor, &titleLabel, &jsonButton, &txtButton })
        addAndMakeVisible (c);

    addChildComponent (unusedButton);
    jsonButton.addListener (this);
    txtButton.addListener (this);
    titleLabel.addListener (this);
    textEditor.addListener (this);
    variationList.addListener (this);

    // The second argument asks for events from all nested children as well, so mouseMove sees the
    // whole target tree.
    if (target != nullptr)
        target->addMouseListener (this, true);

    // Comes last because it triggers resized, which lays out the children added above.
    setSize (500, 1000);
}

DocToolWindow::~DocToolWindow()
{
    // The target may be gone before this window, in which case the safe pointer is null. Otherwise
    // the listener must be removed, or the target would keep a dangling pointer.
    if (target != nullptr)
        target->removeMouseListener (this);
}

void DocToolWindow::resized()
{
    // Four controls share a row 20 high, and the editor fills the rest of the upper half: at 500
    // by 1000 each control is 125 wide and the editor 480 high. The lower limit of 0 keeps a very
    // small window from giving a negative height.
    const int q = getWidth() / 4;
    jsonButton.setBounds (0, 0, q, 20);
    txtButton.setBounds (q, 0, q, 20);
    titleLabel.setBounds (2 * q, 0, q, 20);
    variationList.setBounds (3 * q, 0, q, 20);
    textEditor.setBounds (0, 20, getWidth(), juce::jmax (0, getHeight() / 2 - 20));
}

void DocToolWindow::mouseMove (const juce::MouseEvent& event)
{
    if (! (event.mods.isShiftDown() && event.mods.isCtrlDown()))
        return;

    auto* under = event.originalComponent;

    // the window's own controls are no help keys of the product
    if (under == nullptr || under == this || isParentOf (under))
        return;

    showComponent (docs.findHelpComponent (under, true));
}

void DocToolWindow::showComponent (juce::Component* component)
{
    // Moving within the component already shown changes nothing, so text being edited is not
    // reloaded.
    if (component == nullptr || component == currentComponent.getComponent())
        return;

    currentComponent = component;
    currentKey = component->getComponentID();
    variationList.clear (juce::dontSendNotification);
    titleLabel.setText (currentKey, juce::dontSendNotification);

    // Shown as stored, and without change notices: only the user's edits change an entry, so
    // hovering never writes resolved titles over its references.
    const auto entry = docs.findHelpEntry (component);

    if (auto* object = entry.getDynamicObject())
    {
        currentEntry = object;
        textEditor.setText (object->getProperty ("text").toString(), false);
        titleLabel.setText (object->getProperty ("title").toString(), juce::dontSendNotification);
        const auto variations = object->getProperty ("variations");

        // Item IDs start at 1 because a combo box uses 0 for no selection.
        for (int i = 0; variations.isArray() && i < variations.size(); ++i)
            variationList.addItem (juce::String (i + 1), i + 1);

        if (variationList.getNumItems() > 0)
            variationList.setSelectedId (1, juce::dontSendNotification);
    }
    else
    {
        currentEntry = new juce::DynamicObject();
        textEditor.setText ({}, false);
    }

    // a component without entry gets one, so that writing the help file lists it
    if (currentEntry->getProperty ("source").toString().isEmpty())
    {
        // Also reached by a stored entry whose source is empty: its text is kept, while its title
        // is set to the key.
        currentEntry->setProperty ("key", currentKey);
        currentEntry->setProperty ("text", currentEntry->getProperty ("text").toString());
        currentEntry->setProperty ("title", currentKey);
        currentEntry->setProperty ("source", docs.getProductName());
        registerCurrentEntry();
    }
}

void DocToolWindow::registerCurrentEntry()
{
    // Adds the entry only if the ID has none yet, so every edit may call this without replacing a
    // stored entry. A component without an ID is never registered.
    if (currentEntry != nullptr && currentKey.isNotEmpty() && ! docs.findHelpEntryById (currentKey).isObject())
        docs.setEntry (currentKey, currentEntry);
}

void DocToolWindow::buttonClicked (juce::Button* button)
{
    if (button == &jsonButton)
        exporter.writeManualScript();
    else if (button == &txtButton)
        docs.writeHelpFile();
}

void DocToolWindow::textEditorTextChanged (juce::TextEditor& editor)
{
    if (currentEntry == nullptr)
        return;

    // Each change goes into the entry in memory at once; the files are written only by the
    // buttons.
    currentEntry->setProperty ("text", editor.getText());
    registerCurrentEntry();
}

void DocToolWindow::labelTextChanged (juce::Label* label)
{
    if (currentEntry == nullptr || label != &titleLabel)
        return;

    currentEntry->setProperty ("title", titleLabel.getText());
    registerCurrentEntry();
}
} // namespace pallvenor
