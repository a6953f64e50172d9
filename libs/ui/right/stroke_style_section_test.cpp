/*
 * Checks the stroke style block at two levels. The first tests call the value functions directly
 * with small records and documents. The StyleFrames tests draw the section, work its controls by
 * label and then compare the node's stroke or the logged command with what is expected. Those
 * tests share one selection, ids, which the drawn body reads, so assigning it switches what the
 * next drawing shows. Tests that inspect a command first note the log position and search from
 * there.
 */
#include "ui/right/stroke_style_section.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "ui/right/paint_frames_test_support.hpp"

namespace sketvane::ui {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

TEST(StrokeStyleValues, DisplayRules) {
  EXPECT_EQ(miter_angle(4), 28.96);
  // A limit of 1 gives asin(1), which is 90 degrees, doubled to 180.
  EXPECT_EQ(miter_angle(1), 180.0);
  EXPECT_EQ(miter_angle(0.5), 180.0) << "held to a limit of 1";
  EXPECT_EQ(miter_angle(2), 60.0);
  // asin(0.1) is about 5.739 degrees, doubled 11.478, which shows the rounding to two decimals.
  EXPECT_EQ(miter_angle(10), 11.48);
  // The limit is held to 100, and 2·asin(0.01) is about 1.146 degrees.
  EXPECT_EQ(miter_angle(1000), 1.15);

  // One entry serves as both dash and gap.
  EXPECT_EQ(dash_and_gap({5}), (std::pair<double, double>{5, 5}));
  EXPECT_EQ(dash_and_gap({4, 2, 1}), (std::pair<double, double>{4, 2}));

  EXPECT_EQ(dash_reference_weight(std::nullopt), 1.0);
  doc::StrokeProps thin;
  thin.weight = 0.5;
  EXPECT_EQ(dash_reference_weight(thin), 1.0);
  thin.weight = 3;
  EXPECT_EQ(dash_reference_weight(thin), 3.0);

  EXPECT_EQ(width_profile_text(std::nullopt), "Uniform");
  doc::WidthProfile wedge{*doc::WidthProfile::preset(doc::WidthPreset::Wedge)};
  EXPECT_EQ(width_profile_text(wedge), "Wedge");
  // nextafter yields the neighbouring double, so this is the smallest change that can break the
  // exact match with the preset.
  wedge.points.back().scale = std::nextafter(wedge.points.back().scale, 1e9);
  EXPECT_EQ(width_profile_text(wedge), "Custom") << "moved by the least amount";

  EXPECT_EQ(brush_text(std::nullopt), "None");
  EXPECT_EQ(brush_text(doc::Brush{.preset = "confetti"}), "Confetti");
  // The lookup goes by the preset's name, which is lower case, and not by its label.
  EXPECT_EQ(brush_text(doc::Brush{.preset = "Confetti"}), "None") << "no preset of that name";
  EXPECT_FALSE(brush_has_settings(doc::Brush{.preset = "ink"}));
  EXPECT_TRUE(brush_has_settings(doc::Brush{.preset = "confetti"}));
  EXPECT_FALSE(brush_has_settings(doc::Brush{.preset = "nothing"}));

  const doc::WidthProfile leaning{{{0, 1, 0}, {1, 2, 0.5}}};
  // The last point comes first, at t 0 with widths 2 × 0.5 = 1 and 2 × 1.5 = 3. The centred point
  // follows at t 1 in its short form.
  EXPECT_EQ(base::json::to_string(flipped_profile_points(leaning)), "[[0.0,1.0,3.0],[1.0,1.0]]");
}

TEST(StrokeStyleValues, WholeRecordsAndCapKinds) {
  doc::Document d{"Test"};
  // Inserts a fresh layer of the given kind on the first page and returns its id. The layers start
  // with equal strokes, so a test makes them differ where it needs to.
  auto add = [&](doc::NodeType type) {
    return doc::insert_new_node(d, d.pages.front(), doc::NodeKind::of_type(type), "layer", 0, 0, 10, 10).value();
  };
  const doc::NodeId line = add(doc::NodeType::Line), vector = add(doc::NodeType::Vector),
                    rect = add(doc::NodeType::Rectangle), other = add(doc::NodeType::Line);
  EXPECT_TRUE(stroke_style_values(d, std::vector{line, vector}).caps);
  EXPECT_FALSE(stroke_style_values(d, std::vector{line, rect}).caps);
  // The same pair of ids is used for both calls to pin the difference: an unknown id rules out the
  // caps but is ignored for the shared value.
  EXPECT_FALSE(stroke_style_values(d, std::vector<doc::NodeId>{line, 999}).caps) << "an id that names nothing";
  EXPECT_TRUE(common_stroke_props(d, std::vector<doc::NodeId>{line, 999}).has_value()) << "skipped in the value";

  doc::StrokeProps nan;
  // The record is assigned to the two nodes separately. Nodes pointing at one record would match
  // by address, and the NaN would never be compared.
  nan.miter_limit = std::numeric_limits<double>::quiet_NaN();
  (*d.node_mut(line))->stroke = nan;
  (*d.node_mut(other))->stroke = nan;
  EXPECT_FALSE(common_stroke_props(d, std::vector{line, other})) << "a NaN never matches";
  // With no layer found there is no first record to return.
  EXPECT_FALSE(common_stroke_props(d, std::vector<doc::NodeId>{999}));
}

// Draws the section for the current ids and offers short ways to build stroked layers and to read
// back controls and commands.
struct StyleFrames : testing::PaintSectionFrames {
  // Names the base class to reach the form of run that takes its arguments as JSON text, which
  // suits point lists with entries of unequal length.
  void text_run(std::string_view command, const std::string& args) { SectionFrames::run(command, args); }
  void SetUp() override {
    PaintSectionFrames::SetUp();
    // The values are worked out inside the body, so each drawing reflects the document and
    // selection of that moment.
    body = [this] { stroke_style_section(*app, ids, stroke_style_values(document(), ids)); };
  }
  // The stroke is added before props are applied, so the values a test asks for are written last.
  doc::NodeId stroked(std::string_view type, Object props = {}) {
    const doc::NodeId id = make(type);
    run("stroke.add", Value(Object{{"ids", id_list({id})}}));
    if (!props.empty()) set({id}, std::move(props));
    return id;
  }
  // Empty both when no control has the label and when the control carries no value.
  std::optional<std::string> shown(std::string_view label) {
    const std::optional<A11yNode> f = find(label, std::nullopt, 0);
    return f ? f->value : std::nullopt;
  }
  // Asks for the combo box role as well, so another item with the same label cannot answer in its
  // place.
  std::optional<std::string> combo(std::string_view label) {
    const std::optional<A11yNode> f = find(label, A11yRole::ComboBox, 0);
    return f ? f->value : std::nullopt;
  }
  // The arguments of the last run of `command` since `from`, as JSON text.
  std::string last_args(std::size_t from, std::string_view command = "node.set") const {
    const std::vector<std::string> ran = commands_since(from);
    // Going backwards finds the latest run first.
    for (auto it = ran.rbegin(); it != ran.rend(); ++it) {
      // The trailing space stops a command from matching a longer one that starts the same way.
      // One more character is skipped so the result begins at the arguments.
      if (it->starts_with(std::string(command) + " ")) return it->substr(command.size() + 1);
    }
    // An empty text makes the callers' searches fail with a clear message instead of crashing.
    return "";
  }
  static Value dashes(std::initializer_list<double> list) {
    Array out;
    for (const double d : list) out.push_back(Value::f64_or_null(d));
    return Value(std::move(out));
  }
};

TEST_F(StyleFrames, StrokesThatDifferOnlyInWeightAreMixed) {
  const Object dashed{{"dashes", dashes({3, 3})}};
  // Both lines have the same dashes and only the weight is changed on the second, yet all shared
  // values must vanish because whole records are compared.
  const doc::NodeId a = stroked("line", dashed), b = stroked("line", dashed);
  set({b}, {{"strokeWeight", Value::f64_or_null(2.0)}});
  ids = {a, b};
  // Stroke style has no mixed state: without a shared record it falls back to "Solid".
  EXPECT_EQ(combo("Stroke style"), "Solid");
  EXPECT_EQ(combo("Width profile"), "Mixed");
  EXPECT_EQ(combo("Brush"), "Mixed");
  EXPECT_EQ(combo("Join"), "Mixed");
  EXPECT_EQ(combo("Start point"), "Mixed");
  EXPECT_EQ(combo("End point"), "Mixed");
  for (const std::string_view hidden : {"Miter angle", "Dash", "Gap", "Brush spacing"}) {
    EXPECT_FALSE(find(hidden, std::nullopt, 0)) << hidden;
  }

  std::size_t from = logged();
  pick("Stroke style", "Dash");
  // The dash is four times the reference weight, and a mixed selection's reference is 1, hence 4.
  EXPECT_EQ(node(a).stroke->dashes, (std::vector<double>{4, 4})) << "a mixed selection dashes at weight 1";
  EXPECT_EQ(node(b).stroke->dashes, (std::vector<double>{4, 4}));
  EXPECT_NE(last_args(from).find(R"("props":{"dashes":[4.0,4.0]})"), std::string::npos) << last_args(from);

  // A weight of 3 gives 4 × 3 = 12. A weight of 0.5 is raised to 1 first and gives 4.
  for (const auto& [weight, dash] : {std::pair{3.0, 12.0}, std::pair{0.5, 4.0}}) {
    set({a, b}, {{"strokeWeight", Value::f64_or_null(weight)}});
    pick("Stroke style", "Dash");
    EXPECT_EQ(node(a).stroke->dashes, (std::vector<double>{dash, dash})) << weight;
  }
  from = logged();
  set({a, b}, {{"dashes", dashes({})}});
  // The position is taken after the dashes are cleared, as that step runs a command with the same
  // empty list and would satisfy the search by itself.
  from = logged();
  pick("Stroke style", "Solid");
  EXPECT_NE(last_args(from).find(R"("props":{"dashes":[]})"), std::string::npos) << "sent even when solid";
}

TEST_F(StyleFrames, DashAndGapFieldsWriteTwoEntries) {
  const doc::NodeId a = stroked("rectangle", {{"dashes", dashes({5})}});
  ids = {a};
  EXPECT_EQ(shown("Dash"), "5");
  EXPECT_EQ(shown("Gap"), "5");
  type_into("Gap", "2");
  // Editing the gap of a one-entry list fills in the missing second entry and leaves the dash at
  // 5.
  EXPECT_EQ(node(a).stroke->dashes, (std::vector<double>{5, 2}));
  type_into("Dash", "-3");
  // A negative dash ends up as 0, while the gap set before is kept.
  EXPECT_EQ(node(a).stroke->dashes, (std::vector<double>{0, 2}));
  set({a}, {{"dashes", dashes({4, 2, 1})}});
  type_into("Dash", "6");
  // The third entry is dropped, because the fields write a list of exactly two.
  EXPECT_EQ(node(a).stroke->dashes, (std::vector<double>{6, 2}));
}

TEST_F(StyleFrames, MiterAngleAndJoin) {
  const doc::NodeId a = stroked("rectangle");
  ids = {a};
  EXPECT_EQ(shown("Miter angle"), "28.96°");
  set({a}, {{"miterLimit", Value::f64_or_null(0.5)}});
  // The stored limit of 0.5 lies below the range and is shown as if it were 1.
  EXPECT_EQ(shown("Miter angle"), "180°");
  const std::size_t from = logged();
  type_into("Miter angle", "60");
  EXPECT_NE(last_args(from).find(R"("miterAngle":60.0)"), std::string::npos) << "degrees, sent unchanged";
  // A 60 degree angle means a limit of 1 / sin(30°) = 2. The tolerance allows for rounding in the
  // sine.
  EXPECT_NEAR(node(a).stroke->miter_limit, 2.0, 1e-9);

  click("Join", A11yRole::ComboBox);
  toolkit->frame(draw());
  std::vector<std::string> joins;
  for (const std::string& label : labels(A11yRole::MenuItem)) joins.push_back(label);
  EXPECT_EQ(joins, (std::vector<std::string>{"Miter", "Bevel", "Round"}));
  click("Bevel", A11yRole::MenuItem);
  EXPECT_EQ(node(a).stroke->join, doc::StrokeJoin::Bevel);
  EXPECT_FALSE(find("Miter angle", std::nullopt, 0)) << "only for a miter join";
}

TEST_F(StyleFrames, WidthProfileMenuAndFlip) {
  const doc::NodeId a = stroked("line");
  ids = {a};
  EXPECT_EQ(combo("Width profile"), "Uniform");
  std::size_t from = logged();
  click("Flip width profile");
  // The button is there without a profile, but the click must not reach the command log.
  EXPECT_EQ(logged(), from) << "nothing to flip";

  pick("Width profile", "Wedge");
  EXPECT_EQ(combo("Width profile"), "Wedge");
  pick("Width profile", "Taper both ends");
  EXPECT_NE(last_args(from, "stroke.widthProfile").find(R"("preset":"taper")"), std::string::npos);
  pick("Width profile", "Uniform");
  EXPECT_NE(last_args(from, "stroke.widthProfile").find(R"("preset":"uniform")"), std::string::npos);
  EXPECT_FALSE(node(a).stroke->width_profile);

  // The second point has widths 1 and 3, which is scale 2 with bias 0.5, so the flip is tested on
  // a point that leans.
  text_run("stroke.widthProfile", R"({"ids":[)" + std::to_string(a) + R"(],"points":[[0,1],[1,1,3]]})");
  ASSERT_TRUE(node(a).stroke->width_profile);
  // Copied on purpose: the flip replaces the points, and a reference would no longer show the old
  // ones.
  const std::vector<doc::WidthPoint> before = node(a).stroke->width_profile->points;
  EXPECT_EQ(combo("Width profile"), "Custom");
  from = logged();
  click("Flip width profile");
  ASSERT_TRUE(node(a).stroke->width_profile);
  const std::vector<doc::WidthPoint>& after = node(a).stroke->width_profile->points;
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.front().t, 0.0);
  EXPECT_EQ(after.front().scale, before.back().scale);
  // The bias keeps its sign, so the wider side stays on the same side after the flip.
  EXPECT_EQ(after.front().bias, before.back().bias);
  EXPECT_EQ(after.back().scale, before.front().scale);

