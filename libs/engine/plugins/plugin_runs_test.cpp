// The plugin commands through the dispatcher: importing, listing, running
// (one undo step per changed document, or nothing at all), repeating,
// panels and removing, with scripted plugins in place of modules.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>

#include "base/log.hpp"
#include "base/quote_input.hpp"
#include "base/temp_dir_test_support.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/undo.hpp"
#include "engine/plugins/plugin_host_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;
using json::Value;
using testing::call_ok;
using testing::import_script;
using testing::manifest_json;
using testing::parse;
using testing::result_text;

// Lets a script change the active tab in the middle of a run. The index must be present and within
// the open tabs; nothing here checks it.
CommandResult switch_tab(Engine& engine, const Value& args) {
  engine.active = static_cast<std::size_t>(args.find("index")->as_u64());
  return ok_result();
}

// The ordinary commands plus three that scripts call through the host. It is static because the
// engines under test keep a pointer to it, so it has to outlive each of them.
const CommandRegistry& test_registry() {
  static const CommandRegistry r = [] {
    CommandRegistry reg = build_command_registry();
    reg.add({.id = "test.switchTab", .label = "Switch tab", .handler = switch_tab});
    reg.add({.id = "test.openTab", .label = "Open tab", .handler = testing::open_tab_command});
    reg.add({.id = "test.holds", .label = "Holds", .handler = testing::hold_count_command});
    return reg;
  }();
  return r;
}

// Call count and fuel are fixed figures, so that a test can compare a whole result text whatever
// the script did. The script "two" makes three calls and still reports one.
RunOutput output(std::string text) {
  RunOutput o;
  o.output = std::move(text);
  o.host_calls = 1;
  o.fuel_used = 42;
  return o;
}

// Gives each test a new engine with one document and a sandbox whose modules are scripts looked up
// by name. A test imports a manifest bound to a script name and then goes through the commands as
// a caller would.
class PluginRuns : public ::testing::Test {
 protected:
  // The scripts shared by several tests; a test with special needs adds its own to the same map
  // before it imports.
  void SetUp() override {
    auto& s = sandbox->scripts;
    // One edit, with an output that is valid JSON, so it comes back as an array and not as a
    // string.
    s["rect"] = [](PluginHost& h, const std::string&) -> std::expected<RunOutput, PluginError> {
      call_ok(h, "node.create", R"({"type":"rectangle","name":"Made"})");
      return output("[1,2]");
    };
    // Makes a successful call that leaves the document as it was, which must not produce an undo
    // step.
    s["nothing"] = [](PluginHost& h, const std::string&) -> std::expected<RunOutput, PluginError> {
      call_ok(h, "select.none", "{}");
      return output("done");
    };
    // Edits the active document and then the one at index 1, so the test has to open a second tab
    // and make the first one active.
    s["two"] = [](PluginHost& h, const std::string&) -> std::expected<RunOutput, PluginError> {
      call_ok(h, "node.create", R"({"type":"rectangle","name":"One"})");
      call_ok(h, "test.switchTab", R"({"index":1})");
      call_ok(h, "node.create", R"({"type":"ellipse","name":"Two"})");
      return output("");
    };
    // Changes the open document, opens a tab and edits there before it crashes, so that a rollback
    // has an edit, a new tab and a changed active tab to undo.
    s["fails"] = [](PluginHost& h, const std::string&) -> std::expected<RunOutput, PluginError> {
      call_ok(h, "node.create", R"({"type":"rectangle","name":"Lost"})");
      call_ok(h, "test.openTab", "{}");
      call_ok(h, "node.create", R"({"type":"rectangle","name":"Lost too"})");
      return std::unexpected(PluginError{PluginError::Crashed{"unreachable"}});
    };
    s["opens"] = [](PluginHost& h, const std::string&) -> std::expected<RunOutput, PluginError> {
      call_ok(h, "test.openTab", "{}");
      call_ok(h, "node.create", R"({"type":"rectangle","name":"There"})");
      return output("");
    };
    // Hands back the hold count as seen from inside the run, the one moment at which the holds can
    // be observed.
    s["holds"] = [](PluginHost& h, const std::string&) -> std::expected<RunOutput, PluginError> {
      return output(call_ok(h, "test.holds", "{}"));
    };
    engine.commands = &test_registry();
  }

  CommandResult run(std::string_view id, std::string_view args) { return execute_command(engine, id, parse(args)); }
  // Runs a command that must succeed and returns its result text. The error is read only in the
  // failure message, which is not evaluated while the expectation holds.
  std::string ok(std::string_view id, std::string_view args) {
    auto r = run(id, args);
    EXPECT_TRUE(r.has_value()) << id << " " << args << ": " << r.error().to_string();
    return result_text(r);
  }
  // Counterpart for commands that must fail. After an unexpected success it returns an empty text,
  // because there is no error to read.
  std::string error(std::string_view id, std::string_view args) {
    auto r = run(id, args);
    EXPECT_FALSE(r.has_value()) << id << " " << args;
    return r ? "" : r.error().to_string();
  }

  // Declared before `engine`, whose initialiser uses it: members are initialised in the order they
  // are declared. It is shared so that a test can look at `last_input`, `loads` and `last_limits`
  // after a run.
  std::shared_ptr<testing::ScriptedSandbox> sandbox = std::make_shared<testing::ScriptedSandbox>();
  Engine engine = Engine::from_document(default_document("Doc"), testing::scripted_services(sandbox));
};

TEST_F(PluginRuns, AFreshEngineListsNoPluginsAndManageQueuesThePluginsWindowOnce) {
  EXPECT_EQ(ok("plugin.list", "{}"), R"({"last":null,"plugins":[]})");
  // Answers the same as plugin.list; the difference is the request for the window that it leaves
  // in `ui_requests`, which plugin.list did not add to.
  EXPECT_EQ(ok("plugins.manage", "{}"), R"({"last":null,"plugins":[]})");
  ASSERT_EQ(engine.ui_requests.size(), 1u);
  EXPECT_EQ(engine.ui_requests[0].name, "dialog.plugins");
  EXPECT_EQ(json::to_string(engine.ui_requests[0].arguments), "{}");
  EXPECT_EQ(error("plugins.runLast", "{}"), "command `plugins.runLast` is not available right now: no plugin has run yet");
}

