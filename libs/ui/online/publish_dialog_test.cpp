// The publish dialog and the "File published" window drawn in frames of a
// toolkit without a window, over an engine whose "collab.publish" and
// "collab.serverInfo" are stand-ins the tests script: when the server is
// asked, which answer the form shows, what a publish sends and when the
// owner's window appears.

#include "ui/online/publish_dialog.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <limits>
#include <map>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/core/live_state.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/server_requests.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/home/join_code.hpp"
#include "ui/menus/menu_bar.hpp"
#include "ui/online/server_info.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using testing::Object;
using testing::Value;

struct Script {
  // In the order they came, as command id and arguments. A server question is entered once,
  // however often its handler runs.
  std::vector<std::pair<std::string, Value>> calls;
  // The answer of "collab.serverInfo" for each address.
  std::map<std::string, Value, std::less<>> info;
  // When set, a publish fails with this text; otherwise it makes a session.
  std::optional<std::string> publish_failure;
};
// The handlers are plain functions with no state of their own, so they reach the script through
// this one object. It outlives each test, which is why `SetUp` replaces it.
Script& script() {
  static Script s;
  return s;
}

// A missing argument and one that is not a string both read as empty text.
std::string string_arg(const Value& args, std::string_view key) {
  const Value* v = args.find(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Waits for a server answer on its first run; the run that has the answer
// gives the scripted one for the address asked about.
engine::CommandResult stand_in_server_info(engine::Engine& e, const Value& args) {
  // The request is there to make the command wait. The content of its answer is not read, so the
  // tests can answer with whatever text they like.
  auto answer = engine::start_server_request(
      e, {engine::ServerRequest::PluginDirectory{.server = "collab.serverInfo", .request = {}}});
  if (!answer) {
    // Recorded only on the run that has to wait. The second run, with the answer, passes this by,
    // so one question counts as one in `asked`.
    script().calls.emplace_back("collab.serverInfo", args);
    return std::unexpected(answer.error());
  }
  const auto it = script().info.find(string_arg(args, "server"));
  // An address the test did not script plays a server that cannot be reached.
  if (it == script().info.end()) return std::unexpected(doc::CommandError::failed("couldn't reach the server"));
  return it->second;
}

// Makes the active document's session at once, connecting, as the engine's
// publish does; the published record comes later.
engine::CommandResult stand_in_publish(engine::Engine& e, const Value& args) {
  // Recorded before the failure is looked at, so a refused publish is also found in `calls`.
  script().calls.emplace_back("collab.publish", args);
  if (script().publish_failure) return std::unexpected(doc::CommandError::failed(*script().publish_failure));
  engine::LiveSession s;
  s.id = ++e.live.last_session_id;
  s.kind = engine::LiveKind::Guest;
  // Both tabs are the active one: the document stays in its tab and that tab becomes the shared
  // one.
  s.home_tab = e.active_tab()->id;
  s.edit_tab = e.active_tab()->id;
  s.publishing = true;
  // Connecting without a record is the one state in which `owner_window` waits; with another
  // status it would drop the id at once.
  s.status.kind = engine::SessionStatus::Kind::Connecting;
  e.live.sessions.emplace(s.id, s);
  return Value(Object{{"status", Value("connecting")}, {"session", Value(s.id)}});
}

const engine::CommandRegistry& stand_in_registry() {
  static const engine::CommandRegistry r = [] {
    engine::CommandRegistry r = engine::build_command_registry();
    r.add({.id = "collab.serverInfo", .label = "collab.serverInfo", .handler = &stand_in_server_info});
    r.add({.id = "collab.publish", .label = "collab.publish", .handler = &stand_in_publish});
    return r;
  }();
  return r;
}

Value parsed(std::string_view text) { return json::parse(text).value(); }

// Drives the dialog as a user would: the helpers find widgets by their accessibility labels, click
// in the middle of them and type through the toolkit's input. Each helper draws the frames its
// input needs, so a test can check the state right after the call.
struct PublishDialogFrames : testing::AppFixture {
  std::optional<testing::ToolkitFrames> frames;

  void SetUp() override {
    // Set before the base `SetUp`, because the app takes up whether it can host when it is made.
    net->hosting = true;
    AppFixture::SetUp();
    frames.emplace(1200, 800);
    // Clears what the test before left in the shared script.
    script() = Script{};
    app->engine.commands = &stand_in_registry();
  }
  std::function<void()> draw() {
    return [this] {
      testing::begin_panel_window("root", 1200, 800);
      ImGui::End();
      // In the dialog host's order.
      join_dialog(*app);
      publish_dialog(*app);
    };
  }
  void frame() { frames->frame(draw()); }
  // Looks in the accessibility tree of the frames drawn so far, so a test must draw a frame after
  // changing state by hand. The first node with the label wins, and the label is the text in the
  // language shown.
  std::optional<A11yNode> node(std::string_view label) {
    for (const A11yNode& x : a11y_nodes(widget_memory(ImGui::GetCurrentContext())))
      if (x.label == label) return x;
    return std::nullopt;
  }
  bool shows(std::string_view label) { return node(label).has_value(); }
  std::string status() {
    // The id is compared as well as the role, since other widgets, such as the notice, publish
    // status nodes too.
    for (const A11yNode& x : a11y_nodes(widget_memory(ImGui::GetCurrentContext())))
      if (x.role == A11yRole::Status && x.id == widget_id("live_publish_status"))
        return x.label;
    return "";
  }
  bool publish_enabled() {
    const std::optional<A11yNode> b = node("Publish");
    // A button that is not there counts as not enabled.
    return b && !b->disabled;
  }
  void click(std::string_view label) {
    // Brings the bounds up to date before they are used. With bounds from 100 to 180 the click
    // lands at 140.
    frame();
    const std::optional<A11yNode> x = node(label);
    // A failed assertion leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(x) << "no " << label;
    frames->click((x->bounds.min_x + x->bounds.max_x) / 2, (x->bounds.min_y + x->bounds.max_y) / 2, draw());
    // The click's effect on the app's state shows in the tree only after one more frame.
    frame();
  }
  // Types into the field that has the keyboard, then presses Enter, which
  // ends the edit.
  void type_and_enter(std::string_view text) {
    ImGuiIO& io = ImGui::GetIO();
    // Selects the old text, so that what is typed replaces it rather than adding to it.
    io.KeyCtrl = true;
    frames->key(ImGuiKey_A, draw());
    // Released before the characters are sent, because the toolkit's text fields ignore typed
    // characters while Ctrl is held.
    io.KeyCtrl = false;
    io.AddInputCharactersUTF8(std::string(text).c_str());
    // Lets the field take in the text before Enter ends the edit; the dialog then judges the new
    // address, not the old one.
    frame();
    frames->key(ImGuiKey_Enter, draw());
    frame();
  }
  void type_into(std::string_view label, std::string_view text) {
    click(label);
    type_and_enter(text);
  }
  int asked() {
    int n = 0;
    // Each comparison adds 0 or 1, so publishes in the same list are passed over.
    for (const auto& [id, args] : script().calls) n += id == "collab.serverInfo";
    return n;
  }
  // Completes the request sent last: the result is handed to the app, which runs the waiting
  // command again, and a frame shows the outcome.
  void answer() {
    FrameContext f;
    net->answer_last("ok");
    app->apply_background_results(f);
    frame();
  }
  // Takes the first session in the map, so it may be called only after a publish has made one.
  engine::LiveSession& session() { return app->engine.live.sessions.begin()->second; }
  // The whole path without a key: Enter in the address field asks, the answer says the server is
  // open, and that enables the button. It leaves a connecting session with no record yet.
  void publish_to_open_server() {
    script().info["ws://open/"] = parsed(R"({"open": true})");
    open_publish_dialog(*app);
    frame();
    type_and_enter("ws://open/");
    answer();
    click("Publish");
  }
};

TEST(PublishAddress, AKeyIsALowerCaseKeyPieceWithAValueOfTextAfterTrimming) {
  struct Case {
    std::string_view address;
    bool has_key;
  };
  // The query is read in pieces between "&" signs. In "?x=?key=k" the key text is part of the
  // value of x and does not count, while the empty piece in "?a=1&&key=k&b" does no harm. A value
  // of spaces alone is no key.
  for (const Case& c : {Case{"ws://s:47900/?key=k", true}, Case{"  wss://s/?key=k  ", true},
                        Case{"ws://s/?key=", false}, Case{"ws://s/?key=   ", false},
                        Case{"ws://s/?a=1&key= k ", true}, Case{"ws://s/?KEY=k", false},
                        Case{"ws://s/?x=?key=k", false}, Case{"ws://s/?a=1&&key=k&b", true},
                        Case{"ws://s/key=k", false}, Case{"ws://s/?akey=k", false}, Case{"", false}})
    EXPECT_EQ(address_has_key(c.address), c.has_key) << c.address;
}

TEST(PublishAddress, TheStatusLineTakesTheFirstCaseThatApplies) {
  const Value open = parsed(R"({"open": true})");
  const Value closed = parsed(R"({"open": false})");
  const Value not_boolean = parsed(R"({"open": "yes"})");
  const Value not_object = parsed("[true]");
  struct Case {
    bool has_key, asking;
    const Value* known;
    StatusTone tone;
    std::string_view starts;
  };
  // The first row has all three conditions at once and the key wins; the second has an answer but
  // the running request wins. The last two show that an `open` that is not a boolean, or an answer
  // that is not an object, is treated as a closed server.
  for (const Case& c : {Case{true, true, &closed, StatusTone::Secondary, "Publishing with the server's key."},
                        Case{false, true, &open, StatusTone::Secondary, "Asking the server…"},
                        Case{false, false, nullptr, StatusTone::Secondary, "Give the address of a server"},
                        Case{false, false, &open, StatusTone::Success, "This server is open to the public"},
                        Case{false, false, &closed, StatusTone::Danger, "This server needs its key"},
                        Case{false, false, &not_boolean, StatusTone::Danger, "This server needs its key"},
                        Case{false, false, &not_object, StatusTone::Danger, "This server needs its key"}}) {
    const PublishStatus s = publish_status(c.has_key, c.asking, c.known);
    EXPECT_TRUE(s.text.starts_with(c.starts)) << s.text;
    EXPECT_EQ(s.tone, c.tone) << c.starts;
    // Only the text for an open server is followed by the server's notes.
    EXPECT_EQ(s.notes, c.tone == StatusTone::Success) << c.starts;
  }
}

TEST(PublishAddress, IdleDaysShowAtLeastOneWithoutTheFraction) {
  // Fractions are cut, so 2.9 gives 2, and results below one, such as 0.5 and -3, become 1. A
  // number too large for the type gives its maximum instead of overflowing.
  for (const auto& [x, n] : std::vector<std::pair<double, std::uint64_t>>{
           {0, 1}, {0.5, 1}, {-3, 1}, {1, 1}, {2.9, 2}, {30, 30}, {1e30, std::numeric_limits<std::uint64_t>::max()}})
    EXPECT_EQ(idle_days_shown(x), n) << x;
}

TEST_F(PublishDialogFrames, LeavingTheAddressAsksOnceAndAnAnswerIsBoundToItsExactAddress) {
  open_publish_dialog(*app);
  // The dialog's first frame lays it out unseen; it shows from the second.
  frame();
  frame();
  // The dialog opens with focus, which would ask about a remembered address, but here none is
  // remembered.
  EXPECT_EQ(asked(), 0) << "an empty address asks nothing";
  EXPECT_TRUE(status().starts_with("Give the address")) << status();
  EXPECT_FALSE(publish_enabled());

  // Zero idle days is sent on purpose: the note further down must read "1 day".
  script().info["ws://team:47900/"] = parsed(R"({"open": true, "operator": "Ops", "idleDays": 0})");
  type_and_enter("ws://team:47900/");
  EXPECT_EQ(asked(), 1);
  EXPECT_EQ(status(), "Asking the server…");
  // The same text is entered again while the first request is still out, so the address has no
  // answer yet and only the running request holds back a second question.
  type_into("Server address", "ws://team:47900/");
  EXPECT_EQ(asked(), 1) << "leaving the field while the server is asked asks nothing more";

  answer();
  EXPECT_EQ(status(), "This server is open to the public: no key needed.");
  EXPECT_TRUE(shows("Hosted by Ops"));
  EXPECT_TRUE(shows("Files nobody opens for 1 day are deleted."));
  EXPECT_TRUE(publish_enabled());
  EXPECT_EQ(json::to_string(publish_info_json(*app)), R"({"idleDays":0,"open":true,"operator":"Ops"})");

  // One more character: the answer no longer applies until asked again.
  app->publish_dialog->address += "x";
  frame();
  EXPECT_TRUE(status().starts_with("Give the address")) << status();
  EXPECT_FALSE(publish_enabled());

  // An answer that comes back after the address changed is kept for
  // others, not shown here.
  script().info["ws://team:47900/x"] = parsed(R"({"open": false})");
  type_into("Server address", "ws://team:47900/x");
  EXPECT_EQ(asked(), 2);
  // Changed directly, without leaving the field, so no question about the new address starts and
  // the answer on its way is for the old one.
  app->publish_dialog->address = "ws://other/";
  answer();
  EXPECT_EQ(app->server_info_cache->address, "ws://team:47900/x");
  EXPECT_EQ(json::to_string(publish_info_json(*app)), R"({"idleDays":0,"open":true,"operator":"Ops"})")
      << "the dialog keeps the answer it had";
  EXPECT_TRUE(status().starts_with("Give the address")) << status();
}

TEST_F(PublishDialogFrames, AServerThatFailsToAnswerCanBeAskedAgain) {
  open_publish_dialog(*app);
  frame();
  type_and_enter("ws://down/");
  EXPECT_EQ(asked(), 1);
  answer();  // no scripted answer: the command fails
  EXPECT_EQ(notice_text(), "couldn't reach the server");
  // A failure is not remembered as an answer, so nothing stops the question below from being
  // asked.
  EXPECT_FALSE(app->server_info_cache);
  EXPECT_TRUE(status().starts_with("Give the address")) << status();
  type_into("Server address", "ws://down/");
  EXPECT_EQ(asked(), 2);
}

TEST_F(PublishDialogFrames, OpeningAtAKnownAddressAsksAtOnceAndCancelForgetsTheRequest) {
  // A remembered address without a key makes the first frame ask, with no typing and no leaving of
  // the field.
  app->last_publish_server = "ws://team/";
  open_publish_dialog(*app);
  frame();
  EXPECT_EQ(asked(), 1);
  EXPECT_EQ(app->publish_dialog->name, "Plan");
  click("Cancel");
  EXPECT_FALSE(app->publish_dialog);
  // Cancel drops the waiting command and what was to follow it, so no late answer acts on a dialog
  // that is gone.
  EXPECT_FALSE(engine::is_command_waiting(app->engine, "collab.serverInfo"));
  EXPECT_TRUE(app->continuations.empty());
}

TEST_F(PublishDialogFrames, PublishingWithAKeySendsTheTrimmedTextsAndOpensNoOwnerWindow) {
  open_publish_dialog(*app);
  frame();
  // The address is still empty at this point, so Enter in the name field has nothing it may
  // publish to.
  type_into("File name", "  Launch plan ");
  EXPECT_TRUE(script().calls.empty()) << "no key, no answer: Enter does not publish";
  // Written straight into the state with spaces around it, to show that both the key test and the
  // address sent use the trimmed text.
  app->publish_dialog->address = "  ws://team/?key=secret  ";
  frame();
  EXPECT_EQ(status(), "Publishing with the server's key.");
  type_into("File name", "  Launch plan ");
  EXPECT_EQ(asked(), 0) << "an address with its key asks nothing";
  ASSERT_EQ(script().calls.size(), 1u) << "Enter in the name field publishes";
  // The writer puts the names in alphabetical order, so "name" comes first although the dialog
  // gives "server" first.
  EXPECT_EQ(json::to_string(script().calls[0].second), R"({"name":"Launch plan","server":"ws://team/?key=secret"})");
  EXPECT_FALSE(app->publish_dialog);
  // With the server's key there is no owner token to show, so no session is watched.
  EXPECT_FALSE(app->owner_dialog);
  EXPECT_EQ(app->last_publish_server, "ws://team/?key=secret");

  open_publish_dialog(*app);
  // The address is remembered whole, with its key, so the next publish needs no typing.
  EXPECT_EQ(app->publish_dialog->address, "ws://team/?key=secret");
}

TEST_F(PublishDialogFrames, EnterInTheNameFieldPublishesOnlyWhenPublishIsEnabled) {
  open_publish_dialog(*app);
  frame();
  script().info["ws://shut/"] = parsed(R"({"open": false})");
  type_and_enter("ws://shut/");
  answer();
  EXPECT_TRUE(status().starts_with("This server needs its key")) << status();
  type_into("File name", "Plan B");
  EXPECT_EQ(asked(), 1);
  // The single call is the question to the server, already counted by `asked`; a publish would
  // have made it two.
  EXPECT_EQ(script().calls.size(), 1u) << "nothing published";
  EXPECT_TRUE(app->publish_dialog);
}

// The status line reads in the chosen language in each of its cases; Latin
// American Spanish words the server's key its own way.
TEST_F(PublishDialogFrames, TheStatusLineReadsInTheChosenLanguage) {
  // The language belongs to the process, not to the app, so it is put back by a destructor, which
  // also runs when an assertion ends the test early.
  struct EnglishAfter {
    ~EnglishAfter() { parse_language_pref("en", std::nullopt); }
  } english_after;
  parse_language_pref("es-419", std::nullopt);
  open_publish_dialog(*app);
  frame();
  frame();
  EXPECT_EQ(status(),
            "Indica la dirección de un servidor abierto al público o la de un servidor con su clave "
            "(`sketvane-server key` la muestra).");
  script().info["ws://shut/"] = parsed(R"({"open": false})");
  type_and_enter("ws://shut/");
  answer();
  EXPECT_EQ(
      status(),
      "Este servidor necesita su clave: agrega ?key=… a la dirección (`sketvane-server key` la muestra en "
      "la computadora del servidor).");
  script().info["ws://open/"] = parsed(R"({"open": true})");
  // Labels in the tree are translated as well, so the field has to be looked for by its translated
  // name.
  type_into(tr("Server address"), "ws://open/");
  answer();
  EXPECT_EQ(status(), "Este servidor está abierto al público: no hace falta clave.");
  // A key takes effect at once: one frame is enough, with no question and no answer for this
  // address.
  app->publish_dialog->address = "ws://team/?key=k";
  frame();
  EXPECT_EQ(status(), "Se publica con la clave del servidor.");
}

TEST_F(PublishDialogFrames, AFailedPublishKeepsTheDialogAsItWas) {
  script().publish_failure = "the server refused the file";
  open_publish_dialog(*app);
  frame();
  type_and_enter("ws://team/?key=k");
  // The key in the address enables the button without asking, so the publish is the only command
  // that can fail here.
  click("Publish");
  EXPECT_EQ(notice_text(), "the server refused the file");
  ASSERT_TRUE(app->publish_dialog);
  EXPECT_EQ(app->publish_dialog->address, "ws://team/?key=k");
  // The address is remembered only after a publish succeeds, so a refused one is not offered the
  // next time.
  EXPECT_TRUE(app->last_publish_server.empty());
}

TEST_F(PublishDialogFrames, TheOwnerWindowWaitsForThePublishedRecordWithItsOwnerToken) {
  publish_to_open_server();
  EXPECT_FALSE(app->publish_dialog);
  ASSERT_TRUE(app->owner_dialog);
  // The app keeps the session's id, not the session, and looks it up again in each frame.
  EXPECT_EQ(*app->owner_dialog, session().id);
  frame();
  EXPECT_FALSE(shows("Done")) << "nothing while the upload is under way";
  EXPECT_FALSE(owner_dialog_shown(*app));

  // First the record comes without a token, while the session is still connecting; `owner_window`
  // must go on waiting and keep the id.
  session().published = engine::PublishReply{.expires = 0,
                                             .server = "ws://open/",
                                             .file = "f1",
                                             .name = "Plan",
                                             .edit_link = "ws://open/?file=f1&token=edit",
                                             .view_link = "ws://open/?file=f1&token=view",
                                             .owner_token = std::nullopt};
  frame();
  EXPECT_FALSE(shows("Done")) << "a record without the owner token shows nothing yet";
  // The token is what lets the window show. Once it is there, the session's status is no longer
  // looked at.
  session().published->owner_token = "owner-1";
  session().status.kind = engine::SessionStatus::Kind::Live;
  frame();
  // True one frame before the widgets can be found, because it reads the engine's state and not
  // what has been drawn.
  EXPECT_TRUE(owner_dialog_shown(*app));
  frame();
  EXPECT_TRUE(shows("Done")) << "the owner window shows from its second frame";
  click("Done");
  EXPECT_FALSE(app->owner_dialog);
}

TEST_F(PublishDialogFrames, AnUploadThatFailedClosesTheOwnerWindowUnseen) {
  publish_to_open_server();
  ASSERT_TRUE(app->owner_dialog);
  // The upload ends without a record, so there is no token to wait for and the next frame drops
  // the id.
  session().status = engine::SessionStatus{.kind = engine::SessionStatus::Kind::Failed, .attempt = 0, .reason = "x"};
  frame();
  EXPECT_FALSE(app->owner_dialog);
}

TEST_F(PublishDialogFrames, EscapeClosesTheDialogAndKeepsTheRequestOnItsWay) {
  open_publish_dialog(*app);
  frame();
  type_and_enter("ws://team/");
  ASSERT_EQ(asked(), 1);
  frames->key(ImGuiKey_Escape, draw());
  EXPECT_FALSE(app->publish_dialog);
  // Unlike Cancel, Escape clears only the dialog, so the answer can still arrive and be kept for
  // later.
  EXPECT_TRUE(engine::is_command_waiting(app->engine, "collab.serverInfo"));
}

TEST_F(PublishDialogFrames, OneEscapeClosesTheJoinDialogAndThePublishDialog) {
  open_publish_dialog(*app);
  open_join_dialog(app->join_dialog, "");
  frame();
  // `join_dialog` runs first within the frame, and its use of the key must leave the press for
  // `publish_dialog` to see as well.
  frames->key(ImGuiKey_Escape, draw());
  EXPECT_FALSE(app->publish_dialog);
  EXPECT_FALSE(app->join_dialog.text);
}

TEST_F(PublishDialogFrames, WithoutHostingServicesTheNoticeSaysWhereToPublish) {
  net->hosting = false;
  // Made anew because the app from `SetUp` was built with hosting on; changing the setting alone
  // would not reach it.
  app = make_app(doc::Document("Plan"));
  open_publish_dialog(*app);
  EXPECT_FALSE(app->publish_dialog);
  EXPECT_EQ(notice_text(), "Publishing to a server needs the desktop app; in the browser you can join a server's files");
}

// Reference pictures: the dialog with an open server's notes, and the
// owner's window with every row it has.
class PublishPictures : public testing::AppFixture {
 protected:
  void SetUp() override {
    net->hosting = true;
    AppFixture::SetUp();
  }
  void expect_picture(std::string_view name) {
    auto window = testing::SceneWindow::open(900, 640, false);
    ASSERT_TRUE(window) << window.error();
    // The pointer is kept at 1, 1, away from the centred window, so that no button is drawn as
    // hovered and the picture stays the same.
    const auto picture = (*window)->draw(
        [&](int) {
          // `publish_dialog` is drawn here without a host around it, so the accessibility frame it
          // publishes into is begun by hand.
          a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
          publish_dialog(*app);
        },
        3, [](ImGuiIO& io, int) { io.MousePos = {1, 1}; });
    const auto problem = testing::compare_with_reference(picture, name);
    // The text is read only when the check fails, which is exactly when `problem` holds one.
    EXPECT_FALSE(problem) << *problem;
  }
};

TEST_F(PublishPictures, TheDialogWithAnOpenServersNotes) {
  // The answer's address equals the field's text to the letter; with a difference the notes would
  // not be drawn.
  app->publish_dialog = PublishDialog{
      .address = "wss://team.example/",
      .name = "Launch plan",
      .server_info = ServerInfoAnswer{"wss://team.example/",
                                      parsed(R"({"open": true, "operator": "Example Ops", )"
                                             R"("terms": "https://team.example/terms", "idleDays": 30})")}};
  expect_picture("publish_dialog");
}

TEST_F(PublishPictures, TheOwnersWindow) {
  engine::LiveSession s;
  // The same number is the key in the session map and the value of `owner_dialog`; `owner_window`
  // finds the session through it.
  s.id = 7;
  s.status.kind = engine::SessionStatus::Kind::Live;
  s.published = engine::PublishReply{.expires = 1798761600,
                                     .server = "wss://team.example/",
                                     .file = "f1",
                                     .name = "Launch plan",
                                     .edit_link = "sketvane://join?server=wss://team.example/&file=f1&token=edit-0001",
                                     .view_link = "sketvane://join?server=wss://team.example/&file=f1&token=view-0001",
                                     .owner_token = "owner-token-0001"};
  // `owner_window` copies just the operator and the terms from here. The deletion date in the
  // picture comes from the published record, so the other values do not show.
  s.hosting = collab::HostInfo{.open = true,
                               .operator_name = "Example Ops",
                               .terms = "https://team.example/terms",
                               .idle_secs = 0,
                               .max_file_mb = 0,
                               .expires = std::nullopt};
  app->engine.live.sessions.emplace(s.id, s);
  app->owner_dialog = s.id;
  expect_picture("publish_owner_window");
}

}  // namespace
}  // namespace sketvane::ui
