#pragma once

// Command tests as tables. One row: a command id, its arguments, the result
// or the exact error text, and what must hold of the document afterwards.
// Every row runs through the real dispatcher on a fresh engine, and the
// runner checks on its own what every command owes:
// - a failing command leaves the document, selection and undo list as they
//   were (rollback);
// - a command that recorded an undo step gives the document before it back
//   on undo, and the document after it on redo.
//
// Rows can live in `.cases` files under tests/data/engine/, one per line:
//
//   # a comment
//   > test.select ; {"ids": [2]}                  (a set-up step for the next row; must succeed)
//   test.move ; {"id": 2, "x": 5} ; => {"ok": true} ; nodes.2.x = 5, undo = 1
//   test.move ; {"x": 5} ; => error: invalid parameters for `test.move`: `id` must be a node id
//
// The checks after the result are `path = JSON value` pairs separated by
// ", " on the document summary (`document_summary`): "name", "selection",
// "undo", "redo", "pages", and "nodes.<id>.<field>" with the fields name,
// x, y, width, height, visible, locked, parent, children, fills, strokes,
// effects, grids, exports, bound, styles, type, opacity, mask, clip,
// sizing ("hug fixed"), cell ([column, row] or null) and layout (see
// `layout_label`), characters (a text layer's text, else null), guides
// ("v 100", "h 50"), background (a page's colour, else null) and record
// (the layer's whole JSON form, `doc::node_to_value`, whose keys are left
// out at their defaults: "nodes.3.record.stroke.sides"). The lists are short labels,
// one per entry: a paint is "#RRGGBB" (or "gradient", "image", "pattern")
// followed by its opacity in percent when not 100, "hidden" and its blend
// when not normal ("#FF0000 50% hidden multiply"); an effect its kind
// ("dropShadow"), "hidden" when hidden; a layout grid its kind, count and
// size ("columns 5x10"); an export setting its size, suffix when set and
// format ("2x @2x png"). The document's variables and styles are
// "collections.<id>" (name, modes [{id, name}]), "variables.<id>" (name,
// collection, type, values {mode: `VariableValue::display`}, description,
// overrides), "variableSettings.<id>" (scopes or null, codeSyntax, hidden,
// extends), "collectionOrder", "variableOrder", "styles.<id>" (name, description, type,
// paints of a paint style, bound) and "styleOrder". Numbers compare by
// value, so 5 and 5.0 are equal. An error row runs to the end of its line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdint>
#include <expected>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "doc/paint/blend.hpp"
#include "doc/tree/node_json.hpp"
#include "doc/values/value_text.hpp"
#include "engine/core/compare.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"

