#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/node_json.hpp"
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include "doc/tree/geometry.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/paint/effect.hpp"
#include "doc/values/prop_def_json.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "format/fig/export/fig_bindings.hpp"
#include "format/fig/export/fig_component_props.hpp"
#include "format/fig/export/fig_export_test_support.hpp"
#include "format/fig/export/fig_effects.hpp"
#include "format/fig/export/fig_internal_canvas.hpp"
#include "format/fig/export/fig_layer.hpp"
#include "format/fig/export/fig_layout.hpp"
#include "format/fig/export/fig_paint.hpp"
#include "format/fig/export/fig_prototype.hpp"
#include "format/fig/export/fig_symbol_data.hpp"
#include "format/fig/export/fig_text.hpp"
#include "format/fig/fig_import.hpp"
#include "format/fig/fig_trip_walk_test_support.hpp"
#include "render/golden_support.hpp"
#include "render/node_render.hpp"

namespace sketvane::format {
namespace {

// What this import maps: pages, frames, groups, shapes, names, transforms,
// sizes, visibility, lock, opacity, blend and masks.
doc::GeneratorOptions mapped_options(std::uint64_t seed) {
  return doc::GeneratorOptions{.seed = seed, .layers = 60, .pages = 2, .max_depth = 5, .richness = 0.6,
                               .paints = false, .effects = false, .strokes = false, .layout = false,
                               .text = false, .vectors = false, .components = false, .prototyping = false,
                               .styles = false, .variables = false, .comments = false, .dev = false,
                               .libraries = false, .images = false, .exports = false};
}

bool is_group_like(const doc::Node& n) { return n.is(doc::NodeType::Group) || n.is(doc::NodeType::BooleanOp); }

// The reader takes no layer transform moving further than 1e7 or scaling
// past 1e6 (the generator makes some), so a layer that far out and its
// subtree are compared by kind and name only.
bool is_far_out(const geom::Transform& t) {
  return std::abs(t.e) > 1e7 || std::abs(t.f) > 1e7 ||
         std::max({std::abs(t.a), std::abs(t.b), std::abs(t.c), std::abs(t.d)}) > 1e6;
}

struct Line {
  std::string head;
  // The stored transform and size, as 32-bit floats.
  std::vector<float> local;
  // The page-space transform.
  std::vector<double> world;
  bool far = false;
};

void describe(const doc::Document& d, doc::NodeId id, int depth, bool far, std::vector<Line>& out) {
  const doc::Node& n = *d.node(id);
  far = far || is_far_out(n.transform);
  Line line{std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::string(doc::node_type_name(n.type())) +
                " \"" + n.name + "\"",
            {}, {}, far};
  if (!n.is(doc::NodeType::Page) && !is_group_like(n)) {
    const geom::Transform& t = n.transform;
    for (double v : {t.a, t.b, t.c, t.d, t.e, t.f, n.width, n.height}) line.local.push_back(static_cast<float>(v));
    const geom::Transform w = doc::world_transform(d, id);
    line.world = {w.a, w.b, w.c, w.d, w.e, w.f};
  }
  out.push_back(std::move(line));
  // A group's box is fitted to its children when it is read, which moves
  // its children's stored transforms but not their places: places are
  // compared, and a group's own box is not.
  for (doc::NodeId c : n.children) describe(d, c, depth + 1, far, out);
}

std::vector<Line> describe(const doc::Document& d) {
  std::vector<Line> out;
  for (doc::NodeId page : d.pages) describe(d, page, 0, false, out);
  return out;
}

// The same tree of kinds and names, the same sizes after rounding to 32
// bits and the same places within what 32-bit floats carry at the
// document's largest coordinate (the reader composes and inverts frame
// transforms in doubles, which leaves noise below that).
void expect_same(const std::vector<Line>& got, const std::vector<Line>& want, std::uint64_t seed) {
  ASSERT_EQ(got.size(), want.size()) << "seed " << seed;
  // Rounding error grows with the largest coordinate met on the way
  // (stored or placed) times the largest scale a parent applies to it.
  double coordinate = 1;
  double gain = 1;
  for (const Line& l : want) {
    if (l.far || l.world.empty()) continue;
    for (std::size_t k = 0; k < 4; ++k) gain = std::max(gain, std::abs(l.world[k]));
    for (double v : {l.world[4], l.world[5], double(l.local[4]), double(l.local[5])})
      coordinate = std::max(coordinate, std::abs(v));
  }
  const double scale = coordinate * gain;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].head, want[i].head) << "seed " << seed << " line " << i;
    if (want[i].far || want[i].local.empty()) continue;
    ASSERT_EQ(got[i].world.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k)
      EXPECT_NEAR(got[i].world[k], want[i].world[k], k < 4 ? 1e-5 : 1e-3 + 1e-6 * scale)
          << "seed " << seed << " " << want[i].head;
    EXPECT_EQ(std::vector<float>(got[i].local.begin() + 6, got[i].local.end()),
              std::vector<float>(want[i].local.begin() + 6, want[i].local.end()))
        << "seed " << seed << " " << want[i].head;
  }
}

doc::Document trip(const doc::Document& d) {
  auto fig = export_fig(d, std::nullopt);
  EXPECT_TRUE(fig.has_value());
  auto back = import_fig(fig->bytes, "Fallback");
  EXPECT_TRUE(back.has_value()) << back.error().detail();
  EXPECT_TRUE(doc::validate_tree(back->document).empty());
  return std::move(back->document);
}

TEST(FigRoundTrip, ExportThenImportKeepsTheTree) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    doc::DocumentGenerator generator(mapped_options(seed));
    const doc::Document original = generator.document();
    const doc::Document once = trip(original);
    expect_same(describe(once), describe(original), seed);
    const doc::Document twice = trip(once);
    expect_same(describe(twice), describe(once), seed);
  }
}

}  // namespace
}  // namespace sketvane::format