// Goes through the program's own registry, not the one with the test commands. The comparison is
// by order as well as by name, so a new plugin command has to be added here at its place.
TEST_F(PluginRuns, TheNineCommandsAreRegisteredAndNoneIsAnEdit) {
  std::vector<std::string> ids;
  for (const CommandEntry& e : command_registry().entries())
    if ((e.id.starts_with("plugin.") && !e.id.starts_with("plugin.directory.")) || e.id.starts_with("plugins.")) {
      ids.emplace_back(e.id);
      // The run core makes the undo steps itself, so the commands must not be marked as edits.
      EXPECT_FALSE(e.edits_document) << e.id;
    }
  EXPECT_EQ(ids, (std::vector<std::string>{"plugin.list", "plugin.import", "plugin.remove", "plugin.run", "plugin.ui",
                                           "plugin.event", "plugin.close", "plugins.runLast", "plugins.manage"}));
}

TEST_F(PluginRuns, ARunIsOneUndoStepLabelledWithThePluginAndUndoTakesItBack) {
  import_script(engine, manifest_json("rect"), "rect");
  // Kept to compare records after the undo: the test asks for the very record from before the run,
  // not for one with equal contents.
  const DocHandle before = engine.tabs[0].document;
  EXPECT_EQ(ok("plugin.run", R"({"id":"rect"})"),
            R"({"calls":1,"command":"go","fuel":42,"logs":[],"output":[1,2],"panel":null,"plugin":"rect"})");
  ASSERT_EQ(engine.tabs[0].undo.size(), 1u);
  // The manifest has one command, so the title is the plugin's name without a command label.
  EXPECT_EQ(engine.tabs[0].undo.back().title, "P rect");
  EXPECT_EQ(engine.tabs[0].undo_limit, 1000u);
  EXPECT_EQ(ok("plugin.list", "{}").find(R"("last":{"command":"go","id":"rect"})") != std::string::npos, true);
  ASSERT_TRUE(undo(engine).value_or(false));
  EXPECT_TRUE(engine.tabs[0].document.same_record(before));
  // The input the plugin got.
  EXPECT_EQ(sandbox->last_input, R"({"api":1,"command":"go","params":{},"selection":[]})");
}

TEST_F(PluginRuns, ARunThatEditsTwoDocumentsLeavesOneStepInEachAndOneThatChangesNothingNone) {
  add_tab(engine, open_document(default_document("Second")));
  // The script begins in the active tab and then moves to index 1, so it has to start in the
  // first.
  engine.active = 0;
  import_script(engine,
                manifest_json("two", "write", "[]", R"(,{"id":"other","label":"Tidy up…"})"), "two");
  ok("plugin.run", R"({"id":"two"})");
  for (const OpenDoc& tab : engine.tabs) {
    ASSERT_EQ(tab.undo.size(), 1u) << tab.document->name;
    EXPECT_EQ(tab.undo.back().title, "P two: Go");
  }
  // Undoing one leaves the other.
  const DocHandle second = engine.tabs[1].document;
  engine.active = 0;
  // Each document has its own undo list, so the step of one run can be taken back in one document
  // and stay in the other.
  ASSERT_TRUE(undo(engine).value_or(false));
  EXPECT_TRUE(engine.tabs[1].document.same_record(second));

  import_script(engine, manifest_json("nothing"), "nothing");
  EXPECT_NE(ok("plugin.run", R"({"id":"nothing"})").find(R"("output":"done")"), std::string::npos);
  // Zero because the undo above took the only step back and this run added none; the second
  // document still has its step.
  EXPECT_EQ(engine.tabs[0].undo.size(), 0u);
  EXPECT_EQ(engine.tabs[1].undo.size(), 1u);
}

TEST_F(PluginRuns, AFailedRunIsRolledBackWholeAndRunLastRepeatsIt) {
  // A limit other than the usual 1000, to show that the rollback brings back the tab's own figure
  // and not a default.
  engine.tabs[0].undo_limit = 5;
  import_script(engine, manifest_json("fails"), "fails");
  ok("node.create", R"({"type":"rectangle","name":"Before"})");
  // A copy of the whole tab taken after one ordinary edit, so that undo list, selection and page
  // have something to be compared with.
  const OpenDoc kept = engine.tabs[0];
  const std::size_t log = engine.command_log.size();
  EXPECT_EQ(error("plugin.run", R"({"id":"fails"})"), "P fails: the plugin crashed: unreachable");
  ASSERT_EQ(engine.tabs.size(), 1u);
  EXPECT_EQ(engine.active, 0u);
  EXPECT_TRUE(engine.tabs[0].document.same_record(kept.document));
  EXPECT_EQ(engine.tabs[0].selection, kept.selection);
  EXPECT_EQ(engine.tabs[0].page, kept.page);
  EXPECT_EQ(engine.tabs[0].undo.size(), kept.undo.size());
  EXPECT_EQ(engine.tabs[0].undo_limit, 5u);
  // The calls the script made before it crashed must not stay in the command log either.
  EXPECT_EQ(engine.command_log.size(), log);
  const int loads = sandbox->loads;
  EXPECT_EQ(error("plugins.runLast", "{}"), "P fails: the plugin crashed: unreachable");
  // The same error text alone would not prove a second run; the load count shows that the module
  // was loaded anew.
  EXPECT_EQ(sandbox->loads, loads + 1);
}