  // The new line has no profile while the first one does, so the two share no record.
  const doc::NodeId b = stroked("line");
  ids = {a, b};
  from = logged();
  click("Flip width profile");
  EXPECT_EQ(logged(), from) << "a mixed selection flips nothing";
}

TEST_F(StyleFrames, BrushMenuAndSettings) {
  const doc::NodeId a = stroked("line");
  ids = {a};
  EXPECT_EQ(combo("Brush"), "None");
  std::size_t from = logged();
  pick("Brush", "Taper");
  EXPECT_NE(last_args(from, "stroke.brush").find(R"("preset":"taper")"), std::string::npos);
  // The settings rows depend on the preset scattering its stamps, and this one does not.
  EXPECT_FALSE(find("Brush spacing", std::nullopt, 0)) << "a stretched brush has no settings";
  pick("Brush", "Confetti");
  EXPECT_EQ(combo("Brush"), "Confetti");
  ASSERT_TRUE(node(a).stroke->brush);

  set({a}, {{"brush", Value(Object{{"preset", Value("confetti")},
                                  {"spacing", Value::f64_or_null(2.0)},
                                  {"size_jitter", Value::f64_or_null(0.25)},
                                  {"rotation_jitter", Value::f64_or_null(0.0)},
                                  {"scatter", Value::f64_or_null(0.0)},
                                  {"seed", Value(std::uint64_t{7})}})}});
  EXPECT_EQ(shown("Brush size jitter"), "25%");
  type_into("Brush size jitter", "150");
  // 150% is held to the largest stored fraction, 1.
  EXPECT_EQ(node(a).stroke->brush->size_jitter, 1.0);
  type_into("Brush scatter", "9");
  // Scatter typed as 9 ends at 4, and the spacing of 0 below ends at 0.1, so a stamp never follows
  // the last at no distance.
  EXPECT_EQ(node(a).stroke->brush->scatter, 4.0);
  type_into("Brush spacing", "0");
  EXPECT_EQ(node(a).stroke->brush->spacing, 0.1);
  // Three fields were edited one after another, and the seed went along in each edit.
  EXPECT_EQ(node(a).stroke->brush->seed, 7u) << "kept";

  from = logged();
  pick("Brush", "None");
  // Removing the brush is sent as an explicit null, not by leaving the key out.
  EXPECT_NE(last_args(from, "stroke.brush").find(R"("preset":null)"), std::string::npos);
  EXPECT_FALSE(node(a).stroke->brush);
}

TEST_F(StyleFrames, CapMenusAndTheKindsThatHaveThem) {
  const doc::NodeId line = stroked("line"), rect = stroked("rectangle"), vector = stroked("vector");
  ids = {line, rect};
  // One rectangle in the selection is enough to hide both cap rows.
  EXPECT_FALSE(combo("Start point"));
  ids = {line, vector};
  EXPECT_EQ(combo("End point"), "None");
  std::size_t from = logged();
  pick("End point", "Circle");
  // The menu label "Circle" and the name sent to the command differ.
  EXPECT_NE(last_args(from).find(R"("endCap":"CircleFilled")"), std::string::npos);
  EXPECT_EQ(node(line).stroke->cap_end, doc::StrokeCap::CircleFilled);
  EXPECT_EQ(combo("End point"), "Circle");
  pick("Start point", "Triangle arrow");
  // Checked on the vector this time, to show that an edit reaches the other layer of the selection
  // too.
  EXPECT_EQ(node(vector).stroke->cap_start, doc::StrokeCap::TriangleArrow);
  from = logged();
  pick("Start point", "None");
  EXPECT_NE(last_args(from).find(R"("startCap":"None")"), std::string::npos);
}

}  // namespace
}  // namespace sketvane::ui
