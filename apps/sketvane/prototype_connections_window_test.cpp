// The Prototype tab with a selection and the canvas connections in the real
// editor, with real input at the places the view and the accessibility
// tree give: on a page with frames A and B and a rectangle R in A, a drag
// from R's handle onto B adds a click-to-navigate interaction and opens
// the interaction editor; Escape closes it and a click on the curve opens
// it again; the row's remove button empties R; a mixed selection offers
// "Remove all"; A's overflow is picked from the Scroll behavior rows.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class PrototypeConnectionsWindowTest : public RealInputWindowTest {
 protected:
  // A new file with frame A above frame B and a rectangle R inside A, R
  // selected and the right panel on its Prototype tab.
  void frames_and_a_rectangle() {
    frames_and_a_rectangle_selected(a_, b_, r_);
    editor_->result("ui.set", R"({"rightTab":"prototype"})");
    (void)wait_for("heading", "Interactions");
  }
  void rest_hand() { hand().move({640, 700}); }

  std::size_t interaction_count(const std::string& id) {
    const json::Value list = prop(id, "interactions");
    return list.is_array() ? list.as_array().size() : 0;
  }
  bool editor_open() { return find("button", "Close").has_value(); }

  std::optional<doc::Overflow> saved_overflow(const std::string& id) {
    const std::optional<doc::Node> layer = saved_layer(*editor_, scratch_.path, std::stoull(id));
    if (!layer) return std::nullopt;
    return layer->rare().overflow;
  }

  std::string a_, b_, r_;
};

TEST_F(PrototypeConnectionsWindowTest, DragOpenRemoveMixedAndOverflow) {
  frames_and_a_rectangle();
  rest_hand();
  // R's handle lies 11 points right of its right edge, at its middle.
  const std::array<float, 2> edge = on_screen(100, 100);
  const std::array<float, 2> handle{edge[0] + 11, edge[1]};
  const std::size_t steps = undo_steps();
  // Resting on the handle shows the crosshair.
  const auto cursor = [&] { return json::to_string(member(inspect(), "cursor")); };
  hand().move(handle);
  EXPECT_TRUE(wait_until([&] { return cursor() == R"("crosshair")"; })) << cursor();
  hand().drag(handle, on_screen(100, 400));
  ASSERT_TRUE(wait_until([&] { return interaction_count(r_) == 1; })) << "the drop onto B adds one interaction";
  EXPECT_EQ(undo_steps(), steps + 1);
  const json::Value added = prop(r_, "interactions").as_array()[0];
  EXPECT_EQ(json::to_string(member(added, "trigger")), R"({"type":"onClick"})");
  EXPECT_EQ(json::to_string(member(added, "actions")), R"([{"dest":)" + b_ + R"(,"type":"navigate"}])");
  EXPECT_EQ(json::to_string(member(added, "transition")), R"({"type":"instant"})");
  EXPECT_EQ(json::to_string(member(added, "easing")), R"("easeOut")");
  EXPECT_EQ(json::to_string(member(added, "duration_ms")), "300");
  ASSERT_TRUE(wait_until([&] { return editor_open(); })) << "the interaction editor opens";

  // Escape closes it; a click on the curve, midway between R and B, opens
  // it again.
  hand().key("Escape");
  ASSERT_TRUE(wait_until([&] { return !editor_open(); }));
  hand().click(on_screen(50, 250));
  ASSERT_TRUE(wait_until([&] { return editor_open(); })) << "the curve picked";
  EXPECT_EQ(selected_ids(), std::vector<std::string>{r_});

  // The row's remove button empties R.
  rest_hand();
  hand().click(wait_steady("button", "Remove interaction").centre());
  ASSERT_TRUE(wait_until([&] { return interaction_count(r_) == 0; }));
  ASSERT_TRUE(wait_until([&] { return !editor_open(); }));

  // R without interactions and Q with one: mixed; "Remove all" empties both.
  const std::string q = make("rectangle", 40, 80, 60, 40, R"(,"name":"Q","parent":)" + b_);
  exec("proto.interaction.add", R"({"ids":[)" + q + R"(],"dest":)" + a_ + "}");
  exec("proto.interaction.add", R"({"ids":[)" + r_ + R"(],"dest":)" + b_ + "}");
  exec("proto.interaction.add", R"({"ids":[)" + r_ + R"(],"dest":)" + b_ + "}");
  select({r_, q});
  rest_hand();
  hand().click(wait_steady("button", "Remove all").centre());
  ASSERT_TRUE(wait_until([&] { return interaction_count(r_) == 0 && interaction_count(q) == 0; }));

  // A's overflow set to Vertical.
  select({a_});
  rest_hand();
  hand().click(wait_steady("comboBox", "Overflow").centre());
  hand().click(wait_steady("menuItem", "Vertical").centre());
  // Read back from the saved file.
  ASSERT_TRUE(wait_until([&] { return saved_overflow(a_) == doc::Overflow::Vertical; }));
}


// How it looks: R selected with two interactions and the first one open in
// the editor beside the panel, its connections highlighted; the mixed
// notice with the other layers' connections drawn faint; a drag from R's
// handle held over B.
TEST_F(PrototypeConnectionsWindowTest, Screenshots) {
  frames_and_a_rectangle();
  const std::string q = make("rectangle", 40, 80, 60, 40, R"(,"name":"Q","parent":)" + b_);
  exec("proto.interaction.add", R"({"ids":[)" + r_ + R"(],"dest":)" + b_ + "}");
  exec("proto.interaction.add", R"({"ids":[)" + r_ + R"(],"dest":)" + b_ + R"(,"trigger":{"type":"afterDelay","ms":1500}})");
  exec("proto.interaction.add", R"({"ids":[)" + q + R"(],"dest":)" + a_ + "}");
  select({r_});
  editor_->result("ui.set", R"({"protoEditor":[)" + r_ + ",0]}");
  const std::array<float, 2> away{100, 700};  // over the layers panel
  hand().move(away);
  (void)wait_for("button", "Close");
  ASSERT_NO_FATAL_FAILURE(expect_scene("prototype_connections_open"));

  select({r_, q});
  (void)wait_for("button", "Remove all");
  hand().move(away);
  ASSERT_NO_FATAL_FAILURE(expect_scene("prototype_connections_mixed"));

  select({r_});
  (void)wait_for("heading", "Interactions");
  const std::array<float, 2> edge = on_screen(100, 100);
  hand().press_and_move({edge[0] + 11, edge[1]}, on_screen(150, 420));
  ASSERT_NO_FATAL_FAILURE(expect_scene("prototype_connections_drag"));
  hand().finish_drag();
  ASSERT_TRUE(wait_until([&] { return interaction_count(r_) == 3; })) << "the drop onto B adds a third";

  // The pointer over the curves from R to B, midway, with the editor shut.
  hand().key("Escape");
  ASSERT_TRUE(wait_until([&] { return !editor_open(); }));
  hand().move(on_screen(50, 250));
  ASSERT_NO_FATAL_FAILURE(expect_scene("prototype_connections_hover"));
}

}  // namespace
}  // namespace sketvane::app
