// The bodies of the command table runner, compiled once for the engine's
// test program rather than in every test file that runs a table.

#include "engine/core/command_table_test_support.hpp"

#include <charconv>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "doc/paint/blend.hpp"
#include "doc/tree/node_json.hpp"
#include "doc/values/value_text.hpp"
#include "engine/core/compare.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/undo.hpp"

namespace sketvane::engine::testing {

namespace table_detail {

// Gives whole numbers below 9e15 in size as JSON integers, so 5.0 becomes 5 while 2.5 stays as it
// is. The bound lies just under 2^53, about 9.007e15, up to which a double holds each integer
// exactly.
base::json::Value number(double v) {
  if (v == static_cast<double>(static_cast<std::int64_t>(v)) && std::abs(v) < 9e15)
    return base::json::Value(static_cast<std::int64_t>(v));
  return base::json::Value::from_f64(v).value_or(base::json::Value());
}

// A carriage return is dropped at the end only, which lets case files with Windows line ends read
// like the others.
std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// Cuts at the first `parts - 1` separators and leaves the rest whole: with 3 parts, "a ; {} ; => x
// ; y" gives "a", "{}" and "=> x ; y". Fewer separators give fewer parts, so callers test the
// size, but there is at least one part, perhaps empty. The cut knows nothing of JSON, so a row's
// arguments must not hold " ; " themselves.
std::vector<std::string> split(std::string_view line, std::size_t parts) {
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

// The failing text is quoted in the message because callers add only the place of the row.
std::expected<base::json::Value, std::string> parse_json(std::string_view text) {
  auto v = base::json::parse(text);
  if (!v) return std::unexpected(fmt::format("bad JSON `{}`: {}", text, v.error().to_string()));
  return std::move(*v);
}

// Whether a result has the wanted JSON value. Arrays must agree in length and order, objects in
// their members whatever the order. Nesting deeper than 64 levels counts as a mismatch, which
// bounds the recursion.
bool matches(const base::json::Value& want, const base::json::Value& got, int depth) {
  if (depth > 64) return false;
  // Numbers are settled before the kinds are compared, so 5 matches 5.0 however each is stored.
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
    // With equal sizes it is enough to look up each wanted key: an extra member in the result
    // would already have changed its size.
    if (want.as_object().size() != got.as_object().size()) return false;
    for (const auto& m : want.as_object()) {
      const base::json::Value* other = got.find(m.key);
      if (!other || !matches(m.value, *other, depth + 1)) return false;
    }
    return true;
  }
  return want == got;
}

// A short text for a paint in which default settings leave no trace: visible opaque red with
// normal blending is "#FF0000", and the same paint hidden at opacity 0.5 is "#FF0000 50% hidden".
// The alpha of a solid colour is not shown, only the paint's opacity.
std::string paint_label(const doc::Paint& p) {
  std::string out;
  if (const auto* solid = std::get_if<doc::SolidPaint>(&p.kind)) {
    // Rounds to the nearest step, halves upwards: 0.5 gives 127.5, then 128, which prints as 80.
    auto byte = [](float c) { return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
    out = fmt::format("#{:02X}{:02X}{:02X}", byte(solid->color.r), byte(solid->color.g), byte(solid->color.b));
  } else {
    // Indexed by the variant's position, so the names must stay in the order of its alternatives.
    constexpr std::string_view kKinds[] = {"solid", "gradient", "image", "pattern"};
    out = std::string(kKinds[p.kind.index()]);
  }
  if (p.opacity != 1) out += fmt::format(" {}%", std::lround(p.opacity * 100));
  if (!p.visible) out += " hidden";
  if (p.blend != doc::BlendMode::Normal) out += fmt::format(" {}", doc::blend_mode_name(p.blend));
  return out;
}

// The names follow the order of the effect variant's alternatives; one added there needs a name
// here, or the index runs past the table.
std::string effect_label(const doc::Effect& e) {
  constexpr std::string_view kKinds[] = {"dropShadow", "innerShadow", "layerBlur", "backgroundBlur",
                                         "noise",      "texture",     "glass"};
  return std::string(kKinds[e.kind.index()]) + (e.visible ? "" : " hidden");
}

// The count stands before the size, and the kind's number picks the name, so the table must follow
// the enum.
std::string grid_label(const doc::LayoutGrid& g) {
  constexpr std::string_view kKinds[] = {"grid", "columns", "rows"};
  return fmt::format("{} {}x{}", kKinds[static_cast<int>(g.kind)], g.count, g.size);
}

// The suffix appears only when there is one, between the size and the format.
std::string export_label(const doc::ExportSetting& s) {
  constexpr std::string_view kFormats[] = {"png", "jpg", "svg", "pdf", "webp"};
  std::string out = doc::format_export_size(s.size);
  if (!s.suffix.empty()) out += " " + s.suffix;
  return out + " " + std::string(kFormats[static_cast<int>(s.format)]);
}

// Only links that are set get a key. A layer without styles gives {}, and a check on one of its
// links reads null.
base::json::Value style_links(const doc::StyleRefs& refs) {
  base::json::Object out;
  const std::pair<std::string_view, const std::optional<std::string>*> links[] = {
      {"fill", &refs.fill}, {"stroke", &refs.stroke}, {"effect", &refs.effect}, {"grid", &refs.grid}, {"text", &refs.text}};
  for (const auto& [name, link] : links)
    if (*link) out.insert(std::string(name), base::json::Value(**link));
  return base::json::Value(std::move(out));
}

std::string_view sizing_name(doc::Sizing s) {
  constexpr std::string_view kNames[] = {"fixed", "hug", "fill"};
  return kNames[static_cast<int>(s)];
}

// Horizontal sizing comes first, so "hug fill" hugs across and fills down.
base::json::Value sizing_label(const doc::ChildLayout& c) {
  return base::json::Value(fmt::format("{} {}", sizing_name(c.sizing_h), sizing_name(c.sizing_v)));
}

// Null when neither coordinate is set. With only one set the pair stays, with null for the other:
// column 2 without a row gives [2, null].
base::json::Value cell_label(const doc::ChildLayout& c) {
  if (!c.grid_column && !c.grid_row) return base::json::Value();
  auto part = [](const std::optional<std::uint32_t>& v) {
    return v ? base::json::Value(static_cast<std::uint64_t>(*v)) : base::json::Value();
  };
  return base::json::Value(base::json::Array{part(c.grid_column), part(c.grid_row)});
}

// One line for the whole auto layout: mode, gap and cross gap, the four paddings in stored order,
// then the optional parts. Grid counts and tracks are added for grid mode only, so values left
// over in another mode do not show up in a check.
base::json::Value layout_label(const doc::Node& n) {
  if (!n.layout) return base::json::Value();
  const doc::AutoLayout& l = *n.layout;
  constexpr std::string_view kModes[] = {"horizontal", "vertical", "grid"};
  std::string out = fmt::format("{} {}/{} {} {} {} {}", kModes[static_cast<int>(l.mode)], l.gap, l.cross_gap,
                                l.padding[0], l.padding[1], l.padding[2], l.padding[3]);
  if (l.wrap) out += " wrap";
  if (l.mode == doc::LayoutMode::Grid) {
    out += fmt::format(" {}x{}", l.grid_columns, l.grid_rows);
    // An empty list adds nothing, not even its name. Otherwise the tracks are joined with commas,
    // as in "cols fixed 80.5, fill 1.5".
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

// A page keeps its guides in its own kind's data and other layers keep them in the rare part, so
// the place to read depends on the kind.
base::json::Value guide_labels(const doc::Node& n) {
  const auto* page = n.as<doc::NodeKind::Page>();
  return labels(page ? page->guides : n.rare().guides, [](const doc::Guide& g) {
    return fmt::format("{} {}", g.vertical ? "v" : "h", g.offset);
  });
}

// The colour is wrapped in a default paint so that it reads in the same form as a fill. Layers
// that are not pages give null.
base::json::Value background_label(const doc::Node& n) {
  const auto* page = n.as<doc::NodeKind::Page>();
  if (!page) return base::json::Value();
  return base::json::Value(paint_label(doc::Paint{.kind = doc::SolidPaint{.color = page->background}}));
}

// Null for layers that are not text, which keeps them apart from a text layer with empty
// characters.
base::json::Value characters_of(const doc::Node& n) {
  const auto* text = n.as<doc::NodeKind::Text>();
  return text ? base::json::Value(text->characters) : base::json::Value();
}

}  // namespace table_detail

// Serves layers and styles alike; without bindings it gives {} rather than null.
base::json::Value bound_map(const std::map<std::string, std::string, std::less<>>& bound) {
  base::json::Object out;
  for (const auto& [key, variable] : bound) out.insert(key, base::json::Value(variable));
  return base::json::Value(std::move(out));
}

// Flattens the active tab into the JSON that the checks of a row are looked up in. Nodes,
// collections, variables and styles are keyed by id, so "nodes.2.x" leads to layer 2 wherever it
// stands in the tree; separate order lists keep the sequence that keys do not show. Without an
// open tab the summary holds only a document count of 0.
base::json::Value document_summary(const Engine& engine) {
  using base::json::Object;
  using base::json::Value;
  using table_detail::number;
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return Value(Object{{"documents", 0}});
  const doc::Document& d = *tab->document;
  Object nodes;
  for (const auto& [id, ref] : d.nodes()) {
    const doc::Node& n = *ref;
    // JSON keys are text, hence the id as a string. The position is the translation part of the
    // layer's transform, its e and f. Most lists are shortened to labels, while "record" carries
    // the layer's own JSON form for what they leave out, or null when it can't be made.
    nodes.insert(std::to_string(id),
                 Value(Object{{"name", n.name},
                              {"x", number(n.transform.e)},
                              {"y", number(n.transform.f)},
                              {"width", number(n.width)},
                              {"height", number(n.height)},
                              {"visible", n.visible},
                              {"locked", n.locked},
                              {"fills", table_detail::labels(n.fills, table_detail::paint_label)},
                              {"strokes", table_detail::labels(n.strokes, table_detail::paint_label)},
                              {"effects", table_detail::labels(n.cold().effects, table_detail::effect_label)},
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
    // Stays null when the variable has no scope list, which a check can tell from an empty list.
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
    // Indexed by the enum's number, so the names must keep its order.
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
    // Stays null for text, effect and grid styles; an empty list means a paint style without
    // paints.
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

// Follows a dotted path one part at a time. In "nodes.2.children.0" the 2 is a key, because nodes
// is an object, and the 0 a position, because children is a list. A part that leads nowhere ends
// the walk with null, so a check for null passes both for a null value and for a missing one. Keys
// that hold a dot can't be reached.
base::json::Value summary_at(const base::json::Value& summary, std::string_view path) {
  const base::json::Value* at = &summary;
  while (at && !path.empty()) {
    auto dot = path.find('.');
    const std::string_view part = path.substr(0, dot);
    std::size_t index = 0;
    // The whole part must be digits to count as a position: for "2x" the end pointer stops before
    // the x, and the part is looked up as a key.
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
    if (at->is_array() && ec == std::errc() && end == part.data() + part.size()) {
      // A list entry by its position: "interactions.0.actions".
      at = index < at->as_array().size() ? &at->as_array()[index] : nullptr;
    } else {
      at = at->find(part);
    }
    path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
  }
  return at ? *at : base::json::Value();
}

// Goes through the text line by line. Lines starting with ">" collect set-up steps, and the next
// row takes all that were collected since the row before it. The first bad line ends the parse
// with its place and the reason, and the rows already read are dropped.
std::expected<std::vector<CommandCase>, std::string> parse_command_cases(
    std::string_view text, std::string_view name) {
  std::vector<CommandCase> out;
  std::vector<std::pair<std::string, base::json::Value>> setup;
  std::size_t line_no = 0;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string line = table_detail::trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Counted before blank and comment lines are skipped, so that reported places match the file.
    ++line_no;
    if (line.empty() || line.front() == '#') continue;
    const std::string where = fmt::format("{}:{}", name, line_no);
    auto fail = [&](std::string why) { return std::unexpected(fmt::format("{}: {}", where, why)); };
    if (line.front() == '>') {
      auto parts = table_detail::split(std::string_view(line).substr(1), 2);
      // A step may leave out its arguments: "> edit.undo" runs with an empty object.
      auto args = table_detail::parse_json(parts.size() > 1 ? parts[1] : "{}");
      if (!args) return fail(args.error());
      setup.emplace_back(table_detail::trim(parts[0]), std::move(*args));
      continue;
    }
    auto parts = table_detail::split(line, 3);
    // The size is tested first, because a row with too few separators has no third part to look
    // at.
    if (parts.size() < 3 || !parts[2].starts_with("=>")) return fail("expected `id ; {args} ; => ...`");
    CommandCase c;
    c.where = where;
    // Hands the steps to this row and leaves the list empty, so they do not run again for the next
    // one.
    c.setup = std::exchange(setup, {});
    c.id = parts[0];
    auto args = table_detail::parse_json(parts[1]);
    if (!args) return fail(args.error());
    c.args = std::move(*args);
    std::string_view expect = std::string_view(parts[2]).substr(2);
    // With nothing after the arrow the search gives npos, which substr would answer with an
    // exception. The minimum turns it into the size, and the empty text then fails as bad JSON.
    expect = expect.substr(std::min(expect.find_first_not_of(' '), expect.size()));
    // An error row keeps all the text that follows, separators included, and so can't carry
    // checks.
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
      // A view into `rest`, which outlives the loop; only the view is shortened as checks are
      // read.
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
        // For "[3, 2], x = 1" the first cut gives "[3", which is not JSON, so the search goes on
        // behind that comma. The second gives "[3, 2]" and leaves "x = 1" for the next round. Once
        // no comma is left, the whole remainder has been tried and the value is bad.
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
  // Steps after the last row would never run, so they are reported rather than dropped.
  if (!setup.empty()) return std::unexpected(fmt::format("{}: set-up steps without a row after them", name));
  return out;
}

// Reports a file that can't be read or parsed as a test failure and gives an empty list.
// ADD_FAILURE is used because a fatal ASSERT can't stand in a function that returns a value. It
// does not end the calling test, which goes on with no rows.
std::vector<CommandCase> load_command_cases(std::string_view relative) {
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

// Runs the set-up steps and then the command, and compares the outcome with what the case expects.
// The engine is a parameter by value, so undo and redo at the end leave nothing behind for the
// caller. A failed ASSERT leaves only this function, and a caller's loop goes on with its next
// row.
void run_command_case(const CommandCase& c, Engine engine) {
  SCOPED_TRACE(c.where.empty() ? c.id : c.where);
  for (const auto& [id, args] : c.setup) {
    auto r = execute_command(engine, id, args);
    ASSERT_TRUE(r.has_value()) << "set-up step " << id << ": " << r.error().to_string();
  }
  const OpenDoc* tab = engine.active_tab();
  // Taken after the set-up, so that the comparisons below measure the command alone. The handle
  // keeps the earlier document at hand for the undo check.
  const std::optional<DocHandle> before = tab ? std::optional<DocHandle>(tab->document) : std::nullopt;
  const std::vector<NodeId> selection_before = tab ? tab->selection : std::vector<NodeId>{};
  const std::size_t undo_before = tab ? tab->undo.size() : 0;

  auto r = execute_command(engine, c.id, c.args);
  // The command may have changed which tab is active, so the earlier pointer is not used any
  // further.
  tab = engine.active_tab();

  if (c.error) {
    ASSERT_FALSE(r.has_value()) << "expected the error `" << *c.error << "`, got "
                                << base::json::to_string(*r);
    EXPECT_EQ(r.error().to_string(), *c.error);
    // Without a tab on both sides there is nothing to compare, and only the error text is checked.
    if (before && tab) {
      EXPECT_TRUE(tab->document.same_record(*before)) << "a failed command must leave the document as it was";
      EXPECT_EQ(tab->selection, selection_before);
      EXPECT_EQ(tab->undo.size(), undo_before);
    }
    if (c.predicate) c.predicate(engine);
    return;
  }

  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // Cases built in code may leave the result out and rely on their predicate.
  if (c.result) {
    EXPECT_TRUE(table_detail::matches(*c.result, *r))
        << "result " << base::json::to_string(*r) << ", expected " << base::json::to_string(*c.result);
  }
  // Built once after the command, so all checks of a row see the same state.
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
  // Held before undo puts another document into the tab; redo is measured against it.
  const DocHandle after = tab->document;
  auto u = undo(engine);
  ASSERT_TRUE(u.has_value() && *u) << "undo after " << c.id;
  tab = engine.active_tab();
  // Either test is enough: a restored document that is not the same record still passes when the
  // two compare equal.
  EXPECT_TRUE(tab->document.same_record(*before) || document_meta_eq(*tab->document, **before))
      << "undo did not restore the document before " << c.id;
  auto re = redo(engine);
  ASSERT_TRUE(re.has_value() && *re) << "redo after " << c.id;
  tab = engine.active_tab();
  EXPECT_TRUE(tab->document.same_record(after) || document_meta_eq(*tab->document, *after))
      << "redo did not bring back the document after " << c.id;
}

}  // namespace sketvane::engine::testing
