/*
 * Supplies test commands that run through the real dispatcher, and a ready engine to run them on.
 * A call to EngineFixture::run reaches execute_command, which finds the handler in the engine's
 * registry; most handlers that take parameters turn the JSON into an argument struct through its
 * json_describe. The handlers cover edits, failures, exceptions, previews, batches and repeats,
 * and the flags set at registration tell the dispatcher how to treat each one. The registry is
 * shared by the engines made here, while each test gets its own engine and document.
 */
#pragma once

// A small command module and engine fixture for the engine's own tests. The
// commands live only in the test registry, never in the product one; what
// the dispatcher does around them comes from their flags alone.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/json/typed.hpp"
#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::testing {

using base::json::Array;
using base::json::Object;
using base::json::Value;

struct MoveArgs {
  NodeId id = 0;
  double x = 0;
};
// Found by argument-dependent lookup through the struct named in the Tag, so it has to stay in the
// same namespace as that struct.
constexpr auto json_describe(base::json::Tag<MoveArgs>) {
  return base::json::record<MoveArgs>("MoveArgs", args::node_id("id", &MoveArgs::id),
                                      args::number("x", &MoveArgs::x));
}

struct RenameArgs {
  NodeId id = 0;
  std::string name;
};
constexpr auto json_describe(base::json::Tag<RenameArgs>) {
  return base::json::record<RenameArgs>("RenameArgs", args::node_id("id", &RenameArgs::id),
                                        args::text("name", &RenameArgs::name));
}

struct SelectArgs {
  std::vector<NodeId> ids;
};
constexpr auto json_describe(base::json::Tag<SelectArgs>) {
  return base::json::record<SelectArgs>("SelectArgs", args::ids(&SelectArgs::ids));
}

struct PreviewArgs {
  bool fail = false;
};
constexpr auto json_describe(base::json::Tag<PreviewArgs>) {
  // The field may be left out of the parameters; fail is then false.
  return base::json::record<PreviewArgs>("PreviewArgs", args::flag("fail", &PreviewArgs::fail).defaulted());
}

// Sets a layer's x position.
[[nodiscard]] inline CommandResult cmd_move(Engine& e, const Value& params) {
  auto a = read_args<MoveArgs>("test.move", e, params);
  if (!a) return std::unexpected(a.error());
  auto d = active_doc_mut(e);
  if (!d) return std::unexpected(d.error());
  auto n = (*d)->node_mut(a->id);
  // The tree reports its own error type, which has to be turned into a command error before it can
  // be returned.
  if (!n) return std::unexpected(doc::command_error_from(n.error()));
  (*n)->transform.e = a->x;
  return ok_result();
}

// Renames a layer, but is not flagged as an edit.
[[nodiscard]] inline CommandResult cmd_rename(Engine& e, const Value& params) {
  auto a = read_args<RenameArgs>("test.rename", e, params);
  if (!a) return std::unexpected(a.error());
  auto d = active_doc_mut(e);
  if (!d) return std::unexpected(d.error());
  auto n = (*d)->node_mut(a->id);
  if (!n) return std::unexpected(doc::command_error_from(n.error()));
  (*n)->name = a->name;
  return ok_result();
}

// Changes the document and the selection, then fails or throws.
inline void scribble(Engine& e) {
  auto d = active_doc_mut(e);
  if (!d) return;
  (*d)->name = "scribbled";
  // active_tab() cannot be null here, since active_doc_mut has just found a document.
  e.active_tab()->selection.clear();
}
[[nodiscard]] inline CommandResult cmd_fail(Engine& e, const Value&) {
  scribble(e);
  return std::unexpected(CommandError::failed("nope"));
}
[[nodiscard]] inline CommandResult cmd_throw(Engine& e, const Value&) {
  scribble(e);
  throw std::runtime_error("boom");
}
[[nodiscard]] inline CommandResult cmd_throw_int(Engine& e, const Value&) {
  scribble(e);
  // An int is not a std::exception, so a handler that catches only that type would let it through;
  // catch (...) is needed.
  throw 42;
}

