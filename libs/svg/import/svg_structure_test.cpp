// Document structure: internal entities, nested viewports, symbols, the
// root's own opacity and display, and transform-origin.

#include <gtest/gtest.h>

#include "doc/tree/geometry.hpp"
#include "svg/import/import_test_support.hpp"
#include "svg/import/svg_entities_p.hpp"

namespace sketvane::svg {
namespace {

using testing::import_text;
using testing::svg_doc;

TEST(SvgEntities, InternalEntitiesExpandWithinTheirBound) {
  struct Case {
    const char* text;
    std::optional<std::string> expanded;  // none: parsed as it is
  };
  const Case cases[] = {
      {"<svg/>", std::nullopt},
      {"<!DOCTYPE svg><svg/>", std::nullopt},
      {"<!DOCTYPE svg [<!ENTITY a 'x'>]><svg k='&a;'>&a;&amp;&#65;&b;</svg>",
       "<!DOCTYPE svg [<!ENTITY a 'x'>]><svg k='x'>x&amp;&#65;&b;</svg>"},
      // Nested references, and the first declaration of a name binds.
      {"<!DOCTYPE svg [<!ENTITY a \"&b;&b;\"><!ENTITY b 'y'><!ENTITY b 'z'>]><svg>&a;</svg>",
       "<!DOCTYPE svg [<!ENTITY a \"&b;&b;\"><!ENTITY b 'y'><!ENTITY b 'z'>]><svg>yy</svg>"},
      // External and parameter entities are never fetched nor expanded.
      {"<!DOCTYPE svg [<!ENTITY e SYSTEM 'file:///etc/passwd'><!ENTITY % p 'q'>]><svg>&e;</svg>", std::nullopt},
      // A self-reference stops at the nesting bound.
      {"<!DOCTYPE svg [<!ENTITY a '&a;'>]><svg>&a;</svg>", "<!DOCTYPE svg [<!ENTITY a '&a;'>]><svg>&a;</svg>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = detail::expand_internal_entities(c.text);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, c.expanded);
  }
  // Ten levels of ten references each would give 10^10 bytes: the cap stops it.
  std::string laughs = "<!DOCTYPE svg [<!ENTITY l0 'lol'>";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "'>";
  }
  laughs += "]><svg>&l9;</svg>";
  auto capped = detail::expand_internal_entities(laughs);
  ASSERT_FALSE(capped.has_value());
  EXPECT_EQ(capped.error(), "entities expand past 8 MiB");
  const auto failed = import_text(laughs);
  EXPECT_EQ(failed.error, "SVG data parsing failed cause entities expand past 8 MiB");
}

TEST(SvgStructure, ViewportsAndTheRoot) {
  // A nested svg clips what overflows it (a clip layer), unless overflow is visible.
  const auto clipped = import_text(svg_doc("<svg x='10' y='10' width='20' height='20'><rect width='40' height='40'/></svg>"));
  ASSERT_EQ(clipped.count(), 1u);
  EXPECT_EQ(clipped.child(0).name, "Mask group");
  const auto visible = import_text(
      svg_doc("<svg x='10' y='10' width='20' height='20' overflow='visible'><rect width='40' height='40'/></svg>"));
  ASSERT_EQ(visible.count(), 1u);
  EXPECT_EQ(visible.child(0).type(), doc::NodeType::Rectangle);
  EXPECT_NEAR(visible.child(0).width, 40, 1e-9);
  // A viewport without area shows nothing.
  EXPECT_EQ(import_text(svg_doc("<svg width='0' height='20'><rect width='40' height='40'/></svg>")).count(), 0u);
  // The root's opacity lands on one group of the whole drawing; display none shows nothing.
  const auto faded = import_text("<svg xmlns='http://www.w3.org/2000/svg' width='50' height='50' opacity='0.25'>"
                                 "<rect width='10' height='10'/><rect x='20' width='10' height='10'/></svg>");
  ASSERT_EQ(faded.count(), 1u);
  EXPECT_NEAR(faded.child(0).opacity, 0.25, 1e-6);
  EXPECT_EQ(faded.child(0).children.size(), 2u);
  const auto hidden = import_text("<svg xmlns='http://www.w3.org/2000/svg' width='50' height='50' display='none'>"
                                  "<rect width='10' height='10'/></svg>");
  ASSERT_TRUE(hidden.error.empty());
  EXPECT_EQ(hidden.count(), 0u);
}

TEST(SvgStructure, TransformOrigin) {
  struct Case {
    const char* attrs;
    double x, y;  // where the 10 × 10 square's corner lands
  };
  // The square at (20, 20) scaled by 2 about the origin given.
  const Case cases[] = {
      {"transform-origin='0 0'", 40, 40},
      {"transform-origin='20 20'", 20, 20},
      {"transform-origin='25px 30'", 15, 10},
      {"transform-origin='50% 50%'", -10, -10},  // the 100 × 100 viewport's centre
      {"style='transform-origin: center; transform-box: fill-box'", 15, 15},
      {"style='transform-origin: left top; transform-box: fill-box'", 20, 20},
      {"style='transform-origin: bottom right; transform-box: fill-box'", 10, 10},
      {"transform-origin='bogus'", 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const auto r = import_text(svg_doc(std::string("<rect x='20' y='20' width='10' height='10' transform='scale(2)' ") +
                                       c.attrs + "/>"));
    ASSERT_EQ(r.count(), 1u) << r.error;
    EXPECT_NEAR(r.child(0).transform.e, c.x, 1e-9);
    EXPECT_NEAR(r.child(0).transform.f, c.y, 1e-9);
    EXPECT_NEAR(r.child(0).width, 20, 1e-9);
  }
}

}  // namespace
}  // namespace sketvane::svg
