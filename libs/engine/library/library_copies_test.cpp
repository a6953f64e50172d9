/*
 * Tests the library copy functions on small documents built in memory. A builder adds layers,
 * styles, variables, collections and import records one at a time, and each test then calls one
 * function and compares ids or records, mostly as whole ordered lists, so an extra, missing or
 * misplaced item fails too. Layers and import records are added separately, which lets a test set
 * up a record without its copy or a copy off the store page. "kit1" is the library under test;
 * "o1" stands beside it to show that other libraries are left alone.
 */
#include "engine/library/library_copies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

// Holds the document a test works on. Layer helpers return the new id so that later calls can use
// it as a parent or as an instance's component.
struct Builder {
  doc::Document d{"Uses libraries"};

  NodeId add(NodeId parent, NodeType type, std::string_view name) {
    // value() throws if the insertion is refused, so a broken setup ends the test instead of
    // handing on a bad id.
    return doc::insert_new_node(d, parent, NodeKind::of_type(type), name, 0, 0, 10, 10).value();
  }
  NodeId instance(NodeId parent, NodeId component) {
    return doc::insert_new_node(d, parent, NodeKind{NodeKind::Instance{.component = component, .props = {}}}, "i",
                                0, 0, 10, 10)
        .value();
  }
  NodeId store() { return doc::library_components_page(d).value(); }
  // Writes only the record and does not check that `root` exists, which the tests use to make a
  // record whose copy is gone.
  void copied(std::string library, std::uint64_t key, NodeId root, std::uint64_t version = 1) {
    d.libraries.make_mut().components.push_back(
        {.library = std::move(library), .key = key, .root = root, .version = version, .ids = {}});
  }
  // The arguments run library, library key, local id, version; the key and the local id are both
  // strings and easy to swap.
  static doc::ImportedRecord record(std::string library, std::string key, std::string local,
                                    std::uint64_t version = 1) {
    return {.library = std::move(library), .key = std::move(key), .local = std::move(local), .version = version};
  }
  // The name stays empty, and an empty name does not count as hidden, so such a style is offered
  // by default.
  void style(std::string id) { d.styles.mut().push_back({.id = std::move(id), .name = {}, .description = {}, .kind = {}, .bound = {}}); }
  doc::Variable& variable(std::string id, std::string collection) {
    doc::Variable v;
    v.id = std::move(id);
    // The name differs from the id, so a test can refer to a variable by either and tell which
    // lookup was used.
    v.name = v.id + " name";
    v.collection = std::move(collection);
    v.values = {{"m1", doc::VariableValue{doc::VariableValue::Number{1}}}};
    d.variables.variables.push_back(std::move(v));
    return d.variables.variables.back();
  }
  static void alias(doc::Variable& v, std::string target) {
    // Goes into a second mode and leaves the plain number in "m1", so the alias is found only if
    // all modes are looked at.
    v.values["m2"] = doc::VariableValue{doc::VariableValue::Alias{std::move(target)}};
  }
  void collection(std::string id, std::optional<std::string> extends = {}) {
    d.variables.collections.mut().push_back({.id = std::move(id), .name = {}, .modes = {{"m1", "One"}}, .extends = extends});
  }
};

std::vector<std::string> ids_of(const auto& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item.id);
  return out;
}
// Puts the library in front of the local id, so a comparison also shows whose record it was.
std::vector<std::string> locals_of(const std::vector<doc::ImportedRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.library + " " + r.local);
  return out;
}

