/*
 * Checks that EQ bands keep their settings and their place in the scene while they are stored,
 * rebuilt, pooled, trashed and restored. The storage tests write a band to XML, read it back
 * through a factory or a scene and compare the two. The others move bands between the scene, its
 * pool and a history's trash, and watch the process order, the latency and the references that
 * clients hold. Several then run audio through the scene, since a band that reads back correctly
 * may still carry old filter state.
 */
#include "SceneTestSupport.h"
#include "eq/EQScenes.h"

#include "items/AudioItemClient.h"
#include "object/Translate.h"
#include "object/VEXOHistory.h"
#include "object/XmlHelpers.h"
#include "services/MenuSeam.h"

using namespace pallvenor;
using namespace pallvenor::test;

namespace
{
std::unique_ptr<juce::XmlElement> stored (const XmlAble& object, int mode = readmode::hostState)
{
    // The object writes itself as a child of this temporary root. The root dies on return, so the
    // caller gets its own deep copy of the first child; the object must therefore write at least
    // one element.
    juce::XmlElement root ("root");
    object.writeXml (root, mode);
    return std::make_unique<juce::XmlElement> (*root.getFirstChildElement());
}

/** The element's text without "id" attributes and parameter values, at every depth. */
juce::String withoutIdsOrValues (const juce::XmlElement& e)
{
    // Stripping works on a copy, so the caller's element keeps its ids and values.
    juce::XmlElement copy (e);
    // A std::function, because the lambda has to call itself for the children.
    std::function<void (juce::XmlElement&)> strip = [&] (juce::XmlElement& x)
    {
        x.removeAttribute ("id");
        // Only parameter elements lose their value, so a difference in any other attribute still
        // shows. The caller compares the values as numbers instead.
        if (x.getTagName() == "parameter")
            x.removeAttribute ("value");
        for (auto* c : x.getChildIterator())
            strip (*c);
    };
    strip (copy);
    return copy.toString();
}

/** Counts the menus shown and answers none. */
struct MenuCounter
{
    int shown = 0;
    // The callback is dropped, so a band whose type menu comes up here never gets an answer. The
    // handler holds this, and the destructor has to replace it.
    MenuCounter() { MenuSeam::setHandler ([this] (const juce::PopupMenu&, MenuSeam::ResultCallback) { ++shown; }); }
    ~MenuCounter() { MenuSeam::setHandler ({}); }
};

/** A band set away from every default: chain-element content, list-item content, band values. */
void setEverything (EQSceneBand& b)
{
    b.setName ("low cut");
    b.setMuted (true);
    b.getMonoParameter().setValue (1.0);
    b.getDryParameter().setValue (0.3);
    b.getWetParameter().setValue (0.8);
    b.getRealtimeOversampler().setRatioExponent (2);
    // The offline oversampler is taken out of sync before it gets its own exponent. 3 here against
    // 2 for the realtime one shows up any mix-up between the two when they are stored or read.
    b.getOfflineOversampler().setSync (false);
    b.getOfflineOversampler().setRatioExponent (3);
    b.setType (bandtype::highShelf);
    b.setFrequencyValue (0.37);
    b.setGainValue (-0.4);
    b.setWidthValue (0.6);
    b.setChannelValue (3);
    b.getGainQInteractionParameter().setValue (1.5);
    b.getLinearPhaseParameter().setValue (1.0);
    b.getBypassDynamicsParameter().setValue (1.0);
    b.getBoostRatioParameter().setValue (-1.25);
    b.getDetector().setThreshold (-31.0);
    b.getRatioParameter().setValue (-0.6);
    b.getDetector().setAttack (0.2);
    b.getDetector().setRelease (0.7);
    b.getRangeParameter().setValue (-3.5);
    // A fresh scene band has its detector band on, so off is the value that proves it was stored.
    b.updateDetectorBand (false);
    b.setExternalSideChain (true);
    // Only the name is stored and compared; no instance called "drums" has to exist.
    b.setSideChainSource ("drums");
}
} // namespace

