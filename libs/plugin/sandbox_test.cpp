// The sandbox through its entry points: which text a bad module gets, how
// a run ends, and every host function's checks, charges and answers, each
// through a small plugin and a host that records its calls.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "plugin/fake_host_test_support.hpp"
#include "plugin/sandbox_p.hpp"
#include "plugin/wasm_test_support.hpp"

namespace sketvane::plugin {
namespace {

using testing::FakeHost;

// A module that imports all thirteen functions passes loading only if the sandbox knows each name
// and signature, so this text also pins the import table. The bodies below call the $names.
// WebAssembly text wants imports ahead of a module's own functions and memory, which is why
// plugin_text puts this block first.
constexpr std::string_view kImports = R"(
  (import "sketvane" "call" (func $call (param i32 i32 i32 i32) (result i32)))
  (import "sketvane" "selection" (func $selection (result i32)))
  (import "sketvane" "reply_len" (func $reply_len (result i32)))
  (import "sketvane" "reply_read" (func $reply_read (param i32 i32) (result i32)))
  (import "sketvane" "log" (func $log (param i32 i32)))
  (import "sketvane" "notify" (func $notify (param i32 i32)))
  (import "sketvane" "set_output" (func $set_output (param i32 i32)))
  (import "sketvane" "ui_show" (func $ui_show (param i32 i32) (result i32)))
  (import "sketvane" "widget_render" (func $widget_render (param i32 i32) (result i32)))
  (import "sketvane" "ui_close" (func $ui_close))
  (import "sketvane" "setting_get" (func $setting_get (param i32 i32) (result i32)))
  (import "sketvane" "setting_set" (func $setting_set (param i32 i32 i32 i32) (result i32)))
  (import "sketvane" "setting_delete" (func $setting_delete (param i32 i32)))
)";

// A plugin whose sketvane_run is `body`, with `data` at address 0 and a
// helper $out that makes the reply the output (via memory at 60000).
std::string plugin_text(std::string_view body, std::string_view data = "", std::string_view extra = "") {
  // The arguments fill the placeholders in order: imports, data, extra, body. Braces inside an
  // argument are not read as placeholders, so JSON can be passed unescaped. The memory is one page
  // of 65536 bytes, and $out reads at most 4096 of them from 60000, ending at 64096. Its
  // reply_read runs first and its result, the number of bytes copied, becomes set_output's length.
  // Using $out costs two host calls.
  return fmt::format(R"((module {}
  (memory (export "memory") 1)
  (data (i32.const 0) "{}")
  (func $out (call $set_output (i32.const 60000) (call $reply_read (i32.const 60000) (i32.const 4096))))
  {}
  (func (export "sketvane_run") (param $len i32) (result i32) (local $i i32) {}))
)",
                     kImports, data, extra, body);
}

// One row of the table: a plugin body with its data and input, and what must come of the run. Rows
// that leave out limits run with the defaults.
struct RunCase {
  const char* name;
  // WebAssembly text that must leave one i32, the run's status. Zero is success; another value
  // makes the run fail, with the output as its text unless that is blank.
  std::string body;
  // Goes into a WebAssembly string literal, so escapes such as \ff are decoded there and need a
  // doubled backslash in C++.
  std::string data;
  std::string input;
  // The run's output, or the failure's text.
  std::string expected;
  // The exact sequence the fake host must have recorded. It stays empty for functions the sandbox
  // answers by itself, such as set_output and reply_read.
  std::vector<std::string> host_calls;
  Limits limits = {};
};

// Starts from the default limits and applies one edit, so a table row can change a single limit
// within its initializer.
Limits small(auto edit) {
  Limits l;
  edit(l);
  return l;
}

