/*
 * Runs commands through the dispatcher, mostly with the fixture's `run`, and checks what each one
 * leaves on its tab and engine: the document, selection, undo and redo steps, change counter,
 * command log and remembered command. Documents are compared with `same_record`, which asks for
 * the very same record, so a rollback or a query that leaves a mere equal copy does not pass. Most
 * tests share the fixture's engine and registry; some point `engine.commands` at a registry of
 * their own or install their own service hooks to single out one rule. Others put live sessions or
 * a remembered command straight into the engine before running the command under test. Error texts
 * are compared whole, so rewording one in the dispatcher means changing it here too.
 */
#include "engine/core/dispatch.hpp"

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>

#include <functional>
#include <sstream>
#include <stdexcept>

#include "base/log.hpp"

#include "engine/core/engine_test_fixture.hpp"
#include "engine/core/undo.hpp"
#include "pathops/text_measure.hpp"

namespace sketvane::engine {
namespace {

using testing::EngineFixture;
using testing::Object;
using testing::Value;

using DispatchTest = EngineFixture;

// One engine serves all the cases in turn, so anything a failed command leaves behind also shows
// up in the cases after it.
TEST_F(DispatchTest, FailuresPutTheTabBackAndReportExactTexts) {
  struct Case {
    std::string_view id;
    std::string text;
  };
  const Case cases[] = {
      {"no.such", "unknown command `no.such`"},
      {"test.fail", "nope"},
      {"test.throw",
       "internal error in `test.throw`: boom (the document was left as it was before; please report this bug)"},
      {"test.throwInt",
       "internal error in `test.throwInt`: panic (the document was left as it was before; please report this bug)"},
  };
  // A selection that is not empty is needed here, or a failure that cleared it would go unnoticed.
  set_selection(engine, {a});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const DocHandle before = tab().document;
    // A failed command must not advance the counter, unlike a successful query, which does so
    // without changing the document.
    const auto counter = tab().change_counter;
    auto r = run(c.id);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(), c.text);
    EXPECT_TRUE(tab().document.same_record(before));
    EXPECT_EQ(tab().selection, std::vector<NodeId>{a});
    EXPECT_EQ(tab().change_counter, counter);
    EXPECT_TRUE(engine.command_log.empty());
    EXPECT_FALSE(engine.last_command.has_value());
  }
}

// Arguments of the wrong shape are refused before any handler runs, so a
// command never goes ahead with defaults for arguments it could not read.
TEST_F(DispatchTest, ArgumentsThatAreNotAnObjectAreRefusedBeforeTheHandler) {
  set_selection(engine, {a});
  // One value of each JSON kind other than object and null, since null has a meaning of its own
  // and is tried at the end.
  const Value bad[] = {Value(testing::Array{Value(1)}), Value("x"), Value(3), Value(true)};
  for (const Value& args : bad) {
    const DocHandle before = tab().document;
    auto r = run("test.move", args);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(), "invalid parameters for `test.move`: arguments must be a JSON object");
    EXPECT_TRUE(tab().document.same_record(before));
    EXPECT_TRUE(engine.command_log.empty());
  }
  // Null is no arguments at all.
  EXPECT_TRUE(run("test.query", Value()).has_value());
}

// Follows one tab through an edit, a query, an undo and a rename, so each count below builds on
// the commands before it.
TEST_F(DispatchTest, EditRecordsOneStepQueryRecordsNone) {
  move(a, 5);
  EXPECT_EQ(x_of(a), 5);
  ASSERT_EQ(tab().undo.size(), 1u);
  EXPECT_EQ(tab().undo.back().title, "Move layer");
  ASSERT_TRUE(engine.last_command.has_value());
  EXPECT_EQ(engine.last_command->first, "test.move");

  const DocHandle before = tab().document;
  const auto counter = tab().change_counter;
  auto q = run("test.query");
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(*q, Value(Object{{"answer", 42}}));
  EXPECT_TRUE(tab().document.same_record(before));  // never copied
  // The counter goes up by one for a successful command even when the document stays the same
  // record, so it cannot be read as a count of document changes.
  EXPECT_EQ(tab().change_counter, counter + 1);
  // The query is logged but not remembered: the log holds both commands while `last_command` still
  // names the move.
  EXPECT_EQ(engine.last_command->first, "test.move");
  EXPECT_EQ(engine.command_log.size(), 2u);

  // A change by a command not flagged as an edit is committed but records
  // no step and leaves redo alone.
  ASSERT_TRUE(run("edit.undo").has_value());
  // The undo took the only step off the undo stack and put it on redo, which gives the rename
  // below a redo step that it could wrongly clear.
  ASSERT_EQ(tab().redo.size(), 1u);
  ASSERT_TRUE(run("test.rename", Value(Object{{"id", a}, {"name", "Z"}})).has_value());
  EXPECT_EQ(document().node(a)->name, "Z");
  EXPECT_EQ(tab().undo.size(), 0u);
  EXPECT_EQ(tab().redo.size(), 1u);
}