TEST (SceneBandStore, TheFactoryRebuildsABandsWholeStoredForm)
{
    EQScene scene;
    EQSceneBand original (true);
    setEverything (original);
    const auto xml = stored (original);

    // The chain element's own content is there.
    EXPECT_EQ (xml->getStringAttribute ("typename"), "EQBand");
    for (auto* name : { "mono", "dry", "wet" })
    {
        // Only direct children count. A parameter of the same name inside the nested "parameters"
        // list would not satisfy this.
        bool found = false;
        for (auto* child : xml->getChildIterator())
            found = found || (child->getTagName() == "parameter" && child->getStringAttribute ("name") == name);
        EXPECT_TRUE (found) << name;
    }
    EXPECT_NE (findChildExact (*xml, "multioversampler"), nullptr);
    EXPECT_NE (findChildExact (*xml, "offlinemultioversampler"), nullptr);

    auto& factory = scene.getBandFactory();
    ASSERT_TRUE (factory.canCreate (*xml));
    // Passing the XML keeps the factory from asking for a type. The product belongs to the caller,
    // and its content is read by a separate call below.
    std::unique_ptr<XmlAbleFactoryProduct> product (factory.createProduct (xml.get()));
    auto* copy = dynamic_cast<EQSceneBand*> (product.get());
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->getFactory(), &factory);
    copy->readXmlContent (*xml, readmode::hostState, nullptr);

    // Nothing is stripped here, so ids, attribute order and the way numbers are written must
    // survive the round trip as well.
    EXPECT_EQ (stored (*copy)->toString(), xml->toString());
    EXPECT_EQ (copy->getName(), "low cut");
    EXPECT_TRUE (copy->isMuted());
    EXPECT_DOUBLE_EQ (copy->getDryParameter().getValue(), 0.3);
    // The ratio parameter holds the exponent, not the factor: 2 stands for 4x and 3 for 8x.
    EXPECT_EQ (copy->getRealtimeOversampler().getRatioParameter().getValue(), 2.0);
    EXPECT_EQ (copy->getOfflineOversampler().getRatioParameter().getValue(), 3.0);
    EXPECT_EQ (copy->getTypeIndex(), bandtype::highShelf);
    EXPECT_EQ ((int) copy->getChannelValue(), 3);
    EXPECT_DOUBLE_EQ (copy->getRatioParameter().getValue(), -0.6);
    EXPECT_FALSE (copy->hasDetectorBand());
    EXPECT_TRUE (copy->hasExternalSideChain());
    EXPECT_EQ (copy->getSideChainSourceName(), "drums");

    // Presets and copies (mode 1) leave the oversamplers as they are.
    EQSceneBand other (true);
    other.readXmlContent (*xml, readmode::preset, nullptr);
    // The XML holds exponent 2, but in preset mode the value must stay that of a newly made band.
    EXPECT_EQ (other.getRealtimeOversampler().getRatioParameter().getValue(),
               EQSceneBand (false).getRealtimeOversampler().getRatioParameter().getValue());
    // This shows that the preset read did take place and passed over the oversamplers alone.
    EXPECT_DOUBLE_EQ (other.getWetParameter().getValue(), 0.8);
}

TEST (SceneBandStore, BandsStoredBeforeTheyWereChainElementsStillRead)
{
    // The earlier form: no mono, dry, wet or oversamplers, "chan" beside the parameter list.
    auto xml = parseXml (
        "<multifxchainelement type=\"multifxchainelement\" typename=\"EQBand\" bandPassDetector=\"0\" externalsidechain=\"1\" "
        "sidechainsource=\"bus\" name=\"old\">"
        "<parameter name=\"ratio\" value=\"0.5\"/>"
        "<parameters name=\"parameters\"><parameter name=\"range\" value=\"2\"/><parameter name=\"linearPhase\" value=\"1\"/>"
        "<parameter name=\"band-type\" value=\"2\"/></parameters>"
        "<parameter name=\"chan\" value=\"4\"/></multifxchainelement>");

    EQSceneBand band (true);
    // The values come from three places: the attributes, the direct children "ratio" and "chan",
    // and the "parameters" list. The reader has to accept all of them in one element.
    band.readXmlContent (*xml, readmode::hostState, nullptr);
    EXPECT_EQ (band.getName(), "old");
    EXPECT_FALSE (band.hasDetectorBand());
    EXPECT_TRUE (band.hasExternalSideChain());
    EXPECT_DOUBLE_EQ (band.getRatioParameter().getValue(), 0.5);
    EXPECT_DOUBLE_EQ (band.getRangeParameter().getValue(), 2.0);
    EXPECT_TRUE (band.isLinearPhase());
    EXPECT_EQ ((int) band.getChannelValue(), 4);
    EXPECT_DOUBLE_EQ (band.getWetParameter().getValue(), 1.0); // what a chain element starts with
}

