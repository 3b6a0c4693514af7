/*
 * Paints the editor's widgets from one fixed palette. JUCE calls the draw overrides, which mostly
 * fill a shape, put text on it with drawAreaText and finish with drawBevel, called directly or
 * through bevel with a corner of 5. The order of those calls is visible on screen: a veil drawn
 * after the text dims it, and a bevel drawn last stays crisp on top. The palette is constant once
 * constructed, so drawing changes nothing but the Graphics context. The static getters also work
 * without an instance, by falling back to defaults that must match the members.
 */
#include "ui/TarvilLook.h"

#include "ui/IconButton.h"
#include "ui/SVGIcon.h"

#include <cmath>
#include <utility>

namespace pallvenor
{
PALLVENOR_IMPLEMENT_SINGLETON (TarvilLook)

int TarvilLook::getLineHeight()
{
    if (auto* look = getInstance())
        return look->rowHeight;

    // Repeats rowHeight, which cannot be read without an object; change both together.
    return 24;
}

juce::Colour TarvilLook::getBaseColour()
{
    if (auto* look = getInstance())
        return look->baseColour;

    // The same value as the baseColour member, so late callers see no change of palette.
    return juce::Colour (0xff525150);
}

juce::Colour TarvilLook::getDarkColour()
{
    if (auto* look = getInstance())
        return look->darkColour;

    // getBaseColour does its own null check, so this yields half the default brightness, the same
    // factor that darkColour uses.
    return getBaseColour().withMultipliedBrightness (0.5f);
}

// The palette members are initialised before this body runs, so they can be read here. The IDs set
// below serve widgets whose painting looks colours up by ID instead of reading the palette
// members.
TarvilLook::TarvilLook()
{
    // nothing here may ask for the instance: it does not exist until this returns
    setColour (juce::ListBox::textColourId, textColour);
    setColour (juce::TextEditor::highlightColourId, accentColour);
    // A transparent list lets the background of its parent show through.
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accentColour);
    setColour (juce::PopupMenu::highlightedTextColourId, textColour);
    setColour (juce::PopupMenu::textColourId, textColour);
    setColour (juce::PopupMenu::headerTextColourId, textColour);
}

// Runs as the initialiser of arrowPath, so it is static and touches no member. The 15 by 15 size
// sets only the proportions and how round the corners look, because drawComboBox scales the path
// to its button.
juce::Path TarvilLook::makeArrowPath()
{
    juce::Path triangle;
    triangle.addTriangle (0.0f, 0.0f, 7.5f, 15.0f, 15.0f, 0.0f);
    return triangle.createPathWithRoundedCorners (5.0f);
}

void TarvilLook::bevel (juce::Graphics& g, int w, int h, float depth) const
{
    drawBevel (g, 0.0f, 0.0f, (float) w, (float) h, depth, 5.0f);
}

TarvilLook::~TarvilLook()
{
    // Without this the static getters could reach a destroyed object instead of using their
    // defaults.
    clearSingletonInstance();
}

void TarvilLook::drawBevel (juce::Graphics& g, float x, float y, float w, float h, float depth, float corner) const
{
    if (corner < 0.0f)
        corner = 5.0f;

    const auto dark = baseColour.withMultipliedBrightness (0.5f);
    const auto light = baseColour.withMultipliedBrightness (1.5f);
    const auto lighter = baseColour.withMultipliedBrightness (2.0f);
    // The shading may not be deeper than the box: a depth of 10 shades 10 pixels of a 24 pixel
    // box, but 6 of a 6 pixel one. The sign of depth only picks the branch below.
    const float d = juce::jmin (std::abs (depth), h);

    // Restores the caller's fill afterwards, since each gradient below replaces it.
    juce::Graphics::ScopedSaveState saved (g);

    if (depth > 0.0f)
    {
        // A raised edge is lit from above, so the outline runs from light at the top to dark at
        // the bottom.
        g.setGradientFill (juce::ColourGradient (light, 0.0f, y, dark, 0.0f, y + h, false));
        g.drawRoundedRectangle (x, y, w, h, corner, 1.0f);
        // Outside its two end points a gradient keeps the end colour. The whole box can therefore
        // be filled while only its last d pixels darken: with h 24 and d 10, the shade starts at y
        // + 14 and is strongest at y + 24.
        g.setGradientFill (juce::ColourGradient (dark.withAlpha (0.0f), 0.0f, y + h - d, dark.withAlpha (0.2f), 0.0f, y + h, false));
        g.fillRoundedRectangle (x, y, w, h, corner);
        // The mirror image at the top: a highlight that has faded out by y + d, leaving the middle
        // of the box untouched.
        g.setGradientFill (juce::ColourGradient (lighter.withAlpha (0.2f), 0.0f, y, lighter.withAlpha (0.0f), 0.0f, y + d, false));
        g.fillRoundedRectangle (x, y, w, h, corner);
    }
    else
    {
        // Sunken, and also flat: a depth of 0 lands here and gets just the outline, which is how
        // drawScrollbar frames its track.
        g.setGradientFill (juce::ColourGradient (dark, 0.0f, y, light, 0.0f, y + h, false));
        g.drawRoundedRectangle (x, y, w, h, corner, 1.0f);

        // With d at 0 both ends of the gradient would fall on the same point, so there is no
        // shadow to draw.
        if (d > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (dark.withAlpha (0.1f), 0.0f, y, dark.withAlpha (0.0f), 0.0f, y + d, false));
            g.fillRoundedRectangle (x, y, w, h, corner);
        }
    }
}