// A plugin's own account of its failure and its log lines are outside text:
// they reach the failure (the console's standard error, the editor's
// notice) and the log quoted, control characters escaped and long text cut.
TEST_F(PluginRuns, APluginsFailureAndLogLinesAreQuoted) {
  // Collects the log lines as text. The pattern leaves out time and level, so that a line can be
  // compared whole.
  std::ostringstream log;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%n: %v"));
  base::detail::init_logging_with_sink("sketvane_engine::plugins=info", sink);
  struct Case {
    std::string account;
    std::string shown;
  };
  // The first account has a zero byte in the middle, so its length of 23 is given; without it the
  // string would end at that byte. The second is longer than the quoting limit and is cut there
  // with an ellipsis. The third must come through unchanged.
  const std::vector<Case> cases = {
      {std::string("\x1b]0;owned\x07 red\0 gave up", 23), "\\u001b]0;owned\\u0007 red\\u0000 gave up"},
      {std::string(300, 'n'), std::string(base::kQuotedInputMax, 'n') + "\xe2\x80\xa6"},
      {"plain words stay", "plain words stay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // One script name is replaced in each round. The account is copied into the script, which then
    // does not depend on the loop's variable.
    sandbox->scripts["noisy"] = [account = c.account](PluginHost& h,
                                                      const std::string&) -> std::expected<RunOutput, PluginError> {
      h.host_log(account);
      return std::unexpected(PluginError{PluginError::Failed{account}});
    };
    import_script(engine, manifest_json("noisy"), "noisy");
    // Emptied after the import, so that what is compared below is the log of the run alone.
    log.str("");
    EXPECT_EQ(error("plugin.run", R"({"id":"noisy"})"), "P noisy: " + c.shown);
    EXPECT_EQ(log.str(), "sketvane_engine::plugins: plugin noisy: " + c.shown + "\n");
  }
  // The sink writes to a stream local to this test, so logging has to be set up anew before that
  // stream is gone.
  base::init_logging();
}

// A tab that did not exist when the run began gets no step in the plugin's name: its edit keeps
// the title "node.create". The first document was not changed and has no step.
TEST_F(PluginRuns, ATabTheRunOpensStaysActiveWithItsOwnSteps) {
  import_script(engine, manifest_json("opens"), "opens");
  ok("plugin.run", R"({"id":"opens"})");
  ASSERT_EQ(engine.tabs.size(), 2u);
  EXPECT_EQ(engine.active, 1u);
  EXPECT_EQ(engine.tabs[0].undo.size(), 0u);
  ASSERT_EQ(engine.tabs[1].undo.size(), 1u);
  EXPECT_EQ(engine.tabs[1].undo.back().title, "node.create");
}

// The gesture is begun directly, without a pointer drag or a pen path, so the run core does not
// end it. The rectangle becomes part of the "Drag" step when the gesture finishes.
TEST_F(PluginRuns, ARunDuringAGestureRecordsNoSeparateStep) {
  import_script(engine, manifest_json("rect"), "rect");
  ASSERT_TRUE(begin_gesture(engine, "Drag").has_value());
  ok("plugin.run", R"({"id":"rect"})");
  EXPECT_TRUE(engine.tabs[0].undo.empty());
  ASSERT_TRUE(finish_gesture(engine).has_value());
  ASSERT_EQ(engine.tabs[0].undo.size(), 1u);
  EXPECT_EQ(engine.tabs[0].undo.back().title, "Drag");
}

TEST_F(PluginRuns, LiveSessionsHoldTheirSendsForTheWholeRun) {
  testing::add_guest_session(engine, engine.tabs[0].id);
  import_script(engine, manifest_json("holds"), "holds");
  EXPECT_NE(ok("plugin.run", R"({"id":"holds"})").find(R"("output":2)"), std::string::npos);
  // Back to zero once the run is over, since a hold left behind would keep the session's sends
  // waiting.
  EXPECT_EQ(engine.live.sessions[7].batch_depth, 0u);
}

TEST_F(PluginRuns, TheFuelGivenCanOnlyLowerTheBudget) {
  import_script(engine, manifest_json("nothing"), "nothing");
  // Each row pairs the fuel as JSON with the budget that reaches the sandbox. Low, negative and
  // fractional figures below 1,000 are raised to it, larger ones than 1,000,000,000 are lowered to
  // it, a number in quotes is read, and fractions are dropped. Null or text that is no number
  // gives the full budget.
  const std::pair<std::string, std::uint64_t> rows[] = {
      {"0", 1'000},          {"-5", 1'000}, {"999.9", 1'000},       {"2.5e9", 1'000'000'000},
      {"\"1500\"", 1'500}, {"\"abc\"", 1'000'000'000}, {"null", 1'000'000'000}, {"123456.7", 123'456},
  };
  for (const auto& [fuel, budget] : rows) {
    ok("plugin.run", R"({"id":"nothing","fuel":)" + fuel + "}");
    EXPECT_EQ(sandbox->last_limits.fuel, budget) << fuel;
  }
  // A lowered budget applies to one run. This one has 2,000, and the repeat that follows must not
  // inherit it.
  ok("plugin.run", R"({"id":"nothing","fuel":2000})");
  ok("plugins.runLast", "{}");
  EXPECT_EQ(sandbox->last_limits.fuel, 1'000'000'000u) << "the repeat runs with the full budget";
}

TEST_F(PluginRuns, CommandsParamsAndIdsAreCheckedBeforeAnythingRuns) {
  // The id is made of digits so that the JSON number 12 can name the plugin too. Only the first
  // command has a parameter, with a default that shows up in the input later.
  import_script(engine, parse(R"({"id":"12","name":"Twelve","main":"a.wasm","commands":[
      {"id":"a","label":"A","params":[{"name":"n","type":"number","default":3}]},{"id":"b","label":"B"}]})"),
                "nothing");
  // A widget plugin may offer no command at all.
  import_script(engine, parse(R"({"id":"none","name":"Empty","main":"a.wasm","api":3,"widget":true,"commands":[]})"),
                "nothing");
  // One row for each check in its order: missing id, unknown plugin, unknown command, a manifest
  // without commands, and params that are not an object.
  const std::pair<std::string, std::string> errors[] = {
      {"{}", "invalid parameters for `plugin.run`: `id` required (see plugin.list)"},
      {R"({"id":"zz"})", "invalid parameters for `plugin.run`: no plugin `zz` is installed"},
      {R"({"id":12,"command":"c"})", "invalid parameters for `plugin.run`: Twelve has no command `c`"},
      {R"({"id":"none"})", "invalid parameters for `plugin.run`: Empty has no command ``"},
      {R"({"id":12,"params":[1]})", "invalid parameters for `plugin.run`: `params` must be an object"},
  };
  for (const auto& [args, text] : errors) EXPECT_EQ(error("plugin.run", args), text) << args;
  // None of the refusals may get as far as loading a module.
  EXPECT_EQ(sandbox->loads, 0);
  // The number 12 names the plugin "12"; an empty command runs the first.
  ok("plugin.run", R"({"id":12,"command":""})");
  // The default 3 arrives as 3.0, because a value of the number type is normalised even when the
  // caller leaves it out.
  EXPECT_EQ(sandbox->last_input, R"({"api":1,"command":"a","params":{"n":3.0},"selection":[]})");
  EXPECT_EQ(engine.last_plugin_run->command, "a");
}

