// The share popover drawn in a real window over a real editor application
// whose active document has a live-session record made for each case: its
// buttons are clicked where their accessibility nodes say, and what the
// clicks sent (the collab commands here only record their arguments), put
// on the clipboard or left in the popover's state is read back. The
// sections are compared with their reference pictures.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "engine/live/live.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/live/share_popover.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using Kind = engine::SessionStatus::Kind;

// What the recording collab commands were sent, as "id args" lines.
std::vector<std::string>& sent() {
  // Shared by all tests in the process, so SetUp clears it; calls from an earlier test would show
  // up in the next one otherwise.
  static std::vector<std::string> calls;
  return calls;
}

// Logs the call before answering, so a call that fails is found in sent() as well.
engine::CommandResult record(std::string_view id, const json::Value& args) {
  sent().push_back(std::string(id) + " " + json::to_string(args));
  // A reason of exactly "fail" is answered with an error, which lets the report test play a server
  // that refuses. Other arguments succeed.
  if (const json::Value* reason = args.find("reason"); reason && reason->is_string() && reason->as_string() == "fail")
    return std::unexpected(doc::CommandError::failed("the server is down"));
  return json::Value(json::Object{{"ok", json::Value(true)}});
}
// A handler isn't told the id it was called under, so each of these wrappers supplies its own.
engine::CommandResult rec_share(engine::Engine&, const json::Value& a) { return record("collab.share", a); }
engine::CommandResult rec_stop(engine::Engine&, const json::Value& a) { return record("collab.stop", a); }
engine::CommandResult rec_leave(engine::Engine&, const json::Value& a) { return record("collab.leave", a); }
engine::CommandResult rec_report(engine::Engine&, const json::Value& a) { return record("collab.report", a); }
engine::CommandResult rec_manage(engine::Engine&, const json::Value& a) { return record("collab.manageFile", a); }

// Starts from the program's own registry and adds recording handlers for the collab commands the
// popover sends. It is static because SetUp gives the engine just a pointer to it, so it has to
// outlive each test's app.
const engine::CommandRegistry& recording_registry() {
  static const engine::CommandRegistry r = [] {
    engine::CommandRegistry r = engine::build_command_registry();
    r.add({.id = "collab.share", .label = "Share", .handler = rec_share});
    r.add({.id = "collab.stop", .label = "Stop", .handler = rec_stop});
    r.add({.id = "collab.leave", .label = "Leave", .handler = rec_leave});
    r.add({.id = "collab.report", .label = "Report", .handler = rec_report});
    r.add({.id = "collab.manageFile", .label = "Manage file", .handler = rec_manage});
    return r;
  }();
  return r;
}

// Network services that can host, as the desktop program's can.
struct HostingNet : testing::FakeNet {
  bool can_host() const override { return true; }
};

struct KeptClipboard : SystemClipboard {
  std::optional<std::string> kept;
  // False for a clipboard that refuses every text.
  bool takes = true;
  std::optional<std::string> text() override { return kept; }
  bool set_text(std::string_view t) override {
    // A refusal leaves `kept` as it was, so a test that resets it first can tell that nothing was
    // written.
    if (takes) kept = std::string(t);
    return takes;
  }
  std::optional<ClipboardImage> image() override { return std::nullopt; }
  bool set_image(const ClipboardImage&) override { return false; }
};

// What a test needs to know of one accessibility node: the middle of its bounds, where a click
// goes, and whether it is disabled. `raw` keeps the whole JSON entry.
struct Node {
  std::array<float, 2> centre{};
  bool disabled = false;
  json::Value raw;
};

// Gives each test a recording registry, a clipboard it can inspect and a window of 340 by 440. A
// test fills the record through session(), then draws and clicks by label, and reads the outcome
// from sent(), `clipboard` or the app's state.
class SharePopoverScene : public testing::AppFixture {
 protected:
  void SetUp() override {
    net = std::make_shared<HostingNet>();
    AppFixture::SetUp();
    sent().clear();
    app->engine.commands = &recording_registry();
    auto kept = std::make_unique<KeptClipboard>();
    // Taken before the move, which empties the unique_ptr. The app owns the clipboard from then on
    // and this pointer only borrows it.
    clipboard = kept.get();
    app->clipboard = std::move(kept);
    auto opened = testing::SceneWindow::open(340, 440);
    ASSERT_TRUE(opened) << opened.error();
    window = std::move(*opened);
  }