TEST (SceneBandStore, FactoriesMakeTheirBandsAndAskForTheTypeOnlyWithoutXml)
{
    MenuCounter menus;
    EQbandFactory plain;
    EQSceneBandFactory sceneBands;
    EXPECT_EQ (plain.getName(), "EQBand");
    EXPECT_EQ (plain.getIconName(), "eq");
    EXPECT_EQ (sceneBands.getName(), "EQBand");

    // It has neither a typename nor any content. That an element is passed at all is what keeps
    // the menus away.
    const juce::XmlElement fromFile ("multifxchainelement");
    std::unique_ptr<XmlAbleFactoryProduct> a (plain.createProduct (&fromFile));
    EXPECT_NE (dynamic_cast<EQBand*> (a.get()), nullptr);
    // The plain factory makes the base kind of band, without what EQSceneBand adds.
    EXPECT_EQ (dynamic_cast<EQSceneBand*> (a.get()), nullptr);
    std::unique_ptr<XmlAbleFactoryProduct> b (sceneBands.createProduct (&fromFile));
    auto* band = dynamic_cast<EQSceneBand*> (b.get());
    ASSERT_NE (band, nullptr);
    EXPECT_TRUE (band->hasDetectorBand());
    EXPECT_EQ (menus.shown, 0);

    // Without XML each factory shows its type menu, which takes the count from 0 to 2. The bands
    // are made at once, without waiting for an answer.
    std::unique_ptr<XmlAbleFactoryProduct> c (plain.createProduct (nullptr));
    std::unique_ptr<XmlAbleFactoryProduct> d (sceneBands.createProduct (nullptr));
    EXPECT_EQ (menus.shown, 2);

    juce::XmlElement other ("multifxchainelement");
    other.setAttribute ("typename", "Other");
    // The tag is the one bands use, so it is the typename that makes the factory refuse.
    EXPECT_FALSE (sceneBands.canCreate (other));
}

TEST (SceneBandStore, APooledBandComesBackAsAFreshBand)
{
    EQScene scene;
    scene.prepareToPlay (48000.0, 128);

    // A band that has run as a linear-phase dynamic band with every setting changed.
    auto* used = addSceneBand (scene, 0, 1000.0, 9.0, 2.0, 0);
    setEverything (*used);
    // setEverything bypassed the dynamics and muted the band. Both are taken back so that the
    // audio below really runs through the filter and the detector and leaves state behind.
    used->getBypassDynamicsParameter().setValue (0.0);
    used->setMuted (false);
    Stereo in (6000);
    for (size_t i = 0; i < in.size(); ++i)
        in.left[i] = in.right[i] = std::sin (0.05 * (double) i);
    // The input is a sine of 0.05 radians per sample, about 382 Hz at 48000, and 6000 frames of it
    // give the band a long history.
    runScene (scene, in, 128);
    // The move has no undo manager, so the pool becomes the band's owner and nothing can bring it
    // back to the scene.
    used->moveToList (&scene.getBandPool(), -1, nullptr);
    ASSERT_EQ (scene.getBandPool().getNumItems(), 1);
    ASSERT_EQ (scene.getNumItems(), 0);

    // A non-null element is enough to create a band without the type menu.
    const juce::XmlElement noMenu ("new");
    auto* reused = scene.createItem (&noMenu);
    // The same pointer shows that the pool was asked before the factory.
    ASSERT_EQ (reused, used);
    EXPECT_EQ (scene.getBandPool().getNumItems(), 0);
    // The band is in no list now, so until it is moved into the scene below nothing owns it.
    EXPECT_EQ (reused->getOwnerList(), nullptr);

    // Its stored form is a fresh band's, apart from identities; its values are a fresh band's.
    std::unique_ptr<EQSceneBand> fresh (scene.createItem (&noMenu));
    EXPECT_EQ (withoutIdsOrValues (*stored (*reused)), withoutIdsOrValues (*stored (*fresh)));
    // The stored texts were compared without values, so those are checked here, pair by pair. The
    // small tolerance allows for rounding when a value is set back to its default.
    auto& got = reused->getParameterList();
    auto& want = fresh->getParameterList();
    ASSERT_EQ (got.getNumParameters(), want.getNumParameters());
    for (int i = 0; i < got.getNumParameters(); ++i)
        EXPECT_NEAR (got.getParameter (i)->getValue(), want.getParameter (i)->getValue(), 1e-12) << i;
    // setEverything switched linear phase on, so a band that was not fully reset would still claim
    // its delay here.
    EXPECT_FALSE (reused->keepsLatency());
    EXPECT_FALSE (reused->getFilter().isActive());
    EXPECT_EQ (reused->getDynamicGain(), 1.0);

    // Its audio state too: a neutral band passes an impulse untouched, at once.
    reused->moveToList (&scene, -1, nullptr);
    Stereo impulse (256);
    // With the impulse on the first sample, leftover filter state or a delay would show up in the
    // 256 samples that come out.
    impulse.left[0] = impulse.right[0] = 1.0;
    const auto out = runScene (scene, impulse, 128);
    // The comparison is exact: a neutral band must hand the samples through, not merely come
    // close.
    EXPECT_EQ (out.left, impulse.left);
    EXPECT_EQ (out.right, impulse.right);
    EXPECT_EQ (scene.getLatencySamples(), 0);

    // The pool gives what it holds first; an empty pool leaves it to the factory.
    EXPECT_NE (fresh.get(), reused);
}

