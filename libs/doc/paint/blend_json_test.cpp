/*
 * Checks the JSON names of the document's plain enumerations and the exact messages for input that
 * names no value. The first test hands a list of names per enumeration to a shared helper and
 * expects no faults back. The second reads single JSON texts and compares the message, where "ok"
 * stands for a successful read. Both are driven by tables, so a further enumeration or input is
 * one more row.
 */
#include "doc/paint/blend_json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "doc/paint/color_json.hpp"
#include "doc/json_form_test_support.hpp"
#include "doc/paint/effect_json.hpp"
#include "doc/values/export_json.hpp"
#include "doc/paint/gradient_json.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/values/unit_enums_json.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;


TEST(UnitEnumJson, NamesInDeclarationOrder) {
  using Check = std::function<std::vector<std::string>()>;
  // The helper is a template over the enumeration, so each call is wrapped in a function of one
  // common signature; otherwise rows for different types could not share a vector.
  const std::vector<Check> checks = {
      [] {
        return unit_name_faults<BlendMode>({"passThrough", "normal", "darken", "multiply", "plusDarker", "colorBurn",
                                      "lighten", "screen", "plusLighter", "colorDodge", "overlay", "softLight",
                                      "hardLight", "difference", "exclusion", "hue", "saturation", "color",
                                      "luminosity"});
      },
      [] { return unit_name_faults<BoolOp>({"union", "subtract", "intersect", "exclude"}); },
      [] { return unit_name_faults<MaskType>({"alpha", "vector", "luminance"}); },
      [] { return unit_name_faults<DevStatus>({"none", "readyForDev", "completed"}); },
      [] { return unit_name_faults<ColorProfile>({"srgb", "displayP3"}); },
      [] { return unit_name_faults<GradientKind>({"linear", "radial", "angular", "diamond"}); },
      [] { return unit_name_faults<ScaleMode>({"fill", "fit", "crop", "tile"}); },
      [] { return unit_name_faults<PatternTile>({"grid", "horizontalHex", "verticalHex"}); },
      [] { return unit_name_faults<PatternAlign>({"start", "center", "end"}); },
      [] { return unit_name_faults<NoiseMode>({"mono", "duo", "multi"}); },
      [] { return unit_name_faults<BlurType>({"uniform", "progressive"}); },
      [] { return unit_name_faults<ExportFormat>({"png", "jpg", "svg", "pdf", "webp"}); },
  };
  // The loop goes on after a failed row. The streamed index tells which one failed, counting from
  // 0 for BlendMode to 11 for ExportFormat.
  for (std::size_t i = 0; i < checks.size(); ++i) EXPECT_EQ(checks[i](), std::vector<std::string>{}) << i;
}

TEST(UnitEnumJson, RefusedShapesAndNames) {
  struct Case {
    std::function<std::string(std::string_view)> read;
    std::string_view input;
    std::string error;
  };
  // Turning each result into a string here lets readers of different enumerations stand in the
  // same Case table.
  auto blend = [](std::string_view in) { return error_of(read_value<BlendMode>(in)); };
  auto bool_op = [](std::string_view in) { return error_of(read_value<BoolOp>(in)); };
  auto mask = [](std::string_view in) { return error_of(read_value<MaskType>(in)); };
  const std::string blends =
      "one of `passThrough`, `normal`, `darken`, `multiply`, `plusDarker`, `colorBurn`, `lighten`, `screen`, "
      "`plusLighter`, `colorDodge`, `overlay`, `softLight`, `hardLight`, `difference`, `exclusion`, `hue`, "
      "`saturation`, `color`, `luminosity`";
  // An object with a single known key and null under it is also a valid spelling, so the first row
  // succeeds. Names must match in case and spelling. An object with no key or two keys fails on
  // its key count, before the values matter.
  const std::vector<Case> cases = {
      {blend, R"({"multiply":null})", "ok"},
      {blend, R"("PassThrough")", "unknown variant `PassThrough`, expected " + blends},
      {blend, R"("pass_through")", "unknown variant `pass_through`, expected " + blends},
      {blend, R"("")", "unknown variant ``, expected " + blends},
      {blend, R"({"multiply":1})", "invalid type: integer `1`, expected unit"},
      {blend, R"({"multiply":{}})", "invalid type: map, expected unit"},
      {blend, R"({})", "invalid value: map, expected map with a single key"},
      {blend, R"({"multiply":null,"screen":null})", "invalid value: map, expected map with a single key"},
      {blend, R"(3)", "invalid type: integer `3`, expected string or map"},
      {blend, R"(true)", "invalid type: boolean `true`, expected string or map"},
      {blend, R"(["multiply"])", "invalid type: sequence, expected string or map"},
      {blend, R"(null)", "invalid type: null, expected string or map"},
      {bool_op, R"("xor")", "unknown variant `xor`, expected one of `union`, `subtract`, `intersect`, `exclude`"},
      {mask, R"("Alpha")", "unknown variant `Alpha`, expected one of `alpha`, `vector`, `luminance`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.input;
  // A plain enumeration refuses null, as a row above shows; only the optional around it turns null
  // into an empty value.
  EXPECT_EQ(read_value<std::optional<BoolOp>>("null").value(), std::nullopt);
  EXPECT_EQ(read_value<std::optional<BoolOp>>(R"("union")").value(), BoolOp::Union);
}

}  // namespace
}  // namespace sketvane::doc
