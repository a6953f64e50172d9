/*
 * Checks the position facts and the widgets drawn from them against a document built in each
 * fixture test. A test makes layers, assigns ids, and then looks at facts(), at the accessibility
 * entries of the drawn section, at the nodes, or at the commands logged since a mark. Facts and
 * drawing both read ids and the document afresh, so an edit or a new selection needs no refresh.
 * Two tests without the fixture cover the label and rotation helpers.
 */
#include "ui/right/alignment_section.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/right/section_frames_test_support.hpp"

namespace sketvane::ui {
namespace {

struct PositionFrames : testing::SectionFrames {
  // The base set-up runs first. The lambda captures the fixture and reads ids when it is called,
  // so assigning ids is all it takes to draw another selection.
  void SetUp() override {
    SectionFrames::SetUp();
    body = [this] { alignment_section(*app, document(), ids); };
  }
  PositionFacts facts() const { return position_facts(document(), ids); }
};

TEST(PositionBody, ConstraintLabels) {
  EXPECT_EQ(constraint_label("LeftRight"), "Left & right");
  EXPECT_EQ(constraint_label("TopBottom"), "Top & bottom");
  EXPECT_EQ(constraint_label("Center"), "Center");
  EXPECT_EQ(constraint_label("Scale"), "Scale");
}

// The shown rotation of a layer turned by the matrix (a, b).
TEST(PositionBody, RotationReadsWithinAHalfTurn) {
  struct Case {
    double a, b, shown;
  };
  // A half turn sits where the angle jumps between 180 and -180, so a tiny b of either sign must
  // still read 180. With b at 1e-13 the angle is about 6e-12 degrees, which must read as plain
  // zero. The quarter turns fix the sign: b = 1 reads -90.
  for (const Case c : {Case{-1, 0, 180}, Case{-1, -1e-15, 180}, Case{-1, 1e-15, 180}, Case{1, 1e-13, 0},
                       Case{0, -1, 90}, Case{0, 1, -90}, Case{1, 0, 0}}) {
    doc::Node node;
    node.transform.a = c.a;
    node.transform.b = c.b;
    const double shown = shown_rotation(node);
    EXPECT_EQ(shown, c.shown) << c.a << ", " << c.b;
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit has to be tested separately.
    if (shown == 0) { EXPECT_FALSE(std::signbit(shown)) << c.a << ", " << c.b << ": never a negative zero"; }
  }
}

TEST_F(PositionFrames, CommonValuesAfterRounding) {
  const doc::NodeId a = make("rectangle");
  const doc::NodeId b = make("rectangle");
  set(a, R"({"x": 120.004, "y": 10})");
  set(b, R"({"x": 120.001, "y": 11})");
  ids = {a, b};
  // The two X values are 0.003 apart, less than the two decimals kept, while the Y values differ
  // by a whole unit.
  EXPECT_EQ(facts().x, 120.0);
  EXPECT_FALSE(facts().y) << "Mixed";
  EXPECT_EQ(facts().rotation, 0.0);
  EXPECT_FALSE(facts().in_auto_layout);
  EXPECT_FALSE(facts().constraints_shown) << "children of a page";
}

// A layer in a group in a frame: X from the frame, no constraints.
TEST_F(PositionFrames, ALayerInAGroupIsMeasuredFromItsFrame) {
  const doc::NodeId frame = make("frame", 400, 400);
  set(frame, R"({"x": 100, "y": 50})");
  const doc::NodeId a = make("rectangle", 10, 10, frame);
  const doc::NodeId b = make("rectangle", 10, 10, frame);
  set(a, R"({"x": 30, "y": 40})");
  set(b, R"({"x": 60, "y": 40})");
  // object.group gets no ids here and works on the selection, so the selection must be set first.
  run("select.set", R"({"ids":[)" + std::to_string(a) + "," + std::to_string(b) + "]}");
  run("object.group", "{}");
  ids = {a};
  // Measured from the page this would be 130, from the frame it is 30. The group in between must
  // not shift it, but being the direct parent it does take the constraints away.
  EXPECT_EQ(facts().x, 30.0);
  EXPECT_EQ(facts().y, 40.0);
  EXPECT_FALSE(facts().constraints_shown);
  // The frame is a container itself, but what counts is its parent, which is the page.
  ids = {frame};
  EXPECT_FALSE(facts().constraints_shown);
}

// The constraints are common as a pair: (Left, Top) and (Left, Bottom)
// show both drop-downs mixed although they agree horizontally. A choice
// sends only its axis.
TEST_F(PositionFrames, ConstraintsMixedAsAPair) {
  const doc::NodeId frame = make("frame", 400, 400);
  const doc::NodeId a = make("rectangle", 10, 10, frame);
  const doc::NodeId b = make("rectangle", 10, 10, frame);
  set(b, R"({"constraints": {"vertical": "bottom"}})");
  ids = {a, b};
  // An assertion, since the drop-downs looked up below exist only when the constraints are shown.
  ASSERT_TRUE(facts().constraints_shown);
  EXPECT_FALSE(facts().horizontal);
  EXPECT_FALSE(facts().vertical);
  const std::optional<A11yNode> h = find("Horizontal constraint", A11yRole::ComboBox);
  const std::optional<A11yNode> v = find("Vertical constraint", A11yRole::ComboBox);
  ASSERT_TRUE(h && v);
  EXPECT_EQ(h->value, "Mixed");
  EXPECT_EQ(v->value, "Mixed");

  // Marks the log before the choice, so that commands_since returns just what the choice sent.
  const std::size_t from = logged();
  choose("Horizontal constraint", "Left & right");
  EXPECT_EQ(node(a).constraints.horizontal, doc::HConstraint::LeftRight);
  EXPECT_EQ(node(b).constraints.horizontal, doc::HConstraint::LeftRight);
  EXPECT_EQ(node(b).constraints.vertical, doc::VConstraint::Bottom) << "the other axis left alone";
  const std::vector<std::string> sent = commands_since(from);
  // One command covers both layers, not one command per layer.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(R"("constraints":{"horizontal":"leftRight"})"), std::string::npos) << sent[0];
}

// Children of an auto layout frame: the absolute toggle, and constraints
// only once they are absolute.
TEST_F(PositionFrames, TheAbsoluteToggle) {
  const doc::NodeId stack = make("frame", 400, 400);
  run("layout.add", R"({"ids":[)" + std::to_string(stack) + "]}");
  const doc::NodeId a = make("rectangle", 10, 10, stack);
  const doc::NodeId b = make("rectangle", 10, 10, stack);
  const doc::NodeId loose = make("rectangle");
  ids = {a};
  ASSERT_TRUE(facts().in_auto_layout);
  // The layer is still placed by the flow, so its parent being a frame is not enough.
  EXPECT_FALSE(facts().constraints_shown);
  EXPECT_TRUE(has("Ignore auto layout (absolute position)"));
  click("Ignore auto layout (absolute position)");
  EXPECT_TRUE(node(a).child_layout->absolute);
  EXPECT_TRUE(has("Use auto layout"));
  EXPECT_TRUE(facts().constraints_shown);
  EXPECT_TRUE(has("Horizontal constraint"));

  // Layer a is absolute by now and b is not. The toggle stays, as both have the layout parent, but
  // b alone is enough to hide the constraints.
  ids = {a, b};
  EXPECT_EQ(facts().absolute, PositionFacts::Absolute::Mixed);
  EXPECT_FALSE(facts().constraints_shown);
  // A mixed selection offers the same wording as one that is wholly in the flow, and the click
  // makes both layers absolute.
  click("Ignore auto layout (absolute position)");
  EXPECT_TRUE(node(b).child_layout->absolute);
  EXPECT_EQ(facts().absolute, PositionFacts::Absolute::All);

  // The loose layer sits on the page, so the selection as a whole is no longer in an auto layout,
  // although a still is.
  ids = {a, loose};
  EXPECT_FALSE(facts().in_auto_layout);
  EXPECT_FALSE(facts().constraints_shown);
  EXPECT_FALSE(has("Use auto layout"));
  ids = {a, 999999};
  EXPECT_FALSE(facts().in_auto_layout) << "a missing layer hides the toggle";
  EXPECT_FALSE(facts().constraints_shown);
}

// The alignment row for one, two and three layers; a button runs its
// command with every id.
TEST_F(PositionFrames, AlignAndDistribute) {
  const doc::NodeId a = make("rectangle", 10, 10);
  const doc::NodeId b = make("rectangle", 10, 10);
  const doc::NodeId c = make("rectangle", 10, 10);
  set(b, R"({"x": 50})");
  set(c, R"({"x": 200})");
  ids = {a};
  EXPECT_TRUE(has("Align left"));
  EXPECT_TRUE(has("Align bottom"));
  EXPECT_FALSE(has("Distribute and tidy"));
  ids = {a, b};
  EXPECT_FALSE(has("Distribute and tidy"));
  const std::size_t from = logged();
  click("Align right");
  ASSERT_EQ(commands_since(from).size(), 1u);
  EXPECT_EQ(commands_since(from)[0], "align.right {\"ids\":[" + std::to_string(a) + "," + std::to_string(b) + "]}");
  // Layer b spans 50 to 60, so the common right edge is 60 and a, 10 wide, lands at 50.
  EXPECT_EQ(node(a).transform.e, 50.0);

  ids = {a, b, c};
  set(a, R"({"x": 0})");
  ASSERT_TRUE(has("Distribute and tidy"));
  click("Distribute and tidy");
  // Draws another frame after the opening click, so the menu's entry is there to be clicked.
  toolkit->frame(draw());
  const std::size_t before = logged();
  click("Distribute horizontal spacing");
  ASSERT_EQ(commands_since(before).size(), 1u);
  EXPECT_TRUE(commands_since(before)[0].starts_with("distribute.horizontal {\"ids\""));
  // The layers cover 0 to 210 and take up 30 of it, which leaves 180 for two gaps of 90. Layer b
  // therefore starts at 10 + 90 = 100.
  EXPECT_NEAR(node(b).transform.e, 100.0, 1e-9);
}

// "Rotate 90° right" has no shortcut in its tooltip; the flips carry theirs.
TEST_F(PositionFrames, RotateAndFlip) {
  const doc::NodeId a = make("rectangle", 10, 20);
  ids = {a};
  // A partial label is enough for find; the full text is compared below.
  const std::optional<A11yNode> rotate = find("Rotate 90");
  ASSERT_TRUE(rotate);
  EXPECT_EQ(rotate->label, "Rotate 90\xC2\xB0 right");
  EXPECT_FALSE(rotate->shortcut);
  const std::optional<A11yNode> flip = find("Flip horizontal");
  ASSERT_TRUE(flip);
  EXPECT_TRUE(flip->shortcut) << "the shortcut follows the label";
  const std::optional<A11yNode> left = find("Align left");
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->shortcut);
  click("Rotate 90");
  // The same sign as the matrix (0, 1) in the rotation cases above.
  EXPECT_EQ(facts().rotation, -90.0) << "turned clockwise on screen";
}

// An operation typed over "Mixed" in X moves each layer from its own X.
TEST_F(PositionFrames, ArithmeticOnX) {
  const doc::NodeId a = make("rectangle");
  const doc::NodeId b = make("rectangle");
  set(b, R"({"x": 30})");
  ids = {a, b};
  const std::size_t steps = undo_count();
  // Hands the edit straight to commit_field_edit inside a frame, without typing into the field.
  toolkit->frame([&] { commit_field_edit(*app, ids, "x", node_set_args_plain, FieldArithmetic{ArithOp::Add, 10}); });
  EXPECT_EQ(node(a).transform.e, 10.0);
  EXPECT_EQ(node(b).transform.e, 40.0);
  // Both layers move in one undo step.
  EXPECT_EQ(undo_count(), steps + 1);
}

}  // namespace
}  // namespace sketvane::ui