TEST_F(PluginRuns, WithoutADocumentARunFailsAfterBeingRemembered) {
  import_script(engine, manifest_json("rect"), "rect");
  // The plugin is still installed, so the command passes its own checks and fails in the run core.
  // By then the run has been remembered, which the last line checks.
  engine.tabs.clear();
  EXPECT_EQ(error("plugin.run", R"({"id":"rect"})"), "no open document");
  ASSERT_TRUE(engine.last_plugin_run.has_value());
}

// ---- import

TEST_F(PluginRuns, ImportingAManifestWithItsModule) {
  const Value m = manifest_json("imp");
  // `rest` is spliced in behind the manifest and has to bring its own leading comma; an empty
  // `rest` gives a request without a module.
  const auto args = [](std::string manifest, std::string rest) { return R"({"manifest":)" + manifest + rest + "}"; };
  const std::string wasm = R"(,"wasm":")" + testing::wasm_of("rect") + "\"";
  const std::string as_object = json::to_string(m);
  // The manifest's JSON text wrapped once more as a JSON string, for callers that send the
  // manifest as text and not as an object.
  const std::string as_text = json::to_string(Value(as_object));
  const std::string first = ok("plugin.import", args(as_object, wasm));
  EXPECT_NE(first.find(R"("loaded":true,"main":"plugin.wasm","name":"P imp","path":null,"permissions")"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find(R"("replaced":false,"source":null)"), std::string::npos) << first;
  // The text form imports the same plugin, in place.
  const std::string again = ok("plugin.import", args(as_text, wasm));
  EXPECT_NE(again.find(R"("replaced":true)"), std::string::npos);
  ok("plugin.import", args(json::to_string(manifest_json("other")), wasm));
  ok("plugin.import", args(as_object, wasm));
  // Three imports of "imp" and one of "other" leave two entries. "imp" is still first, so
  // importing again replaces the entry where it stands.
  ASSERT_EQ(engine.prefs.plugins.size(), 2u);
  EXPECT_EQ(installed_plugin_id(engine.prefs.plugins[0]), "imp");

  // The texts are compared as beginnings, because some rows name only the part before the reader's
  // own explanation.
  const std::pair<std::string, std::string> refusals[] = {
      {"{}", "invalid parameters for `plugin.import`: pass `path` (a sketvane-plugin.json or its folder), or "
             "`manifest` and `wasm`"},
      {R"({"manifest":null})", "invalid parameters for `plugin.import`: pass `path` (a sketvane-plugin.json or its "
                               "folder), or `manifest` and `wasm`"},
      {args(as_object, ""), "invalid parameters for `plugin.import`: pass the module as `wasm` (base64) with "
                            "`manifest`"},
      {args(as_object, R"(,"wasm":"cmVjd=A=")"), "invalid parameters for `plugin.import`: `wasm`: "},
      {args(as_object, R"(,"wasm":"cmVjdA")"), "invalid parameters for `plugin.import`: `wasm`: "},
      {args(as_object, R"(,"wasm":"YmFk")"), "P imp: not a valid plugin module: no magic"},
      {args(R"({"id":"x"})", wasm), "invalid parameters for `plugin.import`: manifest: "},
  };
  const auto before = engine.prefs.plugins;
  for (const auto& [a, text] : refusals) EXPECT_TRUE(error("plugin.import", a).starts_with(text)) << a;
  EXPECT_EQ(engine.prefs.plugins, before) << "a failed import changes nothing";
  // White space around the Base64 text is dropped; the length bound is on
  // the text as given, before anything is decoded.
  EXPECT_TRUE(run("plugin.import", args(as_object, R"(,"wasm":"  cmVjdA==\n")")).has_value());
  // A text of exactly kWasmTextMaxChars characters is already refused, so the bound itself is not
  // an allowed length.
  const std::string huge = std::string(kWasmTextMaxChars, 'A');
  EXPECT_EQ(error("plugin.import", args(as_object, R"(,"wasm":")" + huge + "\"")),
            "invalid parameters for `plugin.import`: the module is too large");
}

// The installed plugins are listed in the preferences file with room for
// their settings, and that file is read only up to its limit: an import that
// would take them past their share of it is refused and changes nothing,
// while one in place of a plugin of the same id is counted without the
// plugin it replaces.
TEST_F(PluginRuns, AnImportThatWouldPassThePreferencesFileLimitIsRefused) {
  const std::string wasm = R"(,"wasm":")" + testing::wasm_of("rect") + "\"";
  const auto import_args = [&](std::string_view id) {
    return R"({"manifest":)" + json::to_string(manifest_json(std::string(id))) + wasm + "}";
  };
  // Each plugin's manifest has a file of its own: what counts is the list's
  // reference and the settings' room, whatever the size of the manifest.
  Value big = manifest_json("big");
  // A description of 1 MiB makes the manifest far larger than the room reckoned for it, so the
  // figure below would show at once if the manifest were counted.
  big.mut_object().insert("description", Value(std::string(1u << 20, 'd')));
  const std::uint64_t reference_and_settings = plugin_prefs_bytes({.manifest = big, .path = "/b", .source = {}});
  EXPECT_LT(reference_and_settings, kPluginSettingsMaxBytes + 256);
  // As many plugins as fit; "another", with a longer id than any of them,
  // no longer does.
  std::uint64_t total = 0;
  // Puts entries straight into the preferences, without the import command, until the next one
  // would pass the budget. What is left over is less than one more entry of this kind needs.
  for (int i = 0;; ++i) {
    InstalledPlugin p{.manifest = manifest_json("big" + std::to_string(i)),
                      .path = "/plugins/big" + std::to_string(i),
                      .source = std::nullopt};
    if (total + plugin_prefs_bytes(p) > kPluginsPrefsBudget) break;
    total += plugin_prefs_bytes(p);
    engine.prefs.plugins.push_back(std::move(p));
  }
  const auto before = engine.prefs.plugins;
  const std::string refused = error("plugin.import", import_args("another"));
  EXPECT_TRUE(refused.starts_with("P another: the installed plugins would take ")) << refused;
  EXPECT_TRUE(refused.ends_with(" bytes of the preferences file, more than the " +
                                std::to_string(kPluginsPrefsBudget) + " it keeps for them; remove a plugin first"))
      << refused;
  // The refused import must leave the list exactly as it was, not just at the same length.
  EXPECT_EQ(engine.prefs.plugins, before);
  EXPECT_GT(kPluginsPrefsBudget, 0u);
  EXPECT_LT(kPluginsPrefsBudget, kMaxPrefsFileBytes);

  // In place of one: counted without it, so it fits.
  EXPECT_NE(ok("plugin.import", import_args("big0")).find(R"("replaced":true)"), std::string::npos);
  EXPECT_EQ(engine.prefs.plugins.size(), before.size());
  // Removing some makes room for another.
  ok("plugin.remove", R"({"id":"big1"})");
  ok("plugin.remove", R"({"id":"big2"})");
  ok("plugin.import", import_args("another"));
}