// Several bodies turn a check into the status. The zero-byte reply_read row ends in eqz(eq(result,
// 0)), which is 0 exactly when the result was 0. The missing-setting row returns reply_len: had
// the 5-byte input stayed as the reply, the status would be 5 and the run would fail. The
// oversized-selection row compares with 34, the length of the text that replaces the selection.
// The row with too large an input has an unreachable body, so a crash text would show that plugin
// code had run.
std::vector<RunCase> run_cases() {
  // For the notification row: a, tab, b and newline come before these letters, and a length of 302
  // takes in 298 of them. Without the two control characters 300 remain, and the cut to 200 leaves
  // ab and 198 letters.
  const std::string letters(300, 'x');
  // Numbers worth tracing: the log-bytes row stops at its third line, since 4 + 4 = 8 fits into 10
  // but 12 does not, and that line never reaches the host. The host-call loop makes two calls a
  // round, so the sixth call, the set_output of round three, is the one refused. Two reads of xyz,
  // 2 bytes to address 0 and up to 9 to address 2, give xyxyz because a read starts at the reply's
  // beginning again. Address 65536 is just past the page: one byte there crashes, zero bytes do
  // not.
  return {
      {"empty run", "(i32.const 0)", "", "", "", {}},
      {"blank output and status -1", "(call $set_output (i32.const 0) (i32.const 3)) (i32.const -1)", "   ", "",
       "the plugin failed (status -1)", {}},
      {"non-blank output is the failure, untrimmed", "(call $set_output (i32.const 0) (i32.const 6)) (i32.const 5)",
       " oops ", "", " oops ", {}},
      {"set_output twice keeps the second",
       "(call $set_output (i32.const 0) (i32.const 3)) (call $set_output (i32.const 3) (i32.const 3)) (i32.const 0)",
       "onetwo", "", "two", {}},
      {"a length of -1 is read unsigned", "(call $set_output (i32.const 0) (i32.const -1)) (i32.const 0)", "", "",
       "the plugin went over a limit: a 4294967295-byte string is too long", {}},
      {"log checks the line length first", "(call $log (i32.const 0) (i32.const -1)) (i32.const 0)", "", "",
       "the plugin went over a limit: a 4294967295-byte log line is too long (limit: 8192 bytes)", {}},
      {"the input is the first reply", "(call $out) (i32.const 0)", "", "input text", "input text", {}},
      {"reply_read of 0 bytes writes nothing",
       "(drop (call $reply_read (i32.const 0) (i32.const 0))) (call $set_output (i32.const 0) (i32.const 2)) "
       "(i32.eqz (i32.eq (call $reply_read (i32.const 0) (i32.const 0)) (i32.const 0)))",
       "ab", "xyz", "ab", {}},
      {"reply_read copies the same bytes again",
       "(drop (call $reply_read (i32.const 0) (i32.const 2))) (drop (call $reply_read (i32.const 2) (i32.const 9))) "
       "(call $set_output (i32.const 0) (i32.const 5)) (i32.const 0)",
       "", "xyz", "xyxyz", {}},
      {"reply_read at the memory's end", "(drop (call $reply_read (i32.const 65536) (i32.const 1))) (i32.const 0)", "",
       "x", "the plugin crashed: out of bounds memory access", {}},
      {"an empty reply at the memory's end is fine",
       "(drop (call $reply_read (i32.const 65536) (i32.const 1))) (i32.const 0)", "", "", "", {}},
      {"call with empty params sends {}",
       "(drop (call $call (i32.const 0) (i32.const 8) (i32.const 8) (i32.const 0))) (call $out) (i32.const 0)",
       "node.set", "", "{\"ok\":true}", {"call(node.set, {})"}},
      {"call with blank params sends {}",
       "(drop (call $call (i32.const 0) (i32.const 8) (i32.const 8) (i32.const 3))) (i32.const 0)", "node.set   ", "",
       "", {"call(node.set, {})"}},
      {"call passes other params untrimmed",
       "(drop (call $call (i32.const 0) (i32.const 1) (i32.const 1) (i32.const 4))) (i32.const 0)", "a {} ", "", "",
       {"call(a,  {} )"}},
      {"a notification loses control characters and is cut to 200",
       "(call $notify (i32.const 0) (i32.const 302)) (i32.const 0)", "a\\09b\\0a" + letters, "", "",
       {"notify(ab" + std::string(198, 'x') + ")"}},
      {"a log line goes to the host and the output",
       "(call $log (i32.const 0) (i32.const 5)) (i32.const 0)", "hello", "", "", {"log(hello)"}},
      {"a log line of exactly the limit",
       "(call $log (i32.const 0) (i32.const 4)) (call $log (i32.const 0) (i32.const 5)) (i32.const 0)", "hello", "",
       "the plugin went over a limit: a 5-byte log line is too long (limit: 4 bytes)", {"log(hell)"},
       small([](Limits& l) { l.log_line_bytes = 4; })},
      {"one log line too many",
       "(loop $l (call $log (i32.const 0) (i32.const 1)) (br $l)) (i32.const 0)", "a", "",
       "the plugin went over a limit: more than 3 log lines", {"log(a)", "log(a)", "log(a)"},
       small([](Limits& l) { l.log_lines = 3; })},
      {"log bytes over the run's limit",
       "(loop $l (call $log (i32.const 0) (i32.const 4)) (br $l)) (i32.const 0)", "abcd", "",
       "the plugin went over a limit: more than 10 log bytes", {"log(abcd)", "log(abcd)"},
       small([](Limits& l) { l.log_bytes = 10; })},
      {"host call number max succeeds, the next fails",
       "(local.set $i (i32.const 0)) (loop $l (drop (call $reply_len)) "
       "(local.set $i (i32.add (local.get $i) (i32.const 1))) "
       "(call $set_output (i32.const 0) (local.get $i)) (br $l)) (i32.const 0)",
       "", "", "the plugin went over a limit: more than 5 host calls", {},
       small([](Limits& l) { l.host_calls = 5; })},
      {"a missing setting gives 1 and an empty reply",
       "(if (i32.ne (call $setting_get (i32.const 0) (i32.const 3)) (i32.const 1)) (then (return (i32.const 7)))) "
       "(call $reply_len)",
       "key", "input", "", {"setting_get(key)"}},
      {"a found setting is the reply",
       "(drop (call $setting_get (i32.const 0) (i32.const 4))) (call $out) (i32.const 0)", "seen", "", "yes",
       {"setting_get(seen)"}},
      {"a stored setting gives 0",
       "(call $setting_set (i32.const 0) (i32.const 1) (i32.const 1) (i32.const 1))", "kv", "", "",
       {"setting_set(k, v)"}},
      {"deleting a setting", "(call $setting_delete (i32.const 0) (i32.const 4)) (i32.const 0)", "seen", "", "",
       {"setting_set(seen)"}},
      {"selection returns its reply's length",
       "(local.set $i (call $selection)) (drop (call $reply_read (i32.const 0) (i32.const 100))) "
       "(call $set_output (i32.const 0) (local.get $i)) (i32.const 0)",
       "", "", "[\"1:2\"]", {"selection()"}},
      {"a selection larger than a message is replaced",
       "(i32.ne (call $selection) (i32.const 34))", "", "", "",
       {"selection()"}, small([](Limits& l) { l.message_bytes = 20; })},
      {"text that is not UTF-8", "(call $set_output (i32.const 0) (i32.const 1)) (i32.const 0)", "\\ff", "",
       "the plugin crashed: a string isn't valid UTF-8", {}},
      {"input of exactly the message limit", "(call $out) (i32.const 0)", "", "abcd", "abcd", {},
       small([](Limits& l) { l.message_bytes = 4; })},
      {"input over the message limit", "(unreachable)", "", "abcde",
       "the plugin went over a limit: the input is too large", {}, small([](Limits& l) { l.message_bytes = 4; })},
  };
}

