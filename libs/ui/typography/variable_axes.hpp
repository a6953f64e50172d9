#pragma once

// The Variable tab's pieces: the row of one variable font axis (its label
// with the axis range as hover text, a slider across the range and a
// numeric field), which only reports the change the user wants, and the
// list of the face's named instances, where hovering previews an instance
// and a click applies it.

#include <optional>
#include <span>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/node_id.hpp"
#include "text/font_face.hpp"
#include "ui/theme.hpp"
#include "ui/typography/text_targets.hpp"

namespace sketvane::ui {

class EditorApp;

// What an axis row asks for this frame: a new value (a number, or null for
// the value the font style implies) and whether the edit is finished (a
// click, a typed entry, the end of a drag) or still being dragged.
struct AxisChange {
  base::json::Value value;
  bool final = false;
};

struct AxisColumns {
  float label = 84.0f;
  float slider = 40.0f;
  float field = 52.0f;
};

// The row of one axis at the cursor, its parts 6 points apart. `current`
// is the value the selection shows (none when the layers differ: no knob,
// and the field shows "Mixed").
std::optional<AxisChange> variable_font_axes(const text::FontAxis& axis, const AxisColumns& columns,
                                             Rgba label_colour, std::optional<double> current);

// The body of the named-instance menu: one row per instance. A click runs
// "text.style" on the selected characters or "node.set" on the layers,
// with the instance's style and no axis values of its own, and clears
// `open`; hovering previews the same change.
void named_instance_list(EditorApp& app, const text::FontFace& face, std::string_view shown,
                         std::span<const doc::NodeId> ids, const EditedTextRange& range, bool& open);

}  // namespace sketvane::ui