void TarvilLook::drawShadedBox (juce::Graphics& g, float x, float y, float w, float h, float level, float corner) const
{
    if (corner < 0.0f)
        corner = 5.0f;

    // Written as a negated test so that a NaN size is turned away as well.
    if (! (w > 0.0f && h > 0.0f))
        return;

    auto top = baseColour.withMultipliedBrightness (1.5f);
    auto bottom = baseColour.withMultipliedBrightness (0.5f);

    // Level 0 keeps the light top; it merely gets no band further down.
    if (level < 0.0f)
        std::swap (top, bottom);

    juce::Graphics::ScopedSaveState saved (g);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, y, bottom, 0.0f, y + h, false));
    g.fillRoundedRectangle (x, y, w, h, corner);

    // Taken after the swap, so the outline matches the lower edge of the fill: dark for a positive
    // level, light for a negative one.
    g.setColour (bottom);
    // A stroke is centred on its path, so the half pixel inset keeps it inside the box: with x 0
    // and w 30 the path runs from 0.5 to 29.5 and the line covers 0 to 30.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), corner, 1.0f);

    const float band = juce::jmin (std::abs (level), h);

    if (band > 0.0f)
    {
        // The band is a plain rectangle, so it is clipped to the rounded outline; otherwise it
        // would show outside the top corners. The saved state lifts the clip again.
        juce::Path outline;
        outline.addRoundedRectangle (x, y, w, h, corner);
        g.reduceClipRegion (outline);
        g.setColour (lightColour.withAlpha (0.3f));
        g.fillRect (x, y, w, band);
    }
}

void TarvilLook::fillRoundedBox (juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour, float corner)
{
    if (corner < 0.0f)
        corner = 5.0f;

    // No state is saved here, so g keeps this colour after the call. Callers that draw more must
    // set their own.
    g.setColour (colour);

    // Exactly 0 asks for square corners; a negative corner has already become 5.
    if (corner == 0.0f)
        g.fillRect (x, y, w, h);
    else
        g.fillRoundedRectangle (x, y, w, h, corner);
}

juce::Font TarvilLook::getScaledFont (float height) const
{
    // A height of 0 ends at the cap: 0.8 of 24 is 19.2, which becomes 12.
    if (height == 0.0f)
        height = (float) rowHeight;

    // a NaN height (an empty layout divided) must not reach the font
    float size = juce::jmin (0.8f * height, 12.0f);

    // Comparisons with NaN are false, so jmin hands a NaN first argument straight back and the cap
    // of 12 does not catch it.
    if (! std::isfinite (size))
        size = 12.0f;

    // The lower limit turns a negative height into a tiny font instead of an invalid one. A height
    // of 10 gives 8, and from 15 upwards the result is 12.
    return juce::Font (juce::jlimit (0.1f, 10000.0f, size), juce::Font::plain);
}

