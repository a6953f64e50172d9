/*
 * Turns document values into the JSON argument objects of commands, and open tabs and recent files
 * into JSON lists. Typed records are written by the small `_in_ui` functions, and the argument
 * builders place the result under the key they need. A record that cannot be written ends the
 * builder with its error, so no half-filled object is returned. Properties of layers share one
 * shape, made by node_set_args, while brushes are first brought into range by brush_for_sliders.
 */
#include "engine/json/arg_writers.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/json/typed_codec.hpp"
#include "doc/layout/grid_json.hpp"
#include "doc/layout/layout_json.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/gradient_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/text/text_json.hpp"
#include "doc/values/export_json.hpp"
#include "doc/variables/variable_json.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;

namespace {

// Keeps the order and any duplicates; no ids give an empty array, not null.
Value ids_value(std::span<const doc::NodeId> ids) {
  Array out;
  out.reserve(ids.size());
  for (doc::NodeId id : ids) out.emplace_back(id);
  return Value(std::move(out));
}

// Puts a written record under `key` of `args`, or passes its failure on.
Written<Value> with_record(Object args, std::string_view key, Written<Value> record) {
  // `args` is held by value, so on failure it is dropped together with what was put in it.
  if (!record) return std::unexpected(std::move(record.error()));
  args.insert(std::string(key), std::move(*record));
  return Value(std::move(args));
}

// The finite test has to come first: std::clamp would hand a NaN back unchanged, and would turn an
// infinity into a limit where the fallback is wanted.
double clamp_or(double v, double lo, double hi, double not_finite) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : not_finite;
}

}  // namespace

// In these ten functions the argument's type alone decides the written form. They give the
// builders below one name per kind of record and hand failures on untouched.
Written<Value> effect_kind_to_value_in_ui(const doc::Effect& effect) { return json::to_value(effect); }
Written<Value> paint_to_value_in_ui(const doc::Paint& paint) { return json::to_value(paint); }
Written<Value> image_filters_to_value_in_ui(const doc::ImageFilters& filters) { return json::to_value(filters); }
Written<Value> text_style_to_value_in_ui(const doc::TextStyle& style) { return json::to_value(style); }
Written<Value> export_setting_to_value_in_ui(const doc::ExportSetting& setting) { return json::to_value(setting); }
Written<Value> layout_grid_to_value_in_ui(const doc::LayoutGrid& grid) { return json::to_value(grid); }
Written<Value> brush_to_value_in_ui(const doc::Brush& brush) { return json::to_value(brush); }
Written<Value> main_align_to_value_in_ui(doc::MainAlign align) { return json::to_value(align); }
Written<Value> stroke_cap_to_value_in_ui(doc::StrokeCap cap) { return json::to_value(cap); }
Written<Value> variable_value_to_value_in_ui(const doc::VariableValue& value) { return json::to_value(value); }

// Gives {"ids": […], "index": …, "effect": {…}}; the index is passed on as it is, without a check
// against the layers' effects.
Written<Value> effect_set_args(std::span<const doc::NodeId> ids, std::uint64_t index, const doc::Effect& effect) {
  return with_record(Object{{"ids", ids_value(ids)}, {"index", index}}, "effect", effect_kind_to_value_in_ui(effect));
}

Written<Value> paint_set_args(std::span<const doc::NodeId> ids, std::uint64_t index, const doc::Paint& paint) {
  return with_record(Object{{"ids", ids_value(ids)}, {"index", index}}, "paint", paint_to_value_in_ui(paint));
}

// The paint has to sit inside an array, which with_record does not do, so its failure is handled
// here. `start` and `end` are not compared or limited.
Written<Value> text_fill_args(doc::NodeId id, std::uint64_t start, std::uint64_t end, const doc::Paint& paint) {
  auto p = paint_to_value_in_ui(paint);
  if (!p) return std::unexpected(std::move(p.error()));
  return Value(Object{{"id", id}, {"start", start}, {"end", end}, {"textFills", Value(Array{std::move(*p)})}});
}

Written<Value> save_preset_args(std::string_view name, const doc::ImageFilters& filters) {
  return with_record(Object{{"name", name}}, "filters", image_filters_to_value_in_ui(filters));
}

// "style" carries the id of the style to change and "value" its whole new content.
Written<Value> text_style_update_args(std::string_view style_id, const doc::TextStyle& style) {
  return with_record(Object{{"style", style_id}}, "value", text_style_to_value_in_ui(style));
}

// Gives {"ids": […], "props": {key: value}}. It cannot fail, because the value arrives already
// written; callers deal with their write errors before they get here.
Value node_set_args(std::span<const doc::NodeId> ids, std::string_view key, Value value) {
  Object props;
  props.insert(std::string(key), std::move(value));
  return Value(Object{{"ids", ids_value(ids)}, {"props", Value(std::move(props))}});
}

// Numbers are limited before writing, so a brush with a spacing of 500 is sent with 100; the
// caller's brush keeps its 500.
Written<Value> brush_args(std::span<const doc::NodeId> ids, const doc::Brush& brush) {
  auto b = brush_to_value_in_ui(brush_for_sliders(brush));
  if (!b) return std::unexpected(std::move(b.error()));
  return node_set_args(ids, "brush", std::move(*b));
}