TEST_F(PluginRuns, AModuleThatLivedOnlyInMemoryIsNotLoadedAfterARestart) {
  import_script(engine, manifest_json("mem"), "rect");
  // A restart is imitated by a new engine that gets the preferences but not the modules held in
  // memory. The plugin is therefore listed but has no bytes to load, and it has no path to read
  // them from.
  Engine restarted = Engine::from_document(default_document("Doc"), testing::scripted_services(sandbox));
  restarted.prefs = engine.prefs;
  auto listed = execute_command(restarted, "plugin.list", Value(json::Object{}));
  EXPECT_NE(result_text(listed).find(R"("loaded":false)"), std::string::npos);
  auto r = execute_command(restarted, "plugin.run", parse(R"({"id":"mem"})"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "P mem was imported without a manifest file: import it again");
}

// The same fixture with a temporary folder, for plugins that are read from disk. A scripted
// module's file contains the name of the script it stands for.
class PluginFiles : public PluginRuns {
 protected:
  // Makes the parent folders as needed. The stream is a temporary, so the file is closed at the
  // end of the statement and the next read sees all of it. Binary mode keeps the byte counts exact
  // for the size limits.
  void write(const std::string& name, std::string_view bytes) {
    fs::create_directories(dir.file(name).parent_path());
    std::ofstream(dir.file(name), std::ios::binary) << bytes;
  }
  base::testing::TempDir dir;
};

TEST_F(PluginFiles, ImportingFromAFolderOrItsManifestReadsTheModuleAtEveryRun) {
  write("tidy/sketvane-plugin.json", json::to_string(manifest_json("disk")));
  write("tidy/plugin.wasm", "rect");
  // First from memory, then again from disk: the bytes in memory go.
  import_script(engine, manifest_json("disk"), "nothing");
  const std::string folder = dir.at("tidy");
  // Spaces around the path are dropped, and with a path given the manifest beside it is not used:
  // the plugin installed is "disk", not "ignored".
  const std::string r = ok("plugin.import", R"({"path":"  )" + folder + R"(  ","manifest":{"id":"ignored"}})");
  // The folder given is recorded as the manifest file inside it, so both ways of importing end
  // with the same path.
  EXPECT_NE(r.find(R"("path":")" + folder + R"(/sketvane-plugin.json")"), std::string::npos) << r;
  EXPECT_NE(r.find(R"("replaced":true)"), std::string::npos) << r;
  EXPECT_FALSE(engine.plugin_modules.contains("disk"));
  // Only the file changes, with no new import. The next run answers "done", which shows that the
  // module is read again for the run and not kept from the import.
  write("tidy/plugin.wasm", "nothing");
  EXPECT_NE(ok("plugin.run", R"({"id":"disk"})").find(R"("output":"done")"), std::string::npos);
  EXPECT_TRUE(ok("plugin.import", R"({"path":")" + dir.at("tidy/sketvane-plugin.json") + R"("})").find("\"disk\""));

  // Errors of the files, each before anything is installed.
  write("empty/readme", "");
  // One byte over the manifest's limit. It consists of spaces, so the size is what the import
  // complains about and not the contents.
  write("big/sketvane-plugin.json", std::string(kManifestMaxBytes + 1, ' '));
  // The byte E9 followed by a quote is no valid UTF-8, which has to be found before the text is
  // read as JSON.
  write("latin/sketvane-plugin.json", "{\"id\":\"\xe9\"}");
  // A good manifest whose module is absent: the import looks for the module at once and does not
  // leave the error to the first run.
  write("nomodule/sketvane-plugin.json", json::to_string(manifest_json("nomod")));
  const std::pair<std::string, std::string> refusals[] = {
      {dir.at("empty"), dir.at("empty/sketvane-plugin.json") + ": No such file or directory"},
      {dir.at("big"), dir.at("big/sketvane-plugin.json") + ": not a file of at most 256 KB"},
      {dir.at("latin"), "invalid parameters for `plugin.import`: the manifest isn't UTF-8 text"},
      {dir.at("nomodule"), dir.at("nomodule/plugin.wasm") + ": No such file or directory"},
  };
  for (const auto& [path, text] : refusals)
    EXPECT_EQ(error("plugin.import", R"({"path":")" + path + R"("})"), text) << path;
}

TEST_F(PluginFiles, TheFileReaderTakes16MiBAndRefusesOneByteMore) {
  write("exact.wasm", std::string(kModuleMaxBytes, 'x'));
  write("over.wasm", std::string(kModuleMaxBytes + 1, 'x'));
  // A failed read falls back to an empty vector, so it would show here as a size of 0 instead of
  // ending the test.
  EXPECT_EQ(read_text_file(dir.at("exact.wasm"), kModuleMaxBytes).value_or(std::vector<std::uint8_t>{}).size(),
            kModuleMaxBytes);
  auto over = read_text_file(dir.at("over.wasm"), kModuleMaxBytes);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().to_string(), dir.at("over.wasm") + ": not a file of at most 16384 KB");
  // A folder is refused in the same words as a file that is too large. The limit is shown in whole
  // kilobytes, so 10 bytes read as 0 KB, just as 16 MiB reads as 16384 KB.
  EXPECT_EQ(read_text_file(dir.path().string(), 10).error().to_string(),
            dir.path().string() + ": not a file of at most 0 KB");
}

