// The host a running plugin calls: which command calls it refuses and
// with what, how a call is fenced (rolled back whole on failure, one undo
// step on success), and the plugin's settings in the preferences.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/params_help_test_support.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/undo.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "engine/plugins/plugin_host_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Value;
using testing::call_ok;
using testing::parse;

// ---- commands that only tests register

CommandResult open_and_fail(Engine& engine, const Value&) {
  // The failure is put off until an edit, a cleared selection and a new tab have all gone through,
  // so the fence around the call has the document, the selection, the undo steps and the tab list
  // to put back at once.
  auto made = execute_command(engine, "node.create", parse(R"({"type":"rectangle","name":"Lost"})"));
  // Passing on the inner error keeps a failed create apart from the planned one: the test expects
  // the text "boom", so any other text shows that the setup broke.
  if (!made) return std::unexpected(made.error());
  set_selection(engine, {});
  add_tab(engine, open_document(default_document("Opened")));
  return std::unexpected(CommandError::failed("boom"));
}

// The command itself succeeds and only leaves a request in the engine's queue, so a refusal of
// this call has to come from the host looking at that queue afterwards.
CommandResult ask_dialog(Engine& engine, const Value&) {
  request_ui(engine, "dialog.test", Value(json::Object{}));
  return ok_result();
}

// Changes the document without being flagged as an edit.
CommandResult sneaky_rename(Engine& engine, const Value&) {
  // Takes the document for writing directly, with no editing command in between. The registry
  // entry doesn't set edits_document either, so a check of flags before the run can't notice the
  // change; only comparing the document afterwards can.
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  (*d)->name = "Renamed";
  return ok_result();
}

const CommandRegistry& test_registry() {
  // Built on the first call and kept until the program ends. Engines hold a plain pointer to it,
  // so it must outlive each of them; a registry local to one test would leave that pointer
  // dangling if the engine lived longer.
  static const CommandRegistry r = [] {
    CommandRegistry reg = build_command_registry();
    // The only test command flagged as an edit. The others leave the flag out, which is what lets
    // test.sneaky past the up-front check for read-only plugins.
    reg.add({.id = "test.openAndFail", .label = "Open and fail", .handler = open_and_fail, .edits_document = true});
    reg.add({.id = "test.openTab", .label = "Open tab", .handler = testing::open_tab_command});
    reg.add({.id = "test.dialog", .label = "Ask dialog", .handler = ask_dialog});
    reg.add({.id = "test.sneaky", .label = "Sneaky", .handler = sneaky_rename});
    reg.add({.id = "test.holds", .label = "Holds", .handler = testing::hold_count_command});
    return reg;
  }();
  return r;
}

// An engine with a single tab holding the document "Doc", able to dispatch the test.* commands as
// well as the built-in ones. Tests that need no document at all use a plain Engine instead.
Engine test_engine() {
  Engine e = Engine::from_document(default_document("Doc"));
  e.commands = &test_registry();
  return e;
}

// The id "p" is the key the settings are stored under, and the name "Tidy" is what refusal texts
// quote, so the tests below depend on both strings. By default the plugin may write and names no
// command patterns.
Manifest manifest(PluginAccess access = PluginAccess::Write, std::vector<std::string> commands = {}) {
  Manifest m;
  m.id = "p";
  m.name = "Tidy";
  m.main = "p.wasm";
  m.permissions.access = access;
  m.permissions.commands = std::move(commands);
  return m;
}

// ---- the filter, as one table

