// The social-posts starter: five sizes of one announcement, each measured
// in units of its shorter side.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/variables/style.hpp"
#include "engine/templates/social_posts.hpp"
#include "engine/templates/template_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Value;
using testing::BuiltTemplate;

struct SocialPosts : ::testing::Test {
  BuiltTemplate t{template_social_posts, "Social post sizes"};

  // Posts have no short names to look up, so they are addressed by their place in the size table;
  // at() throws for an index past the last one.
  NodeId post(std::size_t i) { return t.children(t.page(0)).at(i); }
  // The font size and line height sent for the text with those characters
  // in the post.
  std::pair<double, double> font(NodeId in, std::string_view characters) {
    for (NodeId id : all_in(in)) {
      if (t.characters(id) != characters) continue;
      const Value layer = t.get(id);
      // The line height is read back as a string; std::stod takes its leading number and ignores
      // whatever unit follows.
      return {layer.find("fontSize")->as_f64(), std::stod(std::string(layer.find("lineHeight")->as_string()))};
    }
    ADD_FAILURE() << "no text " << characters;
    return {0, 0};
  }
  // The layer itself and all its descendants, level by level. The loop goes by index because
  // push_back may reallocate the vector while it is being walked.
  std::vector<NodeId> all_in(NodeId id) {
    std::vector<NodeId> out{id};
    for (std::size_t i = 0; i < out.size(); ++i)
      for (NodeId c : t.children(out[i])) out.push_back(c);
    return out;
  }
  std::vector<double> padding(NodeId id) {
    std::vector<double> out;
    // Held in a local so that the array the loop walks stays alive; a temporary in the loop header
    // could be gone before the first step.
    const Value layer = t.get(id);
    for (const Value& v : layer.find("layout")->find("padding")->as_array()) out.push_back(v.as_f64());
    return out;
  }
};

TEST_F(SocialPosts, FivePostsNamedAndPlacedFromTheTable) {
  EXPECT_EQ(t.node(t.page(0)).name, "Posts");
  EXPECT_EQ(t.doc().pages.size(), 1u);
  EXPECT_EQ(t.child_names(t.page(0)),
            (std::vector<std::string>{"Square \u00B7 1080 \u00D7 1080", "Portrait \u00B7 1080 \u00D7 1350",
                                      "Story \u00B7 1080 \u00D7 1920", "Link preview \u00B7 1200 \u00D7 630",
                                      "Banner \u00B7 1500 \u00D7 500"}));
  struct Row {
    double unit;
    std::string_view layout;
    double picture_width, picture_height;
  };
  // Expected results in the order of the size table, since row i is checked against post i and
  // sizes[i]. They are written out as numbers, so a changed ratio in the layout shows up here.
  const Row rows[] = {{60, "vertical", 1080, 324},
                      {60, "vertical", 1080, 486},
                      {60, "vertical", 1080, 691},
                      {35, "horizontal", 480, 630},
                      {28, "horizontal", 600, 500}};
  const auto sizes = social_post_sizes();
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const NodeId p = post(i);
    const SocialPostSize& s = sizes[i];
    EXPECT_EQ(social_post_unit(s), rows[i].unit) << s.name;
    EXPECT_EQ(t.number(p, "x"), s.x) << s.name;
    EXPECT_EQ(t.number(p, "y"), s.y) << s.name;
    EXPECT_EQ(t.number(p, "width"), s.width) << s.name;
    EXPECT_EQ(t.number(p, "height"), s.height) << s.name;
    EXPECT_EQ(t.fill(p), "#174F41");
    EXPECT_EQ(t.get(p).find("clip")->as_bool(), true);
    EXPECT_EQ(t.get(p).find("layout")->find("mode")->as_string(), rows[i].layout) << s.name;
    EXPECT_EQ(t.child_names(p), (std::vector<std::string>{"Words", "Picture"}));
    const NodeId picture = t.child(p, "Picture");
    EXPECT_EQ(t.number(picture, "width"), rows[i].picture_width) << s.name;
    EXPECT_EQ(t.number(picture, "height"), rows[i].picture_height) << s.name;
  }
}