  // The active document's session record, live by default.
  engine::LiveSession& session(Kind kind = Kind::Live) {
    const engine::TabId tab = app->engine.active_tab()->id;
    // The same record on each call: operator[] creates it the first time. Calling
    // session(Kind::Reconnecting) later in a test therefore changes the status and keeps the
    // connection, share and published file.
    engine::LiveSession& s = app->engine.live.sessions[7];
    s.id = 7;
    // session_bound looks edit_tab up among the open tabs, so this makes the record count as
    // belonging to an open document.
    s.home_tab = s.edit_tab = tab;
    s.status.kind = kind;
    return s;
  }
  // In a live session without a share record, `guest` decides the section: false gives
  // LocalSession, which shows the two links, and true gives ServerSession, which shows server_text
  // and the pages.
  static engine::SessionRecord own(bool guest) {
    engine::SessionRecord r;
    r.name = "Ada";
    r.guest = guest;
    r.invite_link = "sketvane://join?host=192.168.1.20:47900&file=local&token=local-0000000abcd";
    r.ws_link = "ws://192.168.1.20:47900/?file=local&token=local-0000000abcd";
    r.server_text = "team.example";
    r.pages = {{"Cover", 1}, {"Flows", 2}};
    return r;
  }
  static engine::ShareState shared(bool local, bool both) {
    engine::ShareState s;
    // The address has a query so that the removal test can check that the command gets it whole.
    s.server = "https://team.example/?key=k";
    s.local = local;
    // The length of the code sets its display form: 20 characters come out as four groups of five,
    // 9 as three groups of three.
    s.links = engine::Shared{.edit = {.id = "e", .link = "sketvane://join?server=wss://team.example&file=f&token=t",
                                      .code = local ? "ABCDEFGHJKMNPQRSTVWX" : "ABCDEFGHJ"}};
    // The view credential is what makes the section draw the access choice.
    if (both) s.links->view = engine::SharedLink{.id = "v", .link = "view-link", .code = "KMNPQRSTV"};
    return s;
  }

  // The popup open at the window's corner, as the Share button opens it.
  testing::ScenePicture draw(int frames = 4, const testing::SceneInput& input = {}) {
    // One frame wouldn't do: the popup opens on the first, and the height measured on one frame is
    // applied on the next.
    return window->draw(
        [&](int frame) {
          // Starts the nodes afresh on each frame, so node() finds the controls of the last frame
          // and not those of an earlier state.
          a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
          const WidgetId id = widget_id("share popup");
          // Toggles on the first frame, and then only if the popup isn't open yet. A test draws
          // many times over, and toggling an open popup would close it.
          PopupSettings settings{.popup_id = id,
                                 .position = {8, 8},
                                 .min_width = kShareColumnWidth,
                                 .toggle = frame == 0 && !ImGui::IsPopupOpen(static_cast<ImGuiID>(id), 0)};
          // Ends up with the answer of the last frame, which is how the export test learns that
          // the popup has closed.
          popup_open = show_popup(settings, [&] { share_popup_body(*app); });
        },
        frames, input);
  }
  // Reads the nodes of the latest draw, so something must have been drawn since the state changed.
  // The first node with exactly this label wins, which matters where several buttons are called
  // "Copy".
  std::optional<Node> node(std::string_view label) {
    const json::Value nodes = a11y_nodes_json(a11y_nodes(widget_memory(window->context())));
    for (const json::Value& n : nodes.as_array()) {
      const json::Value* l = n.find("label");
      if (!l || !l->is_string() || l->as_string() != label) continue;
      const auto& b = n.find("bounds")->as_array();
      // A node without this entry counts as enabled.
      const json::Value* disabled = n.find("disabled");
      // The bounds are two corners, so entries 0 and 2 average to the middle across and 1 and 3 to
      // the middle down: 10, 20, 110, 40 gives 60, 30.
      return Node{{static_cast<float>((*b[0].number_as_f64() + *b[2].number_as_f64()) / 2),
                   static_cast<float>((*b[1].number_as_f64() + *b[3].number_as_f64()) / 2)},
                  disabled && disabled->is_bool() && disabled->as_bool(), n};
    }
    return std::nullopt;
  }
  bool shows(std::string_view label) {
    // Draws first, so that what the test has just changed in the record or the popover is on
    // screen before the look-up.
    draw();
    return node(label).has_value();
  }
  // Draws, then presses and releases the left button on the node.
  void click(std::string_view label) {
    draw();
    const auto at = node(label);
    // A missing label fails the test and ends this helper, but the calling test runs on to its
    // next line.
    ASSERT_TRUE(at) << "no " << label;
    // The pointer arrives on frame 0, the button goes down on frame 1 and comes up on frame 2. The
    // last frame draws what the click changed, so a test can call node() right after this.
    draw(4, [&](ImGuiIO& io, int frame) {
      io.MousePos = {at->centre[0], at->centre[1]};
      io.MouseDown[0] = frame == 1;
    });
  }
  std::string notice_text() const { return app->notice ? app->notice->text : std::string(); }