namespace sketvane::format {
namespace {

namespace json = base::json;

bool subtree_has(const doc::Document& d, doc::NodeId id, const std::function<bool(const doc::Node&)>& test);
bool has(const std::string& text, std::string_view fragment);
bool traced(const doc::Document& d, const doc::Node& n, bool in_line);

// Ids of styles, collections, modes and variables differ between a
// document and its trip; each becomes a token of names that both share.
std::map<std::string, std::string> id_tokens(const doc::Document& d) {
  std::map<std::string, std::string> out;
  testing::add_style_and_mode_names(d, out);
  for (const doc::Variable& v : d.variables.variables) {
    auto c = out.find(v.collection);
    out[v.id] = "variable " + (c == out.end() ? v.collection : c->second) + "/" + v.name;
  }
  // Layers by their place in the tree, under "#" and their id.
  const std::function<void(doc::NodeId, const std::string&)> place = [&](doc::NodeId id, const std::string& path) {
    out["#" + std::to_string(id)] = "layer " + path;
    const doc::Node* n = d.node(id);
    if (n == nullptr) return;
    for (std::size_t i = 0; i < n->children.size(); ++i) place(n->children[i], path + "/" + std::to_string(i));
  };
  for (std::size_t i = 0; i < d.pages.size(); ++i) place(d.pages[i], std::to_string(i));
  return out;
}

// The value with the layer ids under the keys that hold one ("dest" of an
// action, "start" of a flow, "component" of an instance) as their places.
json::Value with_layer_places(const json::Value& v, const std::map<std::string, std::string>& tokens) {
  if (v.is_array()) {
    json::Array out;
    for (const json::Value& item : v.as_array()) out.push_back(with_layer_places(item, tokens));
    return json::Value(std::move(out));
  }
  if (!v.is_object()) return v;
  json::Object out;
  for (const json::Member& m : v.as_object()) {
    if ((m.key == "dest" || m.key == "start" || m.key == "component") && m.value.is_number()) {
      auto t = tokens.find("#" + std::to_string(static_cast<std::uint64_t>(*m.value.number_as_f64())));
      out.insert(m.key, t == tokens.end() ? json::Value("missing layer") : json::Value(t->second));
    } else {
      out.insert(m.key, with_layer_places(m.value, tokens));
    }
  }
  return json::Value(std::move(out));
}

// The kinds that hold auto layout and layout grids.
bool frame_like(doc::NodeType t) {
  using T = doc::NodeType;
  return t == T::Frame || t == T::Component || t == T::ComponentSet || t == T::Instance;
}

// The kinds whose outline is a rounded box.
bool rounds_box(doc::NodeType t) {
  using T = doc::NodeType;
  return t == T::Frame || t == T::Section || t == T::Rectangle || t == T::Component || t == T::ComponentSet ||
         t == T::Instance;
}

// Numbers as 32-bit floats, ids as their tokens; the generator's trees are
// a few levels deep.
json::Value normalized(const json::Value& v, const std::map<std::string, std::string>& tokens) {
  if (v.kind() == json::Kind::F64) return json::Value::f64_or_null(static_cast<float>(v.as_f64()));
  if (v.is_string()) {
    auto t = tokens.find(std::string(v.as_string()));
    return t == tokens.end() ? v : json::Value(t->second);
  }
  if (v.is_array()) {
    json::Array out;
    for (const json::Value& item : v.as_array()) out.push_back(normalized(item, tokens));
    return json::Value(std::move(out));
  }
  if (v.is_object()) {
    json::Object out;
    for (const json::Member& m : v.as_object()) {
      auto t = tokens.find(m.key.str());
      out.insert(json::Key(t == tokens.end() ? m.key.str() : t->second), normalized(m.value, tokens));
    }
    return json::Value(std::move(out));
  }
  return v;
}

// A paint or effect in one form for both sides: a solid colour's alpha is
// its paint's opacity (the format keeps it there), a paint that passes
// through blends as normal, and a uniform blur's progressive settings mean
// nothing.
json::Value comparable(const json::Value& v) {
  if (v.is_array()) {
    json::Array out;
    for (const json::Value& item : v.as_array()) out.push_back(comparable(item));
    return json::Value(std::move(out));
  }
  if (!v.is_object()) return v;
  json::Object out(v.as_object());
  const json::Value* type = v.find("type");
  const std::string_view kind = type && type->is_string() ? type->as_string() : std::string_view();
  if (kind == "solid") {
    const json::Value* color = v.find("color");
    const json::Value* opacity = v.find("opacity");
    if (color && color->is_object() && opacity && opacity->is_number()) {
      json::Object c(color->as_object());
      const double a = c.find("a") ? c.find("a")->number_as_f64().value_or(1) : 1;
      c.insert("a", json::Value::f64_or_null(1));
      out.insert("color", json::Value(std::move(c)));
      out.insert("opacity", json::Value::f64_or_null(static_cast<float>(a * *opacity->number_as_f64())));
    }
  }
  if (const json::Value* blend = v.find("blend"); blend && blend->is_string() && blend->as_string() == "passThrough" &&
                                                  (kind == "solid" || kind == "gradient" || kind == "image"))
    out.insert("blend", json::Value("normal"));
  if (const json::Value* blur = v.find("blur_type"); blur && blur->is_string() && blur->as_string() == "uniform") {
    out.erase("start");
    out.erase("end");
    out.erase("start_radius");
  }
  return json::Value(std::move(out));
}

// The layer keys the import is to keep. Ids, places, sizes and the tree
// are compared by ExportThenImportKeepsTheTree. What of them the format
// can't carry is split off into the loss-only keys below (kLossKeys).
constexpr std::string_view kKeptKeys[] = {"fills",     "strokes", "effects", "stroke",  "corners",     "constraints",
                                          "count",     "inner_ratio", "overflow", "clip", "exports",  "var_modes",
                                          "layout",    "grids",   "styles",  "network", "child_layout", "bound",
                                          "text",      "interactions", "component", "props", "prop_refs", "exposed"};
// Parts of kept keys that the format can't carry, split off to be checked
// against the loss table alone: an export setting's print and SVG options
// and its WebP format; the auto layout, grids and grid style link of a
// layer that is not a frame; a grid's tracks; a layout spaced around or
// evenly; the caps of single points, and their joins where they differ from
// the layer's; the alignment of a layer in its grid cell and a place past
// its grid's last track; bindings by why they are lost (split_bindings);
// a text's nested list levels, its list spacing, hanging punctuation,
// leading trim and features, its path, and its decoration looks and font
// variations, and the parts of a linked text without a link (split_text);
// component properties and references (split_component_props). Of these,
// the caps of single points, variant definitions (a file's variants are
// known by their names), swap definitions whose default is not written
// and references to properties no component declares are left out
// without a note, so they have no row in the loss table.
constexpr std::string_view kLossKeys[] = {"export_options", "off_frame_layout", "grid_tracks",   "spaced_around",
                                          "point_caps",     "point_joins",      "cell_align",    "outside_grid",
                                          "bound_unheld",   "bound_missing",    "bound_type",    "bound_property",
                                          "list_levels",    "text_extras",      "text_path",     "text_looks",
                                          "unlinked_runs",  "slot_props",       "variant_props", "swap_preferred",
                                          "swap_default",   "prop_refs_unheld", "prop_refs_dangling", "scroll_offsets",
                                          "unplaced_animations", "fixed_text_resize"};
constexpr std::string_view kExportOptionKeys[] = {"print", "contentsOnly", "includeBoundingBox", "svgOutlineText",
                                                  "svgIdAttribute", "svgSimplifyStroke"};

// What the format can't carry, and the export note or import warning that
// says so: a key that comes back different must be one of these, with its
// text in the result.
struct Loss {
  std::string_view key;
  std::string_view text;
  // Whether the original layer's key (compact JSON) holds what is lost.
  bool (*applies)(const std::string& kept);
};


std::string key_or_dash(const json::Value& v, std::string_view key) {
  const json::Value* k = v.find(key);
  return k ? json::to_string(*k) : "-";
}


// Puts each non-empty part of a split key under its name, in place of
// the first (the whole key).
void put_parts(json::Object& keys, std::initializer_list<std::pair<std::string_view, json::Object*>> parts) {
  keys.erase(parts.begin()->first);
  for (const auto& [name, part] : parts)
    if (!part->empty()) keys.insert(json::Key(name), json::Value(std::move(*part)));
}

// The properties a binding of a whole layer field can name in the file.
constexpr std::string_view kHeldBindingKeys[] = {
    "gap",           "crossGap",       "width",           "height",          "minWidth",        "maxWidth",
    "minHeight",     "maxHeight",      "padding",         "paddingHorizontal", "paddingVertical", "paddingLeft",
    "paddingTop",    "paddingRight",   "paddingBottom",   "opacity",         "visible",         "cornerRadius",
    "topLeftRadius", "topRightRadius", "bottomLeftRadius", "bottomRightRadius", "strokeWeight",  "strokeTopWeight",
    "strokeRightWeight", "strokeBottomWeight", "strokeLeftWeight", "characters", "fontFamily",    "fontStyle",
    "fontSize",      "lineHeight",     "letterSpacing",   "paragraphSpacing", "paragraphIndent"};

// One spelling for the colour of a layer's first fill or stroke paint.
std::string canonical_binding_key(std::string_view key) {
  if (key == "fill" || key == "fills" || key == "fills/0") return "fills/0/color";
  if (key == "stroke") return "strokes/0/color";
  return std::string(key);
}

// The paint a colour binding key names: the list and index, none for
// another key.
std::optional<std::pair<bool, std::size_t>> bound_paint(std::string_view key) {
  for (const auto& [prefix, fills] : {std::pair<std::string_view, bool>{"fills/", true}, {"strokes/", false}}) {
    if (!key.starts_with(prefix) || !key.ends_with("/color")) continue;
    const std::string_view index = key.substr(prefix.size(), key.size() - prefix.size() - 6);
    if (index.empty() || index.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return std::pair{fills, static_cast<std::size_t>(std::stoull(std::string(index)))};
  }
  return std::nullopt;
}

// A layer's bindings in one spelling. Those the file carries and the
// reader takes stay under "bound"; the others go to loss-only keys by why
// they are lost: the file has no field for the property, the variable is
// not in the document, or the reader skips a variable of the wrong type
// or a property the layer doesn't have.
void split_bindings(const doc::Document& d, const doc::Node& n, const std::map<std::string, std::string>& tokens,
                    json::Object& keys) {
  json::Object held, unheld, missing, wrong_type, no_property;
  const auto token = [&](const std::string& id) {
    auto t = tokens.find(id);
    return json::Value(t == tokens.end() ? id : t->second);
  };
  for (const auto& [raw_key, reference] : n.rare().bound) {
    const std::string key = canonical_binding_key(raw_key);
    const auto paint = bound_paint(key);
    const bool stop = key.find("/stops/") != std::string::npos;
    const doc::SharedList<doc::Paint>* list = paint ? (paint->first ? &n.fills : &n.strokes) : nullptr;
    // A colour binding is written on a solid paint of the list, and a
    // text whose whole-text style has a fill list of its own (even an
    // empty one) writes that instead.
    const auto* text = n.as<doc::kinds::Text>();
    const bool text_fills = text && text->style.fills && paint && paint->first;
    const bool held_key =
        paint ? !text_fills && paint->second < list->size() &&
                    std::holds_alternative<doc::SolidPaint>((*list)[paint->second].kind)
              : !stop && std::find(std::begin(kHeldBindingKeys), std::end(kHeldBindingKeys), key) != std::end(kHeldBindingKeys);
    const doc::Variable* variable = nullptr;
    for (const doc::Variable& v : d.variables.variables)
      if (v.id == reference || v.name == reference) {
        variable = &v;
        break;
      }
    if (!held_key && !stop) {
      unheld.insert(json::Key(key), token(reference));
      continue;
    }
    if (variable == nullptr) {
      missing.insert(json::Key(key), token(reference));
      continue;
    }
    const doc::VariableType expected = paint || stop                  ? doc::VariableType::Color
                                       : key == "visible"             ? doc::VariableType::Boolean
                                       : key == "characters" || key == "fontFamily" || key == "fontStyle"
                                           ? doc::VariableType::String
                                           : doc::VariableType::Number;
    if (variable->resolved_type != expected) {
      wrong_type.insert(json::Key(key), token(variable->id));
      continue;
    }
    const bool layout_key = key == "gap" || key == "crossGap" || key.starts_with("padding");
    const bool corner_key = key == "cornerRadius" || key.ends_with("Radius");
    const bool text_key = key == "characters" || key.starts_with("font") || key == "lineHeight" ||
                          key == "letterSpacing" || key.starts_with("paragraph");
    if ((layout_key && !(n.layout && frame_like(n.type()))) || (corner_key && !doc::has_corner_radius(n.type())) ||
        (text_key && !n.is(doc::NodeType::Text))) {
      no_property.insert(json::Key(key), token(variable->id));
      continue;
    }
    held.insert(json::Key(key), token(variable->id));
  }
  put_parts(keys, {{"bound", &held},
                   {"bound_unheld", &unheld},
                   {"bound_missing", &missing},
                   {"bound_type", &wrong_type},
                   {"bound_property", &no_property}});
}


// A rounded number: lengths worked out from a percentage, or carried as
// one, differ in the last places.
void round_value(json::Object& style, std::string_view key) {
  json::Value* v = style.find(key);
  if (!v || !v->is_object() || !v->find("value")) return;
  json::Object o(v->as_object());
  o.insert("value", json::Value::f64_or_null(std::round(o.find("value")->number_as_f64().value_or(0) * 1e3) / 1e3));
  *v = json::Value(std::move(o));
}

// A text style in one form for both sides: letter spacing in pixels (the
// file keeps it so), the fills it draws with (its own list when it has one,
// an empty one too, else the layer's), and what the format can't carry moved into
// `looks`.
json::Value comparable_text_style(const json::Value& style, const json::Value& layer_fills,
                                  const std::map<std::string, std::string>& tokens, json::Object& looks) {
  json::Object out(style.as_object());
  for (const json::Member& m : style.as_object())
    if (m.key == "variations" || m.key.view().starts_with("decoration_")) {
      looks.insert(m.key, m.value);
      out.erase(m.key.view());
    }
  const json::Value* fills = style.find("fills");
  json::Value drawn = comparable(
      normalized(fills && fills->is_array() ? *fills : layer_fills, tokens));
  // Paints that are all hidden draw nothing, as no paint does.
  if (std::all_of(drawn.as_array().begin(), drawn.as_array().end(),
                  [](const json::Value& p) { return key_or_dash(p, "visible") == "false"; }))
    drawn = json::Value(json::Array{});
  out.insert("fills", std::move(drawn));
  if (const json::Value* spacing = style.find("letter_spacing"); spacing && key_or_dash(*spacing, "unit") == R"("percent")") {
    const double size = style.find("font_size") ? style.find("font_size")->number_as_f64().value_or(12) : 12;
    json::Object px;
    px.insert("unit", json::Value("pixels"));
    px.insert("value", json::Value::f64_or_null(spacing->find("value")->number_as_f64().value_or(0) *
                                                static_cast<float>(size) / 100));
    out.insert("letter_spacing", json::Value(std::move(px)));
  }
  round_value(out, "letter_spacing");
  round_value(out, "line_height");
  return normalized(json::Value(std::move(out)), tokens);
}

// A text's content and settings under "text" (the fills it draws with in
// its styles), and what the format can't carry in loss-only keys.
void split_text(const doc::Node& n, const json::Value& value, const std::map<std::string, std::string>& tokens,
                json::Object& keys) {
  const auto* text = n.as<doc::kinds::Text>();
  const json::Value& style = *value.find("style");
  const json::Value* layer = value.find("fills");
  const json::Value layer_fills = layer ? *layer : json::Value(json::Array{});
  keys.erase("fills");
  json::Object out, looks, extras;
  for (std::string_view k : {"characters", "align_h", "align_v", "auto_resize", "max_lines", "paragraph_spacing",
                             "paragraph_indent"})
    if (const json::Value* v = value.find(k)) out.insert(json::Key(k), normalized(*v, tokens));
  // A text that resizes itself on an axis of fixed size is written fixed
  // there.
  if (const doc::TextAutoResize written = fig_text_resize(text->auto_resize, n.child_layout.get());
      written != text->auto_resize) {
    keys.insert("fixed_text_resize", json::Value(true));
    out.insert("auto_resize", json::Value(written == doc::TextAutoResize::Height ? "height" : "none"));
  }
  out.insert("style", comparable_text_style(style, layer_fills, tokens, looks));
  // The style of each character, as stretches that differ from the base
  // style: runs that repeat it or their neighbours say nothing more, and an
  // earlier run governs the characters it shares with a later one.
  const std::string base = json::to_string(*out.find("style"));
  std::vector<std::string> at;
  json::Array unlinked;
  if (const json::Value* list = value.find("runs")) {
    std::vector<bool> taken;
    for (const json::Value& run : list->as_array()) {
      const auto start = static_cast<std::size_t>(run.find("start")->number_as_f64().value_or(0));
      const auto end = static_cast<std::size_t>(run.find("end")->number_as_f64().value_or(0));
      json::Object run_style(run.find("style")->as_object());
      if (const json::Value* link = style.find("link"); link && !link->is_null() && key_or_dash(run_style, "link") == "null") {
        unlinked.push_back(json::Value::f64_or_null(double(start)));
        run_style.insert("link", *link);
      }
      const std::string style_text =
          json::to_string(comparable_text_style(json::Value(std::move(run_style)), layer_fills, tokens, looks));
      if (end > at.size()) {
        at.resize(end, base);
        taken.resize(end, false);
      }
      for (std::size_t i = start; i < end; ++i)
        if (!taken[i]) {
          at[i] = style_text;
          taken[i] = true;
        }
    }
  }
  json::Array runs;
  for (std::size_t i = 0; i < at.size();) {
    std::size_t j = i;
    while (j < at.size() && at[j] == at[i]) ++j;
    if (at[i] != base) {
      json::Object r;
      r.insert("start", json::Value::f64_or_null(double(i)));
      r.insert("end", json::Value::f64_or_null(double(j)));
      r.insert("style", *json::parse(at[i]));
      runs.push_back(json::Value(std::move(r)));
    }
    i = j;
  }
  out.insert("runs", json::Value(std::move(runs)));
  if (!unlinked.empty()) keys.insert("unlinked_runs", json::Value(std::move(unlinked)));
  // The list of each paragraph, its level apart.
  json::Array lists, levels;
  for (std::size_t i = 0; i < text->line_count(); ++i) {
    const doc::ParaList p = i < text->paragraphs.size() ? text->paragraphs[i] : doc::ParaList{text->list, 0};
    lists.push_back(json::Value::f64_or_null(static_cast<double>(p.list)));
    if (p.indent != 0 && p.list != doc::ListStyle::None) levels.push_back(json::Value::f64_or_null(p.indent));
  }
  out.insert("lists", json::Value(std::move(lists)));
  if (!levels.empty()) keys.insert("list_levels", json::Value(std::move(levels)));
  for (std::string_view k : {"list_spacing", "hanging_punctuation", "hanging_list", "leading_trim", "features"})
    if (const json::Value* v = value.find(k)) extras.insert(json::Key(k), *v);
  if (!extras.empty()) keys.insert("text_extras", json::Value(std::move(extras)));
  if (const json::Value* path = value.find("path"); path && !path->is_null()) keys.insert("text_path", *path);
  if (!looks.empty()) keys.insert("text_looks", json::Value(std::move(looks)));
  keys.insert("text", json::Value(std::move(out)));
}


// A component's property definitions with the layer of an instance swap's
// default as its place, and what the format can't carry (slot and variant
// definitions, preferred swap values, a default that isn't in the
// document) in loss-only keys; a layer's property references, those to a
// field the format has no reference for or to a property no component
// defines split off.
void split_component_props(const doc::Document& d, const doc::Node& n, const std::map<std::string, std::string>& tokens,
                           json::Object& keys) {
  if (const auto* component = n.as<doc::kinds::Component>()) {
    json::Object held, slots, variants, preferred, defaults;
    for (const auto& [name, def] : component->props) {
      const json::Key key(name);
      if (std::holds_alternative<doc::SlotProp>(def)) slots.insert(key, json::Value(true));
      else if (std::holds_alternative<doc::VariantProp>(def)) variants.insert(key, json::Value(true));
      else if (const auto* swap = std::get_if<doc::InstanceSwapProp>(&def)) {
        if (!swap->preferred.empty()) preferred.insert(key, json::Value::f64_or_null(double(swap->preferred.size())));
        auto place = tokens.find("#" + std::to_string(swap->default_value));
        if (place == tokens.end() || d.node(swap->default_value) == nullptr) {
          defaults.insert(key, json::Value(true));
          continue;
        }
        held.insert(key, json::Value(json::Object{{"type", json::Value("instanceSwap")}, {"default", json::Value(place->second)}}));
      } else {
        held.insert(key, normalized(*json::to_value(def), tokens));
      }
    }
    put_parts(keys, {{"props", &held},
                     {"slot_props", &slots},
                     {"variant_props", &variants},
                     {"swap_preferred", &preferred},
                     {"swap_default", &defaults}});
  }
  if (n.rare().prop_refs.empty()) return;
  const auto defined = [&](std::string_view property, std::size_t kind) {
    for (const auto& [id, ref] : d.nodes())
      if (const auto* c = ref->as<doc::kinds::Component>())
        if (auto def = c->props.find(std::string(property)); def != c->props.end() && def->second.index() == kind)
          return true;
    return false;
  };
  json::Object held, unheld, dangling;
  for (const auto& [field, property] : n.rare().prop_refs) {
    const std::size_t kind = field == "visible" ? 0 : field == "characters" ? 1 : field == "mainComponent" ? 2 : 99;
    if (kind == 99) unheld.insert(json::Key(field), json::Value(property));
    else if (!defined(property, kind)) dangling.insert(json::Key(field), json::Value(property));
    else held.insert(json::Key(field), json::Value(property));
  }
  put_parts(keys, {{"prop_refs", &held}, {"prop_refs_unheld", &unheld}, {"prop_refs_dangling", &dangling}});
}

using Layers = std::vector<std::pair<std::string, json::Value>>;

// Each layer below the pages in tree order, its kept keys normalized.
void kept(const doc::Document& d, doc::NodeId id, const std::map<std::string, std::string>& tokens, Layers& out) {
  const doc::Node& n = *d.node(id);
  if (!n.is(doc::NodeType::Page)) {
    auto value = json::to_value(n);
    json::Object keys;
    for (const auto& list : {std::span<const std::string_view>(kKeptKeys), std::span<const std::string_view>(kLossKeys)})
      for (std::string_view k : list)
        if (const json::Value* v = value->find(k)) keys.insert(json::Key(k), comparable(normalized(*v, tokens)));
    // An export setting's options, and a WebP format written as PNG, go
    // to the loss-only key.
    if (json::Value* exports = keys.find("exports")) {
      json::Array options;
      json::Array settings;
      for (const json::Value& e : exports->as_array()) {
        json::Object setting(e.as_object());
        json::Object lost;
        for (std::string_view k : kExportOptionKeys)
          if (const json::Value* v = setting.find(k)) {
            lost.insert(json::Key(k), *v);
            setting.erase(k);
          }
        if (const json::Value* f = setting.find("format"); f && f->is_string() && f->as_string() == "webp") {
          lost.insert("format", *f);
          setting.insert("format", json::Value("png"));
        }
        options.push_back(json::Value(std::move(lost)));
        settings.push_back(json::Value(std::move(setting)));
      }
      *exports = json::Value(std::move(settings));
      keys.insert("export_options", json::Value(std::move(options)));
    }
    if (!frame_like(n.type())) {
      json::Object lost;
      for (std::string_view k : {"layout", "grids"})
        if (const json::Value* v = keys.find(k)) {
          lost.insert(json::Key(k), *v);
          keys.erase(k);
        }
      if (json::Value* styles = keys.find("styles"); styles && styles->find("grid") && !styles->find("grid")->is_null()) {
        lost.insert("grid", *styles->find("grid"));
        json::Object rest(styles->as_object());
        rest.insert("grid", json::Value());
        const bool linked = std::any_of(rest.begin(), rest.end(), [](const json::Member& m) { return !m.value.is_null(); });
        if (linked) *styles = json::Value(std::move(rest));
        else keys.erase("styles");
      }
      if (!lost.empty()) keys.insert("off_frame_layout", json::Value(std::move(lost)));
    }
    if (json::Value* network = keys.find("network"); network && network->find("vertices")) {
      const json::Value* stroke = value->find("stroke");
      const std::string layer_join = stroke ? key_or_dash(*stroke, "join") : R"("miter")";
      json::Object net(network->as_object());
      json::Array vertices, caps, joins;
      for (const json::Value& v : net.find("vertices")->as_array()) {
        json::Object vertex(v.as_object());
        if (const json::Value* cap = vertex.find("cap")) caps.push_back(*cap);
        if (const json::Value* join = vertex.find("join"); join && json::to_string(*join) != layer_join)
          joins.push_back(*join);
        vertex.erase("cap");
        vertex.erase("join");
        vertices.push_back(json::Value(std::move(vertex)));
      }
      net.insert("vertices", json::Value(std::move(vertices)));
      keys.insert("network", json::Value(std::move(net)));
      if (!caps.empty()) keys.insert("point_caps", json::Value(std::move(caps)));
      if (!joins.empty()) keys.insert("point_joins", json::Value(std::move(joins)));
    }
    if (json::Value* child = keys.find("child_layout")) {
      // How a layer sits in its parent means something in an auto-layout
      // frame alone, grid places in a grid alone, and hugging only to a
      // frame with auto layout of its own.
      const doc::Node* parent = n.parent ? d.node(*n.parent) : nullptr;
      const bool in_layout = parent && parent->layout && frame_like(parent->type());
      const bool in_grid = in_layout && parent->layout->mode == doc::LayoutMode::Grid;
      const bool hugs = n.layout && frame_like(n.type());
      json::Object c(child->as_object());
      for (std::string_view axis : {"sizing_h", "sizing_v"}) {
        const std::string sizing = key_or_dash(c, axis);
        if ((sizing == R"("fill")" && !in_layout) || (sizing == R"("hug")" && !hugs)) c.insert(json::Key(axis), json::Value("fixed"));
      }
      if (!in_layout)
        for (std::string_view k : {"absolute", "min_w", "max_w", "min_h", "max_h"}) c.erase(k);
      if (!in_grid)
        for (std::string_view k : {"grid_column", "grid_row", "grid_column_span", "grid_row_span", "grid_align_h", "grid_align_v"})
          c.erase(k);
      if (in_grid) {
        for (const auto& [k, count] : {std::pair<std::string_view, std::uint32_t>{"grid_column", parent->layout->grid_columns},
                                       {"grid_row", parent->layout->grid_rows}})
          if (const json::Value* at = c.find(k); at && at->is_number() && *at->number_as_f64() >= std::min(count, 1000u)) {
            keys.insert("outside_grid", *at);
            c.insert(json::Key(k), json::Value());
          }
      }
      for (std::string_view k : {"grid_align_h", "grid_align_v"})
        if (const json::Value* align = c.find(k)) {
          keys.insert("cell_align", *align);
          c.erase(k);
        }
      const bool placed = std::any_of(c.begin(), c.end(), [](const json::Member& m) {
        const std::string v = json::to_string(m.value);
        return v != R"("fixed")" && v != "false" && v != "null" && v != "0";
      });
      if (placed) keys.insert("child_layout", json::Value(std::move(c)));
      else keys.erase("child_layout");
    }
    if (json::Value* layout = keys.find("layout")) {
      json::Object l(layout->as_object());
      const json::Value* mode = l.find("mode");
      if (mode && mode->is_string() && mode->as_string() == "grid") {
        // Tracks are written as ids alone, which a reader takes as equal
        // shares; a grid arranges no wrapped lines.
        json::Object tracks;
        for (std::string_view k : {"column_tracks", "row_tracks"}) {
          const json::Value* list = l.find(k);
          if (!list || !list->is_array()) continue;
          const bool equal = std::all_of(list->as_array().begin(), list->as_array().end(), [&](const json::Value& t) {
            return key_or_dash(t, "sizing") == R"("fill")" &&
                   key_or_dash(t, "value") == key_or_dash(list->as_array().front(), "value");
          });
          if (!equal) tracks.insert(json::Key(k), *list);
          l.insert(json::Key(k), json::Value(json::Array{}));
        }
        if (!tracks.empty()) keys.insert("grid_tracks", json::Value(std::move(tracks)));
        l.erase("content_align");
      } else {
        // A stack keeps no grid settings: they mean nothing to it.
        for (std::string_view k : {"grid_columns", "grid_rows", "column_tracks", "row_tracks"}) l.erase(k);
      }
      if (const json::Value* main = l.find("main_align");
          main && main->is_string() && (main->as_string() == "spaceAround" || main->as_string() == "spaceEvenly")) {
        keys.insert("spaced_around", *main);
        l.insert("main_align", json::Value("spaceBetween"));
      }
      keys.insert("layout", json::Value(std::move(l)));
    }
    if (json::Value* v = keys.find("interactions")) {
      json::Array list;
      const json::Value placed = with_layer_places(*value->find("interactions"), tokens);
      json::Array offsets, animations;
      bool uncarried = false;
      for (const json::Value& i : placed.as_array()) {
        uncarried = uncarried || has(json::to_string(i), "\"uncarried layer\"");
        // A delay means something to the mouse triggers alone.
        json::Object interaction(i.as_object());
        const std::string trigger = key_or_dash(*i.find("trigger"), "type");
        if (!has(trigger, "mouse")) interaction.erase("delay_ms");
        json::Array actions;
        bool leads = false;
        for (const json::Value& a : i.find("actions")->as_array()) {
          json::Object action(a.as_object());
          leads = leads || action.find("dest") != nullptr;
          // No scroll-to offset is an offset of (0, 0).
          if (const json::Value* offset = action.find("offset"); offset && key_or_dash(action, "type") == R"("scrollTo")") {
            if (json::to_string(*offset) != "[0.0,0.0]") offsets.push_back(*offset);
            action.erase("offset");
          }
          // An overlay's offset places it only where its position is manual.
          if (key_or_dash(action, "type") == R"("openOverlay")" && key_or_dash(action, "position") != R"("manual")")
            action.erase("offset");
          actions.push_back(json::Value(std::move(action)));
        }
        interaction.insert("actions", json::Value(std::move(actions)));
        // An instant change has no duration nor easing.
        if (key_or_dash(interaction, "transition") == R"({"type":"instant"})")
          for (std::string_view k : {"duration_ms", "easing"}) interaction.erase(k);
        // The animation of an interaction that leads to no layer.
        if (!leads) {
          const bool plain = key_or_dash(interaction, "transition") == R"({"type":"instant"})" &&
                             key_or_dash(interaction, "duration_ms") == "300" &&
                             key_or_dash(interaction, "easing") == R"("easeOut")";
          if (!plain) animations.push_back(json::Value(true));
          for (std::string_view k : {"transition", "duration_ms", "easing"}) interaction.erase(k);
        }
        list.push_back(normalized(json::Value(std::move(interaction)), tokens));
      }
      *v = json::Value(std::move(list));
      if (!offsets.empty()) keys.insert("scroll_offsets", json::Value(std::move(offsets)));
      if (!animations.empty()) keys.insert("unplaced_animations", json::Value(std::move(animations)));
      // Interactions that lead to layers outside the comparison are left
      // out of it (differences skips them).
      if (uncarried) keys.insert("uncarried_interactions", json::Value(true));
    }
    if (const auto* instance = n.as<doc::kinds::Instance>()) {
      auto t = tokens.find("#" + std::to_string(instance->component));
      keys.insert("component", json::Value(t == tokens.end() ? "missing layer" : t->second));
    }
    if (!n.rare().bound.empty()) split_bindings(d, n, tokens, keys);
    split_component_props(d, n, tokens, keys);
    if (n.is(doc::NodeType::Text)) split_text(n, *value, tokens, keys);
    // Corners shape what they round: the four radii and smoothing of a
    // box, the first radius of a polygon or star, nothing of other kinds.
    if (json::Value* corners = keys.find("corners")) {
      const doc::NodeType t = n.type();
      if (t == doc::NodeType::Polygon || t == doc::NodeType::Star) {
        const json::Value* radii = corners->find("radii");
        *corners = radii && radii->is_array() && !radii->as_array().empty() ? radii->as_array()[0] : json::Value();
      } else if (!rounds_box(t)) {
        keys.erase("corners");
      }
    }
    // The REST form holds no fills of a group; a group paints none.
    if (n.is(doc::NodeType::Group)) keys.erase("fills");
    // A list taken from a linked shared style is the style's, not the
    // layer's own (the generator leaves the two apart).
    if (const json::Value* styles = value->find("styles"); styles && styles->is_object()) {
      for (const auto& [kind, key] : std::array<std::pair<std::string_view, std::string_view>, 4>{
               {{"fill", "fills"}, {"stroke", "strokes"}, {"effect", "effects"}, {"grid", "grids"}}})
        if (const json::Value* link = styles->find(kind); link && link->is_string()) keys.erase(key);
    }
    out.emplace_back(std::string(doc::node_type_name(n.type())) + " \"" + n.name + "\"", json::Value(std::move(keys)));
  }
  for (doc::NodeId c : n.children) kept(d, c, tokens, out);
}

Layers kept(const doc::Document& d) {
  Layers out;
  const auto tokens = id_tokens(d);
  for (doc::NodeId page : d.pages) kept(d, page, tokens, out);
  return out;
}


// Equal values, except that gradient handles (in the unit box of the layer)
// may differ by 1e-3: they pass through a 32-bit transform and its inverse,
// where nearly parallel handles lose a few digits.
bool same(const json::Value& a, const json::Value& b, bool handle = false) {
  if (handle && a.is_number() && b.is_number())
    return std::abs(*a.number_as_f64() - *b.number_as_f64()) <= 1e-3;
  if (a.is_array() && b.is_array()) {
    if (a.as_array().size() != b.as_array().size()) return false;
    for (std::size_t i = 0; i < a.as_array().size(); ++i)
      if (!same(a.as_array()[i], b.as_array()[i], handle)) return false;
    return true;
  }
  if (a.is_object() && b.is_object()) {
    if (a.as_object().size() != b.as_object().size()) return false;
    for (const json::Member& m : a.as_object()) {
      const json::Value* other = b.find(m.key);
      const bool is_handle = m.key == "from" || m.key == "to" || m.key == "width";
      if (other == nullptr || !same(m.value, *other, is_handle && a.find("kind") != nullptr)) return false;
    }
    return true;
  }
  return a == b;
}

struct Difference {
  std::string_view key;
  // The key in the first document, as compact JSON ("-" when absent).
  std::string want;
  std::string what;
};

// The differences between two documents' layers, key by key.
std::vector<Difference> differences(const Layers& got, const Layers& want) {
  std::vector<Difference> out;
  EXPECT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    // Stroke settings without stroke paints draw nothing.
    const auto paints_strokes = [](const json::Value& keys) {
      const json::Value* strokes = keys.find("strokes");
      return strokes && !strokes->as_array().empty();
    };
    for (std::string_view k : kKeptKeys) {
      if (k == "stroke" && !(paints_strokes(got[i].second) && paints_strokes(want[i].second))) continue;
      if (k == "interactions" && want[i].second.find("uncarried_interactions")) continue;
      const json::Value* got_key = got[i].second.find(k);
      const json::Value* want_key = want[i].second.find(k);
      if ((got_key == nullptr) == (want_key == nullptr) && (got_key == nullptr || same(*got_key, *want_key))) continue;
      const std::string a = key_or_dash(got[i].second, k);
      const std::string b = key_or_dash(want[i].second, k);
      out.push_back({k, b, want[i].first + ": " + b.substr(0, 400) + "\n  came back as " + a.substr(0, 400)});
    }
  }
  return out;
}

// A generated document, its .fig export and the file opened again; none
// (with the failure reported) when either step fails.
struct GeneratedTrip {
  doc::Document original;
  FigArchive exported;
  ImportedDocument back;
};
std::optional<GeneratedTrip> generated_trip(const doc::GeneratorOptions& options) {
  doc::DocumentGenerator generator(options);
  doc::Document original = generator.document();
  auto fig = export_fig(original, std::nullopt);
  if (!fig) {
    ADD_FAILURE() << "seed " << options.seed << " did not export";
    return std::nullopt;
  }
  auto back = import_fig(fig->bytes, "Fallback");
  if (!back) {
    ADD_FAILURE() << "seed " << options.seed << ": " << back.error().detail();
    return std::nullopt;
  }
  return GeneratedTrip{std::move(original), std::move(*fig), std::move(*back)};
}

const std::vector<Loss>& losses();

TEST(FigRoundTrip, AStrokeWiderOnOneSideComesBackExactly) {
  for (doc::NodeType type : {doc::NodeType::Rectangle, doc::NodeType::Ellipse, doc::NodeType::Star, doc::NodeType::Line}) {
    doc::Document d("Doc");
    const doc::NodeId id = testing::add_layer(d, 1, type, 40.3, 20.7);
    doc::Node& n = testing::mut(d, id);
    n.fills = std::vector<doc::Paint>{};
    n.strokes = std::vector<doc::Paint>{doc::Paint{doc::SolidPaint{{0.1, 0.2, 0.3, 1}}}};
    doc::StrokeProps& s = n.stroke.mut();
    s.weight = 4.123456789;
    s.align = doc::StrokeAlign::Center;
    s.miter_limit = 7.77777;
    s.width_profile = doc::WidthProfile{{{0, 1.25, 0.314159265}, {0.4, 0.6, -0.2}, {1, 1, 0.5}}};
    auto fig = export_fig(d, std::nullopt);
    ASSERT_TRUE(fig.has_value());
    auto back = import_fig(fig->bytes, "Fallback");
    ASSERT_TRUE(back.has_value()) << back.error().detail();
    const doc::Document& got = back->document;
    const doc::Node& page = *got.node(got.pages.front());
    ASSERT_EQ(page.children.size(), 1u);
    const doc::Node& layer = *got.node(page.children[0]);
    EXPECT_EQ(layer.type(), type);
    EXPECT_EQ(layer.stroke.get(), d.node(id)->stroke.get()) << doc::node_type_name(type);
    EXPECT_EQ(layer.strokes.get(), d.node(id)->strokes.get());
    EXPECT_TRUE(layer.fills.get().empty());
  }
}

// A file holds such a stroke as an outline filled with the stroke's
// paints, linked to the stroke's style and its colour variables; read
// back, the links are the stroke's again and the fills (none) have none.
TEST(FigRoundTrip, AStrokeWiderOnOneSideKeepsItsStyleAndVariable) {
  doc::Document d("Doc");
  doc::Style ink;
  ink.id = "S:1";
  ink.name = "Ink";
  ink.kind.value = doc::StyleKind::Paint{{doc::Paint{doc::SolidPaint{{0.1, 0.2, 0.3, 1}}}}};
  d.styles.mut().push_back(ink);
  d.variables.collections.mut().push_back(doc::Collection{"c1", "Theme", {{"m1", "Light"}}, std::nullopt});
  doc::Variable colour;
  colour.id = "v1";
  colour.name = "ink";
  colour.collection = "c1";
  colour.resolved_type = doc::VariableType::Color;
  colour.values.emplace("m1", doc::VariableValue{doc::VariableValue::Color{{0.1, 0.2, 0.3, 1}}});
  d.variables.variables.push_back(colour);
  // One layer linked to the style, one whose stroke colour is bound (a
  // layer's own binding beside a style link would go to the style).
  std::vector<doc::NodeId> ids;
  for (int i = 0; i < 2; ++i) {
    ids.push_back(testing::add_layer(d, 1, doc::NodeType::Rectangle, 40, 20));
    doc::Node& n = testing::mut(d, ids.back());
    n.fills = std::vector<doc::Paint>{};
    n.strokes = std::vector<doc::Paint>{doc::Paint{doc::SolidPaint{{0.1, 0.2, 0.3, 1}}}};
    n.stroke.mut().weight = 4;
    n.stroke.mut().width_profile = doc::WidthProfile{{{0, 1, 0.5}, {1, 1, 0.5}}};
    if (i == 0) n.rare_mut().styles.stroke = "S:1";
    else n.rare_mut().bound["stroke"] = "v1";
  }
  auto fig = export_fig(d, std::nullopt);
  ASSERT_TRUE(fig.has_value());
  EXPECT_EQ(std::ranges::count(fig->notes, std::string(kFigUnboundFieldNote)), 0);
  auto back = import_fig(fig->bytes, "Fallback");
  ASSERT_TRUE(back.has_value()) << back.error().detail();
  const doc::Document& got = back->document;
  ASSERT_EQ(got.styles.size(), 1u);
  ASSERT_EQ(got.variables.variables.size(), 1u);
  const doc::Node& page = *got.node(got.pages.front());
  ASSERT_EQ(page.children.size(), 2u);
  const doc::Node& linked = *got.node(page.children[0]);
  const doc::Node& bound = *got.node(page.children[1]);
  EXPECT_EQ(linked.type(), doc::NodeType::Rectangle);
  EXPECT_EQ(linked.rare().styles.stroke, std::optional<std::string>(got.styles[0].id));
  EXPECT_EQ(linked.rare().styles.fill, std::nullopt);
  EXPECT_EQ(bound.type(), doc::NodeType::Rectangle);
  EXPECT_EQ(bound.rare().bound, (std::map<std::string, std::string, std::less<>>{
                                    {"stroke", got.variables.variables[0].id}}));

  // A variable on the stroke's weight has no place on the outline: the
  // weight comes back as its value, and the loss is noted.
  doc::Variable weight;
  weight.id = "v2";
  weight.name = "weight";
  weight.collection = "c1";
  weight.resolved_type = doc::VariableType::Number;
  weight.values.emplace("m1", doc::VariableValue{doc::VariableValue::Number{4}});
  d.variables.variables.push_back(weight);
  testing::mut(d, ids[1]).rare_mut().bound["strokeWeight"] = "v2";
  const auto weighed = export_fig(d, std::nullopt);
  ASSERT_TRUE(weighed.has_value());
  EXPECT_EQ(std::ranges::count(weighed->notes, std::string(kFigUnboundFieldNote)), 1);
}

// Every loss the original holds is reported, every key that came back
// different has such a loss, and a second trip gives the first trip's
// document.
// Each page's top-level layers whose subtree `compared` takes, by index,
// with their layers' kept keys.
// Layers outside them are "uncarried", and interactions that lead there
// are left out as well: what becomes of those layers is the notes' to say.
Layers kept_subtrees(const doc::Document& d, const std::function<bool(std::size_t, std::size_t)>& compared) {
  Layers out;
  auto tokens = id_tokens(d);
  for (std::size_t p = 0; p < d.pages.size(); ++p) {
    const doc::Node& page = *d.node(d.pages[p]);
    for (std::size_t i = 0; i < page.children.size(); ++i)
      if (!compared(p, i))
        subtree_has(d, page.children[i], [&](const doc::Node& n) {
          tokens["#" + std::to_string(n.id)] = "uncarried layer";
          return false;
        });
  }
  for (std::size_t p = 0; p < d.pages.size(); ++p) {
    const doc::Node& page = *d.node(d.pages[p]);
    for (std::size_t i = 0; i < page.children.size(); ++i)
      if (compared(p, i)) kept(d, page.children[i], tokens, out);
  }
  return out;
}

void expect_no_silent_loss(GeneratedTrip& trip, std::uint64_t seed,
                           const std::function<bool(std::size_t, std::size_t)>& compared = {}) {
  const doc::Document& original = trip.original;
  const auto kept = [&](const doc::Document& d) {
    return compared ? kept_subtrees(d, compared) : ::sketvane::format::kept(d);
  };
  std::vector<std::string> said = trip.exported.notes;
  said.insert(said.end(), trip.back.warnings.begin(), trip.back.warnings.end());
  const auto reported = [&](std::string_view text) {
    return std::any_of(said.begin(), said.end(), [&](const std::string& s) { return s.starts_with(text); });
  };
  for (const auto& [head, keys] : kept(original))
    for (const Loss& loss : losses()) {
      if (!loss.applies(key_or_dash(keys, loss.key))) continue;
      EXPECT_TRUE(reported(loss.text)) << "seed " << seed << " " << head << " lost its " << loss.key << " without \""
                                       << loss.text << "\"";
    }
  for (const Difference& d : differences(kept(trip.back.document), kept(original))) {
    const bool explained = std::any_of(losses().begin(), losses().end(), [&](const Loss& loss) {
      return loss.key == d.key && loss.applies(d.want) && reported(loss.text);
    });
    EXPECT_TRUE(explained) << "seed " << seed << " silent loss of " << d.key << " in " << d.what;
  }

  const doc::Document& once = trip.back.document;
  auto again = import_fig(export_fig(once, std::nullopt)->bytes, "Fallback");
  ASSERT_TRUE(again.has_value());
  // With instances, the layers the reader gave the first trip's instances
  // are their main's only once the file is opened (which brings every
  // instance in line), so the subtrees whose instances are in line are
  // compared.
  const auto in_line = [&](std::size_t p, std::size_t i) {
    const doc::NodeId id = once.node(once.pages[p])->children[i];
    return !subtree_has(once, id, [&](const doc::Node& n) { return !traced(once, n, true); });
  };
  const auto kept_twice = [&](const doc::Document& d) {
    return compared ? kept_subtrees(d, in_line) : ::sketvane::format::kept(d);
  };
  for (const Difference& d : differences(kept_twice(again->document), kept_twice(once)))
    ADD_FAILURE() << "seed " << seed << " second trip changed " << d.key << " in " << d.what;
}

TEST(FigRoundTrip, AppearanceLayoutVectorsExportsStylesAndVariablesComeBack) {
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    doc::GeneratorOptions o = mapped_options(seed);
    o.paints = o.effects = o.strokes = o.layout = o.vectors = o.exports = o.styles = o.variables = true;
    auto trip = generated_trip(o);
    ASSERT_TRUE(trip.has_value());
    expect_no_silent_loss(*trip, seed);
  }
}


// Every property a binding can name in the file comes back bound to its
// variable, each on a layer of its own that has the property, spelled as
// the reader spells it: a lone stroke's colour by the short name, the first
// of two fills by its index, and four equal paddings as the two axes'.
TEST(FigRoundTrip, EveryBindingTheFileHoldsComesBack) {
  doc::Document d("Doc");
  doc::Collection c;
  c.id = "C";
  c.name = "Tokens";
  c.modes = {{"M", "Mode 1"}};
  d.variables.collections.mut().push_back(c);
  const std::pair<std::string_view, doc::VariableValue> kinds[] = {
      {"number", {doc::VariableValue::Number{4}}},
      {"colour", {doc::VariableValue::Color{{0.1f, 0.2f, 0.3f, 1}}}},
      {"flag", {doc::VariableValue::Boolean{true}}},
      {"words", {doc::VariableValue::String{"Hi"}}}};
  for (const auto& [name, value] : kinds) {
    doc::Variable v;
    v.id = "V:" + std::string(name);
    v.name = name;
    v.collection = "C";
    v.resolved_type = value.value.index() == 0   ? doc::VariableType::Color
                      : value.value.index() == 1 ? doc::VariableType::Number
                      : value.value.index() == 2 ? doc::VariableType::String
                                                 : doc::VariableType::Boolean;
    v.values = {{"M", value}};
    d.variables.variables.push_back(v);
  }
  const doc::Paint solid{doc::SolidPaint{{0.5f, 0.5f, 0.5f, 1}}};
  const doc::Paint gradient{doc::Gradient{.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}, .from = {0, 0.5}, .to = {1, 0.5}}};
  struct Case {
    std::string_view key;
    doc::NodeType type;
    std::string_view variable;
    // How it comes back; empty for the key itself.
    std::vector<std::string_view> back;
  };
  using T = doc::NodeType;
  const std::vector<Case> cases = {
      {"gap", T::Frame, "number", {}},
      {"crossGap", T::Frame, "number", {}},
      {"padding", T::Frame, "number", {"paddingHorizontal", "paddingVertical"}},
      {"paddingHorizontal", T::Frame, "number", {}},
      {"paddingVertical", T::Frame, "number", {}},
      {"paddingLeft", T::Frame, "number", {}},
      {"paddingTop", T::Frame, "number", {}},
      {"paddingRight", T::Frame, "number", {}},
      {"paddingBottom", T::Frame, "number", {}},
      {"width", T::Ellipse, "number", {}},
      {"height", T::Rectangle, "number", {}},
      {"minWidth", T::Frame, "number", {}},
      {"maxWidth", T::Frame, "number", {}},
      {"minHeight", T::Frame, "number", {}},
      {"maxHeight", T::Frame, "number", {}},
      {"opacity", T::Star, "number", {}},
      {"visible", T::Line, "flag", {}},
      {"cornerRadius", T::Rectangle, "number", {}},
      {"topLeftRadius", T::Frame, "number", {}},
      {"bottomRightRadius", T::Rectangle, "number", {}},
      {"strokeWeight", T::Star, "number", {}},
      {"strokeTopWeight", T::Frame, "number", {}},
      {"strokeLeftWeight", T::Rectangle, "number", {}},
      {"characters", T::Text, "words", {}},
      {"fontFamily", T::Text, "words", {}},
      {"fontStyle", T::Text, "words", {}},
      {"fontSize", T::Text, "number", {}},
      {"lineHeight", T::Text, "number", {}},
      {"letterSpacing", T::Text, "number", {}},
      {"paragraphSpacing", T::Text, "number", {}},
      {"paragraphIndent", T::Text, "number", {}},
      {"fills", T::Rectangle, "colour", {"fills/0/color"}},
      {"fills/1/color", T::Ellipse, "colour", {}},
      {"fills/0/stops/1/color", T::Rectangle, "colour", {}},
      {"stroke", T::Polygon, "colour", {}},
      {"effects/0/radius", T::Rectangle, "number", {}},
      {"effects/0/color", T::Frame, "colour", {}},
      {"layoutGrids/0/count", T::Frame, "number", {}},
  };
  const doc::NodeId page = d.pages.front();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    const doc::NodeId id = testing::add_layer(d, page, k.type, 40, 30);
    doc::Node& n = testing::mut(d, id);
    n.name = std::string(k.key);
    n.transform.e = double(i) * 50;
    n.fills = std::vector<doc::Paint>{k.key.find("stops") != std::string_view::npos ? gradient : solid, solid};
    n.strokes = std::vector<doc::Paint>{solid};
    if (k.type == T::Frame) n.layout = doc::AutoLayout{};
    // A text that resizes itself hugs its content, as the editor makes it.
    if (k.type == T::Text) n.child_layout = doc::ChildLayout{.sizing_h = doc::Sizing::Hug, .sizing_v = doc::Sizing::Hug};
    if (k.key.starts_with("effects")) n.cold_mut().effects = {*doc::default_effect_named("dropShadow")};
    if (k.key.starts_with("layoutGrids")) n.rare_mut().grids = {doc::LayoutGrid{.kind = doc::GridKind::Columns}};
    n.rare_mut().bound = {{std::string(k.key), "V:" + std::string(k.variable)}};
  }
  auto fig = export_fig(d, std::nullopt);
  ASSERT_TRUE(fig.has_value());
  EXPECT_TRUE(fig->notes.empty()) << fig->notes.front();
  auto back = import_fig(fig->bytes, "Fallback");
  ASSERT_TRUE(back.has_value()) << back.error().detail();
  EXPECT_TRUE(back->warnings.empty()) << back->warnings.front();
  const auto tokens = id_tokens(back->document);
  const doc::Node& read_page = *back->document.node(back->document.pages.front());
  ASSERT_EQ(read_page.children.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    std::map<std::string, std::string> want;
    for (std::string_view key : k.back.empty() ? std::vector<std::string_view>{k.key} : k.back)
      want[std::string(key)] = "variable collection Tokens/" + std::string(k.variable);
    std::map<std::string, std::string> got;
    for (const auto& [key, variable] : back->document.node(read_page.children[i])->rare().bound)
      got[key] = tokens.count(variable) ? tokens.at(variable) : variable;
    EXPECT_EQ(got, want) << k.key;
  }
}