TEST(DropUnusedLibraryCopies, ComponentsPassAfterPassAndOnlyOnTheStorePage) {
  Builder b;
  const NodeId store = b.store();
  const NodeId used = b.add(store, NodeType::Component, "Used");
  const NodeId dropped = b.add(store, NodeType::Component, "Dropped");
  const NodeId only_by_dropped = b.add(store, NodeType::Component, "Only used by Dropped");
  // In the first pass this instance still keeps its component, as "Dropped" exists until that pass
  // ends. The second pass finds it unused, which is what makes more than one pass necessary.
  b.instance(dropped, only_by_dropped);
  const NodeId self_use = b.add(store, NodeType::Component, "Shows itself");
  // The only instance of this component lies inside it, so it does not count as a use and the copy
  // goes in the first pass.
  b.instance(self_use, self_use);
  // Nothing shows this one either, but it is not on the store page: the layer must stay and only
  // its record must go.
  const NodeId moved_off = b.add(1, NodeType::Component, "Moved off the store page");
  const NodeId other_library = b.add(store, NodeType::Component, "Of another library");
  // The one use from outside the store page, and the only reason "Used" survives.
  b.instance(1, used);
  b.copied("kit1", 10, used);
  b.copied("kit1", 11, dropped);
  b.copied("kit1", 12, only_by_dropped);
  b.copied("kit1", 13, self_use);
  b.copied("kit1", 14, moved_off);
  // Also unused, but recorded for "o1", so a drop for "kit1" must leave both the copy and its
  // record.
  b.copied("o1", 15, other_library);

  ASSERT_TRUE(drop_unused_library_copies(b.d, "kit1").has_value());
  for (NodeId kept : {used, moved_off, other_library}) EXPECT_NE(b.d.node(kept), nullptr) << kept;
  for (NodeId gone : {dropped, only_by_dropped, self_use}) EXPECT_EQ(b.d.node(gone), nullptr) << gone;
  std::vector<std::pair<std::string, std::uint64_t>> records;
  for (const auto& c : b.d.libraries->components) records.emplace_back(c.library, c.key);
  // Key 14 is missing although its layer was kept above: losing the record turns the copy into an
  // ordinary layer.
  EXPECT_EQ(records, (std::vector<std::pair<std::string, std::uint64_t>>{{"kit1", 10}, {"o1", 15}}));
}

TEST(DropUnusedLibraryCopies, StylesVariablesAndCollectionsInUseStay) {
  Builder b;
  // The reference is used again further down. The builder calls in between change styles,
  // variables and collections, not the import records.
  auto& libs = b.d.libraries.make_mut();
  // Styles: one a layer fills with, one a text run uses, one nothing uses,
  // the file's own one and another library's unused one.
  for (const char* id : {"k:fill", "k:run", "k:unused", "own", "o:unused"}) b.style(id);
  libs.styles = {Builder::record("kit1", "S:1", "k:fill"), Builder::record("kit1", "S:2", "k:run"),
                 Builder::record("kit1", "S:3", "k:unused"), Builder::record("o1", "S:9", "o:unused")};
  const NodeId rect = b.add(1, NodeType::Rectangle, "r");
  b.d.get_node_mut(rect)->rare_mut().styles.fill = "k:fill";
  const NodeId text = b.add(1, NodeType::Text, "t");
  {
    auto* t = b.d.get_node_mut(text)->as<NodeKind::Text>();
    t->characters = "ab";
    doc::StyleRun run;
    run.start = 0;
    run.end = 1;
    // This style is named by the run alone and not by the layer's own style references, so it
    // stays only if text runs are searched as well.
    run.style.style_id = "k:run";
    t->runs.push_back(run);
  }

  // Variables: bound by a layer (by name), aliased from there, aliased by
  // the file's own variable, bound by a style, extended by an inherited
  // variable; and unused ones, one aliased only by an unused copy.
  for (const char* c : {"k:C1", "k:C2", "k:C3", "k:C4"}) b.collection(c);
  // "k:C4" holds no variable and no layer names it, so being extended here is all that keeps it.
  b.collection("own C", "k:C4");
  b.variable("k:bound", "k:C1");
  // back() is the variable just added. "k:chain" is named nowhere else, so it is reached only by
  // following the aliases of a variable already found in use.
  Builder::alias(b.d.variables.variables.back(), "k:chain");
  b.variable("k:chain", "k:C1");
  b.variable("k:aliased", "k:C1");
  // "mine" gets no record and is bound by nothing, yet its alias counts, because the file's own
  // variables are not candidates for dropping.
  Builder::alias(b.variable("mine", "own C"), "k:aliased");
  b.variable("k:style", "k:C1");
  // Index 3 is "own", after "k:fill", "k:run" and "k:unused". No layer uses that style, but it has
  // no record and so stays, and with it the variable bound here.
  b.d.styles.mut()[3].bound["paints/0/color"] = "k:style";
  b.variable("k:parent", "k:C1");
  // Only `extends` links to "k:parent"; no alias or binding does.
  b.variable("inherits", "own C").extends = "k:parent";
  b.variable("k:unused", "k:C2");
  // Both ends of this alias are unused copies. Following it without asking whether "k:unused" is
  // in use would wrongly keep its target.
  Builder::alias(b.d.variables.variables.back(), "k:only-by-unused");
  b.variable("k:only-by-unused", "k:C2");
  // Binds by name where the expected lists hold ids, so the reference has to be resolved before it
  // is compared with the records.
  b.d.get_node_mut(rect)->rare_mut().bound["opacity"] = "k:bound name";
  b.d.get_node_mut(text)->rare_mut().var_modes["k:C3"] = "m1";
  // "mine" and "inherits" are left out of the records on purpose, which makes them the file's own.
  for (const char* v : {"k:bound", "k:chain", "k:aliased", "k:style", "k:parent", "k:unused", "k:only-by-unused"})
    libs.variables.push_back(Builder::record("kit1", v, v));
  for (const char* c : {"k:C1", "k:C2", "k:C3", "k:C4"}) libs.collections.push_back(Builder::record("kit1", c, c));

  ASSERT_TRUE(drop_unused_library_copies(b.d, "kit1").has_value());
  // "k:unused" is the only one to go; "o:unused" is just as unused but belongs to the other
  // library.
  EXPECT_EQ(ids_of(b.d.styles), (std::vector<std::string>{"k:fill", "k:run", "own", "o:unused"}));
  EXPECT_EQ(locals_of(b.d.libraries->styles),
            (std::vector<std::string>{"kit1 k:fill", "kit1 k:run", "o1 o:unused"}));
  // The order is that of creation, so the erasing must not reorder what stays.
  EXPECT_EQ(ids_of(b.d.variables.variables.items()),
            (std::vector<std::string>{"k:bound", "k:chain", "k:aliased", "mine", "k:style", "k:parent", "inherits"}));
  EXPECT_EQ(locals_of(b.d.libraries->variables),
            (std::vector<std::string>{"kit1 k:bound", "kit1 k:chain", "kit1 k:aliased", "kit1 k:style",
                                      "kit1 k:parent"}));
  // C2 held only dropped variables; C3 is a layer's mode, C4 extended.
  EXPECT_EQ(ids_of(b.d.variables.collections), (std::vector<std::string>{"k:C1", "k:C3", "k:C4", "own C"}));
  EXPECT_EQ(locals_of(b.d.libraries->collections),
            (std::vector<std::string>{"kit1 k:C1", "kit1 k:C3", "kit1 k:C4"}));
}