  std::unique_ptr<testing::SceneWindow> window;
  KeptClipboard* clipboard = nullptr;
  bool popup_open = false;
};

// The code and the link follow the access held in the record. The share handler only logs its
// call, so clicking "Can view" leaves the record as it is and the test sets the access itself
// before it copies the view code.
TEST_F(SharePopoverScene, CodesCopyInTheirDisplayFormAndTheAccessChoiceSendsTheOtherSegment) {
  engine::LiveSession& s = session();
  s.connection = own(false);
  s.share = shared(false, true);
  click("Copy code");
  EXPECT_EQ(clipboard->kept, "ABC-DEF-GHJ");
  EXPECT_EQ(notice_text(), "Join code copied");
  click("Copy link");
  EXPECT_EQ(clipboard->kept, "sketvane://join?server=wss://team.example&file=f&token=t");
  EXPECT_EQ(notice_text(), "Invite link copied");

  click("Can edit");
  EXPECT_TRUE(sent().empty()) << "the current segment sends nothing";
  click("Can view");
  EXPECT_EQ(sent(), std::vector<std::string>{R"(collab.share {"access":"view"})"});

  sent().clear();
  s.share->access = collab::Access::View;
  click("Copy code");
  EXPECT_EQ(clipboard->kept, "KMN-PQR-STV") << "the view credential's code";
  click("Can edit");
  EXPECT_EQ(sent(), std::vector<std::string>{R"(collab.share {"access":"edit"})"});

  // A local share with the edit credential alone: the access choice goes away and the longer code
  // is copied in fives.
  s.share = shared(true, false);
  EXPECT_FALSE(shows("Can view")) << "no choice with only the edit credential";
  click("Copy code");
  EXPECT_EQ(clipboard->kept, "ABCDE-FGHJK-MNPQR-STVWX");
}

TEST_F(SharePopoverScene, StopSharingWaitsForTheStopUnderWay) {
  engine::LiveSession& s = session();
  s.connection = own(false);
  s.share = shared(true, false);
  // Put in by hand, because the recording handler answers at once and would leave no stop waiting.
  app->engine.waiting_commands.push_back(engine::WaitingCommand{.command = "collab.stop"});
  draw();
  ASSERT_TRUE(node("Stop sharing"));
  EXPECT_TRUE(node("Stop sharing")->disabled);
  click("Stop sharing");
  EXPECT_TRUE(sent().empty()) << "a second stop while the first waits";

  app->engine.waiting_commands.clear();
  draw();
  EXPECT_FALSE(node("Stop sharing")->disabled);
  click("Stop sharing");
  EXPECT_EQ(sent(), std::vector<std::string>{"collab.stop {}"});

  // Reconnecting: nothing but the stop.
  session(Kind::Reconnecting);
  draw();
  EXPECT_TRUE(node("Stop sharing"));
  EXPECT_FALSE(node("Copy code"));
}

// A connection that isn't a guest's and no share record lead to the local session's section.
TEST_F(SharePopoverScene, CopyRowsCopyTheWholeValueAndTheLocalSessionStops) {
  engine::LiveSession& s = session();
  s.connection = own(false);
  // Makes the link far longer than the column can show, so a copy taken from the displayed text
  // would differ from the stored one.
  s.connection->invite_link += std::string(200, 'x');
  draw();
  ASSERT_TRUE(node("Stop session"));
  // Both rows have a button with this label; the first belongs to the invite link.
  click("Copy");
  EXPECT_EQ(clipboard->kept, s.connection->invite_link) << "cut on show, copied whole";
  EXPECT_EQ(notice_text(), "Invite link copied");
  click("Stop session");
  EXPECT_EQ(sent(), std::vector<std::string>{"collab.stop {}"});
}

