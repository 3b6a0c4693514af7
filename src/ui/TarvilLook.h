#pragma once

#include "JuceHeader.h"
#include "object/Singleton.h"

namespace pallvenor
{
/** The look of the whole editor: its palette and layout metrics, read by every editor. */
class TarvilLook : public juce::LookAndFeel_V3,
                   public juce::DeletedAtShutdown
{
public:
    TarvilLook();
    ~TarvilLook() override;

    const int rowHeight = 24;
    const int unitWidth = 30;
    const int gap = 6;

    const juce::Colour blackColour { 0xff000000 };
    const juce::Colour baseColour { 0xff525150 };
    const juce::Colour darkColour = baseColour.withMultipliedBrightness (0.5f);
    const juce::Colour lightColour = baseColour.withMultipliedBrightness (2.0f);
    const juce::Colour accentColour { 0xff6c96c4 };
    const juce::Colour accentVeilColour = accentColour.withAlpha (0.2f);
    const juce::Colour textColour { 0xffffffff };
    const juce::Colour dimTextColour = textColour.withMultipliedBrightness (0.75f);
    const juce::Colour highlightGreyColour = juce::Colours::grey.withMultipliedBrightness (1.5f);
    const juce::Colour disabledVeilColour = darkColour.withAlpha (0.75f);

    /** The drop-down arrow of combo boxes: a rounded triangle pointing down. */
    const juce::Path arrowPath = makeArrowPath();

    /** Ticked option icons and selected rows. */
    juce::Colour getHighlightColour() const { return accentColour; }
    /** Icons in their normal state. */
    juce::Colour getIconColour() const { return textColour; }
    juce::Colour getWhiteColour() const { return textColour; }
    /** Side of a standard icon, in pixels. */
    int getIconSize() const { return rowHeight; }
    /** The height of one row of controls; the default while no look exists (at shutdown). */
    static int getLineHeight();
    /** The base and dark colours; their defaults while no look exists (at shutdown). */
    static juce::Colour getBaseColour();
    static juce::Colour getDarkColour();

    /** The bevelled frame of a rectangle: raised for a positive depth, sunken otherwise; a negative
        corner means 5. */
    void drawBevel (juce::Graphics& g, float x, float y, float w, float h, float depth, float corner) const;

    /** A rounded box shaded in the base colour, light at the top and dark at the bottom for a
        positive level (the other way round for a negative one), outlined, with a lighter band over
        the top |level| pixels; a negative corner means 5. */
    void drawShadedBox (juce::Graphics& g, float x, float y, float w, float h, float level, float corner) const;

    /** Fills a rounded rectangle in the colour; a negative corner means 5. */
    static void fillRoundedBox (juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour,
                                float corner = -1.0f);

    /** The plain default font for an area of that height (0 means rowHeight): 0.8 of it, at most 12. */
    juce::Font getScaledFont (float height) const;

    /** White text fitted into the area (less 2 pixels each side); a tall narrow area turns it by a
        quarter turn. A negative font height lets the area decide. */
    void drawAreaText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, float minimumHorizontalScale, float fontHeight) const;

    //==============================================================================
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize (juce::ScrollBar&) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOverButton, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool isMouseOverButton, bool isButtonDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool isMouseOverButton, bool isButtonDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void fillResizableWindowBackground (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;

    int getTabButtonOverlap (int tabDepth) override;
    int getTabButtonSpaceAroundImage() override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    void drawPropertyPanelSectionHeader (juce::Graphics&, const juce::String& name, bool isOpen, int width,
                                         int height) override;
    void drawPropertyComponentBackground (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    void drawPropertyComponentLabel (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;

    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;
    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;

    /** The value against which a rotary slider's red fill is measured: its double-click value when
        it has one, else its minimum. */
    static double getRotaryReference (const juce::Slider& slider);
    /** What a rotary slider shows: its value while the mouse is over it (no decimals for a whole
        interval, else two), otherwise its name. */
    static juce::String getRotaryText (const juce::Slider& slider, bool mouseOver);

    PALLVENOR_DECLARE_SINGLETON (TarvilLook)

private:
    static juce::Path makeArrowPath();
    /** The bevel over a component's whole local bounds, corner 5. */
    void bevel (juce::Graphics& g, int w, int h, float depth) const;
};

} // namespace pallvenor
