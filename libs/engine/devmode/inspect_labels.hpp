#pragma once

// The section titles and row labels of a layer's inspection listing, in one
// place. The listing (`inspect_layer`), the properties an annotation pins,
// the change description between two versions of a layer and the Inspect
// tab all look rows up by these texts, so each reader takes them from here
// and none writes the literal again: a label changed here changes for all.
// The Inspect tab also uses them as keys of the translation tables.

#include <array>
#include <string_view>

namespace sketvane::engine::inspect_labels {

// ---- section titles, in the order the listing gives them
inline constexpr std::string_view kLayout = "Layout";
inline constexpr std::string_view kAutoLayout = "Auto layout";
inline constexpr std::string_view kTypography = "Typography";
inline constexpr std::string_view kFills = "Fills";
inline constexpr std::string_view kStrokes = "Strokes";
inline constexpr std::string_view kEffects = "Effects";

inline constexpr std::array<std::string_view, 6> kSectionTitles{kLayout,  kAutoLayout, kTypography,
                                                                kFills,   kStrokes,    kEffects};

// ---- rows of "Layout"
inline constexpr std::string_view kWidth = "Width";
inline constexpr std::string_view kHeight = "Height";
inline constexpr std::string_view kTop = "Top";
inline constexpr std::string_view kLeft = "Left";
inline constexpr std::string_view kRotation = "Rotation";
inline constexpr std::string_view kOpacity = "Opacity";
inline constexpr std::string_view kBlend = "Blend";
inline constexpr std::string_view kRadius = "Radius";

// ---- rows of "Auto layout"
inline constexpr std::string_view kDirection = "Direction";
inline constexpr std::string_view kGrid = "Grid";
inline constexpr std::string_view kGap = "Gap";
inline constexpr std::string_view kColumnGap = "Column gap";  // the cross gap of a wrapped vertical layout
inline constexpr std::string_view kRowGap = "Row gap";        // the cross gap of a wrapped horizontal layout
inline constexpr std::string_view kPadding = "Padding";
// Also the text alignment row of "Typography".
inline constexpr std::string_view kAlign = "Align";

// ---- rows of "Typography"
inline constexpr std::string_view kFont = "Font";
inline constexpr std::string_view kStyle = "Style";
inline constexpr std::string_view kSize = "Size";
inline constexpr std::string_view kLineHeight = "Line height";
inline constexpr std::string_view kLetterSpacing = "Letter spacing";
inline constexpr std::string_view kParagraphSpacing = "Paragraph spacing";
inline constexpr std::string_view kVerticalTrim = "Vertical trim";
inline constexpr std::string_view kDecoration = "Decoration";
inline constexpr std::string_view kListSpacing = "List spacing";
inline constexpr std::string_view kContent = "Content";

// ---- rows of "Fills" and "Strokes": one per visible paint, by its kind
inline constexpr std::string_view kSolid = "Solid";
inline constexpr std::string_view kLinear = "Linear";
inline constexpr std::string_view kRadial = "Radial";
inline constexpr std::string_view kAngular = "Angular";
inline constexpr std::string_view kDiamond = "Diamond";
inline constexpr std::string_view kImage = "Image";
inline constexpr std::string_view kPattern = "Pattern";
// The last row of "Strokes": the stroke weight and its alignment.
inline constexpr std::string_view kWeight = "Weight";

// ---- rows of "Effects": one per visible effect, by its kind
inline constexpr std::string_view kDropShadow = "Drop shadow";
inline constexpr std::string_view kInnerShadow = "Inner shadow";
inline constexpr std::string_view kLayerBlur = "Layer blur";
inline constexpr std::string_view kBackgroundBlur = "Background blur";
inline constexpr std::string_view kNoise = "Noise";
inline constexpr std::string_view kTexture = "Texture";
inline constexpr std::string_view kGlass = "Glass";

}  // namespace sketvane::engine::inspect_labels