TEST(FigRoundTrip, TextComesBack) {
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    doc::GeneratorOptions o = mapped_options(seed);
    o.text = true;
    auto trip = generated_trip(o);
    ASSERT_TRUE(trip.has_value());
    expect_no_silent_loss(*trip, seed);
  }
}


// A text draws with its whole-text style's own fill list when it has one,
// an empty one included, and a part without fills of its own with the
// layer's: each stretch comes back drawing with the same paints, none
// included.
TEST(FigRoundTrip, TextPartsDrawWithTheSameFills) {
  const doc::Paint red{doc::SolidPaint{{1, 0, 0, 1}}};
  const doc::Paint blue{doc::SolidPaint{{0, 0, 1, 1}}};
  using Fills = std::optional<std::vector<doc::Paint>>;
  struct Case {
    std::string_view what;
    std::vector<doc::Paint> layer;
    Fills whole;
    Fills part;
  };
  const Case cases[] = {
      {"layer fills alone", {red}, std::nullopt, std::nullopt},
      {"an empty whole-text list", {red}, std::vector<doc::Paint>{}, std::nullopt},
      {"whole-text fills over a part without its own", {red}, std::vector<doc::Paint>{blue}, std::nullopt},
      {"whole-text fills over none on the layer", {}, std::vector<doc::Paint>{blue}, std::nullopt},
      {"a part with its own", {}, std::vector<doc::Paint>{blue}, std::vector<doc::Paint>{red}},
      {"a part with an empty list of its own", {red}, std::nullopt, std::vector<doc::Paint>{}},
      {"a part with an empty list under whole-text fills", {red}, std::vector<doc::Paint>{blue}, std::vector<doc::Paint>{}},
  };
  for (const Case& c : cases) {
    doc::Document d("Doc");
    const doc::NodeId id = testing::add_layer(d, d.pages.front(), doc::NodeType::Text, 80, 20);
    doc::Node& n = testing::mut(d, id);
    n.fills = c.layer;
    auto* text = n.as<doc::kinds::Text>();
    text->characters = "Hello there";
    text->style.fills = c.whole;
    doc::TextStyle part = text->style;
    part.fills = c.part;
    part.font_size = 20;
    text->runs = {{0, 5, part}};
    auto fig = export_fig(d, std::nullopt);
    ASSERT_TRUE(fig.has_value());
    auto back = import_fig(fig->bytes, "Fallback");
    ASSERT_TRUE(back.has_value()) << back.error().detail();
    const Layers want = kept(d);
    const Layers got = kept(back->document);
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(json::to_string(*got[0].second.find("text")), json::to_string(*want[0].second.find("text"))) << c.what;
  }
}


