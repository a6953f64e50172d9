#pragma once

// What the font popups show and what a pick does: the family popup (the
// font picker), the style menu (hovering a face previews it on the canvas,
// a click applies it) and the size menu of the Typography section; and the
// family popup and style menu of the text style editor, whose picks change
// the editor's working style instead.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/text/text.hpp"
#include "ui/theme.hpp"
#include "ui/typography/font_picker.hpp"
#include "ui/typography/text_targets.hpp"

namespace sketvane::ui {

class EditorApp;

// Sets one text property of the target ("fontFamily", "fontStyle", ...).
using TextSetter = std::function<void(std::string_view key, const base::json::Value& value)>;

// "✓ " before the entry that is the common value, three spaces before the
// others, so that the texts line up.
inline constexpr std::string_view kCheckPrefix = "\u2713 ";
inline constexpr std::string_view kNoCheckPrefix = "   ";
std::string check_prefixed(bool checked, std::string_view text);

inline constexpr std::array<double, 15> kFontSizePresets = {10, 11, 12, 13, 14, 16, 20, 24, 32,
                                                            36, 40, 48, 64, 96, 128};
// A size rounded half away from zero to hundredths, whole ones without
// decimals.
std::string font_size_text(double size);
// The size menu's labels, the preset equal to the common size checked.
std::vector<std::string> font_size_labels(std::optional<double> common);
// The style menu's labels for the family's faces, the face equal to the
// common style (bytewise) checked.
std::vector<std::string> font_style_labels(std::span<const std::string> faces,
                                           const std::optional<std::string>& common);

// One entry of a menu where a click applies and hovering previews: the
// label at 11.5 points, 26 points high, in the fixed selection blue while
// hovered or focused.
struct HoverRow {
  bool clicked = false;
  bool hovered = false;
};
HoverRow hover_menu_row(std::string_view label);

// Design panel popups.
void font_family_popup(EditorApp& app, const std::optional<std::string>& common_family, bool just_opened,
                       const TextSetter& set, const FamilyPreview& preview);
void font_style_popup(EditorApp& app, const std::optional<std::string>& common_family, Rgba note_colour,
                      const std::optional<std::string>& common_style, const TextSetter& set,
                      const TextTarget& target);
void font_size_popup(std::optional<double> common_size, const TextSetter& set);

// ---- the text style editor

// The style editor's pending change: a changed working style and the text
// that identifies the edited style.
struct PendingStyleChange {
  doc::TextStyle style;
  std::string style_key;
  friend bool operator==(const PendingStyleChange&, const PendingStyleChange&) = default;
};
using StyleEdit = std::function<void(doc::TextStyle&)>;

// Applies the edit to a copy of the working style; records it as the
// pending change when it differs in any field.
void propose_style_change(const doc::TextStyle& working, std::string_view style_key,
                          std::optional<PendingStyleChange>& pending, const StyleEdit& edit);

void set_style_font_style(doc::TextStyle& style, std::string_view face);

void style_family_popup(const doc::TextStyle& working, std::string_view style_key, bool just_opened,
                        std::optional<PendingStyleChange>& pending, const FamilyPreview& preview);
void style_font_style_menu(const doc::TextStyle& working, std::string_view style_key,
                           std::optional<PendingStyleChange>& pending);

}  // namespace sketvane::ui
