/*
 * Drives the branch commands end to end on an in-memory engine: commands go in by name with JSON
 * arguments, and the checks read both the JSON answers and the engine's own tabs. The main file
 * sits in tab 0 and holds the branch records, while an open branch is a further tab with its own
 * document. Edits land on whichever tab is active, so the order of `branch.create`, `doc.switch`
 * and the edits decides which side gets a change. The fixtures build on each other: one sets up a
 * saved file, the next adds a branch that has drifted from it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "engine/cmd/file_history_test_support.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"
#include "engine/files/files_test_support.hpp"
#include "format/branches.hpp"

namespace sketvane::engine {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

using testing::fails;
using testing::run;

// Copies the id into a string, so the arguments own their text.
Value with_id(std::string_view id) { return Value(Object{{"id", std::string(id)}}); }

// The key must be present and hold a string, as the lookup is dereferenced unchecked. Returning a
// copy lets callers pass the temporary answer of `run` directly.
std::string text_of(const Value& v, std::string_view key) { return std::string(v.find(key)->as_string()); }

// A clean file "Plan" with rectangles "A", "B" and "C" on its page.
struct Fixture {
  Engine e;
  NodeId a = 0, b = 0, c = 0;

  // The layers are added in this order, so A is the first child of the page and C the last; the
  // expected review order depends on it.
  Fixture() {
    run(e, "file.new", Value(Object{{"name", "Plan"}}));
    a = add("A");
    b = add("B");
    c = add("C");
    // Making the saved state equal to the current document lets later checks of `unsaved()` see
    // only what the test itself did.
    e.active_tab()->saved = e.active_tab()->document;
  }
  // Creates the layer on the active tab, through the same command a client would use, and returns
  // the id from the answer.
  NodeId add(std::string name) {
    Value r = run(e, "node.create", Value(Object{{"type", "rectangle"}, {"name", std::move(name)}}));
    return r.find("id")->as_u64();
  }
  // Edits the active tab, not a fixed one. The properties come in by value so that the id can be
  // added to them before they become the arguments.
  void set(NodeId id, Object props) {
    props.insert("id", Value(id));
    run(e, "node.set", Value(std::move(props)));
  }
  // Reads from the given tab whichever one is active, so both sides can be compared without
  // switching. The tab must exist; a layer that was deleted there gives null.
  const doc::Node* node(NodeId id, std::size_t tab) const { return e.tabs[tab].document->node(id); }
};

TEST(BranchCommands, Table) {
  // Each case gets a fresh engine, so no case depends on what an earlier one left behind.
  for (const auto& c : testing::load_command_cases("engine/branches.cases")) testing::run_command_case(c, Engine());
}

TEST(BranchCommands, CreateNamesOpensAndListsTheBranch) {
  Fixture f;
  Engine& e = f.e;
  // Creating a branch makes its tab the active one, hence the switch back to tab 0 before the next
  // is made.
  run(e, "branch.create");
  run(e, "doc.switch", Value(Object{{"index", 0}}));
  run(e, "branch.create", Value(Object{{"name", "Second"}}));
  run(e, "doc.switch", Value(Object{{"index", 0}}));
  Value third = run(e, "branch.create");
  // The default name counts named branches too: after an unnamed one and "Second", the third is
  // "Branch 3", not "Branch 2".
  EXPECT_EQ(text_of(third, "name"), "Branch 3");
  EXPECT_EQ(third.find("index")->as_u64(), 3u);
  EXPECT_EQ(e.active, 3u);
  EXPECT_EQ(e.active_tab()->document->name, "Branch 3");
  EXPECT_TRUE(e.tabs[0].unsaved()) << "a new branch is an unsaved change of the main file";
  // The branch's own tab starts out clean; only the file that holds the record has something to
  // save.
  EXPECT_FALSE(e.active_tab()->unsaved());

  Value list = run(e, "branch.list");
  ASSERT_EQ(list.as_array().size(), 3u);
  // The list keeps the order of creation, so entry 2 is the third branch, while its `index` is the
  // tab it is open in: 3, after the main file and two other branches.
  const Value& entry = list.as_array()[2];
  EXPECT_EQ(text_of(entry, "id"), text_of(third, "id"));
  EXPECT_EQ(text_of(entry, "state"), "active");
  EXPECT_EQ(entry.find("index")->as_u64(), 3u);

  // Ids come from the clock, one more when taken; client numbers are one
  // apart, and layers made on a branch carry its client number.
  const auto& branches = e.tabs[0].file.branches;
  // Ids are decimal text, compared as numbers because text order would put "10" before "9".
  EXPECT_LT(std::stoull(branches[0].id), std::stoull(branches[1].id));
  EXPECT_EQ(branches[1].client, branches[0].client + 1);
  EXPECT_EQ(branches[2].client, branches[1].client + 1);
  const NodeId made = f.add("On the branch");
  // The upper 32 bits of a node id are the client number, so shifting by 32 drops the part that
  // tells one client's layers apart.
  EXPECT_EQ(made >> 32, branches[2].client);
}

TEST(BranchCommands, OpenSwitchesToAnOpenTabAndArchiveClosesIt) {
  Fixture f;
  Engine& e = f.e;
  const std::string id = text_of(run(e, "branch.create", Value(Object{{"name", "Feature"}})), "id");
  run(e, "doc.switch", Value(Object{{"index", 0}}));
  // The branch is already open in tab 1, so opening it answers that index and the tab count stays
  // at 2.
  EXPECT_EQ(run(e, "branch.open", with_id(id)), Value(Object{{"index", 1}}));
  EXPECT_EQ(e.tabs.size(), 2u);

  // Without an id the command takes the branch of the active tab. Later calls name the id, since
  // that tab is gone by then.
  EXPECT_EQ(run(e, "branch.archive"), Value(Object{{"archived", true}}));
  EXPECT_EQ(e.tabs.size(), 1u);
  EXPECT_EQ(text_of(run(e, "branch.list").as_array()[0], "state"), "archived");
  EXPECT_EQ(fails(e, "branch.archive", with_id(id)),
            "command `branch.archive` is not available right now: the branch was already merged or archived");
  EXPECT_EQ(fails(e, "branch.merge", with_id(id)),
            "command `branch.merge` is not available right now: the branch was merged or archived");
  // Archived branches still open.
  EXPECT_EQ(run(e, "branch.open", with_id(id)), Value(Object{{"index", 1}}));
}

TEST(BranchCommands, BranchTabWorkIsWrittenBackBeforeEveryCommand) {
  Fixture f;
  Engine& e = f.e;
  const std::string id = text_of(run(e, "branch.create"), "id");
  // Creating the branch had already marked the records as changed. Clearing the mark means the
  // `unsaved()` check below can only pass because of the write-back.
  e.tabs[0].file.file_records_changed = false;  // as if saved with the branch
  f.set(f.a, Object{{"name", "On branch"}});
  // The rename is still only in the branch tab at this point; it takes a further command, even one
  // that just reads, to carry it into the record.
  run(e, "branch.list");
  EXPECT_TRUE(e.tabs[0].unsaved());
  EXPECT_EQ(e.tabs[0].file.branches[0].head->node(f.a)->name, "On branch");
  // The record shares the tab's document instead of holding an equal copy.
  EXPECT_TRUE(e.tabs[0].file.branches[0].head == e.tabs[1].document.shared());

  // A version saved on the branch tab goes into the branch's history.
  run(e, "file.saveVersion", Value(Object{{"name", "Branch version"}}));
  // Saving the version happens after that command's own write-back, so another command has to run
  // before the record shows it.
  run(e, "branch.list");
  ASSERT_EQ(e.tabs[0].file.branches[0].versions.size(), 1u);
  EXPECT_TRUE(e.tabs[0].file.versions.empty());

  // Closing the branch tab keeps the branch; opening it again shows the
  // design last written back, with its history.
  run(e, "file.close", Value(Object{{"index", 1}}));
  run(e, "branch.open", with_id(id));
  EXPECT_EQ(e.active_tab()->document->node(f.a)->name, "On branch");
  EXPECT_EQ(e.active_tab()->file.versions.size(), 1u);
}

TEST(BranchCommands, BranchingDuringAPreviewBranchesTheCurrentDesign) {
  Fixture f;
  Engine& e = f.e;
  // The saved version still has the layer as "A". Previewing it after the rename makes the shown
  // design differ from the current one, so a branch taken from the wrong one would read "A".
  run(e, "file.saveVersion", Value(Object{{"name", "Old"}}));
  f.set(f.a, Object{{"name", "Current"}});
  run(e, "version.preview", Value(Object{{"index", 0}}));
  run(e, "branch.create");
  EXPECT_EQ(e.active_tab()->document->node(f.a)->name, "Current");
  // The base must be the current design as well, or the rename would look like a change made on
  // the branch.
  EXPECT_EQ(e.tabs[0].file.branches[0].base->node(f.a)->name, "Current");
}

TEST(BranchCommands, BranchesAreRefusedInALiveSession) {
  Fixture f;
  // The session is put together by hand and tied to the file through the id of its home tab, so no
  // connection is needed.
  LiveSession s;
  s.id = 1;
  s.home_tab = f.e.active_tab()->id;
  f.e.live.sessions.emplace(1, s);
  EXPECT_EQ(fails(f.e, "branch.create"),
            "command `branch.create` is not available right now: branches aren't available in a live session");
}

// Branch and main file each change their own layer and the same field of a
// third one.
struct Diverged : Fixture {
  std::string id;
  Diverged() {
    // Creation leaves the branch tab active, so the next two edits go to the branch.
    id = text_of(run(e, "branch.create", Value(Object{{"name", "Feature"}})), "id");
    set(b, Object{{"x", 40}});
    set(a, Object{{"name", "A on branch"}});
    // From here the edits go to the main file, which also stays the active tab when the
    // constructor ends. Only the name of A differs on both sides; B's position and C's opacity
    // each changed on one.
    run(e, "doc.switch", Value(Object{{"index", 0}}));
    set(c, Object{{"opacity", Value::f64_or_null(0.5)}});
    set(a, Object{{"name", "A on main"}});
  }
};

TEST(BranchCommands, ReviewListsBothSidesAndTheirConflict) {
  Diverged d;
  Value review = run(d.e, "branch.review", with_id(d.id));
  EXPECT_EQ(text_of(review, "name"), "Feature");
  EXPECT_EQ(text_of(review, "state"), "active");
  // Keeps the order of the entries, so the comparisons below check the order as well as the set.
  auto ids = [](const Value& side) {
    std::vector<std::uint64_t> out;
    for (const auto& l : side.find("layers")->as_array()) out.push_back(l.find("id")->as_u64());
    return out;
  };
  // Each side lists the layers of the page from the top of the layers list
  // (the last child first), whatever order the edits came in.
  EXPECT_EQ(ids(*review.find("branch")), (std::vector<std::uint64_t>{d.b, d.a}));
  // The children are A, B, C, so from the top they read C, B, A; B was not touched on the main
  // side and drops out.
  EXPECT_EQ(ids(*review.find("main")), (std::vector<std::uint64_t>{d.c, d.a}));
  EXPECT_FALSE(review.find("main")->find("truncated")->as_bool());
  // A layer renamed on both sides goes by the name it has on each side.
  auto name_of = [](const Value& side, NodeId id) {
    for (const auto& l : side.find("layers")->as_array())
      if (l.find("id")->as_u64() == id) return text_of(l, "name");
    return std::string("(not listed)");
  };
  EXPECT_EQ(name_of(*review.find("branch"), d.a), "A on branch");
  EXPECT_EQ(name_of(*review.find("main"), d.a), "A on main");
  // A changed layer's entry says what changed, as the dev-mode comparison
  // says it.
  auto properties_of = [](const Value& side, NodeId id) {
    std::vector<std::string> out;
    for (const auto& l : side.find("layers")->as_array()) {
      if (l.find("id")->as_u64() != id || !l.find("properties")) continue;
      for (const auto& p : l.find("properties")->as_array()) out.push_back(text_of(p, "section") + ": " + text_of(p, "text"));
    }
    return out;
  };
  EXPECT_EQ(properties_of(*review.find("branch"), d.a), std::vector<std::string>{"Layer: name A \u2192 A on branch"});
  // Setting `x` to 40 is reported in the user's terms, as Left moving from 0 to 40.
  EXPECT_EQ(properties_of(*review.find("branch"), d.b), std::vector<std::string>{"Layout: Left 0 \u2192 40"});
  EXPECT_EQ(properties_of(*review.find("main"), d.c), std::vector<std::string>{"Layout: Opacity 100% \u2192 50%"});
  ASSERT_EQ(review.find("conflicts")->as_array().size(), 1u);
  const Value& conflict = review.find("conflicts")->as_array()[0];
  // The key is the layer's id, a slash and the property. The same text is used to name the
  // conflict in `resolutions`.
  EXPECT_EQ(text_of(conflict, "key"), fmt::format("{}/name", d.a));
  EXPECT_EQ(conflict.find("id")->as_u64(), d.a);
  // With different names on the two sides, the conflict itself goes by the main file's name.
  EXPECT_EQ(text_of(conflict, "name"), "A on main");
  EXPECT_EQ(text_of(conflict, "property"), "name");
  // Each side's take on the layer, read against the other side.
  EXPECT_EQ(text_of(conflict, "branch"), "A on branch");
  EXPECT_EQ(text_of(conflict, "main"), "A on main");
  // Both sides still have the layer, so the entry has no `deletedBy`.
  EXPECT_EQ(conflict.find("deletedBy"), nullptr);

  EXPECT_EQ(fails(d.e, "branch.merge", with_id(d.id)),
            fmt::format("command `branch.merge` is not available right now: resolve every conflict first (\"branch\" "
                        "or \"main\" in `resolutions`): {}/name",
                        d.a));
  EXPECT_EQ(d.e.tabs.size(), 2u) << "a refused merge changes nothing";
}

TEST(BranchCommands, ResolvedForMainTheMainFileKeepsItsValue) {
  Diverged d;
  Value resolutions(Object{{fmt::format("{}/name", d.a), "main"}});
  run(d.e, "branch.merge", Value(Object{{"id", d.id}, {"resolutions", resolutions}}));
  EXPECT_EQ(d.node(d.a, 0)->name, "A on main");
  // B changed only on the branch, so its move arrives without being named in the resolutions.
  EXPECT_EQ(d.node(d.b, 0)->transform.e, 40);
}

TEST(BranchCommands, ADeletedLayerEditedOnTheOtherSideComesBackWhenResolvedForIt) {
  Fixture f;
  Engine& e = f.e;
  const std::string id = text_of(run(e, "branch.create"), "id");
  f.set(f.b, Object{{"name", "Edited on branch"}});
  run(e, "doc.switch", Value(Object{{"index", 0}}));
  run(e, "edit.delete", Value(Object{{"ids", Array{Value(f.b)}}}));
  ASSERT_EQ(f.node(f.b, 0), nullptr);

  Value review = run(e, "branch.review", with_id(id));
  ASSERT_EQ(review.find("conflicts")->as_array().size(), 1u);
  const Value& conflict = review.find("conflicts")->as_array()[0];
  // Here the layer's existence is in dispute, so the key ends in "layer" instead of a property,
  // and each side is described by a word instead of a value.
  EXPECT_EQ(text_of(conflict, "key"), fmt::format("{}/layer", f.b));
  EXPECT_EQ(text_of(conflict, "property"), "layer");
  EXPECT_EQ(text_of(conflict, "branch"), "edited");
  EXPECT_EQ(text_of(conflict, "main"), "deleted");
  EXPECT_EQ(text_of(conflict, "deletedBy"), "main");
  // The side that deleted the layer lists it by its name in the base, the
  // side that renamed it by its new name.
  auto only_layer = [&](std::string_view side) {
    const auto layers = review.find(side)->find("layers")->as_array();
    if (layers.size() != 1) return fmt::format("{} layers", layers.size());
    return fmt::format("{} {} {}", layers[0].find("id")->as_u64(), text_of(layers[0], "change"), text_of(layers[0], "name"));
  };
  EXPECT_EQ(only_layer("main"), fmt::format("{} removed B", f.b));
  EXPECT_EQ(only_layer("branch"), fmt::format("{} changed Edited on branch", f.b));

  run(e, "branch.merge",
      Value(Object{{"id", id}, {"resolutions", Value(Object{{fmt::format("{}/layer", f.b), "branch"}})}}));
  // The layer returns under its old id, with the branch's edit and not as it was in the base.
  ASSERT_NE(f.node(f.b, 0), nullptr);
  EXPECT_EQ(f.node(f.b, 0)->name, "Edited on branch");
}

TEST(BranchCommands, UpdateFromMainBringsTheMainFileInAndStartsTheBranchHistoryOver) {
  Diverged d;
  Engine& e = d.e;
  Value resolutions(Object{{fmt::format("{}/name", d.a), "branch"}});
  // The commands below give no id and so need the branch's own tab to be active.
  run(e, "doc.switch", Value(Object{{"index", 1}}));
  // Reviews key the base once and keep it while the base stays.
  run(e, "branch.review");
  const auto keyed = e.tabs[0].file.keyed_bases.at(d.id).keyed;
  run(e, "branch.review");
  EXPECT_EQ(e.tabs[0].file.keyed_bases.at(d.id).keyed, keyed);
  Value r = run(e, "branch.updateFromMain", Value(Object{{"resolutions", resolutions}}));
  EXPECT_TRUE(r.find("updated")->as_bool());
  // Counts the conflicts that were settled by a resolution: the one on A's name.
  EXPECT_EQ(r.find("conflicts")->as_u64(), 1u);
  const OpenDoc& branch_tab = *e.active_tab();
  // The branch tab had two edits before the update; none of them can be undone afterwards.
  EXPECT_TRUE(branch_tab.undo.empty());
  EXPECT_EQ(branch_tab.document->node(d.c)->opacity, 0.5f);
  EXPECT_EQ(branch_tab.document->node(d.a)->name, "A on branch");

  Value review = run(e, "branch.review");
  EXPECT_NE(e.tabs[0].file.keyed_bases.at(d.id).keyed, keyed) << "the base moved on to the main side";
  // The main file's state is now the base, so that side has no changes left to list and nothing
  // can conflict.
  EXPECT_TRUE(review.find("main")->find("layers")->as_array().empty());
  EXPECT_TRUE(review.find("conflicts")->as_array().empty());
}

// Branch, edit both sides, review, resolve the conflict, merge; then save
// the file, open it again and find the same result.
TEST(BranchCommands, MergeScenarioSurvivesSavingAndReopening) {
  testing::TempDir dir;
  const std::string path = dir.at("plan.sketvane");
  Diverged d;
  Engine& e = d.e;
  // Keeps the document from before the merge, for the comparison after undo at the end.
  const DocHandle main_before = e.tabs[0].document;
  run(e, "doc.switch", Value(Object{{"index", 1}}));
  ASSERT_EQ(run(e, "branch.review").find("conflicts")->as_array().size(), 1u);

  Value resolutions(Object{{fmt::format("{}/name", d.a), "branch"}});
  Value merged = run(e, "branch.merge", Value(Object{{"resolutions", resolutions}}));
  EXPECT_TRUE(merged.find("merged")->as_bool());
  EXPECT_EQ(merged.find("conflicts")->as_u64(), 1u);
  EXPECT_EQ(merged.find("index")->as_u64(), 0u);
  ASSERT_EQ(e.tabs.size(), 1u) << "the branch tab closes";
  EXPECT_EQ(e.active, 0u);

  // Runs on the merging engine and again on the one that opens the saved file, holding both to the
  // same result.
  auto check = [&](const Engine& engine) {
    const OpenDoc& tab = engine.tabs[0];
    const doc::Document& doc = *tab.document;
    EXPECT_EQ(doc.node(d.a)->name, "A on branch");
    EXPECT_EQ(doc.node(d.b)->transform.e, 40);
    EXPECT_EQ(doc.node(d.c)->opacity, 0.5f);
    ASSERT_EQ(tab.file.branches.size(), 1u);
    EXPECT_EQ(tab.file.branches[0].state, format::BranchState::Merged);
    // The merge adds two versions to the empty history: an automatic one, then one named after the
    // branch.
    ASSERT_EQ(tab.file.versions.size(), 2u);
    EXPECT_EQ(tab.file.versions[0].name, "Autosave");
    EXPECT_TRUE(tab.file.versions[0].is_auto);
    EXPECT_EQ(tab.file.versions[1].name, "Merged “Feature”");
  };
  check(e);
  // Stops the test here when there is no undo step, as `back()` needs one.
  ASSERT_FALSE(e.tabs[0].undo.empty());
  EXPECT_EQ(e.tabs[0].undo.back().title, "Merge branch");

  run(e, "file.save", Value(Object{{"path", path}}));
  // A second engine knows only what the file contains, so nothing can carry over from memory.
  Engine reopened;
  run(reopened, "file.open", Value(Object{{"path", path}}));
  check(reopened);
  EXPECT_EQ(text_of(run(reopened, "branch.list").as_array()[0], "state"), "merged");
  // The merged branch can still be reviewed, but not merged again.
  Value review = run(reopened, "branch.review", with_id(d.id));
  EXPECT_EQ(text_of(review, "state"), "merged");
  EXPECT_EQ(fails(reopened, "branch.merge", with_id(d.id)),
            "command `branch.merge` is not available right now: the branch was merged or archived");

  // Undo brings the main file back as it was before the merge.
  ASSERT_TRUE(undo(e).value_or(false));
  // Asks for the very record held before the merge, which is stricter than equal content, and a
  // single undo has to reach it.
  EXPECT_TRUE(e.tabs[0].document.same_record(main_before));
}

TEST(BranchCommands, AFullHistoryOnlySkipsTheMergedVersion) {
  Fixture f;
  Engine& e = f.e;
  const std::string id = text_of(run(e, "branch.create", Value(Object{{"name", "Feature"}})), "id");
  f.set(f.b, Object{{"x", 40}});
  run(e, "doc.switch", Value(Object{{"index", 0}}));
  // The main file starts without versions, so this brings its history to exactly 100.
  for (int i = 0; i < 100; ++i) run(e, "file.saveVersion");
  run(e, "branch.merge", with_id(id));
  EXPECT_EQ(f.node(f.b, 0)->transform.e, 40);
  EXPECT_EQ(e.tabs[0].file.versions.size(), 100u);
  // The newest entry is still the last one saved by hand, so the merge neither added a version nor
  // pushed one out, although its changes did arrive.
  EXPECT_EQ(e.tabs[0].file.versions.back().name, "Version 100");
}

// The documents of all branches share one read budget of 1 GiB: a branch
// that would pass it is refused when it is made, naming the budget. (A
// branch counted at 512 MiB a document stands for a large one.)
TEST(BranchCommands, ABranchPastTheReadBudgetIsRefusedWhenMade) {
  Fixture f;
  Engine& e = f.e;
  OpenDoc& tab = *e.active_tab();
  BranchRecord big;
  big.id = "big";
  big.name = "Big";
  big.base = tab.document.shared();
  big.head = tab.document.shared();
  // Each size is paired with the document it was counted for. Base and head at 512 MiB each make
  // 1073741824 bytes, the whole budget, so even a small further branch goes past it.
  big.base_size = {big.base, format::kDocumentEntryLimit};
  big.head_size = {big.head, format::kDocumentEntryLimit};
  tab.file.branches.push_back(big);
  const std::string refused = fails(e, "branch.create", Value(Object{{"name", "Side"}}));
  EXPECT_NE(refused.find("the branches of this file would take"), std::string::npos) << refused;
  EXPECT_NE(refused.find("more than 1 GiB (1073741824 bytes), the most a file reads back of them: delete branches "
                         "first"),
            std::string::npos)
      << refused;
  // The refusal leaves no trace: just the record added by hand remains, and no tab was opened.
  EXPECT_EQ(e.active_tab()->file.branches.size(), 1u);
  EXPECT_EQ(e.tabs.size(), 1u);
}

}  // namespace
}  // namespace sketvane::engine