// Gives every row its own module, plugin and host, so no row sees settings or recorded calls of
// another.
TEST(Sandbox, HostFunctionsAnswerAsTheirTableSays) {
  for (const RunCase& c : run_cases()) {
    SCOPED_TRACE(c.name);
    const auto module = testing::wat(plugin_text(c.body, c.data));
    // Limits are bound to the plugin here; run_plugin takes none. A row that fails to load ends
    // the whole test, and the rows after it are not tried.
    auto loaded = load_plugin(module, c.limits);
    ASSERT_TRUE(loaded) << loaded.error().text();
    FakeHost host;
    // Lets the fake host look into the plugin's state while it answers a request, which the stack
    // check at the end of the loop depends on. It has to be set before the run.
    host.watched = &static_cast<const SandboxPlugin&>(**loaded);
    // A message limit of 20 marks the oversized-selection row, which gets 21 bytes, one too many.
    // Another row that used 20 would get this selection as well.
    host.selection = c.limits.message_bytes == 20 ? std::string(21, 'x') : "[\"1:2\"]";
    host.settings["seen"] = "yes";
    const std::vector<std::uint8_t> input(c.input.begin(), c.input.end());
    auto run = run_plugin(**loaded, input, host);
    // Output and failure text share one column, so a row states its outcome as a single string
    // whichever way the run ends.
    EXPECT_EQ(run ? run->output : run.error().text(), c.expected);
    EXPECT_EQ(host.calls, c.host_calls);
    // Holds the sandbox to its promise that a plugin's call is suspended while the host answers.
    EXPECT_EQ(host.calls_with_plugin_on_stack, 0);
  }
}

