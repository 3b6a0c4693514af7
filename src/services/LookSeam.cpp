#include "services/LookSeam.h"

#include <atomic>

namespace pallvenor
{
namespace
{
std::atomic<LookSeam::Provider*> currentProvider { nullptr };
} // namespace

void LookSeam::setProvider (Provider* provider) noexcept { currentProvider.store (provider); }

LookSeam::Provider* LookSeam::getProvider() noexcept { return currentProvider.load(); }
} // namespace pallvenor
