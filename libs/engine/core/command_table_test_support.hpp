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
// out at their defaults: "nodes.3.record.stroke.sides"; a number after a
// list names its entry: "nodes.4.record.interactions.0.actions"). The lists are short labels,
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

// A JSON number: an integer when the value is whole, else a float.
base::json::Value number(double v);

inline base::json::Value ids(const auto& list) {
  base::json::Array out;
  for (NodeId id : list) out.push_back(base::json::Value(id));
  return base::json::Value(std::move(out));
}

std::string trim(std::string_view s);

// Splits at each " ; ", at most `parts` pieces; the last takes the rest.
std::vector<std::string> split(std::string_view line, std::size_t parts);

[[nodiscard]] std::expected<base::json::Value, std::string> parse_json(std::string_view text);

// Structural equality where numbers compare by value.
bool matches(const base::json::Value& want, const base::json::Value& got, int depth = 0);

std::string paint_label(const doc::Paint& p);

inline base::json::Value labels(const auto& list, auto label) {
  base::json::Array out;
  for (const auto& e : list) out.push_back(base::json::Value(label(e)));
  return base::json::Value(std::move(out));
}

std::string effect_label(const doc::Effect& e);
std::string grid_label(const doc::LayoutGrid& g);
std::string export_label(const doc::ExportSetting& s);
base::json::Value style_links(const doc::StyleRefs& refs);
std::string_view sizing_name(doc::Sizing s);
// "hug hug": the horizontal and the vertical sizing.
base::json::Value sizing_label(const doc::ChildLayout& c);
// [column, row] of an explicit grid cell, null when placed automatically.
base::json::Value cell_label(const doc::ChildLayout& c);
// The auto layout in short, null without one: mode, gap, cross gap and
// padding ("horizontal 25/10 20 50 30 0"), then "wrap" when it wraps, and
// for a grid its counts and tracks ("grid 2x2 cols fill 1, fixed 100").
base::json::Value layout_label(const doc::Node& n);
// A page's or a layer's ruler guides: "v 100" for a vertical guide at 100,
// "h 50" for a horizontal one.
base::json::Value guide_labels(const doc::Node& n);
// A page's background as "#RRGGBB"; null for any other layer.
base::json::Value background_label(const doc::Node& n);
// A text layer's characters; null for any other layer.
base::json::Value characters_of(const doc::Node& n);

}  // namespace table_detail

// What the checks of a row can look at: the active tab's document, selection
// and history in a small JSON form.
base::json::Value bound_map(const std::map<std::string, std::string, std::less<>>& bound);
base::json::Value document_summary(const Engine& engine);

// The value at a dotted path ("nodes.2.x"), or null when there is none.
base::json::Value summary_at(const base::json::Value& summary, std::string_view path);

// Reads the rows of a `.cases` text; an error names the line.
[[nodiscard]] std::expected<std::vector<CommandCase>, std::string> parse_command_cases(std::string_view text,
                                                                                     std::string_view name);

// Reads a `.cases` file under the test data folder.
std::vector<CommandCase> load_command_cases(std::string_view relative);

// Runs one row on the engine, with every check of the header comment.
void run_command_case(const CommandCase& c, Engine engine);

}  // namespace sketvane::engine::testing