// Runs one loaded plugin twice. Anything carried over from the first run would show in the second
// as two log lines or six host calls.
TEST(Sandbox, RunOutputCountsAndResets) {
  const auto module = testing::wat(plugin_text(
      "(call $log (i32.const 0) (i32.const 2)) (call $ui_close) (call $set_output (i32.const 0) (i32.const 2)) "
      "(i32.const 0)",
      "hi"));
  auto loaded = load_plugin(module, {});
  ASSERT_TRUE(loaded);
  FakeHost host;
  auto first = run_plugin(**loaded, {}, host);
  auto second = run_plugin(**loaded, {}, host);
  ASSERT_TRUE(first && second);
  // The three calls are log, ui_close and set_output. Those the sandbox answers alone count and
  // cost as much as log, which goes to the host.
  for (const RunOutput* out : {&*first, &*second}) {
    EXPECT_EQ(out->logs, std::vector<std::string>{"hi"});
    EXPECT_EQ(out->host_calls, 3u);
    EXPECT_TRUE(std::holds_alternative<engine::PanelClosed>(out->panel));
    EXPECT_GT(out->fuel_used, 30'000u);  // three host calls at 10,000 each
  }
  EXPECT_EQ(first->fuel_used, second->fuel_used) << "each run starts with the full budget";

  // The counterpart: a plugin that calls nothing must leave the output, logs and count empty and
  // the panel unchanged, which is a different result from a closed panel.
  const auto quiet = testing::wat(plugin_text("(i32.const 0)"));
  auto plain = load_plugin(quiet, {});
  ASSERT_TRUE(plain);
  auto out = run_plugin(**plain, {}, host);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->output, "");
  EXPECT_TRUE(out->logs.empty());
  EXPECT_EQ(out->host_calls, 0u);
  EXPECT_TRUE(std::holds_alternative<engine::PanelUnchanged>(out->panel));
}

// A call pays for the work its command did, after it is done: each layer at
// `layer_fuel` and each byte of the reply at one unit. A run that cannot pay
// ends out of fuel, however few calls it made.
TEST(Sandbox, ACallPaysForTheLayersItsCommandMadeAndItsReply) {
  const auto module = testing::wat(plugin_text(
      "(drop (call $call (i32.const 0) (i32.const 1) (i32.const 0) (i32.const 0))) (i32.const 0)", "x"));
  const struct {
    std::uint64_t layers;
    std::uint64_t fuel;
    // The last two rows enclose the budget: with the call's own cost, 98 layers fit into 1,000,000
    // units and 100 do not. These numbers rest on the default layer_fuel and have to move with it.
    bool stopped;
  } rows[] = {{0, 1'000'000'000, false}, {7, 1'000'000'000, false}, {98, 1'000'000, false}, {100, 1'000'000, true}};
  // The cost of the call alone, taken from the row with 0 layers. That row has to stay first,
  // because the later ones compare against it.
  std::uint64_t without_layers = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.layers);
    Limits limits;
    // Must be set before load_plugin, which is where the plugin receives its budget.
    limits.fuel = row.fuel;
    auto loaded = load_plugin(module, limits);
    ASSERT_TRUE(loaded);
    FakeHost host;
    host.call_layers = row.layers;
    auto run = run_plugin(**loaded, {}, host);
    // Checked before the rows part ways: even the run that cannot pay has reached the host, since
    // the layers are known and charged only after the command.
    EXPECT_EQ(host.calls, std::vector<std::string>{"call(x, {})"});
    if (row.stopped) {
      ASSERT_FALSE(run);
      EXPECT_EQ(run.error().text(), "the plugin ran out of its instruction budget (an endless loop?)");
      continue;
    }
    ASSERT_TRUE(run) << run.error().text();
    if (row.layers == 0) without_layers = run->fuel_used;
    // 10,000 for the call, 1 for the id, 11 for the reply {"ok":true}.
    EXPECT_GE(without_layers, 10'012u);
    // An exact match, so 7 layers must cost 7 times layer_fuel and nothing else. It also shows
    // that the fuel used does not depend on the size of the budget.
    EXPECT_EQ(run->fuel_used, without_layers + row.layers * limits.layer_fuel);
  }
}

