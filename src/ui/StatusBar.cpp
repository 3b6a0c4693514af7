/*
 * Gives the help bar its component ID and its click routing.
 */
#include "ui/StatusBar.h"

namespace pallvenor
{
StatusBar::StatusBar()
{
    setComponentID ("InlineHelpBar");
    setInterceptsMouseClicks (false, true);
}
} // namespace pallvenor
