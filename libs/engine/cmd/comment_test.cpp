/*
 * Runs the comment commands against one small fixed document and compares what comes back as text:
 * replies, error sentences, pin positions and undo counts. Documents are built first, with threads
 * planted straight into them where a test needs a state the commands would not produce, then moved
 * into an engine with one tab and a counting clock, and from there driven by command name and JSON
 * arguments. Two tests go below the engine and call the re-anchoring step on plain document
 * copies. Node ids are written as literal numbers in the JSON, so the tables depend on the order
 * in which the fixture inserts its layers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/view_cmd_test_support.hpp"
#include "engine/comments/comments.hpp"
#include "engine/core/comment_install.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/view_math.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {
namespace {

using base::json::Value;
using doc::NodeId;
using doc::NodeType;
using testing::answer;

// Page 1 (id 1):
//   2  frame "Top"      (0, 0) 200 × 200
//   3    frame "Inner"  (50, 50) 100 × 100 inside Top
//   4      rectangle "Leaf" (10, 10) 20 × 20 inside Inner: page (60, 60)
//   5    frame "Flat"   (150, 0) 40 × 40 inside Top, scaled to zero width
//   6      rectangle "Dot" (10, 10) 5 × 5 inside Flat
//   7  rectangle "Loose" (300, 0) 10 × 10
//   8  group "G" (400, 0) holding 9 frame "Deep" (400, 0) 50 × 50
// Page 10 "Two": empty.
// The clock reads 1000 and then one second more at every reading.
struct Pins {
  // One field for each layer in the order of insertion, then the second page; the initializer
  // below relies on that order.
  NodeId top, inner, leaf, flat, dot, loose, group, deep, page2;
};
// Ids follow insertion order because page 1 takes id 1 and each insert takes the next number. The
// JSON strings in the tables repeat these numbers by hand, so inserting another layer anywhere but
// at the end shifts them and breaks the tables too.
constexpr Pins kIds{2, 3, 4, 5, 6, 7, 8, 9, 10};

// Builds the tree shown above and checks each id as it goes, so a change in numbering shows up
// here before it confuses the tests. Coordinates are relative to the parent: Leaf at (10, 10) in
// Inner at (50, 50) lies at page (60, 60), and Deep at (0, 0) in G lies at (400, 0).
doc::Document pins_document() {
  doc::Document d("Pins");
  auto add = [&](NodeId parent, NodeType type, std::string_view name, double x, double y, double w, double h) {
    // A failed insert becomes id 0, which matches no entry of kIds, so the comparison fails with a
    // message instead of an empty optional being read.
    auto id = doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), name, x, y, w, h);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  };
  EXPECT_EQ(add(1, NodeType::Frame, "Top", 0, 0, 200, 200), kIds.top);
  EXPECT_EQ(add(kIds.top, NodeType::Frame, "Inner", 50, 50, 100, 100), kIds.inner);
  EXPECT_EQ(add(kIds.inner, NodeType::Rectangle, "Leaf", 10, 10, 20, 20), kIds.leaf);
  EXPECT_EQ(add(kIds.top, NodeType::Frame, "Flat", 150, 0, 40, 40), kIds.flat);
  EXPECT_EQ(add(kIds.flat, NodeType::Rectangle, "Dot", 10, 10, 5, 5), kIds.dot);
  EXPECT_EQ(add(1, NodeType::Rectangle, "Loose", 300, 0, 10, 10), kIds.loose);
  EXPECT_EQ(add(1, NodeType::Group, "G", 400, 0, 50, 50), kIds.group);
  EXPECT_EQ(add(kIds.group, NodeType::Frame, "Deep", 0, 0, 50, 50), kIds.deep);
  EXPECT_EQ(doc::add_page(d, "Two").value_or(0), kIds.page2);
  // With `a` at zero each point inside Flat lands on page x = 150 whatever its local x, so the way
  // back from page to layer coordinates does not exist. The tests of uninvertible layers depend on
  // this line.
  d.get_node_mut(kIds.flat)->transform.a = 0;
  // Empties what the inserts and the transform edit above left in `changed`, so a test starts from
  // a document with nothing noted there.
  d.changed.clear();
  return d;
}

// Takes the document by value and moves it into the tab, so a caller can prepare its own threads
// first; without an argument the tab gets a fresh fixture. The view is set last because it needs
// the tab that add_tab made active.
Engine pins_engine(doc::Document d = pins_document()) {
  EngineServices services;
  // The counter is shared, not captured by value, because a std::function may be copied and its
  // copies must go on counting together.
  auto clock = std::make_shared<std::uint64_t>(1000);
  // The reading is in milliseconds: the first gives 1000000, which is second 1000, and the next
  // 1001000. No two readings are equal, so threads made by commands have a definite date order.
  services.unix_now_ms = [clock] { return 1000 * (*clock)++; };
  Engine engine(std::move(services));
  add_tab(engine, open_document(std::move(d)));
  testing::set_test_view(*engine.active_tab());
  return engine;
}

// Replies and errors both come back as plain text. Tests therefore compare whole error sentences,
// or look for the word "invalid" where they just need to know that a command was accepted.
std::string run(Engine& e, std::string_view id, std::string_view args = "{}") { return answer(e, id, args); }

// Each listed thread of every page as "id@page:(x,y)>anchor".
std::string pins(Engine& e) {
  // Threads appear in the order they are stored, not in the sorted order of comment.list. The
  // position is worked out through the anchor, so a thread stored at (5, 5) on Leaf prints as
  // (65,65). An anchor that names no existing layer is printed all the same.
  std::string out;
  const doc::Document& d = *e.active_tab()->document;
  for (const doc::Comment& c : d.comments) {
    const auto p = doc::comment_position(c, d);
    if (!out.empty()) out += " ";
    out += fmt::format("{}@{}:({:g},{:g})", c.id, c.page, p.x, p.y);
    if (c.anchor) out += fmt::format(">{}", *c.anchor);
  }
  return out;
}

// Tests compare this count before and after a command, to tell one recorded step from none or
// several.
std::size_t undo_steps(const Engine& e) { return e.active_tab()->undo.size(); }

// A thread as a file or a peer could hold it, bypassing the commands.
doc::Comment stored_thread(std::uint64_t id, NodeId page, double x, double y, std::optional<NodeId> anchor) {
  // With an anchor, x and y are in that layer's own space; without one they are page coordinates.
  // `created` is the same for each stored thread, so sorting them by date falls back to the id,
  // and no list of readers is set unless a test adds it.
  doc::Comment c{.id = id, .page = page, .x = x, .y = y, .anchor = anchor};
  c.message = doc::Message{.author = "Ann", .text = "stored", .created = 5};
  return c;
}

// Every way a pinned layer can change, through the real dispatcher: the
// pin's page position before and after, and undo giving the pin back.
TEST(CommentPins, ReanchoringFollowsEveryEdit) {
  // `before` and `after` are in the format of pins(), so one string checks thread id, page,
  // position and anchor together.
  struct Row {
    std::string_view name;
    std::string_view add;       // the comment.add arguments
    std::string_view command;   // the edit
    std::string_view args;
    std::string_view before, after;
  };
  // The add arguments give page coordinates: (65, 65) on Leaf is an offset of (5, 5). Moving Leaf
  // by (10, 5) carries the pin to (75, 70) with the offset unchanged, while deleting Leaf keeps
  // the pin at (65, 65) and hands it to Inner. When the top frame goes, no layer is left to take
  // the pin and it stays as a loose point on the page.
  const Row rows[] = {
      {"move within the page", R"({"x": 65, "y": 65, "text": "a", "anchor": 4})", "transform.move",
       R"({"ids": [4], "dx": 10, "dy": 5})", "1@1:(65,65)>4", "1@1:(75,70)>4"},
      {"move to another page", R"({"x": 65, "y": 65, "text": "a", "anchor": 4})", "object.moveToPage",
       R"({"ids": [4], "page": 10})", "1@1:(65,65)>4", "1@10:(65,65)>4"},
      {"delete the anchor, the parent stays", R"({"x": 65, "y": 65, "text": "a", "anchor": 4})", "edit.delete",
       R"({"ids": [4]})", "1@1:(65,65)>4", "1@1:(65,65)>3"},
      // Each step of a batch is committed on its own: the frame takes the
      // pin to page 2 first, and the deleted layer's parent, now there too,
      // takes it over.
      {"delete the anchor while its parent moves page in one batch",
       R"({"x": 65, "y": 65, "text": "a", "anchor": 4})", "command.batch",
       R"({"commands": [{"command": "object.moveToPage", "params": {"ids": [3], "page": 10}},
                        {"command": "edit.delete", "params": {"ids": [4]}}]})",
       "1@1:(65,65)>4", "1@10:(65,65)>3"},
      {"delete the whole top-level frame", R"({"x": 65, "y": 65, "text": "a", "anchor": 4})", "edit.delete",
       R"({"ids": [2]})", "1@1:(65,65)>4", "1@1:(65,65)"},
      {"an unanchored thread stays", R"({"x": 65, "y": 65, "text": "a"})", "transform.move",
       R"({"ids": [2], "dx": 10, "dy": 5})", "1@1:(65,65)", "1@1:(65,65)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new engine for each row makes the thread id 1 again, which the expected strings rely on.
    Engine e = pins_engine();
    ASSERT_EQ(run(e, "comment.add", row.add), R"({"id":1,"link":"sketvane://comment/1"})");
    EXPECT_EQ(pins(e), row.before);
    // Counted after comment.add, which is a step of its own, so the difference below belongs to
    // the edit alone.
    const std::size_t steps = undo_steps(e);
    const std::string result = run(e, row.command, row.args);
    ASSERT_EQ(result.find("invalid"), std::string::npos) << result;
    EXPECT_EQ(pins(e), row.after);
    // The edit and the pin's new anchor must land in the same step. Were the re-anchoring recorded
    // separately, this would be two, and the single undo below would bring back one without the
    // other. The batch row counts as one step as well.
    EXPECT_EQ(undo_steps(e), steps + 1);
    ASSERT_EQ(run(e, "edit.undo"), R"({"undone":true})");
    EXPECT_EQ(pins(e), row.before);
  }
}

// Layer 999 does not exist before the edit either, so the edit did not delete it. Re-anchoring
// acts on anchors that vanish between the two documents; this one has no former parent to pass the
// pin to, so the thread keeps its anchor, and its stored (12, 34) reads as a page point.
TEST(CommentPins, AnAnchorAlreadyMissingIsLeftAlone) {
  doc::Document d = pins_document();
  d.comments.mut().push_back(stored_thread(7, 1, 12, 34, NodeId{999}));
  Engine e = pins_engine(std::move(d));
  run(e, "transform.move", R"({"ids": [2], "dx": 10, "dy": 5})");
  EXPECT_EQ(pins(e), "7@1:(12,34)>999");
}

// The version is saved before the rectangle and the thread exist. Restoring it removes the
// rectangle but not the thread, so threads are carried over from the current document and then
// fitted to the older tree, instead of being rolled back with it.
TEST(CommentPins, VersionRestoreRefitsThreadsToTheRestoredTree) {
  Engine e = pins_engine();
  ASSERT_EQ(run(e, "file.saveVersion", R"({"name": "Before"})").find("invalid"), std::string::npos);
  const std::string made = run(e, "shape.rectangle", R"({"parent": 3, "x": 80, "y": 80, "width": 10, "height": 10})");
  const auto result = base::json::parse(made);
  ASSERT_TRUE(result.has_value() && result->find("id")) << made;
  const NodeId rect = result->find("id")->as_u64();
  // The rectangle's page position is read back from the document, so the test does not depend on
  // how the command interprets x and y. Adding 5 to each corner value gives the middle of the 10 ×
  // 10 shape.
  const auto b = doc::world_bounds(*e.active_tab()->document, rect);
  ASSERT_TRUE(b.has_value());
  const std::string at = fmt::format("1@1:({:g},{:g})", b->x0 + 5, b->y0 + 5);
  run(e, "comment.add", fmt::format(R"({{"x": {}, "y": {}, "text": "a", "anchor": {}}})", b->x0 + 5, b->y0 + 5, rect));
  EXPECT_EQ(pins(e), fmt::format("{}>{}", at, rect));
  ASSERT_EQ(run(e, "version.restore", R"({"index": 0})").find("invalid"), std::string::npos);
  EXPECT_EQ(pins(e), at + ">3") << "the rectangle is gone; its frame holds the pin at the same place";
  // Undo brings back the rectangle and the pin's anchor on it together.
  run(e, "edit.undo");
  EXPECT_EQ(pins(e), fmt::format("{}>{}", at, rect));
}

// One commit that both deletes the anchor and moves its parent to another
// page: the parent no longer qualifies and the next ancestor on the
// thread's page is taken.
TEST(CommentPins, ADeletedAnchorSkipsAParentThatLeftThePage) {
  doc::Document before = pins_document();
  before.comments.mut().push_back(stored_thread(1, 1, 5, 5, kIds.leaf));  // page (65, 65)
  // Both changes are made to one copy and re-anchored once. The batch in the first test differs:
  // it commits after each command, so there the pin has already followed Inner to page 2 when Leaf
  // is deleted.
  doc::Document after = before;
  ASSERT_TRUE(doc::remove_node(after, kIds.leaf).has_value());
  ASSERT_TRUE(doc::move_node(after, kIds.inner, kIds.page2, std::nullopt).has_value());
  // The first document is changed in place. The second supplies what the first no longer has:
  // where Leaf was and which layers were above it.
  reanchor_comments(after, before);
  const doc::Comment& c = after.comments[0];
  // Inner, the direct parent, is on page 2 now, so the search goes on to Top, which is still on
  // page 1. Top sits at the page origin and the pin stays at (65, 65).
  EXPECT_EQ(c.anchor, std::optional<NodeId>(kIds.top));
  EXPECT_EQ(c.page, 1u);
  const auto p = doc::comment_position(c, after);
  EXPECT_DOUBLE_EQ(p.x, 65);
  EXPECT_DOUBLE_EQ(p.y, 65);
}

// A layer scaled to zero width has no inverse: no pin is put on it, and a
// pin of its deleted child passes it over for the frame above.
TEST(CommentPins, ALayerScaledToZeroWidthNeverTakesAPin) {
  Engine e = pins_engine();
  EXPECT_EQ(run(e, "comment.add", R"({"x": 150, "y": 20, "text": "a", "anchor": 5})"),
            R"({"id":1,"link":"sketvane://comment/1"})");
  EXPECT_EQ(pins(e), "1@1:(150,20)") << "stored unanchored at the page point";
  // Dot itself is not flattened, but its path to the page goes through Flat, so the combined
  // transform has no inverse either and the anchor is dropped.
  run(e, "comment.move", R"({"id": 1, "x": 150, "y": 15, "anchor": 6})");
  EXPECT_EQ(pins(e), "1@1:(150,15)");

  doc::Document d = pins_document();
  // Dot's offset (10, 10) turns (1, 3) into (11, 13) in Flat. Flat multiplies x by zero and adds
  // 150, giving page (150, 13).
  d.comments.mut().push_back(stored_thread(2, 1, 1, 3, kIds.dot));  // page (150, 13)
  Engine f = pins_engine(std::move(d));
  EXPECT_EQ(pins(f), "2@1:(150,13)>6");
  run(f, "edit.delete", R"({"ids": [6]})");
  EXPECT_EQ(pins(f), "2@1:(150,13)>2");
  const doc::Comment& c = f.active_tab()->document->comments[0];
  // Checks the stored offset itself: a division by Flat's zero determinant would leave an infinity
  // or NaN here.
  EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
}

// The commit's step skips the threads when neither they nor the layer
// tree's structure changed since it last settled them; it must give what
// re-anchoring every thread gives, whatever document comes before. Each
// step edits a copy of an earlier result (an undo goes back), and both
// ways re-anchor the same edited copy. The first document holds a thread
// whose stored page is not its layer's, as a file could.
TEST(CommentPins, TheCommitStepGivesWhatEveryThreadReanchoredGives) {
  doc::Document start = pins_document();
  // Covers the different kinds of thread at once: on nested layers, under the flattened frame, at
  // page level, inside a group, without anchor, with a missing anchor. The last one claims page 2
  // although Inner is on page 1, so the first commit has something to correct.
  start.comments = std::vector<doc::Comment>{
      stored_thread(1, 1, 5, 5, kIds.leaf),   stored_thread(2, 1, 1, 3, kIds.dot),
      stored_thread(3, 1, 2, 2, kIds.loose),  stored_thread(4, 1, 7, 7, kIds.deep),
      stored_thread(5, 1, 9, 9, std::nullopt), stored_thread(6, 1, 12, 34, NodeId{999}),
      stored_thread(7, kIds.page2, 3, 3, kIds.inner)};
  // Changes a transform and nothing else, so the layer tree keeps its structure. The ids are
  // captured by value because these edits run later, from the table. A failed ASSERT in the edits
  // below leaves just that lambda; the loop carries on.
  auto move = [](NodeId id) { return [id](doc::Document& d) { d.get_node_mut(id)->transform.e += 7; }; };
  auto into = [](NodeId id, NodeId parent) {
    return [=](doc::Document& d) { ASSERT_TRUE(doc::move_node(d, id, parent, std::nullopt).has_value()); };
  };
  auto remove = [](NodeId id) { return [id](doc::Document& d) { ASSERT_TRUE(doc::remove_node(d, id).has_value()); };
  };
  auto add = [](doc::Document& d) {
    ASSERT_TRUE(doc::insert_new_node(d, kIds.inner, doc::NodeKind::of_type(NodeType::Rectangle), "New", 1, 1, 2, 2));
  };
  struct Step {
    std::string_view name;
    // Index into `results`, where entry 0 is `start` and the nth step adds entry n. A step may
    // therefore name results made before it and no later one.
    std::size_t from;  // the result the edit starts from; 0 is `start`
    std::function<void(doc::Document&)> edit;
    // Expected true where no thread needs rewriting, which includes changes of structure that
    // leave each pin's page and anchor valid.
    bool threads_shared;  // the result shares its threads with `from`
  };
  // The order matters, as the numbers in `from` count rows. The sixth step returns to `start`
  // after later results were settled, so the wrong page has to be mended a second time; a step
  // that remembered just that it had been settled once would skip it. The eleventh and twelfth
  // make the same edit from the same result, and both must rewrite the threads.
  const Step steps[] = {
      {"first commit: the wrong page is mended", 0, move(kIds.loose), false},
      {"move a pinned layer", 1, move(kIds.leaf), true},
      {"move a frame holding pins", 2, move(kIds.top), true},
      {"a layer added", 3, add, true},
      {"back before the addition, then a move", 3, move(kIds.loose), true},
      {"back to the start, then a move", 0, move(kIds.dot), false},
      {"a pinned layer moves to another page", 6, into(kIds.inner, kIds.page2), false},
      {"a pinned layer moves frame on its page", 7, into(kIds.dot, kIds.top), true},
      {"back before the change of page", 6, move(kIds.inner), true},
      {"a pinned layer deleted", 9, remove(kIds.leaf), false},
      {"a group with a pinned frame deleted", 10, remove(kIds.group), false},
      {"back again, the same edit once more", 10, remove(kIds.group), false},
      {"the tree built again from its records", 12,
       [](doc::Document& d) {
         // Puts the same node records into a newly built map. The map is a different object but
         // the structure is equal, and the threads must still be left shared. The records are
         // passed on in the order nodes() yields them, as from_sorted needs sorted input.
         const std::vector<std::pair<NodeId, doc::NodeRef>> records(d.nodes().begin(), d.nodes().end());
         d.replace_nodes(doc::NodeMap::from_sorted(records));
       },
       true},
  };
  // One object serves all the steps, so whatever it keeps from an earlier commit is present at the
  // next. Creating it inside the loop would leave the skipping untested.
  pathops::CommitSteps commit;
  install_comment_steps(commit);
  std::vector<doc::Document> results{start};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // A reference into the vector: the push_back at the end of the loop may move the elements, so
    // `before` must not be used after it.
    const doc::Document& before = results.at(step.from);
    doc::Document edited = before;
    step.edit(edited);
    // Copied after the edit, so both ways of re-anchoring begin with the same layers and the same
    // threads.
    doc::Document expected = edited;
    reanchor_comments(expected, before);
    commit.reanchor_comments(edited, before);
    // The first check compares the threads by content, the second asks whether they are still the
    // very record of `before`. Equal content in a fresh copy passes the first and fails the second
    // where sharing is expected.
    EXPECT_EQ(edited.comments.get(), expected.comments.get());
    EXPECT_EQ(edited.comments.same_record(before.comments), step.threads_shared);
    results.push_back(std::move(edited));
  }
}

// The document's threads are shared by its copies: an edit through the
// dispatcher that leaves them alone leaves the document after it sharing
// them with the one before (and undo's step holding no copy of them); one
// that writes them, or moves a pin, has its own.
TEST(CommentPins, EditsThatLeaveTheThreadsAloneShareThem) {
  doc::Document d = pins_document();
  d.comments.mut().push_back(stored_thread(1, 1, 5, 5, kIds.leaf));
  d.comments.mut().push_back(stored_thread(2, 1, 9, 9, std::nullopt));
  Engine e = pins_engine(std::move(d));
  struct Row {
    std::string_view command, args;
    bool shared;
  };
  // The rows build on each other in one engine. Moving Leaf leaves its pin's offset as it was, and
  // reparenting the unpinned Loose changes the tree but no pin, so both keep the threads shared.
  // Resolving writes a thread, and sending Leaf to page 10 changes the page stored in its pin.
  const Row rows[] = {
      {"transform.move", R"({"ids": [4], "dx": 3, "dy": 0})", true},
      {"node.reparent", R"({"ids": [7], "parent": 2})", true},
      {"comment.resolve", R"({"id": 2})", false},
      {"object.moveToPage", R"({"ids": [4], "page": 10})", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const DocHandle before = e.active_tab()->document;
    const std::string result = run(e, row.command, row.args);
    ASSERT_EQ(result.find("invalid"), std::string::npos) << result;
    // Confirms that the command produced a new document; with the old one still in place the
    // sharing check below would hold without proving anything.
    ASSERT_FALSE(e.active_tab()->document.same_record(before));
    EXPECT_EQ(e.active_tab()->document->comments.same_record(before->comments), row.shared);
  }
}

// Placing a pin includes a frame's right edge (local space); finding an
// unanchored thread's frame excludes it (page space).
TEST(CommentPins, TheTwoContainmentRulesDifferOnTheRightEdge) {
  // Top spans x from 0 to 200, so a point at x = 200 lies exactly on its right edge and one at 199
  // is inside under both rules.
  Engine e = pins_engine();
  run(e, "comment.add", R"({"x": 200, "y": 100, "text": "on the edge", "anchor": true})");
  run(e, "comment.add", R"({"x": 200, "y": 100, "text": "loose on the edge"})");
  run(e, "comment.add", R"({"x": 199, "y": 100, "text": "inside"})");
  EXPECT_EQ(pins(e), "1@1:(200,100)>2 2@1:(200,100) 3@1:(199,100)");
  const std::string list = run(e, "comment.list", R"({"sort": "date"})");
  auto v = base::json::parse(list);
  ASSERT_TRUE(v.has_value()) << list;
  std::vector<std::string> frames;
  for (const Value& t : v->find("comments")->as_array())
    frames.push_back(fmt::format("{}:{}", t.find("id")->as_u64(), base::json::to_string(*t.find("frame"))));
  // The clock gives each thread a later time and the list starts with the newest, hence 3, 2, 1.
  // Thread 1 reports Top through its anchor, while thread 2 at the same point has no anchor and
  // finds no frame.
  EXPECT_EQ(frames, (std::vector<std::string>{"3:2", "2:null", "1:2"}));
}

// `anchor` is never a reason to refuse the comment. `true` looks for the innermost frame under the
// point, an id may be a number or the string form "1:4", and a value that names no usable layer on
// the thread's page leaves the pin loose at the given point.
TEST(CommentPins, AnchorArgument) {
  struct Row {
    std::string_view args;
    std::string_view pin;
  };
  const Row rows[] = {
      {R"({"x": 65, "y": 65, "anchor": true})", "1@1:(65,65)>3"},  // the inner frame, not the leaf
      {R"({"x": 420, "y": 20, "anchor": true})", "1@1:(420,20)>9"},  // a frame inside a group
      {R"({"x": 305, "y": 5, "anchor": true})", "1@1:(305,5)"},  // a rectangle on the page
      {R"({"x": 65, "y": 65, "anchor": 1})", "1@1:(65,65)"},  // the page itself
      {R"({"x": 65, "y": 65, "anchor": "1:4"})", "1@1:(65,65)>4"},
      {R"({"x": 65, "y": 65, "anchor": 4.0})", "1@1:(65,65)"},
      {R"({"x": 65, "y": 65, "anchor": -4})", "1@1:(65,65)"},
      {R"({"x": 65, "y": 65, "anchor": 999})", "1@1:(65,65)"},
      {R"({"x": 65, "y": 65, "anchor": false})", "1@1:(65,65)"},
      {R"({"x": 65, "y": 65, "anchor": [4]})", "1@1:(65,65)"},
      {R"({"x": 5, "y": 5, "page": 10, "anchor": 4})", "1@10:(5,5)"},  // a layer of another page
  };
  for (const Row& row : rows) {
    Engine e = pins_engine();
    std::string args(row.args);
    // Position 1 is just after the opening brace, so the required text goes in front of the row's
    // own arguments.
    args.insert(1, R"("text": "t", )");
    EXPECT_EQ(run(e, "comment.add", args), R"({"id":1,"link":"sketvane://comment/1"})") << row.args;
    EXPECT_EQ(pins(e), row.pin) << row.args;
  }
}

// A thread's frame is the top-level one: the pin on Leaf reports Top, not the nearer Inner. With
// an anchor the layers above it decide, and Loose has no frame above it; without one, the point
// (5, 5) is looked up among the frames on the page.
TEST(CommentPins, FrameOfAThread) {
  doc::Document d = pins_document();
  d.comments.mut().push_back(stored_thread(1, 1, 0, 0, kIds.leaf));
  d.comments.mut().push_back(stored_thread(2, 1, 0, 0, kIds.loose));
  d.comments.mut().push_back(stored_thread(3, 1, 5, 5, std::nullopt));
  const doc::Node* top = d.node(kIds.top);
  ASSERT_TRUE(top);
  EXPECT_EQ(comment_frame(d, d.comments[0]), std::optional<NodeId>(kIds.top));
  EXPECT_EQ(comment_frame(d, d.comments[1]), std::nullopt);
  EXPECT_EQ(comment_frame(d, d.comments[2]), std::optional<NodeId>(kIds.top));
  // A frame added later over the same point is in front; a hidden one is
  // passed over.
  auto front = doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Frame), "Front", 0, 0, 20, 20);
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(comment_frame(d, d.comments[2]), front.value());
  d.get_node_mut(*front)->visible = false;
  EXPECT_EQ(comment_frame(d, d.comments[2]), std::optional<NodeId>(kIds.top));
}

// Errors in the order the commands check them; a failing command changes
// nothing and records no step.
TEST(CommentCommands, ErrorsInOrder) {
  struct Row {
    std::string_view id, args, error;
  };
  constexpr std::string_view kBadLink = "invalid parameters for `comment.reply`: not a comment link: ";
  // Threads 1, 3 and 4 are planted below. Commands act as "You" unless `author` is given, so Ann's
  // message and Bob's reply are both refused. Control characters in user text come back as visible
  // escapes in the error. The unread row finds nothing because a thread without a list of readers
  // does not count as unread.
  const Row rows[] = {
      {"comment.add", R"({"y": 1, "text": "t"})", "invalid parameters for `comment.add`: `x` must be a number"},
      {"comment.add", R"({"x": 1, "y": 1})", "invalid parameters for `comment.add`: `text` must be a string"},
      {"comment.add", R"({"x": 1, "y": 1, "text": "  \n "})", "invalid parameters for `comment.add`: comment text is empty"},
      {"comment.add", R"({"x": 1, "y": 1, "text": "t", "page": 2})", "invalid parameters for `comment.add`: 2 is not a page"},
      {"comment.add", R"({"x": "NaN", "y": 1, "text": "t"})", "invalid parameters for `comment.add`: `x` must be a number"},
      {"comment.add", R"({"x": "1e999", "y": 1, "text": "t"})", "invalid parameters for `comment.add`: `x` must be a number"},
      {"comment.reply", R"({"link": "sketvane://comment/1x", "text": "t"})",
       "invalid parameters for `comment.reply`: not a comment link: sketvane://comment/1x"},
      {"comment.reply", R"({"link": "a\u001b[2Jb", "text": "t"})", "invalid parameters for `comment.reply`: not a comment link: a\\u001b[2Jb"},
      {"comment.reply", R"({"text": "t"})", "invalid parameters for `comment.reply`: `id` must be a comment id"},
      {"comment.reply", R"({"id": 9, "text": "t"})", "invalid parameters for `comment.reply`: no comment 9"},
      {"comment.reply", R"({"link": "SKETVANE://comment/1", "text": "t"})", "invalid parameters for `comment.reply`: not a comment link: SKETVANE://comment/1"},
      {"comment.reply", R"({"id": 1, "text": ""})", "invalid parameters for `comment.reply`: comment text is empty"},
      {"comment.edit", R"({"id": 1, "text": "new"})",
       "invalid parameters for `comment.edit`: only Ann can edit this message (acting as You; pass `author` to act as someone else)"},
      {"comment.edit", R"({"id": 1, "text": "new", "reply": 1})", "invalid parameters for `comment.edit`: no reply 1"},
      {"comment.edit", R"({"id": 1, "text": "new", "reply": -1})", "invalid parameters for `comment.edit`: `reply` out of range"},
      {"comment.delete", R"({"id": 1, "author": "Bo\u0007b"})",
       "invalid parameters for `comment.delete`: only Ann can delete this thread (acting as Bo\\u0007b; pass `author` to act as someone else)"},
      {"comment.delete", R"({"id": 1, "reply": 0})",
       "invalid parameters for `comment.delete`: only Bob can delete this reply (acting as You; pass `author` to act as someone else)"},
      {"comment.react", R"({"id": 1, "emoji": "👍 👎"})", "invalid parameters for `comment.react`: `emoji` must be one emoji"},
      {"comment.react", R"({"id": 1, "emoji": "123456789012345678901234567890123"})", "invalid parameters for `comment.react`: `emoji` must be one emoji"},
      {"comment.react", R"({"id": 1, "emoji": "a\u0085b"})", "invalid parameters for `comment.react`: `emoji` must be one emoji"},
      {"comment.react", R"({"id": 1, "emoji": "a\u0001"})", "invalid parameters for `comment.react`: `emoji` must be one emoji"},
      {"comment.react", R"({"id": 1, "emoji": "   "})", "invalid parameters for `comment.react`: `emoji` must be one emoji"},
      {"comment.react", R"({"id": 1})", "invalid parameters for `comment.react`: `emoji` must be a string"},
      {"comment.move", R"({"id": 1, "x": 1})", "invalid parameters for `comment.move`: `y` must be a number"},
      {"comment.list", R"({"filter": "new"})", "invalid parameters for `comment.list`: `filter` must be all, open, resolved, mine or unread"},
      {"comment.list", R"({"sort": "name"})", "invalid parameters for `comment.list`: `sort` must be date or page"},
      {"comment.open", R"({"id": 1, "view": "Fit"})", "invalid parameters for `comment.open`: `view` must be fit, center or keep"},
      {"comment.next", R"({"filter": "unread"})", "invalid parameters for `comment.next`: no comments in the list"},
      {"comment.zoom", R"({"ids": ["1", 2]})", "invalid parameters for `comment.zoom`: `ids` names no comment on this page"},
      {"comment.zoom", R"({"ids": [3]})", "invalid parameters for `comment.zoom`: `ids` names no comment on this page"},
      {"comment.open", R"({"id": 4})", "invalid parameters for `comment.open`: comment 4 is on a deleted page"},
  };
  for (const Row& row : rows) {
    doc::Document d = pins_document();
    // Thread 1 belongs to Ann and has one reply by Bob, so reply 0 exists and reply 1 does not.
    // Thread 3 is on the other page, which comment.zoom must not reach, and thread 4 names page
    // 999, which does not exist.
    doc::Comment c = stored_thread(1, 1, 10, 10, std::nullopt);
    c.replies.push_back(doc::Message{.author = "Bob", .text = "reply", .created = 6});
    d.comments.mut().push_back(c);
    d.comments.mut().push_back(stored_thread(3, kIds.page2, 1, 1, std::nullopt));
    d.comments.mut().push_back(stored_thread(4, 999, 1, 1, std::nullopt));
    Engine e = pins_engine(std::move(d));
    const DocHandle before = e.active_tab()->document;
    EXPECT_EQ(run(e, row.id, row.args), row.error) << row.id << " " << row.args;
    // Asks for the same record, not equal content, so a command that swapped in an identical copy
    // before failing would be caught too.
    EXPECT_TRUE(e.active_tab()->document.same_record(before)) << row.id << " " << row.args;
    EXPECT_EQ(undo_steps(e), 0u);
  }
  (void)kBadLink;
}

// A bad link or id comes before "no open document"; `x` comes before
// anything else.
TEST(CommentCommands, ArgumentErrorsComeBeforeTheMissingDocument) {
  Engine e;
  EXPECT_EQ(run(e, "comment.add", R"({"text": "t"})"), "invalid parameters for `comment.add`: `x` must be a number");
  EXPECT_EQ(run(e, "comment.add", R"({"x": 1, "y": 2, "text": "t"})"), "no open document");
  EXPECT_EQ(run(e, "comment.reply", R"({"link": "-1", "text": "t"})"),
            "invalid parameters for `comment.reply`: not a comment link: -1");
  EXPECT_EQ(run(e, "comment.resolve", R"({})"), "invalid parameters for `comment.resolve`: `id` must be a comment id");
  // The id is well formed, and whether such a thread exists cannot be asked without a document, so
  // the missing document is reported instead of the missing thread.
  EXPECT_EQ(run(e, "comment.resolve", R"({"id": 1})"), "no open document");
  EXPECT_EQ(run(e, "comment.list"), "no open document");
  EXPECT_EQ(run(e, "comment.people"), "no open document");
  EXPECT_EQ(run(e, "comment.markRead"), "no open document");
  EXPECT_EQ(run(e, "comment.next"), "no open document");
  EXPECT_EQ(run(e, "comment.zoom", R"({"ids": [1]})"), "no open document");
}

// Each editing command is one undo step; marking read, opening and
// stepping change read markers without one.
TEST(CommentCommands, UndoStepsAndReadMarkers) {
  Engine e = pins_engine();
  struct Step {
    std::string_view id, args, result;
    std::size_t steps_after;
  };
  // The steps share one engine, and `steps_after` is the running total. Commands that change
  // nothing add no step: setting a reaction that is already on, or editing to "first" when the
  // text was trimmed to that on adding. Reaction text is trimmed as well, so " 👍 " and "👍" are the
  // same one. The link " +2/ " is read as thread 2.
  const Step steps[] = {
      {"comment.add", R"({"x": 65, "y": 65, "text": "  first  ", "author": "Ann", "anchor": true})",
       R"({"id":1,"link":"sketvane://comment/1"})", 1},
      {"comment.add", R"({"x": 500, "y": 500, "text": "second"})", R"({"id":2,"link":"sketvane://comment/2"})", 2},
      {"comment.reply", R"({"id": 1, "text": "re"})", R"({"reply":0})", 3},
      {"comment.react", R"({"id": 1, "emoji": " 👍 "})", R"({"on":true})", 4},
      {"comment.react", R"({"id": 1, "emoji": "👍", "on": true})", R"({"on":true})", 4},
      {"comment.react", R"({"id": 1, "emoji": "👍"})", R"({"on":false})", 5},
      {"comment.edit", R"({"id": 1, "text": "first", "author": "Ann"})", R"({"ok":true})", 5},
      {"comment.edit", R"({"id": 1, "text": "changed", "author": "Ann"})", R"({"ok":true})", 6},
      {"comment.resolve", R"({"id": 1, "resolved": "maybe"})", R"({"ok":true})", 7},
      {"comment.markRead", R"({"author": "Ann"})", R"({"changed":2})", 7},
      {"comment.markRead", R"({"author": "Ann"})", R"({"changed":0})", 7},
      {"comment.markRead", R"({"read": false})", R"({"changed":2})", 7},
      {"comment.next", R"({"page": "all"})", "", 7},
      {"comment.open", R"({"link": " +2/ ", "view": "keep"})", "", 7},
      {"comment.move", R"({"id": 2, "x": 70, "y": 70})", R"({"ok":true})", 8},
      {"comment.delete", R"({"id": 1, "reply": 0})", R"({"ok":true})", 9},
      {"comment.delete", R"({"id": 2})", R"({"ok":true})", 10},
  };
  for (const Step& s : steps) {
    const std::string got = run(e, s.id, s.args);
    // An empty expected result means the reply is not compared; the step count still is.
    if (!s.result.empty()) { EXPECT_EQ(got, s.result) << s.id << " " << s.args; }
    EXPECT_EQ(undo_steps(e), s.steps_after) << s.id << " " << s.args;
  }
  const doc::Document& d = *e.active_tab()->document;
  ASSERT_EQ(d.comments.size(), 1u);
  const doc::Comment& c = d.comments[0];
  EXPECT_EQ(c.message.text, "changed");
  // The clock's first reading, 1000000 ms, stored in seconds. The edit takes a later reading, so
  // `edited` is larger.
  EXPECT_EQ(c.message.created, 1000u);
  EXPECT_GT(c.message.edited, c.message.created);
  EXPECT_TRUE(c.replies.empty());
  EXPECT_TRUE(c.resolved) << "a value that is no boolean resolves";
  // The move and the deletes after comment.open leave its request as the last one.
  EXPECT_EQ(e.ui_requests.back().name, "comment.open");
}

// Outside a live session a new thread takes the largest thread id plus one, starting at 1,
// wherever that largest id is stored: 41 and 7 give 42.
TEST(CommentCommands, ThreadIds) {
  Engine e = pins_engine();
  EXPECT_EQ(run(e, "comment.add", R"({"x": 1, "y": 1, "text": "a"})"), R"({"id":1,"link":"sketvane://comment/1"})");
  doc::Document d = pins_document();
  d.comments.mut().push_back(stored_thread(41, 1, 0, 0, std::nullopt));
  d.comments.mut().push_back(stored_thread(7, 1, 0, 0, std::nullopt));
  Engine f = pins_engine(std::move(d));
  EXPECT_EQ(run(f, "comment.add", R"({"x": 1, "y": 1, "text": "a"})"), R"({"id":42,"link":"sketvane://comment/42"})");

  // A document of client 3 in a live session: ids from the client's range,
  // past the next id and past the threads already in that range.
  doc::Document live = pins_document();
  live.next_free_id(3);
  // A client's ids carry its number in the upper 32 bits, so client 3's range begins at 3 × 2^32 =
  // 12884901888. Thread 99 below lies outside that range and must not influence the choice.
  const NodeId base = NodeId{3} << 32;
  live.comments.mut().push_back(stored_thread(base + 500, 1, 0, 0, std::nullopt));
  live.comments.mut().push_back(stored_thread(99, 1, 0, 0, std::nullopt));
  Engine g = pins_engine(std::move(live));
  // Read before the command runs, since adding the thread moves the counter on.
  const NodeId next = g.active_tab()->document->next_id;
  // The new id must clear both the document's counter and thread base + 500. Afterwards the
  // counter stands one past the id used, so the second thread gets want + 1.
  const std::uint64_t want = std::max<std::uint64_t>(next, base + 501);
  EXPECT_EQ(run(g, "comment.add", R"({"x": 1, "y": 1, "text": "a"})"),
            fmt::format(R"({{"id":{},"link":"sketvane://comment/{}"}})", want, want));
  EXPECT_EQ(g.active_tab()->document->next_id, want + 1);
  const std::string second = run(g, "comment.add", R"({"x": 1, "y": 1, "text": "b"})");
  EXPECT_EQ(second, fmt::format(R"({{"id":{},"link":"sketvane://comment/{}"}})", want + 1, want + 1));

  // The last id of client 3's range: the thread takes it and the counter,
  // shared with new layers, stays in the range instead of moving on into
  // client 4's, whose layers it would then collide with.
  doc::Document top = pins_document();
  top.next_free_id(3);
  // One below the start of client 4's range; its upper 32 bits are still 3. Adding one to it would
  // turn them into 4, which the last check of this test rules out.
  const NodeId last = (NodeId{4} << 32) - 1;
  top.next_id = last;
  Engine h = pins_engine(std::move(top));
  EXPECT_EQ(run(h, "comment.add", R"({"x": 1, "y": 1, "text": "a"})"),
            fmt::format(R"({{"id":{},"link":"sketvane://comment/{}"}})", last, last));
  EXPECT_EQ(h.active_tab()->document->next_id >> 32, 3u);
}

// Pins whose position is not finite (from a file or a peer) never reach
// the view; the zoom stays within its limits.
TEST(CommentNavigation, ViewsStayFinite) {
  doc::Document d = pins_document();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  d.comments.mut().push_back(stored_thread(1, 1, nan, nan, std::nullopt));
  d.comments.mut().push_back(stored_thread(2, 1, 500, 500, std::nullopt));
  d.comments.mut().push_back(stored_thread(3, 1, 2500, 500, std::nullopt));
  Engine e = pins_engine(std::move(d));
  // Comparisons with NaN are false, so the two zoom limits also reject a zoom that is not a
  // number.
  auto finite_view = [&] {
    const ViewState& v = e.active_tab()->view;
    return std::isfinite(v.center_x) && std::isfinite(v.center_y) && v.zoom >= kMinZoom && v.zoom <= kMaxZoom;
  };
  run(e, "comment.open", R"({"id": 1, "view": "center"})");
  EXPECT_TRUE(finite_view());
  run(e, "comment.open", R"({"id": 1})");
  EXPECT_TRUE(finite_view());
  // A pin without a finite position is still a thread on this page, so naming it alone is not an
  // error.
  EXPECT_EQ(run(e, "comment.zoom", R"({"ids": [1]})").find("invalid"), std::string::npos);
  EXPECT_TRUE(finite_view());
  // Two pins 2000 apart at zoom 0.1 in a 1000-wide view: the fitted zoom
  // (about 0.44) stays, being above twice the old one.
  e.active_tab()->view.zoom = 0.1;
  e.active_tab()->view.view_width = 1000;
  e.active_tab()->view.view_height = 800;
  const std::string z = run(e, "comment.zoom", R"({"ids": [1, 2, 3]})");
  // A zoom of 0.5 would spread the 2000 units over the whole 1000-wide view; 0.436 leaves some
  // room at the sides. The centre is (500 + 2500) / 2 = 1500, so the pin at NaN takes no part in
  // the fit.
  EXPECT_EQ(z, R"({"zoom":0.436})");
  EXPECT_EQ(e.active_tab()->view.center_x, 1500);
  // Repeated calls on a single pin keep moving closer until the upper limit stops them. Twenty are
  // enough to get from 0.436 to 256, and one more call has to stay there.
  for (int i = 0; i < 20; ++i) (void)run(e, "comment.zoom", R"({"ids": [2]})");
  EXPECT_EQ(run(e, "comment.zoom", R"({"ids": [2]})"), R"({"zoom":256.0})");
  EXPECT_TRUE(finite_view());
}

// Follows one tab through a series of opens, so each check depends on the page and view the
// previous open left behind.
TEST(CommentNavigation, OpenAndNext) {
  doc::Document d = pins_document();
  d.comments.mut().push_back(stored_thread(1, 1, 65, 65, std::nullopt));
  d.comments.mut().push_back(stored_thread(2, 1, 1000, 1000, std::nullopt));
  d.comments.mut().push_back(stored_thread(3, kIds.page2, 5, 5, std::nullopt));
  // A list of readers without "You" makes thread 2 unread for the acting user, which gives the
  // later check that opening reads it something to detect.
  d.comments.mut()[1].read_by = std::vector<std::string>{"Ann"};
  Engine e = pins_engine(std::move(d));
  // Something has to be selected on page 1 for the emptied selection to mean anything.
  e.active_tab()->selection = {kIds.leaf};
  // On another page: the tab switches and the selection is emptied.
  run(e, "comment.open", R"({"id": 3})");
  EXPECT_EQ(e.active_tab()->page, std::optional<NodeId>(kIds.page2));
  EXPECT_TRUE(e.active_tab()->selection.empty());
  // A pin outside any frame at 25 %: zoom 100 % and the pin centred.
  run(e, "comment.open", R"({"id": 2, "view": "center"})");
  // The open just above has brought the tab back to page 1, so the next one meets this zoom
  // without a change of page.
  e.active_tab()->view.zoom = 0.25;
  run(e, "comment.open", R"({"id": 2})");
  EXPECT_EQ(e.active_tab()->view.zoom, 1);
  EXPECT_EQ(e.active_tab()->view.center_x, 1000);
  EXPECT_FALSE(doc::is_comment_unread(e.active_tab()->document->comments[1], "You")) << "opening reads it";
  EXPECT_EQ(undo_steps(e), 0u);
  // Fitted to its frame at no more than 100 %.
  run(e, "comment.open", R"({"id": 1})");
  EXPECT_LE(e.active_tab()->view.zoom, 1);
  // The middle of Top, which spans 0 to 200, and not the pin's own x of 65.
  EXPECT_EQ(e.active_tab()->view.center_x, 100);

  // Date order: equal times, the larger id first: 3, 2, 1 on every page.
  auto opened = [](const std::string& r) {
    // An error sentence is not JSON and gives 0, an id no thread here has, so a refused command
    // fails the comparison.
    auto v = base::json::parse(r);
    return v ? v->find("id")->as_u64() : 0;
  };
  // Without an id, stepping forward starts at the head of the list and stepping back at its tail,
  // even though thread 1 was opened just before. With an id it moves on from that thread and stays
  // put at either end. The string "-1" counts as a direction: were it ignored, stepping from 3
  // would give 2. Sorted by page the order is 2, 1, 3, so 3 follows 1.
  EXPECT_EQ(opened(run(e, "comment.next", R"({"page": "all"})")), 3u);
  EXPECT_EQ(opened(run(e, "comment.next", R"({"page": "all", "dir": -1})")), 1u);
  EXPECT_EQ(opened(run(e, "comment.next", R"({"page": "all", "id": 3})")), 2u);
  EXPECT_EQ(opened(run(e, "comment.next", R"({"page": "all", "id": 1})")), 1u) << "no wrap-around";
  EXPECT_EQ(opened(run(e, "comment.next", R"({"page": "all", "id": 3, "dir": "-1"})")), 3u);
  EXPECT_EQ(opened(run(e, "comment.next", R"({"page": "all", "sort": "page", "id": 1})")), 3u);
}

// Thread 3 is on a page that does not exist and stays out of the lists, even with all pages asked
// for. Thread 2 is resolved and has a reply that mentions the acting user.
TEST(CommentLists, FiltersQueriesAndLinks) {
  doc::Document d = pins_document();
  d.comments.mut().push_back(stored_thread(1, 1, 65, 65, std::nullopt));  // in Top
  d.comments.mut().push_back(stored_thread(2, 1, 305, 5, std::nullopt));
  d.comments.mut().push_back(stored_thread(3, 999, 5, 5, std::nullopt));  // a deleted page
  d.comments.mut()[1].resolved = true;
  d.comments.mut()[1].message.text = "Écran à revoir";
  d.comments.mut()[1].replies.push_back(doc::Message{.author = "Cy", .text = "hi @you", .created = 9});
  d.comments.mut()[0].read_by = std::vector<std::string>{"Ann"};
  Engine e = pins_engine(std::move(d));
  auto ids = [&](std::string_view args) {
    const std::string r = run(e, "comment.list", args);
    auto v = base::json::parse(r);
    // Returns the raw answer when it is not JSON, so a failed check shows the error sentence.
    if (!v) return r;
    std::string out;
    for (const Value& t : v->find("comments")->as_array()) out += fmt::format("{} ", t.find("id")->as_u64());
    return out;
  };
  EXPECT_EQ(ids(R"({"page": "all"})"), "2 1 ");
  // The filter name is trimmed and its case ignored. `resolved` works as a second way to ask for
  // open threads, but gives way when `filter` is present too, as the two rows after this show.
  EXPECT_EQ(ids(R"({"filter": " OPEN"})"), "1 ");
  EXPECT_EQ(ids(R"({"resolved": false})"), "1 ");
  EXPECT_EQ(ids(R"({"resolved": false, "filter": "all"})"), "2 1 ");
  EXPECT_EQ(ids(R"({"filter": "resolved"})"), "2 ");
  EXPECT_EQ(ids(R"({"filter": "mine"})"), "2 ") << "mentioned as @you";
  // Thread 1 has a list of readers holding Ann alone, so it is unread for You and read for Ann.
  EXPECT_EQ(ids(R"({"filter": "unread"})"), "1 ");
  EXPECT_EQ(ids(R"({"filter": "unread", "author": "Ann"})"), "");
  EXPECT_EQ(ids(R"({"query": "ÉCRAN"})"), "2 ") << "full Unicode lowering";
  EXPECT_EQ(ids(R"({"query": "tO"})"), "1 ") << "the frame's name";
  EXPECT_EQ(ids(R"({"frame": 2})"), "1 ");
  EXPECT_EQ(ids(R"({"page": 10})"), "");
  // Slashes after the number are dropped and the reply is the plain form of the link. In the next
  // line the numeric `link` is passed over and the id given as a string is used.
  EXPECT_EQ(run(e, "comment.link", R"({"link": "sketvane://comment/2//"})"), R"({"link":"sketvane://comment/2"})");
  EXPECT_EQ(run(e, "comment.link", R"({"link": 2, "id": "1"})"), R"({"link":"sketvane://comment/1"})");
  EXPECT_EQ(run(e, "comment.link", R"({"link": "sketvane://comment/"})"),
            "invalid parameters for `comment.link`: not a comment link: sketvane://comment/");
  // Authors of messages and of replies are collected without repeats, so Ann's three threads give
  // one entry. The acting user has written nothing and appears under `you` alone.
  EXPECT_EQ(run(e, "comment.people"), R"({"people":["Ann","Cy"],"you":"You"})");
  // This number is 2^64, one more than 64 bits can hold, and must be refused instead of wrapping
  // round to 0. The largest value that fits is still accepted.
  EXPECT_EQ(parse_comment_link("18446744073709551616"), std::nullopt);
  EXPECT_EQ(parse_comment_link("18446744073709551615"), std::optional<std::uint64_t>(UINT64_MAX));
}

}  // namespace
}  // namespace sketvane::engine
