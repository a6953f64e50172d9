#include "format/fig/fig_codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "format/fig/export/fig_encoder.hpp"

namespace sketvane::format {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FigCodec, NumberPrimitivesReadTheirBytes) {
  struct Case {
    Bytes bytes;
    std::uint64_t value;
    std::size_t used;
  };
  const Case varuint32[] = {
      {{0x00}, 0, 1},
      {{0x7F}, 127, 1},
      {{0x80, 0x01}, 128, 2},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 4'294'967'295u, 5},
      // The fifth byte ends the number whatever its top bit.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 4'294'967'295u, 5},
  };
  for (const Case& c : varuint32) {
    FigReader r{.bytes = c.bytes};
    auto v = r.read_varuint32();
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, c.value);
    EXPECT_EQ(r.pos, c.used);
  }
  const Case varuint64[] = {
      {{0x05}, 5, 1},
      // A ninth byte gives all its eight bits.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF'FFFF'FFFF'FFFFull, 9},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 1ull << 56, 9},
  };
  for (const Case& c : varuint64) {
    FigReader r{.bytes = c.bytes};
    auto v = r.read_varuint64();
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, c.value);
    EXPECT_EQ(r.pos, c.used);
  }
  for (const Bytes& cut : {Bytes{}, Bytes{0x80}, Bytes{0xFF, 0xFF}}) {
    FigReader r{.bytes = cut};
    EXPECT_EQ(r.read_varuint32().error(), "unexpected end of data");
    FigReader r64{.bytes = cut};
    EXPECT_EQ(r64.read_varuint64().error(), "unexpected end of data");
  }
  EXPECT_EQ(read_zigzag(std::uint32_t{0}), 0);
  EXPECT_EQ(read_zigzag(std::uint32_t{1}), -1);
  EXPECT_EQ(read_zigzag(std::uint32_t{2}), 1);
  EXPECT_EQ(read_zigzag(std::uint32_t{3}), -2);
  EXPECT_EQ(read_zigzag(std::uint32_t{0xFFFFFFFF}), INT32_MIN);
  EXPECT_EQ(read_zigzag(std::uint64_t{0xFFFFFFFFFFFFFFFF}), INT64_MIN);
}

TEST(FigCodec, FloatsAndStrings) {
  {
    const Bytes b{0x00, 0x7F, 0x00, 0x00, 0x00};
    FigReader r{.bytes = b};
    EXPECT_EQ(*r.read_fig_float(), 0.0f);
    EXPECT_EQ(r.pos, 1u);
    // 127 rotated left by 23 bits is the pattern of 1.0.
    EXPECT_EQ(*r.read_fig_float(), 1.0f);
    EXPECT_EQ(r.pos, 5u);
  }
  for (const Bytes& cut : {Bytes{}, Bytes{0x7F, 0x00, 0x00}}) {
    FigReader r{.bytes = cut};
    EXPECT_EQ(r.read_fig_float().error(), "unexpected end of data");
  }
  // What the writer writes reads back bit for bit.
  for (float f : {1.5f, -0.25f, 3.0e38f, 1.0e-30f, -7.0f}) {
    FigBytes out;
    write_fig_float(out, f);
    FigReader r{.bytes = out};
    EXPECT_EQ(*r.read_fig_float(), f);
  }
  {
    const Bytes b{'A', 'B', 0, 0xC3, 0x28, 0, 'x'};
    FigReader r{.bytes = b};
    EXPECT_EQ(*r.read_fig_string(), "AB");
    // An invalid sequence becomes U+FFFD.
    EXPECT_EQ(*r.read_fig_string(), "\xEF\xBF\xBD(");
    EXPECT_EQ(r.read_fig_string().error(), "unterminated string");
  }
}

