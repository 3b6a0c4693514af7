#include "analysis/SharedFFT.h"

namespace pallvenor
{
PALLVENOR_IMPLEMENT_SINGLETON (SharedFFT)

SharedFFT::~SharedFFT()
{
    clearSingletonInstance();
}
} // namespace pallvenor