// A library at version 3 whose items differ in version and in whether they are published, so that
// copies at chosen versions fall on either side of an update.
doc::PublishedLibrary library_v3() {
  doc::PublishedLibrary lib;
  lib.manifest.id = "kit1";
  lib.manifest.version = 3;
  lib.manifest.components = {{.id = 2, .name = "Button", .set = false, .version = 3, .published = true},
                             {.id = 4, .name = "Toggle", .set = true, .version = 2, .published = true},
                             // Withdrawn in version 3: still an update.
                             {.id = 6, .name = "Old", .set = false, .version = 3, .published = false}};
  lib.manifest.styles = {{.id = "S:1", .name = "Red", .type = "paint", .version = 2, .published = true},
                         {.id = "S:2", .name = "Blue", .type = "paint", .version = 3, .published = true}};
  // Version 1 equals the version of the copy made in the test, so the collection itself must not
  // be reported.
  lib.manifest.collections = {{.id = "C:1", .name = "Theme", .version = 1, .published = true}};
  lib.manifest.variables = {{.id = "V:1", .name = "bg", .collection = "C:1", .type = "color", .version = 2, .published = true},
                            {.id = "V:2", .name = "fg", .collection = "C:1", .type = "color", .version = 3, .published = true},
                            {.id = "V:3", .name = "hidden", .collection = "C:1", .type = "color", .version = 3, .published = false}};
  doc::Document design("Kit");
  // All three variables are in the document, the unpublished one included, so leaving out "V:3"
  // depends on its manifest entry.
  for (const char* id : {"V:1", "V:2", "V:3"}) {
    doc::Variable v;
    v.id = id;
    v.collection = "C:1";
    design.variables.variables.push_back(std::move(v));
  }
  lib.document = std::make_shared<const doc::Document>(std::move(design));
  return lib;
}