// The worked numbers of the Square post (u = 60) and the Link preview's
// eyebrow (u = 35), as sent and as shown.
TEST_F(SocialPosts, TheSquaresSizesAreMultiplesOfItsUnit) {
  const NodeId square = post(0);
  const NodeId words = t.child(square, "Words");
  // 60 * 1.2 on all four sides; the icon below is 60 * 0.9 = 54, and the button's padding 60 * 0.4
  // = 24 and 60 * 0.8 = 48.
  EXPECT_EQ(padding(words), (std::vector<double>{72, 72, 72, 72}));
  EXPECT_EQ(t.get(words).find("layout")->find("gap")->as_f64(), 60);
  EXPECT_EQ(t.get(words).find("layout")->find("mainAlign")->as_string(), "spaceBetween");
  const NodeId icon = t.at(words, {"Logo", "Mountain"});
  EXPECT_EQ(t.number(icon, "width"), 54);
  // The icon is drawn with strokes, so its accent colour is read from there, while the eyebrow
  // further down shows the same colour as a fill.
  EXPECT_EQ(t.stroke(t.child(icon, "Glyph")), "#F2A541");
  EXPECT_EQ(padding(t.at(words, {"Action", "Button"})), (std::vector<double>{24, 48, 24, 48}));
  EXPECT_EQ(t.number(t.at(words, {"Action", "Button"}), "cornerRadius"), 999);

  // The headline's line height goes out as the 64-bit product.
  bool sent = false;
  // Looks at the logged command arguments and not at the finished layer, to see the value before
  // the document stores it. The log is there because BuiltTemplate switches keep_log on before
  // building.
  for (const auto& [id, args] : t.kit.sent) {
    const Value* text = args.find("text");
    if (id != "node.create" || !text || text->as_string().find('\n') == std::string_view::npos) continue;
    EXPECT_EQ(args.find("props")->find("fontSize")->as_f64(), 108);
    // Multiplied in the same order as the template does it, so the doubles match bit for bit. The
    // decimal 116.64 may differ from that product in the last bits, hence the looser comparison
    // after it.
    EXPECT_EQ(args.find("props")->find("lineHeight")->as_f64(), 60 * 1.8 * 1.08);
    EXPECT_DOUBLE_EQ(args.find("props")->find("lineHeight")->as_f64(), 116.64);
    sent = true;
    break;
  }
  // Without this the test would pass even if the loop never met a headline.
  EXPECT_TRUE(sent);
  const std::vector<NodeId> message = t.children(t.child(words, "Message"));
  ASSERT_EQ(message.size(), 3u);
  EXPECT_NE(t.characters(message[1]).find('\n'), std::string::npos);
  EXPECT_EQ(t.get(message[0]).find("letterSpacing")->as_string(), "8%");
  EXPECT_EQ(t.fill(message[0]), "#F2A541");
  EXPECT_EQ(t.fill(message[2]), "#CFE6DE");
  // 35 * 0.5 = 17.5 shows that text sizes are not rounded, only the unit is. The Square's eyebrow
  // can serve as the search text because every post carries the same words.
  EXPECT_EQ(font(post(3), t.characters(message[0])).first, 17.5);
}

// The styles exist for the file, but the texts carry literal fonts.
TEST_F(SocialPosts, TheStarterStylesExistAndTheTextsCarryLiteralFonts) {
  // An exact match in order, so the template may not add styles of its own.
  EXPECT_EQ(t.style_names(), testing::starter_theme_names());
  std::size_t texts = 0;
  for (const NodeId id : t.of_type(doc::NodeType::Text)) {
    ++texts;
    // With no text style attached, editing a style in the document leaves the posts' fonts alone.
    EXPECT_FALSE(t.node(id).rare().styles.text) << t.characters(id);
  }
  // Six per post: brand, eyebrow, headline, body, button label and address.
  EXPECT_EQ(texts, 5u * 6);
}

// Checks the tree alone; the shared helper that also checks syncing demands at least one component
// instance.
TEST_F(SocialPosts, TheBuiltTreeIsSound) { EXPECT_EQ(doc::validate_tree(t.doc()), std::vector<std::string>{}); }

}  // namespace
}  // namespace sketvane::engine