TEST (SceneBandStore, TheScenesRolesAndTexts)
{
    EQScene scene;
    auto* a = addSceneBand (scene, 0, 100.0, 3.0, 1.0, 0);
    auto* b = addSceneBand (scene, 0, 900.0, 3.0, 1.0, 2);

    // Parameters: the bands' lists in list order, "chan" included.
    const int perBand = a->getParameterList().getNumParameters();
    // The channel is the last of the 14, at index 13. The second band's parameters therefore start
    // at 14 in the scene, and 28 is the first index past the end, which gives null just as -1
    // does.
    EXPECT_EQ (perBand, 14);
    EXPECT_EQ (a->getParameterList().getParameter (perBand - 1), &a->getChannelParameter());
    EXPECT_EQ (scene.getNumParameters(), 2 * perBand);
    EXPECT_EQ (scene.getParameter (0), &a->getFrequencyParameter());
    EXPECT_EQ (scene.getParameter (perBand), &b->getFrequencyParameter());
    EXPECT_EQ (scene.getParameter (2 * perBand), nullptr);
    EXPECT_EQ (scene.getParameter (-1), nullptr);

    // The frequency axis.
    FreqPane& axis = scene;
    EXPECT_DOUBLE_EQ (axis.getTopFrequency(), 22000.0);
    EXPECT_DOUBLE_EQ (axis.getLevelRange(), 15.0);
    EXPECT_DOUBLE_EQ (axis.getFrequencyRatio(), 2205.0);

    // Linear phase is chosen between two named options.
    auto& lin = a->getLinearPhaseParameter();
    // The option is dereferenced in the next lines, so a null one has to end the test here.
    ASSERT_NE (lin.getCurrentOption(), nullptr);
    EXPECT_EQ (lin.getCurrentOption()->getName(), "minimal phase");
    EXPECT_EQ (lin.getCurrentOption()->iconName, "minphase");
    lin.setValue (1.0);
    EXPECT_EQ (lin.getCurrentOption()->getName(), "linear phase");
    EXPECT_EQ (lin.getCurrentOption()->iconName, "linphase");

    // The gain scale modulates by adding, as the Q scale does.
    EXPECT_TRUE (scene.getGainScaleParameter().isAdditive());
    EXPECT_TRUE (scene.getGainScaleParameter().isOffsetAdded());
    EXPECT_TRUE (scene.getQScaleParameter().isAdditive());
    EXPECT_FALSE (scene.getGainParameter().isAdditive());

    // The transporter sends after a handled change.
    struct Counter : juce::ChangeListener
    {
        int n = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
    } counter;
    scene.getChangeTransporter().addChangeListener (&counter);
    // Change messages arrive asynchronously. Those left over from building the scene are delivered
    // first and the count is cleared, so that what follows comes from the power parameter.
    pumpMessages();
    counter.n = 0;
    scene.getPowerParameter().setValue (0.0);
    pumpMessages();
    // Several changes may be merged into one message or arrive separately, so only a lower bound
    // is checked.
    EXPECT_GE (counter.n, 1);
    // The counter is destroyed before the scene, which must not be left with a pointer to it.
    scene.getChangeTransporter().removeChangeListener (&counter);

    // Dependencies: the band itself, and nothing else without a side-chain instance.
    EXPECT_TRUE (a->dependsOn (a));
    EXPECT_FALSE (a->dependsOn (b));
    EXPECT_FALSE (a->dependsOn (nullptr));
}

