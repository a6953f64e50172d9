/*
 * Pins the exact bytes of each encoding, the results of the float rule, and the debug text and
 * equality of values. The encoding and float tests are tables: a row holds an input or the bytes
 * it gave beside the expected result, and one loop checks them all. Expected bytes are written out
 * by hand rather than computed, so a change in the format shows up as a failing row.
 */
#include "format/fig/fig_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace sketvane::format {
namespace {

// Gives the writer a fresh buffer, so that a row holds the bytes of a single call and nothing left
// from another.
template <typename F>
FigBytes bytes_of(F&& write) {
  FigBytes out;
  write(out);
  return out;
}

TEST(FigEncodings, VarintsZigzagFloatsAndTexts) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Row {
    const char* what;
    FigBytes got, want;
  };
  // The rows sit on the edges of the encodings. Zigzag turns -2^31 into 2^32-1, hence the same
  // five bytes as the unsigned row. 2^56-1 is the last value that fits eight bytes; 2^56 leaves
  // eight empty groups, each 0x80, and a ninth byte of 1.
  const Row rows[] = {
      {"uint 0", bytes_of([](FigBytes& o) { write_varuint(o, 0); }), {0x00}},
      {"uint 300", bytes_of([](FigBytes& o) { write_varuint(o, 300); }), {0xAC, 0x02}},
      {"uint 2^32-1",
       bytes_of([](FigBytes& o) { write_varuint(o, 0xFFFFFFFFu); }),
       {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"int -1", bytes_of([](FigBytes& o) { write_varint(o, -1); }), {0x01}},
      {"int -2", bytes_of([](FigBytes& o) { write_varint(o, -2); }), {0x03}},
      {"int 2", bytes_of([](FigBytes& o) { write_varint(o, 2); }), {0x04}},
      {"int -2^31",
       bytes_of([](FigBytes& o) { write_varint(o, std::numeric_limits<std::int32_t>::min()); }),
       {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"uint64 2^56-1",
       bytes_of([](FigBytes& o) { write_varuint64(o, (1ull << 56) - 1); }),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"uint64 2^56",
       bytes_of([](FigBytes& o) { write_varuint64(o, 1ull << 56); }),
       {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
      {"uint64 2^63",
       bytes_of([](FigBytes& o) { write_varuint64(o, 1ull << 63); }),
       {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
      {"uint64 max",
       bytes_of([](FigBytes& o) { write_varuint64(o, kMax); }),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"int64 -1", bytes_of([](FigBytes& o) { write_varint64(o, -1); }), {0x01}},
      {"int64 min",
       bytes_of([](FigBytes& o) { write_varint64(o, std::numeric_limits<std::int64_t>::min()); }),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"float 1", bytes_of([](FigBytes& o) { write_fig_float(o, 1.0f); }), {0x7F, 0x00, 0x00, 0x00}},
      {"float -1", bytes_of([](FigBytes& o) { write_fig_float(o, -1.0f); }), {0x7F, 0x01, 0x00, 0x00}},
      {"float 0", bytes_of([](FigBytes& o) { write_fig_float(o, 0.0f); }), {0x00}},
      {"float -0", bytes_of([](FigBytes& o) { write_fig_float(o, -0.0f); }), {0x00}},
      {"float subnormal",
       bytes_of([](FigBytes& o) { write_fig_float(o, std::numeric_limits<float>::denorm_min()); }),
       {0x00}},
      {"text", bytes_of([](FigBytes& o) { write_fig_text(o, std::string("a\0b", 3)); }), {'a', 'b', 0x00}},
      {"empty text", bytes_of([](FigBytes& o) { write_fig_text(o, ""); }), {0x00}},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's name
  // tells which one failed.
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want) << row.what;
}

TEST(FigFloatRule, NonFiniteBecomesZeroAndTheRestIsClamped) {
  struct Row {
    double in;
    float out;
  };
  // 2e31 would still fit a 32-bit float, so these rows test the clamp itself and not the limit of
  // the type.
  const Row rows[] = {
      {std::nan(""), 0.0f},
      {std::numeric_limits<double>::infinity(), 0.0f},
      {-std::numeric_limits<double>::infinity(), 0.0f},
      {2e31, 1e30f},
      {-2e31, -1e30f},
      {1e30, 1e30f},
      {0.2, 0.2f},
      {-3.5, -3.5f},
  };
  // This compares plain floats, for which -0 equals 0; the check below compares bits and so also
  // requires a positive zero.
  for (const Row& row : rows) EXPECT_EQ(fig_float(row.in), row.out) << row.in;
  EXPECT_EQ(FigValue::number(std::nan("")), FigValue::raw_float(0.0f));
}

TEST(FigValue, DebugTextsAndEqualityByBits) {
  FigValue v = FigValue::object();
  // add returns the object itself, which allows the chain. The names are string literals, so the
  // views stay valid for as long as the value needs them.
  v.add("r", FigValue::raw_float(0.5f))
      .add("list", FigValue::array({FigValue::integer(-1), FigValue::text("x")}));
  v.add("e", FigValue::enumeration("CENTER")).add("b", FigValue::boolean(true));
  // Fields print in the order they were added, not sorted by name.
  EXPECT_EQ(
      fig_debug_text(v),
      R"(Object((r, Float(0.5)), (list, Array([Int(-1), Str("x")])), (e, Enum(CENTER)), (b, Bool(true))))");
  EXPECT_EQ(fig_debug_text(FigValue::unsigned_integer(7)), "Uint(7)");
  // Plain float comparison would call these two equal.
  EXPECT_NE(FigValue::raw_float(0.0f), FigValue::raw_float(-0.0f));
  EXPECT_NE(FigValue::integer(1), FigValue::unsigned_integer(1));
  // Both sides must round 0.2 to the same 32 bits, since no tolerance is applied.
  EXPECT_EQ(FigValue::number(0.2), FigValue::raw_float(0.2f));
}

}  // namespace
}  // namespace sketvane::format