void TarvilLook::drawAreaText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                               juce::Justification justification, float minimumHorizontalScale, float fontHeight) const
{
    const auto r = area.reduced (2.0f);

    // The margin uses up 4 pixels in each direction, so an area 4 pixels wide or high has no room
    // for text.
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;

    // A minimum scale of exactly 1 keeps the font already set on g, unless fontHeight replaces it
    // below. Otherwise the shorter side decides, so turned text is sized by its narrow side: a 100
    // by 14 button leaves 96 by 10 and gets a font of 8.
    if (minimumHorizontalScale != 1.0f)
        g.setFont (getScaledFont (juce::jmin (r.getWidth(), r.getHeight())));

    // Comes second so that an explicit height wins over the one derived from the area.
    if (fontHeight >= 0.0f)
        g.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, fontHeight), juce::Font::plain));

    g.setColour (textColour);

    if (r.getHeight() > r.getWidth())
    {
        // The text is laid out horizontally in a box with the sides swapped, then turned clockwise
        // to read downwards. For a 24 by 100 area at the origin, the 96 by 20 box at (2, 2) lands
        // on x 4 to 24 and y 2 to 98.
        auto turn = juce::AffineTransform::translation (r.getWidth(), 0.0f)
                        .rotated (juce::MathConstants<float>::halfPi, r.getWidth(), 0.0f)
                        .translated (area.getWidth() / 4.0f, 0.0f);

        // Keeps the turn from affecting whatever the caller draws next.
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (turn);
        g.drawText (text, (int) r.getX(), (int) r.getY(), (int) r.getHeight(), (int) r.getWidth(), justification, true);
        return;
    }

    // With a scale of 1 the real font height counts the lines; otherwise a line is taken as one
    // row. An area 52 high leaves 48, which gives two lines.
    const float lines = minimumHorizontalScale == 1.0f ? r.getHeight() / g.getCurrentFont().getHeight()
                                                       : r.getHeight() / (float) rowHeight;

    // A low area would round to no lines at all, so at least one is allowed.
    g.drawFittedText (text, r.toNearestInt(), justification, juce::jmax (1, juce::roundToInt (lines)), minimumHorizontalScale);
}

//==============================================================================
int TarvilLook::getDefaultScrollbarWidth() { return rowHeight; }

// The same as the default bar width, which makes the end buttons square.
int TarvilLook::getScrollbarButtonSize (juce::ScrollBar&) { return rowHeight; }

void TarvilLook::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.fillAll (baseColour.darker (0.4f));
    drawBevel (g, (float) x, (float) y, (float) width, (float) height, 0.0f, 5.0f);

    // Without a thumb the empty track is all that is shown.
    if (thumbSize <= 0)
        return;

    // The start position and size run along the bar, and the thumb fills its full breadth: on a
    // vertical bar 24 wide, start 40 and size 30 give (0, 40, 24, 30).
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    const auto t = thumb.toFloat();
    fillRoundedBox (g, t.getX(), t.getY(), t.getWidth(), t.getHeight(), baseColour, 5.0f);
    drawBevel (g, t.getX(), t.getY(), t.getWidth(), t.getHeight(), 10.0f, 5.0f);
}

void TarvilLook::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar&, int width, int height, int buttonDirection,
                                      bool, bool isMouseOverButton, bool isButtonDown)
{
    const float w = (float) width, h = (float) height;
    juce::Path arrow;

    // JUCE passes 0 for up and 2 for down. For other directions the path stays empty and the
    // button shows just its bevel.
    if (buttonDirection == 0)
        arrow.addTriangle (w / 2.0f, 0.0f, w, h, 0.0f, h);
    else if (buttonDirection == 2)
        arrow.addTriangle (0.0f, 0.0f, w / 2.0f, h, w, 0.0f);

    // The arrow is inset by 2 pixels on each side, so it needs more than 4 in both directions to
    // have a size to scale to.
    if (! arrow.isEmpty() && w > 4.0f && h > 4.0f)
    {
        arrow = arrow.createPathWithRoundedCorners (5.0f);
        arrow.applyTransform (arrow.getTransformToScaleToFit (2.0f, 2.0f, w - 4.0f, h - 4.0f, true));
        g.setColour (textColour);

        if (isButtonDown || isMouseOverButton)
            g.fillPath (arrow);
        else
            g.strokePath (arrow, juce::PathStrokeType (1.0f));
    }

    bevel (g, width, height, 10.0f);
}

