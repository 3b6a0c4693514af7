#include "common/TestSupport.h"

#include "eq/BandParameters.h"
#include "services/MenuSeam.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace pallvenor;

namespace
{
/** JUCE loads the X libraries at run time and unloads them at exit, after which what they still
    hold looks leaked to the leak checker. Kept loaded, it stays reachable. */
void keepXLibrariesLoaded()
{
    for (auto* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2" })
        dlopen (name, RTLD_NOW | RTLD_NODELETE);
}

/** The desktop as a headless machine shows it: no displays, until the scope ends. */
class NoDisplays
{
public:
    NoDisplays()
    {
        keepXLibrariesLoaded();
        displays().displays.clear();
    }

    ~NoDisplays() { displays().refresh(); }

private:
    static juce::Displays& displays()
    {
        // The desktop owns its displays as a mutable object and hands out a const view only.
        return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    }
};

juce::PopupMenu twoItems()
{
    juce::PopupMenu menu;
    menu.addItem (1, "one");
    menu.addItem (2, "two");
    return menu;
}

class MenuSeamTest : public ::testing::Test
{
protected:
    void SetUp() override { MenuSeam::setHandler ({}); }
    void TearDown() override { MenuSeam::setHandler ({}); }
};
} // namespace

TEST_F (MenuSeamTest, WithoutDisplaysAMenuAnswersAsDismissedAndLater)
{
    const NoDisplays headless;

    for (const auto& options : { juce::PopupMenu::Options(), juce::PopupMenu::Options().withMousePosition() })
    {
        int calls = 0, result = -1;
        MenuSeam::show (twoItems(), options, [&] (int chosen) { ++calls; result = chosen; });

        EXPECT_EQ (calls, 0) << "the answer must not arrive inside show";
        EXPECT_TRUE (test::pumpUntil ([&] { return calls > 0; }));
        test::pumpMessages (50);
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (result, 0);
    }

    // no callback at all is no fault either
    MenuSeam::show (twoItems(), {}, nullptr);
    test::pumpMessages (50);
}

TEST_F (MenuSeamTest, WithoutDisplaysTheBandTypeMenuReportsNoChoice)
{
    const NoDisplays headless;
    int chosen = 99;
    bool answered = false;

    BandTypeParameter::getPrototype()->chooseType ([&] (int type) { chosen = type; answered = true; });

    EXPECT_TRUE (test::pumpUntil ([&] { return answered; }));
    EXPECT_EQ (chosen, -1);
}

TEST_F (MenuSeamTest, AnInstalledHandlerStillAnswersWithoutDisplays)
{
    const NoDisplays headless;
    int seenItems = 0, result = -1;

    MenuSeam::setHandler ([&] (const juce::PopupMenu& menu, MenuSeam::ResultCallback answer) {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            ++seenItems;
        answer (2);
    });

    MenuSeam::show (twoItems(), {}, [&] (int chosen) { result = chosen; });
    EXPECT_EQ (seenItems, 2);
    EXPECT_EQ (result, 2);
}
