#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/parts.hpp"
#include "base/json/reader.hpp"
#include "doc/tree/layer_reader_p.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::doc {
namespace {

namespace j = base::json;

// A layer's text as a padded window holds it: the zero and the rest of the
// padding after it.
std::string padded(std::string_view text) { return std::string(text) + std::string(j::kPrefixPadding, '\0'); }

struct Read {
  Node node;
  std::size_t used = 0;
};

// The layer read from its text, or none where the reader gives up.
std::optional<Read> read_direct(std::string_view text, const RepeatedFields& repeats) {
  const std::string window = padded(text);
  Read r;
  const auto used = read_layer_text(std::string_view(window.data(), text.size()), r.node, repeats);
  if (!used) return std::nullopt;
  r.used = *used;
  return r;
}

// The plain reference: the text parsed to a tree, then the record read from
// it, as the document reader reads a layer two levels down; none when
// either refuses the text.
std::optional<Read> read_parsed(std::string_view text, RepeatedFields& repeats) {
  Read r;
  auto content = j::parse_content_prefix(text, 2, r.used);
  if (!content) return std::nullopt;
  j::ReadContext ctx;
  ctx.from_text = true;
  ctx.depth = j::kDepthBudget - 2;
  if (!read_layer_in_place(*content, text, r.node, ctx, repeats)) return std::nullopt;
  return r;
}

// Whatever the text reader reads, the reference reads to the same record
// and the same length; what it gives up on, the reference may read or not.
void expect_same_or_given_up(std::string_view text, RepeatedFields& repeats) {
  SCOPED_TRACE(std::string(text.substr(0, 200)));
  const auto direct = read_direct(text, repeats);
  if (!direct) return;
  const auto parsed = read_parsed(text, repeats);
  ASSERT_TRUE(parsed.has_value()) << "read a text the reference refuses";
  EXPECT_EQ(direct->used, parsed->used);
  EXPECT_TRUE(direct->node == parsed->node);
}

const std::string kRect =
    R"({"id":5003,"name":"Rect","type":"rectangle","parent":5002,"blend":"normal",)"
    R"("transform":[1.0,0.0,0.0,1.0,1.0,0.0],"width":10.0,"height":10.0,)"
    R"("fills":[{"type":"solid","color":{"r":0.8509804,"g":0.8509804,"b":0.8509804,"a":1.0},)"
    R"("opacity":1.0,"visible":true,"blend":"normal"}]})";

// The numbers, strings and literals a layer's scalars take, each read as
// the reference reads it or left to it: integers and decimals at the
// limits of what is read here, the forms JSON refuses, escapes, UTF-8 good
// and bad, and values the fields refuse.
TEST(LayerTextReader, ScalarsReadAsTheTreeReadsThem) {
  struct Case {
    std::string field;  // "key":value, put in a plain frame
    bool read;          // whether the text reader reads it
  };
  const std::vector<Case> cases = {
      {R"("width":10.0)", true},
      {R"("width":10)", true},
      {R"("width":-0)", true},
      {R"("width":-0.0)", true},
      {R"("width":0.1)", true},
      {R"("width":-2.5)", true},
      {R"("width":1234567890.123456789)", true},
      {R"("width":9007199254740993.0)", true},
      {R"("width":0.30000000000000004)", true},
      {R"("width":1234567890123456789)", true},
      {R"("width":12345678901234567890)", false},
      {R"("width":1.2345678901234567890)", false},
      {R"("width":1e3)", false},
      {R"("width":1.5E-3)", false},
      {R"("width":01)", false},
      {R"("width":1.)", false},
      {R"("width":.5)", false},
      {R"("width":-)", false},
      {R"("width":+1)", false},
      {R"("width":"1")", false},
      {R"("width":null)", false},
      {R"("parent":7)", true},
      {R"("parent":null)", true},
      {R"("parent":-7)", false},
      {R"("parent":7.5)", false},
      {R"("parent":18446744073709551615)", false},
      {R"("opacity":0.5)", true},
      {R"("opacity":1e40)", false},
      {R"("opacity":340282356779733661637539395458142568448.0)", false},
      {R"("visible":false)", true},
      {R"("visible":true)", true},
      {R"("visible":fals)", false},
      {R"("visible":nul)", false},
      {R"("locked":1)", false},
      {R"("blend":"multiply")", true},
      {R"("blend":"nope")", false},
      {R"("children":[])", true},
      {R"("children":[1,2,3])", true},
      {R"("children":[1,"2"])", false},
      {R"("children":[1,])", false},
      {R"("children":[[1]])", false},
      {R"("transform":[1.0,0.0,0.0,1.0,5.0,-3.25])", true},
      {R"("transform":[1,0,0,1,5,3])", true},
      {R"("transform":[1.0,0.0,0.0,1.0,5.0])", false},
      {R"("transform":[1.0,0.0,0.0,1.0,5.0,0.0,0.0])", false},
      {R"("transform":[1.0,0.0,0.0,1.0,5.0,"x"])", false},
      {R"("name":"Rect \u00e9")", false},
      {R"("name":"Rect \"q\"")", false},
      {"\"name\":\"Rect \xc3\xa9\"", true},
      {"\"name\":\"Rect \xe2\x82\xac \xf0\x9f\x98\x80\"", true},
      {"\"name\":\"Rect \xc3\"", false},
      {"\"name\":\"Rect \xff\"", false},
      {"\"name\":\"Rect \xed\xa0\x80\"", false},
      {"\"name\":\"tab\there\"", false},
      {R"("name":"A name long enough not to be stored inline")", true},
      {R"("name":7)", false},
      {R"("effects":[])", true},
      {R"("effects":[{}])", false},
      {R"("guides":[])", false},
      {R"("constraints":{})", false},
      {R"("zz":1)", false},
      {R"("type":"group")", true},
      {R"("type":"page")", false},
      {R"("type":"nope")", false},
      {R"("type":1)", false},
  };
  for (const Case& c : cases) {
    // The field in a plain frame, in place of the frame's own where it has
    // one.
    std::vector<std::pair<std::string, std::string>> fields = {
        {"id", "1"}, {"name", R"("F")"}, {"type", R"("frame")"}, {"width", "1.0"}, {"height", "2.0"}};
    const std::size_t colon = c.field.find(':');
    const std::string key = c.field.substr(1, colon - 2);
    const std::string value = c.field.substr(colon + 1);
    bool replaced = false;
    for (auto& [k, v] : fields) {
      if (k == key) v = value, replaced = true;
    }
    if (!replaced) fields.insert(fields.begin() + 3, {key, value});
    std::string text = "{";
    for (const auto& [k, v] : fields) text += (text.size() > 1 ? ",\"" : "\"") + k + "\":" + v;
    text += "}";
    SCOPED_TRACE(text);
    RepeatedFields repeats;
    EXPECT_EQ(read_direct(text, repeats).has_value(), c.read);
    expect_same_or_given_up(text, repeats);
  }
}

// Whole layers: a written rectangle reads once the layer before has left
// its paints to repeat, and as the reference reads it; kinds with keys of
// their own, paints not seen before, space between tokens and missing
// fields are left to the reference.
TEST(LayerTextReader, LayersReadAsTheTreeReadsThem) {
  RepeatedFields repeats;
  EXPECT_FALSE(read_direct(kRect, repeats).has_value()) << "its paints are new";
  ASSERT_TRUE(read_parsed(kRect, repeats).has_value());
  const auto direct = read_direct(kRect, repeats);
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(direct->used, kRect.size());
  EXPECT_EQ(direct->node.name, "Rect");
  EXPECT_EQ(direct->node.transform.e, 1.0);
  expect_same_or_given_up(kRect, repeats);
  // What follows a layer is not looked at, and the record its paints were
  // kept from is the one each layer takes.
  ASSERT_TRUE(read_direct(kRect + "tail", repeats).has_value());
  const auto again = read_direct(kRect, repeats);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->node.fills.same_record(direct->node.fills));

