#pragma once

// What the panels show for a selection of several layers: the style one
// slot of theirs shares, the export list they share, and what picking a font
// family does to the text style being edited. Reads only; the callers run
// the commands.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/text/text.hpp"
#include "doc/tree/document.hpp"
#include "ui/right/layer_fold.hpp"
#include "ui/right/selected_layers.hpp"
#include "doc/values/component_records.hpp"
#include "ui/style_picker/style_picker_state.hpp"

namespace sketvane::ui {

// The layer's style link in that slot, or none. The style the layers of a
// selection share in a slot is shared_style_of_layers (style_lists.hpp).
const std::optional<std::string>& style_ref_in_slot(StyleSlot slot, const doc::Node& node);

// The export list that every existing layer of `ids` holds, entry for entry
// in the same order; nothing when two differ or no layer exists.
std::optional<std::vector<doc::ExportSetting>> common_exports(const doc::Document& document,
                                                              std::span<const doc::NodeId> ids);
// The same from the records of the ids (`selected_records` or `selected_layers`).
std::optional<std::vector<doc::ExportSetting>> common_exports(std::span<const SelectedLayer> layers);
// The same made layer by layer.
std::unique_ptr<LayerFold<std::optional<std::vector<doc::ExportSetting>>>> exports_fold();

// Sets the family. When the family has faces and the current style is not
// one of them, the style becomes its face named "regular" in any letter
// case (else its first face) and the weight, italic and slant axes are
// dropped; other axes stay.
void apply_font_family(std::string_view family, std::span<const std::string> faces, doc::TextStyle& text_style);
// The same with the family's faces from the font database.
void apply_font_family(std::string_view family, doc::TextStyle& text_style);

}  // namespace sketvane::ui
