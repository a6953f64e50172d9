/*
 * Pins the JSON text of vector networks, vertices, segments and regions in both directions.
 * Written forms are compared character by character, and reading runs through the `Value`,
 * `Content` and `Text` routes, which must agree on the result. Refused input is checked by its
 * exact message, and random networks must survive a round trip. Reading does not tie an index to
 * an existing vertex or segment, so the inputs are free to use indices that point nowhere.
 */
#include "doc/vector/vector_network_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using form_test::Via;
using form_test::file_text;
using form_test::read_error;
using form_test::read_ok;
using form_test::value_text;

// The defaults equal what the reader fills in for fields left out, so `vertex(3, 4)` can be
// compared directly with the vertex read from `[3,4]`.
Vertex vertex(double x, double y, double radius = 0, std::optional<HandleMirror> mirror = std::nullopt,
              std::optional<StrokeCap> cap = std::nullopt, std::optional<StrokeJoin> join = std::nullopt) {
  Vertex v;
  v.x = x;
  v.y = y;
  v.radius = radius;
  v.mirror = mirror;
  v.cap = cap;
  v.join = join;
  return v;
}

TEST(VectorNetworkJson, WritesTheDocumentedText) {
  VectorNetwork net;
  net.vertices = {vertex(0, 0), vertex(10, 0, 0, HandleMirror::Angle, StrokeCap::Round)};
  net.segments = {Segment{0, 1, {}, {}}};
  // File text keeps a fixed field order and leaves out options that are unset, so the first vertex
  // ends after `radius`. An empty `regions` is still written, and so are zero handles.
  EXPECT_EQ(file_text(net),
            R"({"vertices":[{"x":0.0,"y":0.0,"radius":0.0},{"x":10.0,"y":0.0,"radius":0.0,"mirror":"angle",)"
            R"("cap":"round"}],"segments":[{"a":0,"b":1,"ta":[0.0,0.0],"tb":[0.0,0.0]}],"regions":[]})");
  // The value form orders keys alphabetically at each level: `regions` comes before `vertices`,
  // and `cap` before `mirror` and `x`. Only the order differs from the file text above.
  EXPECT_EQ(value_text(net),
            R"({"regions":[],"segments":[{"a":0,"b":1,"ta":[0.0,0.0],"tb":[0.0,0.0]}],"vertices":[)"
            R"({"radius":0.0,"x":0.0,"y":0.0},{"cap":"round","mirror":"angle","radius":0.0,"x":10.0,"y":0.0}]})");
  // An empty loop stays in place as `[]`; dropping it would change the region on the way back.
  EXPECT_EQ(file_text(Region{{{0, 1, 2}, {}}, Winding::EvenOdd}), R"({"loops":[[0,1,2],[]],"winding":"evenOdd"})");
  Vertex joined = vertex(1, 2);
  joined.join = StrokeJoin::Bevel;
  joined.mirror = HandleMirror::None;
  // `HandleMirror::None` is a set option and is written as `"none"`, while the unset `cap` between
  // it and `join` leaves no trace.
  EXPECT_EQ(file_text(joined), R"({"x":1.0,"y":2.0,"radius":0.0,"mirror":"none","join":"bevel"})");
}

