/*
 * Feeds JSON drawings to `check_widget` and compares either the error text or the drawing written
 * back by `widget_render_to_json`. Small builders make the inputs, and several make the expected
 * output too, since a drawing already in its canonical form comes back unchanged. The first test
 * is a table of field rules, messages and their order; the other two cover limits on size, where
 * the inputs are too long to write out.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/plugins/check_case_test_support.hpp"
#include "engine/plugins/plugins.hpp"
#include "engine/plugins/records_json_p.hpp"

namespace sketvane::engine {
namespace {

using plugin_checks::CheckCase;
using plugin_checks::widget_render_to_json;

// A drawing whose root frame holds one child with the given members.
std::string with_child(std::string_view members) {
  // The root's type is left out, as frame is the default and is dropped on writing; the same
  // helper can therefore build the expected text as well.
  return R"({"root":{"children":[{)" + std::string(members) + "}]}}";
}

// A chain of frames `levels` deep below the root.
std::string nested(int levels) {
  // With `levels` 1 this gives `{"root":{"children":[{}]}}`. The innermost frame lies at depth
  // `levels`, so 15 is the deepest that passes and 16 the first that fails.
  std::string text = R"({"root":)";
  for (int i = 0; i < levels; ++i) text += R"({"children":[)";
  text += "{}";
  for (int i = 0; i < levels; ++i) text += "]}";
  return text + "}";
}

// The root and `n - 1` children.
std::string layers(int n) {
  std::string text = R"({"root":{"children":[)";
  // Starts at 1 because the root counts as a layer: `layers(256)` writes 255 ellipses. The comma
  // is skipped before the first child to keep the JSON valid.
  for (int i = 1; i < n; ++i) text += std::string(i > 1 ? "," : "") + R"({"type":"ellipse"})";
  return text + "]}}";
}

// The arguments are lengths in base64 characters, not in decoded bytes. `check_widget` measures
// the data without decoding it, so a run of one letter is enough.
std::string images(std::size_t a, std::size_t b) {
  return R"({"root":{"children":[{"type":"image","data":")" + std::string(a, 'A') +
         R"("},{"type":"image","data":")" + std::string(b, 'A') + R"("}]}})";
}

// The state is put ahead of the root, the order in which a drawing is written back.
std::string state_of(std::string_view members) { return R"({"state":{)" + std::string(members) + R"(},"root":{}})"; }

TEST(CheckWidget, CasesAndTheirCheckedDrawings) {
  const std::string w = "widget: ";
  // Exactly the longest name allowed; one more `n` goes over. The case with spaces around it shows
  // that the limit applies after trimming.
  const std::string n64(64, 'n');
  const std::string k128(128, 'k');
  // 1000 characters but 1001 bytes, as "é" takes two in UTF-8. It passes only if characters are
  // counted, and one more `x` in front makes it fail.
  const std::string chars1000 = std::string(999, 'c') + "é";
  // Each row holds a label, the input and the expected result. A result that starts with "=" is
  // the checked drawing as JSON; the others are complete error messages, so a change of wording or
  // of a reported column shows up here. Some rows have two faults, such as a bad `radius` and a
  // misplaced `gap`, to pin down which check comes first.
  const CheckCase cases[] = {
      {"an empty root", R"({"root":{}})", R"(={"root":{}})"},
      {"no root", "{}", w + "missing field `root` at line 1 column 2"},
      {"a text root", R"({"root":{"type":"text"}})", w + "the root must be a frame"},
      {"an unknown type", R"({"root":{"type":"Frame"}})",
       w + "unknown variant `Frame`, expected one of `frame`, `text`, `rectangle`, `ellipse`, `image` at line 1 column 23"},
      {"a null name", R"({"root":{"name":null}})", w + "invalid type: null, expected a string at line 1 column 20"},
      {"a null bold", with_child(R"("type":"text","bold":null)"),
       w + "invalid type: null, expected a boolean at line 1 column 47"},
      {"a key twice", R"({"root":{"x":1,"x":2}})", w + "duplicate field `x` at line 1 column 18"},
      {"unknown keys", R"({"root":{"kind":"star","x":null}})", R"(={"root":{}})"},
      {"a null state", R"({"state":null,"root":{}})", R"(={"root":{}})"},
      {"an empty state", state_of(""), R"(={"state":{},"root":{}})"},
      {"a state that is not an object", R"({"state":[],"root":{}})",
       w + "invalid type: sequence, expected a JSON object at line 1 column 11"},
      {"a state key twice keeps the last", state_of(R"("a":1,"a":2)"), R"(={"state":{"a":2},"root":{}})"},
      {"an empty state key", state_of(R"("":1)"), w + "a state key must be 1–128 characters without control characters"},
      {"a state key of 128", state_of("\"" + k128 + "\":1"), R"(={"state":{")" + k128 + R"(":1},"root":{}})"},
      {"a state key of 129", state_of("\"" + k128 + "k\":1"),
       w + "a state key must be 1–128 characters without control characters"},
      {"a state key with a tab", state_of(R"("a\tb":1)"),
       w + "a state key must be 1–128 characters without control characters"},
      {"the state before the root", R"({"state":{"":1},"root":{"type":"text"}})",
       w + "a state key must be 1–128 characters without control characters"},
      {"a name of spaces", R"({"root":{"name":"   "}})", R"(={"root":{}})"},
      {"64 characters in spaces", R"({"root":{"name":"  )" + n64 + R"( "}})", R"(={"root":{"name":")" + n64 + R"("}})"},
      {"65 characters", R"({"root":{"name":")" + n64 + R"(n"}})", w + "name is longer than 64 characters"},
      {"a tab in a name", R"({"root":{"name":"a\tb"}})", w + "name contains control characters"},
      {"targets", with_child(R"("target":"ok-1.b_2")"), "=" + with_child(R"("target":"ok-1.b_2")")},
      {"a target with a space", with_child(R"("target":"a b")"),
       w + "target `a b` must be 1–64 letters, digits, `.`, `-` or `_`"},
      {"a target of 100", with_child(R"("target":")" + std::string(100, 't') + "\""),
       w + "target `" + std::string(40, 't') + "…` must be 1–64 letters, digits, `.`, `-` or `_`"},
      {"x at its bounds", with_child(R"("x":-4000,"y":4000)"), "=" + with_child(R"("x":-4000.0,"y":4000.0)")},
      {"x past 4000", with_child(R"("x":4000.5)"), w + "`x` must be a number from -4000 to 4000"},
      {"width 0", with_child(R"("width":0)"), "=" + with_child(R"("width":0.0)")},
      {"width -1", with_child(R"("width":-1)"), w + "`width` must be a number from 0 to 4000"},
      {"strokeWeight 64", with_child(R"("strokeWeight":64)"), "=" + with_child(R"("strokeWeight":64.0)")},
      {"strokeWeight 64.01", with_child(R"("strokeWeight":64.01)"),
       w + "`strokeWeight` must be a number from 0 to 64"},
      {"opacity 1.5", with_child(R"("opacity":1.5)"), w + "`opacity` must be a number from 0 to 1"},
      {"size 0.5", with_child(R"("type":"text","size":0.5)"), w + "`size` must be a number from 1 to 256"},
      {"radius before type fields", with_child(R"("type":"text","radius":-1,"gap":1)"),
       w + "`radius` must be a number from 0 to 4000"},
      {"colours made canonical", with_child(R"("fill":"#abc","stroke":" #ff0000 ")"),
       "=" + with_child(R"("fill":"#AABBCC","stroke":"#FF0000")")},
      {"alpha kept only when not full", with_child(R"("type":"text","color":"#ff000080","fill":"#FF0000FF")"),
       "=" + with_child(R"("type":"text","fill":"#FF0000","color":"#FF000080")")},
      {"a five-digit colour", with_child(R"("fill":"#12345")"), w + "`fill` must be a hex colour like #FF5A5F"},
      {"a colour over 9 bytes", with_child(R"("stroke":"#0123456789")"),
       w + "`stroke` must be a hex colour like #FF5A5F"},
      {"a null fill", with_child(R"("fill":null)"), "=" + with_child("")},
      {"gap on a rectangle", with_child(R"("type":"rectangle","gap":8)"),
       w + "`layout` doesn't apply to a Rectangle layer"},
      {"align on an ellipse", with_child(R"("type":"ellipse","align":"center")"),
       w + "`layout` doesn't apply to a Ellipse layer"},
      {"defaults on a rectangle", with_child(R"("type":"rectangle","bold":false,"text":"","children":[])"),
       "=" + with_child(R"("type":"rectangle")")},
      {"size on a rectangle", with_child(R"("type":"rectangle","size":12)"),
       w + "`text` doesn't apply to a Rectangle layer"},
      {"bold on an image", with_child(R"("type":"image","bold":true)"), w + "`text` doesn't apply to a Image layer"},
      {"children on a text", with_child(R"("type":"text","children":[{}])"),
       w + "`children` doesn't apply to a Text layer"},
      {"data on a frame", with_child(R"("data":"AAAA")"), w + "`data` doesn't apply to a Frame layer"},
      {"a frame's layout", with_child(R"("layout":"vertical","gap":4,"padding":2,"align":"max","justify":"min")"),
       "=" + with_child(R"("layout":"vertical","gap":4.0,"padding":2.0,"align":"max","justify":"min")")},
      {"a text with a line feed", with_child(R"("type":"text","text":"a\nb","bold":true)"),
       "=" + with_child(R"("type":"text","text":"a\nb","bold":true)")},
      {"a text with a tab", with_child(R"("type":"text","text":"a\tb")"), w + "a text contains control characters"},
      {"a text with a carriage return", with_child(R"("type":"text","text":"a\rb")"),
       w + "a text contains control characters"},
      {"1000 characters", with_child(R"("type":"text","text":")" + chars1000 + "\""),
       "=" + with_child(R"("type":"text","text":")" + chars1000 + "\"")},
      {"1001 characters", with_child(R"("type":"text","text":"x)" + chars1000 + "\""),
       w + "a text is longer than 1000 characters"},
      {"an image without data", with_child(R"("type":"image")"),
       w + "an image needs `data` (base64) of at most 1024 KB"},
      {"an image of white space", with_child(R"("type":"image","data":"  ")"),
       w + "an image needs `data` (base64) of at most 1024 KB"},
      {"the array forms", R"([null,["frame","r","",1,null,null,null,null,null,null,null,null,"horizontal"]])",
       R"(={"root":{"name":"r","x":1.0,"layout":"horizontal"}})"},
      {"an array without the root", "[{}]", w + "invalid length 1, expected struct WidgetRender with 2 elements at line 1 column 4"},
      {"256 layers", layers(256), "=" + layers(256)},
      {"257 layers", layers(257), w + "more than 256 layers"},
      {"depth 15", nested(15), "=" + nested(15)},
      {"depth 16", nested(16), w + "layers nest more than 16 deep"},
      {"trailing text", R"({"root":{}} x)", w + "trailing characters at line 1 column 13"},
  };
  plugin_checks::expect_check_cases(cases, check_widget, widget_render_to_json);
}

// Covers the limit for one image and the limit for the images together, on both sides of each.
TEST(CheckWidget, ImageDataLimits) {
  struct Case {
    std::size_t first;
    std::size_t second;  // 0: a single image
    std::string expected;
  };
  const std::string single_error = "widget: an image needs `data` (base64) of at most 1024 KB";
  // An empty `expected` means the drawing passes. The single-image rows are one character apart at
  // the limit. In the pairs each image is within its own limit, so the total alone decides:
  // 1,398,100 characters count as 1,048,575 bytes, twice that is 2,097,150 and fits, while four
  // characters more per image give 2,097,156, one byte over.
  const Case cases[] = {
      {1'398'107, 0, ""},
      {1'398'108, 0, single_error},
      {1'398'100, 1'398'100, ""},
      {1'398'104, 1'398'104, "widget: the images are larger than 2 MB together"},
  };
  for (const Case& c : cases) {
    // A single image gets a space on each side of its data. At 1,398,107 letters the raw text is
    // two characters over the limit, so the row passes only because the length is taken after
    // trimming.
    const std::string text = c.second ? images(c.first, c.second)
                                      : with_child(R"("type":"image","data":" )" + std::string(c.first, 'A') + " \"");
    auto result = check_widget(text);
    // The case's numbers are added to the message because the loop gives its rows no names.
    EXPECT_EQ(result ? "" : result.error(), c.expected) << c.first << " " << c.second;
  }
  // The data itself is kept as the plugin wrote it.
  auto kept = check_widget(with_child(R"("type":"image","data":" AAAA ")"));
  // Must be an ASSERT: the next line reads through `kept`, which has no value if the check failed.
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->root.children[0].data, " AAAA ");
}

TEST(CheckWidget, SizesAreMeasuredOnBytes) {
  std::string at_limit = R"({"root":{}})";
  // Spaces after the closing brace are valid JSON, so the text can be padded to the exact limit
  // without changing the drawing. One more space then fails on length alone.
  at_limit += std::string(kWidgetMaxBytes - at_limit.size(), ' ');
  EXPECT_TRUE(check_widget(at_limit));
  // This message has no "widget: " in front, unlike those that come after reading.
  EXPECT_EQ(check_widget(at_limit + " ").error(), "the widget is larger than 4 MB");
  // The state counts in its compact form: spaces the plugin wrote do not.
  auto state_with = [](std::size_t n, std::string_view space) {
    // `space` goes between the colon and the string, where a parser skips it, so the raw text
    // grows while the stored value stays the same.
    return R"({"state":{"k":)" + std::string(space) + "\"" + std::string(n, 's') + R"("},"root":{}})";
  };
  // `{"k":""}` takes 8 bytes, so a string 8 bytes shorter than the limit brings the compact state
  // exactly to it.
  const std::size_t fill = kWidgetStateMaxBytes - std::string(R"({"k":""})").size();
  EXPECT_TRUE(check_widget(state_with(fill, "")));
  // The raw state is five bytes over the limit here and must still pass.
  EXPECT_TRUE(check_widget(state_with(fill, "     ")));
  EXPECT_EQ(check_widget(state_with(fill + 1, "")).error(), "widget: the state is larger than 16 KB");
  // With one letter too many the state fails with or without spaces, and with the same message.
  EXPECT_EQ(check_widget(state_with(fill + 1, "  ")).error(), "widget: the state is larger than 16 KB");
}

}  // namespace
}  // namespace sketvane::engine