// Each copy button with a clipboard that refuses the text and with none at
// all: the failure shows and is kept as the last error, never the copy's
// notice; the clipboard taking the text again, the notice comes back.
TEST_F(SharePopoverScene, CopyButtonsSayCopiedOnlyWhenTheClipboardTookTheText) {
  struct Case {
    std::string_view button;
    bool shared;
    std::string_view notice;
  };
  // `shared` picks the section: the first two buttons belong to a shared file, the plain "Copy" to
  // the rows of a local session.
  const Case cases[] = {{"Copy code", true, "Join code copied"},
                        {"Copy link", true, "Invite link copied"},
                        {"Copy", false, "Invite link copied"}};
  const std::string failed = "Couldn't copy: the clipboard didn't take the text";
  for (const Case& c : cases) {
    // False is a clipboard that refuses the text, true an app without any clipboard.
    for (const bool none : {false, true}) {
      SCOPED_TRACE(std::string(c.button) + (none ? " with no clipboard" : " refused"));
      engine::LiveSession& s = session();
      s.connection = own(false);
      // The record and the app live on through all rounds, so each round resets what it depends
      // on, and a notice or error from the round before can't pass for its own.
      s.share.reset();
      if (c.shared) s.share = shared(false, false);
      clipboard->kept.reset();
      clipboard->takes = false;
      app->last_error.reset();
      app->notice.reset();
      std::unique_ptr<SystemClipboard> kept;
      // Moved aside and not destroyed, because `clipboard` still points at the object and is read
      // further down.
      if (none) kept = std::move(app->clipboard);
      click(c.button);
      EXPECT_EQ(notice_text(), failed);
      EXPECT_EQ(app->last_error, failed);
      EXPECT_FALSE(clipboard->kept);

      // Goes back before the second click, which has to succeed in both variants.
      if (none) app->clipboard = std::move(kept);
      clipboard->takes = true;
      click(c.button);
      EXPECT_EQ(notice_text(), c.notice);
      EXPECT_TRUE(clipboard->kept);
    }
  }
}

