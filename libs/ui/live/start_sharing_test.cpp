// The start-sharing section drawn in frames of a toolkit without a window,
// over an engine whose "collab.share" and "collab.serverInfo" are
// stand-ins: which choices and notes show for the server set in the
// preferences, what "Start sharing" sends, and what the Port and name
// fields keep.

#include "ui/live/start_sharing.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/server_requests.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using testing::Object;
using testing::Value;

std::vector<std::pair<std::string, Value>>& calls() {
  static std::vector<std::pair<std::string, Value>> c;
  return c;
}

engine::CommandResult stand_in_share(engine::Engine&, const Value& args) {
  calls().emplace_back("collab.share", args);
  return Value(Object{});
}

// With no answer at hand, the arguments are recorded and the error goes back to the caller. Once
// an answer has arrived, a run returns a fixed closed server and records nothing, so the list
// holds only runs that found no answer.
engine::CommandResult stand_in_server_info(engine::Engine& e, const Value& args) {
  auto answer = engine::start_server_request(
      e, {engine::ServerRequest::PluginDirectory{.server = "collab.serverInfo", .request = {}}});
  if (!answer) {
    calls().emplace_back("collab.serverInfo", args);
    return std::unexpected(answer.error());
  }
  return json::parse(R"({"open": false})").value();
}

// Starts from the real registry, so other commands such as "pref.userName" keep their own
// handlers. It is static because the engine keeps a pointer to it, which must stay valid from test
// to test.
const engine::CommandRegistry& stand_in_registry() {
  static const engine::CommandRegistry r = [] {
    engine::CommandRegistry r = engine::build_command_registry();
    r.add({.id = "collab.share", .label = "collab.share", .handler = &stand_in_share});
    r.add({.id = "collab.serverInfo", .label = "collab.serverInfo", .handler = &stand_in_server_info});
    return r;
  }();
  return r;
}

// Covers both ends of the range, 0 and 65535, and the first value beyond it. The 24-digit case
// would overflow even 64 bits if the range were checked only at the end.
TEST(PortText, KeepsOnlyAPortNumberInPlainDecimal) {
  for (const auto& [typed, kept] : std::vector<std::pair<std::string_view, std::string_view>>{
           {" 8080 ", "8080"}, {"+0047", "47"}, {"0", "0"}, {"65535", "65535"}, {"65536", ""}, {"80a", ""},
           {"-1", ""}, {"+", ""}, {"-", ""}, {"", ""}, {"++1", ""}, {"8 0", ""},
           {"184467440737095516160000", ""}})
    EXPECT_EQ(port_text_kept(typed), kept) << typed;
}

// The expected texts list the keys in alphabetical order, although "via" goes in first. The last
// case sets both local options and expects neither to be sent.
TEST(StartSharingArgs, OnlineSendsNeitherBindNorPort) {
  struct Case {
    bool local, only;
    std::string_view port, args;
  };
  for (const Case& c : {Case{true, false, "", R"({"via":"local"})"},
                        Case{true, true, "0", R"({"bind":"local","port":0,"via":"local"})"},
                        Case{true, false, "47", R"({"port":47,"via":"local"})"},
                        Case{false, true, "47", R"({"via":"online"})"}})
    EXPECT_EQ(json::to_string(start_sharing_args(c.local, c.only, c.port)), c.args);
}

// Draws the section in a window of its own and works it by label through the accessibility nodes,
// as a user would with pointer and keys.
struct StartSharingFrames : testing::AppFixture {
  std::optional<testing::ToolkitFrames> frames;
  SharePopover popover;
  bool closed = false;

  void SetUp() override {
    // Set before the base SetUp, so that the app is made with hosting on. The test without hosting
    // also sets the flag before it makes its app.
    net->hosting = true;
    AppFixture::SetUp();
    frames.emplace(1200, 800);
    calls().clear();
    app->engine.commands = &stand_in_registry();
    app->engine.prefs.publish_server = "";
  }
  std::function<void()> draw() {
    return [this] {
      testing::begin_panel_window("root", 300, 800);
      // Once true, it stays true: click() draws further frames after the one that reports the
      // close, and they would otherwise overwrite it.
      closed = start_sharing_section(*app, light_tokens(), popover) || closed;
      ImGui::End();
    };
  }
  void frame() { frames->frame(draw()); }
  // Gives the first node whose label matches exactly, as the last drawn frame left it. Callers
  // draw a frame first if something has changed since.
  std::optional<A11yNode> node(std::string_view label) {
    for (const A11yNode& x : a11y_nodes(widget_memory(ImGui::GetCurrentContext())))
      if (x.label == label) return x;
    return std::nullopt;
  }
  bool shows(std::string_view label) {
    frame();
    return node(label).has_value();
  }
  // The frame before gives the control's current bounds, whose centre is clicked; the frame after
  // shows the result. A missing label fails the test but returns only from this helper.
  void click(std::string_view label) {
    frame();
    const std::optional<A11yNode> x = node(label);
    ASSERT_TRUE(x) << "no " << label;
    frames->click((x->bounds.min_x + x->bounds.max_x) / 2, (x->bounds.min_y + x->bounds.max_y) / 2, draw());
    frame();
  }
  // Focuses the field, selects all with Ctrl+A and deletes it, so the text replaces the old
  // content instead of joining it. Enter then commits it, and an empty text commits an emptied
  // field.
  void type_into(std::string_view label, std::string_view text) {
    click(label);
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    frames->key(ImGuiKey_A, draw());
    io.KeyCtrl = false;
    frames->key(ImGuiKey_Backspace, draw());
    io.AddInputCharactersUTF8(std::string(text).c_str());
    frame();
    frames->key(ImGuiKey_Enter, draw());
    frame();
  }
  // Searches from the newest call back, passing over any server-info calls. It gives an empty text
  // when nothing was shared.
  std::string last_share() {
    for (auto it = calls().rbegin(); it != calls().rend(); ++it)
      if (it->first == "collab.share") return json::to_string(it->second);
    return "";
  }
};

