#pragma once

// The design panel's block for sections and top-level frames: the section
// colour, hiding a section's contents, the handoff status, resolving a
// change made since a layer was marked ready for dev, the note of the last
// resolved change and resizing to fit. The rows change nothing themselves:
// every change is a command sent through the command runner. The status
// drop-down is shared with the Inspect tab's status rows.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/tree/document.hpp"
#include "ui/right/selected_layers.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::section_panel {

struct SectionColorPreset {
  std::string_view name;
  std::string_view color;
};
inline constexpr std::array<SectionColorPreset, 8> kSectionColors = {{
    {"White", "#FFFFFF"},
    {"Gray", "#EDEDED"},
    {"Red", "#FFE0DE"},
    {"Orange", "#FFE8D1"},
    {"Yellow", "#FFF4C2"},
    {"Green", "#DDF5E3"},
    {"Blue", "#DCEBFF"},
    {"Violet", "#EBE3FF"},
}};

struct StatusChoice {
  std::string_view label;
  std::string_view value;
};
inline constexpr std::array<StatusChoice, 3> kStatusChoices = {{
    {"No status", "none"},
    {"Ready for dev", "readyForDev"},
    {"Completed", "completed"},
}};

// Whether the layer can carry a handoff status: a section, or a frame,
// component or component set directly on a page or in a section.
bool carries_dev_status(const doc::Document& document, doc::NodeId id);
// Whether every id passes `carries_dev_status`; false for no ids.
bool all_carry_dev_status(const doc::Document& document, std::span<const doc::NodeId> ids);
// The same from the selection's layers (`selected_layers`).
bool all_carry_dev_status(std::span<const SelectedLayer> layers);

// The common section colour of the layers: six upper- or lower-case
// hexadecimal digits of the solid first fill (alpha and opacity left out),
// none for layers without one, mixed when two differ or no id names a layer.
struct CommonSectionColor {
  bool mixed = false;
  std::optional<std::string> digits;
  friend bool operator==(const CommonSectionColor&, const CommonSectionColor&) = default;
};
CommonSectionColor common_section_color(const doc::Document& document, std::span<const doc::NodeId> ids);
// Whether the preset's swatch shows as chosen for the common colour.
bool swatch_marked(const CommonSectionColor& common, std::string_view preset);

// "No status", "Ready for dev", "Changed", "Completed" or "Mixed".
std::string_view dev_status_label_of(const doc::Document& document, std::span<const doc::NodeId> ids);
// The note every found layer shares byte for byte; none otherwise.
std::optional<std::string> common_change_note(const doc::Document& document, std::span<const doc::NodeId> ids);

// The status drop-down of the given width; a choice runs "node.set" with
// the status for the ids.
void dev_status_choice(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids, float width);

// The block for the selection of the active document; nothing unless every
// id passes `carries_dev_status`.
void section_status_row(EditorApp& app, std::span<const doc::NodeId> ids);

}  // namespace sketvane::ui::section_panel