// Whether a layer or one below it passes the test.
bool subtree_has(const doc::Document& d, doc::NodeId id, const std::function<bool(const doc::Node&)>& test) {
  const doc::Node* n = d.node(id);
  if (n == nullptr) return false;
  if (test(*n)) return true;
  for (doc::NodeId c : n->children)
    if (subtree_has(d, c, test)) return true;
  return false;
}

// Whether a layer is no instance, or one whose layers all come from its
// main component, itself outside the instance: the format carries only
// such instances as they are (generated ones may hold layers their main
// doesn't have, or their main itself), and the export notes the others.
// With `in_line`, the instance also holds as many layers as its main (a
// file's instance shows its main's layers, which a generated one may not).
bool traced(const doc::Document& d, const doc::Node& n, bool in_line) {
  const auto* data = n.as<doc::kinds::Instance>();
  if (data == nullptr) return true;
  const auto ancestors = doc::ancestor_ids(d, data->component);
  if (d.node(data->component) == nullptr || data->component == n.id ||
      std::find(ancestors.begin(), ancestors.end(), n.id) != ancestors.end())
    return false;
  if (in_line && d.node(data->component)->children.size() != n.children.size()) return false;
  for (doc::NodeId c : n.children)
    if (subtree_has(d, c, [](const doc::Node& inner) { return !inner.cold().source; })) return false;
  return true;
}