TEST(PluginHost, TheFilterRefusesEachCallWithItsTextAndRunsNothing) {
  struct Row {
    std::string command;
    std::string params;
    std::string refusal;  // empty: passes the filter
    PluginAccess access = PluginAccess::Write;
    // An empty list sets no limit: `node.set` passes below without patterns. Once a list is given,
    // a command must match one of its entries.
    std::vector<std::string> patterns = {};
  };
  // Builds the refusal for an id that is closed to plugins whatever the params, so these rows pass
  // a bare `{}`.
  const auto reserved = [](std::string id) { return "`" + id + "` isn't available to plugins"; };
  const std::string widget_data = "plugins can't write `sketvane.widget…` layer data";
  std::vector<Row> rows;
  // Every reserved prefix, also under a pattern that permits everything.
  for (std::string id : {"widget.list", "file.save", "doc.next", "doc.listAll", "version.restore", "app.preferences",
                         "pref.set", "help.about", "plugin.run", "plugins.runLast", "libraries.open", "library.add",
                         "library.addFromServer", "edit.undo", "edit.redo", "edit.repeat", "command.batch",
                         "view.theme", "view.themeDark"})
    rows.push_back({id, "{}", reserved(id), PluginAccess::Write, {"*"}});
  // Entries that reach outside whatever their arguments.
  for (std::string id : {"variable.import", "window.new", "library.list", "library.usage", "library.publishToServer", "library.updates",
                         "edit.copy", "edit.cut", "edit.paste", "edit.pasteOver", "edit.pasteReplace",
                         "edit.pasteProperties", "collab.peers", "collab.diff", "collab.registerLinks"})
    rows.push_back({id, "{}", reserved(id)});
  // Arguments that reach outside.
  rows.push_back({"image.place", R"({"path":"/etc/passwd"})", "plugins can't read files: pass the image as `data`"});
  rows.push_back({"variable.export", R"({"path":"/tmp/out.json"})",
                  "plugins can't write files: leave out `path` to get the text back"});
  // Read access is enough to reach this command, so the row shows that the refusal comes from the
  // path argument and not from the check on editing commands. The same command with a null path
  // passes further down.
  rows.push_back({"codeConnect.export", R"({"path":"/tmp/out.json"})",
                  "plugins can't write files: leave out `path` to get the text back", PluginAccess::Read});
  rows.push_back({"component.playground", R"({"id":1,"path":"/tmp/out.png"})",
                  "plugins can't write files: leave out `path` to get the answer without the PNG", PluginAccess::Read});
  rows.push_back({"codeConnect.import", R"({"json":{"version":1,"links":[]},"path":"/etc/passwd"})",
                  "plugins can't read files: pass the connect JSON as `json`"});
  // Widget records, found deep and by prefix only.
  rows.push_back({"node.set", R"({"ids":[1],"value":{"pluginData":{"sketvane.widget.state":1}}})", widget_data});
  // The object sits inside two nested arrays, and its key goes on with an "s" instead of a dot, so
  // the search must walk arrays as well as objects and compare only the start of the key.
  rows.push_back({"node.set", R"({"a":[[{"pluginData":{"sketvane.widgets":"x"}}]]})", widget_data});
  // What stays the plugins'.
  for (std::string id : {"doc.list", "version.list", "library.swap", "node.set"}) rows.push_back({id, "{}", ""});
  // A null path counts as no path, so a caller that spells out every argument isn't refused for
  // it.
  rows.push_back({"image.place", R"({"data":"iVBORw0KGgo=","path":null})", ""});
  // Here `path` is vector data. The file check therefore has to go by command and argument
  // together; refusing by the name `path` alone would stop plugins from drawing vectors.
  rows.push_back({"node.create", R"({"type":"vector","path":"M0 0 L10 10"})", ""});
  rows.push_back({"variable.export", R"({"format":"css"})", ""});
  rows.push_back({"codeConnect.export", R"({"path":null})", "", PluginAccess::Read});
  rows.push_back({"component.playground", R"({"language":"css"})", "", PluginAccess::Read});
  rows.push_back({"codeConnect.import", R"({"json":{"version":1,"links":[]}})", ""});
  // One letter short of the reserved prefix, so it is an ordinary key.
  rows.push_back({"node.set", R"({"pluginData":{"sketvane.widge":1}})", ""});
  // The same two names nested the other way round. Only a reserved key directly inside
  // `pluginData` counts, not `pluginData` inside something with a reserved name.
  rows.push_back({"node.set", R"({"sketvane.widget":{"pluginData":1}})", ""});
  // The permitted patterns.
  rows.push_back({"node.set", "{}", "", PluginAccess::Write, {"node.*", "select.all"}});
  rows.push_back({"select.all", "{}", "", PluginAccess::Write, {"node.*", "select.all"}});
  // The dot in `node.*` has to match too: `nodes.set` starts with "node" but not with "node.", so
  // the pattern doesn't cover it.
  rows.push_back({"nodes.set", "{}", "`nodes.set` isn't in the commands Tidy asked permission for", PluginAccess::Write,
                  {"node.*", "select.all"}});
  // A pattern without a star stands for exactly one id, so `select.all` doesn't open the rest of
  // the select commands.
  rows.push_back({"select.none", "{}", "`select.none` isn't in the commands Tidy asked permission for",
                  PluginAccess::Write, {"node.*", "select.all"}});
  // Read-only plugins: registered editing commands are refused up front.
  rows.push_back({"node.create", R"({"type":"rectangle"})", "`node.create` edits the document, and Tidy may only read it",
                  PluginAccess::Read});
  // Changing the selection isn't an edit of the document, so a read-only plugin may do it.
  rows.push_back({"select.all", "{}", "", PluginAccess::Read});

  for (const Row& row : rows) {
    SCOPED_TRACE(row.command + " " + row.params);
    // A fresh engine for each row, so that a call that did slip through couldn't change the
    // starting point of the rows after it.
    Engine e = test_engine();
    const Manifest m = manifest(row.access, row.patterns);
    // A passing call gives no value, which value_or turns into the empty text that such rows
    // carry; one comparison covers both kinds of row.
    EXPECT_EQ(plugin_call_refusal(e, m, row.command, parse(row.params)).value_or(""), row.refusal);
    // Rows that pass stop here, because their params only have to satisfy the filter. Many, such
    // as `node.set` with `{}`, aren't meant to be run as real calls.
    if (row.refusal.empty()) continue;
    const DocHandle before = e.tabs[0].document;
    const std::size_t log = e.command_log.size();
    EnginePluginHost host(e, m);
    // The same refusal must also come out of the real call path, as status 1 with the text
    // unchanged, and before the command leaves any trace in the document, the log or the undo
    // steps.
    auto [status, text] = host.host_call(row.command, row.params);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(text, row.refusal);
    EXPECT_TRUE(e.tabs[0].document.same_record(before));
    EXPECT_EQ(e.command_log.size(), log);
    EXPECT_TRUE(e.tabs[0].undo.empty());
  }
}

