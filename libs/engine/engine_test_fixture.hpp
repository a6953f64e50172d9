/*
 * Gives the engine's tests handlers with known effects and a fixture that sends them through
 * execute_command. test_registry binds the handlers to ids once per process, and the last field of
 * an entry says whether the command counts as an edit. EngineFixture opens a document with two
 * rectangles and points engine.commands at that table, so run() looks ids up there. The handlers
 * work on the active tab, so after test.open the same ids act on the new tab.
 */
#pragma once

// A small command module and engine fixture for the engine's own tests. The
// commands live only in the test registry, never in the product one.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/dispatch.hpp"
#include "engine/engine.hpp"
#include "engine/registry.hpp"

namespace sketvane::engine::testing {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// Only an unsigned integer counts as an id; an absent key or another kind of value gives 0.
inline NodeId arg_id(const Value& args, std::string_view key = "id") {
  const Value* v = args.find(key);
  return v && v->kind() == base::json::Kind::U64 ? v->as_u64() : 0;
}

// An absent or non-numeric value reads as 0, so test.move without x puts the layer at x = 0.
inline double arg_num(const Value& args, std::string_view key) {
  const Value* v = args.find(key);
  return v ? v->number_as_f64().value_or(0) : 0;
}

// Sets a layer's x position.
inline CommandResult cmd_move(Engine& e, const Value& args) {
  auto d = active_doc_mut(e);
  if (!d) return CommandResult(std::unexpect, d.error());
  auto n = (*d)->node_mut(arg_id(args));
  if (!n) return CommandResult(std::unexpect, doc::command_error_from(n.error()));
  (*n)->transform.e = arg_num(args, "x");
  return ok_result();
}

// Renames a layer, but is not flagged as an edit.
inline CommandResult cmd_rename(Engine& e, const Value& args) {
  auto d = active_doc_mut(e);
  if (!d) return CommandResult(std::unexpect, d.error());
  auto n = (*d)->node_mut(arg_id(args));
  if (!n) return CommandResult(std::unexpect, doc::command_error_from(n.error()));
  const Value* name = args.find("name");
  (*n)->name = name && name->is_string() ? name->as_string() : "";
  return ok_result();
}

// Changes the document and the selection, then fails or throws.
inline void scribble(Engine& e) {
  // The name and the selection both change before the caller fails, so a test can check that each
  // is put back. Without an open document nothing changes and the caller still fails.
  auto d = active_doc_mut(e);
  if (!d) return;
  (*d)->name = "scribbled";
  e.active_tab()->selection.clear();
}
inline CommandResult cmd_fail(Engine& e, const Value&) {
  scribble(e);
  return std::unexpected(CommandError::failed("nope"));
}
inline CommandResult cmd_throw(Engine& e, const Value&) {
  scribble(e);
  throw std::runtime_error("boom");
}
// An int is not a std::exception, so this reaches the guard's handling of other thrown types.
inline CommandResult cmd_throw_int(Engine& e, const Value&) {
  scribble(e);
  throw 42;
}

// A missing or non-array ids clears the selection. The elements are read without a check of their
// kind, so they must be unsigned integers.
inline CommandResult cmd_select(Engine& e, const Value& args) {
  std::vector<NodeId> ids;
  if (const Value* a = args.find("ids"); a && a->is_array())
    for (const Value& v : a->as_array()) ids.push_back(v.as_u64());
  set_selection(e, std::move(ids));
  return ok_result();
}

inline CommandResult cmd_open(Engine& e, const Value&) {
  add_tab(e, open_document(doc::Document("Opened")));
  return ok_result();
}

inline CommandResult cmd_query(Engine&, const Value&) { return Value(Object{{"answer", 42}}); }

// Shows a changed document as a preview; fails when asked to.
inline CommandResult cmd_text_preview(Engine& e, const Value& args) {
  OpenDoc* t = e.active_tab();
  if (!t) return std::unexpected(CommandError::no_open_document());
  // The base is kept from the first preview only, so a second preview still returns to the
  // document from before both. It shares the handle, so make_mut below copies the document and
  // leaves the base as it was.
  if (!t->text_preview_base) t->text_preview_base = t->document;
  t->document.make_mut().name = "preview";
  // The check follows the change, so a failure leaves the previewed document in the tab. The key's
  // presence decides: fail: false fails too.
  if (args.find("fail")) return std::unexpected(CommandError::failed("preview failed"));
  return ok_result();
}

inline CommandResult cmd_batch(Engine& e, const Value& args) {
  std::vector<std::pair<std::string, Value>> steps;
  if (const Value* a = args.find("commands"); a && a->is_array()) {
    for (const Value& s : a->as_array()) {
      // A step without a command name becomes the id "", which is left to run_batch; missing
      // params become an empty object.
      const Value* c = s.find("command");
      const Value* p = s.find("params");
      steps.emplace_back(c && c->is_string() ? c->as_string() : "", p ? *p : Value(Object{}));
    }
  }
  auto r = run_batch(e, "Batch", steps);
  if (!r) return std::unexpected(r.error());
  return Value(Array(r->begin(), r->end()));
}

inline CommandResult cmd_version_preview(Engine& e, const Value&) {
  OpenDoc* t = e.active_tab();
  if (!t) return std::unexpected(CommandError::no_open_document());
  // A copy by value, so renaming it does not touch the document the tab returns to.
  doc::Document old = *t->document;
  old.name = "old version";
  enter_version_preview(*t, "v1", "Version 1", 100, DocHandle(std::move(old)));
  return ok_result();
}

// Runs the remembered edit again (only the move command here).
inline CommandResult cmd_repeat(Engine& e, const Value&) {
  // With nothing remembered this succeeds without a change. Otherwise only the arguments are used,
  // not the remembered id.
  if (!e.last_command) return ok_result();
  return cmd_move(e, e.last_command->second);
}

// Reports the name of the document it would save.
inline CommandResult cmd_save(Engine& e, const Value&) {
  // Reads the tab's document, not effective_document(), so the reported name shows whether a
  // preview was still in place when the handler ran.
  const OpenDoc* t = e.active_tab();
  if (!t) return std::unexpected(CommandError::no_open_document());
  return Value(Object{{"saved", t->document->name}});
}

// The table is built on first use and lives until the process ends, so engines can keep a pointer
// to it. file.revert shares the query handler: it changes nothing and returns 42.
inline const CommandRegistry& test_registry() {
  static const CommandRegistry r = [] {
    CommandRegistry reg;
    register_edit_commands(reg);
    reg.add({"test.move", "Move layer", "{id, x}", cmd_move, true});
    reg.add({"test.rename", "Rename layer", "{id, name}", cmd_rename, false});
    reg.add({"test.fail", "Fail", "{}", cmd_fail, true});
    reg.add({"test.throw", "Throw", "{}", cmd_throw, true});
    reg.add({"test.throwInt", "Throw int", "{}", cmd_throw_int, true});
    reg.add({"test.select", "Select", "{ids}", cmd_select, false});
    reg.add({"test.open", "Open", "{}", cmd_open, false});
    reg.add({"test.query", "Query", "{}", cmd_query, false});
    reg.add({"text.preview", "Preview text", "{fail?}", cmd_text_preview, false});
    reg.add({"command.batch", "Batch", "{commands}", cmd_batch, false});
    reg.add({"version.preview", "Preview version", "{}", cmd_version_preview, false});
    reg.add({"edit.repeat", "Repeat", "{}", cmd_repeat, true});
    reg.add({"file.revert", "Revert", "{}", cmd_query, false});
    reg.add({"file.save", "Save", "{}", cmd_save, false});
    return reg;
  }();
  return r;
}

// An engine with one document: page 1 holding two rectangles, wired to the
// test registry.
struct EngineFixture : ::testing::Test {
  Engine engine;
  NodeId a = 0;
  NodeId b = 0;

  EngineFixture() {
    doc::Document d("Doc");
    a = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "A", 0, 0, 10, 10).value();
    b = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "B", 20, 0, 10, 10).value();
    // Tests start with an empty changed, whatever the two inserts left in it.
    d.changed.clear();
    add_tab(engine, open_document(std::move(d)));
    engine.commands = &test_registry();
  }

  // The reference points into engine.tabs, so fetch it again after a command that opens a tab.
  OpenDoc& tab() { return *engine.active_tab(); }
  const doc::Document& document() { return *tab().document; }
  double x_of(NodeId id) { return document().node(id)->transform.e; }

  CommandResult run(std::string_view id, Value args = Value(Object{})) { return execute_command(engine, id, args); }
  // A failed ASSERT_TRUE returns from this helper only; the calling test goes on.
  void move(NodeId id, double x) {
    auto r = run("test.move", Value(Object{{"id", id}, {"x", Value::from_f64(x).value()}}));
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
  }
};

}  // namespace sketvane::engine::testing
