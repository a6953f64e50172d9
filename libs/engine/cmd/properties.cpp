// Copying a layer's appearance as a property snapshot.

#include "engine/cmd/properties.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "base/json/typed_codec.hpp"
#include "doc/paint/blend.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/text/text_json.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/props/node_props.hpp"

namespace sketvane::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// A number as JSON; null when it is not finite.
Value finite_or_null(double v) { return std::isfinite(v) ? Value::from_f64(v).value_or(Value()) : Value(); }

// A record in its JSON form; null when it can't be written.
template <class T>
Value written_or_null(const T& v) {
  // The reason for the failure is dropped here, so one record that can't be written becomes null
  // while the rest of the snapshot is still built.
  auto out = base::json::to_value(v);
  return out ? std::move(*out) : Value();
}

// Order and length are kept: an item that can't be written leaves a null in its place, so the
// items after it keep their index. An empty list gives an empty array, not null.
template <class List>
Value list_value(const List& items) {
  Array out;
  for (const auto& item : items) out.push_back(written_or_null(item));
  return Value(std::move(out));
}

}  // namespace

// Builds the object from copies, so later edits to the node don't reach a snapshot already taken.
// `edit_paste_properties` filters these keys by name: a new key meant for text layers or for
// cornered layers also has to be matched there, or it will be sent to layers of other types.
Value property_snapshot(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  if (!n) return Value();
  Array corners;
  // A radius that isn't finite becomes null but still takes its slot, so the other corners keep
  // their position in the array.
  for (double r : n->cold().corners.radii) corners.push_back(finite_or_null(r));
  Object out{
      {"fills", list_value(n->fills)},
      {"strokes", list_value(n->strokes)},
      {"strokeWeight", finite_or_null(n->stroke->weight)},
      {"strokeAlign", written_or_null(n->stroke->align)},
      {"effects", list_value(n->cold().effects)},
      {"opacity", finite_or_null(static_cast<double>(n->opacity))},
      {"blend", Value(std::string(doc::blend_mode_name(n->blend)))},
      {"cornerRadius", Value(std::move(corners))},
      {"cornerSmoothing", finite_or_null(n->cold().corners.smoothing)},
  };
  // The cast gives null for other kinds of layer, so a shape's snapshot lacks these keys
  // altogether instead of holding nulls.
  if (const auto* text = n->as<doc::NodeKind::Text>()) {
    const doc::TextStyle& s = text->style;
    Object variations;
    // Becomes an object keyed by axis: a variation `wght` of 550 is written as {"wght": 550}.
    for (const auto& [axis, value] : s.variations) variations.insert(axis, finite_or_null(value));
    out.insert("fontFamily", Value(s.font_family));
    out.insert("fontStyle", Value(s.font_style));
    out.insert("fontSize", finite_or_null(s.font_size));
    out.insert("fontVariations", Value(std::move(variations)));
    out.insert("lineHeight", written_or_null(s.line_height));
    out.insert("letterSpacing", written_or_null(s.letter_spacing));
  }
  return Value(std::move(out));
}

namespace edit_cmd {

// Reads the document without changing it; the result goes to the engine's clipboard and back to
// the caller. The ids are checked before the open document, so a call with neither reports the
// missing selection.
CommandResult edit_copy_properties(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params("edit.copyProperties", "select one layer"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // With several ids the first one is copied: [3, 5] takes layer 3. If that layer doesn't exist
  // the snapshot is null, and it still replaces what was copied earlier.
  Value snapshot = property_snapshot(*tab->document, ids.front());
  engine.clipboard.copied_properties = snapshot;
  return snapshot;
}

namespace {

// The snapshot keys only a text layer takes: its base typography.
bool is_text_only_key(std::string_view key) {
  // The prefix covers fontFamily, fontStyle, fontSize and fontVariations, and would also catch a
  // later key that starts with "font".
  return key.starts_with("font") || key == "lineHeight" || key == "letterSpacing";
}

}  // namespace

CommandResult edit_paste_properties(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "edit.pasteProperties";
  const std::optional<Value>& copied = engine.clipboard.copied_properties;
  if (!copied) return std::unexpected(CommandError::not_available(std::string(kCommand), "no copied properties"));
  // A copy of a layer that did not exist stored null: pasting it would set
  // nothing and still report success.
  if (!copied->is_object())
    return std::unexpected(
        CommandError::not_available(std::string(kCommand), "the copied layer didn't exist, so there is nothing to paste"));
  // Targets are resolved before the document is asked for in editable form, so a bad target list
  // returns early.
  auto targets = target_ids(kCommand, engine, args);
  if (!targets) return std::unexpected(targets.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  // The property object is rebuilt for each target because the keys it may take depend on its
  // type. A text layer's snapshot pasted on a shape loses its font keys, and the paste still
  // counts as a success.
  for (NodeId id : *targets) {
    const doc::Node* n = document.node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    const bool text = n->is(doc::NodeType::Text);
    const bool corners = props::has_corner_radius(n->type());
    Object props;
    for (const auto& m : copied->as_object()) {
      if (!text && is_text_only_key(m.key)) continue;
      if (!corners && (m.key == "cornerRadius" || m.key == "cornerSmoothing")) continue;
      props.insert(m.key, m.value);
    }
    if (auto r = props::apply_node_props(kCommand, document, id, Value(std::move(props))); !r)
      return std::unexpected(r.error());
  }
  return ok_result();
}

}  // namespace edit_cmd

}  // namespace sketvane::engine