TEST(VectorNetworkJson, ReadsObjectsAndArrays) {
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    // `regions` may be missing when reading and then becomes empty, although writing puts it back,
    // as the file text two checks below shows.
    EXPECT_EQ(read_ok<VectorNetwork>(via, R"({"vertices":[],"segments":[]})"), VectorNetwork{});
    // A record may also be an array of its fields in order. A short array is accepted when the
    // fields cut off have defaults, here `regions`.
    EXPECT_EQ(read_ok<VectorNetwork>(via, "[[],[]]"), VectorNetwork{});
    EXPECT_EQ(file_text(read_ok<VectorNetwork>(via, R"({"vertices":[],"segments":[]})")),
              R"({"vertices":[],"segments":[],"regions":[]})");
    // One input covers several liberties at once: an unknown key with nested content is skipped,
    // keys come in any order, `[0,1,[1,2]]` leaves `tb` at zero, a null option reads as unset, and
    // `{"round":null}` is the map spelling of the variant `"round"`.
    auto net = read_ok<VectorNetwork>(
        via, R"({"note":{"deep":[1]},"regions":[{"loops":[[0]]}],"segments":[[0,1,[1,2]]],"vertices":[[3,4],)"
             R"({"x":1,"y":2,"mirror":null,"cap":"round","join":{"round":null}}]})");
    ASSERT_EQ(net.vertices.size(), 2u);
    EXPECT_EQ(net.vertices[0], vertex(3, 4));
    EXPECT_EQ(net.vertices[1], vertex(1, 2, 0, std::nullopt, StrokeCap::Round, StrokeJoin::Round));
    EXPECT_EQ(net.segments, (std::vector<Segment>{{0, 1, {1, 2}, {0, 0}}}));
    EXPECT_EQ(net.regions, (std::vector<Region>{{{{0}}, Winding::NonZero}}));
    // "none" is a mirroring of its own, distinct from no setting.
    EXPECT_EQ(read_ok<Vertex>(via, R"({"x":0,"y":0,"mirror":"none"})").mirror, HandleMirror::None);
    EXPECT_EQ(read_ok<Vertex>(via, R"({"x":0,"y":0,"mirror":null})").mirror, std::nullopt);
    EXPECT_EQ(read_ok<Vertex>(via, R"([1,2,3,"angleAndLength","square","miter"])"),
              vertex(1, 2, 3, HandleMirror::AngleAndLength, StrokeCap::Square, StrokeJoin::Miter));
    EXPECT_EQ(read_ok<Segment>(via, R"({"a":0,"b":1})"), (Segment{0, 1, {0, 0}, {0, 0}}));
    // The outer brackets are the region, the next ones its list of loops and the inner ones a
    // single loop; the missing winding becomes `NonZero`.
    EXPECT_EQ(read_ok<Region>(via, "[[[0,1,2]]]"), (Region{{{0, 1, 2}}, Winding::NonZero}));
    // Indices are kept as they stand.
    EXPECT_EQ(read_ok<Segment>(via, "[7,18446744073709551615]").b, 18446744073709551615ull);
  }
}

TEST(VectorNetworkJson, RefusesBadValuesWithExactErrors) {
  struct Case {
    // A plain function pointer lets one table hold cases for four record types, each entry naming
    // its own `read_error` instantiation.
    std::string (*read)(Via, std::string_view);
    std::string_view input;
    std::string value_expected;
    // Filled only where the two routes word the error differently, as with too many array
    // elements: "expected fewer elements in array" against "expected 3 elements in sequence".
    std::string content_expected;  // empty: the same
  };
  const std::vector<Case> cases = {
      {read_error<VectorNetwork>, R"({"vertices":[]})", "missing field `segments`", ""},
      {read_error<VectorNetwork>, R"({})", "missing field `vertices`", ""},
      {read_error<VectorNetwork>, "[[]]", "invalid length 1, expected struct VectorNetwork with 3 elements", ""},
      {read_error<VectorNetwork>, "[]", "invalid length 0, expected struct VectorNetwork with 3 elements", ""},
      {read_error<VectorNetwork>, "[[],[],[],[]]", "invalid length 4, expected fewer elements in array",
       "invalid length 4, expected 3 elements in sequence"},
      {read_error<VectorNetwork>, "7", "invalid type: integer `7`, expected struct VectorNetwork", ""},
      {read_error<VectorNetwork>, R"({"vertices":{},"segments":[]})", "invalid type: map, expected a sequence", ""},
      {read_error<Vertex>, R"({"y":2})", "missing field `x`", ""},
      {read_error<Vertex>, R"({})", "missing field `x`", ""},
      {read_error<Vertex>, R"({"x":1})", "missing field `y`", ""},
      {read_error<Vertex>, "[1]", "invalid length 1, expected struct Vertex with 6 elements", ""},
      {read_error<Vertex>, R"([1,2,0,null,null,null,7])", "invalid length 7, expected fewer elements in array",
       "invalid length 7, expected 6 elements in sequence"},
      {read_error<Vertex>, R"({"x":"1","y":2})", "invalid type: string \"1\", expected f64", ""},
      {read_error<Vertex>, R"({"x":1,"y":2,"radius":null})", "invalid type: null, expected f64", ""},
      {read_error<Vertex>, R"({"x":1,"y":2,"mirror":"mirror"})",
       "unknown variant `mirror`, expected one of `none`, `angle`, `angleAndLength`", ""},
      {read_error<Vertex>, R"({"x":1,"y":2,"cap":true})", "invalid type: boolean `true`, expected string or map",
       ""},
      {read_error<Segment>, R"({"a":-1,"b":0})", "invalid value: integer `-1`, expected u64", ""},
      {read_error<Segment>, R"({"a":1.0,"b":0})", "invalid type: floating point `1.0`, expected u64", ""},
      {read_error<Segment>, R"({"a":0})", "missing field `b`", ""},
      {read_error<Segment>, R"({"a":0,"b":1,"ta":[1,2,3]})", "invalid length 3, expected fewer elements in array",
       "invalid length 3, expected 2 elements in sequence"},
      {read_error<Segment>, R"({"a":0,"b":1,"ta":[1]})", "invalid length 1, expected a tuple of size 2", ""},
      {read_error<Segment>, R"({"a":0,"b":1,"tb":{"x":1,"y":2}})", "invalid type: map, expected a tuple of size 2",
       ""},
      {read_error<Segment>, "[0]", "invalid length 1, expected struct Segment with 4 elements", ""},
      {read_error<Region>, R"({"winding":"evenOdd"})", "missing field `loops`", ""},
      {read_error<Region>, R"({"loops":[[0]],"winding":"evenodd"})",
       "unknown variant `evenodd`, expected `nonZero` or `evenOdd`", ""},
      {read_error<Region>, R"({"loops":[[-1]]})", "invalid value: integer `-1`, expected u64", ""},
      {read_error<Region>, R"({"loops":[0]})", "invalid type: integer `0`, expected a sequence", ""},
      {read_error<Region>, "[]", "invalid length 0, expected struct Region with 2 elements", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(Via::Value, c.input), c.value_expected) << c.input;
    EXPECT_EQ(c.read(Via::Content, c.input), c.content_expected.empty() ? c.value_expected : c.content_expected)
        << c.input;
  }
  // A repeated key is checked from text, where the message also carries a position. Column 10 is
  // the closing quote of the second `"x"`: `{"x":1,` takes seven characters and the key three
  // more.
  EXPECT_EQ(read_error<Vertex>(Via::Text, R"({"x":1,"x":2,"y":0})"), "duplicate field `x` at line 1 column 10");
}

