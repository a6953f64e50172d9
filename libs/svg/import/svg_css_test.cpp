// Style sheets: which selectors match, the cascade order against
// presentation attributes and style attributes, and switch conditions.

#include <gtest/gtest.h>

#include "svg/import/import_test_support.hpp"
#include "svg/import/svg_selectors_p.hpp"

namespace sketvane::svg {
namespace {

using testing::import_text;
using testing::svg_doc;

// The fill red of the only layer: 1 when the sheet made it red, 0 when it
// kept its blue.
double red_of(const std::string& sheet, const std::string& body) {
  const auto r = import_text(svg_doc("<style>" + sheet + "</style>" + body));
  EXPECT_TRUE(r.error.empty()) << r.error;
  if (r.error.empty() && r.count() == 0) return -1;
  const doc::Node* n = &r.child(r.count() - 1);
  while (!n->children.empty()) n = &r.node(n->children.back());
  if (n->fills.size() != 1) return -1;
  const auto* solid = std::get_if<doc::SolidPaint>(&n->fills[0].kind);
  return solid ? solid->color.r : -1;
}

TEST(SvgCss, SelectorsMatchAsCssDefines) {
  struct Case {
    const char* sheet;
    const char* body;
    bool red;
  };
  const Case cases[] = {
      {"rect[data-k] { fill: red }", "<rect data-k='' width='9' height='9' fill='blue'/>", true},
      {"rect[data-k='a'] { fill: red }", "<rect data-k='ab' width='9' height='9' fill='blue'/>", false},
      {"rect[data-k~='b'] { fill: red }", "<rect data-k='a b c' width='9' height='9' fill='blue'/>", true},
      {"rect[lang|='en'] { fill: red }", "<rect lang='en-GB' width='9' height='9' fill='blue'/>", true},
      {"rect[id^='pre'] { fill: red }", "<rect id='prefix' width='9' height='9' fill='blue'/>", true},
      {"rect[id$='fix'] { fill: red }", "<rect id='prefix' width='9' height='9' fill='blue'/>", true},
      {"rect[id*='efi'] { fill: red }", "<rect id='prefix' width='9' height='9' fill='blue'/>", true},
      {"g rect { fill: red }", "<g><g><rect width='9' height='9' fill='blue'/></g></g>", true},
      {"svg > rect { fill: red }", "<g><rect width='9' height='9' fill='blue'/></g>", false},
      {"g > rect { fill: red }", "<g><rect width='9' height='9' fill='blue'/></g>", true},
      {"circle + rect { fill: red }", "<circle r='1'/><rect width='9' height='9' fill='blue'/>", true},
      {"circle + rect { fill: red }", "<circle r='1'/><g/><rect width='9' height='9' fill='blue'/>", false},
      {"circle ~ rect { fill: red }", "<circle r='1'/><g/><rect width='9' height='9' fill='blue'/>", true},
      {"g :first-child { fill: red }", "<g><rect width='9' height='9' fill='blue'/></g>", true},
      {"rect:first-child { fill: red }", "<circle r='1'/><rect width='9' height='9' fill='blue'/>", false},
      {"rect:last-child { fill: red }", "<circle r='1'/><rect width='9' height='9' fill='blue'/>", true},
      {"rect::before { fill: red }", "<rect width='9' height='9' fill='blue'/>", false},
      {"rect:hover { fill: red }", "<rect width='9' height='9' fill='blue'/>", false},
      {"rect > { fill: red }", "<rect width='9' height='9' fill='blue'/>", false},
      {".a.b { fill: red }", "<rect class='b a' width='9' height='9' fill='blue'/>", true},
      {"#x.a { fill: red }", "<rect id='x' class='b' width='9' height='9' fill='blue'/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sheet) + " on " + c.body);
    EXPECT_EQ(red_of(c.sheet, c.body), c.red ? 1.0 : 0.0);
  }
}

TEST(SvgCss, CascadeOrder) {
  struct Case {
    const char* sheet;
    const char* attrs;
    bool red;
  };
  const Case cases[] = {
      // A sheet beats a presentation attribute.
      {".a { fill: red }", "class='a' fill='blue'", true},
      // The style attribute beats a sheet...
      {".a { fill: red }", "class='a' style='fill: blue'", false},
      // ... unless the sheet's declaration is important.
      {".a { fill: red !important }", "class='a' style='fill: blue'", true},
      {".a { fill: red ! important }", "class='a' style='fill: blue'", true},
      // An important style attribute beats an important sheet.
      {".a { fill: blue !important }", "class='a' style='fill: red !important'", true},
      // Higher specificity wins whatever the order; equal specificity, the later rule.
      {"#i { fill: red } .a { fill: blue }", "id='i' class='a'", true},
      {".a { fill: blue } .b { fill: red }", "class='b a'", true},
      {".b { fill: red } .a { fill: blue }", "class='b a'", false},
      // An important rule of lower specificity beats a normal one of higher.
      {"#i { fill: blue } .a { fill: red !important }", "id='i' class='a'", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sheet) + " with " + c.attrs);
    EXPECT_EQ(red_of(c.sheet, std::string("<rect width='9' height='9' ") + c.attrs + "/>"), c.red ? 1.0 : 0.0);
  }
  // Sheets of another type are not read.
  const auto typed = import_text(svg_doc("<style type='text/less'>rect { fill: red }</style>"
                                         "<rect width='9' height='9' fill='blue'/>"));
  const auto* solid = std::get_if<doc::SolidPaint>(&typed.child(0).fills[0].kind);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->color.r, 0);
}

TEST(SvgCss, SwitchPicksTheFirstChildWhoseConditionsHold) {
  struct Case {
    const char* children;
    const char* picked;  // the id of the layer made
  };
  const Case cases[] = {
      {"<rect id='a' systemLanguage='de' width='9' height='9'/><rect id='b' width='9' height='9'/>", "b"},
      {"<rect id='a' systemLanguage='fr, en-US' width='9' height='9'/><rect id='b' width='9' height='9'/>", "a"},
      {"<rect id='a' systemLanguage='en' width='9' height='9'/><rect id='b' width='9' height='9'/>", "a"},
      {"<rect id='a' systemLanguage='eng' width='9' height='9'/><rect id='b' width='9' height='9'/>", "b"},
      {"<rect id='a' requiredExtensions='' width='9' height='9'/><rect id='b' width='9' height='9'/>", "b"},
      {"<rect id='a' requiredFeatures='http://www.w3.org/TR/SVG11/feature#Shape' width='9' height='9'/>", "a"},
      {"<title>t</title><rect id='a' width='9' height='9'/><rect id='b' width='9' height='9'/>", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    const auto r = import_text(svg_doc(std::string("<switch>") + c.children + "</switch>"));
    ASSERT_EQ(r.count(), 1u) << r.error;
    EXPECT_EQ(r.child(0).name, c.picked);
  }
}

TEST(SvgCss, MatchingOnDeepTreesIsBounded) {
  // A chain of descendant combinators over 120 nested groups would try
  // every choice of ancestors; the budget stops each match early.
  std::string body;
  for (int i = 0; i < 120; ++i) body += "<g>";
  body += "<rect width='9' height='9' fill='blue'/>";
  for (int i = 0; i < 120; ++i) body += "</g>";
  // 40 compounds are more than a selector may chain: the rule is dropped.
  EXPECT_FALSE(detail::parse_selector("g g g g g g g g g g g g g g g g g g g g g g g g g g g g g g g g g rect"));
  std::string sheet2 = "<style>";
  for (int i = 0; i < 30; ++i) sheet2 += "g ";
  sheet2 += "a rect { fill: red }</style>";
  const auto r = import_text(svg_doc(sheet2 + body));
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(r.count(), 1u);
  EXPECT_EQ(red_of(std::string(sheet2.begin() + 7, sheet2.end() - 8), body), 0.0);
}

}  // namespace
}  // namespace sketvane::svg
