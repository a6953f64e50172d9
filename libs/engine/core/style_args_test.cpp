#include "engine/core/style_args.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/typed_codec.hpp"
#include "base/json/writer.hpp"
#include "doc/layout/grid_json.hpp"
#include "doc/layout/layout_json.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/text/text_json.hpp"
#include "doc/tree/library_json.hpp"
#include "doc/values/export_json.hpp"
#include "doc/variables/variable_json.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;

// A reader run on parsed input; what it read written back as compact JSON
// (keys in byte order), or "error: " and its message.
using Runner = std::function<std::string(const json::Value&)>;

template <class T>
std::string shown(const ArgRead<T>& r) {
  if (!r) return "error: " + r.error();
  auto v = json::to_value(*r);
  if (!v) return "write error: " + v.error().message;
  return json::to_string(*v);
}

template <auto Reader>
Runner runner() {
  return [](const json::Value& v) { return shown(Reader(v)); };
}

// A record the commands read inside the records above (a text style's
// decoration look and variations, an export's print settings, a layout's
// tracks, a prototype's durations and values), through its own codec.
template <class T>
ArgRead<T> read_record(const json::Value& v) {
  auto r = json::from_value<T>(v);
  if (!r) return std::unexpected(std::move(r.error().message));
  return std::move(*r);
}

template <class T>
Runner record() {
  return [](const json::Value& v) { return shown(read_record<T>(v)); };
}

struct Case {
  const char* reader;
  const char* input;
  const char* want;
};

const std::vector<std::pair<std::string_view, Runner>>& runners() {
  static const std::vector<std::pair<std::string_view, Runner>> all{
      {"text_style", runner<text_style_from_value_in_engine>()},
      {"line_height", runner<line_height_from_value_in_engine>()},
      {"letter_spacing", runner<letter_spacing_from_value_in_engine>()},
      {"decoration_look", record<doc::DecorationLook>()},
      {"layout_grid", runner<layout_grid_from_value_in_engine>()},
      {"print_settings", record<doc::PrintSettings>()},
      {"export_setting", record<doc::ExportSetting>()},
      {"brush", runner<brush_from_value_in_engine>()},
      {"auto_layout", runner<auto_layout_from_value_in_engine>()},
      {"grid_track", record<doc::GridTrack>()},
      {"variable_value", record<doc::VariableValue>()},
      {"paint", runner<paint_from_value_in_engine>()},
      {"effect", runner<effect_from_value_in_engine>()},
      {"grids", runner<grids_arg_from_value>()},
      {"effects", runner<effects_arg_from_value>()},
      {"interactions", runner<interactions_arg_from_value>()},
      {"number_map", record<std::map<std::string, double, std::less<>>>()},
      {"u32", record<std::uint32_t>()},
      {"paints", runner<paints_from_value_in_engine>()},
      {"color", runner<color_from_value_in_engine>()},
  };
  return all;
}

std::string run(const Case& c) {
  // Buffered content keeps the keys in the order written.
  if (std::string_view(c.reader) == "variable_value_content") {
    auto content = json::parse_content(c.input);
    if (!content) return "syntax: " + content.error().message;
    auto r = json::from_content<doc::VariableValue>(*content);
    if (!r) return "error: " + r.error().message;
    return shown(ArgRead<doc::VariableValue>(std::move(*r)));
  }
  auto parsed = json::parse(c.input);
  if (!parsed) return "syntax: " + parsed.error().message;
  for (const auto& [name, r] : runners())
    if (name == c.reader) return r(*parsed);
  return "no reader";
}

// The argument readers' edge cases, all through the real readers.
TEST(StyleArgs, EdgeCases) {
  const Case cases[] = {
#include "engine/core/style_args_cases.inc"
  };
  for (const Case& c : cases) EXPECT_EQ(run(c), c.want) << c.reader << " " << c.input;
}

// Reading from a copy leaves the caller's argument as it was.
TEST(StyleArgs, ArgumentUnchanged) {
  auto v = json::parse(R"({"count":3,"size":4})");
  ASSERT_TRUE(v);
  const json::Value before = *v;
  ASSERT_TRUE(layout_grid_from_value_in_engine(*v));
  EXPECT_EQ(*v, before);
}

TEST(RecordLists, LibraryListsFromText) {
  auto assets = library_assets_from_json_in_engine(
      R"([{"id":12,"name":"Button","set":true,"version":3,"published":true,"extra":"skipped"}])");
  ASSERT_TRUE(assets) << assets.error();
  ASSERT_EQ(assets->size(), 1u);
  EXPECT_EQ((*assets)[0].name, "Button");
  EXPECT_EQ((*assets)[0].id, 12u);
  // The first bad element ends the read, with its position in the text.
  auto bad = library_assets_from_json_in_engine("[{\"id\":1},\n {\"name\":\"b\"}]");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "missing field `id` at line 2 column 13");
  auto empty = library_styles_from_json_in_engine("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(library_variables_from_json_in_engine("{}"));
  EXPECT_FALSE(library_collections_from_json_in_engine("[5]"));
}

}  // namespace
}  // namespace sketvane::engine
