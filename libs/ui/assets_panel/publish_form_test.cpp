// The Libraries view drawn in frames of a toolkit without a window, over an
// engine whose library commands are stand-ins the test scripts: what the
// form ticks, sends, shows while a server request is out and after it.

#include "ui/assets_panel/publish_form.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <filesystem>
#include <map>
#include <set>

#include <unistd.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/library_cache.hpp"
#include "engine/core/live_state.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/server_requests.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/assets_panel/assets_panel.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
using doc::NodeId;
using doc::NodeType;
using testing::Array;
using testing::Object;
using testing::Value;

// What the stand-in library commands were given and are to answer.
struct Script {
  // Kept in order of arrival; last_args searches from the back, so a command sent twice yields its
  // newer arguments.
  std::vector<std::pair<std::string, Value>> calls;
  // Keyed by command id. A command with no entry still succeeds and answers with an empty object,
  // so a case scripts only the results it reads.
  std::map<std::string, Value, std::less<>> results;
  // Looked up before the results, so a command scripted in both maps fails. The text is the error
  // the command returns.
  std::map<std::string, std::string, std::less<>> failures;
  // Ids whose command first waits for a server answer.
  std::set<std::string, std::less<>> waits;
};
Script& script() {
  static Script s;
  return s;
}

engine::CommandResult scripted(engine::Engine& e, std::string_view id, const Value& args) {
  Script& s = script();
  if (s.waits.contains(id)) {
    // The command's id goes in as the server name, so two waiting commands make different
    // requests. Only the answer's arrival matters: its body is not read, which is why answer() can
    // send any text.
    auto answer = engine::start_server_request(
        e, {engine::ServerRequest::PluginDirectory{.server = std::string(id), .request = {}}});
    if (!answer) {
      // A waiting command is recorded when it starts, not when it is answered, and not again
      // directly after a call of the same id. Cancelling "library.add" and then sending it again
      // therefore leaves one entry with the first arguments; check the second attempt by its
      // notice, not by last_args.
      if (s.calls.empty() || s.calls.back().first != id) s.calls.emplace_back(std::string(id), args);
      return std::unexpected(answer.error());
    }
  } else {
    s.calls.emplace_back(std::string(id), args);
  }
  // For a waiting command this is reached only once the answer is in, so a scripted failure then
  // stands for one that comes after the server replied.
  if (const auto f = s.failures.find(id); f != s.failures.end())
    return std::unexpected(doc::CommandError::failed(f->second));
  const auto r = s.results.find(id);
  return r != s.results.end() ? r->second : Value(Object{});
}

// The unary plus turns the lambda into a plain function pointer, which works only without
// captures. That is why ID is pasted into the body as a literal instead of being passed as a
// variable. The macro expects a registry named `r` in scope.
#define STAND_IN(ID) \
  r.add({.id = ID, .label = ID, .handler = +[](engine::Engine& e, const Value& a) { return scripted(e, ID, a); }})

// Starts from the engine's own registry, so commands not named here, such as "file.saveAs", keep
// their real handlers. It is static because each app's engine holds a bare pointer to it, which
// has to stay valid across all cases.
const engine::CommandRegistry& stand_in_registry() {
  static const engine::CommandRegistry r = [] {
    engine::CommandRegistry r = engine::build_command_registry();
    STAND_IN("library.publish");
    STAND_IN("library.publishToServer");
    STAND_IN("library.usage");
    STAND_IN("library.add");
    STAND_IN("library.remove");
    STAND_IN("library.swap");
    return r;
  }();
  return r;
}

// Serves both as the session's link and as the key under which a case caches the server's copy;
// the form finds that copy through the link.
constexpr std::string_view kOnline = "wss://team.example/file/7?token=secret";

struct PublishFormFrames : testing::AppFixture {
  // A new toolkit for each case: the form's state lives in its memory.
  std::optional<testing::ToolkitFrames> frames;
  // Node ids of the components SetUp inserts, needed to spell out the expected "include" lists.
  // They mean nothing for a document that a case builds itself and hands to use().
  NodeId button_id = 0, base_id = 0, dot_id = 0;