TEST_F(PluginFiles, RemovingDeletesOnlyTheFolderOfADirectoryInstallInsideThePluginsFolder) {
  const fs::path plugins = dir.file("Plugins");
  write("Plugins/aaaa/sketvane-plugin.json", "{}");
  write("Elsewhere/bbbb/sketvane-plugin.json", "{}");
  write("Plugins/cccc-target/keep", "");
  // A link inside the plugins folder that points to another folder beside it, to tell removing the
  // link from removing what it leads to.
  fs::create_directory_symlink(dir.file("Plugins/cccc-target"), dir.file("Plugins/cccc"));
  engine.plugins_folder = plugins.string();
  // Installs an entry without going through the import command, because the source has to be set
  // by hand. An entry with a source stands for a directory install, one without for an import from
  // disk.
  const auto add = [&](std::string id, std::string path, std::optional<std::string> source) {
    InstalledPlugin p{.manifest = manifest_json(id), .path = std::move(path), .source = std::move(source)};
    (void)install_plugin(engine, std::move(p), nullptr);
  };
  add("inside", dir.at("Plugins/aaaa/sketvane-plugin.json"), "https://server");
  add("outside", dir.at("Elsewhere/bbbb/sketvane-plugin.json"), "https://server");
  // The path begins inside the plugins folder but its ".." parts lead out of it, so comparing the
  // beginning of the text would not be enough.
  add("dotdot", dir.at("Plugins/x/../../Elsewhere/bbbb/sketvane-plugin.json"), "https://server");
  // Names the same file as "inside" but has no source. It is removed first, while the folder still
  // exists, so that the next check can see the folder being spared.
  add("disk", dir.at("Plugins/aaaa/sketvane-plugin.json"), std::nullopt);
  add("link", dir.at("Plugins/cccc/sketvane-plugin.json"), "https://server");
  EXPECT_EQ(ok("plugin.remove", R"({"id":"disk"})"), R"({"removed":"disk"})");
  EXPECT_TRUE(fs::exists(dir.file("Plugins/aaaa"))) << "a plugin imported from disk leaves its files";
  ok("plugin.remove", R"({"id":"outside"})");
  ok("plugin.remove", R"({"id":"dotdot"})");
  EXPECT_TRUE(fs::exists(dir.file("Elsewhere/bbbb/sketvane-plugin.json")));
  ok("plugin.remove", R"({"id":"inside"})");
  EXPECT_FALSE(fs::exists(dir.file("Plugins/aaaa")));
  ok("plugin.remove", R"({"id":"link"})");
  // symlink_status looks at the link itself. A plain exists would follow it and say nothing about
  // whether the link is still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("Plugins/cccc"))));
  EXPECT_TRUE(fs::exists(dir.file("Plugins/cccc-target/keep"))) << "a link is removed as a link";
  EXPECT_TRUE(engine.prefs.plugins.empty());
  EXPECT_EQ(error("plugin.remove", "{}"), "invalid parameters for `plugin.remove`: `id` required");
  // The entry was removed above, so a second removal is an error and not a silent success.
  EXPECT_EQ(error("plugin.remove", R"({"id":"disk"})"), "invalid parameters for `plugin.remove`: no plugin `disk` is installed");
}

TEST_F(PluginRuns, RemovingThePluginThatRanLastForgetsTheRunAndItsSettings) {
  import_script(engine, manifest_json("rect"), "rect");
  ok("plugin.run", R"({"id":"rect"})");
  // A setting has to exist beforehand, or its absence after the removal would prove nothing.
  engine.prefs.plugin_settings["rect"]["k"] = Value(1);
  ok("plugin.remove", R"({"id":"rect"})");
  EXPECT_EQ(ok("plugin.list", "{}"), R"({"last":null,"plugins":[]})");
  EXPECT_FALSE(engine.prefs.plugin_settings.contains("rect"));
  // The module held in memory goes with the entry. The remembered run goes too, so repeating fails
  // just as in an engine where nothing has run.
  EXPECT_FALSE(engine.plugin_modules.contains("rect"));
  EXPECT_EQ(error("plugins.runLast", "{}"), "command `plugins.runLast` is not available right now: no plugin has run yet");
}

// ---- panels

TEST_F(PluginRuns, APanelKeepsItsInstanceAndEventsCallItBack) {
  // On a run this script shows a panel. On an event it returns the event as its output, and the
  // control's name chooses the ending: closing, a failure of its own, a crash, or a plain edit.
  sandbox->scripts["panel"] = [](PluginHost& h, const std::string& input) -> std::expected<RunOutput, PluginError> {
    RunOutput o;
    const Value in = parse(input);
    if (const Value* event = in.find("event")) {
      o.output = json::to_string(*event);
      // Closing does not return at once, so the rectangle is still made: a run may change the
      // document and close its panel together.
      if (event->find("control")->as_string() == "close") o.panel = PanelClosed{};
      if (event->find("control")->as_string() == "fail")
        return std::unexpected(PluginError{PluginError::Failed{"said no"}});
      if (event->find("control")->as_string() == "trap")
        return std::unexpected(PluginError{PluginError::Crashed{"unreachable"}});
      call_ok(h, "node.create", R"({"type":"rectangle"})");
      return o;
    }
    Panel p;
    // Left empty so that the plugin's name has to stand in for the title.
    p.title = "";
    for (auto [name, type] : {std::pair{"size", ParamType::Number}, {"go", ParamType::Button},
                              {"note", ParamType::Note}, {"close", ParamType::Button}, {"fail", ParamType::Button},
                              {"trap", ParamType::Button}}) {
      Param param;
      param.name = param.label = name;
      param.type = type;
      p.controls.push_back(std::move(param));
    }
    o.panel = PanelShown{p};
    return o;
  };
  import_script(engine, manifest_json("pan"), "panel");
  EXPECT_EQ(ok("plugin.ui", "{}"), "null");
  const std::string run = ok("plugin.run", R"({"id":"pan"})");
  EXPECT_NE(run.find(R"("panel":{"command":"go")"), std::string::npos) << run;
  // Of the six controls "size" alone has a value, because the others are buttons and a note.
  EXPECT_NE(run.find(R"("title":"P pan","values":{"size":0.0}})"), std::string::npos) << run;
  // With one panel open, asking by id and asking for the one shown last must give the same text.
  EXPECT_EQ(ok("plugin.ui", R"({"id":"pan"})"), ok("plugin.ui", "{}"));

  // None of these reaches the plugin. The last row is cut short after the command's name, since
  // the rest is the value check's own wording.
  const std::pair<std::string, std::string> refusals[] = {
      {"{}", "invalid parameters for `plugin.event`: `id` required (the plugin whose panel is open)"},
      {R"({"id":"pan"})", "invalid parameters for `plugin.event`: `control` required (a control's name)"},
      {R"({"id":"zz","control":"go"})", "invalid parameters for `plugin.event`: `zz` has no panel open"},
      {R"({"id":"pan","control":"note"})", "invalid parameters for `plugin.event`: the panel has no control `note`"},
      {R"({"id":"pan","control":"size","value":"big"})", "invalid parameters for `plugin.event`: "},
  };
  for (const auto& [a, text] : refusals) EXPECT_TRUE(error("plugin.event", a).starts_with(text)) << a;

  const std::string pressed = ok("plugin.event", R"({"id":"pan","control":"go","value":5})");
  // The 5 sent with the button is dropped: the plugin receives null, because a button has no
  // value.
  EXPECT_NE(pressed.find(R"("output":{"control":"go","value":null})"), std::string::npos) << pressed;
  ASSERT_EQ(engine.tabs[0].undo.size(), 1u);
  // The events are labelled like the run that opened the panel, though this run itself changed
  // nothing and left no step.
  EXPECT_EQ(engine.tabs[0].undo.back().title, "P pan");
  ok("plugin.event", R"({"id":"pan","control":"size","value":12})");
  EXPECT_NE(sandbox->last_input.find(R"("values":{"size":12.0})"), std::string::npos) << sandbox->last_input;
  // The plugin's own failure keeps the panel; a trap drops it.
  EXPECT_EQ(error("plugin.event", R"({"id":"pan","control":"fail"})"), "P pan: said no");
  EXPECT_NE(ok("plugin.ui", "{}"), "null");
  EXPECT_EQ(error("plugin.event", R"({"id":"pan","control":"trap"})"), "P pan: the plugin crashed: unreachable");
  EXPECT_EQ(ok("plugin.ui", "{}"), "null");

  // The crash dropped the panel, so the command is run again to have one for the close button.
  ok("plugin.run", R"({"id":"pan"})");
  EXPECT_NE(ok("plugin.event", R"({"id":"pan","control":"close"})").find(R"("panel":null)"), std::string::npos);
  EXPECT_EQ(error("plugin.event", R"({"id":"pan","control":"go"})"),
            "invalid parameters for `plugin.event`: `pan` has no panel open");
  ok("plugin.run", R"({"id":"pan"})");
  EXPECT_EQ(ok("plugin.close", R"({"id":"pan"})"), R"({"closed":true})");
  // The second close finds nothing open, which is answered with false and is not an error.
  EXPECT_EQ(ok("plugin.close", R"({"id":"pan"})"), R"({"closed":false})");
  EXPECT_EQ(error("plugin.close", "{}"), "invalid parameters for `plugin.close`: `id` required");
}