TEST (SceneBandStore, ABandDependsOnTheInstanceItsSideChainComesFrom)
{
    EQScenes drumsEq, bassEq;
    drumsEq.setName ("drums");
    bassEq.setName ("bass");
    // Going through EQInstance picks the Dependency base that belongs to the instance, and that is
    // the address dependsOn is asked about.
    Dependency* drums = static_cast<EQInstance*> (&drumsEq);
    Dependency* bass = static_cast<EQInstance*> (&bassEq);

    EQScene scene;
    auto* band = addSceneBand (scene, 0, 100.0, 3.0, 1.0, 0);
    EXPECT_FALSE (band->dependsOn (drums));
    // The source is given by name and has to match what setName gave the instance above.
    band->setSideChainSource ("drums");
    EXPECT_TRUE (band->dependsOn (drums));
    EXPECT_FALSE (band->dependsOn (bass));
    band->setSideChainSource ("bass");
    // A band has one source at a time, so naming "bass" ends the dependency on "drums".
    EXPECT_FALSE (band->dependsOn (drums));
    EXPECT_TRUE (band->dependsOn (bass));
}

TEST (SceneBandStore, DeletingAllBandsTrashesThemWithAHistoryAndDeletesThemWithout)
{
    EQScene scene;
    scene.prepareToPlay (48000.0, 128);
    auto* lin = addSceneBand (scene, 0, 1000.0, 6.0, 1.0, 0);
    lin->getLinearPhaseParameter().setValue (1.0);
    addSceneBand (scene, 0, 200.0, 6.0, 1.0, 0);
    const int latency = scene.getLatencySamples();
    // With a latency of 0, the comparison after the deletion would prove nothing.
    ASSERT_GT (latency, 0);

    {
        VEXOHistory history;
        scene.deleteAllItems (&history);
        EXPECT_EQ (scene.getNumItems(), 0);
        // With a history the bands are not destroyed: its trash list owns both of them, and undo
        // can put them back.
        EXPECT_EQ (history.getTrashList().getNumItems(), 2);
        EXPECT_EQ (scene.getLatencySamples(), latency); // the deleted linear-phase band still delays

        Stereo in (2000);
        in.left[3] = 1.0;
        // Audio runs while the linear-phase band lies in the trash, since the scene still uses it
        // for its delay.
        runScene (scene, in, 128);
        ASSERT_TRUE (history.undo());
        EXPECT_EQ (scene.getNumItems(), 2);
        scene.deleteAllItems (&history);
        history.clearHistory(); // deletes them: the road must have let go first
        runScene (scene, in, 128);
        // Once the history has deleted its bands, even the linear-phase one must be out of the
        // order, or the scene would process a deleted object.
        EXPECT_EQ (scene.getProcessOrder().size(), 0);
    }

    addSceneBand (scene, 0, 200.0, 6.0, 1.0, 0);
    addSceneBand (scene, 0, 300.0, 6.0, 1.0, 0)->getLockedParameter().setValue (1.0);
    // Without a history there is no trash, so the unlocked band is deleted for good.
    scene.deleteAllItems (nullptr);
    ASSERT_EQ (scene.getNumItems(), 1); // a locked band stays
    EXPECT_TRUE (scene.getTypedItem (0)->isLocked());
}