// Whatever collab command lands, plugins cannot reach it.
TEST(PluginHost, EveryCollaborationCommandIsFlaggedAsReachingOutside) {
  // Goes through the registry itself instead of a list of ids, so a collab command added later is
  // checked without touching this test.
  for (const CommandEntry& entry : command_registry().entries()) {
    if (entry.id.starts_with("collab.")) { EXPECT_TRUE(entry.reaches_outside) << entry.id; }
  }
}

// What a call's command did is what the run pays for: the layers it made,
// changed or removed (a layer made or removed changes its parent's child
// list too), and nothing for a call that was refused or only read.
TEST(PluginHost, ACallCountsTheLayersItsCommandMadeChangedOrRemoved) {
  Engine e = test_engine();
  const Manifest m = manifest();
  EnginePluginHost host(e, m);
  // The order of the rows matters, as they share one engine: the create makes A, select.all
  // selects it, the duplicate copies it and leaves the copy selected, and the delete removes that
  // copy.
  const struct {
    std::string_view command, params;
    std::uint64_t status, layers;
  } rows[] = {
      {"node.create", R"({"type":"rectangle","name":"A"})", 0, 2},
      {"select.all", "{}", 0, 0},
      {"edit.duplicate", "{}", 0, 2},
      {"edit.delete", "{}", 0, 2},
      {"node.set", "{nope", 1, 0},
      {"no.such", "{}", 1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    EXPECT_EQ(host.host_call(row.command, row.params).first, row.status);
    // The count belongs to the latest call, so it is read before the next one. The `{nope` row
    // comes right after a delete that counted 2 and expects 0, which fails if a refused call keeps
    // the earlier number.
    EXPECT_EQ(host.host_call_layers(), row.layers);
  }
  // The page and layer A are left: the copy was selected and deleted.
  EXPECT_EQ(e.tabs[0].document->nodes().size(), 2u);
}

TEST(PluginHost, ParamsThatAreNotJsonAndCallsWithoutADocument) {
  Engine e = test_engine();
  const Manifest m = manifest();
  EnginePluginHost host(e, m);
  auto [status, text] = host.host_call("node.set", "{nope");
  EXPECT_EQ(status, 1u);
  EXPECT_TRUE(text.starts_with("params for `node.set` aren't JSON: ")) << text;

  // An engine without tabs. A call is refused with a text and the selection reads as an empty JSON
  // array, so a plugin gets valid JSON in either state.
  Engine empty;
  EnginePluginHost none(empty, m);
  EXPECT_EQ(none.host_call("select.all", "{}"), (std::pair<std::uint64_t, std::string>{1, "no open document"}));
  EXPECT_EQ(none.host_selection(), "[]");
  // Unknown ids pass the filter and fail in the dispatcher.
  EXPECT_EQ(host.host_call("no.such", "{}").second, "unknown command `no.such`");
}

// ---- one call's fence

TEST(PluginHost, ASuccessfulCallLeavesOneStepLabelledWithItsIdAndACompactResult) {
  Engine e = test_engine();
  const Manifest m = manifest();
  EnginePluginHost host(e, m);
  // The new layer gets id 2 because the default document already holds its page. The result is
  // compared as text, so it must come back without spaces.
  EXPECT_EQ(call_ok(host, "node.create", R"({"type":"rectangle","name":"A"})"), R"({"id":2})");
  // Stops the test on a wrong count, since the next line reads the last step and an empty list has
  // none.
  ASSERT_EQ(e.tabs[0].undo.size(), 1u);
  EXPECT_EQ(e.tabs[0].undo.back().title, "node.create");
  // Read after the call has returned: the limit is lifted only while the call runs, and the tab
  // must not keep the lifted value.
  EXPECT_EQ(e.tabs[0].undo_limit, 1000u) << "the lifted limit is put back";
  EXPECT_EQ(host.host_selection(), "[2]");
  // A call that changes nothing leaves no step.
  (void)call_ok(host, "select.none", "{}");
  (void)call_ok(host, "select.none", "{}");
  EXPECT_EQ(e.tabs[0].undo.size(), 1u);
}

TEST(PluginHost, AFailedCallPutsEveryTabBackAndClosesTheTabItOpened) {
  Engine e = test_engine();
  const Manifest m = manifest();
  EnginePluginHost host(e, m);
  (void)call_ok(host, "node.create", R"({"type":"rectangle","name":"Kept"})");
  // Taken after the "Kept" layer is made, so the rollback has to stop at the start of the failing
  // call and not undo the successful one before it.
  const DocHandle before = e.tabs[0].document;
  const auto selection = e.tabs[0].selection;
  const std::size_t log = e.command_log.size();
  auto [status, text] = host.host_call("test.openAndFail", "{}");
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(text, "boom");
  // The failing command opened a second tab, which must be gone. Stopping here on a wrong count
  // keeps the checks on tabs[0] from looking at the wrong tab.
  ASSERT_EQ(e.tabs.size(), 1u);
  // Opening a tab makes it the active one, as the next test shows, so the active index has to be
  // put back along with the list.
  EXPECT_EQ(e.active, 0u);
  EXPECT_TRUE(e.tabs[0].document.same_record(before));
  EXPECT_EQ(e.tabs[0].selection, selection);
  // The one step left is the create of "Kept"; the failed call's own create must leave none.
  EXPECT_EQ(e.tabs[0].undo.size(), 1u);
  EXPECT_EQ(e.command_log.size(), log);
}

TEST(PluginHost, ATabACallOpensStaysOpen) {
  Engine e = test_engine();
  const Manifest m = manifest();
  EnginePluginHost host(e, m);
  (void)call_ok(host, "test.openTab", "{}");
  EXPECT_EQ(e.tabs.size(), 2u);
  EXPECT_EQ(e.active, 1u);
}

TEST(PluginHost, ACommandThatQueuesADialogFailsAndTheRequestNeverReachesTheEditor) {
  Engine e = test_engine();
  // A request that was waiting before the call. The host may drop only what the call itself
  // queued, so clearing the whole queue would fail the checks at the end.
  e.ui_requests.push_back({"earlier", Value()});
  const Manifest m = manifest();
  EnginePluginHost host(e, m);
  auto [status, text] = host.host_call("test.dialog", "{}");
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(text, "command `test.dialog` is not available right now: it opens a dialog or panel, which plugins can't");
  ASSERT_EQ(e.ui_requests.size(), 1u);
  EXPECT_EQ(e.ui_requests[0].name, "earlier");
}

TEST(PluginHost, AReadOnlyPluginWhoseCallChangedTheDocumentAnywayIsRolledBack) {
  Engine e = test_engine();
  const DocHandle before = e.tabs[0].document;
  const Manifest m = manifest(PluginAccess::Read);
  EnginePluginHost host(e, m);
  // The command isn't flagged as an edit, so it gets past the filter, runs and reports success.
  // The refusal comes from the comparison afterwards, and the new name has to be rolled back with
  // it.
  auto [status, text] = host.host_call("test.sneaky", "{}");
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(text,
            "command `test.sneaky` is not available right now: it changed the document, and this plugin may only read "
            "it");
  EXPECT_TRUE(e.tabs[0].document.same_record(before));
  EXPECT_EQ(e.tabs[0].document->name, "Doc");
}

TEST(PluginHost, LiveSessionsHoldTheirSendsForTheCallAndTheCountsNest) {
  Engine e = test_engine();
  testing::add_guest_session(e, e.tabs[0].id);
  // Starting at 1 tells counting from setting: the call must add one, so the command sees 2, and
  // take one away, so 1 is left. Writing 1 before and 0 after would release the sends of the batch
  // around it.
  e.live.sessions[7].batch_depth = 1;  // a batch around it
  const Manifest m = manifest();
  EnginePluginHost host(e, m);
  EXPECT_EQ(call_ok(host, "test.holds", "{}"), "2");
  EXPECT_EQ(e.live.sessions[7].batch_depth, 1u);
}

// ---- settings

TEST(PluginHost, SettingsAreCheckedStoredCompactAndKeptPerPlugin) {
  Engine e = test_engine();
  const Manifest m = manifest();
  EnginePluginHost host(e, m);
  const std::string bad_key = "a setting's key must be 1–128 characters without control characters";
  // For the setter, no value means success and a text is the reason for refusal. A key of 128
  // characters is the longest allowed.
  EXPECT_EQ(host.host_setting_set(std::string(128, 'k'), "1"), std::nullopt);
  // 128 letters and the "é" make 129 characters, one too many.
  EXPECT_EQ(host.host_setting_set(std::string(128, 'x') + "é", "1").value_or(""), bad_key);
  // 127 letters and the "é" make 128 characters but 129 bytes in UTF-8, so counting bytes would
  // refuse this key.
  EXPECT_EQ(host.host_setting_set(std::string(127, 'x') + "é", "1"), std::nullopt) << "characters, not bytes";
  EXPECT_EQ(host.host_setting_set("", "1").value_or(""), bad_key);
  EXPECT_EQ(host.host_setting_set("a\tb", "1").value_or(""), bad_key);
  EXPECT_TRUE(host.host_setting_set("word", "done").value_or("").starts_with("a setting must be JSON: "));
  // The value is read and written anew, so the spaces and the line break are gone when it is
  // fetched back.
  EXPECT_EQ(host.host_setting_set("v", "{ \"a\" : [1, 2]\n}"), std::nullopt);
  EXPECT_EQ(host.host_setting_get("v").value_or(""), R"({"a":[1,2]})");
  EXPECT_EQ(host.host_setting_get("missing"), std::nullopt);
  // Another plugin sees none of them: the id comes from its own manifest.
  Manifest other = manifest();
  // Only the id differs; the name stays "Tidy". Settings kept by name would be shared between the
  // two plugins.
  other.id = "q";
  EnginePluginHost them(e, other);
  EXPECT_EQ(them.host_setting_get("v"), std::nullopt);
  // Deleting: a missing key is no error; the last key takes the entry away.
  EXPECT_EQ(them.host_setting_set("v", std::nullopt), std::nullopt);
  // Plugin "q" has just deleted its own missing "v". The entry of "p" must still be there.
  EXPECT_TRUE(e.prefs.plugin_settings.contains("p"));
  // These are all the keys stored successfully above; the refused ones left nothing behind.
  // Passing no value deletes a key, and the third deletion empties the entry.
  for (const std::string& key : {std::string(128, 'k'), std::string(127, 'x') + "é", std::string("v")})
    EXPECT_EQ(host.host_setting_set(key, std::nullopt), std::nullopt);
  EXPECT_FALSE(e.prefs.plugin_settings.contains("p"));
}

TEST(PluginHost, SettingsTotalAtMost64KBCountedAsKeyBytesPlusCompactValues) {
  Engine e = test_engine();
  const Manifest m = manifest();
  EnginePluginHost host(e, m);
  // The bound is 65,536 bytes, summed over all keys and values of one plugin.
  const std::string too_large = "a plugin's settings are limited to 64 KB";
  // "big" and a string of 64,997 bytes with its quotes: 65,000 in all.
  const auto text_of = [](std::size_t bytes) { return "\"" + std::string(bytes - 2, 'x') + "\""; };
  // The two quotes are part of the size asked for, so text_of(64,997) holds 64,995 letters. It
  // must be asked for at least 2 bytes, or the subtraction wraps round.
  const std::string big = text_of(64'997);
  ASSERT_EQ(host.host_setting_set("big", big), std::nullopt);
  // 536 more fit exactly; one more does not.
  EXPECT_EQ(host.host_setting_set("k", text_of(535)), std::nullopt);
  // This replaces the value of "k", so the old one no longer counts: 65,000 + 1 + 536 = 65,537,
  // one byte over. The refused value isn't stored, and the 535-byte one stays.
  EXPECT_EQ(host.host_setting_set("k", text_of(536)).value_or(""), too_large);
  // The total still stands at exactly 65,536, so even the 4 bytes of this key and value are too
  // many.
  EXPECT_EQ(host.host_setting_set("new", "1").value_or(""), too_large);
  // Replacing a value by a smaller one is fine; spaces do not count.
  EXPECT_EQ(host.host_setting_set("big", "  \"small\"  "), std::nullopt);
  // Key and value alone over the bound: refused before being read as JSON.
  EXPECT_EQ(host.host_setting_set("k", std::string(65'536, ' ')).value_or(""), too_large);
}

// Whether an argument names a file or a folder, going by its name ("path",
// "outDir", "targetFile", "output") or by its note ("… or a path", "a
// folder"). The words of a camel-case name are its lower-case runs.
bool help_arg_names_a_file(const testing::HelpArg& arg) {
  std::vector<std::string> words;
  for (char c : arg.key) {
    // A capital opens a new word, and so does the very first character: "outDir" gives "out" and
    // "dir". Capitals in a row become words of one letter each. The casts matter because isupper
    // and tolower are undefined for negative char values.
    if (words.empty() || std::isupper(static_cast<unsigned char>(c)) != 0) words.emplace_back();
    words.back().push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  const auto any_of = [](const std::string& word, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), word) != list.end();
  };
  // The last word says what kind of thing the argument is: "targetFile" ends in "file" and
  // matches, while a name that only starts with "path" doesn't match here.
  if (!words.empty() && any_of(words.back(), {"path", "paths", "file", "files", "filename", "folder", "folders", "dir",
                                              "dirs", "directory"}))
    return true;
  // Compared as a whole word, so "outDir" and "out" match but "outline" doesn't, being a single
  // word.
  if (!words.empty() && any_of(words.front(), {"out", "output", "outputs", "dest", "destination"})) return true;
  for (std::string_view word : {"path", "folder", "directory"}) {
    // Goes on past a hit that is only part of a longer word, since a later one in the same note
    // may stand alone.
    for (std::size_t at = arg.note.find(word); at != std::string::npos; at = arg.note.find(word, at + 1)) {
      // A hit counts only with no letter on either side: "path" inside "paths" is passed over, "a
      // path." is taken. Testing for position 0 first keeps the index from going below the start
      // of the note.
      const bool starts = at == 0 || std::isalpha(static_cast<unsigned char>(arg.note[at - 1])) == 0;
      const std::size_t end = at + word.size();
      const bool ends = end == arg.note.size() || std::isalpha(static_cast<unsigned char>(arg.note[end])) == 0;
      if (starts && ends) return true;
    }
  }
  return false;
}

// A plugin cannot touch the file system: every argument of a command it may
// call that reads like a file or folder is refused by the filter, unless it
// is listed here with what it really names. A new command with a path
// argument fails here until it carries the registry's outside-argument flag
// or is reviewed into this table.
TEST(PluginHost, NoCommandAPluginMayCallTakesAFileOrFolder) {
  struct NotAFile {
    std::string_view command;
    std::string_view key;
    std::string_view names;
  };
  const std::vector<NotAFile> not_files = {
      {"node.create", "path", "SVG path data"},
      {"vector.create", "path", "SVG path data"},
      {"stroke.brush", "preset", "a brush, placed along the stroke's path"},
      {"view.zoomAt", "out", "a flag: zoom out"},
      {"text.onPath", "path", "a layer"},
      {"text.onPath", "start", "a place along the path layer"},
      {"text.pathOptions", "start", "a place along the path layer"},
      {"style.move", "folder", "a folder of styles in the document"},
      {"style.renameFolder", "folder", "a folder of styles in the document"},
      {"library.swap", "from", "an enabled library, matched against those the user added"},
      {"library.remove", "id", "an enabled library, matched against those the user added"},
      {"library.place", "library", "an enabled library, matched against those the user added"},
      {"proto.action.add", "path", "an action's place in an interaction"},
      {"proto.action.set", "path", "an action's place in an interaction"},
      {"proto.action.remove", "path", "an action's place in an interaction"},
      {"proto.action.move", "path", "an action's place in an interaction"},
      {"proto.conditional.addBlock", "path", "an action's place in an interaction"},
      {"proto.conditional.setCondition", "path", "an action's place in an interaction"},
      {"proto.conditional.removeBlock", "path", "an action's place in an interaction"},
      {"comment.next", "dir", "a direction, 1 or -1"},
      {"vector.edit.widthPoint", "t", "a place along the vector path"},
      {"codeConnect.set", "importPath", "the code component's module, written into snippets"},
  };
  // Marks the table rows that were met. A row left unmarked has outlived its argument and fails at
  // the end, so the list of exceptions can't go stale.
  std::vector<bool> seen(not_files.size(), false);
  Engine e = test_engine();
  // Write access and no patterns, the widest permission a manifest can give here, so no command is
  // skipped merely because this plugin didn't ask for it.
  const Manifest m = manifest();
  // Counts the refusals that were really seen. Without a lower bound the test would also pass if
  // no argument were recognised as a file.
  std::size_t refused = 0;
  for (const CommandEntry& entry : command_registry().entries()) {
    // A command refused with empty params can't be called at all, so its arguments need no look.
    if (plugin_call_refusal(e, m, entry.id, parse("{}"))) continue;
    for (const testing::HelpArg& arg : testing::help_args(entry.params_help)) {
      if (!help_arg_names_a_file(arg)) continue;
      SCOPED_TRACE(std::string(entry.id) + " " + arg.key);
      // Both the command and the key must match: `path` is excused for `node.create` but not for
      // `image.place`.
      const auto listed = std::find_if(not_files.begin(), not_files.end(), [&](const NotAFile& n) {
        return n.command == entry.id && n.key == arg.key;
      });
      if (listed != not_files.end()) {
        seen[static_cast<std::size_t>(listed - not_files.begin())] = true;
        continue;
      }
      // The value must be a real string, because a null path is treated as absent and would pass.
      // The other arguments are left out, as the filter decides before the command checks its
      // params.
      json::Object params{{arg.key, Value("victim.json")}};
      const std::optional<std::string> refusal = plugin_call_refusal(e, m, entry.id, Value(std::move(params)));
      EXPECT_TRUE(refusal.has_value()) << "a plugin may call `" << entry.id << "` with `" << arg.key
                                       << "`, which reads as a file or folder: flag it in the command's outside_args, "
                                          "or list what it names here";
      if (refusal) {
        // The refusal has to be the one about files. Another reason, such as a missing permission,
        // would hide an argument that isn't guarded.
        EXPECT_TRUE(refusal->starts_with("plugins can't ")) << *refusal;
        ++refused;
      }
    }
  }
  for (std::size_t i = 0; i < not_files.size(); ++i)
    EXPECT_TRUE(seen[i]) << not_files[i].command << " " << not_files[i].key
                         << ": no longer among the path-like arguments; drop the row";
  // image.place, variable.export, component.playground, codeConnect.export and codeConnect.import.
  EXPECT_GE(refused, 5u);
}

}  // namespace
}  // namespace sketvane::engine