// Components with their property definitions, instances with their main
// component, property values and references, texts, interactions and
// flows come back. Top-level layers holding an instance the format can't carry as it
// is are left out of the comparison, with the export's note checked.
TEST(FigRoundTrip, ComponentsInstancesAndInteractionsComeBack) {
  std::size_t compared_instances = 0, compared_layers = 0, with_interactions = 0, with_props = 0, flows = 0;
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    doc::GeneratorOptions o = mapped_options(seed);
    o.text = o.components = o.prototyping = true;
    auto trip = generated_trip(o);
    ASSERT_TRUE(trip.has_value());
    const doc::Document& original = trip->original;
    const auto& notes = trip->exported.notes;
    const auto noted = [&](std::string_view text) { return std::find(notes.begin(), notes.end(), text) != notes.end(); };
    for (std::size_t p = 0; p < original.pages.size(); ++p)
      ASSERT_EQ(trip->back.document.node(trip->back.document.pages[p])->children.size(),
                original.node(original.pages[p])->children.size());
    const auto compared = [&](std::size_t p, std::size_t i) {
      const doc::NodeId id = original.node(original.pages[p])->children[i];
      return !subtree_has(original, id, [&](const doc::Node& n) { return !traced(original, n, true); });
    };
    for (std::size_t p = 0; p < original.pages.size(); ++p)
      for (std::size_t i = 0; i < original.node(original.pages[p])->children.size(); ++i) {
        const doc::NodeId id = original.node(original.pages[p])->children[i];
        if (subtree_has(original, id, [&](const doc::Node& n) { return !traced(original, n, false); }))
          EXPECT_TRUE(noted(kFigUntracedLayerNote) || noted(kFigMissingComponentNote)) << "seed " << seed;
        else if (subtree_has(original, id, [](const doc::Node& n) { return n.is(doc::NodeType::Instance); }))
          ++compared_instances;
      }
    // Flows that start at a top-level layer of their own come back, by
    // name and start; the rest, and descriptions, are noted.
    const auto back_tokens = id_tokens(trip->back.document);
    const auto original_tokens = id_tokens(original);
    for (std::size_t p = 0; p < original.pages.size(); ++p) {
      const doc::Node& page = *original.node(original.pages[p]);
      std::vector<std::string> want, got;
      std::set<doc::NodeId> starts;
      for (const doc::Flow& flow : page.as<doc::kinds::Page>()->flows) {
        if (!flow.description.empty()) { EXPECT_TRUE(noted(kFigFlowDescriptionNote)) << "seed " << seed; }
        const bool top_level = std::find(page.children.begin(), page.children.end(), flow.start) != page.children.end();
        if (!top_level || !starts.insert(flow.start).second) {
          EXPECT_TRUE(noted(kFigFlowStartNote)) << "seed " << seed;
          continue;
        }
        want.push_back((flow.name.empty() ? "Flow" : flow.name) + " at " + original_tokens.at("#" + std::to_string(flow.start)));
      }
      const doc::Node& read = *trip->back.document.node(trip->back.document.pages[p]);
      for (const doc::Flow& flow : read.as<doc::kinds::Page>()->flows)
        got.push_back(flow.name + " at " + back_tokens.at("#" + std::to_string(flow.start)));
      EXPECT_EQ(got, want) << "seed " << seed << " page " << p;
      flows += want.size();
    }
    const Layers layers = kept_subtrees(original, compared);
    for (const auto& [head, keys] : layers) {
      compared_layers += 1;
      with_interactions += keys.find("interactions") ? 1 : 0;
      with_props += keys.find("props") || keys.find("prop_refs") ? 1 : 0;
    }
    expect_no_silent_loss(*trip, seed, compared);
  }
  // The seeds give 251 layers to compare: 7 top-level layers holding
  // instances, 17 layers with interactions and 11 with component
  // properties or references.
  EXPECT_GE(compared_layers, 200u);
  EXPECT_GE(compared_instances, 5u);
  EXPECT_GE(with_interactions, 12u);
  EXPECT_GE(with_props, 8u);
  // Generated flows mostly start inside other layers: two come back.
  EXPECT_GE(flows, 2u);
}