TEST(PendingLibraryUpdates, NewerLiveCopiesAndNewVariablesOfExtendedCollections) {
  Builder b;
  const NodeId store = b.store();
  const NodeId button = b.add(store, NodeType::Component, "Button");
  const NodeId toggle = b.add(store, NodeType::ComponentSet, "Toggle");
  const NodeId old = b.add(store, NodeType::Component, "Old");
  // Version 1 against 3 is an update. The next copy is at 2 against 2 and is not, and the one
  // after it is at 1 against 3, though its entry is unpublished.
  b.copied("kit1", 2, button, 1);
  b.copied("kit1", 4, toggle, 2);
  b.copied("kit1", 6, old, 1);
  b.copied("kit1", 2, 999, 1);    // its copy is gone
  b.copied("o1", 2, button, 1);   // another library's
  b.style("kit1:S:1");
  // Only the first record leads to an update. The second is behind the manifest but its local
  // style does not exist, and the third has a local style but no manifest entry.
  b.d.libraries.make_mut().styles = {Builder::record("kit1", "S:1", "kit1:S:1", 1),
                                     Builder::record("kit1", "S:2", "deleted", 1),
                                     Builder::record("kit1", "S:7", "kit1:S:1", 0)};  // no longer listed
  b.collection("kit1:C:1");
  // Extends the copy by its local id; the collection record below maps that to "C:1", which is
  // what opens the way for new variables.
  b.collection("mine", "kit1:C:1");
  b.d.libraries.make_mut().collections = {Builder::record("kit1", "C:1", "kit1:C:1", 1)};
  b.variable("kit1:V:1", "kit1:C:1");
  b.d.libraries.make_mut().variables = {Builder::record("kit1", "V:1", "kit1:V:1", 1)};

  const PendingUpdates pending = pending_library_updates(b.d, library_v3());
  std::vector<std::uint64_t> keys;
  for (const auto& c : pending.components) keys.push_back(c.key);
  EXPECT_EQ(keys, (std::vector<std::uint64_t>{2, 6}));
  // Two records share key 2 and library "kit1", so the root shows that the one with a live copy
  // was taken.
  EXPECT_EQ(pending.components[0].root, button);
  EXPECT_EQ(pending.styles, (std::vector<doc::ImportedRecord>{Builder::record("kit1", "S:1", "kit1:S:1", 1)}));
  EXPECT_TRUE(pending.collections.empty());
  // bg is newer; fg is new to the collection this file extends; "hidden"
  // is not published.
  EXPECT_EQ(pending.variables, (std::vector<doc::ImportedRecord>{Builder::record("kit1", "V:1", "kit1:V:1", 1),
                                                                 Builder::record("kit1", "V:2", "", 0)}));
  // Two components, one style, no collection and two variables.
  EXPECT_EQ(pending.size(), 5u);

  // Without the extending collection, fg is nothing to this file.
  b.d.variables.collections.mut().pop_back();
  EXPECT_EQ(pending_library_updates(b.d, library_v3()).variables.size(), 1u);
}

TEST(DefaultPublishSelection, NamesAndTheLastPublicationDecide) {
  Builder b;
  const NodeId button = b.add(1, NodeType::Component, "Button");
  const NodeId base = b.add(1, NodeType::Component, "_Base");
  const NodeId dot = b.add(1, NodeType::ComponentSet, ".Draft");
  const NodeId was_hidden = b.add(1, NodeType::Component, "Renamed");
  const NodeId left_out = b.add(1, NodeType::Component, "Left out");
  // Lies inside "Button" and is published with it, so it must not be a candidate of its own.
  const NodeId inner = b.add(button, NodeType::Component, "Inner");
  b.style("S:1");
  b.style("S:2");
  // Index 1 is "S:2"; it stays a candidate and is dropped only from the default selection.
  b.d.styles.mut()[1].name = "_private";
  b.collection("C:1");

  const PublishCandidates contents = library_contents(b.d);
  // Hidden names are still listed here: a name rules an item out of the default, not out of what
  // can be offered.
  EXPECT_EQ(contents.components, (std::vector<NodeId>{button, base, dot, was_hidden, left_out}));
  EXPECT_FALSE(std::count(contents.components.begin(), contents.components.end(), inner));
  EXPECT_EQ(contents.styles, (std::vector<std::string>{"S:1", "S:2"}));
  EXPECT_EQ(contents.collections, (std::vector<std::string>{"C:1"}));

  // With no last publication, the names alone decide.
  PublishSelection first = default_publish_selection(b.d, nullptr);
  EXPECT_EQ(first.components, (std::vector<NodeId>{button, was_hidden, left_out}));
  EXPECT_EQ(first.styles, (std::vector<std::string>{"S:1"}));
  EXPECT_EQ(first.collections, (std::vector<std::string>{"C:1"}));

  // The last publication carried "Renamed" unpublished as "_Renamed" (hidden
  // by its name then) and "Left out" unpublished by choice.
  doc::PublishedLibrary last;
  last.manifest.components = {{.id = button, .name = "Button", .set = false, .version = 1, .published = true},
                              {.id = was_hidden, .name = "_Renamed", .set = false, .version = 1, .published = false},
                              {.id = left_out, .name = "Left out", .set = false, .version = 1, .published = false}};
  // Unpublished under a name that is not hidden, so this collection is held back the next time, as
  // "Left out" is.
  last.manifest.collections = {{.id = "C:1", .name = "Theme", .version = 1, .published = false}};
  const PublishSelection next = default_publish_selection(b.d, &last);
  // "Renamed" comes back because its entry is unpublished under "_Renamed"; "Left out" has a
  // visible name in its entry and stays out.
  EXPECT_EQ(next.components, (std::vector<NodeId>{button, was_hidden}));
  // The manifest lists no styles, and an item it does not list is treated as new and offered.
  EXPECT_EQ(next.styles, (std::vector<std::string>{"S:1"}));
  EXPECT_TRUE(next.collections.empty());
}