namespace sketvane::engine::testing {

struct CommandCase {
  // Where the row came from, for failure messages ("moves.cases:4").
  std::string where = {};
  std::vector<std::pair<std::string, base::json::Value>> setup = {};
  std::string id = {};
  base::json::Value args = {};
  std::optional<base::json::Value> result = {};
  std::optional<std::string> error = {};
  std::vector<std::pair<std::string, base::json::Value>> checks = {};
  // A check written in code, for what the summary does not show.
  std::function<void(const Engine&)> predicate = {};
};

namespace table_detail {

inline base::json::Value number(double v) {
  if (v == static_cast<double>(static_cast<std::int64_t>(v)) && std::abs(v) < 9e15)
    return base::json::Value(static_cast<std::int64_t>(v));
  return base::json::Value::from_f64(v).value_or(base::json::Value());
}

inline base::json::Value ids(const auto& list) {
  base::json::Array out;
  for (NodeId id : list) out.push_back(base::json::Value(id));
  return base::json::Value(std::move(out));
}

inline std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// Splits at each " ; ", at most `parts` pieces; the last takes the rest.
inline std::vector<std::string> split(std::string_view line, std::size_t parts) {
  std::vector<std::string> out;
  while (out.size() + 1 < parts) {
    auto at = line.find(" ; ");
    if (at == std::string_view::npos) break;
    out.push_back(trim(line.substr(0, at)));
    line.remove_prefix(at + 3);
  }
  out.push_back(trim(line));
  return out;
}

[[nodiscard]] inline std::expected<base::json::Value, std::string> parse_json(std::string_view text) {
  auto v = base::json::parse(text);
  if (!v) return std::unexpected(fmt::format("bad JSON `{}`: {}", text, v.error().to_string()));
  return std::move(*v);
}

// Structural equality where numbers compare by value.
inline bool matches(const base::json::Value& want, const base::json::Value& got, int depth = 0) {
  if (depth > 64) return false;
  if (want.is_number() && got.is_number()) return want.number_as_f64() == got.number_as_f64();
  if (want.kind() != got.kind()) return false;
  if (want.is_array()) {
    const auto& a = want.as_array();
    const auto& b = got.as_array();
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!matches(a[i], b[i], depth + 1)) return false;
    return true;
  }
  if (want.is_object()) {
    if (want.as_object().size() != got.as_object().size()) return false;
    for (const auto& m : want.as_object()) {
      const base::json::Value* other = got.find(m.key);
      if (!other || !matches(m.value, *other, depth + 1)) return false;
    }
    return true;
  }
  return want == got;
}

inline std::string paint_label(const doc::Paint& p) {
  std::string out;
  if (const auto* solid = std::get_if<doc::SolidPaint>(&p.kind)) {
    auto byte = [](float c) { return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
    out = fmt::format("#{:02X}{:02X}{:02X}", byte(solid->color.r), byte(solid->color.g), byte(solid->color.b));
  } else {
    constexpr std::string_view kKinds[] = {"solid", "gradient", "image", "pattern"};
    out = std::string(kKinds[p.kind.index()]);
  }
  if (p.opacity != 1) out += fmt::format(" {}%", std::lround(p.opacity * 100));
  if (!p.visible) out += " hidden";
  if (p.blend != doc::BlendMode::Normal) out += fmt::format(" {}", doc::blend_mode_name(p.blend));
  return out;
}

inline base::json::Value labels(const auto& list, auto label) {
  base::json::Array out;
  for (const auto& e : list) out.push_back(base::json::Value(label(e)));
  return base::json::Value(std::move(out));
}

inline std::string effect_label(const doc::Effect& e) {
  constexpr std::string_view kKinds[] = {"dropShadow", "innerShadow", "layerBlur", "backgroundBlur",
                                         "noise",      "texture",     "glass"};
  return std::string(kKinds[e.kind.index()]) + (e.visible ? "" : " hidden");
}

inline std::string grid_label(const doc::LayoutGrid& g) {
  constexpr std::string_view kKinds[] = {"grid", "columns", "rows"};
  return fmt::format("{} {}x{}", kKinds[static_cast<int>(g.kind)], g.count, g.size);
}

inline std::string export_label(const doc::ExportSetting& s) {
  constexpr std::string_view kFormats[] = {"png", "jpg", "svg", "pdf", "webp"};
  std::string out = doc::format_export_size(s.size);
  if (!s.suffix.empty()) out += " " + s.suffix;
  return out + " " + std::string(kFormats[static_cast<int>(s.format)]);
}

inline base::json::Value style_links(const doc::StyleRefs& refs) {
  base::json::Object out;
  const std::pair<std::string_view, const std::optional<std::string>*> links[] = {
      {"fill", &refs.fill}, {"stroke", &refs.stroke}, {"effect", &refs.effect}, {"grid", &refs.grid}, {"text", &refs.text}};
  for (const auto& [name, link] : links)
    if (*link) out.insert(std::string(name), base::json::Value(**link));
  return base::json::Value(std::move(out));
}

inline std::string_view sizing_name(doc::Sizing s) {
  constexpr std::string_view kNames[] = {"fixed", "hug", "fill"};
  return kNames[static_cast<int>(s)];
}

// "hug hug": the horizontal and the vertical sizing.
inline base::json::Value sizing_label(const doc::ChildLayout& c) {
  return base::json::Value(fmt::format("{} {}", sizing_name(c.sizing_h), sizing_name(c.sizing_v)));
}

// [column, row] of an explicit grid cell, null when placed automatically.
inline base::json::Value cell_label(const doc::ChildLayout& c) {
  if (!c.grid_column && !c.grid_row) return base::json::Value();
  auto part = [](const std::optional<std::uint32_t>& v) {
    return v ? base::json::Value(static_cast<std::uint64_t>(*v)) : base::json::Value();
  };
  return base::json::Value(base::json::Array{part(c.grid_column), part(c.grid_row)});
}

// The auto layout in short, null without one: mode, gap, cross gap and
// padding ("horizontal 25/10 20 50 30 0"), then "wrap" when it wraps, and
// for a grid its counts and tracks ("grid 2x2 cols fill 1, fixed 100").
inline base::json::Value layout_label(const doc::Node& n) {
  if (!n.layout) return base::json::Value();
  const doc::AutoLayout& l = *n.layout;
  constexpr std::string_view kModes[] = {"horizontal", "vertical", "grid"};
  std::string out = fmt::format("{} {}/{} {} {} {} {}", kModes[static_cast<int>(l.mode)], l.gap, l.cross_gap,
                                l.padding[0], l.padding[1], l.padding[2], l.padding[3]);
  if (l.wrap) out += " wrap";
  if (l.mode == doc::LayoutMode::Grid) {
    out += fmt::format(" {}x{}", l.grid_columns, l.grid_rows);
    auto tracks = [&](std::string_view name, const std::vector<doc::GridTrack>& list) {
      if (list.empty()) return;
      out += fmt::format(" {}", name);
      for (std::size_t i = 0; i < list.size(); ++i)
        out += fmt::format("{} {} {}", i ? "," : "", sizing_name(list[i].sizing), list[i].value);
    };
    tracks("cols", l.column_tracks);
    tracks("rows", l.row_tracks);
  }
  return base::json::Value(std::move(out));
}

// A page's or a layer's ruler guides: "v 100" for a vertical guide at 100,
// "h 50" for a horizontal one.
inline base::json::Value guide_labels(const doc::Node& n) {
  const auto* page = n.as<doc::NodeKind::Page>();
  return labels(page ? page->guides : n.rare().guides, [](const doc::Guide& g) {
    return fmt::format("{} {}", g.vertical ? "v" : "h", g.offset);
  });
}

// A page's background as "#RRGGBB"; null for any other layer.
inline base::json::Value background_label(const doc::Node& n) {
  const auto* page = n.as<doc::NodeKind::Page>();
  if (!page) return base::json::Value();
  return base::json::Value(paint_label(doc::Paint{.kind = doc::SolidPaint{.color = page->background}}));
}

// A text layer's characters; null for any other layer.
inline base::json::Value characters_of(const doc::Node& n) {
  const auto* text = n.as<doc::NodeKind::Text>();
  return text ? base::json::Value(text->characters) : base::json::Value();
}

}  // namespace table_detail

// What the checks of a row can look at: the active tab's document, selection
// and history in a small JSON form.
inline base::json::Value bound_map(const std::map<std::string, std::string, std::less<>>& bound) {
  base::json::Object out;
  for (const auto& [key, variable] : bound) out.insert(key, base::json::Value(variable));
  return base::json::Value(std::move(out));
}

inline base::json::Value document_summary(const Engine& engine) {
  using base::json::Object;
  using base::json::Value;
  using table_detail::number;
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return Value(Object{{"documents", 0}});
  const doc::Document& d = *tab->document;
  Object nodes;
  for (const auto& [id, ref] : d.nodes()) {
    const doc::Node& n = *ref;
    nodes.insert(std::to_string(id), Value(Object{{"name", n.name},
                                                  {"x", number(n.transform.e)},
                                                  {"y", number(n.transform.f)},
                                                  {"width", number(n.width)},
                                                  {"height", number(n.height)},
                                                  {"visible", n.visible},
                                                  {"locked", n.locked},
                                                  {"fills", table_detail::labels(n.fills, table_detail::paint_label)},
                                                  {"strokes", table_detail::labels(n.strokes, table_detail::paint_label)},
                                                  {"effects", table_detail::labels(n.effects, table_detail::effect_label)},
                                                  {"grids", table_detail::labels(n.rare().grids, table_detail::grid_label)},
                                                  {"exports", table_detail::labels(n.rare().exports, table_detail::export_label)},
                                                  {"bound", bound_map(n.rare().bound)},
                                                  {"styles", table_detail::style_links(n.rare().styles)},
                                                  {"parent", n.parent ? Value(*n.parent) : Value()},
                                                  {"children", table_detail::ids(n.children)},
                                                  {"type", std::string(doc::node_type_name(n.type()))},
                                                  {"opacity", number(n.opacity)},
                                                  {"mask", n.is_mask},
                                                  {"clip", n.clip},
                                                  {"sizing", table_detail::sizing_label(*n.child_layout)},
                                                  {"cell", table_detail::cell_label(*n.child_layout)},
                                                  {"layout", table_detail::layout_label(n)},
                                                  {"characters", table_detail::characters_of(n)},
                                                  {"guides", table_detail::guide_labels(n)},
                                                  {"background", table_detail::background_label(n)},
                                                  {"record", doc::node_to_value(n).value_or(Value())}}));
  }
  Object collections;
  base::json::Array collection_order;
  for (const doc::Collection& c : d.variables.collections) {
    base::json::Array modes;
    for (const doc::Mode& m : c.modes) modes.push_back(Value(Object{{"id", m.id}, {"name", m.name}}));
    collections.insert(c.id, Value(Object{{"name", c.name}, {"modes", Value(std::move(modes))}}));
    collection_order.push_back(Value(c.id));
  }
  Object variables;
  // What the windows' details edit, apart from the values.
  Object variable_settings;
  base::json::Array variable_order;
  for (const doc::Variable& v : d.variables.variables) {
    Value scopes;
    if (v.scopes) {
      base::json::Array list;
      for (const std::string& scope : *v.scopes) list.push_back(Value(scope));
      scopes = Value(std::move(list));
    }
    Object code_syntax;
    for (const auto& [platform, name] : v.code_syntax) code_syntax.insert(platform, Value(name));
    variable_settings.insert(v.id, Value(Object{{"scopes", std::move(scopes)},
                                                {"codeSyntax", Value(std::move(code_syntax))},
                                                {"hidden", v.hidden_from_publishing},
                                                {"extends", v.extends ? Value(*v.extends) : Value()}}));
    Object values;
    for (const auto& [mode, value] : v.values) values.insert(mode, Value(doc::VariableValue::display(value)));
    base::json::Array overrides;
    for (const std::string& mode : v.overrides) overrides.push_back(Value(mode));
    constexpr std::string_view kTypes[] = {"color", "number", "string", "boolean"};
    variables.insert(v.id, Value(Object{{"name", v.name},
                                        {"collection", v.collection},
                                        {"type", std::string(kTypes[static_cast<int>(v.resolved_type)])},
                                        {"values", Value(std::move(values))},
                                        {"description", v.description},
                                        {"overrides", Value(std::move(overrides))}}));
    variable_order.push_back(Value(v.id));
  }
  Object styles;
  base::json::Array style_order;
  for (const doc::Style& st : d.styles) {
    constexpr std::string_view kKinds[] = {"paint", "text", "effect", "grid"};
    Value paints;
    if (const auto* p = std::get_if<doc::StyleKind::Paint>(&st.kind.value))
      paints = table_detail::labels(p->paints, table_detail::paint_label);
    styles.insert(st.id, Value(Object{{"name", st.name},
                                      {"description", st.description},
                                      {"type", std::string(kKinds[st.kind.value.index()])},
                                      {"paints", paints},
                                      {"bound", bound_map(st.bound)}}));
    style_order.push_back(Value(st.id));
  }
  return Value(Object{{"name", d.name},
                      {"collections", Value(std::move(collections))},
                      {"variables", Value(std::move(variables))},
                      {"collectionOrder", Value(std::move(collection_order))},
                      {"variableSettings", Value(std::move(variable_settings))},
                      {"variableOrder", Value(std::move(variable_order))},
                      {"styles", Value(std::move(styles))},
                      {"styleOrder", Value(std::move(style_order))},
                      {"pages", table_detail::ids(d.pages)},
                      {"nodes", Value(std::move(nodes))},
                      {"selection", table_detail::ids(tab->selection)},
                      {"undo", Value(static_cast<std::uint64_t>(tab->undo.size()))},
                      {"redo", Value(static_cast<std::uint64_t>(tab->redo.size()))}});
}

// The value at a dotted path ("nodes.2.x"), or null when there is none.
inline base::json::Value summary_at(const base::json::Value& summary, std::string_view path) {
  const base::json::Value* at = &summary;
  while (at && !path.empty()) {
    auto dot = path.find('.');
    at = at->find(path.substr(0, dot));
    path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
  }
  return at ? *at : base::json::Value();
}

// Reads the rows of a `.cases` text; an error names the line.
[[nodiscard]] inline std::expected<std::vector<CommandCase>, std::string> parse_command_cases(
    std::string_view text, std::string_view name) {
  std::vector<CommandCase> out;
  std::vector<std::pair<std::string, base::json::Value>> setup;
  std::size_t line_no = 0;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string line = table_detail::trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++line_no;
    if (line.empty() || line.front() == '#') continue;
    const std::string where = fmt::format("{}:{}", name, line_no);
    auto fail = [&](std::string why) { return std::unexpected(fmt::format("{}: {}", where, why)); };
    if (line.front() == '>') {
      auto parts = table_detail::split(std::string_view(line).substr(1), 2);
      auto args = table_detail::parse_json(parts.size() > 1 ? parts[1] : "{}");
      if (!args) return fail(args.error());
      setup.emplace_back(table_detail::trim(parts[0]), std::move(*args));
      continue;
    }
    auto parts = table_detail::split(line, 3);
    if (parts.size() < 3 || !parts[2].starts_with("=>")) return fail("expected `id ; {args} ; => ...`");
    CommandCase c;
    c.where = where;
    c.setup = std::exchange(setup, {});
    c.id = parts[0];
    auto args = table_detail::parse_json(parts[1]);
    if (!args) return fail(args.error());
    c.args = std::move(*args);
    std::string_view expect = std::string_view(parts[2]).substr(2);
    expect = expect.substr(std::min(expect.find_first_not_of(' '), expect.size()));
    if (expect.starts_with("error:")) {
      c.error = table_detail::trim(expect.substr(6));
      out.push_back(std::move(c));
      continue;
    }
    auto rest = table_detail::split(expect, 2);
    auto result = table_detail::parse_json(rest[0]);
    if (!result) return fail(result.error());
    c.result = std::move(*result);
    if (rest.size() > 1) {
      std::string_view checks = rest[1];
      while (!checks.empty()) {
        auto eq = checks.find(" = ");
        if (eq == std::string_view::npos) return fail(fmt::format("expected `path = value` in `{}`", checks));
        std::string path = table_detail::trim(checks.substr(0, eq));
        checks.remove_prefix(eq + 3);
        // The value runs to the first ", " before which it is whole JSON, so
        // values may hold ", " themselves ([3, 2]).
        std::optional<base::json::Value> value;
        std::size_t from = 0;
        for (;;) {
          const auto comma = checks.find(", ", from);
          const std::string_view text = checks.substr(0, comma);
          if (auto v = base::json::parse(text)) {
            value = std::move(*v);
            checks = comma == std::string_view::npos ? std::string_view{} : checks.substr(comma + 2);
            break;
          }
          if (comma == std::string_view::npos) break;
          from = comma + 2;
        }
        if (!value) return fail(fmt::format("bad JSON value for `{}`: `{}`", path, checks));
        c.checks.emplace_back(std::move(path), std::move(*value));
      }
    }
    out.push_back(std::move(c));
  }
  if (!setup.empty()) return std::unexpected(fmt::format("{}: set-up steps without a row after them", name));
  return out;
}