// Which panel stays open and which values reach the plugin: a refused value
// is not stored, the plugin's own failure keeps the new value, a colour is
// normalised, and a run that shows no panel leaves the open one alone.
TEST_F(PluginRuns, PanelsKeepTheirPlaceTheirInstanceAndTheirCheckedValues) {
  // Shows a panel on a run unless the params contain "quiet", and never on an event. Its events
  // therefore test what the engine keeps by itself when the plugin says nothing about the panel.
  sandbox->scripts["memo"] = [](PluginHost&, const std::string& input) -> std::expected<RunOutput, PluginError> {
    const Value in = parse(input);
    RunOutput o;
    if (const Value* event = in.find("event")) {
      if (event->find("control")->as_string() == "fail")
        return std::unexpected(PluginError{PluginError::Failed{"no"}});
      return o;
    }
    if (in.find("params")->find("quiet")) return o;
    Panel p;
    for (auto [name, type] : {std::pair{"size", ParamType::Number}, {"tint", ParamType::Color},
                              {"fail", ParamType::Button}}) {
      Param param;
      param.name = param.label = name;
      param.type = type;
      // The maximum is set for the number alone; it is what turns the 25 below into 10.
      if (type == ParamType::Number) param.max = 10;
      p.controls.push_back(std::move(param));
    }
    o.panel = PanelShown{p};
    return o;
  };
  import_script(engine, manifest_json("one"), "memo");
  import_script(engine, manifest_json("two"), "memo");
  ok("plugin.run", R"({"id":"one"})");
  ok("plugin.run", R"({"id":"two"})");
  // An event keeps a panel's place: the one shown last stays "two".
  ok("plugin.event", R"({"id":"one","control":"size","value":"4"})");
  EXPECT_NE(ok("plugin.ui", "{}").find(R"("plugin":"two")"), std::string::npos);

  // The steps build on each other. "big" is refused and 4.0 stays; 25 is cut to 10.0; the colour
  // is stored in capitals; "pink" is refused and the earlier colour stays; then 3 replaces the
  // size. After each step the values are read back through plugin.ui.
  const struct {
    std::string event;
    std::string values;  // the panel's values afterwards
    bool fails;
  } steps[] = {
      {R"({"id":"one","control":"size","value":"big"})", R"({"size":4.0,"tint":"#000000"})", true},
      {R"({"id":"one","control":"size","value":25})", R"({"size":10.0,"tint":"#000000"})", false},
      {R"({"id":"one","control":"tint","value":"#ff5a5f"})", R"({"size":10.0,"tint":"#FF5A5F"})", false},
      {R"({"id":"one","control":"tint","value":"pink"})", R"({"size":10.0,"tint":"#FF5A5F"})", true},
      {R"({"id":"one","control":"size","value":3})", R"({"size":3.0,"tint":"#FF5A5F"})", false},
  };
  for (const auto& step : steps) {
    auto r = run("plugin.event", step.event);
    EXPECT_EQ(r.has_value(), !step.fails) << step.event;
    EXPECT_NE(ok("plugin.ui", R"({"id":"one"})").find(R"("values":)" + step.values), std::string::npos) << step.event;
  }
  EXPECT_NE(sandbox->last_input.find(R"("event":{"control":"size","value":3.0})"), std::string::npos);
  // The plugin's own failure keeps the panel with what was set before it.
  EXPECT_EQ(error("plugin.event", R"({"id":"one","control":"fail"})"), "P one: no");
  EXPECT_NE(ok("plugin.ui", R"({"id":"one"})").find(R"("values":{"size":3.0,"tint":"#FF5A5F"})"), std::string::npos);

  // Running the command again: a run that shows no panel leaves the open
  // one and its instance; one that shows a panel replaces both and moves
  // the panel to the end.
  const LoadedPlugin* first = engine.plugin_panels[0]->instance.get();
  ok("plugin.run", R"({"id":"one","params":{"quiet":true}})");
  ASSERT_EQ(engine.plugin_panels.size(), 2u);
  EXPECT_EQ(engine.plugin_panels[0]->instance.get(), first);
  ok("plugin.run", R"({"id":"one"})");
  ASSERT_EQ(engine.plugin_panels.size(), 2u);
  // Now at the end, behind "two", and with the default values again: a panel from a new run does
  // not take over what was set in the old one.
  EXPECT_EQ(engine.plugin_panels[1]->manifest.id, "one");
  EXPECT_NE(ok("plugin.ui", "{}").find(R"("plugin":"one")"), std::string::npos);
  EXPECT_NE(ok("plugin.ui", "{}").find(R"("values":{"size":0.0,"tint":"#000000"})"), std::string::npos);
}


// "plugin.ui" as panels open, show again, take events and close: without
// `id` (or with one that is null or no text) the panel shown last, with
// one the plugin of exactly that id, a number read as its text. An event
// whose plugin shows its panel again renews it where it was.
TEST_F(PluginRuns, ThePanelCommandFollowsTheOrderPanelsWereShownIn) {
  // Shows its panel on a run and on the event "again", the second time under another title. For
  // other events it answers without a panel, which must change neither title nor place.
  sandbox->scripts["shows"] = [](PluginHost&, const std::string& input) -> std::expected<RunOutput, PluginError> {
    RunOutput o;
    const Value in = parse(input);
    const Value* event = in.find("event");
    if (event && event->find("control")->as_string() != "again") return o;
    Panel p;
    if (event) p.title = "Again";
    // One control for each source of a starting value: text starts empty, a select takes its first
    // option, a number without a default takes its minimum, and a declared default of 4 stays 4
    // and is not turned into 4.0.
    Param field{.name = "field"};
    Param pick{.name = "pick", .label = "Pick", .type = ParamType::Select, .options = {"a", "b"}};
    Param count{.name = "n", .type = ParamType::Number, .min = 1};
    Param size{.name = "size", .type = ParamType::Number, .default_value = Value(4), .max = 9};
    Param go{.name = "go", .label = "Go", .type = ParamType::Button};
    Param again{.name = "again", .type = ParamType::Button};
    Param hint{.name = "hint", .type = ParamType::Note};
    p.controls = {field, pick, count, size, go, again, hint};
    o.panel = PanelShown{p};
    return o;
  };
  import_script(engine, manifest_json("7"), "shows");
  import_script(engine, manifest_json("b"), "shows");
  // The plugin's id, and the title when it is not the one the plugin's
  // name stands in for.
  const auto shown = [&](std::string_view args) {
    const Value v = parse(ok("plugin.ui", args));
    if (v.is_null()) return std::string("null");
    const std::string plugin(v.find("plugin")->as_string());
    const std::string_view title = v.find("title")->as_string();
    return title == "P " + plugin ? plugin : fmt::format("{} {}", plugin, title);
  };
  const std::string everything_asked[] = {"{}",         R"({"id":null})", R"({"id":[]})",  R"({"id":{}})",
                                          R"({"id":7})", R"({"id":"b"})", R"({"id":"B"})", R"({"id":" 7"})"};
  // The rows run one after another on the same engine, so each describes the state left by all the
  // steps above it. Running "7" again moves it to the end, whereas "again" sent to "b" changes its
  // title but leaves "7" as the panel shown last.
  const struct {
    std::string step;  // a command and its arguments, or "" for none
    std::vector<std::string> answers;  // plugin.ui with each of `everything_asked`
  } rows[] = {
      {"", {"null", "null", "null", "null", "null", "null", "null", "null"}},
      {R"(plugin.run {"id":"7"})", {"7", "7", "7", "7", "7", "null", "null", "null"}},
      {R"(plugin.run {"id":"b"})", {"b", "b", "b", "b", "7", "b", "null", "null"}},
      {R"(plugin.run {"id":"7"})", {"7", "7", "7", "7", "7", "b", "null", "null"}},
      {R"(plugin.event {"id":"b","control":"go"})", {"7", "7", "7", "7", "7", "b", "null", "null"}},
      {R"(plugin.event {"id":"b","control":"again"})", {"7", "7", "7", "7", "7", "b Again", "null", "null"}},
      {R"(plugin.event {"id":"7","control":"again"})", {"7 Again", "7 Again", "7 Again", "7 Again", "7 Again",
                                                         "b Again", "null", "null"}},
      {R"(plugin.close {"id":"b"})", {"7 Again", "7 Again", "7 Again", "7 Again", "7 Again", "null", "null", "null"}},
      {R"(plugin.close {"id":"7"})", {"null", "null", "null", "null", "null", "null", "null", "null"}},
  };
  for (const auto& row : rows) {
    if (!row.step.empty()) {
      // Splits at the first space, so a command id must be followed by exactly one space and then
      // its JSON arguments. The empty step of the first row is skipped and asks about an engine
      // without panels.
      const std::size_t space = row.step.find(' ');
      ok(row.step.substr(0, space), row.step.substr(space + 1));
    }
    for (std::size_t i = 0; i < std::size(everything_asked); ++i)
      EXPECT_EQ(shown(everything_asked[i]), row.answers[i]) << row.step << " then plugin.ui " << everything_asked[i];
  }
  // The panel's whole form: an empty title shows the plugin's name; only
  // the members a control has; a declared default as declared; no value for
  // a button or a note.
  ok("plugin.run", R"({"id":"7"})");
  // Both panels were closed above, so this is a newly opened one under its first title. The text
  // is compared whole, so a member that a control does not have, such as a label that was not set,
  // would show up if it were written.
  EXPECT_EQ(ok("plugin.ui", "{}"),
            R"({"command":"go","controls":[{"name":"field","type":"text"},{"label":"Pick","name":"pick",)"
            R"("options":["a","b"],"type":"select"},{"min":1.0,"name":"n","type":"number"},)"
            R"({"default":4,"max":9.0,"name":"size","type":"number"},{"label":"Go","name":"go","type":"button"},)"
            R"({"name":"again","type":"button"},{"name":"hint","type":"note"}],"plugin":"7",)"
            R"("title":"P 7","values":{"field":"","n":1.0,"pick":"a","size":4}})");
}

}  // namespace
}  // namespace sketvane::engine