// The query with i = 5000 makes 5001 entries, one over `kCommandLogMax`. The oldest
// `kCommandLogTrim` entries, i = 0 to 999, then go at once, which leaves 4001 with i = 1000 at the
// front.
TEST_F(DispatchTest, CommandLogIsBoundedAndTrimmedByAThousand) {
  for (int i = 0; i < 5001; ++i) ASSERT_TRUE(run("test.query", Value(Object{{"i", i}})).has_value());
  ASSERT_EQ(engine.command_log.size(), 4001u);
  EXPECT_EQ(engine.command_log.front().second, Value(Object{{"i", 1000}}));
}

TEST(CommandLog, KeepsNoSecretsAndNoUnboundedPayloads) {
  const std::string long_text(5000, 'x');
  // Covers both ways of redacting: some values are replaced whole because of their key, while
  // addresses keep their host and path and lose only the login and the query. The ordinary name
  // must come through unchanged.
  Value args(Object{{"server", "ws://host:9/?key=s3cret"},
                    {"serverKey", "abc"},
                    {"token", "t"},
                    {"link", "sketvane://join/XYZ"},
                    {"url", "https://user:pw@example.com/a/b?x=1"},
                    {"name", "Card"},
                    {"big", Value(long_text)},
                    {"list", Value(base::json::Array(500, Value(1)))}});
  Value logged = log_arguments(args);
  EXPECT_EQ(*logged.find("server"), Value("ws://host:9/?[redacted]"));
  EXPECT_EQ(*logged.find("serverKey"), Value("[redacted]"));
  EXPECT_EQ(*logged.find("token"), Value("[redacted]"));
  EXPECT_EQ(*logged.find("link"), Value("[redacted]"));
  EXPECT_EQ(*logged.find("url"), Value("https://[redacted]@example.com/a/b?[redacted]"));
  EXPECT_EQ(*logged.find("name"), Value("Card"));
  // The 5000 characters must shrink to under 300; the exact length is left open, while the list
  // below must come out at exactly 65 elements from 500.
  EXPECT_LT(logged.find("big")->as_string().size(), 300u);
  EXPECT_EQ(logged.find("list")->as_array().size(), 65u);

  // Deeply nested input is cut, not followed.
  Value deep(Object{});
  // Each pass wraps the value in one more object, so 100 passes around the empty object give 101
  // nested objects.
  for (int i = 0; i < 100; ++i) deep = Value(Object{{"n", deep}});
  Value cut = log_arguments(deep);
  int depth = 0;
  // Counts objects along the `n` chain and stops at the first value that is not an object or has
  // no `n`, so it ends whether the cut leaves a replacement value or nothing.
  for (const Value* v = &cut; v && v->is_object(); v = v->find("n")) ++depth;
  EXPECT_LE(depth, 18);
}

// The engine keeps two records of a command with different rules: the log entry is redacted for
// reading, while `last_command` must hold the real arguments, or a repeat would run with the
// redaction text in place of the value.
TEST_F(DispatchTest, TheCommandLogRedactsButRepeatKeepsTheRealArguments) {
  ASSERT_TRUE(run("test.move", Value(Object{{"id", a}, {"x", 3}, {"key", "secret"}})).has_value());
  EXPECT_EQ(*engine.command_log.back().second.find("key"), Value("[redacted]"));
  EXPECT_EQ(*engine.last_command->second.find("key"), Value("secret"));
}