  // Also called by hand at the top of table-driven loops, so it has to replace everything a round
  // may have changed: the app, the toolkit with the form's memory, and the script.
  void SetUp() override {
    AppFixture::SetUp();
    frames.reset();
    frames.emplace(1200, 800);
    script() = Script{};
    // The kit mixes plain names with names that start with "_" or ".". Of its six assets only
    // "Button", "Brand" and "Colours" are ticked by default.
    doc::Document d("Kit");
    button_id = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Component), "Button", 0, 0, 10, 10);
    base_id = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Component), "_Base", 20, 0, 10, 10);
    dot_id = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Component), ".Dot", 40, 0, 10, 10);
    for (auto [id, name] : {std::pair{"S:1", "Brand"}, std::pair{"S:2", "_Draft"}}) {
      doc::Style s;
      s.id = id;
      s.name = name;
      d.styles.mut().push_back(s);
    }
    doc::Collection colours;
    colours.id = "C:1";
    colours.name = "Colours";
    d.variables.collections.mut().push_back(colours);
    use(std::move(d));
  }
  // Replaces the whole app but keeps the toolkit. Live sessions and dialog handlers set on the old
  // app are gone afterwards, so set them after this call; ticks and text in the form's memory
  // stay.
  void use(doc::Document d) {
    app = make_app(std::move(d));
    app->engine.commands = &stand_in_registry();
    app->ui.left_tab = 1;
    // Opens the Libraries view at once, so the first frame already contains the form.
    app->ui.assets_libraries_open = true;
  }
  // The file as if opened from its team server.
  void keep_on_server() {
    // Home and edit tab are both the file's first tab, which makes the form treat the open
    // document as the one kept on the server. The map key and the session's own id must agree.
    engine::LiveSession s;
    s.id = 1;
    s.kind = engine::LiveKind::Guest;
    s.home_tab = app->engine.tabs[0].id;
    s.edit_tab = app->engine.tabs[0].id;
    s.link = std::string(kOnline);
    app->engine.live.sessions.emplace(1, s);
  }
  // Hands out the drawing as a callable, since the toolkit's click and key helpers draw frames of
  // their own. It reads `app` when it runs, so it follows a later use().
  std::function<void()> draw() {
    return [this] {
      testing::begin_panel_window("root", 1200, 800);
      assets_panel(*app, {0, 0, 260, 800}, {});
      ImGui::End();
    };
  }
  void frame() { frames->frame(draw()); }
  // Reads what the last drawn frame left in the widget memory. After changing the app's state
  // directly, draw a frame first or this still shows the old view.
  std::vector<A11yNode> nodes() { return a11y_nodes(widget_memory(ImGui::GetCurrentContext())); }
  // Finds the match with index `n`, counting from 0. The decrement sits last in the condition, so
  // only nodes that fit label and role use up the count: with three rows that each have a swap
  // button, n = 1 gives the second row's.
  std::optional<A11yNode> node(std::string_view label, std::optional<A11yRole> role = std::nullopt, int n = 0) {
    for (const A11yNode& x : nodes())
      if (x.label == label && (!role || x.role == *role) && n-- == 0) return x;
    return std::nullopt;
  }
  // Compares whole labels, so "Publish" is not found in a view that shows only "Publish changes".
  bool shows(std::string_view label) { return node(label).has_value(); }
  // Draws before looking the label up so that the bounds are current, and after the click so that
  // its effect can be checked. The assertion leaves only this helper when the label is missing;
  // the calling test carries on.
  void click(std::string_view label, int n = 0) {
    frame();
    const std::optional<A11yNode> x = node(label, std::nullopt, n);
    ASSERT_TRUE(x) << "no " << label;
    frames->click((x->bounds.min_x + x->bounds.max_x) / 2, (x->bounds.min_y + x->bounds.max_y) / 2, draw());
    frame();
  }
  // Types into the text field named `label` and presses Enter.
  void type_into(std::string_view label, std::string_view text) {
    // The click gives the field the focus, and Ctrl+A selects what it holds so that the new text
    // replaces it. Ctrl has to be released before the characters are queued, because the toolkit's
    // text field ignores typing while it is held. The frame before Enter lets the field take the
    // text in first.
    click(label);
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    frames->key(ImGuiKey_A, draw());
    io.KeyCtrl = false;
    io.AddInputCharactersUTF8(std::string(text).c_str());
    frame();
    frames->key(ImGuiKey_Enter, draw());
    frame();
  }
  std::vector<std::string> call_ids() {
    std::vector<std::string> out;
    for (const auto& [id, args] : script().calls) out.push_back(id);
    return out;
  }
  // Gives a default value when the command was not called, so a comparison fails instead of
  // reading past the list.
  Value last_args(std::string_view id) {
    for (auto it = script().calls.rbegin(); it != script().calls.rend(); ++it)
      if (it->first == id) return it->second;
    return Value();
  }
  // Answers the newest request, even one the user has cancelled, which is how cases produce a late
  // answer. The result reaches the app only through apply_background_results, and the view only
  // with the frame after it.
  void answer(std::string body = "ok") {
    FrameContext f;
    net->answer_last(std::move(body));
    app->apply_background_results(f);
    frame();
  }
};

