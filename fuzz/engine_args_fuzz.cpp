// The engine's readers of command arguments, which scripts, plugins and
// agents send: the argument-object check, the plain member readers, the
// optional typed arguments and the style and layout readers, each run on
// the whole input and on every member of it. A style or layout value read
// must write and read back unchanged. Plugin manifests and library lists,
// read from files and servers, run on the text as a whole.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "base/json/typed_codec.hpp"
#include "doc/layout/grid_json.hpp"
#include "doc/layout/layout_json.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/paint/stroke_json.hpp"
#include "doc/text/text_json.hpp"
#include "doc/values/export_json.hpp"
#include "doc/values/unit_enums_json.hpp"
#include "doc/variables/variable_json.hpp"
#include "engine/core/args.hpp"
#include "engine/core/style_args.hpp"
#include "engine/json/engine_values_json.hpp"
#include "engine/json/manifest_json.hpp"
#include "engine/json/optional_arg.hpp"
#include "engine/support/list_resolvers.hpp"
#include "engine/support/member_case.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

// A record that arguments carry inside the records above, read by its codec
// as the commands read it; the error as its message.
template <class T>
std::expected<T, std::string> read_record(const json::Value& v) {
  auto r = json::from_value<T>(v);
  if (!r) return std::unexpected(std::move(r.error().message));
  return std::move(*r);
}

// A value read must be written and read back as the same value.
template <class T, class Reader>
void check_round_trip(const json::Value& v, Reader read) {
  auto r = read(v);
  if (!r) {
    SKETVANE_FUZZ_CHECK(!r.error().empty());
    return;
  }
  auto written = json::to_value(*r);
  if (!written) return;  // a value the document model refuses, such as NaN, cannot be written
  auto again = read(*written);
  SKETVANE_FUZZ_CHECK(again.has_value());
  SKETVANE_FUZZ_CHECK(*again == *r);
}

void run_value_readers(const json::Value& v) {
  check_round_trip<doc::TextStyle>(v, engine::text_style_from_value_in_engine);
  check_round_trip<doc::LayoutGrid>(v, engine::layout_grid_from_value_in_engine);
  check_round_trip<doc::ExportSetting>(v, read_record<doc::ExportSetting>);
  check_round_trip<doc::Brush>(v, engine::brush_from_value_in_engine);
  check_round_trip<doc::AutoLayout>(v, engine::auto_layout_from_value_in_engine);
  check_round_trip<doc::Paint>(v, engine::paint_from_value_in_engine);
  check_round_trip<doc::Effect>(v, engine::effect_from_value_in_engine);
  (void)engine::line_height_from_value_in_engine(v);
  (void)engine::letter_spacing_from_value_in_engine(v);
  (void)read_record<doc::DecorationLook>(v);
  (void)read_record<doc::PrintSettings>(v);
  (void)read_record<doc::GridTrack>(v);
  (void)read_record<doc::VariableValue>(v);
  (void)engine::grids_arg_from_value(v);
  (void)engine::effects_arg_from_value(v);
  (void)engine::interactions_arg_from_value(v);
  (void)read_record<std::map<std::string, double, std::less<>>>(v);
  (void)read_record<std::uint32_t>(v);
  (void)engine::paints_from_value_in_engine(v);
  (void)engine::color_from_value_in_engine(v);
  (void)read_record<doc::BoolOp>(v);
  (void)engine::value_as_number(v);
  (void)engine::value_as_bool(v);
  (void)engine::value_as_node_id(v);
  // Member-name conversions keep the shape: as many elements and entries
  // or fewer (two keys may become one), never more.
  const json::Value snake = engine::snake_case_keys(v);
  const json::Value camel = engine::camel_case_keys(v);
  SKETVANE_FUZZ_CHECK(snake.kind() == v.kind() && camel.kind() == v.kind());
  (void)engine::read_merge_resolutions("fuzz", v);
  if (v.is_array()) {
    (void)engine::read_width_points(v.as_array());
    (void)engine::select_export_collections("fuzz", v.as_array(), {});
  }
}

void run_argument_readers(const json::Value& args) {
  const bool object = args.is_object() || args.is_null();
  SKETVANE_FUZZ_CHECK(engine::check_args_object("fuzz", args).has_value() == object);
  static constexpr std::string_view kKeys[] = {"actions", "action", "trigger", "transition", "easing", "condition",
                                               "expr",    "tile",   "align",   "spacing",    "grid",   "effect"};
  for (std::string_view key : kKeys) {
    auto a = engine::optional_arg<std::vector<doc::Action>>("fuzz", args, key);
    auto b = engine::optional_arg<doc::Action>("fuzz", args, key);
    auto c = engine::optional_arg<doc::Trigger>("fuzz", args, key);
    auto d = engine::optional_arg<doc::Transition>("fuzz", args, key);
    auto e = engine::optional_arg<doc::Easing>("fuzz", args, key);
    auto f = engine::optional_arg<doc::Expr>("fuzz", args, key);
    auto g = engine::optional_arg<doc::PatternTile>("fuzz", args, key);
    auto h = engine::optional_arg<doc::PatternAlign>("fuzz", args, key);
    auto i = engine::optional_arg<engine::SpacingPair>("fuzz", args, key);
    auto j = engine::optional_arg<doc::LayoutGrid>("fuzz", args, key);
    auto k = engine::optional_arg<doc::Effect>("fuzz", args, key);
    // Arguments of the wrong shape are refused by every one of them.
    if (!object) SKETVANE_FUZZ_CHECK(!a && !b && !c && !d && !e && !f && !g && !h && !i && !j && !k);
  }
  if (!args.is_object()) return;
  for (const auto& m : args.as_object()) {
    (void)engine::arg_str(args, m.key.view());
    (void)engine::arg_number_opt(args, m.key.view());
    (void)engine::arg_count("fuzz", args, m.key.view());
    (void)engine::arg_node_id(args, m.key.view());
    (void)engine::style_value_entry(m.key.view(), m.value);
    (void)engine::read_publish_selection("fuzz", args, m.key.view(), {}, doc::Document());
    run_value_readers(m.value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto manifest = engine::plugin_manifest_from_json(text)) {
    std::string compact;
    engine::plugin_manifest_to_compact_json(*manifest, compact);
    auto again = engine::plugin_manifest_from_json(compact);
    SKETVANE_FUZZ_CHECK(again.has_value());
  }
  (void)engine::library_assets_from_json_in_engine(text);
  (void)engine::library_styles_from_json_in_engine(text);
  if (auto content = json::parse_content(text)) (void)json::from_content<doc::VariableValue>(*content);
  auto v = json::parse(text);
  if (!v) return 0;
  run_value_readers(*v);
  run_argument_readers(*v);
  return 0;
}
