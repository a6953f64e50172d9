#pragma once

// What the open colour picker edits, and the only way the picker's parts
// change it. A panel opens the picker by writing a `ColorTarget` into the
// window's `color_target` slot; every change the picker makes is a paint
// handed to `apply_color`, which turns it into the engine command of that
// target (one drag inside one gesture titled "Color", so one undo step).

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "doc/paint/color.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::doc {
class Document;
}

namespace sketvane::ui {

class EditorApp;
class WidgetMemory;

// The seven kinds of thing a picked colour applies to, in this order.
struct ColorTarget {
  // The background of the active tab's current page.
  struct PageBackground {
    friend bool operator==(const PageBackground&, const PageBackground&) = default;
  };
  // The paint at `index` of the layers' fills (or strokes).
  struct LayerPaint {
    std::vector<doc::NodeId> ids;
    std::size_t index = 0;
    bool fill = true;
    friend bool operator==(const LayerPaint&, const LayerPaint&) = default;
  };
  // The colour of the effect at `index`; `second` picks a noise effect's
  // secondary colour.
  struct LayerEffect {
    std::vector<doc::NodeId> ids;
    std::size_t index = 0;
    bool second = false;
    friend bool operator==(const LayerEffect&, const LayerEffect&) = default;
  };
  // The fill of characters [start, end) of one text layer.
  struct TextRange {
    doc::NodeId id = 0;
    std::uint64_t start = 0, end = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
  };
  // The colour value of a variable (id or name) in one mode (id).
  struct VariableMode {
    std::string variable;
    std::string mode;
    friend bool operator==(const VariableMode&, const VariableMode&) = default;
  };
  // The paint at `index` of a paint style (id or name).
  struct StylePaint {
    std::string style;
    std::size_t index = 0;
    friend bool operator==(const StylePaint&, const StylePaint&) = default;
  };
  // A colour control of a plugin's panel or form; `pending` holds a value
  // edited live and not yet sent.
  struct PluginControl {
    std::string plugin;
    std::string control;
    std::optional<std::string> pending;
    friend bool operator==(const PluginControl&, const PluginControl&) = default;
  };

  std::variant<PageBackground, LayerPaint, LayerEffect, TextRange, VariableMode, StylePaint, PluginControl> value;

  friend bool operator==(const ColorTarget&, const ColorTarget&) = default;
};

// At most this many recent colours are kept.
inline constexpr std::size_t kRecentColorCount = 16;

// The colour a paint stands for: a solid paint's colour with alpha
// clamp(colour alpha × opacity) (NaN gives 0); `other` for any other kind.
doc::Color flattened_color(const doc::Paint& paint, doc::Color other);

// A single colour as the picker edits it: opaque red, green and blue with
// the colour's alpha as the paint's opacity.
doc::Paint solid_paint_of(doc::Color colour);

// Puts `colour` first in the list: equal entries (all four components,
// compared exactly) are dropped first, and the list is cut to 16.
void remember_recent_color(std::vector<doc::Color>& recent, doc::Color colour);

// Applies the paint to the target. `live` is set while a control is being
// dragged (the first live call begins the gesture "Color"); false for a
// final value. A solid paint is added to the recent colours only by a
// final call, so that one drag adds the colour it ends on once. A command
// error becomes the toast.
void apply_color(EditorApp& app, const ColorTarget& target, const doc::Paint& paint, bool live);

// Ends a live edit: sends a pending plugin value and finishes the gesture.
// Called also when the last frame of the edit changed nothing.
void end_color_drag(EditorApp& app);

// Puts a clicked swatch colour into the edited paint (a solid paint's
// colour, or the gradient's selected stop, whose index lives under
// `stop_id`) and applies it as a final change. Image and pattern paints
// are left alone.
void apply_swatch_color(EditorApp& app, const ColorTarget& target, doc::Paint& paint, doc::Color swatch,
                        std::uint64_t stop_id, WidgetMemory& memory);

// Backspace or Delete while the picker edits one layer's gradient: removes
// the selected stop ("Remove gradient stop", one undo step). A gradient of
// two stops keeps both but the key is still used. False when there is no
// such gradient or no such stop.
bool remove_gradient_stop(EditorApp& app, WidgetMemory& memory);

// The target as the control protocol reports it:
// {"kind": "layerPaint", ...the variant's fields...}.
base::json::Value color_target_json(const ColorTarget& target);

}  // namespace sketvane::ui