// What a file took from other libraries is not offered again as its own:
// neither the component copies on the store page nor the styles and
// collections linked in; a set stands for its variants, and a component in
// an instance's own layers is the instance's.
TEST(LibraryContents, LeavesOutWhatCameFromLibraries) {
  Builder b;
  const NodeId store = b.store();
  const NodeId copy = b.add(store, NodeType::Component, "Copied button");
  b.copied("kit1", 7, copy);
  const NodeId own = b.add(1, NodeType::Component, "Own");
  const NodeId set = b.add(1, NodeType::ComponentSet, "Toggle");
  const NodeId variant = b.add(set, NodeType::Component, "State=On");
  const NodeId shown = b.instance(1, own);
  // The insertion may be refused, so the result is kept as it is and looked at only if a layer was
  // made.
  const auto in_instance = doc::insert_new_node(b.d, shown, NodeKind::of_type(NodeType::Component), "Inside", 0, 0,
                                                10, 10);
  b.style("S:1");
  b.style("kit1:S:9");
  b.collection("C:1");
  b.collection("kit1:C:2");
  // The record is what marks the style as linked in; the "kit1:" at the front of its id plays no
  // part in the check.
  b.d.libraries.make_mut().styles.push_back(Builder::record("kit1", "S:9", "kit1:S:9"));
  b.d.libraries.make_mut().collections.push_back(Builder::record("kit1", "C:2", "kit1:C:2"));

  const PublishCandidates contents = library_contents(b.d);
  // The set appears once and its variant not at all, since a variant is offered through its set.
  EXPECT_EQ(contents.components, (std::vector<NodeId>{own, set}));
  for (NodeId gone : {copy, variant}) EXPECT_FALSE(std::count(contents.components.begin(), contents.components.end(), gone));
  if (in_instance) { EXPECT_FALSE(std::count(contents.components.begin(), contents.components.end(), *in_instance)); }
  EXPECT_EQ(contents.styles, (std::vector<std::string>{"S:1"}));
  EXPECT_EQ(contents.collections, (std::vector<std::string>{"C:1"}));
  EXPECT_EQ(default_publish_selection(b.d, nullptr).components, (std::vector<NodeId>{own, set}));
}

TEST(LibraryUseReport, CountsInstancesOffTheStorePageByKey) {
  Builder b;
  const NodeId store = b.store();
  const NodeId set = b.add(store, NodeType::ComponentSet, "Toggle");
  const NodeId variant = b.add(set, NodeType::Component, "State=On");
  const NodeId button = b.add(store, NodeType::Component, "Button");
  const NodeId foreign = b.add(store, NodeType::Component, "Foreign");
  b.copied("kit1", 10, set);
  // Key 10 is recorded before key 9, so the ascending order expected below cannot come from the
  // order of the records.
  b.copied("kit1", 9, button);
  b.copied("o1", 8, foreign);
  const NodeId frame = b.add(1, NodeType::Frame, "Frame");
  b.instance(frame, variant);  // a variant counts for its set
  // Together with the variant above, this brings key 10 to 2. Counting the instance inside
  // "Button" as well would make it 3.
  b.instance(1, set);
  b.instance(1, button);
  b.instance(1, foreign);
  b.instance(button, variant);  // on the store page: not a use

  const LibraryLocalState report = library_use_report(b.d, "kit1");
  EXPECT_EQ(report.name, "Uses libraries");
  // Ascending by key as a number: 9 before 10.
  EXPECT_EQ(report.components,
            (std::vector<std::pair<std::string, std::uint32_t>>{{"9", 1}, {"10", 2}}));
  // No record carries either library id, so the report ends before any instance is counted.
  EXPECT_TRUE(library_use_report(b.d, "").components.empty());
  EXPECT_TRUE(library_use_report(b.d, "none").components.empty());
}

}  // namespace
}  // namespace sketvane::engine
