#include "format/fig/export/fig_fields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "format/fig/export/builtin_schema.hpp"
#include "format/fig/export/fig_encoder.hpp"

namespace sketvane::format {
namespace {

TEST(FigFields, ColoursMatricesAndBlendModes) {
  const doc::Color odd{0.5f, std::nanf(""), 2e31f, -std::numeric_limits<float>::infinity()};
  FigValue want = FigValue::object();
  want.add("r", FigValue::raw_float(0.5f)).add("g", FigValue::raw_float(0));
  want.add("b", FigValue::raw_float(1e30f)).add("a", FigValue::raw_float(0));
  EXPECT_EQ(fig_color(odd), want);

  const FigValue m = fig_matrix({1, 2, 3, 4, 5, 6});
  std::string order;
  for (const FigEntry& e : *m.as_object()) order += std::string(e.name) + "=" + fig_debug_text(e.value) + " ";
  EXPECT_EQ(order, "m00=Float(1) m01=Float(3) m02=Float(5) m10=Float(2) m11=Float(4) m12=Float(6) ");

  struct Row {
    doc::BlendMode mode;
    std::string_view name;
  };
  const Row rows[] = {{doc::BlendMode::PassThrough, "PASS_THROUGH"},
                      {doc::BlendMode::PlusDarker, "LINEAR_BURN"},
                      {doc::BlendMode::PlusLighter, "LINEAR_DODGE"},
                      {doc::BlendMode::Luminosity, "LUMINOSITY"},
                      {static_cast<doc::BlendMode>(200), "NORMAL"}};
  for (const Row& row : rows) EXPECT_EQ(fig_blend_mode_name(row.mode), row.name);
}

// Every name these builders write is one the built-in schema knows: a
// CANVAS record of the defaults and a colour encode against it.
TEST(FigFields, EncodeAgainstTheBuiltInSchema) {
  const FigSchema schema = parse_schema_text(kBuiltinFigSchema).value();
  FigValue node = FigValue::object(canvas_default_fields());
  node.add("backgroundColor", fig_color({1, 1, 1, 1})).add("name", fig_str("Page"));
  node.add("blendMode", FigValue::enumeration(fig_blend_mode_name(doc::BlendMode::Multiply)));
  FigBytes out;
  const auto r = encode_definition(schema, static_cast<std::size_t>(find_definition(schema, "NodeChange")),
                                   node, out, 1);
  EXPECT_TRUE(r) << r.error();
  std::string names;
  for (const FigEntry& e : canvas_default_fields()) names += std::string(e.name) + " ";
  EXPECT_EQ(names, "visible opacity transform strokeWeight strokeAlign strokeJoin ");
}

}  // namespace
}  // namespace sketvane::format