  const std::vector<std::string> left = {
      R"({"id":1,"name":"P","type":"page","width":1.0,"height":1.0})",
      R"({"id":1,"name":"T","type":"text","width":1.0,"height":1.0})",
      R"({"id":1,"name":"F","type":"frame","width":1.0,"height":1.0,"fills":[]})",
      R"({"id":1, "name":"F","type":"frame","width":1.0,"height":1.0})",
      R"({"id":1,"name":"F","type":"frame","width":1.0})",
      R"({"id":1,"name":"F","width":1.0,"height":1.0})",
      R"({"id":1,"name":"F","type":"frame","width":1.0,"height":1.0,"guides":[]})",
      R"({"id":1,"id":1,"name":"F","type":"frame","width":1.0,"height":1.0})",
      R"({"id":1,"name":"F","type":"frame","type":"frame","width":1.0,"height":1.0})",
      R"({"i\u0064":1,"name":"F","type":"frame","width":1.0,"height":1.0})",
      R"({"id":1,"name":"F","type":"frame","width":1.0,"height":1.0,})",
      R"({"id":1,"name":"F","type":"frame","width":1.0,"height":1.0)",
      R"({})",
  };
  for (const std::string& text : left) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_direct(text, repeats).has_value());
  }
}

// Every cut of a layer's text and every byte of it changed, as a damaged
// or hostile file has them: what the text reader reads, the reference
// reads the same, and it never reads past the zero after a cut text.
TEST(LayerTextReader, CutAndChangedTextsReadAsTheTreeReadsThemOrAreLeft) {
  RepeatedFields repeats;
  ASSERT_TRUE(read_parsed(kRect, repeats).has_value());
  for (std::size_t n = 0; n < kRect.size(); ++n) {
    EXPECT_FALSE(read_direct(std::string_view(kRect).substr(0, n), repeats).has_value()) << n;
  }
  const std::string alphabet = std::string("{}[]\",:.-+eE0123456789 \\tfnu\x01\x7f\xc3\xa9\xff", 30);
  std::mt19937 random(7);
  for (int round = 0; round < 4000; ++round) {
    std::string text = kRect;
    const int changes = 1 + round % 3;
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = random() % text.size();
      const char b = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          text[at] = b;
          break;
        case 1:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), b);
          break;
        default:
          text.erase(at, 1);
          break;
      }
    }
    expect_same_or_given_up(text, repeats);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace sketvane::doc