TEST_F(PublishFormFrames, DefaultTicksLeaveHiddenNamesOutAndAHandTickIncludesThem) {
  frame();
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Button", true}, {"_Base", false}, {".Dot", false}, {"Brand", true}, {"_Draft", false}, {"Colours", true}};
  for (const auto& [label, on] : expected) {
    const std::optional<A11yNode> row = node(label);
    ASSERT_TRUE(row) << label;
    EXPECT_EQ(row->toggled, std::optional<bool>(on)) << label;
  }
  script().results["library.publish"] = Value(Object{{"version", Value(std::uint64_t{1})}});
  click("Publish");
  // Components come first as numbers, then styles and collections as strings. The untouched
  // description is sent as an empty string instead of being left out.
  EXPECT_EQ(json::to_string(last_args("library.publish")),
            R"({"description":"","include":[)" + std::to_string(button_id) + R"(,"S:1","C:1"]})");

  // Ticked by hand, "_Base" goes too, in the order of the lists.
  click("_Base");
  EXPECT_EQ(node("_Base")->toggled, std::optional<bool>(true));
  click("Publish");
  EXPECT_EQ(json::to_string(last_args("library.publish")),
            R"({"description":"","include":[)" + std::to_string(button_id) + "," + std::to_string(base_id) +
                R"(,"S:1","C:1"]})");
}

// The last publish's manifest decides too: an asset it carried unoffered
// under a plain name stays out; one held back by a "_" name it had then
// comes back now that the name is plain.
TEST_F(PublishFormFrames, TheLastPublishKeepsWhatItLeftOutUnlessOnlyItsNameDid) {
  doc::Document d("Kit");
  const NodeId kept_out = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Component), "Card", 0, 0, 10, 10);
  const NodeId renamed = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Component), "Chip", 20, 0, 10, 10);
  const NodeId fresh = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Component), "Tag", 40, 0, 10, 10);
  auto published = std::make_shared<doc::PublishedLibrary>();
  published->manifest.version = 2;
  published->manifest.components = {{.id = kept_out, .name = "Card", .published = false},
                                    {.id = renamed, .name = "_Chip", .published = false}};
  d.published_library = published;
  use(std::move(d));
  const PublishOffer offer = publish_offer(*app->engine.tabs[0].document);
  // All three stay on offer; the manifest influences only which of them start ticked.
  EXPECT_EQ(offer.components, (std::vector<NodeId>{kept_out, renamed, fresh}));
  // "Tag" is not in the manifest at all, so only its present name decides, and a plain name is
  // ticked.
  EXPECT_EQ(offer.default_components, (std::vector<NodeId>{renamed, fresh}));
  frame();
  EXPECT_TRUE(shows("Publish changes"));
  EXPECT_FALSE(shows("Publish"));
}