Written<Value> main_align_args(std::span<const doc::NodeId> ids, doc::MainAlign align) {
  auto a = main_align_to_value_in_ui(align);
  if (!a) return std::unexpected(std::move(a.error()));
  return node_set_args(ids, "mainAlign", std::move(*a));
}

// The first grid that cannot be written ends the whole call, so a shortened list is not sent. An
// empty span gives "grids": [].
Written<Value> grids_args(std::span<const doc::NodeId> ids, std::span<const doc::LayoutGrid> grids) {
  Array list;
  list.reserve(grids.size());
  for (const doc::LayoutGrid& g : grids) {
    auto v = layout_grid_to_value_in_ui(g);
    if (!v) return std::unexpected(std::move(v.error()));
    list.push_back(std::move(*v));
  }
  return node_set_args(ids, "grids", Value(std::move(list)));
}

// The array holds this one setting, whatever number of exports the layers had.
Written<Value> replace_exports_args(std::span<const doc::NodeId> ids, const doc::ExportSetting& setting) {
  auto v = export_setting_to_value_in_ui(setting);
  if (!v) return std::unexpected(std::move(v.error()));
  return node_set_args(ids, "exports", Value(Array{std::move(*v)}));
}

// The written setting itself becomes the argument object, so its fields lie at the top level
// beside "ids" and "path" instead of under a key of their own.
Written<Value> file_export_args(const doc::ExportSetting& setting, std::span<const doc::NodeId> ids,
                                std::string_view path) {
  auto v = export_setting_to_value_in_ui(setting);
  if (!v) return std::unexpected(std::move(v.error()));
  // Makes sure that mut_object below is called on an object.
  if (!v->is_object()) return std::unexpected(json::Error{"an export setting is written as an object"});
  // Refers into `v`, so all edits have to be done before `v` is moved out at the end.
  Object& args = v->mut_object();
  // The nested print record goes for each format; for PDF its values return below as flat
  // arguments.
  args.erase("print");
  args.erase("suffix");
  if (setting.format == doc::ExportFormat::Pdf) {
    args.insert("bleed", Value::f64_or_null(setting.print.bleed));
    args.insert("cropMarks", setting.print.crop_marks);
    args.insert("bleedMarks", setting.print.bleed_marks);
    args.insert("cmyk", setting.print.cmyk);
  }
  args.insert("ids", ids_value(ids));
  args.insert("path", path);
  return std::move(*v);
}

// Starts from an empty object, so the cap is the sole argument.
Written<Value> stroke_cap_args(doc::StrokeCap cap) {
  return with_record(Object{}, "cap", stroke_cap_to_value_in_ui(cap));
}

doc::Brush brush_for_sliders(doc::Brush brush) {
  brush.spacing = clamp_or(brush.spacing, 0.1, 100, 1.5);
  brush.scatter = clamp_or(brush.scatter, 0, 4, 0);
  brush.size_jitter = clamp_or(brush.size_jitter, 0, 1, 0);
  brush.rotation_jitter = clamp_or(brush.rotation_jitter, 0, 1, 0);
  return brush;
}

// Drops the weight, italic and slant axes set for the previous family and keeps the others: {wght
// 700, wdth 80} becomes {wdth 80}.
void pick_font_family(std::string_view family, doc::TextStyle& style) {
  style.font_family = std::string(family);
  for (std::string_view axis : {"wght", "ital", "slnt"}) {
    if (auto it = style.variations.find(axis); it != style.variations.end()) style.variations.erase(it);
  }
}

Value tab_list_json(const Engine& engine) {
  Array out;
  out.reserve(engine.tabs.size());
  for (const OpenDoc& tab : engine.tabs) {
    // Stays null for a tab without a live session, and also when the session's id is no longer in
    // the map.
    Value live;
    if (auto sid = live_session_of(engine.live, tab.id)) {
      auto it = engine.live.sessions.find(*sid);
      if (it != engine.live.sessions.end())
        live = Value(it->second.kind == LiveKind::Hosting ? "shared" : "private");
    }
    out.emplace_back(Object{{"name", tab.document->name}, {"live", std::move(live)}});
  }
  return Value(std::move(out));
}

Value recent_files_json(std::span<const RecentFile> files, std::string_view selected_path) {
  // Indexed by the numeric value of `picture`, so the names have to follow the order of that enum,
  // and a new enumerator needs its name here or the lookup reads past the end.
  static constexpr std::string_view kPictures[] = {"none", "loading", "picture", "page", "placeholder"};
  Array out;
  out.reserve(files.size());
  for (const RecentFile& f : files) {
    // "exists" has three states: true, false, and null while it is not known. "selected" compares
    // whole path strings, so another spelling of the same path does not match.
    out.emplace_back(Object{{"path", f.path},
                            {"name", f.name},
                            {"exists", f.exists ? Value(*f.exists) : Value()},
                            {"picture", kPictures[static_cast<std::size_t>(f.picture)]},
                            {"selected", f.path == selected_path}});
  }
  return Value(std::move(out));
}

}  // namespace sketvane::engine
