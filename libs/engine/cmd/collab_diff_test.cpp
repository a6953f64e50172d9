// "collab.diff" through the dispatcher: what a live session would send
// since the last undoable action or the last save.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "collab/document_diff.hpp"
#include "collab/wire_codec.hpp"
#include "engine/cmd/proto_test_fixture.hpp"
#include "engine/core/change_batch.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/files/deep_copy.hpp"
#include "engine/json/layer_changes.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Value;

// Runs the command by its id, as a client would, and compares its JSON text with literals and with
// an answer that expected_from rebuilds from the same parts. Every test starts from its own
// engine. The node.set edits come first because each one leaves an undo state behind, and the
// later collab.diff calls compare against those states or against the saved document.
constexpr std::string_view kSaved = R"({"against": "saved"})";

// The record encoder is handed in through the services. An engine made without it can still find
// the changes but can't give their size, which the refusal test relies on.
Engine diff_engine() {
  EngineServices services;
  services.encode_record_op = collab::encode_record_op;
  return Engine::from_document(testing::proto_document(), std::move(services));
}

// Success and failure both become one string, so a single comparison covers either outcome. `args`
// must be valid JSON, as the parse result is unwrapped here.
std::string answer(Engine& e, std::string_view id, std::string_view args) {
  const CommandResult r = execute_command(e, id, json::parse(args).value());
  return r ? json::to_string(*r) : r.error().to_string();
}

// The answer a base document gives against the tab's current one, built
// apart from the command: the operations, their count and their bytes.
std::string expected_from(const Engine& e, const doc::Document& base) {
  // The comparison runs from the base to the current document, so the operations carry the new
  // values. The base is cloned first because keyed_document works on a document of its own.
  auto diff = collab::diff_documents(collab::keyed_document(clone_document(base)), *e.active_tab()->document);
  EXPECT_TRUE(diff.has_value());
  auto bytes = encode_change_batch(diff->ops, collab::encode_record_op);
  EXPECT_TRUE(bytes.has_value());
  json::Object out;
  out.insert("changes", record_ops_to_value(diff->ops));
  out.insert("count", Value(static_cast<std::uint64_t>(diff->ops.size())));
  out.insert("bytes", Value(static_cast<std::uint64_t>(bytes->size())));
  return json::to_string(Value(std::move(out)));
}

TEST(CollabDiff, RightAfterOpeningThereIsNothingToUndoAndNothingSinceTheSave) {
  Engine e = diff_engine();
  EXPECT_EQ(answer(e, "collab.diff", "{}"), "command `collab.diff` is not available right now: nothing to undo");
  // An empty batch still takes two bytes, so a count of 0 doesn't mean a size of 0.
  EXPECT_EQ(answer(e, "collab.diff", kSaved), R"({"bytes":2,"changes":[],"count":0})");
  Engine none;
  EXPECT_EQ(answer(none, "collab.diff", "{}"), "no open document");
}

TEST(CollabDiff, TheDefaultHoldsTheLastEditAndSavedEverySinceTheSave) {
  Engine e = diff_engine();
  ASSERT_EQ(answer(e, "node.set", R"({"ids": [2], "name": "Start"})"), R"({"ok":true})");
  const std::string one_edit = answer(e, "collab.diff", "{}");
  EXPECT_EQ(one_edit, R"({"bytes":13,"changes":[{"set":{"id":2,"prop":"name","value":"Start"}}],"count":1})");
  EXPECT_EQ(one_edit, expected_from(e, *e.active_tab()->undo.back().document));

  ASSERT_EQ(answer(e, "node.set", R"({"ids": [3], "opacity": 0.5})"), R"({"ok":true})");
  const std::string last = answer(e, "collab.diff", R"({"against": "undo"})");
  EXPECT_EQ(last, expected_from(e, *e.active_tab()->undo.back().document));
  // The state before the second edit already holds the new name, so only the opacity change may
  // show up here.
  EXPECT_EQ(last.find("Start"), std::string::npos) << last;
  const std::string both = answer(e, "collab.diff", kSaved);
  EXPECT_EQ(both, expected_from(e, *e.active_tab()->saved));
  EXPECT_NE(both.find("Start"), std::string::npos) << both;
  // Since the save, the name of node 2 and the opacity of node 3 have changed: two operations.
  EXPECT_NE(both.find(R"("count":2)"), std::string::npos) << both;

  // Read-only: the tab's history is as the edits left it.
  EXPECT_EQ(e.active_tab()->undo.size(), 2u);
}

TEST(CollabDiff, RefusesWhatItCannotAnswer) {
  struct Case {
    std::string_view name, args, error;
  };
  const std::vector<Case> cases = {
      {"case matters", R"({"against": "Saved"})",
       R"(invalid parameters for `collab.diff`: `against` is "undo" or "saved", not "Saved")"},
      {"quotes and controls are escaped", R"({"against": "a\"b\n"})",
       R"(invalid parameters for `collab.diff`: `against` is "undo" or "saved", not "a\"b\n")"},
      {"a number is read as its text", R"({"against": 2})",
       R"(invalid parameters for `collab.diff`: `against` is "undo" or "saved", not "2")"},
  };
  Engine e = diff_engine();
  // With one edit made there is something to undo, so the refusals below come from the argument
  // alone.
  ASSERT_EQ(answer(e, "node.set", R"({"ids": [2], "name": "Start"})"), R"({"ok":true})");
  for (const Case& c : cases) EXPECT_EQ(answer(e, "collab.diff", c.args), c.error) << c.name;

  // Without the wire format there is no size to give.
  Engine bare = Engine::from_document(testing::proto_document());
  // Without this edit the call would stop at "nothing to undo" and not reach the encoding.
  ASSERT_EQ(answer(bare, "node.set", R"({"ids": [2], "name": "Start"})"), R"({"ok":true})");
  EXPECT_EQ(answer(bare, "collab.diff", "{}"), "can't encode: the live-session wire format is not available");
}

TEST(CollabDiff, InALiveSessionOnlySavedIsAnswered) {
  Engine e = diff_engine();
  ASSERT_EQ(answer(e, "node.set", R"({"ids": [2], "name": "Start"})"), R"({"ok":true})");
  // A bare record naming the tab is enough, since the command looks just at the tabs of the
  // session records.
  e.live.sessions[4] = LiveSession{.id = 4, .home_tab = e.active_tab()->id};
  EXPECT_EQ(answer(e, "collab.diff", "{}"),
            "command `collab.diff` is not available right now: in a live session undo is per user: compare against "
            "\"saved\"");
  EXPECT_EQ(answer(e, "collab.diff", kSaved), expected_from(e, *e.active_tab()->saved));
}

}  // namespace
}  // namespace sketvane::engine