// What came from other libraries is not this file's to publish: the form
// offers what "library.publish" would take, a component copy on the
// hidden store page left out.
TEST_F(PublishFormFrames, TheFormOffersWhatTheEngineWouldPublish) {
  doc::Document d("Uses Kit");
  const NodeId own = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Component), "Own", 0, 0, 10, 10);
  const NodeId store = doc::library_components_page(d).value();
  const NodeId copy =
      *doc::insert_new_node(d, store, doc::NodeKind::of_type(NodeType::Component), "Button", 0, 0, 10, 10);
  // Records the node as a copy: node 2 of library "kit1" maps to it here. The file's own "Own" has
  // no such record and is the one component offered.
  d.libraries.make_mut().components = {{.library = "kit1", .key = 2, .root = copy, .version = 1, .ids = {{2, copy}}}};
  use(std::move(d));
  const PublishOffer offer = publish_offer(*app->engine.tabs[0].document);
  EXPECT_EQ(offer.components, (std::vector<NodeId>{own}));
  EXPECT_EQ(offer.default_components, (std::vector<NodeId>{own}));
  frame();
  EXPECT_TRUE(node("Own", A11yRole::Button));
  EXPECT_FALSE(node("Button", A11yRole::Button));
}

// Whichever button the file's state shows, nothing ticked disables it and
// a click on it sends nothing.
TEST_F(PublishFormFrames, NothingTickedDisablesEveryPublishButton) {
  struct Case {
    const char* button;
    bool published;
    bool on_server;
  };
  for (const Case& c : {Case{"Publish", false, false}, Case{"Publish changes", true, false},
                        Case{"Publish to server", false, true}}) {
    SCOPED_TRACE(c.button);
    // Each round needs an untouched form, since the previous one unticked its assets in the
    // toolkit's memory.
    SetUp();
    if (c.published) {
      auto lib = std::make_shared<doc::PublishedLibrary>();
      lib->manifest.version = 4;
      // The published library is set on a copy of the open document, and the copy is then opened
      // in a new app.
      doc::Document d = app->engine.tabs[0].document->clone_parts();
      d.published_library = lib;
      use(std::move(d));
    }
    // Has to come after use(), which would otherwise throw the session away with the old app.
    if (c.on_server) keep_on_server();
    frame();
    ASSERT_TRUE(node(c.button, A11yRole::Button));
    EXPECT_FALSE(node(c.button, A11yRole::Button)->disabled);
    // These are the three ticked by default, so one click on each leaves nothing ticked; the names
    // starting with "_" or "." were off from the start.
    for (const char* label : {"Button", "Brand", "Colours"}) click(label);
    EXPECT_TRUE(node(c.button, A11yRole::Button)->disabled);
    click(c.button);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(script().calls.empty()) << call_ids().front();
  }
}

TEST_F(PublishFormFrames, AFileWithNothingToOfferShowsOnlyTheNoteAndTheLibraries) {
  use(doc::Document("Empty"));
  frame();
  EXPECT_TRUE(shows("Create components, styles or variables to publish them as a library."));
  for (const char* gone : {"Publish", "Description (optional)", "Components"}) EXPECT_FALSE(shows(gone)) << gone;
  EXPECT_TRUE(shows("No libraries yet. Add a .sketvane file that was published as a library, or paste a team "
                    "library's link."));
  EXPECT_TRUE(shows("Add library file…"));
  EXPECT_TRUE(shows("Paste a team library link (a view link)"));
}