[[nodiscard]] inline CommandResult cmd_select(Engine& e, const Value& params) {
  auto a = read_args<SelectArgs>("test.select", e, params);
  if (!a) return std::unexpected(a.error());
  set_selection(e, std::move(a->ids));
  return ok_result();
}

[[nodiscard]] inline CommandResult cmd_open(Engine& e, const Value&) {
  add_tab(e, open_document(doc::Document("Opened")));
  return ok_result();
}

[[nodiscard]] inline CommandResult cmd_query(Engine&, const Value&) { return Value(Object{{"answer", 42}}); }

// Shows a changed document as a preview; fails when asked to.
[[nodiscard]] inline CommandResult cmd_text_preview(Engine& e, const Value& params) {
  auto a = read_args<PreviewArgs>("test.textPreview", e, params);
  if (!a) return std::unexpected(a.error());
  OpenDoc* t = e.active_tab();
  if (!t) return std::unexpected(CommandError::no_open_document());
  // The base is taken before the change and only once. Taken later it would already carry the name
  // "preview", and taken on each call a second preview would make the first one its base.
  if (!t->preview.text_preview_base) t->preview.text_preview_base = t->document;
  t->document.make_mut().name = "preview";
  // The failure comes after the document was changed, so the dispatcher meets a failed preview
  // that has left something behind.
  if (a->fail) return std::unexpected(CommandError::failed("preview failed"));
  return ok_result();
}

// Reads steps such as {"command": "test.move", "params": {"id": 2, "x": 5}} and returns an array
// with the results of run_batch. The whole list is read first, so a step without a command name
// fails before any step has run. Commands that are missing or not an array give an empty batch.
[[nodiscard]] inline CommandResult cmd_batch(Engine& e, const Value& params) {
  std::vector<std::pair<std::string, Value>> steps;
  if (const Value* list = arg_value(params, "commands"); list && list->is_array()) {
    for (const Value& s : list->as_array()) {
      auto id = arg_str_required("test.batch", s, "command");
      if (!id) return std::unexpected(id.error());
      const Value* p = arg_value(s, "params");
      // A step without params gets an empty object, as run does by default.
      steps.emplace_back(std::move(*id), p ? *p : Value(Object{}));
    }
  }
  auto r = run_batch(e, "Batch", steps);
  if (!r) return std::unexpected(r.error());
  return Value(Array(r->begin(), r->end()));
}

[[nodiscard]] inline CommandResult cmd_version_preview(Engine& e, const Value&) {
  OpenDoc* t = e.active_tab();
  if (!t) return std::unexpected(CommandError::no_open_document());
  // Works on a full copy, so the new name does not reach the document that is open.
  doc::Document old = *t->document;
  old.name = "old version";
  enter_version_preview(*t, "v1", "Version 1", 100, DocHandle(std::move(old)));
  return ok_result();
}

// Runs the remembered edit again (only the move command here).
[[nodiscard]] inline CommandResult cmd_repeat(Engine& e, const Value&) {
  // With nothing to repeat the command succeeds and changes nothing.
  if (!e.last_command) return ok_result();
  return cmd_move(e, e.last_command->second);
}

// Reports the name of the document it would save.
[[nodiscard]] inline CommandResult cmd_save(Engine& e, const Value&) {
  const OpenDoc* t = e.active_tab();
  if (!t) return std::unexpected(CommandError::no_open_document());
  // The name shows which document the handler saw: "old version" if a preview was still open,
  // "Doc" if the tab had returned to the fixture's document.
  return Value(Object{{"saved", t->document->name}});
}

inline constexpr std::string_view kLeaveSessionFirst = "leave the live session before this";