// The document's name tells the states apart: "preview" while the text preview is on, "Doc" once
// it has ended.
TEST_F(DispatchTest, TextPreviewEndsBeforeOtherCommandsButNotOnUnknownIds) {
  ASSERT_TRUE(run("test.textPreview").has_value());
  EXPECT_EQ(document().name, "preview");
  EXPECT_TRUE(engine.command_log.empty());  // the short road logs nothing

  // An unknown id has no entry to run, so it is turned away before the preview is touched.
  EXPECT_FALSE(run("no.such").has_value());
  EXPECT_EQ(document().name, "preview");

  // The preview has to end before the query runs, and ending it brings back the document from
  // before it, not the previewed one.
  ASSERT_TRUE(run("test.query").has_value());
  EXPECT_EQ(document().name, "Doc");
  EXPECT_FALSE(tab().preview.text_preview_base.has_value());

  // A failing preview ends the preview too.
  ASSERT_TRUE(run("test.textPreview").has_value());
  // The preview is started again first because the query above ended the earlier one. The failure
  // must go back to the document from before the preview, not to the previewed state that the
  // failing call started from.
  EXPECT_FALSE(run("test.textPreview", Value(Object{{"fail", true}})).has_value());
  EXPECT_EQ(document().name, "Doc");
}

TEST_F(DispatchTest, VersionPreviewRefusesEditsButMaySwitchVersions) {
  ASSERT_TRUE(run("test.versionPreview").has_value());
  ASSERT_TRUE(tab().preview.version_preview.has_value());
  // Taken while the old version is on show, so the check after the refused move proves that the
  // shown version stays in place and the preview is not left.
  const DocHandle shown = tab().document;
  auto r = run("test.move", Value(Object{{"id", a}, {"x", 7}}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(),
            "command `test.move` is not available right now: you're viewing an earlier version: restore it or go "
            "back to the current version to edit");
  EXPECT_TRUE(tab().document.same_record(shown));
  // Running the same command again with a preview already on is how a user moves from one version
  // to another, so it must get past the rule that refused the move.
  EXPECT_TRUE(run("test.versionPreview").has_value());

  // Saving leaves the preview first and saves the current document.
  auto saved = run("test.save");
  ASSERT_TRUE(saved.has_value());
  // The saved name is that of the current document, which shows that the preview was left before
  // the handler ran and not after it.
  EXPECT_EQ(*saved, Value(Object{{"saved", "Doc"}}));
  EXPECT_FALSE(tab().preview.version_preview.has_value());

  // The save ended the preview, so it is entered again to show that undo is refused under the same
  // rule as an edit.
  ASSERT_TRUE(run("test.versionPreview").has_value());
  auto u = run("edit.undo");
  ASSERT_FALSE(u.has_value());
  EXPECT_EQ(u.error().to_string(),
            "command `edit.undo` is not available right now: you're viewing an earlier version: restore it or go "
            "back to the current version to edit");
}

// Checks three outcomes for a tab in a live session: a selection is allowed to a view-only guest,
// an edit is refused, and a revert is refused with a reason of its own. With editing allowed, the
// edit goes to the sync hook and not to the local undo stack.
TEST_F(DispatchTest, LiveSessionRules) {
  LiveSession s;
  s.id = 7;
  s.kind = LiveKind::Guest;
  s.home_tab = tab().id;
  s.edit_tab = tab().id;
  s.view_only = true;
  // The map holds a copy of `s`, so later changes to the session must be made through the map, as
  // is done with `view_only` below.
  engine.live.sessions[7] = s;
  int synced = 0;
  use_services({.live = {.sync_edit = [&](Engine&, TabId, std::optional<std::string>) { ++synced; }}});

  // Selecting does not change the document, so view-only access does not stand in its way.
  EXPECT_TRUE(run("test.select", Value(Object{{"ids", base::json::Array{Value(a)}}})).has_value());
  auto r = run("test.move", Value(Object{{"id", a}, {"x", 9}}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(),
            "command `test.move` is not available right now: View only: the link you joined with lets you see this "
            "file, not change it");
  EXPECT_EQ(x_of(a), 0);

  // The session is still view-only here, yet the reason given is the live session itself and not
  // the view-only link.
  auto revert = run("test.revert");
  ASSERT_FALSE(revert.has_value());
  EXPECT_EQ(revert.error().to_string(),
            "command `test.revert` is not available right now: leave the live session before this");

  engine.live.sessions[7].view_only = false;
  move(a, 9);
  // One edit calls the hook exactly once; the refused move before it must not have been sent.
  EXPECT_EQ(synced, 1);
  EXPECT_TRUE(tab().undo.empty());
}

TEST_F(DispatchTest, RuleFailuresNameTheCommandAndUndoTheChange) {
  std::string seen_rule_id;
  EngineServices services;
  services.dispatch.library_rule = [&](const doc::Document&, const doc::Document& now,
                                       std::string_view rule_id) -> std::optional<std::string> {
    // Noted before the check, so the id is seen for commands that pass the rule as well as for
    // those it refuses.
    seen_rule_id = rule_id;
    // Node 2 is the layer `a`, and `transform.e` holds its x offset, so only a document with `a`
    // at x = 13 breaks the rule. The rule reads the document after the handler has run, which is
    // why a refusal has to undo a change already made.
    if (now.node(2) && now.node(2)->transform.e == 13) return "library components can't be edited";
    return std::nullopt;
  };
  use_services(std::move(services));
  auto r = run("test.move", Value(Object{{"id", a}, {"x", 13}}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "command `test.move` is not available right now: library components can't be edited");
  EXPECT_EQ(seen_rule_id, "test.move");
  EXPECT_EQ(x_of(a), 0);

  // A repeat is judged as the command it repeats, and reported as itself.
  move(a, 12);
  ASSERT_FALSE(run("test.move", Value(Object{{"id", a}, {"x", 13}})).has_value());
  // Plants a remembered move that breaks the rule, so that the repeat's handler succeeds and the
  // rule is what refuses it.
  engine.last_command.emplace("test.move", Value(Object{{"id", a}, {"x", 13}}));
  auto rep = run("test.repeat");
  ASSERT_FALSE(rep.has_value());
  EXPECT_EQ(seen_rule_id, "test.move");
  EXPECT_EQ(rep.error().to_string(),
            "command `test.repeat` is not available right now: library components can't be edited");
  EXPECT_EQ(x_of(a), 12);
  // The same repeat with x = 0 passes the rule, which shows that the refusal above came from the
  // arguments and not from repeating as such.
  engine.last_command.emplace("test.move", Value(Object{{"id", a}, {"x", 0}}));
  ASSERT_TRUE(run("test.repeat").has_value());
  EXPECT_EQ(engine.last_command->first, "test.move");  // a repeat is never remembered
  EXPECT_EQ(x_of(a), 0);

  // During a gesture a refused change is still undone.
  ASSERT_TRUE(begin_gesture(engine, "Drag").has_value());
  move(a, 4);
  EXPECT_FALSE(run("test.move", Value(Object{{"id", a}, {"x", 13}})).has_value());
  // The refused move returns to 4, where the gesture had brought the layer, and not to 0, where it
  // stood when the gesture began.
  EXPECT_EQ(x_of(a), 4);
}

// A failure inside a gesture must cost only the failing command: the earlier move survives, and
// finishing the gesture still records it.
TEST_F(DispatchTest, FailingCommandsDuringAGestureRollBackToTheirOwnStart) {
  ASSERT_TRUE(begin_gesture(engine, "Drag").has_value());
  move(a, 4);
  EXPECT_TRUE(tab().undo.empty());  // the gesture records its own step
  // This document exists only inside the gesture, with no undo step behind it, so it could not be
  // recovered through the undo stack.
  const DocHandle mid = tab().document;
  for (std::string_view id : {"test.fail", "test.throw"}) {
    EXPECT_FALSE(run(id).has_value());
    EXPECT_TRUE(tab().document.same_record(mid)) << id;
  }
  ASSERT_TRUE(finish_gesture(engine).has_value());
  // The move and the two failures come out as a single step, titled with the text given to
  // `begin_gesture` and not with the command's label.
  ASSERT_EQ(tab().undo.size(), 1u);
  EXPECT_EQ(tab().undo.back().title, "Drag");
  EXPECT_EQ(x_of(a), 4);
}

TEST_F(DispatchTest, BatchFailurePutsEveryTabBackAndClosesOpenedTabs) {
  // Two moves give two undo steps, so the `edit.undo` inside the batch has one to pop and the
  // rollback has something to put back.
  move(a, 1);
  move(a, 2);
  set_selection(engine, {b});
  const DocHandle before = tab().document;
  const auto undo_before = tab().undo.size();
  const auto log_before = engine.command_log.size();
  // The steps touch three different things before the failure: the first moves a step from undo to
  // redo, the second adds a tab, and the third fails and forces both to be reversed.
  Value args(Object{{"commands", base::json::Array{
                                     Value(Object{{"command", "edit.undo"}}),
                                     Value(Object{{"command", "test.open"}}),
                                     Value(Object{{"command", "test.fail"}}),
                                 }}});
  auto r = run("test.batch", args);
  ASSERT_FALSE(r.has_value());
  // The batch passes on the failing step's own error without wrapping it.
  EXPECT_EQ(r.error().to_string(), "nope");
  ASSERT_EQ(engine.tabs.size(), 1u);
  EXPECT_EQ(engine.active, 0u);
  EXPECT_TRUE(tab().document.same_record(before));
  EXPECT_EQ(tab().selection, std::vector<NodeId>{b});
  // The step that the undo inside the batch popped is back, and redo is empty again.
  EXPECT_EQ(tab().undo.size(), undo_before);
  EXPECT_TRUE(tab().redo.empty());
  // Neither the failed batch nor the steps that succeeded before the failure may leave an entry in
  // the log.
  EXPECT_EQ(engine.command_log.size(), log_before);
}

// Marks the active tab as written to disk, as a save does.
[[nodiscard]] CommandResult cmd_mark_saved(Engine& e, const Value&) {
  OpenDoc* t = e.active_tab();
  if (!t) return std::unexpected(CommandError::no_open_document());
  // `unsaved` is judged against this handle, so storing the current document marks the tab as
  // saved without writing a file.
  t->saved = t->document;
  t->path = "/tmp/saved-by-step.sketvane";
  return ok_result();
}

TEST_F(DispatchTest, AFailedBatchKeepsWhatItsStepsWroteToDisk) {
  // Static because the engine keeps only a pointer to the registry, and the fixture's engine
  // outlives the body of the test.
  static const CommandRegistry registry = [] {
    CommandRegistry r;
    r.add({.id = "test.move", .label = "Move layer", .handler = testing::cmd_move, .edits_document = true});
    r.add({.id = "test.markSaved", .label = "Save", .handler = cmd_mark_saved});
    r.add({.id = "test.fail", .label = "Fail", .handler = testing::cmd_fail, .edits_document = true});
    r.add({.id = "test.batch", .label = "Batch", .handler = testing::cmd_batch});
    return r;
  }();
  engine.commands = &registry;
  // The tab has to start out saved, or finding it unsaved at the end would prove nothing about the
  // rollback.
  ASSERT_FALSE(tab().unsaved());
  const DocHandle before = tab().document;
  // The move takes `a` to x = 5, the second step marks that document as saved, and the failure
  // puts the document back to x = 0. The saved mark and the path must stay out of the rollback,
  // because they describe what is on disk.
  Value args(Object{{"commands", base::json::Array{
                                     Value(Object{{"command", "test.move"}, {"params", Value(Object{{"id", a}, {"x", 5}})}}),
                                     Value(Object{{"command", "test.markSaved"}}),
                                     Value(Object{{"command", "test.fail"}}),
                                 }}});
  ASSERT_FALSE(run("test.batch", args).has_value());
  EXPECT_TRUE(tab().document.same_record(before));
  EXPECT_EQ(x_of(a), 0);
  // The file now holds the moved layer, so the restored document is unsaved
  // and still belongs to the file the step wrote.
  EXPECT_TRUE(tab().unsaved());
  EXPECT_EQ(tab().path, "/tmp/saved-by-step.sketvane");
}

// The steps of a batch still work on the undo stack one by one while it runs, yet afterwards only
// one step remains for the whole of it.
TEST_F(DispatchTest, BatchSuccessIsOneStepPerChangedTab) {
  move(a, 1);
  // The first step moves `a` from 1 to 2, the second undoes just that and brings it back to 1, and
  // the third moves `b` from 20 to 3. The net change is `b` alone, and the undo must not reach the
  // move made before the batch.
  Value args(Object{{"commands", base::json::Array{
                                     Value(Object{{"command", "test.move"}, {"params", Value(Object{{"id", a}, {"x", 2}})}}),
                                     Value(Object{{"command", "edit.undo"}}),
                                     Value(Object{{"command", "test.move"}, {"params", Value(Object{{"id", b}, {"x", 3}})}}),
                                 }}});
  auto r = run("test.batch", args);
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(r->as_array().size(), 3u);
  // One step from the move before the batch and one for the batch itself, which carries the
  // batch's label and not that of any step in it.
  ASSERT_EQ(tab().undo.size(), 2u);
  EXPECT_EQ(tab().undo[0].title, "Move layer");
  EXPECT_EQ(tab().undo[1].title, "Batch");
  // The limit is part of what `TabSnapshot` records, so it is checked once the batch is over as
  // well.
  EXPECT_EQ(tab().undo_limit, 1000u);

  ASSERT_TRUE(run("edit.undo").has_value());
  // One undo takes back the whole batch: `b` returns to 20, while `a` stays at 1 from the step
  // before it.
  EXPECT_EQ(x_of(a), 1);
  EXPECT_EQ(x_of(b), 20);
}

// Replays the remembered command through the dispatcher, handing it the
// remembered id and arguments themselves, as a repeat command may.
[[nodiscard]] CommandResult cmd_replay(Engine& e, const Value&) {
  if (!e.last_command) return ok_result();
  // The id and arguments are references into `last_command`, which the inner call replaces when it
  // succeeds. The dispatcher must therefore not read them after that point unless it has taken
  // copies.
  return execute_command(e, e.last_command->first, e.last_command->second);
}

TEST_F(DispatchTest, ReplayingTheRememberedCommandInPlaceIsSafe) {
  static const CommandRegistry registry = [] {
    CommandRegistry r;
    r.add({.id = "test.move", .label = "Move layer", .handler = testing::cmd_move, .edits_document = true});
    r.add({.id = "test.replay", .label = "Replay", .handler = cmd_replay});
    return r;
  }();
  engine.commands = &registry;
  // Arguments large enough to live on the heap, so that a stale reference
  // to the remembered ones would be caught.
  const std::string padding(200, 'p');
  ASSERT_TRUE(run("test.move", Value(Object{{"id", a}, {"x", 7}, {"padding", padding}})).has_value());
  ASSERT_TRUE(run("test.move", Value(Object{{"id", b}, {"x", 3}})).has_value());
  ASSERT_TRUE(run("test.replay").has_value());
  EXPECT_EQ(x_of(b), 3);
  ASSERT_TRUE(engine.last_command.has_value());
  EXPECT_EQ(engine.last_command->first, "test.move");
  EXPECT_EQ(engine.last_command->second, Value(Object{{"id", b}, {"x", 3}}));
  // The two moves come first, then the replay adds two entries. The inner move is logged before
  // the replay because the outer command is logged only after its handler returns.
  ASSERT_EQ(engine.command_log.size(), 4u);
  EXPECT_EQ(engine.command_log[2].first, "test.move");
  EXPECT_EQ(engine.command_log[3].first, "test.replay");
}

TEST(Guard, PassesResultsThroughAndTurnsThrowsIntoInternal) {
  auto ok = call_handler_guarded("x", [] { return CommandResult(ok_result()); });
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, Value(Object{{"ok", true}}));
  // The message is the payload when it is a text, else "panic"; each
  // caught throw leaves one error line under the guard's target.
  struct Case {
    const char* what;
    std::function<CommandResult()> call;
    std::string message;
  };
  // One case for each kind of payload: an owned string, a string literal, an exception whose
  // `what` gives the message, and a number that has no text to offer.
  const Case cases[] = {
      {"owned text", []() -> CommandResult { throw std::string("owned text"); }, "owned text"},
      {"static text", []() -> CommandResult { throw "static text"; }, "static text"},
      {"exception", []() -> CommandResult { throw std::runtime_error("bad state"); }, "bad state"},
      {"anything else", []() -> CommandResult { throw 42; }, "panic"},
  };
  for (const Case& c : cases) {
    // A fresh stream for each case, so that comparing its whole content also proves that exactly
    // one line was logged.
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    // Level, logger name and message only: with no time in the pattern, the line can be compared
    // exactly.
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%l %n: %v"));
    base::detail::init_logging_with_sink("warn", sink);
    auto r = call_handler_guarded("x", c.call);
    // Normal logging is put back before the first assertion. The sink refers to `out`, which dies
    // at the end of this pass, and a failing `ASSERT` would leave the test with the sink still in
    // use.
    base::init_logging();
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error().to_string(), "internal error in `x`: " + c.message +
                                         " (the document was left as it was before; please report this bug)")
        << c.what;
    EXPECT_EQ(out.str(), "error sketvane_engine::guard: command `x` panicked: " + c.message + "\n") << c.what;
  }
}

TEST(Dispatch, WithoutADocumentCommandsStillRunAndCountTheNewTab) {
  Engine e;
  e.commands = &testing::test_registry();
  auto r = execute_command(e, "test.open", Value(Object{}));
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(e.tabs.size(), 1u);
  // The command started with no tab at all, so the counter belongs to the tab that the handler
  // opened.
  EXPECT_EQ(e.tabs[0].change_counter, 2u);
  auto m = execute_command(e, "edit.undo", Value(Object{}));
  ASSERT_TRUE(m.has_value());
  // With a document open, an empty undo stack is a normal answer and not an error; the engine
  // without tabs below gets the error.
  EXPECT_EQ(*m, Value(Object{{"undone", false}}));
  Engine none;
  none.commands = &testing::test_registry();
  auto n = execute_command(none, "edit.undo", Value(Object{}));
  ASSERT_FALSE(n.has_value());
  EXPECT_EQ(n.error().to_string(), "no open document");
}

// Each engine has its own services: hooks given to one are never seen by
// another, however their commands interleave.
TEST(EngineServicesTest, TwoEnginesKeepTheirOwnHooks) {
  auto make = [](double size, bool refuse) {
    EngineServices s;
    s.commit.measure.auto_size = [size](const doc::Document&, NodeId id) -> std::optional<pathops::TextSize> {
      // Only node 2 is given a measured size; returning nothing for the other nodes keeps them out
      // of the comparison.
      if (id != 2) return std::nullopt;
      return pathops::TextSize{size, size};
    };
    if (refuse)
      s.dispatch.library_rule = [](const doc::Document&, const doc::Document&,
                                   std::string_view) -> std::optional<std::string> { return "refused here"; };
    // Services are handed over when an engine is constructed, so the fixture's tabs and registry
    // are moved into an engine built with the hooks.
    Engine e = testing::fixture_engine();
    Engine built(std::move(s));
    built.tabs = std::move(e.tabs);
    built.commands = e.commands;
    return built;
  };
  Engine sized = make(11, false);
  Engine other = make(22, false);
  Engine strict = make(33, true);
  const Value move(Object{{"id", 2}, {"x", 4}});
  // The second round runs each engine again after the others have used their hooks, so a hook that
  // leaked between them would show in the widths.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(execute_command(sized, "test.move", move).has_value());
    ASSERT_TRUE(execute_command(other, "test.move", move).has_value());
    auto refused = execute_command(strict, "test.move", move);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().to_string(), "command `test.move` is not available right now: refused here");
  }
  EXPECT_EQ(sized.active_tab()->document->node(2)->width, 11);
  EXPECT_EQ(other.active_tab()->document->node(2)->width, 22);
  // The width is still 10 and not the 33 its hook would give: refusing the move also drops the
  // size measured for it.
  EXPECT_EQ(strict.active_tab()->document->node(2)->width, 10);
  // A moved engine keeps its services.
  Engine moved = std::move(sized);
  ASSERT_TRUE(execute_command(moved, "test.move", Value(Object{{"id", 2}, {"x", 1}})).has_value());
  EXPECT_EQ(moved.active_tab()->document->node(2)->width, 11);
}