TEST_F(PublishFormFrames, TheStatusNoteSaysWhereTheLibraryIs) {
  frame();
  EXPECT_TRUE(shows("Kit · not published"));
  auto lib = std::make_shared<doc::PublishedLibrary>();
  lib->manifest.version = 3;
  doc::Document d = app->engine.tabs[0].document->clone_parts();
  d.published_library = lib;
  use(std::move(d));
  frame();
  EXPECT_TRUE(shows("Kit · published version 3"));
  // The session now outranks the local version 3: until the server's copy is in the cache the note
  // names no version at all.
  keep_on_server();
  frame();
  EXPECT_TRUE(shows("Kit · on a server")) << "the server's copy was not read yet";
  auto server_copy = std::make_shared<doc::PublishedLibrary>();
  server_copy->manifest.version = 9;
  engine::cache_library(app->engine.library_cache, kOnline, server_copy);
  frame();
  EXPECT_TRUE(shows("Kit · version 9 on the server"));
}

// A local publish saves the file; the notice tells whether other files
// can now see the version.
TEST_F(PublishFormFrames, PublishSavesTheFileAndTheNoticeSaysWhetherItIsSaved) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  const fs::path folder = fs::temp_directory_path() / ("publish_form_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  struct Case {
    const char* name;
    bool has_path;
    std::optional<std::string> chosen;  // the Save As dialog's answer
    const char* notice;
  };
  const std::string chosen = (folder / "Chosen.sketvane").string();
  // A cancelled Save As does not undo the publish: version 3 stands, and the notice only adds that
  // the file still has to be saved.
  for (const Case& c : {Case{"saved before", true, std::nullopt, "Published version 3"},
                        Case{"save as cancelled", false, std::nullopt,
                             "Published version 3: save the file so other files can use it"},
                        Case{"save as chosen", false, chosen, "Published version 3"}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.has_path) {
      // Gives the file a path before the dialog handler is installed, so the later save has no
      // need to ask for one.
      ASSERT_TRUE(app->run_command("file.saveAs", Value(Object{{"path", Value((folder / "Kit.sketvane").string())}})));
    }
    int asked = 0;
    // Must be set after SetUp has made this round's app. It refers to the round's locals; the next
    // SetUp replaces the app that holds it.
    app->host.dialogs.save_file = [&](std::string_view, std::string_view, std::span<const std::string>) -> DialogAnswer {
      ++asked;
      return c.chosen;
    };
    script().results["library.publish"] = Value(Object{{"version", Value(std::uint64_t{3})}});
    type_into("Description (optional)", "First cut");
    click("Publish");
    EXPECT_EQ(json::to_string(last_args("library.publish")).find(R"("description":"First cut")") != std::string::npos,
              true);
    EXPECT_EQ(notice_text(), c.notice);
    // A file with a path is saved without a question; one without a path asks exactly once, and a
    // cancelled dialog is not shown again.
    EXPECT_EQ(asked, c.has_path ? 0 : 1);
    // The form starts again from the file's state.
    frame();
    EXPECT_EQ(node("Description (optional)")->value, std::optional<std::string>(""));
  }
  fs::remove_all(folder);
}

TEST_F(PublishFormFrames, AFailedPublishKeepsTheFormAndSavesNothing) {
  script().failures["library.publish"] = "no changes to publish since version 2";
  int asked = 0;
  app->host.dialogs.save_file = [&](std::string_view, std::string_view, std::span<const std::string>) -> DialogAnswer {
    ++asked;
    return std::optional<std::string>();
  };
  click("_Base");
  click("Publish");
  EXPECT_EQ(notice_text(), "no changes to publish since version 2");
  EXPECT_EQ(asked, 0);
  // The hand-made tick survives the failure, so the user can correct the cause and publish again
  // without redoing the choice.
  EXPECT_EQ(node("_Base")->toggled, std::optional<bool>(true));
}