// Flags that are not named keep their defaults. Designated initializers must follow the order in
// which the fields are declared.
inline void register_test_commands(CommandRegistry& r) {
  r.add({.id = "test.move",
         .label = "Move layer",
         .params_help = "{id, x}",
         .handler = cmd_move,
         .edits_document = true});
  // The handler writes to the document but the entry has no edits_document, so a test can see how
  // the dispatcher treats a change nobody announced.
  r.add({.id = "test.rename", .label = "Rename layer", .params_help = "{id, name}", .handler = cmd_rename});
  r.add(
      {.id = "test.fail", .label = "Fail", .params_help = "{}", .handler = cmd_fail, .edits_document = true});
  r.add({.id = "test.throw",
         .label = "Throw",
         .params_help = "{}",
         .handler = cmd_throw,
         .edits_document = true});
  r.add({.id = "test.throwInt",
         .label = "Throw int",
         .params_help = "{}",
         .handler = cmd_throw_int,
         .edits_document = true});
  r.add({.id = "test.select", .label = "Select", .params_help = "{ids?}", .handler = cmd_select});
  r.add({.id = "test.open", .label = "Open", .params_help = "{}", .handler = cmd_open});
  r.add({.id = "test.query", .label = "Query", .params_help = "{}", .handler = cmd_query});
  r.add({.id = "test.textPreview",
         .label = "Preview text",
         .params_help = "{fail?}",
         .handler = cmd_text_preview,
         .text_preview = true});
  r.add({.id = "test.batch", .label = "Batch", .params_help = "{commands}", .handler = cmd_batch});
  r.add({.id = "test.versionPreview",
         .label = "Preview version",
         .params_help = "{}",
         .handler = cmd_version_preview,
         .switches_version_preview = true});
  r.add({.id = "test.repeat",
         .label = "Repeat",
         .params_help = "{}",
         .handler = cmd_repeat,
         .edits_document = true,
         .repeats_last_command = true});
  // The handler only returns a fixed value, so an effect on the tab comes from the flags and not
  // from the command.
  r.add({.id = "test.revert",
         .label = "Revert",
         .params_help = "{}",
         .handler = cmd_query,
         .leaves_version_preview = true,
         .refused_while_live = kLeaveSessionFirst});
  r.add({.id = "test.save",
         .label = "Save",
         .params_help = "{}",
         .handler = cmd_save,
         .leaves_version_preview = true});
}

inline const CommandRegistry& test_registry() {
  // Built once, on first use, and kept until the program ends. Engines hold a pointer to it, so it
  // must outlive them.
  static const CommandRegistry r = [] {
    CommandRegistry reg;
    register_edit_commands(reg);
    register_test_commands(reg);
    return reg;
  }();
  return r;
}

// An engine with one document: page 1 holding two rectangles, 2 at x 0 and
// 3 at x 20, both 10 by 10, wired to the test registry.
inline Engine fixture_engine() {
  doc::Document d("Doc");
  (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "A", 0, 0, 10, 10);
  (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "B", 20, 0, 10, 10);
  // Empties the change record after the two insertions, so the tab does not open with their
  // changes pending.
  d.changed.clear();
  Engine engine;
  add_tab(engine, open_document(std::move(d)));
  engine.commands = &test_registry();
  return engine;
}

struct EngineFixture : ::testing::Test {
  Engine engine = fixture_engine();
  // These ids follow from fixture_engine: the page is 1, and the two rectangles get 2 and 3 in the
  // order they are inserted. Another insertion before them would shift both.
  NodeId a = 2;
  NodeId b = 3;

  // Rebuilds the engine with these services, keeping its tabs and state.
  void use_services(EngineServices services) {
    // The services go in through the constructor, so a new engine is built and the members
    // assigned below are moved or copied over. Others, such as prefs and last_command, start
    // afresh, so tests should set them after this call.
    Engine next(std::move(services));
    next.tabs = std::move(engine.tabs);
    next.active = engine.active;
    next.live = std::move(engine.live);
    next.commands = engine.commands;
    engine = std::move(next);
  }

  // Needs an open tab, since the pointer is not checked. It is looked up on each call and so
  // follows a change of the active tab.
  OpenDoc& tab() { return *engine.active_tab(); }
  const doc::Document& document() { return *tab().document; }
  double x_of(NodeId id) { return document().node(id)->transform.e; }

  CommandResult run(std::string_view id, Value args = Value(Object{})) {
    return execute_command(engine, id, args);
  }
  void move(NodeId id, double x) {
    auto r = run("test.move", Value(Object{{"id", id}, {"x", Value::from_f64(x).value()}}));
    // A failed ASSERT in a helper ends the helper and not the test that called it; the test is
    // marked as failed but runs on.
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
  }
};

}  // namespace sketvane::engine::testing