//==============================================================================
void TarvilLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // The colour passed in is ignored: the toggle state picks from the palette. Hover and press
    // are left to drawButtonText and drawToggleButton, which paint over this background.
    g.setColour (button.getToggleState() ? accentColour : baseColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    // Buttons joined in a group get a thin separator along each connected edge.
    g.setColour (highlightGreyColour);

    if (button.isConnectedOnBottom())
        g.drawLine (0.0f, h - 1.0f, w, h - 1.0f, 1.0f);
    if (button.isConnectedOnTop())
        g.drawLine (0.0f, 0.0f, w, 0.0f, 1.0f);
    if (button.isConnectedOnLeft())
        g.drawLine (0.0f, 0.0f, 0.0f, h, 1.0f);
    if (button.isConnectedOnRight())
        g.drawLine (w - 1.0f, 0.0f, w - 1.0f, h, 1.0f);
}

void TarvilLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton, bool isButtonDown)
{
    const int w = button.getWidth(), h = button.getHeight();
    drawAreaText (g, button.getButtonText(), { 0.0f, 0.0f, (float) w, (float) h }, juce::Justification::centred,
                  0.0f, -1.0f);

    // Painted over the text so that it is dimmed too. The disabled case is tested first, so a
    // disabled button gets no hover tint.
    if (! button.isEnabled())
        g.fillAll (disabledVeilColour);
    else if (isMouseOverButton)
        fillRoundedBox (g, 0.0f, 0.0f, (float) w, (float) h, accentVeilColour, 5.0f);

    // The negative depth makes a pressed button look pushed in.
    bevel (g, w, h, isButtonDown ? -10.0f : 10.0f);
}

void TarvilLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOverButton, bool isButtonDown)
{
    const int w = button.getWidth(), h = button.getHeight();
    // The whole button acts as the indicator, turning to the accent colour when on, so no tick box
    // is drawn.
    drawButtonBackground (g, button, baseColour, isMouseOverButton, isButtonDown);
    drawAreaText (g, button.getButtonText(), { 0.0f, 0.0f, (float) w, (float) h }, juce::Justification::centred,
                  0.0f, -1.0f);
    bevel (g, w, h, 10.0f);

    if (isMouseOverButton)
        fillRoundedBox (g, 0.0f, 0.0f, (float) w, (float) h, accentVeilColour, 5.0f);
}

void TarvilLook::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                              bool, bool, bool)
{
    // The icon set is a separate singleton and may be absent, in which case the box is left out.
    auto* icons = SVGIcon::getInstance();

    if (icons == nullptr)
        return;

    auto icon = icons->getIconPath (ticked ? "checked" : "empty");

    // Scaling to fit needs a path with bounds and a target with a size.
    if (icon.isEmpty() || w <= 0.0f || h <= 0.0f)
        return;

    g.setColour (textColour);
    g.fillPath (icon, icon.getTransformToScaleToFit (x - 5.0f, y, w, h, true));
}

void TarvilLook::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool isMouseOverButton,
                                     bool isButtonDown)
{
    // The inherited painting goes first so that the bevel lies over it.
    juce::LookAndFeel_V3::drawDrawableButton (g, button, isMouseOverButton, isButtonDown);
    bevel (g, button.getWidth(), button.getHeight(), isButtonDown ? -10.0f : 10.0f);
}

//==============================================================================
void TarvilLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // An opaque component must paint all its pixels, and a rounded box would leave the corners
    // unpainted.
    if (editor.isOpaque())
        g.fillAll (darkColour);
    else
        fillRoundedBox (g, 0.0f, 0.0f, (float) width, (float) height, baseColour, 5.0f);

    bevel (g, width, height, -10.0f);
}

void TarvilLook::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // JUCE calls this after the editor's content is painted, so the sunken edge also lies over the
    // text.
    bevel (g, width, height, -10.0f);
}

void TarvilLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                               juce::TextLayout& layout)
{
    g.fillAll (darkColour);
    layout.draw (g, textArea.toFloat());
    bevel (g, alert.getWidth(), alert.getHeight(), 10.0f);
}

//==============================================================================
void TarvilLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (baseColour);
    bevel (g, width, height, 10.0f);
}

juce::Font TarvilLook::getPopupMenuFont()
{
    // 0.8 of 15 is 12, just at the cap, so a larger argument would not enlarge the menu text.
    return getScaledFont (15.0f);
}

void TarvilLook::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (baseColour);
}