// A start function runs inside load_plugin, where no host is there to answer. Requests to the
// engine must fail, while functions the sandbox answers from its own state still work.
TEST(Sandbox, StartFunctionMayUseOnlyTheSandboxsOwnHostFunctions) {
  // The refusal ends the loading, so it carries the prefix of a bad module and not that of a
  // crash.
  const auto asks_engine = testing::wat(plugin_text("(i32.const 0)", "", "(func $s (drop (call $selection))) (start $s)"));
  auto refused = load_plugin(asks_engine, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "not a valid plugin module: a host function was called outside sketvane_run");

  // The start function traps, and loading fails, unless the reply is still empty at that point. It
  // then stores the output set, which the later run must not give back.
  const auto own = testing::wat(plugin_text(
      "(call $out) (i32.const 0)", "set",
      "(func $s (if (i32.ne (call $reply_len) (i32.const 0)) (then unreachable)) "
      "(call $set_output (i32.const 0) (i32.const 3))) (start $s)"));
  auto loaded = load_plugin(own, {});
  ASSERT_TRUE(loaded) << loaded.error().text();
  FakeHost host;
  auto run = run_plugin(**loaded, {}, host);
  ASSERT_TRUE(run);
  // The run's $out copies the reply, here the empty input, so neither the input nor the start
  // function's text may appear.
  EXPECT_EQ(run->output, "");
}

// A refused record must return 1, put its reason in the reply and leave the accepted record alone.
TEST(Sandbox, PanelAndWidgetCallsKeepTheLastAcceptedRecord) {
  // A good and a refused panel at 1000 and 1100, a good and a refused
  // drawing at 1200 and 1300.
  const std::string records = R"(
    (data (i32.const 1000) "{\"title\":\" ab \"}")
    (data (i32.const 1100) "{\"title\":\"a\5cnb\"}")
    (data (i32.const 1200) "{\"root\":{\"name\":\"w\"}}")
    (data (i32.const 1300) "{\"root\":7}"))";
  // The lengths 16, 16, 21 and 10 passed in these bodies are the byte counts of the JSON texts
  // above and must change with them. In the refused panel \5c is a backslash, so the JSON holds
  // the escape \n and the title gets a real newline.
  const std::string show_good = "(drop (call $ui_show (i32.const 1000) (i32.const 16)))";
  const std::string show_bad =
      "(if (i32.ne (call $ui_show (i32.const 1100) (i32.const 16)) (i32.const 1)) (then unreachable)) (call $out)";
  const std::string draw_good =
      "(if (i32.ne (call $widget_render (i32.const 1200) (i32.const 21)) (i32.const 0)) (then unreachable))";
  const std::string draw_bad =
      "(if (i32.ne (call $widget_render (i32.const 1300) (i32.const 10)) (i32.const 1)) (then unreachable)) (call $out)";
  // Uses EXPECT because the ASSERT macros return without a value, which a lambda that returns a
  // RunOutput does not allow. The records go in as extra module text beside the data at address 0.
  auto run = [&](const std::string& body) {
    const auto module = testing::wat(plugin_text(body + " (i32.const 0)", "", records));
    auto loaded = load_plugin(module, {});
    EXPECT_TRUE(loaded) << loaded.error().text();
    FakeHost host;
    auto out = run_plugin(**loaded, {}, host);
    EXPECT_TRUE(out) << out.error().text();
    return *out;
  };
  const RunOutput refused = run(show_good + show_bad);
  ASSERT_TRUE(std::holds_alternative<engine::PanelShown>(refused.panel));
  // The accepted title was sent as " ab " and is kept trimmed, even though a refused panel came
  // after it.
  EXPECT_EQ(std::get<engine::PanelShown>(refused.panel).panel.title, "ab");
  EXPECT_EQ(refused.output, "panel: title contains control characters");
  // Tried in both orders, since the later of a show and a close decides the panel.
  EXPECT_TRUE(std::holds_alternative<engine::PanelClosed>(run(show_good + "(call $ui_close)").panel));
  EXPECT_TRUE(std::holds_alternative<engine::PanelShown>(run("(call $ui_close)" + show_good).panel));
  const RunOutput drawn = run(draw_good + draw_bad);
  ASSERT_TRUE(drawn.widget);
  EXPECT_EQ(drawn.widget->root.name, "w");
  EXPECT_TRUE(drawn.output.starts_with("widget: ")) << drawn.output;
  // Drawing a widget leaves the panel's state alone, whether the drawing was accepted or refused.
  EXPECT_TRUE(std::holds_alternative<engine::PanelUnchanged>(drawn.panel));
}

