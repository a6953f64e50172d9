/*
 * These tests pin the exact bytes and error texts of the encoder, so a changed byte layout or
 * message wording shows up here. They work inward and outward: single primitives through
 * encode_scalar, whole definitions through encode_definition, the nesting limit, then encode_field
 * called directly. The definitions and their field numbers come from one shared schema parsed from
 * kBuiltinFigSchema, so the expected bytes depend on that text too. Each encoding appends to a
 * buffer the test supplies, which has to be fresh or cleared before its bytes are compared.
 */
#include "format/fig/export/fig_encoder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "format/fig/export/builtin_schema.hpp"

namespace sketvane::format {
namespace {

using Primitive = FieldType::Primitive;

// Parsed on the first call and shared by the tests after that. A schema text that fails to parse
// makes value() throw, so the calling test fails there.
const FigSchema& builtin() {
  static const FigSchema schema = parse_schema_text(kBuiltinFigSchema).value();
  return schema;
}

// The result is cast without a check, so the name has to be one the built-in schema defines.
std::size_t def(std::string_view name) { return static_cast<std::size_t>(find_definition(builtin(), name)); }

// Each call gets its own buffer, and on failure only the error text is returned, so partial bytes
// can't leak into a later comparison.
std::expected<FigBytes, std::string> scalar(Primitive p, const FigValue& v) {
  FigBytes out;
  if (auto r = encode_scalar(builtin(), FieldType{p, 0}, v, out, 0); !r) return std::unexpected(r.error());
  return out;
}

// Integers are written seven bits at a time, lowest first, with 0x80 set while more follow: 300 is
// 0x2C plus 0x80, then 2. Signed types fold the sign into the lowest bit first, so -1 becomes 1, 2
// becomes 4 and the smallest Int becomes 2^32 - 1, five bytes. A 64-bit value stops at nine bytes,
// the ninth carrying a full eight bits.
TEST(FigEncoder, ScalarsByType) {
  struct Row {
    Primitive type;
    FigValue value;
    FigBytes bytes;  // empty: refused with "is not a"
  };
  // A float's bits are rotated so the exponent comes first, then stored little-endian: 1.0 is
  // 0x3F800000 and becomes 0x0000007F. The largest float, 0x7F7FFFFF, becomes 0xFFFFFEFE. When the
  // exponent byte is 0 that single byte is the whole value, which is why -0.0 loses its sign.
  const float kBig = std::numeric_limits<float>::max();
  // The refused numbers sit just past a limit: 2^32 for Uint, 2^31 for Int, 256 for Byte, 2^63 for
  // Int64 and 2^64 for Uint64. Conversion is one-way for booleans: true counts as 1 for Int and
  // Float, but the integer 1 is no Bool.
  const Row rows[] = {
      {Primitive::Uint, FigValue::unsigned_integer(300), {0xAC, 0x02}},
      {Primitive::Uint, FigValue::integer(300), {0xAC, 0x02}},
      {Primitive::Uint, FigValue::integer(-1), {}},
      {Primitive::Uint, FigValue::unsigned_integer(1ull << 32), {}},
      {Primitive::Int, FigValue::integer(-1), {0x01}},
      {Primitive::Int,
       FigValue::integer(std::numeric_limits<std::int32_t>::min()),
       {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {Primitive::Int, FigValue::integer(std::int64_t{1} << 31), {}},
      {Primitive::Int, FigValue::raw_float(2.0f), {0x04}},
      {Primitive::Int, FigValue::raw_float(2.5f), {}},
      {Primitive::Int, FigValue::boolean(true), {0x02}},
      {Primitive::Int, FigValue::text("1"), {}},
      {Primitive::Byte, FigValue::integer(255), {0xFF}},
      {Primitive::Byte, FigValue::integer(256), {}},
      {Primitive::Uint64,
       FigValue::unsigned_integer(std::numeric_limits<std::uint64_t>::max()),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {Primitive::Uint64, FigValue::raw_float(1.8446744073709552e19f), {}},
      {Primitive::Int64,
       FigValue::integer(std::numeric_limits<std::int64_t>::min()),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {Primitive::Int64, FigValue::unsigned_integer(1ull << 63), {}},
      {Primitive::Float, FigValue::boolean(true), {0x7F, 0x00, 0x00, 0x00}},
      {Primitive::Float, FigValue::integer(1), {0x7F, 0x00, 0x00, 0x00}},
      {Primitive::Float, FigValue::raw_float(0.0f), {0x00}},
      {Primitive::Float, FigValue::raw_float(-0.0f), {0x00}},
      {Primitive::Float, FigValue::raw_float(kBig), {0xFE, 0xFE, 0xFF, 0xFF}},
      {Primitive::Float, FigValue::raw_float(std::numeric_limits<float>::infinity()), {}},
      {Primitive::Float,
       FigValue::unsigned_integer(std::numeric_limits<std::uint64_t>::max()),
       {0xBF, 0x00, 0x00, 0x00}},
      {Primitive::Float, FigValue::text("1"), {}},
      {Primitive::Bool, FigValue::boolean(false), {0x00}},
      {Primitive::Bool, FigValue::integer(1), {}},
      {Primitive::Str, FigValue::text(std::string("a\0", 2)), {'a', 0x00}},
      {Primitive::Str, FigValue::enumeration("X"), {'X', 0x00}},
      {Primitive::Str, FigValue::integer(1), {}},
  };
  for (const Row& row : rows) {
    const auto got = scalar(row.type, row.value);
    const std::string what = fig_debug_text(row.value);
    // Empty can stand for refusal because a successful scalar has at least one byte: false, 0.0
    // and an empty text's end mark each take one.
    if (row.bytes.empty()) {
      // An ASSERT is needed here, as error() may only be read when there is no value.
      ASSERT_FALSE(got) << what;
      EXPECT_NE(got.error().find(" is not a "), std::string::npos) << got.error();
    } else {
      ASSERT_TRUE(got) << what << ": " << got.error();
      EXPECT_EQ(*got, row.bytes) << what;
    }
  }
  // The loop looks only for a fragment of the message; this pins the whole text, including how the
  // value and the type are spelled.
  EXPECT_EQ(scalar(Primitive::Int, FigValue::raw_float(2.5f)).error(), "encode: Float(2.5) is not a Int");
}

TEST(FigEncoder, EnumsStructsAndMessages) {
  auto encode = [](std::string_view name, const FigValue& v) -> std::expected<FigBytes, std::string> {
    FigBytes out;
    if (auto r = encode_definition(builtin(), def(name), v, out, 0); !r) return std::unexpected(r.error());
    return out;
  };
  // Enum values by name, first match, or as a number below 2^32 unchecked.
  EXPECT_EQ(encode("StrokeCap", FigValue::enumeration("CIRCLE_FILLED")).value(), FigBytes{0x0E});
  EXPECT_EQ(encode("StrokeCap", FigValue::text("DIAMOND_FILLED")).value(), FigBytes{0x05});
  EXPECT_EQ(encode("NodePhase", FigValue::unsigned_integer(7)).value(), FigBytes{0x07});
  EXPECT_EQ(encode("NodePhase", FigValue::enumeration("GONE")).error(),
            "encode: Enum(GONE) is not a value of NodePhase");
  // A signed integer is refused here even when it is positive, unlike for a Uint primitive, which
  // takes integer(300).
  EXPECT_EQ(encode("NodePhase", FigValue::integer(1)).error(), "encode: Int(1) is not a value of NodePhase");

  // A struct writes its fields in schema order, ignoring extra pairs.
  FigValue guid = FigValue::object();
  // localID is added before sessionID and then a second time. The bytes 1, 2 show that schema
  // order decides the layout and that the first of two equal names wins.
  guid.add("extra", FigValue::text("x")).add("localID", FigValue::unsigned_integer(2));
  guid.add("sessionID", FigValue::unsigned_integer(1)).add("localID", FigValue::unsigned_integer(9));
  EXPECT_EQ(encode("GUID", guid).value(), (FigBytes{0x01, 0x02}));
  FigValue half = FigValue::object();
  half.add("sessionID", FigValue::unsigned_integer(1));
  EXPECT_EQ(encode("GUID", half).error(), "encode: GUID needs field localID");
  EXPECT_EQ(encode("GUID", FigValue::object()).error(), "encode: GUID needs field sessionID");
  // A struct has no kind check of its own: a value that isn't an object fails as one lacking the
  // first field.
  EXPECT_EQ(encode("GUID", FigValue::integer(1)).error(), "encode: GUID needs field sessionID");

  // A message writes number and value per pair, in the object's order, then 0.
  EXPECT_EQ(encode("Message", FigValue::object()).value(), FigBytes{0x00});
  FigValue message = FigValue::object();
  message.add("sessionID", FigValue::unsigned_integer(0)).add("type", FigValue::enumeration("NODE_CHANGES"));
  FigValue node = FigValue::object();
  // The guid still carries its extra pairs. As a struct it adds only its two values, with no field
  // numbers and no end byte.
  node.add("guid", guid).add("name", FigValue::text("A")).add("opacity", FigValue::number(1.0));
  message.add("nodeChanges", FigValue::array({node}));
  FigValue blob = FigValue::object();
  blob.add("bytes", FigValue::bytes({0xDE, 0xAD}));
  message.add("blobs", FigValue::array({blob}));
  EXPECT_EQ(encode("Message", message).value(),
            (FigBytes{0x02, 0x00, 0x01, 0x01,                 // sessionID 0, type NODE_CHANGES
                      0x04, 0x01,                             // nodeChanges: one
                      0x01, 0x01, 0x02,                       // guid {1, 2}
                      0x05, 'A',  0x00,                       // name
                      0x08, 0x7F, 0x00, 0x00, 0x00, 0x00,     // opacity 1, end of NodeChange
                      0x06, 0x01, 0x02, 0xDE, 0xAD, 0x00}));  // blobs: one of two bytes, end
  // Unlike a struct, a message refuses a name the schema lacks.
  FigValue stray = FigValue::object();
  stray.add("colour", FigValue::text("red"));
  EXPECT_EQ(encode("NodeChange", stray).error(), "encode: NodeChange has no field colour");
  EXPECT_EQ(encode("NodeChange", FigValue::array()).error(), "encode: NodeChange needs an object");
  FigValue not_list = FigValue::object();
  not_list.add("fillPaints", FigValue::object());
  EXPECT_EQ(encode("NodeChange", not_list).error(), "encode: fillPaints needs a list");
  // A failing element ends the list.
  FigValue bad_dash = FigValue::object();
  bad_dash.add("dashPattern", FigValue::array({FigValue::number(1), FigValue::text("2")}));
  EXPECT_EQ(encode("NodeChange", bad_dash).error(), "encode: Str(\"2\") is not a Float");
  FigBytes out;
  // The index has to lie outside the built-in schema's definitions; a schema grown past it would
  // make this check fail.
  EXPECT_EQ(encode_definition(builtin(), 111, FigValue::object(), out, 0).error(),
            "encode: missing definition");
}

TEST(FigEncoder, DepthCountsDefinitions) {
  // derivedSymbolData nests NodeChanges in NodeChanges. The Message is at
  // depth 0, so NodeChanges fit at depths 1 to 64; a guid struct inside the
  // innermost one costs one level more.
  auto chain = [](int levels, bool with_guid) {
    FigValue inner = FigValue::object();
    if (with_guid) {
      FigValue guid = FigValue::object();
      guid.add("sessionID", FigValue::unsigned_integer(1)).add("localID", FigValue::unsigned_integer(1));
      inner.add("guid", guid);
    }
    // Starts at 1 because the innermost node already counts as a level: 64 levels take 63 wraps.
    for (int i = 1; i < levels; ++i) {
      FigValue outer = FigValue::object();
      outer.add("derivedSymbolData", FigValue::array({inner}));
      inner = outer;
    }
    FigValue message = FigValue::object();
    message.add("nodeChanges", FigValue::array({inner}));
    return message;
  };
  auto run = [](const FigValue& v) {
    FigBytes out;
    return encode_definition(builtin(), def("Message"), v, out, 0);
  };
  EXPECT_TRUE(run(chain(64, false)));  // NodeChanges at depths 1..64
  // The innermost NodeChange would be at depth 65, which equals kFigMaxEncodeDepth and is already
  // refused.
  EXPECT_EQ(run(chain(65, false)).error(), "encode: nested too deeply");
  EXPECT_TRUE(run(chain(63, true)));  // the guid at 64
  EXPECT_EQ(run(chain(64, true)).error(), "encode: nested too deeply");
}

TEST(FigEncoder, UntypedAndLongFields) {
  FigBytes out;
  // A field without a type fails whatever value it is given.
  const SchemaField enum_value{"V", std::nullopt, false, 0};
  EXPECT_EQ(encode_field(builtin(), enum_value, FigValue::integer(1), out, 0).error(),
            "encode: untyped field");
  // An array of bytes takes raw bytes as well as a list of numbers.
  const SchemaField hash{"hash", FieldType{Primitive::Byte, 0}, true, 1};
  // The encoder appends, so bytes left from the call before would end up in the comparison.
  out.clear();
  ASSERT_TRUE(encode_field(builtin(), hash, FigValue::bytes({1, 2, 3}), out, 0));
  // The count comes first, then the bytes. The field's number 1 is absent, since encode_field
  // writes only the value.
  EXPECT_EQ(out, (FigBytes{0x03, 1, 2, 3}));
  out.clear();
  ASSERT_TRUE(encode_field(builtin(), hash, FigValue::array({FigValue::integer(7)}), out, 0));
  EXPECT_EQ(out, (FigBytes{0x01, 7}));
}

}  // namespace
}  // namespace sketvane::format
