/*
 * Checks the property row that wraps a parameter: its names, height and embedded slider, its
 * behaviour inside a juce::PropertyPanel, and that the row factory skips null entries.
 */
#include "UiTestSupport.h"
#include "parameters/SimpleParameter.h"
#include "ui/ParameterPropertyComp.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pallvenor;
using namespace pallvenor::test;

TEST (ParameterPropertyComp, RowIsNamedAfterTheLongNameWithTheDisplayNameAsId)
{
    SimpleParameter p ("helpDelay", 0.0, 2.0, 0.2);
    p.setLongName ("help delay");

    ParameterPropertyComp row (&p);
    EXPECT_EQ (row.getName(), "help delay");
    EXPECT_EQ (row.getPreferredHeight(), 20);
    EXPECT_EQ (row.getComponentID(), "HelpDelay");

    auto& slider = row.getSlider();
    EXPECT_EQ (slider.getParentComponent(), &row);
    EXPECT_TRUE (slider.isVisible());
    EXPECT_TRUE (slider.getComponentID().isEmpty());
    EXPECT_EQ (slider.getTitleText(), "help delay");
    EXPECT_EQ (slider.getParameter(), &p);

    // in a panel the slider takes the editor's place and follows the parameter by itself
    juce::PropertyPanel panel;
    panel.setSize (300, 200);
    // The panel owns and deletes what it is given, so it gets a heap row of its own and not the
    // stack object above.
    panel.addProperties ({ new ParameterPropertyComp (&p) });
    ParameterPropertyComp* shown = nullptr;
    // The panel nests its rows inside inner components, so the search walks the whole child tree;
    // a std::function lets the lambda call itself.
    std::function<void (juce::Component&)> find = [&] (juce::Component& c) {
        if (auto* r = dynamic_cast<ParameterPropertyComp*> (&c))
            shown = r;
        for (auto* child : c.getChildren())
            find (*child);
    };
    find (panel);

    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getHeight(), 20);
    EXPECT_GT (shown->getSlider().getWidth(), 0);

    p.setValue (1.5);
    pumpMessages();
    EXPECT_EQ (shown->getSlider().getText(), p.getValueText());
}

TEST (ParameterPropertyComp, RowsAreMadeForLiveParametersOnly)
{
    SimpleParameter a ("a", 0.0, 1.0, 0.0), b ("b", 0.0, 1.0, 0.0);
    auto rows = makeParameterRows ({ &a, nullptr, &b });
    ASSERT_EQ (rows.size(), 2);
    EXPECT_EQ (rows[0]->getComponentID(), "A");
    EXPECT_EQ (rows[1]->getComponentID(), "B");

    // These rows were never handed to a panel, so the test has to free them.
    for (auto* r : rows)
        delete r;
}
