#include "ui/TarvilLook.h"

namespace pallvenor
{
PALLVENOR_IMPLEMENT_SINGLETON (TarvilLook)

TarvilLook::TarvilLook() = default;

TarvilLook::~TarvilLook()
{
    clearSingletonInstance();
}

} // namespace pallvenor