// The schema chunk's bytes: a count, then per definition name, kind, field
// count and fields (name, zigzag type, array byte, value).
struct SchemaBytes {
  Bytes b;
  SchemaBytes& count(std::uint32_t n) {
    write_varuint(b, n);
    return *this;
  }
  SchemaBytes& def(std::string_view name, std::uint8_t kind, std::uint32_t fields) {
    write_fig_text(b, name);
    b.push_back(kind);
    write_varuint(b, fields);
    return *this;
  }
  SchemaBytes& field(std::string_view name, std::int32_t type, bool array, std::uint32_t value) {
    write_fig_text(b, name);
    write_varint(b, type);
    b.push_back(array ? 1 : 0);
    write_varuint(b, value);
    return *this;
  }
};

TEST(FigCodec, SchemaFailuresEachHaveTheirText) {
  Bytes many;
  write_varuint(many, 10'001);
  many.resize(many.size() + 20'000, 0);
  Bytes cut_value = SchemaBytes().count(1).def("A", 2, 1).field("x", -1, false, 1).b;
  cut_value.pop_back();  // the field's value
  const std::pair<Bytes, std::string> cases[] = {
      {{}, "unexpected end of data"},
      {many, "schema: too many definitions"},
      {{5, 0, 0, 0, 0}, "schema: too many definitions"},
      {SchemaBytes().count(1).def("A", 3, 0).b, "schema: unknown definition kind 3"},
      {SchemaBytes().count(1).def("A", 2, 3).b, "schema: too many fields"},
      {SchemaBytes().count(1).def("A", 2, 1).field("x", -9, false, 1).b, "schema: unknown type -9"},
      {SchemaBytes().count(1).def("A", 2, 1).field("x", 1, false, 1).b, "schema: field x names missing definition 1"},
      {[] { Bytes b = SchemaBytes().count(1).def("A", 2, 1).b; b.push_back('x'); return b; }(), "unterminated string"},
      {Bytes{1, 'A'}, "unterminated string"},
      {Bytes{1, 'A', 0}, "unexpected end of data"},
      {cut_value, "unexpected end of data"},
  };
  for (const auto& [bytes, text] : cases) {
    auto s = decode_fig_schema(bytes);
    ASSERT_FALSE(s.has_value()) << text;
    EXPECT_EQ(s.error(), text);
  }
}

TEST(FigCodec, SchemaAcceptsWhatIsWellFormed) {
  auto empty = decode_fig_schema(Bytes{0});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(find_fig_definition(*empty, "Message").has_value());

  // A field may name its own definition; enum items' type numbers, however
  // wrong, are never resolved; the type byte 0x0F is uint64.
  const Bytes b = SchemaBytes()
                      .count(3)
                      .def("Message", 2, 2)
                      .field("self", 0, false, 1)
                      .field("big", -8, true, 2)
                      .def("E", 0, 1)
                      .field("A", -100, false, 0)
                      .def("Message", 1, 0)
                      .b;
  auto s = decode_fig_schema(b);
  ASSERT_TRUE(s.has_value()) << s.error();
  ASSERT_EQ(s->size(), 3u);
  EXPECT_EQ((*s)[0].fields[0].type->primitive, FieldType::Primitive::Def);
  EXPECT_EQ((*s)[0].fields[0].type->def, 0u);
  EXPECT_EQ((*s)[0].fields[1].type->primitive, FieldType::Primitive::Uint64);
  EXPECT_TRUE((*s)[0].fields[1].array);
  EXPECT_FALSE((*s)[1].fields[0].type.has_value());
  // Two of one name: the first counts.
  EXPECT_EQ(find_fig_definition(*s, "Message"), 0u);

  // 10,000 definitions with bytes enough are taken.
  SchemaBytes most;
  most.count(10'000);
  for (int i = 0; i < 10'000; ++i) most.def("", 1, 0);
  auto big = decode_fig_schema(most.b);
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->size(), 10'000u);
}

FigSchema parse(std::string_view text) { return *parse_schema_text(text); }

std::expected<FigValue, std::string> decode(const FigSchema& schema, const Bytes& bytes,
                                            std::uint64_t budget = kFigValueBudget) {
  FigReader r{.bytes = bytes, .schema = &schema, .budget = budget};
  return decode_fig_message(r, *find_fig_definition(schema, "Message"), 0);
}

TEST(FigCodec, MessagesDecodeToTheValueTree) {
  const FigSchema schema = parse(
      "enum E A=0 B=1 C=2 D=3\n"
      "struct P float x, float y\n"
      "message Message string s=1, int i=2, E e=3, P[] ps=4, int[] is=5, byte[] raw=6, bool b=7, uint64 u=8\n");
  {
    auto v = decode(schema, Bytes{0});
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, FigValue::object());
  }
  {
    auto v = decode(schema, Bytes{1, 'A', 'B', 0, 1, 'C', 0, 0});
    ASSERT_TRUE(v.has_value());
    const FigObject& o = *v->as_object();
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[0].name, "s");
    EXPECT_EQ(o[0].value, FigValue::text("AB"));
    EXPECT_EQ(o[1].value, FigValue::text("C"));
  }
  {
    // int 0x01 is -1 and 0x02 is 1; enum 1 is B, 5 is named by no item.
    auto v = decode(schema, Bytes{2, 0x01, 2, 0x02, 3, 1, 3, 5, 7, 9, 8, 0x81, 0x01, 0});
    ASSERT_TRUE(v.has_value());
    const FigObject& o = *v->as_object();
    EXPECT_EQ(o[0].value, FigValue::integer(-1));
    EXPECT_EQ(o[1].value, FigValue::integer(1));
    EXPECT_EQ(o[2].value, FigValue::enumeration("B"));
    EXPECT_EQ(o[3].value, FigValue::unsigned_integer(5));
    EXPECT_EQ(o[4].value, FigValue::boolean(true));
    EXPECT_EQ(o[5].value, FigValue::unsigned_integer(129));
  }
  {
    // Budget: 1 for the root, 1 for its entry, 10 elements, 10 structs and
    // their 20 entries.
    Bytes b{4, 10};
    for (int i = 0; i < 10; ++i) b.insert(b.end(), {0, 0});
    b.push_back(0);
    EXPECT_TRUE(decode(schema, b, 42).has_value());
    EXPECT_EQ(decode(schema, b, 41).error(), "message: too many values");
  }
  {
    // A byte array costs one unit whatever its length (and its entry one).
    Bytes b{6};
    write_varuint(b, 100'000);
    b.resize(b.size() + 100'000, 7);
    b.push_back(0);
    auto v = decode(schema, b, 3);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(std::get<FigBytes>(v->as_object()->front().value.kind).size(), 100'000u);
    EXPECT_EQ(decode(schema, b, 2).error(), "message: too many values");
    // 10 ints cost 10.
    Bytes ints{5, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(decode(schema, ints, 12).has_value());
    EXPECT_EQ(decode(schema, ints, 11).error(), "message: too many values");
  }
}

// A message whose long arrays are decoded in parts side by side gives what
// a plain decode gives: the same value, or the same error at the same
// budget, and the reader at the same place with the same budget left,
// whatever the parts' size, for sound, cut, damaged, too deep and too
// costly messages. A sound message's arrays are indeed decoded in parts.
TEST(FigCodec, DecodingInPartsGivesThePlainDecode) {
  const FigSchema schema = parse(
      "enum K A=0 B=1\n"
      "struct V float x, float y\n"
      "message Node uint id=1, string name=2, K kind=3, V[] pts=4, byte[] raw=5, Node child=6, int64 big=7\n"
      "message Message Node[] nodes=1, string tail=2, Node[] more=3, bool flag=4\n");
  // Node `i`, with `depth` children below it and, when `bad`, a field the
  // definition does not have.
  const auto node = [](Bytes& b, std::uint32_t i, int depth, bool bad) {
    const auto one = [&b](std::uint32_t id, int below, bool wrong, const auto& self) -> void {
      b.push_back(1);
      write_varuint(b, id);
      b.push_back(2);
      write_fig_text(b, "node " + std::to_string(id));
      b.push_back(3);
      write_varuint(b, id % 3);
      b.push_back(4);
      write_varuint(b, id % 4);
      for (std::uint32_t k = 0; k < id % 4; ++k) {
        write_fig_float(b, k == 0 ? 0.0f : 1.5f * static_cast<float>(id));
        write_fig_float(b, -2.0f);
      }
      b.push_back(5);
      write_varuint(b, id % 5);
      for (std::uint32_t k = 0; k < id % 5; ++k) b.push_back(static_cast<std::uint8_t>(k));
      if (below > 0) {
        b.push_back(6);
        self(id + 1000, below - 1, false, self);
      }
      if (wrong) b.push_back(9);
      b.push_back(7);
      write_varint64(b, -static_cast<std::int64_t>(id) * 1'000'000'007);
      b.push_back(0);
    };
    one(i, depth, bad, one);
  };
  struct Shape {
    std::uint32_t bad = UINT32_MAX;   // the node with a field too many
    std::uint32_t deep = UINT32_MAX;  // the node with children past the depth limit
    std::uint32_t claimed = 0;        // more nodes than follow
  };
  const auto message = [&](Shape shape) {
    Bytes b{1};
    constexpr std::uint32_t kNodes = 60;
    write_varuint(b, kNodes + shape.claimed);
    for (std::uint32_t i = 0; i < kNodes; ++i)
      node(b, i, i == shape.deep ? 70 : static_cast<int>(i % 3), i == shape.bad);
    b.push_back(2);
    write_fig_text(b, "tail");
    b.push_back(3);
    write_varuint(b, 7);
    for (std::uint32_t i = 0; i < 7; ++i) node(b, 100 + i, 1, false);
    b.insert(b.end(), {4, 1, 0});
    return b;
  };
  const Bytes sound = message({});
  std::vector<std::pair<std::string, Bytes>> cases = {
      {"sound", sound},
      {"a field too many", message({.bad = 31})},
      {"nested too deeply", message({.deep = 44})},
      {"more nodes claimed than follow", message({.claimed = 3})},
  };
  for (std::size_t cut = 0; cut < sound.size(); cut += 13)
    cases.emplace_back("cut at " + std::to_string(cut), Bytes(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(cut)));
  for (std::size_t at = 5; at < sound.size(); at += 97) {
    Bytes damaged = sound;
    damaged[at] = 0xFF;
    cases.emplace_back("0xFF at " + std::to_string(at), std::move(damaged));
  }
  const std::size_t root = *find_fig_definition(schema, "Message");
  FigReader whole{.bytes = sound, .schema = &schema};
  ASSERT_TRUE(decode_fig_message(whole, root, 0).has_value());
  const std::uint64_t spent = kFigValueBudget - whole.budget;
  for (const auto& [what, bytes] : cases) {
    for (const std::uint64_t budget : {kFigValueBudget, spent, spent - 1, spent / 2, std::uint64_t{70}}) {
      FigReader plain{.bytes = bytes, .schema = &schema, .budget = budget};
      const auto expected = decode_fig_message(plain, root, 0);
      for (const std::size_t part : {std::size_t{1}, std::size_t{40}, std::size_t{300}, kFigMessagePartBytes}) {
        const std::string where = what + ", budget " + std::to_string(budget) + ", part " + std::to_string(part);
        FigReader parted{.bytes = bytes, .schema = &schema, .budget = budget};
        const auto got = decode_fig_message_in_parts(parted, root, part);
        ASSERT_EQ(got.has_value(), expected.has_value()) << where;
        if (expected) {
          EXPECT_TRUE(*got == *expected) << where;
        } else {
          EXPECT_EQ(got.error(), expected.error()) << where;
        }
        EXPECT_EQ(parted.pos, plain.pos) << where;
        EXPECT_EQ(parted.budget, plain.budget) << where;
        if (what == "sound" && budget >= spent && part <= 40) {
          EXPECT_EQ(parted.arrays_in_parts, 2u) << where;
        }
      }
    }
  }
}

// A message let go is an empty value, its long lists freed in parts and
// its short ones and other fields with it (the leak checker sees the rest).
TEST(FigCodec, AMessageLetGoIsEmpty) {
  for (const std::size_t n : {std::size_t{0}, std::size_t{10}, std::size_t{5000}}) {
    FigArray nodes;
    for (std::size_t i = 0; i < n; ++i)
      nodes.push_back(FigValue::object().add("name", FigValue::text(std::string(40, 'n'))).add("id", FigValue::unsigned_integer(i)));
    FigValue message = FigValue::object()
                           .add("nodeChanges", FigValue::array(std::move(nodes)))
                           .add("blobs", FigValue::array({FigValue::bytes(FigBytes(100, 1))}))
                           .add("sessionID", FigValue::unsigned_integer(3));
    release_fig_message(message);
    EXPECT_TRUE(message == FigValue()) << n;
  }
  FigValue text = FigValue::text(std::string(100, 't'));
  release_fig_message(text);
  EXPECT_TRUE(text == FigValue());
}

// A scalar field costs nothing to read but takes an entry of its own: a
// message of nothing but bools, or a wide struct of them, must run out of
// budget like any array does, or a small file decodes to gigabytes.
TEST(FigCodec, EveryEntryIsPaidFor) {
  const FigSchema schema = parse(
      "struct Wide bool a, bool b, bool c, bool d\n"
      "message Message bool a=1, Wide[] w=2\n");
  const auto bools = [](int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) b.insert(b.end(), {1, 1});
    b.push_back(0);
    return b;
  };
  // The root and 999 entries.
  auto fits = decode(schema, bools(999), 1000);
  ASSERT_TRUE(fits.has_value());
  EXPECT_EQ(fits->as_object()->size(), 999u);
  EXPECT_EQ(decode(schema, bools(1000), 1000).error(), "message: too many values");
  // Two structs: the entry, 2 elements, 2 structs and their 8 entries.
  const Bytes wide{2, 2, 1, 0, 1, 0, 0, 1, 0, 1, 0};
  EXPECT_TRUE(decode(schema, wide, 14).has_value());
  EXPECT_EQ(decode(schema, wide, 13).error(), "message: too many values");
}

// Fields are found by number through a table; the first field of a number
// is the one found, whatever the order the schema lists numbers in.
// Of two fields with one number the first is found, both where the
// numbers are looked up in order (10,000 fields, the last numbered 20,000)
// and where they are looked up by slot (1,000, the last 2,000).
TEST(FigCodec, FieldsAreFoundByNumberInAWideDefinition) {
  for (const std::uint32_t n : {10'000u, 1'000u}) {
    std::string text = "message Message";
    for (std::uint32_t i = 0; i < n; ++i) text += " uint f" + std::to_string(i) + "=" + std::to_string(n - i) + ",";
    text += " string again=" + std::to_string(n / 2) + ", string last=" + std::to_string(2 * n) + "\n";
    const FigSchema schema = parse(text);
    Bytes b;
    for (std::uint32_t number : {1u, n, n / 2, 2 * n}) {
      write_varuint(b, number);
      if (number == 2 * n) {
        b.insert(b.end(), {'z', 0});
      } else {
        write_varuint(b, number);
      }
    }
    b.push_back(0);
    auto v = decode(schema, b);
    ASSERT_TRUE(v.has_value()) << v.error();
    const FigObject& o = *v->as_object();
    ASSERT_EQ(o.size(), 4u);
    EXPECT_EQ(o[0].name, "f" + std::to_string(n - 1));
    EXPECT_EQ(o[0].value, FigValue::unsigned_integer(1));
    EXPECT_EQ(o[1].name, "f0");
    EXPECT_EQ(o[2].name, "f" + std::to_string(n / 2));
    EXPECT_EQ(o[2].value, FigValue::unsigned_integer(n / 2));
    EXPECT_EQ(o[3].name, "last");
    EXPECT_EQ(o[3].value, FigValue::text("z"));
    for (const std::uint32_t missing : {n + 1, 2 * n + 1, 0x7FFF'FFFFu}) {
      Bytes unknown;
      write_varuint(unknown, missing);
      unknown.push_back(0);
      EXPECT_EQ(decode(schema, unknown).error(), "message: Message has no field " + std::to_string(missing));
    }
  }
}

TEST(FigCodec, MessageFailuresEachHaveTheirText) {
  const FigSchema schema = parse(
      "enum E A=0\n"
      "struct P float x\n"
      "message Message string s=1, int[] is=2, P p=3, E e=4\n");
  Bytes long_array{2};
  write_varuint(long_array, 1000);
  long_array.resize(long_array.size() + 999, 0);
  const std::pair<Bytes, std::string> cases[] = {
      {{7, 0}, "message: Message has no field 7"},
      {{1, 'A', 0}, "unexpected end of data"},
      {{1, 'A'}, "unterminated string"},
      {long_array, "message: array longer than the data"},
      {{3, 0x7F}, "unexpected end of data"},
      {{}, "unexpected end of data"},
  };
  for (const auto& [bytes, text] : cases) {
    auto v = decode(schema, bytes);
    ASSERT_FALSE(v.has_value()) << text;
    EXPECT_EQ(v.error(), text);
  }
  // An enum's item used as a field, and a definition outside the schema.
  FigReader r{.bytes = Bytes{0}, .schema = &schema};
  EXPECT_EQ(decode_fig_field(r, schema[0].fields[0], 0).error(), "message: untyped field");
  EXPECT_EQ(decode_fig_message(r, 99, 0).error(), "message: missing definition");
}

// Hands the bytes out `step` at a time beyond what is asked for, each
// window a fresh copy: a value left pointing into an earlier window reads
// freed memory, which the sanitizers catch.
class Trickle final : public FigSource {
 public:
  Trickle(const Bytes& all, std::size_t step) : all_(all), step_(step) {}
  void more(FigReader& reader, std::size_t n) override {
    const std::size_t from = start_ + reader.pos;
    const std::size_t to = std::min(all_.size(), std::max(from + n, start_ + window_->size() + step_));
    window_ = std::make_unique<Bytes>(all_.begin() + static_cast<std::ptrdiff_t>(from),
                                      all_.begin() + static_cast<std::ptrdiff_t>(to));
    start_ = from;
    reader.pos = 0;
    reader.bytes = *window_;
  }

 private:
  const Bytes& all_;
  std::size_t step_;
  std::size_t start_ = 0;
  std::unique_ptr<Bytes> window_ = std::make_unique<Bytes>();
};

// Bytes that come in pieces decode to what the same bytes whole decode to,
// value or error, wherever the pieces are cut: every prefix of a message
// using each primitive, lossy text and long arrays, a piece at a time.
TEST(FigCodec, BytesInPiecesDecodeAsTheWholeBytes) {
  const FigSchema schema = parse(
      "enum E A=0 B=1\n"
      "struct P float x, float y\n"
      "message Inner string t=1, byte[] raw=2\n"
      "message Message string s=1, int i=2, E e=3, P[] ps=4, int64[] is=5, byte[] raw=6, bool b=7, uint64 u=8, "
      "Inner inner=9, Inner[] inners=10\n");
  FigValue inner = FigValue::object();
  inner.add("t", FigValue::text(std::string(300, 'w'))).add("raw", FigValue::bytes(FigBytes(700, 3)));
  FigValue v = FigValue::object();
  v.add("s", FigValue::text("héllo"))
      .add("i", FigValue::integer(-70'000))
      .add("e", FigValue::enumeration("B"))
      .add("ps", FigValue::array({FigValue::object().add("x", FigValue::raw_float(1.5f)).add("y", FigValue::raw_float(0.f)),
                                  FigValue::object().add("x", FigValue::raw_float(0.f)).add("y", FigValue::raw_float(-2.f))}))
      .add("is", FigValue::array({FigValue::integer(1), FigValue::integer(-5'000'000'000), FigValue::integer(300)}))
      .add("raw", FigValue::bytes(FigBytes(1000, 9)))
      .add("b", FigValue::boolean(true))
      .add("u", FigValue::unsigned_integer(~std::uint64_t{0}))
      .add("inner", inner)
      .add("inners", FigValue::array({inner, inner}));
  FigBytes encoded;
  ASSERT_TRUE(encode_definition(schema, 3, v, encoded, 0).has_value());
  Bytes whole(encoded.begin(), encoded.end());
  // A text with a broken sequence, read with U+FFFD, before the end.
  whole.insert(whole.end() - 1, {1, 'a', 0xC3, 'b', 0});
  // A count past the data: the array and the byte array.
  Bytes long_array{5};
  write_varuint(long_array, 20);
  long_array.insert(long_array.end(), 19, 2);
  Bytes long_raw{6};
  write_varuint(long_raw, 20);
  long_raw.insert(long_raw.end(), 19, 2);

  std::vector<Bytes> inputs = {long_array, long_raw};
  for (std::size_t cut = 0; cut <= whole.size(); ++cut)
    inputs.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
  const std::size_t root = *find_fig_definition(schema, "Message");
  for (std::size_t step : {1u, 2u, 7u, 512u}) {
    for (const Bytes& input : inputs) {
      const auto expected = decode(schema, input);
      Trickle source(input, step);
      FigReader r{.schema = &schema, .source = &source};
      const auto got = decode_fig_message(r, root, 0);
      ASSERT_EQ(got.has_value(), expected.has_value()) << "step " << step << ", " << input.size() << " bytes";
      if (expected) {
        EXPECT_EQ(*got, *expected) << "step " << step << ", " << input.size() << " bytes";
      } else {
        EXPECT_EQ(got.error(), expected.error()) << "step " << step << ", " << input.size() << " bytes";
      }
    }
  }
  // The whole message is among them, with its lossy text.
  auto back = decode(schema, whole);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->as_object()->back().value, FigValue::text("a\uFFFDb"));
}

TEST(FigCodec, NestingStopsBelowSixtyFourLevels) {
  const FigSchema schema = parse("message Message Message inner=1\n");
  const auto nested = [](int levels) {
    Bytes b;
    for (int i = 0; i < levels; ++i) b.push_back(1);
    for (int i = 0; i <= levels; ++i) b.push_back(0);
    return b;
  };
  EXPECT_TRUE(decode(schema, nested(64)).has_value());
  EXPECT_EQ(decode(schema, nested(65)).error(), "message: nested too deeply");
}

TEST(FigCodec, TheWritersMessagesReadBack) {
  const FigSchema schema = parse(
      "enum E A=0 B=7\n"
      "struct P float x, float y\n"
      "message Message string s=1, int64 big=2, P[] ps=3, E e=4, byte[] raw=5\n");
  FigValue v = FigValue::object();
  v.add("s", FigValue::text("héllo"))
      .add("big", FigValue::integer(-1'234'567'890'123))
      .add("ps", FigValue::array({FigValue::object().add("x", FigValue::raw_float(1.5f)).add("y", FigValue::raw_float(-2.f))}))
      .add("e", FigValue::enumeration("B"))
      .add("raw", FigValue::bytes({1, 2, 3}));
  FigBytes out;
  ASSERT_TRUE(encode_definition(schema, 2, v, out, 0).has_value());
  auto back = decode(schema, Bytes(out.begin(), out.end()));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, v) << fig_debug_text(*back);
}

}  // namespace
}  // namespace sketvane::format