// While the server publish is out the button makes way for "Publishing…"
// and Cancel; a cancelled request's late answer changes nothing, an
// answered one resets the form and says so.
TEST_F(PublishFormFrames, AServerPublishInFlightShowsPublishingAndCancel) {
  keep_on_server();
  script().waits.insert("library.publishToServer");
  script().results["library.publishToServer"] = Value(Object{{"version", Value(std::uint64_t{4})}});
  click("_Base");
  click("Publish to server");
  ASSERT_EQ(call_ids(), std::vector<std::string>{"library.publishToServer"});
  EXPECT_TRUE(shows("Publishing…"));
  EXPECT_TRUE(shows("Cancel"));
  EXPECT_FALSE(shows("Publish to server"));

  click("Cancel");
  // Cancel has to clear both the engine's waiting command and the app's continuation; a leftover
  // continuation could still act on the late answer.
  EXPECT_FALSE(engine::is_command_waiting(app->engine, "library.publishToServer"));
  EXPECT_TRUE(app->continuations.empty());
  EXPECT_TRUE(shows("Publish to server"));
  const std::string before = notice_text();
  answer();
  EXPECT_EQ(notice_text(), before) << "the late answer is ignored";
  EXPECT_EQ(node("_Base")->toggled, std::optional<bool>(true)) << "the form keeps its ticks";

  // This second request is checked by its notice, because the script does not record a repeat of
  // the same command.
  click("Publish to server");
  answer();
  EXPECT_EQ(notice_text(), "Published version 4 to the server");
  EXPECT_EQ(node("_Base")->toggled, std::optional<bool>(false)) << "the form starts from the defaults again";
}

TEST_F(PublishFormFrames, ShowUsageListsAtMostEightComponents) {
  keep_on_server();
  script().waits.insert("library.usage");
  Array components;
  // Ten components with 10, 9, … 1 instances, 55 together, already in falling order. Entry 0 gets
  // no name, which the view shows as "(no longer published)".
  for (std::uint64_t i = 0; i < 10; ++i) {
    Object entry{{"id", Value(i)}, {"instances", Value(10 - i)}, {"files", Value(std::uint64_t{1})}};
    if (i != 0) entry.insert("name", Value("Part " + std::to_string(i)));
    components.push_back(Value(std::move(entry)));
  }
  // The file total is the length of the "files" array, so two empty objects give "2 files",
  // whereas a component's own "files" is a plain number.
  script().results["library.usage"] =
      Value(Object{{"files", Value(Array{Value(Object{}), Value(Object{})})}, {"instances", Value(std::uint64_t{55})},
                   {"components", Value(std::move(components))}});
  frame();
  // Drawing the view asks the server for nothing; usage is fetched only on a click.
  EXPECT_FALSE(shows("Fetching from the server…"));
  click("Show usage");
  EXPECT_TRUE(shows("Fetching from the server…"));
  // The one button is now Cancel; a click forgets the request.
  click("Cancel");
  EXPECT_FALSE(engine::is_command_waiting(app->engine, "library.usage"));
  answer();
  EXPECT_FALSE(shows("Used in 2 files · 55 instances"));

  click("Show usage");
  answer();
  EXPECT_TRUE(shows("Used in 2 files · 55 instances"));
  std::vector<A11yNode> rows;
  // Library rows are list items too; the " in " of "10 instances in 1 file" picks out the usage
  // rows.
  for (const A11yNode& n : nodes())
    if (n.role == A11yRole::ListItem && n.value && n.value->find(" in ") != std::string::npos) rows.push_back(n);
  // Rows 0 to 7 remain, so "Part 7" is the last one shown and "Part 8" and "Part 9" are left out.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].label, "(no longer published)");
  EXPECT_EQ(rows[0].value, std::optional<std::string>("10 instances in 1 file"));
  EXPECT_EQ(rows[7].label, "Part 7");
  EXPECT_TRUE(shows("Show usage"));
}

