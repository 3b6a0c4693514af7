/*
 * Walks the settings page and the editors, gathers the component IDs it meets and looks them up in
 * the help texts held by DocTool. It then compares the parameter and row names seen with help
 * loaded to those seen with none, to show that help titles leave the names alone. The last test
 * checks the help entries themselves for titles and unresolved references. DocTool is one shared
 * instance, so what a test loads replaces what was there before.
 */
#include "common/SkinFixtures.h"
#include "common/TestSupport.h"
#include "services/DocTool.h"
#include "eq/EQScenes.h"
#include "frame/PluginFrame.h"
#include "frame/Product.h"
#include "object/DataFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

namespace pallvenor
{
namespace
{
/** The program's own copy of the maker's folder, as the build puts it beside the program. */
struct ShippedResources
{
    // Has to run before a product is made, since making one loads the help texts.
    ShippedResources()
    {
        ::setenv ("PALLVENOR_FACTORY_DATA_DIR", juce::File (PALLVENOR_SOURCE_DIR).getChildFile ("resources").getFullPathName().toRawUTF8(), 1);
    }

    ~ShippedResources() { ::unsetenv ("PALLVENOR_FACTORY_DATA_DIR"); }
};

// Walks the tree depth first. emplace keeps the first entry for a key, so an ID found in the
// settings page and again in the editor stays marked as "settings page"; the place serves only the
// failure message.
void collectIDs (juce::Component& component, std::map<juce::String, juce::String>& ids, const juce::String& where)
{
    if (component.getComponentID().isNotEmpty())
        ids.emplace (component.getComponentID(), where);

    for (auto* child : component.getChildren())
        collectIDs (*child, ids, where);
}

/** The names hosts and the settings page show. */
juce::StringArray shownNames (MultiFxFrame& frame, MultiFxProduct& product)
{
    juce::StringArray names;

    for (auto* p : frame.getParameters())
        names.add ("host: " + p->getName (1024));

    for (auto* p : product.getRoot().getParameterList().getParameters())
        names.add (p->getDisplayName() + ": " + p->getLongName());

    // The panel is built anew on every call, so its rows carry the names that hold at that moment.
    juce::PropertyPanel settings;
    product.addPropertiesTo (settings);
    settings.setSize (600, 4000);
    std::map<juce::String, juce::String> rows;
    collectIDs (settings, rows, {});

    std::function<void (juce::Component&)> collectLabels = [&] (juce::Component& c)
    {
        if (auto* row = dynamic_cast<juce::PropertyComponent*> (&c))
            names.add ("row: " + row->getName());

        for (auto* child : c.getChildren())
            collectLabels (*child);
    };

    collectLabels (settings);
    return names;
}

TEST (HelpCoverage, EveryControlWithAnIDInTheProductsEditorHasAHelpEntry)
{
    test::TemporaryDataFolders::clear();
    ShippedResources shipped;

    // a second skin folder, so the settings page shows its skin rows too
    for (const juce::String name : { "default", "second" })
        test::writeSkinFile (DataFolders::getProductFolder ("Pallvenor").getChildFile ("skins").getChildFile (name),
                             "<s name=\"" + name + "\" bounds=\"0 0 300 200\"><comps/></s>");

    auto frame = std::make_unique<MultiFxFrame>();
    auto* product = new ModulatableMultiFxProduct (*frame, new EQScenes::Factory());
    auto* docs = DocTool::getInstance();
    ASSERT_NE (docs, nullptr);
    // Without this stop, missing files would show up below as a failure for each ID.
    ASSERT_TRUE (docs->findHelpEntryById ("SaveDefault").isObject()) << "the shipped help files were not found";

    std::map<juce::String, juce::String> ids;
    juce::PropertyPanel settings;
    product->addPropertiesTo (settings);
    settings.setSize (600, 4000);
    collectIDs (settings, ids, "settings page");

    std::unique_ptr<juce::AudioProcessorEditor> editor (frame->createEditor());
    ASSERT_NE (editor, nullptr);
    collectIDs (*editor, ids, "editor");

    if (std::unique_ptr<juce::Component> own (product->createEditor()); own != nullptr)
        collectIDs (*own, ids, "product editor");

    // Keeps the loop below from passing merely because the walk found nothing.
    EXPECT_GE (ids.size(), 5u);

    for (const auto& [id, where] : ids)
    {
        const auto entry = docs->findHelpEntryById (id);
        EXPECT_TRUE (entry.isObject()) << id << " (" << where << ") has no help entry";
        EXPECT_TRUE (entry.getProperty ("text", {}).toString().trim().isNotEmpty()) << id;
        EXPECT_EQ (docs->resolveReferences (entry.getProperty ("text", {}).toString()).indexOf ("#"), -1) << id;
    }

    // Entries keyed by a parameter's display name give it its long name, which hosts show:
    // the shipped titles must leave those names as they were.
    const auto withHelp = shownNames (*frame, *product);
    // An editor must be deleted before its processor, which goes with frame further down.
    editor.reset();
    // Empty locations leave DocTool without this entry, as the next check confirms, so the second
    // list of names is made without the shipped titles.
    docs->loadHelp (DocTool::Locations {});
    EXPECT_TRUE (docs->findHelpEntryById ("SaveDefault").isVoid());
    const auto withoutHelp = shownNames (*frame, *product);
    // The loop reads both lists with one index, so unequal lengths must end the test here.
    ASSERT_EQ (withHelp.size(), withoutHelp.size());

    for (int i = 0; i < withHelp.size(); ++i)
        EXPECT_EQ (withHelp[i], withoutHelp[i]);

    frame.reset();
    test::pumpMessages();
}

// Names its locations itself and so needs neither a product nor the environment variable.
TEST (HelpCoverage, TheShippedHelpFilesReadCleanly)
{
    const auto resources = juce::File (PALLVENOR_SOURCE_DIR).getChildFile ("resources");
    DocTool::Locations locations;
    locations.productName = "Pallvenor";
    locations.makerFolders = { resources };
    auto* docs = DocTool::getInstance();
    ASSERT_NE (docs, nullptr);
    docs->loadHelp (locations);

    EXPECT_FALSE (docs->getKeyOrder().isEmpty());

    for (const auto& key : docs->getKeyOrder())
    {
        EXPECT_TRUE (docs->getHelpTitle (key).isNotEmpty()) << key;
        EXPECT_EQ (docs->getResolvedText (key).indexOf ("#"), -1) << key << ": a reference to no entry";
    }
}
} // namespace
} // namespace pallvenor