TEST(VectorNetworkJson, DeepNestingIsAnErrorNotACrash) {
  // 5000 opening brackets with as many closing ones form well-formed JSON, so depth is the sole
  // reason for refusal.
  std::string deep(5000, '[');
  deep += std::string(5000, ']');
  std::string text = R"({"vertices":[],"segments":[],"regions":[{"loops":)" + deep + "}]}";
  for (Via via : {Via::Content, Via::Text}) {
    EXPECT_NE(read_error<VectorNetwork>(via, text).find("recursion limit exceeded"), std::string::npos);
  }
  // An unknown key may hold anything up to the nesting limit; past it the
  // text is refused before any record is read.
  EXPECT_NE(read_error<Vertex>(Via::Text, R"({"x":1,"y":2,"note":)" + deep + "}").find("recursion limit exceeded"),
            std::string::npos);
  // Built in memory, a too-deep loop list is refused by its shape.
  base::json::Value v = base::json::Array{};
  // Each pass wraps the previous value once more, so the initial empty array ends up inside 300
  // others.
  for (int i = 0; i < 300; ++i) v = base::json::Value(base::json::Array{std::move(v)});
  base::json::Object region{{"loops", std::move(v)}};
  auto r = base::json::from_value<Region>(base::json::Value(std::move(region)));
  ASSERT_FALSE(r.has_value());
  // `loops` is a list of lists of indices, so decoding goes two levels down and meets a third
  // array where a number belongs. It stops there, however deep the rest goes.
  EXPECT_EQ(r.error().message, "invalid type: sequence, expected u64");
}

TEST(VectorNetworkJson, RandomNetworksRoundTrip) {
  form_test::Rand r(5);
  for (int i = 0; i < 200; ++i) {
    VectorNetwork net;
    // The count is drawn once, in the loop's initializer, and then runs down; a draw of zero
    // leaves the list empty.
    for (int k = r.below(5); k > 0; --k) {
      Vertex v = vertex(r.f64(), r.f64(), r.f64());
      // The bound given to `pick` is the number of values of the enumeration, here `none`, `angle`
      // and `angleAndLength`. It has to follow when an enumerator is added, or the new one is not
      // exercised.
      if (r.flip()) v.mirror = r.pick<HandleMirror>(3);
      if (r.flip()) v.cap = r.pick<StrokeCap>(8);
      if (r.flip()) v.join = r.pick<StrokeJoin>(3);
      net.vertices.push_back(v);
    }
    for (int k = r.below(5); k > 0; --k) {
      // Ends are arbitrary 64-bit numbers, mostly far beyond the few vertices made above. They
      // must come back exactly, which a detour through a double would not manage above 2^53.
      net.segments.push_back({r.u64(), r.u64(), {r.f64(), r.f64()}, {r.f64(), r.f64()}});
    }
    for (int k = r.below(3); k > 0; --k) {
      Region region;
      region.winding = r.pick<Winding>(2);
      for (int l = r.below(3); l > 0; --l) {
        std::vector<std::uint64_t> loop;
        for (int m = r.below(4); m > 0; --m) loop.push_back(r.u64());
        region.loops.push_back(loop);
      }
      net.regions.push_back(region);
    }
    form_test::expect_round_trip(net);
  }
}

}  // namespace
}  // namespace sketvane::doc