TEST_F(PublishFormFrames, TheSwapButtonComesWithASecondLibraryAndListsTheOthers) {
  const doc::LibraryLink a{.id = "lib-a", .name = "Alpha", .path = "/libs/a.sketvane"};
  const doc::LibraryLink b{.id = "lib-b", .name = "Beta", .path = "/libs/b.sketvane"};
  const doc::LibraryLink c{.id = "lib-c", .name = "Gamma", .path = "wss://team/c?token=hush&x=1"};
  const auto with = [&](std::vector<doc::LibraryLink> links) {
    doc::Document d("Kit");
    d.libraries.make_mut().enabled = std::move(links);
    use(std::move(d));
    frame();
  };
  const std::string swap_tip = "Swap library: use another library's assets of the same names";
  with({a});
  EXPECT_TRUE(shows("Remove library from this file"));
  EXPECT_FALSE(shows(swap_tip));
  EXPECT_EQ(node("Alpha", A11yRole::ListItem)->value, std::optional<std::string>("Not read yet"));

  with({a, b, c});
  // A library that is not read yet is described by where it lives: one with a server link counts
  // as being fetched, one with a file path as not read. The link is displayed with its token's
  // value masked and its other parameters kept.
  EXPECT_EQ(node("Gamma", A11yRole::ListItem)->value, std::optional<std::string>("Fetching from the server…"));
  EXPECT_EQ(node("Gamma", A11yRole::ListItem)->description, std::optional<std::string>("wss://team/c?token=…&x=1"));
  for (int row = 0; row < 3; ++row) ASSERT_TRUE(node(swap_tip, std::nullopt, row)) << row;
  // Index 1 is Beta's row, so its menu lists Alpha and Gamma but not Beta itself.
  click(swap_tip, 1);
  EXPECT_TRUE(shows("Swap to Alpha"));
  EXPECT_FALSE(shows("Swap to Beta"));
  EXPECT_TRUE(shows("Swap to Gamma"));
  script().results["library.swap"] = Value(Object{{"components", Value(std::uint64_t{2})},
                                                  {"unmatched", Value(Array{Value("Card")})}});
  click("Swap to Gamma");
  EXPECT_EQ(json::to_string(last_args("library.swap")), R"({"from":"lib-b","to":"lib-c"})");
  EXPECT_EQ(notice_text(), "Swapped 2 assets; 1 had no match and still use the old library: Card");
  EXPECT_FALSE(shows("Swap to Alpha")) << "the choice closes the popup";

  click("Remove library from this file", 2);
  EXPECT_EQ(json::to_string(last_args("library.remove")), R"({"id":"lib-c"})");
}

TEST_F(PublishFormFrames, TheSwapNoticeCountsWhatWasSwapped) {
  // The total adds components, styles and variables, as in 2 + 1 + 3 = 6. A negative number, a
  // string or a fraction counts as 0. The unmatched count is the array's full length, so the 7
  // that is not a name is still among the five.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({})", "Swapped 0 assets"},
      {R"({"components":1})", "Swapped 1 asset"},
      {R"({"components":2,"styles":1,"variables":3})", "Swapped 6 assets"},
      {R"({"components":1,"unmatched":["component A","style B"]})",
       "Swapped 1 asset; 2 had no match and still use the old library: component A, style B"},
      // The first three names only; what is not a name is passed over.
      {R"({"styles":2,"unmatched":["variant A",7,"style B","variable C/d","component E"]})",
       "Swapped 2 assets; 5 had no match and still use the old library: variant A, style B, variable C/d, …"},
      {R"({"components":-1,"styles":"2","variables":1.5,"unmatched":[]})", "Swapped 0 assets"},
  };
  for (const auto& [result, text] : cases)
    EXPECT_EQ(swap_notice(*json::parse(result)), text) << result;
}