// A setting the host refuses is an answer and not a failure: setting_set gives 1, the reason
// becomes the reply and the plugin runs on. Any other result makes the body return 7, which would
// fail the run.
TEST(Sandbox, SettingRefusalIsTheReply) {
  const auto module = testing::wat(plugin_text(
      "(if (i32.ne (call $setting_set (i32.const 0) (i32.const 1) (i32.const 1) (i32.const 1)) (i32.const 1)) "
      "(then (return (i32.const 7)))) (call $out) (i32.const 0)",
      "kv"));
  auto loaded = load_plugin(module, {});
  ASSERT_TRUE(loaded);
  FakeHost host;
  host.set_refusal = "settings are full";
  auto run = run_plugin(**loaded, {}, host);
  ASSERT_TRUE(run) << run.error().text();
  EXPECT_EQ(run->output, "settings are full");
}

// Each module is wrong in a way that must give one exact text, from the binary header through the
// imports to the exports.
TEST(Sandbox, ModuleChecksRunInOrderWithTheirTexts) {
  // Valid exports for the import rows, so that the import is the one thing wrong with them. They
  // are appended after the import, as the text format requires.
  const std::string ok_exports = R"((memory (export "memory") 1)
    (func (export "sketvane_run") (param i32) (result i32) (i32.const 0)))";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> module;
    // The text without the common prefix, which the loop adds.
    std::string text;
  };
  // The row with two bad imports expects the first to be named. A global called log has a known
  // name but the wrong kind and gets the signature text, whereas a function exported as memory
  // counts as no memory at all.
  const Case cases[] = {
      {"short", {0x00, 0x61, 0x73}, "not a WebAssembly binary"},
      {"no magic", {'w', 'a', 's', 'm', 1, 0, 0, 0}, "not a WebAssembly binary"},
      {"broken", {0x00, 0x61, 0x73, 0x6D, 2, 0, 0, 0}, "unsupported binary version 2 at byte 4"},
      {"other module",
       testing::wat(R"((module (import "wasi_snapshot_preview1" "fd_write" (func (param i32 i32 i32 i32) (result i32)))
         (import "sketvane" "lgo" (func)) )" + ok_exports + ")"),
       "it imports `wasi_snapshot_preview1.fd_write`, which tallowbay UI doesn't provide (plugins get no file "
       "system, network or clock)"},
      {"unknown name", testing::wat(R"((module (import "sketvane" "clock" (func)) )" + ok_exports + ")"),
       "it imports `sketvane.clock`, which tallowbay UI doesn't provide (plugins get no file system, network or "
       "clock)"},
      // Names from the module are quoted: an escape would reach a terminal.
      {"escapes in the names",
       testing::wat(R"((module (import "\1b[2J" "x\00y" (func)) )" + ok_exports + ")"),
       "it imports `\\u001b[2J.x\\u0000y`, which tallowbay UI doesn't provide (plugins get no file system, network "
       "or clock)"},
      {"three parameters",
       testing::wat(R"((module (import "sketvane" "log" (func (param i32 i32 i32))) )" + ok_exports + ")"),
       "`sketvane.log` is imported with the wrong signature"},
      {"a global named log", testing::wat(R"((module (import "sketvane" "log" (global i32)) )" + ok_exports + ")"),
       "`sketvane.log` is imported with the wrong signature"},
      {"memory is a function",
       testing::wat(R"((module (func (export "memory"))
         (func (export "sketvane_run") (param i32) (result i32) (i32.const 0))))"),
       "it doesn't export its `memory`"},
      {"entry without parameter",
       testing::wat(R"((module (memory (export "memory") 1) (func (export "sketvane_run") (result i32) (i32.const 0))))"),
       "it doesn't export `sketvane_run(input_len: i32) -> i32`"},
      {"entry without result",
       testing::wat(R"((module (memory (export "memory") 1) (func (export "sketvane_run") (param i32))))"),
       "it doesn't export `sketvane_run(input_len: i32) -> i32`"},
  };
  // Validation and loading must refuse with the same text, so a module's verdict does not depend
  // on which of the two was asked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = validate_module(c.module, {});
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().text(), "not a valid plugin module: " + c.text);
    auto loaded = load_plugin(c.module, {});
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().text(), "not a valid plugin module: " + c.text);
  }
}

