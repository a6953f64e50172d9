// The type settings popup's rules without a window: decoration colour and
// metric entries, feature states and what a click sends, axis rounding,
// clamping and track positions, and the named-instance texts of the
// built-in variable face.

#include "ui/typography/type_settings_values.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "text/font_database.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// The expected texts are JSON, so a colour or "auto" carries its own quotes. A null means the
// entry must give no value, which is not the same as sending a JSON null.
TEST(DecorationEntries, ColourTexts) {
  const struct {
    const char* typed;
    const char* sent;  // null: not a colour
  } cases[] = {
      {"red", R"("#FF0000")"},
      {"#00ff0080", R"("#00FF00")"},  // the alpha is dropped
      {"  rgb(0, 0, 255) ", R"("#0000FF")"},
      {"0d99ff", R"("#0D99FF")"},  // bare hexadecimal digits
      {"AUTO", R"("auto")"},
      {"", R"("auto")"},
      {"   ", R"("auto")"},
      {"banana", nullptr},
  };
  for (const auto& c : cases) {
    const auto sent = decoration_colour_entry(c.typed);
    // A text that is not a colour ends its case here, as there is no value to dereference below.
    if (!c.sent) {
      EXPECT_FALSE(sent) << c.typed;
      continue;
    }
    // The assertion ends the test when the optional is empty, because the next line dereferences
    // it.
    ASSERT_TRUE(sent) << c.typed;
    EXPECT_EQ(json::to_string(*sent), c.sent) << c.typed;
  }
  // Red is NaN and gives 00, green 2.0 is clamped to 1 and gives FF, and blue -1.0 is clamped to 0
  // and gives 00. The fourth channel, alpha, has no place in the text.
  EXPECT_EQ(decoration_colour_hex({std::nanf(""), 2.0f, -1.0f, 1.0f}), "#00FF00") << "clamped, NaN as 00";
}

// The quoted text is trimmed, has its control characters escaped and is cut when long, so pasted
// input can neither break the toast nor fill the screen.
TEST(DecorationEntries, NotAColourToastQuotesTheText) {
  EXPECT_EQ(not_a_colour_toast(" banana "), "banana isn't a colour");
  const std::string toast = not_a_colour_toast("a\x1b[2Jb" + std::string(500, 'x'));
  EXPECT_NE(toast.find("a\\u001b[2Jb"), std::string::npos) << toast;
  // The limit is for the whole toast, fixed words included, while the input has more than 500
  // bytes.
  EXPECT_LT(toast.size(), 260u) << "long input is cut";
}

// The key decides what zero and negative numbers mean. A thickness of 0 or -3 becomes "auto",
// while an offset keeps both, since it may lie on either side. Numbers are compared as JSON text,
// where a whole double is written with ".0".
TEST(DecorationEntries, MetricValues) {
  const struct {
    const char* key;
    double typed;
    const char* sent;
  } cases[] = {
      {"textDecorationThickness", 0, R"("auto")"},
      {"textDecorationThickness", -3, R"("auto")"},
      {"textDecorationThickness", 2, "2.0"},
      {"textDecorationThickness", 5000, "1000.0"},
      {"textDecorationThickness", std::nan(""), R"("auto")"},
      {"textDecorationOffset", -3, "-3.0"},
      {"textDecorationOffset", -5000, "-1000.0"},
      {"textDecorationOffset", 0, "0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::to_string(decoration_metric_value(c.key, c.typed)), c.sent) << c.key << " " << c.typed;
  }
  EXPECT_EQ(decoration_percent_text(10), "10%");
  EXPECT_EQ(decoration_percent_text(12.5), "12.5%");
  // At most two decimals are kept, and 10 and 12.5 show that no zeros are added to fill them up.
  EXPECT_EQ(decoration_percent_text(33.333), "33.33%");
}

// Each stored sizing mode is checked, and the empty optional stands for layers whose modes differ.
TEST(TruncateOff, SendsOnlyForFixedTruncatingOrMixed) {
  using R = doc::TextAutoResize;
  EXPECT_FALSE(truncate_off_sends(R::WidthAndHeight));
  EXPECT_FALSE(truncate_off_sends(R::Height));
  EXPECT_TRUE(truncate_off_sends(R::None));
  EXPECT_TRUE(truncate_off_sends(R::Truncate));
  EXPECT_TRUE(truncate_off_sends(std::nullopt));
}

TEST(OpenTypeFeatures, ClickValues) {
  const OpenTypeFeature& liga = kOpenTypeFeatures[0];
  const OpenTypeFeature& tnum = kOpenTypeFeatures[2];
  // The features are picked by position, so these two assertions stop the test if the table is
  // reordered, before a case is judged against the wrong default.
  ASSERT_EQ(liga.tag, "liga");
  ASSERT_EQ(tnum.tag, "tnum");
  const struct {
    const OpenTypeFeature* feature;
    FeatureState shown;
    const char* sent;
  } cases[] = {
      {&liga, FeatureState::On, "false"},  // on by default: off is written
      {&liga, FeatureState::Off, "null"},  // back to the default
      {&liga, FeatureState::Mixed, "null"},
      {&tnum, FeatureState::Off, "true"},
      {&tnum, FeatureState::On, "null"},
      {&tnum, FeatureState::Mixed, "true"},
  };
  // Mixed counts as off, so a click on it turns the feature on. For liga that is the default and
  // sends null, while for tnum it is not and sends true.
  for (const auto& c : cases) {
    EXPECT_EQ(json::to_string(feature_click_value(c.shown, *c.feature)), c.sent) << c.feature->tag;
  }
}

// Builds a small document with three text layers and a rectangle, then checks the state that
// different sets of layers show together.
TEST(OpenTypeFeatures, StatesOverLayers) {
  doc::Document document{"Features"};
  // Adds a 10 by 10 layer at the origin of the first page and returns its id.
  const auto add = [&](doc::NodeType type) {
    auto id = doc::insert_new_node(document, document.pages.front(), doc::NodeKind::of_type(type), "layer", 0, 0, 10,
                                   10);
    // EXPECT is used because ASSERT can only stand in a function that returns void, and this
    // lambda returns an id. After a failure the id is 0.
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  };
  // Writes the feature map straight into the node, so a case can tell an unset feature from one
  // set to its default.
  const auto add_text = [&](std::map<std::string, bool, std::less<>> features) {
    const doc::NodeId id = add(doc::NodeType::Text);
    (*document.node_mut(id))->as<doc::kinds::Text>()->features = std::move(features);
    return id;
  };
  const doc::NodeId plain = add_text({}), liga_on = add_text({{"liga", true}}), smcp_on = add_text({{"smcp", true}});
  // A rectangle holds no features at all, which has to show as mixed and not as the default.
  const doc::NodeId rect = add(doc::NodeType::Rectangle);
  const OpenTypeFeature& liga = kOpenTypeFeatures[0];
  const OpenTypeFeature& smcp = kOpenTypeFeatures[11];
  ASSERT_EQ(smcp.tag, "smcp");
  const struct {
    std::vector<doc::NodeId> ids;
    const OpenTypeFeature* feature;
    FeatureState want;
  } cases[] = {
      {{plain}, &liga, FeatureState::On},
      {{plain}, &smcp, FeatureState::Off},
      {{smcp_on, plain}, &smcp, FeatureState::Mixed},
      {{liga_on, plain}, &liga, FeatureState::Mixed},  // both mean on, but the entries differ
      {{liga_on, 999999}, &liga, FeatureState::On},    // a missing id is skipped
      {{rect}, &liga, FeatureState::Mixed},
      {{}, &liga, FeatureState::Mixed},
  };
  // With the plain layer alone, liga has no entry and shows its default, on, while smcp shows off.
  // The number of ids is printed with a failure to tell cases on the same feature apart.
  for (const auto& c : cases) {
    EXPECT_EQ(feature_state(document, c.ids, *c.feature), c.want) << c.feature->tag << " " << c.ids.size();
  }
}

TEST(OpenTypeFeatures, TagsAndFaces) {
  EXPECT_TRUE(face_has_feature(nullptr, "ss03")) << "without a face nothing is missing";
  const text::FontFacePtr inter = text::match_font("Inter", "Regular");
  ASSERT_TRUE(inter);
  // The face's own list, read back as text: the panel must find exactly
  // these, whatever order the bytes of a tag are packed in.
  std::vector<std::string> offered;
  // The packed tags are turned back into text, so the expected answer does not depend on the
  // packing that face_has_feature relies on.
  for (const std::uint32_t tag : inter->features) offered.push_back(text::feature_tag_text(tag));
  std::size_t found = 0;
  for (const OpenTypeFeature& f : kOpenTypeFeatures) {
    // A plain search by text gives the expected answer for each tag of the panel.
    const bool listed = std::find(offered.begin(), offered.end(), std::string(f.tag)) != offered.end();
    EXPECT_EQ(face_has_feature(inter.get(), f.tag), listed) << f.tag;
    found += listed ? 1 : 0;
  }
  // Without this check the loop would also pass if the face listed none of the tags and every
  // answer were false.
  EXPECT_GT(found, 0u) << "the face offers some of the panel's features";
  EXPECT_TRUE(face_has_feature(inter.get(), "calt"));
  EXPECT_FALSE(face_has_feature(inter.get(), "zzzz"));
}

// Makes an axis from its minimum, default and maximum, in that order. The tag and name stay the
// same even for the fine and flat axes below.
text::FontAxis axis(double min, double def, double max) { return {"wght", "Weight", min, def, max, false}; }

TEST(VariableAxes, RoundingClampingAndTrack) {
  // The ranges are 800, 1 and 0, so the first is above the limit of 20 and coarse, and the second
  // is fine. The flat axis has a single value and would lead to a division by zero in a plain
  // fraction.
  const text::FontAxis wght = axis(100, 400, 900), fine = axis(0, 0, 1), flat = axis(5, 5, 5);
  EXPECT_TRUE(axis_is_coarse(wght));
  EXPECT_FALSE(axis_is_coarse(fine));
  const struct {
    const text::FontAxis* axis;
    double typed;
    double want;
  } entries[] = {
      {&wght, 950, 900},  {&wght, 123.4, 123}, {&wght, 50, 100}, {&wght, std::nan(""), 400},
      {&fine, 0.26, 0.3}, {&fine, 2, 1},       {&flat, 7, 5},    {&flat, -3, 5},
  };
  // On the coarse axis 123.4 becomes 123, on the fine one 0.26 becomes 0.3, and on the flat one
  // both 7 and -3 are clamped to 5.
  for (const auto& c : entries) EXPECT_DOUBLE_EQ(axis_entry_value(*c.axis, c.typed), c.want) << c.typed;
  // (400 - 100) / (900 - 100) is 0.375.
  EXPECT_FLOAT_EQ(axis_fraction(wght, wght.default_), 0.375f);
  EXPECT_FLOAT_EQ(axis_fraction(wght, 2000), 1.0f);
  EXPECT_FLOAT_EQ(axis_fraction(flat, flat.default_), 0.0f) << "one value: the left end";
  EXPECT_FLOAT_EQ(axis_fraction(flat, 5), 0.0f);
  EXPECT_DOUBLE_EQ(axis_value_at(wght, 0.5f), 500);
  // 100 + 0.3337 * 800 is 366.96, which a coarse axis rounds to 367.
  EXPECT_DOUBLE_EQ(axis_value_at(wght, 0.3337f), 367);
  EXPECT_DOUBLE_EQ(axis_value_at(fine, 0.26f), 0.3);
  EXPECT_DOUBLE_EQ(axis_value_at(wght, 7.0f), 900) << "outside the track: clamped";
  // The default keeps its decimal here although the axis is coarse, and the whole numbers are
  // shown without one.
  EXPECT_EQ(axis_hover_text(axis(100, 400.5, 900)),
            "Weight (wght): 100 – 900, default 400.5. Double-click the slider to go back to the style's value; "
            "Escape while dragging cancels.");
}

// A style in the Roboto family. The parameter face is the name of the font style, such as "Bold",
// and variations holds the axis values the style sets itself.
doc::TextStyle roboto(std::string face, std::map<std::string, double, std::less<>> variations = {}) {
  doc::TextStyle s;
  s.font_family = "Roboto";
  s.font_style = std::move(face);
  s.variations = std::move(variations);
  return s;
}

TEST(VariableAxes, FaceCommonValuesAndInstanceTexts) {
  EXPECT_FALSE(variable_face_of({})) << "no styles";
  const std::vector<doc::TextStyle> inter = {doc::TextStyle{}};
  EXPECT_FALSE(variable_face_of(inter)) << "Inter is not variable";
  // A default style is in Inter, so this list spans two families and has no common face, even
  // though one of them is variable.
  const std::vector<doc::TextStyle> two_families = {doc::TextStyle{}, roboto("Regular")};
  EXPECT_FALSE(variable_face_of(two_families));

  const std::vector<doc::TextStyle> regular = {roboto("Regular")};
  const text::FontFacePtr face = variable_face_of(regular);
  ASSERT_TRUE(face) << "the built-in Roboto is variable";
  const auto wght = std::find_if(face->axes.begin(), face->axes.end(), [](const auto& a) { return a.tag == "wght"; });
  ASSERT_NE(wght, face->axes.end());
  // common_axis_value takes the position of the axis in the face's list and not its tag.
  const auto index = static_cast<std::size_t>(wght - face->axes.begin());
  // The cases below depend on an instance of this name, so the test stops here if the face has
  // none.
  ASSERT_TRUE(text::named_instance(*face, "Bold"));

  EXPECT_EQ(common_axis_value(*face, regular, index), 400);
  // The first style gets 700 from its named instance, the second from its own axis value, which
  // goes before the 400 of its Regular instance.
  const std::vector<doc::TextStyle> bold = {roboto("Bold"), roboto("Regular", {{"wght", 700}})};
  EXPECT_EQ(common_axis_value(*face, bold, index), 700) << "an instance and own values that agree";
  const std::vector<doc::TextStyle> differ = {roboto("Regular"), roboto("Bold")};
  // Regular implies 400 and Bold 700, so there is no common value.
  EXPECT_FALSE(common_axis_value(*face, differ, index));

  const struct {
    std::vector<doc::TextStyle> styles;
    const char* want;
  } texts[] = {
      {{roboto("Bold")}, "Bold"},
      {{roboto("bold")}, "bold"},  // names compare loosely; the style's own text is shown
      {{roboto("Bold", {{"wght", 650}})}, "Custom"},
      {{roboto("Nonesuch")}, "Custom"},
      {{roboto("Bold"), roboto("Regular")}, "Mixed"},
      {{roboto("Bold"), roboto("Bold", {{"wght", 650}})}, "Mixed"},
  };
  for (const auto& c : texts) EXPECT_EQ(instance_display_text(*face, c.styles), c.want);

  const std::vector<std::string> labels = instance_labels(*face, "Bold");
  // Equal sizes are asserted first because the loop uses one index for both lists.
  ASSERT_EQ(labels.size(), face->instances.size());
  std::size_t checked = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const bool is_bold = face->instances[i].name == "Bold";
    checked += is_bold;
    // The other labels start with three spaces in place of the check mark and its space.
    EXPECT_EQ(labels[i], (is_bold ? "\u2713 " : "   ") + face->instances[i].name);
  }
  // Exactly one instance is named Bold, so the loop has compared the marked label once.
  EXPECT_EQ(checked, 1u);
}

TEST(DetailsLabel, FaceNamesOrMixedFonts) {
  // An empty list gives the same text as styles in different fonts.
  EXPECT_EQ(details_font_label({}), "Mixed fonts");
  const std::vector<doc::TextStyle> one = {doc::TextStyle{}};
  EXPECT_EQ(details_font_label(one), "Inter Regular");
  const std::vector<doc::TextStyle> two = {doc::TextStyle{}, roboto("Regular")};
  EXPECT_EQ(details_font_label(two), "Mixed fonts");
}

}  // namespace
}  // namespace sketvane::ui