// What the dispatcher does around a command comes from the entry's flags,
// never from its id: an entry named like a special command but without the
// flags is an ordinary command, and flagged entries behave alike whatever
// their names.
TEST_F(DispatchTest, SpecialHandlingFollowsFlagsNotIds) {
  // These entries reuse the fixture's handlers under ids that sound special, but the only flag set
  // is `edits_document`, on the move and the repeat. Any special treatment seen below would have
  // to come from the id.
  static const CommandRegistry plain = [] {
    CommandRegistry r;
    r.add({.id = "test.move", .label = "Move layer", .handler = testing::cmd_move, .edits_document = true});
    r.add({.id = "file.revert", .label = "Revert", .handler = testing::cmd_query});
    r.add({.id = "text.preview", .label = "Preview", .handler = testing::cmd_text_preview});
    r.add({.id = "edit.repeat", .label = "Repeat", .handler = testing::cmd_repeat, .edits_document = true});
    r.add({.id = "file.save", .label = "Save", .handler = testing::cmd_save});
    r.add({.id = "version.preview", .label = "Preview version", .handler = testing::cmd_version_preview});
    return r;
  }();
  engine.commands = &plain;

  // Not refused in a live session.
  LiveSession s;
  s.id = 1;
  s.kind = LiveKind::Hosting;
  s.home_tab = tab().id;
  s.edit_tab = tab().id;
  engine.live.sessions[1] = s;
  EXPECT_TRUE(run("file.revert").has_value());
  // The session must go before the next part, or the commands below would be judged by the live
  // session rules.
  engine.live.sessions.clear();

  // A preview through an unflagged entry is an ordinary, logged command.
  const auto logged = engine.command_log.size();
  ASSERT_TRUE(run("text.preview").has_value());
  EXPECT_EQ(engine.command_log.size(), logged + 1);

  // An unflagged repeat is remembered as the command to repeat.
  move(a, 3);
  ASSERT_TRUE(run("edit.repeat").has_value());
  EXPECT_EQ(engine.last_command->first, "edit.repeat");

  // An unflagged save does not leave a version preview, and an unflagged
  // version switch is refused like any other change.
  doc::Document old = document();
  old.name = "old";
  enter_version_preview(tab(), "v0", "Version 0", 1, DocHandle(std::move(old)));
  const DocHandle shown = tab().document;
  EXPECT_FALSE(run("version.preview").has_value());
  EXPECT_TRUE(tab().document.same_record(shown));
  auto saved = run("file.save");
  ASSERT_TRUE(saved.has_value());
  // The opposite of the flagged save: it gets the version on show, named "old", because the
  // preview was not left for it.
  EXPECT_EQ(*saved, Value(Object{{"saved", "old"}}));
  EXPECT_TRUE(tab().preview.version_preview.has_value());
}

TEST_F(DispatchTest, ALiveTabWithoutTheLiveLayerSaysSo) {
  LiveSession s;
  s.id = 4;
  s.kind = LiveKind::Guest;
  s.home_tab = tab().id;
  s.edit_tab = tab().id;
  // No sync hook is installed in this test, so the tab counts as live while nothing is there to
  // carry its edits.
  engine.live.sessions[4] = s;
  move(a, 6);  // committed, not recorded locally, and logged as not synced
  EXPECT_EQ(x_of(a), 6);
  EXPECT_TRUE(tab().undo.empty());
  // An undo on a live tab is not answered from the local stack. That stack is empty here and would
  // give a plain "nothing undone", so the error shows that the undo was meant for the live
  // session.
  auto u = run("edit.undo");
  ASSERT_FALSE(u.has_value());
  EXPECT_EQ(
      u.error().to_string(),
      "command `edit.undo` is not available right now: live sessions are not available in this program");
}

}  // namespace
}  // namespace sketvane::engine
