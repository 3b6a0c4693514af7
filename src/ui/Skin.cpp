/*
 * Turns a parsed skin document into a design size, a list of elements and a store of decoded
 * pictures, and keeps the scale at which they are shown. readFromXml stops the loader, rebuilds
 * the elements, fits the scale and then hands the picture files to the loader's thread. That
 * thread and painting both go through getPictureOf, so the store behind pictureLock is what they
 * share. Scale changes from code and from the property slider meet in setScale. bindParameters has
 * to follow a read, since reading deletes the elements that held the earlier bindings.
 */
#include "ui/Skin.h"

#include "object/XmlHelpers.h"
#include "parameters/Parameter.h"
#include "ui/SkinFiles.h"

#include <cmath>

namespace pallvenor
{
namespace
{
std::optional<juce::Rectangle<int>>& displayAreaOverride()
{
    static std::optional<juce::Rectangle<int>> area;
    return area;
}

// Text that is not a number reads as 0 rather than nullopt, so the caller still has to check the
// range.
std::optional<double> finiteAttribute (const juce::XmlElement& element, const char* name)
{
    if (! element.hasAttribute (name))
        return std::nullopt;

    const double v = element.getStringAttribute (name).getDoubleValue();

    if (! std::isfinite (v))
        return std::nullopt;

    return v;
}
} // namespace

//==============================================================================
Skin::Loader::Loader (Skin& owner) : juce::Thread ("skinloader"), skin (owner) {}

Skin::Loader::~Loader()
{
    stop();
}

void Skin::Loader::start (std::vector<juce::File> files)
{
    // run reads jobs without a lock, so the old thread must be gone before the list is replaced.
    stop();
    jobs = std::move (files);
    progress = 0.0;
    startThread();
}

void Skin::Loader::stop (bool markFinished)
{
    signalThreadShouldExit();
    // a decode is bounded, so this wait is short; a timed stop would kill the thread mid-way
    waitForThreadToExit (-1);

    if (markFinished)
        progress = 1.0;
}

void Skin::Loader::run()
{
    progress = 0.0;

    if (threadShouldExit())
        return;

    const auto n = jobs.size();

    for (size_t i = 0; i < n; ++i)
    {
        if (threadShouldExit())
            return;

        // An empty File yields an empty picture at once but still counts as a step: with four jobs
        // the progress goes 0.25, 0.5, 0.75, 1.
        skin.getPictureOf (jobs[i]);
        // counted, not summed: a sum of n steps of 1/n can stay just below 1
        progress = i + 1 == n ? 1.0 : (double) (i + 1) / (double) n;
        sendChangeMessage();
    }

    if (n == 0)
    {
        progress = 1.0;
        sendChangeMessage();
    }
}

//==============================================================================
Skin::ResetSizeButton::ResetSizeButton (Skin& s) : juce::ButtonPropertyComponent ("reset ui size", false), skin (&s)
{
    setComponentID ("SkinScaleReset");
    // The button text comes from a virtual method that the base constructor cannot reach in this
    // class, so it is fetched here.
    refresh();
}

void Skin::ResetSizeButton::buttonClicked()
{
    // The reference is weak because a property row can outlive the skin it was made for.
    if (auto* s = skin.get())
    {
        s->forgetViewWidth();
        s->resetSize();
    }
}

//==============================================================================
Skin::Skin() : loader (std::make_unique<Loader> (*this))
{
    scaleValue.addListener (this);
}

Skin::~Skin()
{
    // The thread writes into pictures, which is destroyed before the loader member, so it has to
    // end before any member goes.
    loader->stop();
    scaleValue.removeListener (this);
    comps.deleteAllItemsNow();
    masterReference.clear();
}

SkinComp* Skin::createComp()
{
    return new SkinComp (this);
}

void Skin::readFromXml (const juce::XmlElement& element)
{
    clear();

    setName (element.getStringAttribute ("name"));

    auto ratio = finiteAttribute (element, "screenRatio").value_or (0.5);
    // Zero, negative and non-numeric ratios become 0.5, while a positive one is limited: 20
    // becomes 10.
    screenRatio = ratio > 0.0 ? juce::jlimit (0.01, 10.0, ratio) : 0.5;

    auto designArea = SkinComp::limitArea (parseBoundsText (element.getStringAttribute ("bounds")));
    bounds.setFrom (designArea);

    {
        const juce::ScopedLock sl (pictureLock);
        pictures.clear();
    }

    if (auto* list = findChildExact (element, "comps"))
    {
        for (auto* child : list->getChildIterator())
        {
            if (comps.getNumItems() >= maxComps)
                break;

            auto* comp = createComp();
            // Inserted before it is read, because an element without a parameterIndex takes its
            // position in this list.
            comps.insertItem (comp, -1);
            comp->readFromXml (*child);
        }
    }

    // The fit divides by the design size, so bounds must be set by now.
    resetSize();

    std::vector<juce::File> files;

    if (skinFile != juce::File())
    {
        const auto folder = skinFile.getParentDirectory();
        files.push_back (skinfiles::pictureFile (folder, "background").value_or (juce::File()));

        for (int i = comps.getNumItems(); --i >= 0;)
            files.push_back (skinfiles::pictureFile (folder, comps.getTypedItem (i)->getName()).value_or (juce::File()));
    }
    else
    {
        // nothing to load, but every step is still told
        files.resize ((size_t) comps.getNumItems() + 1);
    }

    loader->start (std::move (files));
}

bool Skin::loadFromFile (const juce::File& file)
{
    auto document = skinfiles::readSkinDocument (file);

    if (document == nullptr)
        return false;

    loader->stop();
    // Set before reading, as readFromXml derives the picture folder from it; a failed parse has
    // already returned and left the old skin alone.
    skinFile = file;
    readFromXml (*document);
    return true;
}

SkinComp* Skin::findComp (const juce::String& name) const
{
    for (int i = comps.getNumItems(); --i >= 0;)
        if (auto* c = comps.getTypedItem (i); c->getName() == name)
            return c;

    return nullptr;
}

double Skin::getFittingScale() const
{
    juce::Rectangle<int> area;

    if (displayAreaOverride())
        area = *displayAreaOverride();
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;

    const double w = getWidth(), h = getHeight(), ratio = getScreenRatio();

    if (area.isEmpty() || w < 1.0 || h < 1.0 || ! std::isfinite (ratio))
        return 1.0;

    // The tighter side decides: an area of 1920 x 1080 at ratio 0.5 and a skin of 800 x 600 give
    // 960 / 800 = 1.2 and 540 / 600 = 0.9, so the scale is 0.9.
    const double fit = juce::jmin (std::floor (area.getWidth() * ratio) / w, std::floor (area.getHeight() * ratio) / h);
    return std::isfinite (fit) && fit > 0.0 ? fit : 1.0;
}

double Skin::getScaleToFit (juce::Rectangle<int> area) const
{
    if (getWidth() < 1 || getHeight() < 1)
        return 1.0;

    return juce::jmin (area.getHeight() / (double) getHeight(), area.getWidth() / (double) getWidth());
}

void Skin::setScale (double newScale)
{
    // Writing scaleValue below calls back through valueChanged; the equality test ends that round.
    // A request for 10 is stored as 5, scaleValue becomes 5, and the callback with 5 returns here.
    if (! std::isfinite (newScale) || newScale == scale)
        return;

    scale = juce::jlimit (minScale, maxScale, newScale);
    sendChangeMessage();
    notifyComps (true);
    scaleValue = scale;
}

void Skin::resetSize()
{
    forgetViewWidth();
    setScale (getFittingScale());
}

juce::Image Skin::getBackgroundImage()
{
    return getPicture ("background");
}

void Skin::notifyComps (bool synchronously)
{
    for (int i = comps.getNumItems(); --i >= 0;)
    {
        auto* c = comps.getTypedItem (i);

        if (synchronously)
            c->sendSynchronousChangeMessage();
        else
            c->sendChangeMessage();
    }
}

void Skin::clear()
{
    // pictures still missing load when painting asks for them
    loader->stop (true);
    comps.deleteAllItemsNow();
    sendChangeMessage();
}

void Skin::addMouseListener (juce::Component* listener)
{
    if (listener != nullptr)
        mouseListeners.add (listener);
}

void Skin::removeMouseListener (juce::Component* listener)
{
    // Walks backwards so that a removal does not shift the entries still to be visited; entries
    // whose component was deleted are dropped on the way.
    for (int i = mouseListeners.size(); --i >= 0;)
        if (mouseListeners.getReference (i).getComponent() == listener || mouseListeners.getReference (i) == nullptr)
            mouseListeners.remove (i);
}

void Skin::mouseUpInView (const juce::MouseEvent& event)
{
    for (int i = mouseListeners.size(); --i >= 0;)
        if (i < mouseListeners.size())
            if (auto* l = mouseListeners.getReference (i).getComponent())
                l->mouseUp (event);
}

juce::Image Skin::getPicture (const juce::String& baseName)
{
    if (skinFile == juce::File())
        return {};

    if (auto file = skinfiles::pictureFile (skinFile.getParentDirectory(), baseName))
        return getPictureOf (*file);

    return {};
}

juce::Image Skin::getPictureOf (const juce::File& file)
{
    if (file == juce::File())
        return {};

    // Held through the decode: a second caller for the same file waits and then finds it in the
    // store, but a caller for another file waits as well.
    const juce::ScopedLock sl (pictureLock);
    const auto key = file.getFullPathName();

    if (auto found = pictures.find (key); found != pictures.end())
        return found->second;

    // a missing picture is remembered as empty, so it is not looked for at every paint
    auto image = skinfiles::loadPicture (file);
    pictures[key] = image;
    return image;
}

juce::Array<juce::PropertyComponent*> Skin::getPropertyComponents()
{
    scaleValue = scale;

    juce::Array<juce::PropertyComponent*> rows;
    // The slider's range is wider than the scale's limits; setScale writes the limited value back,
    // so 0.1 turns into 0.2.
    auto* slider = new juce::SliderPropertyComponent (scaleValue, "scale", 0.1, 10.0, 0.0, 1.0, false);
    slider->setComponentID ("SkinScale");
    rows.add (slider);
    rows.add (new ResetSizeButton (*this));
    auto* readouts = new juce::BooleanPropertyComponent (readoutsVisible, "show parameter readouts", "visible");
    readouts->setComponentID ("SkinReadouts");
    rows.add (readouts);
    return rows;
}

void Skin::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (scaleValue))
        setScale ((double) value.getValue());
}

// With nullopt, getFittingScale asks the primary display; an empty rectangle makes it answer 1.
void Skin::setUsableDisplayAreaOverride (std::optional<juce::Rectangle<int>> area)
{
    displayAreaOverride() = area;
}

//==============================================================================
VEXOSkin::VEXOSkin()
{
    readoutsVisible = false;
}

SkinComp* VEXOSkin::createComp()
{
    return new VEXOSkinComp (this);
}

void VEXOSkin::bindParameters (const juce::Array<Parameter*>& parameters)
{
    // Where two parameters share a name, the one earlier in the array is bound last and replaces
    // the other.
    for (int i = parameters.size(); --i >= 0;)
        if (auto* p = parameters[i])
            if (auto* comp = dynamic_cast<VEXOSkinComp*> (findComp (p->getName())))
                comp->setParameter (p);
}
} // namespace pallvenor