void TarvilLook::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                  bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent&)
{
    g.fillAll (isMouseOverItem || isMenuOpen ? juce::Colours::red : baseColour);

    // after the fill the current colour is the fill's own: text in it would not show
    g.setColour (textColour);
    g.drawFittedText (itemText, 1, 1, width - 2, height - 2, juce::Justification::centred, 2);
    // Still in the text colour set above, so the item gets a white frame.
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
void TarvilLook::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                               int buttonW, int buttonH, juce::ComboBox& box)
{
    // One pixel is left free on each side, so a button of 2 pixels or less has no room for the
    // arrow.
    if (buttonW > 2 && buttonH > 2)
    {
        // Works on a copy, because arrowPath is constant and shared by all combo boxes.
        auto arrow = arrowPath;
        arrow.applyTransform (arrow.getTransformToScaleToFit ((float) buttonX + 1.0f, (float) buttonY + 1.0f,
                                                              (float) buttonW - 2.0f, (float) buttonH - 2.0f, true));
        g.setColour (textColour);
        g.fillPath (arrow);

        if (isButtonDown)
        {
            g.setColour (blackColour);
            g.fillPath (arrow);
        }
    }

    // Passing true counts child components as well, so the tint also appears while the mouse is
    // over the text label inside the box.
    if (box.isMouseOver (true))
    {
        g.setColour (accentVeilColour);
        g.fillRect (buttonX, buttonY, buttonW, buttonH);
    }

    // Unlike the hover tint, which covers the arrow button, this veil dims the whole box.
    if (! box.isEnabled())
    {
        g.setColour (disabledVeilColour);
        g.fillRect (0, 0, width, height);
    }

    drawBevel (g, (float) buttonX, (float) buttonY, (float) buttonW, (float) buttonH, 10.0f, 5.0f);
}

void TarvilLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While editing, the label's text editor shows the text, and painting it here as well would
    // double it.
    if (label.isBeingEdited())
        return;

    const float scale = label.getMinimumHorizontalScale();
    const auto font = getLabelFont (label);

    if (scale == 1.0f)
        g.setFont (font);

    // The font height is not negative, so it overrides the size that drawAreaText would derive
    // from the area.
    drawAreaText (g, label.getText(), label.getLocalBounds().toFloat(), label.getJustificationType(), scale,
                  font.getHeight());

    // The bevel marks read-only labels, and a transparent outline colour switches it off for them.
    if (! label.isEditableOnSingleClick() && ! label.isEditableOnDoubleClick()
        && ! label.findColour (juce::Label::outlineColourId).isTransparent())
        bevel (g, label.getWidth(), label.getHeight(), 10.0f);

    if (! label.isEnabled())
        fillRoundedBox (g, 0.0f, 0.0f, (float) label.getWidth(), (float) label.getHeight(), disabledVeilColour, 5.0f);
}

double TarvilLook::getRotaryReference (const juce::Slider& slider)
{
    return slider.isDoubleClickReturnEnabled() ? slider.getDoubleClickReturnValue() : slider.getMinimum();
}

juce::String TarvilLook::getRotaryText (const juce::Slider& slider, bool mouseOver)
{
    if (! mouseOver)
        return slider.getName();

    const double interval = slider.getInterval();
    // The tolerance absorbs rounding in the interval. An interval of 1 counts as whole, and so
    // does 0, which JUCE uses for a continuous slider; 0.01 does not.
    const bool whole = std::abs (interval - std::round (interval)) < 0.005;
    const double value = slider.getValue();

    // juce::String with 0 places writes every decimal the number has
    if (whole && std::abs (value) < 1.0e15)
        return juce::String ((juce::int64) std::llround (value));

    // A whole interval gets here just for values too large for the integer route above, or not
    // finite. With an interval of 0.1, a value of 3.14159 reads 3.14.
    return juce::String (value, whole ? 0 : 2);
}

void TarvilLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                   juce::Slider& slider)
{
    g.drawRect (x, y, width, height, 1);

    const double reference = getRotaryReference (slider);
    // Full red is reached at three quarters of the way from the reference to the maximum. With a
    // reference of 50 and a maximum of 100 the span is 37.5, so a value of 20 gives 30 / 37.5, or
    // 0.8. The small floor avoids dividing by zero when the reference is the maximum itself.
    const double span = juce::jmax (0.75 * (slider.getMaximum() - reference), 0.0001);
    const double amount = std::abs (slider.getValue() - reference) / span;
    // Distances beyond the span are held at full red, and a result that is not finite leaves the
    // fill invisible.
    const float alpha = std::isfinite (amount) ? (float) juce::jlimit (0.0, 1.0, amount) : 0.0f;
    g.setColour (juce::Colours::red.withAlpha (alpha));
    g.fillRect (x, y, width, height);

    // Set after the red fill so that the text stays readable on top of it.
    g.setColour (blackColour);
    g.drawFittedText (getRotaryText (slider, slider.isMouseOverOrDragging()), x, y, width, height,
                      juce::Justification::centred, 2);

    if (! slider.isEnabled())
    {
        g.setColour (disabledVeilColour);
        g.fillRect (x, y, width, height);
    }
}