// Whether a kept key's text (compact JSON) holds the fragment.
bool has(const std::string& text, std::string_view fragment) { return text.find(fragment) != std::string::npos; }

// Whether a number in the JSON text lies beyond the bound.
bool any_number_beyond(const std::string& text, double bound) {
  auto value = json::parse(text);
  if (!value) return false;
  std::vector<const json::Value*> todo{&*value};
  while (!todo.empty()) {
    const json::Value* v = todo.back();
    todo.pop_back();
    if (v->is_number() && std::abs(*v->number_as_f64()) > bound) return true;
    if (v->is_array())
      for (const json::Value& item : v->as_array()) todo.push_back(&item);
    if (v->is_object())
      for (const json::Member& m : v->as_object()) todo.push_back(&m.value);
  }
  return false;
}

// Whether an id token in the JSON text (a key or a string) names a
// collection, mode or variable whose own name is blank.
bool names_blank(const std::string& text) {
  auto value = json::parse(text);
  if (!value) return false;
  const auto blank = [](std::string_view token) {
    std::string_view name;
    if (token.starts_with("collection ")) name = token.substr(11);
    else if (token.starts_with("mode ") || token.starts_with("variable ")) name = token.substr(token.rfind('/') + 1);
    else return false;
    return name.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
  };
  std::vector<const json::Value*> todo{&*value};
  while (!todo.empty()) {
    const json::Value* v = todo.back();
    todo.pop_back();
    if (v->is_string() && blank(v->as_string())) return true;
    if (v->is_array())
      for (const json::Value& item : v->as_array()) todo.push_back(&item);
    if (v->is_object())
      for (const json::Member& m : v->as_object()) {
        if (blank(m.key.str())) return true;
        todo.push_back(&m.value);
      }
  }
  return false;
}

