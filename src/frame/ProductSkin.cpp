/*
 * Keeps the maker in one atomic pointer; create() loads it once, so the pointer tested is the one
 * called.
 */
#include "frame/ProductSkin.h"

#include <atomic>

namespace pallvenor
{
namespace
{
std::atomic<ProductSkin::Maker> skinMaker { nullptr };
} // namespace

void ProductSkin::setMaker (Maker maker) noexcept { skinMaker.store (maker); }

std::unique_ptr<ProductSkin> ProductSkin::create()
{
    if (auto* maker = skinMaker.load())
        return maker();

    return nullptr;
}
} // namespace pallvenor