TEST_F(SharePopoverScene, AFileOnItsServerStartsSharingAndItsRemovalIsConfirmed) {
  engine::LiveSession& s = session();
  s.connection = own(false);
  s.share = shared(false, false);
  // Live, with a share but without links, is the state that share_section maps to
  // PrivateServerFile.
  s.share->links.reset();
  // The owner token is enough for may_remove_from_server, so no entry in the online files is
  // needed for the removal to be offered.
  s.published = engine::PublishReply{.server = "https://team.example", .file = "f9", .owner_token = "owner"};
  click("Start sharing");
  EXPECT_EQ(sent(), std::vector<std::string>{R"(collab.share {"via":"online"})"});
  // With a share waiting, the section puts a text in the place of the button.
  app->engine.waiting_commands.push_back(engine::WaitingCommand{.command = "collab.share"});
  EXPECT_FALSE(shows("Start sharing")) << "a share under way shows as such";
  app->engine.waiting_commands.clear();

  EXPECT_FALSE(shows("Leave session")) << "behind Advanced";
  click("Advanced");
  EXPECT_TRUE(app->share_popover.advanced);
  click("Remove from server…");
  EXPECT_TRUE(shows("Remove"));
  click("Advanced");
  EXPECT_FALSE(shows("Remove"));
  click("Advanced");
  EXPECT_TRUE(shows("Remove")) << "the confirmation comes back with Advanced";
  click("Cancel");
  EXPECT_FALSE(shows("Remove"));
  EXPECT_TRUE(shows("Remove from server…"));
  click("Remove from server…");
  sent().clear();
  click("Remove");
  // The keys come out in alphabetical order, not in the order they were put in. The server is the
  // share's address with its query, not the one in the published record.
  EXPECT_EQ(sent(), std::vector<std::string>{
                        R"(collab.manageFile {"action":"remove","file":"f9","owner":"owner","server":"https://team.example/?key=k"})"});
  EXPECT_EQ(notice_text(), "Removed from the server");
  EXPECT_FALSE(app->share_popover.confirm_remove);
  sent().clear();
  click("Leave session");
  EXPECT_EQ(sent(), std::vector<std::string>{"collab.leave {}"});

  // The leave was merely logged, so the section is still there. Without the token the answer
  // depends on the online files, which hold no entry for this file.
  s.published->owner_token.reset();
  EXPECT_FALSE(shows("Remove from server…")) << "no owner key and no recorded file";
}

TEST_F(SharePopoverScene, TheReportFormKeepsItsTextUntilTheServerTakesIt) {
  engine::LiveSession& s = session();
  s.connection = own(true);
  // The report form is drawn only for a live session with a hosting record, so the test needs one.
  s.hosting = collab::HostInfo{.operator_name = "Team", .terms = "https://team.example/terms", .expires = 0};
  click("Report this file…");
  ASSERT_TRUE(app->share_popover.report_text);
  EXPECT_EQ(*app->share_popover.report_text, "");
  // The frames drawn after the release have already shown the form, and its field used up the
  // flag.
  EXPECT_FALSE(app->share_popover.focus_report) << "the focus is asked for once";
  ASSERT_TRUE(node("Report"));

  // Written straight into the popover's state, which the form picks up on its next draw, so no
  // typing has to be played.
  app->share_popover.report_text = "   ";
  draw();
  EXPECT_TRUE(node("Send report")->disabled) << "spaces only";
  click("Send report");
  EXPECT_TRUE(sent().empty());

  app->share_popover.report_text = "fail";
  click("Send report");
  EXPECT_EQ(sent(), std::vector<std::string>{R"(collab.report {"reason":"fail"})"});
  EXPECT_EQ(app->share_popover.report_text, "fail") << "a failed report keeps the form";

  // Changes the status alone. The form isn't run in this state, so nothing takes its text out of
  // the popover.
  session(Kind::Reconnecting);
  EXPECT_FALSE(shows("Send report")) << "hidden while the session is not live";
  EXPECT_EQ(app->share_popover.report_text, "fail");
  session(Kind::Live);
  EXPECT_TRUE(shows("Send report")) << "back with its text";

  sent().clear();
  // The blanks and the line break at the ends are trimmed from what is sent, while the space
  // between the words stays.
  app->share_popover.report_text = "  stolen work \n";
  click("Send report");
  EXPECT_EQ(sent(), std::vector<std::string>{R"(collab.report {"reason":"stolen work"})"});
  EXPECT_FALSE(app->share_popover.report_text) << "sent: the form closes";

  click("Report this file…");
  click("Cancel");
  EXPECT_FALSE(app->share_popover.report_text);
}

// No session record is made here, so the entry is tried on the popover of a file that isn't
// shared.
TEST_F(SharePopoverScene, ExportOpensTheExportDialogAndClosesThePopup) {
  click("Export…");
  EXPECT_TRUE(app->ui.export_open);
  // The popup is toggled on the first frame of a draw at most, so the frames after the click don't
  // open it again.
  EXPECT_FALSE(popup_open);
}

TEST_F(SharePopoverScene, SectionsMatchTheirPictures) {
  // Each entry pairs the name of a reference picture with a function that turns a new live record
  // into the state shown on it.
  const struct {
    const char* name;
    std::function<void(engine::LiveSession&)> make;
  } scenes[] = {
      {"share_popover_start", [](engine::LiveSession& s) { s.status.kind = Kind::Off; }},
      {"share_popover_private_file",
       [](engine::LiveSession& s) {
         s.connection = own(false);
         s.share = shared(false, false);
         // Without links the same share record shows as the private file and not as the shared
         // one.
         s.share->links.reset();
         s.hosting = collab::HostInfo{.operator_name = "Team", .terms = "https://team.example/terms",
                                      .expires = 1767225600};
       }},
      {"share_popover_shared_online",
       [](engine::LiveSession& s) {
         s.connection = own(false);
         s.share = shared(false, true);
         s.peers[3] = collab::Peer{.client_id = 3, .name = "Grace"};
       }},
      {"share_popover_local_host", [](engine::LiveSession& s) { s.connection = own(false); }},
      {"share_popover_joined",
       [](engine::LiveSession& s) {
         s.connection = own(true);
         s.connection->document_name = "Plan";
         s.published = engine::PublishReply{.file = "f", .edit_link = "sketvane://join?server=wss://team.example&e",
                                            .view_link = "sketvane://join?server=wss://team.example&v"};
       }},
  };
  for (const auto& scene : scenes) {
    // Starts each scene from an empty record, so that a peer or share of the scene before doesn't
    // get into the next picture.
    app->engine.live.sessions.clear();
    scene.make(session());
    const testing::ScenePicture picture = draw(6);
    // A result with a value reports a difference. EXPECT lets the loop go on, so one run covers
    // all the scenes even after a mismatch.
    EXPECT_FALSE(testing::compare_with_reference(picture, scene.name).has_value()) << scene.name;
  }
}

}  // namespace
}  // namespace sketvane::ui