const std::vector<Loss>& losses() {
  static const std::vector<Loss> table = {
      {"stroke", kFigBrushNote, [](const std::string& t) { return has(t, R"("brush")"); }},
      {"stroke", kFigReversedTriangleNote, [](const std::string& t) { return has(t, "reversedTriangle"); }},
      {"stroke", kFigMixedCapsNote, [](const std::string& t) {
         const auto cap = [&](std::string_view key) {
           const std::size_t at = t.find(key);
           return at == std::string::npos ? std::string() : t.substr(at + key.size(), t.find('"', at + key.size()) - at - key.size());
         };
         return cap(R"("cap_end":")") != cap(R"("cap_start":")");
       }},
      {"stroke", kFigOneSidedWidthNote, [](const std::string& t) { return has(t, R"("bias")"); }},
      {"fills", kFigPatternNote, [](const std::string& t) { return has(t, R"("type":"pattern")"); }},
      {"strokes", kFigPatternNote, [](const std::string& t) { return has(t, R"("type":"pattern")"); }},
      {"effects", kFigGlassNote, [](const std::string& t) { return has(t, R"("type":"glass")"); }},
      {"var_modes", kFigUnnamedVariablesNote, names_blank},
      {"off_frame_layout", kFigOffFrameLayoutNote, [](const std::string& t) { return t != "-"; }},
      {"cell_align", kFigCellAlignNote, [](const std::string& t) { return t != "-"; }},
      {"outside_grid", kFigOutsideGridNote, [](const std::string& t) { return t != "-"; }},
      {"point_joins", "points with their own stroke join use the layer's", [](const std::string& t) { return t != "-"; }},
      {"spaced_around", kFigSpacedAroundNote, [](const std::string& t) { return t != "-"; }},
      {"grid_tracks", kFigGridTrackNote,
       [](const std::string& t) { return has(t, R"("sizing":"fixed")") || has(t, R"("sizing":"hug")"); }},
      {"grid_tracks", kFigUnequalTracksNote, [](const std::string& t) {
         auto value = json::parse(t);
         if (!value || !value->is_object()) return false;
         for (const json::Member& list : value->as_object()) {
           std::set<std::string> shares;
           for (const json::Value& track : list.value.as_array())
             if (key_or_dash(track, "sizing") == R"("fill")") shares.insert(key_or_dash(track, "value"));
           if (shares.size() > 1) return true;
         }
         return false;
       }},
      {"export_options", kFigWebpNote, [](const std::string& t) { return has(t, R"("format":"webp")"); }},
      {"export_options", kFigExportOptionsNote, [](const std::string& t) {
         return std::any_of(std::begin(kExportOptionKeys), std::end(kExportOptionKeys), [&](std::string_view k) {
           return has(t, "\"" + std::string(k) + "\"");
         });
       }},
      {"bound_unheld", kFigUnboundFieldNote, [](const std::string& t) { return t != "-"; }},
      {"bound_missing", kFigMissingVariableNote, [](const std::string& t) { return t != "-"; }},
      {"bound_type", "variable bindings whose variable type doesn't fit the property were skipped",
       [](const std::string& t) { return t != "-"; }},
      {"bound_property", "variable bindings to properties the layer doesn't have were skipped",
       [](const std::string& t) { return t != "-"; }},
      {"list_levels", kFigNestedListNote, [](const std::string& t) { return t != "-"; }},
      {"text_extras", kFigListSpacingNote, [](const std::string& t) { return t != "-"; }},
      {"text_path", kFigTextPathNote, [](const std::string& t) { return t != "-"; }},
      {"fixed_text_resize", kFigFixedTextNote, [](const std::string& t) { return t != "-"; }},
      {"text_looks", kFigDecorationLookNote, [](const std::string& t) { return t != "-"; }},
      {"unlinked_runs", kFigUnlinkedPartNote, [](const std::string& t) { return t != "-"; }},
      {"slot_props", kFigSlotNote, [](const std::string& t) { return t != "-"; }},
      {"swap_preferred", kFigPreferredSwapNote, [](const std::string& t) { return t != "-"; }},
      {"prop_refs_unheld", kFigSlotLayerNote, [](const std::string& t) { return t != "-"; }},
      {"scroll_offsets", kFigScrollOffsetNote, [](const std::string& t) { return t != "-"; }},
      {"unplaced_animations", kFigUnplacedAnimationNote, [](const std::string& t) { return t != "-"; }},
      // Networks reach as far as 1e7 from their layer's origin.
      {"network", "invalid or oversized vector networks import as outlines",
       [](const std::string& t) { return any_number_beyond(t, 1e7); }},
  };
  return table;
}

}  // namespace
}  // namespace sketvane::format