TEST (SceneBandStore, ABandMovedToTheTrashLeavesTheProcessOrderUnlessItKeepsItsLatency)
{
    // moved is what moveToTrash returns, and staysInOrder tells whether the scene still processes
    // the band afterwards. Only the linear-phase band is both moved and still in the order. In the
    // last row a plain UndoManager has no trash, so the band stays where it was.
    struct Case { const char* what; bool linear; bool withHistory; bool moved; bool staysInOrder; };
    const Case cases[] = {
        { "minimum phase", false, true, true, false },
        { "linear phase", true, true, true, true },
        { "no trash to keep it", false, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EQScene scene;
        scene.prepareToPlay (48000.0, 128);
        auto* band = addSceneBand (scene, 0, 1000.0, 6.0, 1.0, 0);
        band->getLinearPhaseParameter().setValue (c.linear ? 1.0 : 0.0);
        // Taken after the phase is chosen and before the deletion. It must be the same afterwards
        // in every row, so that deleting a band never shifts the audio in time.
        const int latency = scene.getLatencySamples();
        AudioItemClient client;
        // The client stands for anything that refers to the band. It must let go when the band is
        // trashed and get it back on undo.
        client.setItem (band, nullptr);

        VEXOHistory history;
        juce::UndoManager plain;
        history.beginNewTransaction ("delete");
        EXPECT_EQ (band->moveToTrash (c.withHistory ? static_cast<juce::UndoManager*> (&history) : &plain), c.moved);
        EXPECT_EQ (scene.getNumItems(), c.moved ? 0 : 1);
        EXPECT_EQ (scene.isInProcessOrder (band), c.staysInOrder);
        EXPECT_EQ (band->keepsLatency(), c.linear);
        EXPECT_EQ (scene.getLatencySamples(), latency);
        EXPECT_EQ (client.getItem(), c.moved ? nullptr : band);

        if (c.moved)
        {
            // Undo brings the band and the reference back, and the band processes again.
            ASSERT_TRUE (history.undo());
            EXPECT_EQ (scene.getNumItems(), 1);
            // The minimum-phase band had left the order and has to be put back; the linear-phase
            // one was there all along.
            EXPECT_TRUE (scene.isInProcessOrder (band));
            EXPECT_EQ (client.getItem(), band);
        }
    }
}

TEST (SceneBandStore, TrashingTheSceneLetsGoOfItsAndItsBandsListeners)
{
    EQScene scene;
    auto* band = addSceneBand (scene, 0, 100.0, 3.0, 1.0, 0);

    AudioItemClient onScene, onBand;
    onScene.setItem (&scene, nullptr);
    onBand.setItem (band, nullptr);
    // Makes sure the client held the band to begin with, so that the null below comes from the
    // trashing.
    ASSERT_EQ (onBand.getItem(), band);

    // The scene is only told that it is about to be trashed; it is moved nowhere. It has to pass
    // the news on to its bands, or clients of a band would keep their reference.
    scene.aboutToBeTrashed (nullptr);
    EXPECT_EQ (onScene.getItem(), nullptr);
    EXPECT_EQ (onBand.getItem(), nullptr);
    EXPECT_EQ (scene.getNumItems(), 1); // the bands themselves stay in the scene
    EXPECT_TRUE (scene.isInProcessOrder (band));
}

TEST (SceneBandStore, HostileBandElementsLeaveSafeBands)
{
    // The first text has values that are no numbers, not finite or far out of range, the second
    // has a band inside a band and a parameter without a name, and the last is an empty element.
    // Each must still give a band.
    const char* texts[] = {
        "<multifxchainelement typename=\"EQBand\" bandPassDetector=\"banana\" externalsidechain=\"-7\">"
        "<parameter name=\"dry\" value=\"nan\"/><parameter name=\"wet\" value=\"1e308\"/>"
        "<multioversampler><parameter name=\"ratio\" value=\"99\"/></multioversampler>"
        "<parameters name=\"parameters\"><parameter name=\"band-frequency\" value=\"inf\"/>"
        "<parameter name=\"band-type\" value=\"-40\"/><parameter name=\"range\" value=\"1e99\"/></parameters>"
        "<parameter name=\"chan\" value=\"77\"/></multifxchainelement>",
        "<multifxchainelement typename=\"EQBand\"><multifxchainelement typename=\"EQBand\"/><parameters/>"
        "<parameters name=\"pluginParameters\"><parameter/></parameters></multifxchainelement>",
        "<multifxchainelement/>",
    };

    for (auto* text : texts)
    {
        EQScene scene;
        auto xml = parseXml (text);
        auto* band = dynamic_cast<EQSceneBand*> (scene.createItemFromXml (nullptr, xml.get(), readmode::hostState));
        ASSERT_NE (band, nullptr) << text;
        // "nan" and "inf" both parse as numbers in many readers, so finiteness is checked apart
        // from the ranges.
        EXPECT_TRUE (std::isfinite (band->getDryParameter().getValue()));
        EXPECT_TRUE (std::isfinite (band->getFrequencyValue()));
        EXPECT_GE (band->getTypeIndex(), 0);
        // The stored type -40 must end up within 0 to 10, and the channel 77 within 0 to 4.
        EXPECT_LE (band->getTypeIndex(), 10);
        EXPECT_GE (band->getChannelIndex(), 0);
        EXPECT_LE (band->getChannelIndex(), 4);

        scene.prepareToPlay (48000.0, 64);
        // One block of exactly the prepared size. Each element is a pair of doubles, and splat
        // puts the same value into both.
        SSE2Buffer pairs (64);
        for (int i = 0; i < 64; ++i)
            pairs[i] = pallvenor::splat (0.25);
        scene.process (pairs);
        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE (std::isfinite (pairs[i][0]) && std::isfinite (pairs[i][1])) << text;
    }
}

TEST (SceneBandStore, AHundredThousandStoredBandsAreReadToTheCapInBoundedTime)
{
    juce::XmlElement state ("state");
    {
        // This scene lives only long enough to write one real band into state, which owns the
        // elements from then on.
        EQScene one;
        addSceneBand (one, 0, 100.0, 3.0, 1.0, 0);
        one.writeXml (state, readmode::hostState);
    }

    // This local hides the function of the same name for the rest of the test.
    auto* stored = state.getFirstChildElement();
    ASSERT_NE (stored, nullptr);
    juce::XmlElement* band = nullptr;

    for (auto* child : stored->getChildIterator())
        if (child->getStringAttribute ("typename") == "EQBand" || child->getTagName() == "eqsceneband")
            band = child;

    // The loop below starts at 1, so 99999 copies join the original and make 100000. Inserting at
    // index 0 spares a walk along the growing child list for each copy.
    ASSERT_NE (band, nullptr) << stored->toString();

    // one band over and over, its id too, as a hostile state would have it
    for (int i = 1; i < 100000; ++i)
        stored->insertChildElement (new juce::XmlElement (*band), 0);

    EQScene scene;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Only the read is timed, not the building of the XML.
    scene.readXml (state, readmode::hostState, nullptr);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    // The read must stop at the scene's own cap and drop the rest, although every element is a
    // valid band.
    EXPECT_EQ (scene.getNumItems(), scene.getMaxNumItemsRead());
    EXPECT_LT (elapsed, 120000.0) << "a generous limit for a sanitized build on a busy machine";

    scene.prepareToPlay (48000.0, 64);
    SSE2Buffer pairs (64);
    for (int i = 0; i < 64; ++i)
        pairs[i] = pallvenor::splat (0.25);
    // The scene also has to process a block with as many bands as the cap lets in.
    scene.process (pairs);
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE (std::isfinite (pairs[i][0]) && std::isfinite (pairs[i][1]));
}

TEST (SceneBandStore, HelpTextsComeFromTheTextTable)
{
    auto* texts = Translate::getInstance();
    // The text table is shared by the whole program, so it is kept here and put back at the end.
    const juce::var saved = texts->getTable();
    texts->setTable (juce::JSON::parse (R"({"Pallvenor": {"0": "p", "1": "v", "2": "l", "3": "s", "4": "g",
                                            "radioView": "rv", "listenFollow": "lf", "viewFollow": "vf"}})"));
    {
        // The scene is built while the test's table is in place and is gone before the old one
        // returns.
        EQScene scene;
        EXPECT_EQ (scene.getGainScaleParameter().getHelpText(), "s");
        EXPECT_EQ (scene.getGainParameter().getHelpText(), "g");
        EXPECT_EQ (scene.getViewSwitches().getRadioModeParameter().getHelpText(), "rv");
        EXPECT_EQ (scene.getViewSwitches().getFollowMasterParameter().getHelpText(), "lf");
        EXPECT_EQ (scene.getListenSwitches().getFollowMasterParameter().getHelpText(), "vf");
        EXPECT_EQ (scene.getQScaleParameter().getAuxiliaryValue(), 0.0);
    }
    // The checks above are EXPECTs, which carry on after a failure, so this line is reached even
    // when one of them fails.
    texts->setTable (saved);
}
