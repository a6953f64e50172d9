#include "engine/props/screen_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "engine/cmd/proto_test_fixture.hpp"

namespace sketvane::engine::props {
namespace {

using doc::NodeKind;
using doc::NodeType;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The prototype fixture, settled by a commit: frame 2 "Home" (100 by 100)
// lays out its three rectangles in a row, Button (4) filling what the others
// leave; frame 3 "Detail" holds Inner (7), pinned to its right edge; group 8
// holds a rectangle of its own, and text 10 (sized to its empty text)
// stands on the page.
struct Fixture {
  Engine engine = testing::proto_engine();
  doc::Document document;

  Fixture() {
    document = *engine.active_tab()->document;
    const doc::Document before = document;
    document.get_node_mut(2)->layout = doc::AutoLayout{.mode = doc::LayoutMode::Horizontal};
    document.get_node_mut(4)->child_layout = doc::ChildLayout{.sizing_h = doc::Sizing::Fill};
    document.get_node_mut(7)->constraints.horizontal = doc::HConstraint::Right;
    const NodeId group = doc::insert_new_node(document, 1, NodeKind::of_type(NodeType::Group), "Group", 0, 300, 50, 50).value();
    doc::insert_new_node(document, group, NodeKind::of_type(NodeType::Rectangle), "In group", 0, 300, 50, 50).value();
    doc::insert_new_node(document, 1, NodeKind::of_type(NodeType::Text), "Label", 0, 400, 80, 20).value();
    (void)pathops::commit_document(document, before, steps());
    document.changed.clear();
  }
  const pathops::CommitSteps& steps() const { return engine.services().commit; }
};

TEST(FitFrameToScreen, ByKindAndSize) {
  struct Case {
    std::string_view what;
    NodeId id;
    double width, height;
    // Whether a record is written, and the layer's size afterwards (a
    // negative width: not checked).
    bool changes;
    double want_width, want_height;
  };
  const Case cases[] = {
      {"a zero screen gives a 1 by 1 frame", 3, 0, 0, true, 1, 1},
      {"a phone screen", 3, 390, 844, true, 390, 844},
      {"fractions are kept", 3, 390.5, 0.25, true, 390.5, 1},
      {"sides are capped", 3, 250'000, -5, true, 100'000, 1},
      {"a side that is no number", 3, kNan, 500, false, 100, 100},
      {"an endless side", 3, 500, kInf, false, 100, 100},
      {"the frame's own size", 3, 100, 100, false, 100, 100},
      {"within a billionth of its size", 3, 100 + 1e-10, 100 - 1e-10, false, 100, 100},
      {"a group", 8, 400, 400, false, 50, 50},
      {"a text", 10, 400, 400, false, -1, -1},
      {"a rectangle", 4, 400, 400, false, -1, 100},
      {"a page", 1, 400, 400, false, -1, -1},
      {"a missing layer", 404, 400, 400, false, -1, -1},
  };
  for (const Case& c : cases) {
    Fixture f;
    const std::uint64_t writes = f.document.record_writes();
    fit_frame_to_screen(f.document, c.id, c.width, c.height, f.steps());
    EXPECT_EQ(f.document.record_writes() != writes, c.changes) << c.what;
    const doc::Node* n = f.document.node(c.id);
    if (!n || c.want_width < 0) continue;
    EXPECT_DOUBLE_EQ(n->width, c.want_width) << c.what;
    EXPECT_DOUBLE_EQ(n->height, c.want_height) << c.what;
  }
}

TEST(FitFrameToScreen, ContentRespondsAndARepeatDoesNothing) {
  Fixture f;
  fit_frame_to_screen(f.document, 2, 1000, 300, f.steps());
  // Padding 10 on each side and gaps of 10 around the two fixed rectangles.
  EXPECT_DOUBLE_EQ(f.document.node(4)->width, 1000 - 2 * 10 - 2 * 10 - 2 * 100) << "auto layout ran";
  fit_frame_to_screen(f.document, 3, 390, 844, f.steps());
  EXPECT_DOUBLE_EQ(f.document.node(7)->transform.e, 10 + 290) << "the constraint moved it";

  const std::uint64_t writes = f.document.record_writes();
  const doc::Document settled = f.document;
  fit_frame_to_screen(f.document, 3, 390, 844, f.steps());
  fit_frame_to_screen(f.document, 2, 1000, 300, f.steps());
  EXPECT_EQ(f.document.record_writes(), writes);
  EXPECT_TRUE(f.document.node_ref(3)->same_record(*settled.node_ref(3)));
  EXPECT_TRUE(f.document.node_ref(4)->same_record(*settled.node_ref(4)));
}

}  // namespace
}  // namespace sketvane::engine::props
