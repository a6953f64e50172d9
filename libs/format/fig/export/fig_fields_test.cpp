/*
 * Checks the shared field builders in two ways: by the exact names, order and values of the fields
 * they return, and by encoding several results against the built-in schema. The exact checks turn
 * fields into text through field_text or a similar loop, so a reordered field fails just as a
 * wrong value does. The encoding checks catch what text cannot, such as a field or enum name the
 * schema does not know. Each test builds its own inputs and shares no state with the others.
 */
#include "format/fig/export/fig_fields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "format/fig/export/builtin_schema.hpp"
#include "format/fig/export/fig_encoder.hpp"

namespace sketvane::format {
namespace {

TEST(FigFields, ColoursMatricesAndBlendModes) {
  // One channel for each case of the float rule: 0.5 passes unchanged, NaN and negative infinity
  // become 0, and 2e31 is held to 1e30.
  const doc::Color odd{0.5f, std::nanf(""), 2e31f, -std::numeric_limits<float>::infinity()};
  FigValue want = FigValue::object();
  want.add("r", FigValue::raw_float(0.5f)).add("g", FigValue::raw_float(0));
  want.add("b", FigValue::raw_float(1e30f)).add("a", FigValue::raw_float(0));
  EXPECT_EQ(fig_color(odd), want);

  // Six different numbers make a swapped pair show: the second argument, b = 2, has to land in m10
  // and the third, c = 3, in m01.
  const FigValue m = fig_matrix({1, 2, 3, 4, 5, 6});
  std::string order;
  for (const FigEntry& e : *m.as_object()) order += std::string(e.name) + "=" + fig_debug_text(e.value) + " ";
  EXPECT_EQ(order, "m00=Float(1) m01=Float(3) m02=Float(5) m10=Float(2) m11=Float(4) m12=Float(6) ");

  struct Row {
    doc::BlendMode mode;
    std::string_view name;
  };
  // Rows where the two names differ, one where they agree, and a value outside the enum that has
  // to fall back to NORMAL.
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
  // The streamed error is evaluated only when the expectation fails, so error() is not called on a
  // successful result.
  EXPECT_TRUE(r) << r.error();
  std::string names;
  for (const FigEntry& e : canvas_default_fields()) names += std::string(e.name) + " ";
  EXPECT_EQ(names, "visible opacity transform strokeWeight strokeAlign strokeJoin ");
}

// Puts a space after every field, the last included, so the expected strings must end in one too.
std::string field_text(const FigObject& fields) {
  std::string out;
  for (const FigEntry& e : fields) out += std::string(e.name) + "=" + fig_debug_text(e.value) + " ";
  return out;
}

TEST(FigFields, LayoutGridsWithTheirBoundFieldsLast) {
  const FigSchema schema = parse_schema_text(kBuiltinFigSchema).value();
  doc::LayoutGrid rows;
  rows.kind = doc::GridKind::Rows;
  rows.align = doc::GridAlign::Center;
  // The largest unsigned 32-bit count has to come out as 2147483647, the largest signed one,
  // rather than wrap to -1.
  rows.count = 4'294'967'295u;
  // Only the entries with index 1 belong to the grid built below; the "size" entry of grid 0 must
  // not appear as a field.
  const FigFieldBindings bound = {{{1, "gutter"}, FigValue::text("g")}, {{1, "count"}, FigValue::text("c")},
                                  {{0, "size"}, FigValue::text("other grid")}};
  const FigValue grid = fig_layout_grid(rows, 1, bound);
  EXPECT_EQ(field_text(*grid.as_object()),
            "type=Enum(CENTER) axis=Enum(Y) visible=Bool(true) numSections=Int(2147483647) offset=Float(0) "
            "sectionSize=Float(10) gutterSize=Float(20) color=Object((r, Float(1)), (g, Float(0)), (b, Float(0)), "
            "(a, Float(0.1))) pattern=Enum(STRIPES) numSectionsVar=Str(\"c\") gutterSizeVar=Str(\"g\") ");
  FigBytes out;
  EXPECT_TRUE(encode_definition(schema, static_cast<std::size_t>(find_definition(schema, "LayoutGrid")),
                                fig_layout_grid(doc::LayoutGrid{}, 0, {}), out, 1));
}

TEST(FigFields, TextStyleFields) {
  struct Row {
    doc::LineHeight line;
    doc::LetterSpacing spacing;
    std::optional<std::string> link;
    std::string want;
  };
  // The style is set as "SemiBold" below and expected with a space; the family and size are the
  // defaults of TextStyle.
  const std::string head = "fontName=Object((family, Str(\"Inter\")), (style, Str(\"Semi Bold\")), (postscript, Str(\"\"))) fontSize=Float(12) ";
  const std::string tail = "textCase=Enum(ORIGINAL) textDecoration=Enum(NONE) ";
  // A line height of 150 percent becomes the factor 1.5 in RAW units, while a letter spacing of 2
  // percent stays 2. Auto is written as 100 PERCENT, and hyperlink appears only in the row with a
  // link.
  const Row rows[] = {
      {{doc::LineHeight::Percent{150}}, {doc::LetterSpacing::Percent{2}}, std::nullopt,
       head + "lineHeight=Object((value, Float(1.5)), (units, Enum(RAW))) letterSpacing=Object((value, Float(2)), (units, Enum(PERCENT))) " + tail},
      {{doc::LineHeight::Auto{}}, {doc::LetterSpacing::Pixels{-1}}, "https://a.example",
       head + "lineHeight=Object((value, Float(100)), (units, Enum(PERCENT))) letterSpacing=Object((value, Float(-1)), (units, Enum(PIXELS))) " + tail +
           "hyperlink=Object((url, Str(\"https://a.example\"))) "},
  };
  const FigSchema schema = parse_schema_text(kBuiltinFigSchema).value();
  for (const Row& row : rows) {
    doc::TextStyle style;
    style.font_style = "SemiBold";
    style.line_height = row.line;
    style.letter_spacing = row.spacing;
    style.link = row.link;
    // Starts empty for each row, because the builder writes into the caller's object and the
    // comparison covers all of its content.
    FigObject fields;
    fig_text_style_fields(style, fields);
    EXPECT_EQ(field_text(fields), row.want);
    FigBytes out;
    const auto r = encode_definition(schema, static_cast<std::size_t>(find_definition(schema, "NodeChange")),
                                     FigValue::object(fields), out, 1);
    EXPECT_TRUE(r) << r.error();
  }
}

}  // namespace
}  // namespace sketvane::format