// A preference of three blanks must act as no server at all: no choice of network shows, and the
// first share sends "via" alone because no option is set yet.
TEST_F(StartSharingFrames, WithoutAServerItSharesOnTheLocalNetworkWithTheAdvancedOptions) {
  app->engine.prefs.publish_server = "   ";
  EXPECT_FALSE(shows("Online"));
  EXPECT_FALSE(shows("This computer only"));
  click("Start sharing");
  EXPECT_EQ(last_share(), R"({"via":"local"})");

  click("Advanced");
  EXPECT_TRUE(popover.advanced);
  click("This computer only");
  type_into("Port", "+0047");
  EXPECT_EQ(app->port_text, "47");
  click("Start sharing");
  EXPECT_EQ(last_share(), R"({"bind":"local","port":47,"via":"local"})");
  // A port out of range does not leave the earlier 47 in place; it empties the field.
  type_into("Port", "65536");
  EXPECT_EQ(app->port_text, "");
}

TEST_F(StartSharingFrames, OnlineSendsNoLocalOptionsAndOffersAnotherServer) {
  // All the local options are set beforehand, so the first share proves they are held back online.
  // The last share, after the switch to the local network, proves they were kept.
  app->engine.prefs.publish_server = "wss://team.example/";
  app->port_text = "47";
  popover.this_computer_only = true;
  popover.advanced = true;
  EXPECT_TRUE(shows("Online"));
  EXPECT_FALSE(shows("This computer only")) << "the local options show only for the local network";
  click("Start sharing");
  EXPECT_EQ(last_share(), R"({"via":"online"})");

  app->last_publish_server = "ws://other/?key=k";
  click("Publish to another server…");
  // Checked through the sticky flag, since the closing frame is no longer the last one drawn.
  EXPECT_TRUE(closed);
  ASSERT_TRUE(app->publish_dialog);
  EXPECT_EQ(app->publish_dialog->address, "ws://other/?key=k");

  click("Local network");
  EXPECT_TRUE(popover.local);
  EXPECT_TRUE(shows("This computer only"));
  click("Start sharing");
  EXPECT_EQ(last_share(), R"({"bind":"local","port":47,"via":"local"})");
}

TEST_F(StartSharingFrames, OnlyAnAnswerForThisServerCountsAndAClosedOneAsksForTheKey) {
  app->engine.prefs.publish_server = " wss://team.example/ ";
  // The cache holds an open server at another address. Used by mistake, it would hide the link
  // that asks about this one.
  app->server_info_cache = ServerInfoAnswer{"wss://elsewhere/", json::parse(R"({"open": true})").value()};
  EXPECT_TRUE(shows("About this server"));
  click("About this server");
  ASSERT_EQ(calls().size(), 1u);
  // The preference has a blank at each end; the request must carry the trimmed address.
  EXPECT_EQ(json::to_string(calls()[0].second), R"({"server":"wss://team.example/"})");
  EXPECT_TRUE(shows("Asking the server…"));
  FrameContext f;
  net->answer_last("ok");
  app->apply_background_results(f);
  EXPECT_TRUE(shows("This server takes files only with its key: see Advanced."));
  EXPECT_FALSE(shows("About this server"));
}

TEST_F(StartSharingFrames, TheNameFieldShowsTheStoredNameTrimmedOrYou) {
  type_into("Your name", "Ada  ");
  EXPECT_EQ(app->engine.prefs.user_name, "Ada");
  type_into("Your name", "");
  EXPECT_EQ(app->engine.prefs.user_name, "You");
  // The node's value comes from a drawn frame, so one more is drawn after the name was stored.
  frame();
  EXPECT_EQ(node("Your name")->value, std::optional<std::string>("You"));
}

TEST_F(StartSharingFrames, WithoutHostingServicesItOffersOnlyToJoin) {
  net->hosting = false;
  app = make_app(doc::Document("Plan"));
  app->engine.commands = &stand_in_registry();
  EXPECT_FALSE(shows("Start sharing"));
  EXPECT_TRUE(shows("Join"));
}

}  // namespace
}  // namespace sketvane::ui