// The pasted link is sent trimmed and blank text sends nothing; while the
// server is asked the view says so and offers Cancel, after which a late
// answer adds nothing.
TEST_F(PublishFormFrames, APastedLinkIsTrimmedAndBlankTextIgnored) {
  script().waits.insert("library.add");
  script().results["library.add"] = Value(Object{{"name", Value("Icons")}});
  type_into("Paste a team library link (a view link)", "   \t ");
  EXPECT_TRUE(script().calls.empty());
  type_into("Paste a team library link (a view link)", "  wss://team/lib/9?token=t  ");
  EXPECT_EQ(json::to_string(last_args("library.add")), R"({"path":"wss://team/lib/9?token=t"})");
  EXPECT_TRUE(shows("Fetching from the server…"));
  // The field empties as soon as the request is sent, without waiting for the answer.
  EXPECT_EQ(node("Paste a team library link (a view link)")->value, std::optional<std::string>(""));
  click("Cancel");
  EXPECT_FALSE(shows("Fetching from the server…"));
  answer();
  // Looks only for the library's name, since the notice may hold some other text after the cancel.
  EXPECT_EQ(notice_text().find("Icons"), std::string::npos);

  type_into("Paste a team library link (a view link)", "wss://team/lib/9?token=t");
  answer();
  EXPECT_EQ(notice_text(), "Added the library \"Icons\"");
}

TEST_F(PublishFormFrames, AddLibraryFileAsksForASketvaneFile) {
  std::vector<std::string> offered;
  std::string title;
  app->host.dialogs.open_file = [&](std::string_view t, std::span<const std::string> exts) -> DialogAnswer {
    title = std::string(t);
    // Copied out because the span is only lent for the length of the call.
    offered.assign(exts.begin(), exts.end());
    return std::optional<std::string>("/libs/icons.sketvane");
  };
  script().results["library.add"] = Value(Object{{"name", Value("Icons")}});
  click("Add library file…");
  EXPECT_EQ(title, "Add library");
  EXPECT_EQ(offered, std::vector<std::string>{"sketvane"});
  EXPECT_EQ(json::to_string(last_args("library.add")), R"({"path":"/libs/icons.sketvane"})");
  EXPECT_EQ(notice_text(), "Added the library \"Icons\"");
}

// The file dialog's title reads in the chosen language, as the button that
// opens it does.
TEST_F(PublishFormFrames, TheAddLibraryDialogIsTitledInTheChosenLanguage) {
  // The language is shared by the whole process, so a destructor puts English back even if the
  // test leaves early; later cases look controls up by their English labels.
  struct EnglishAfter {
    ~EnglishAfter() { parse_language_pref("en", std::nullopt); }
  } english_after;
  std::string title;
  app->host.dialogs.open_file = [&](std::string_view t, std::span<const std::string>) -> DialogAnswer {
    title = std::string(t);
    return std::nullopt;
  };
  struct Case {
    std::string_view language, button, title;
  };
  // "es" and "es-419" word both texts differently, which shows that the regional table is used and
  // not just the base language.
  for (const Case& c : {Case{"de", "Bibliotheksdatei hinzufügen…", "Bibliothek hinzufügen"},
                        Case{"es", "Añadir archivo de biblioteca…", "Añadir biblioteca"},
                        Case{"es-419", "Agregar archivo de biblioteca…", "Agregar biblioteca"},
                        Case{"ja", "ライブラリファイルを追加…", "ライブラリを追加"}}) {
    parse_language_pref(c.language, std::nullopt);
    // Emptied so that a dialog that fails to open cannot pass with the title of the round before.
    title.clear();
    click(c.button);
    EXPECT_EQ(title, c.title) << c.language;
  }
  for (const auto& [id, args] : script().calls)
    EXPECT_NE(id, "library.add") << "a cancelled dialog adds nothing";
}

// In a build whose table lacks a library command, its control says so
// instead of failing as an unknown command; once the command is in the
// product's table the same click runs it.
TEST_F(PublishFormFrames, ControlsOfCommandsThisBuildLacksRefuseClearly) {
  app->engine.commands = nullptr;
  // Accepts either state of the build: a command missing from the table must give the exact
  // refusal with its id, while one that is there may end in any other notice, including an error
  // of its own.
  const auto refused_or_ran = [&](std::string_view id) {
    if (!engine::find_command(id)) {
      EXPECT_EQ(notice_text(), "This action isn't available in this build yet: " + std::string(id));
    } else {
      EXPECT_EQ(notice_text().find("isn't available in this build yet"), std::string::npos) << notice_text();
    }
  };
  click("Publish");
  refused_or_ran("library.publish");
  // Cleared so that the second check cannot read the notice left by the first.
  app->set_notice("");
  type_into("Paste a team library link (a view link)", "/nowhere/lib.sketvane");
  refused_or_ran("library.add");
}

}  // namespace
}  // namespace sketvane::ui