// Reads a `.cases` file under the test data folder.
inline std::vector<CommandCase> load_command_cases(std::string_view relative) {
  const std::string path = fmt::format("{}/{}", SKETVANE_TEST_DATA_DIR, relative);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::stringstream text;
  text << in.rdbuf();
  auto cases = parse_command_cases(text.str(), relative);
  if (!cases) {
    ADD_FAILURE() << cases.error();
    return {};
  }
  return std::move(*cases);
}

// Runs one row on the engine, with every check of the header comment.
inline void run_command_case(const CommandCase& c, Engine engine) {
  SCOPED_TRACE(c.where.empty() ? c.id : c.where);
  for (const auto& [id, args] : c.setup) {
    auto r = execute_command(engine, id, args);
    ASSERT_TRUE(r.has_value()) << "set-up step " << id << ": " << r.error().to_string();
  }
  const OpenDoc* tab = engine.active_tab();
  const std::optional<DocHandle> before = tab ? std::optional<DocHandle>(tab->document) : std::nullopt;
  const std::vector<NodeId> selection_before = tab ? tab->selection : std::vector<NodeId>{};
  const std::size_t undo_before = tab ? tab->undo.size() : 0;

  auto r = execute_command(engine, c.id, c.args);
  tab = engine.active_tab();

  if (c.error) {
    ASSERT_FALSE(r.has_value()) << "expected the error `" << *c.error << "`, got "
                                << base::json::to_string(*r);
    EXPECT_EQ(r.error().to_string(), *c.error);
    if (before && tab) {
      EXPECT_TRUE(tab->document.same_record(*before)) << "a failed command must leave the document as it was";
      EXPECT_EQ(tab->selection, selection_before);
      EXPECT_EQ(tab->undo.size(), undo_before);
    }
    if (c.predicate) c.predicate(engine);
    return;
  }

  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  if (c.result) {
    EXPECT_TRUE(table_detail::matches(*c.result, *r))
        << "result " << base::json::to_string(*r) << ", expected " << base::json::to_string(*c.result);
  }
  const base::json::Value summary = document_summary(engine);
  for (const auto& [path, want] : c.checks) {
    const base::json::Value got = summary_at(summary, path);
    EXPECT_TRUE(table_detail::matches(want, got))
        << path << " is " << base::json::to_string(got) << ", expected " << base::json::to_string(want);
  }
  if (c.predicate) c.predicate(engine);

  // A recorded step must take the document back, and redo must bring the
  // command's document back again.
  if (!before || !tab || tab->undo.size() != undo_before + 1) return;
  const DocHandle after = tab->document;
  auto u = undo(engine);
  ASSERT_TRUE(u.has_value() && *u) << "undo after " << c.id;
  tab = engine.active_tab();
  EXPECT_TRUE(tab->document.same_record(*before) || document_meta_eq(*tab->document, **before))
      << "undo did not restore the document before " << c.id;
  auto re = redo(engine);
  ASSERT_TRUE(re.has_value() && *re) << "redo after " << c.id;
  tab = engine.active_tab();
  EXPECT_TRUE(tab->document.same_record(after) || document_meta_eq(*tab->document, *after))
      << "redo did not bring back the document after " << c.id;
}

}  // namespace sketvane::engine::testing