//==============================================================================
void TarvilLook::fillResizableWindowBackground (juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                juce::ResizableWindow&)
{
    g.fillAll (darkColour);
}

void TarvilLook::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int, int,
                                             const juce::Image*, bool)
{
    g.fillAll (baseColour);
    // The icon and the title space are ignored, so the name is centred on the full width of the
    // bar.
    drawAreaText (g, window.getName(), { 0.0f, 0.0f, (float) w, (float) h }, juce::Justification::centred, 0.0f,
                  -1.0f);
    bevel (g, w, h, 10.0f);
}

juce::Button* TarvilLook::createDocumentWindowButton (int buttonType)
{
    // The window that asked for the button takes ownership of it, so a new one is made for each
    // call.
    if (buttonType == juce::DocumentWindow::closeButton)
        return new IconButton ("close");

    // Whatever is neither close nor minimise is treated as maximise.
    auto* button = new juce::TextButton (buttonType == juce::DocumentWindow::minimiseButton ? "-" : "O");
    button->setTooltip (buttonType == juce::DocumentWindow::minimiseButton ? "minimize" : "maximize");
    return button;
}

// Tabs sit edge to edge, so their bevels do not cover each other.
int TarvilLook::getTabButtonOverlap (int) { return 0; }

int TarvilLook::getTabButtonSpaceAroundImage() { return 0; }

void TarvilLook::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    // The front tab is the one that is toggled on.
    g.fillAll (button.getToggleState() ? accentColour : baseColour);
    g.setColour (blackColour);
    g.setFont (getScaledFont ((float) h));
    g.drawFittedText (button.getButtonText(), 0, 0, w, h, juce::Justification::centred, 1);
    bevel (g, w, h, 10.0f);
}

//==============================================================================
void TarvilLook::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen, int width,
                                                 int height)
{
    // The sign in front stands in for an arrow: minus for an open section, plus for a closed one.
    drawAreaText (g, (isOpen ? "- " : "+ ") + name, { 0.0f, 0.0f, (float) width, (float) height },
                  juce::Justification::centredLeft, 0.0f, -1.0f);
    g.setColour (textColour);
    g.drawLine (0.0f, (float) height, (float) width, (float) height, 1.0f);
}

// Deliberately empty: it replaces the inherited background, so the panel behind shows through.
void TarvilLook::drawPropertyComponentBackground (juce::Graphics&, int, int, juce::PropertyComponent&) {}

void TarvilLook::drawPropertyComponentLabel (juce::Graphics& g, int width, int height, juce::PropertyComponent& component)
{
    drawAreaText (g, component.getName(), { 0.0f, 0.0f, (float) width, (float) height },
                  juce::Justification::centredLeft, 0.0f, -1.0f);
    g.setColour (textColour);
    g.drawLine (0.0f, (float) height, (float) width, (float) height, 1.0f);
}

juce::Rectangle<int> TarvilLook::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    const int w = component.getWidth();
    // Subtracting the rounded third, instead of computing two thirds, makes both parts add up
    // exactly: a width of 100 gives x 67 and width 33, ending at 100.
    return { w - w / 3, 0, w / 3, component.getHeight() };
}

void TarvilLook::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName,
                                        int, int width, int height, bool, bool, int)
{
    g.drawFittedText (columnName, 0, 0, width, height, juce::Justification::centredLeft, 1);
}

void TarvilLook::drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool, bool isMouseOver,
                                                  bool isMouseDragging)
{
    // Dragging is tested first because the mouse is usually over the bar as well during a drag.
    const auto colour = isMouseDragging ? accentColour : isMouseOver ? accentVeilColour : baseColour;
    fillRoundedBox (g, 0.0f, 0.0f, (float) w, (float) h, colour, 5.0f);
    bevel (g, w, h, 10.0f);
}

} // namespace pallvenor