namespace sketvane::format {
namespace {


// The page's top-level layer at the index with its subtree is drawn alone
// (generated pages spread their layers too far apart to share one picture,
// and a sibling placed past what the reader takes would mask it
// differently), into at most 256 pixels a side over the original's box (a
// group's box is fitted to its children when it is read); none for an
// empty or huge box.
std::optional<render::CanvasViewport> viewport_of(const doc::Document& d, std::size_t index) {
  const doc::Node& page = *d.node(d.pages.front());
  if (index >= page.children.size()) return std::nullopt;
  const auto box = doc::world_bounds(d, page.children[index]);
  if (!box) return std::nullopt;
  const double w = box->x1 - box->x0, h = box->y1 - box->y0;
  const double longest = std::max(w, h);
  if (!(longest > 1) || !(longest < 1e6)) return std::nullopt;
  const double zoom = 256 / longest;
  return render::CanvasViewport{.x = box->x0,
                                .y = box->y0,
                                .zoom = zoom,
                                .width = static_cast<std::uint32_t>(std::max(1.0, std::ceil(w * zoom))),
                                .height = static_cast<std::uint32_t>(std::max(1.0, std::ceil(h * zoom)))};
}

std::optional<render::PixelBuffer> picture_of(const doc::Document& d, std::size_t index,
                                              const render::CanvasViewport& viewport) {
  auto drawn = render::rasterize_node(d, d.node(d.pages.front())->children[index], viewport, false);
  if (!drawn) return std::nullopt;
  return render::testing::over_white(*drawn);
}

// The user's check: the first page drawn before the export and after the
// file is opened again, within the reference pictures' tolerance (at most
// 1% of the pixels off by more than 8 levels in a channel), for documents
// of what the format carries: frames, groups, shapes, components with
// their instances and property values, and prototype links. Left out of
// the comparison: layers placed beyond what the reader takes, and layers
// holding an instance that the format can't carry as it is (generated
// instances may hold layers their main component doesn't have, or their
// main component itself), which the export notes.
struct Compared {
  std::size_t layers = 0, with_instances = 0, with_text = 0;
};

// Draws each top-level layer of the first page of generated documents
// before the export and after the file is opened again. With text, a
// layer holding a text that loses what the drawing shows (its path,
// decoration looks, font variations, nested list levels, hanging
// punctuation, leading trim or features: each noted) is left out, and so
// is one holding an instance with other layers than its main has (a
// file's instance shows its main's; without text, the generator's
// instances that only lack some of them look the same all the same).
Compared compare_first_pages(bool text, std::uint64_t seeds) {
  Compared out;
  for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
    doc::GeneratorOptions o = mapped_options(seed);
    o.layers = 40;
    o.components = o.prototyping = true;
    o.text = text;
    auto trip = generated_trip(o);
    if (!trip) return out;
    const doc::Document& original = trip->original;
    const ImportedDocument* back = &trip->back;
    const doc::Node& page = *original.node(original.pages.front());
    EXPECT_EQ(back->document.node(back->document.pages.front())->children.size(), page.children.size());
    const auto tokens = id_tokens(original);
    for (std::size_t i = 0; i < page.children.size(); ++i) {
      const doc::NodeId id = page.children[i];
      if (subtree_has(original, id, [](const doc::Node& n) { return is_far_out(n.transform); })) continue;
      const bool instances = subtree_has(original, id, [](const doc::Node& n) { return n.is(doc::NodeType::Instance); });
      if (subtree_has(original, id, [&](const doc::Node& n) { return !traced(original, n, text); })) continue;
      Layers layers;
      kept(original, id, tokens, layers);
      static constexpr std::string_view kDrawnLosses[] = {"text_path", "text_looks", "list_levels", "text_extras"};
      const bool drawn_loss = std::any_of(layers.begin(), layers.end(), [](const auto& layer) {
        return std::any_of(std::begin(kDrawnLosses), std::end(kDrawnLosses),
                           [&](std::string_view k) { return layer.second.find(k) != nullptr; });
      });
      if (drawn_loss) continue;
      const auto viewport = viewport_of(original, i);
      if (!viewport) continue;
      const auto before = picture_of(original, i, *viewport);
      const auto after = picture_of(back->document, i, *viewport);
      EXPECT_TRUE(before.has_value()) << "seed " << seed << " layer " << i;
      EXPECT_TRUE(after.has_value()) << "seed " << seed << " layer " << i;
      if (!before || !after) continue;
      ++out.layers;
      out.with_instances += instances ? 1 : 0;
      out.with_text += subtree_has(original, id, [](const doc::Node& n) { return n.is(doc::NodeType::Text); }) ? 1 : 0;
      EXPECT_LE(render::testing::mismatch(*after, *before, 8), 0.01) << "seed " << seed << " layer " << i;
    }
  }
  return out;
}

TEST(FigRoundTrip, TheFirstPageLooksTheSameAfterATrip) {
  const Compared c = compare_first_pages(false, 24);
  // The seeds give 37 layers to compare, two of them holding instances.
  EXPECT_GE(c.layers, 30u);
  EXPECT_GE(c.with_instances, 2u);
}

TEST(FigRoundTrip, TextsLookTheSameAfterATrip) {
  const Compared c = compare_first_pages(true, 96);
  // The seeds give 194 layers to compare, 15 of them holding texts.
  EXPECT_GE(c.layers, 150u);
  EXPECT_GE(c.with_text, 12u);
}

}  // namespace
}  // namespace sketvane::format