TEST(Sandbox, ModuleSizeLimitIsInclusive) {
  // A custom section pads a valid plugin to exactly the limit.
  auto module = testing::wat(R"((module (memory (export "memory") 1)
    (func (export "sketvane_run") (param i32) (result i32) (i32.const 0))))");
  Limits limits;
  // The 5 extra bytes keep the limit off a whole number of megabytes; the message still says 3 MB.
  limits.module_bytes = 3 * 1'048'576 + 5;
  // What is left for the section's content after 1 byte of id, 4 of size and 2 of name (its length
  // and one letter). The sum then comes out at exactly module_bytes.
  const std::size_t pad = limits.module_bytes - module.size() - 1 - 4 - 2;  // id, 4-byte size, name
  module.push_back(0);
  // A section's size counts what follows the size field: the 2 name bytes and the padding.
  const std::uint32_t size = static_cast<std::uint32_t>(pad + 2);
  // LEB128, 7 bits a byte with the lowest first; the high bit on the first three says that more
  // follow. Three bytes reach 2,097,151, too little for a section of about 3 MB, and four reach
  // 268,435,455.
  for (int i = 0; i < 4; ++i) module.push_back(static_cast<std::uint8_t>((size >> (7 * i)) & 0x7F) | (i < 3 ? 0x80 : 0));
  module.push_back(1);
  module.push_back('p');
  // Fills the section with zeros up to the limit. A custom section's content has no effect on the
  // module, so it stays valid.
  module.resize(limits.module_bytes, 0);
  ASSERT_TRUE(validate_module(module, limits)) << validate_module(module, limits).error().text();
  // One byte over. This byte would also start a section that has no size, so getting the size text
  // shows that the length is checked before the module is decoded.
  module.push_back(0);
  auto over = validate_module(module, limits);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), "not a valid plugin module: larger than 3 MB");
}

// Validation looks at the module alone, so a declared memory above the store limit shows up only
// when load_plugin instantiates it.
TEST(Sandbox, DeclaredMemoryOverTheLimitPassesValidationButNotLoading) {
  const auto module = testing::wat_file(testing::plugin_data("traps/memory_over_limit.wat"));
  EXPECT_TRUE(validate_module(module, {}));
  auto loaded = load_plugin(module, {});
  ASSERT_FALSE(loaded);
  // Compares the kind, because this has to be reported as running out of memory and not as an
  // invalid module.
  EXPECT_TRUE(std::holds_alternative<PluginError::OutOfMemory>(loaded.error().kind));
}

TEST(Sandbox, PluginBuiltFromCRunsWithTheHost) {
  // Bulk memory lets the compiler use memory.copy and memory.fill, so the module may contain them.
  // Allowing undefined symbols makes the linker turn the undeclared host functions into imports.
  const auto module = testing::c_module(testing::plugin_data("c/echo_plugin.c"), "-mbulk-memory", "--allow-undefined");
  auto loaded = load_plugin(module, {});
  ASSERT_TRUE(loaded) << loaded.error().text();
  FakeHost host;
  host.watched = &static_cast<const SandboxPlugin&>(**loaded);
  host.selection = "[\"3:4\"]";
  const std::string input = "hi there";
  auto run = run_plugin(**loaded, std::vector<std::uint8_t>(input.begin(), input.end()), host);
  ASSERT_TRUE(run) << run.error().text();
  // The output joins the input and the selection, so both ways of getting a reply, the initial one
  // and one from the host, have to work in compiled code.
  EXPECT_EQ(run->output, "echo: hi there [\"3:4\"]");
  EXPECT_EQ(run->logs, std::vector<std::string>{"hi there"});
  // The order matters here: the requests must reach the host in the sequence the plugin made them.
  // Its set_output does not appear, since no host is asked for that.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"log(hi there)", "selection()", "setting_set(last, hi there)"}));
  EXPECT_EQ(host.calls_with_plugin_on_stack, 0);
  EXPECT_EQ(host.settings["last"], "hi there");
}

}  // namespace
}  // namespace sketvane::plugin
