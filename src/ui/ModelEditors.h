#pragma once

namespace pallvenor
{
class ProductSkin;
class VEXOSkin;

/** Installs the UI's makers into the model's registries: parameter controls and rows, audio item
    rows, the look of model menus and rows, and the product's skin. The apps and the test main
    call it once at start, on the message thread; calling it again changes nothing. */
void installModelEditors();

/** The toolkit's skin behind a product's skin that the installed maker made; null for any other. */
VEXOSkin* getToolkitSkin (ProductSkin* skin) noexcept;
} // namespace pallvenor
