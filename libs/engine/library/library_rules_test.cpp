/*
 * Checks the library rules and the page lookups they rest on. Two tests hold faster code against a
 * slower reference: `PageOfLayers` against `doc::page_of` on a tree with broken, circular and very
 * deep parent chains, and `is_top_level_instance` against the full scope chain. The others run
 * small cases with expected results, often changing one thing at a time from a case that succeeds.
 * The helpers at the top of each group build the documents and records, and each test makes its
 * own.
 */
#include "engine/library/library_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/styles/styles_test_support.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeType;
using testing::make_collection;
using testing::make_style;
using Ids = std::vector<NodeId>;

// Sets only the child's `parent` link and leaves the parent's `children` alone, so these trees can
// be climbed but not descended. The parent need not exist, which the cycle and the broken chain
// below rely on.
void put(doc::Document& d, NodeId id, NodeType type, std::optional<NodeId> parent) {
  doc::Node n = doc::Node::make(id, doc::NodeKind::of_type(type), "n", 1, 1);
  n.parent = parent;
  d.put_node(doc::NodeRef(std::move(n)), false);
}

// Every shape a parent chain can take: short, 10,000 deep and beyond, a
// cycle, a missing parent, no parent.
doc::Document awkward_tree() {
  doc::Document d;
  NodeId parent = 1;
  // Layer 100 hangs from page 1 and each later one from the layer before, so layer 100 + n is n +
  // 1 steps below the page. The five extra layers carry the chain past the limit.
  for (NodeId id = 100; id < 100 + doc::kMaxAncestors + 5; ++id) {
    put(d, id, NodeType::Frame, parent);
    parent = id;
  }
  // Two frames that are each other's parent, with a rectangle hanging from the cycle. The first
  // frame names a parent that is added only on the next line.
  put(d, 20'000, NodeType::Frame, 20'001);
  put(d, 20'001, NodeType::Frame, 20'000);
  put(d, 20'002, NodeType::Rectangle, 20'001);
  put(d, 20'003, NodeType::Rectangle, 99'999);
  put(d, 20'004, NodeType::Rectangle, std::nullopt);
  // A second page with one layer on it, which `NodesOffPage` uses as the page to exclude.
  put(d, 20'005, NodeType::Page, std::nullopt);
  put(d, 20'006, NodeType::Rectangle, 20'005);
  return d;
}

// The remembered walks answer as the plain walk does, whatever the order of
// the questions.
TEST(LibraryRules, PageOfLayersMatchesPlainWalk) {
  const doc::Document d = awkward_tree();
  Ids ids;
  for (const auto& [id, n] : d.nodes()) ids.push_back(id);
  // Ascending order asks for parents before their children in the deep chain; descending order
  // starts at the deepest layer, where nothing is remembered yet.
  std::vector<Ids> orders = {ids, Ids(ids.rbegin(), ids.rend())};
  Ids interleaved;
  // Asks for every seventh layer first and then for all of them backwards, so the second pass
  // meets layers already answered with unanswered ones between them.
  for (std::size_t i = 0; i < ids.size(); i += 7) interleaved.push_back(ids[i]);
  for (std::size_t i = ids.size(); i-- > 0;) interleaved.push_back(ids[i]);
  orders.push_back(interleaved);
  // The plain walk costs the depth of each layer: compare a sample of the
  // deep chain (both sides of the limit) and every other layer.
  auto sampled = [](NodeId id) {
    const bool in_chain = id >= 100 && id < 100 + doc::kMaxAncestors + 5;
    // With a limit of 10,000 this keeps 20 multiples of 499 and the last 25 layers of the chain.
    // Together with the seven layers from 20,000 up that makes 52, which is why more than 40
    // comparisons can be demanded below.
    return !in_chain || id % 499 == 0 || id + 20 >= 100 + doc::kMaxAncestors;
  };
  for (const Ids& order : orders) {
    PageOfLayers pages(d);
    std::size_t differences = 0;
    std::size_t compared = 0;
    for (NodeId id : order) {
      // Asked for each layer, also those not compared, because every question may add to what is
      // remembered and so affect later answers.
      const std::optional<NodeId> page = pages.page_of(id);
      if (!sampled(id)) continue;
      ++compared;
      differences += page != doc::page_of(d, id);
    }
    EXPECT_EQ(differences, 0u);
    // Guards against a sample that has become so small that the check above proves little.
    EXPECT_GT(compared, 40u);
  }
  // A fresh object, so the first question has to walk the full 9,999 steps. Layer 555 lies on that
  // path and is asked for last, after walks that failed.
  PageOfLayers pages(d);
  EXPECT_EQ(pages.page_of(100 + 9'998), NodeId{1});  // 9,999 steps up
  EXPECT_EQ(pages.page_of(100 + 9'999), std::nullopt);
  EXPECT_EQ(pages.page_of(20'002), std::nullopt);
  EXPECT_EQ(pages.page_of(555), NodeId{1});
}

TEST(LibraryRules, NodesOffPage) {
  doc::Document d = awkward_tree();
  // With no page to exclude, every node is returned, pages included.
  const Ids all = nodes_off_page(d, std::nullopt);
  EXPECT_EQ(all.size(), d.nodes().size());
  const Ids off = nodes_off_page(d, NodeId{20'005});
  // Only the excluded page and its layer go; broken chains stay.
  EXPECT_EQ(off.size(), all.size() - 2);
  // `binary_search` needs ascending ids, so these two lines also rely on the result keeping the
  // node map's order. Layer 20,003 has no page at all and must not be taken for one on the
  // excluded page.
  EXPECT_TRUE(std::binary_search(off.begin(), off.end(), NodeId{20'003}));
  EXPECT_FALSE(std::binary_search(off.begin(), off.end(), NodeId{20'006}));
}

// page > top (instance of A) > nested (instance of B)
// hidden > copy (instance of A)
// page > in_slot_frame (overrides "slot") ... inside top: slotted (instance of C)
struct InstanceDoc {
  doc::testing::TestDoc t;
  NodeId hidden = 0, top = 0, nested = 0, copy = 0, slot = 0, slotted = 0;
  // No layers with these ids are added here; the instances only need something to point at.
  static constexpr NodeId kA = 500, kB = 501, kC = 502;
  NodeId instance(NodeId parent, NodeId main) {
    const NodeId id = t.add(NodeType::Instance, parent);
    t.edit(id).as<doc::NodeKind::Instance>()->component = main;
    return id;
  }
  // Parents have to exist before their children, so `top` comes before `nested` and `slot`, and
  // `slot` before `slotted`.
  InstanceDoc() {
    hidden = doc::library_components_page(t.doc).value_or(0);
    top = instance(t.page, kA);
    nested = instance(top, kB);
    copy = instance(hidden, kA);
    slot = t.add(NodeType::Frame, top);
    // This override makes the frame a slot. `slotted` lies inside `top` by its parent links and
    // yet starts a scope of its own.
    t.edit(slot).rare_mut().overrides = {"slot"};
    slotted = instance(slot, kC);
  }
};

TEST(LibraryRules, TopLevelInstances) {
  InstanceDoc d;
  // The early-stopping test agrees with the scope chain.
  for (const auto& [id, n] : d.t.doc.nodes()) {
    if (!n->is(NodeType::Instance)) continue;
    // The chain starts with the layer itself, hence the search from the second element; otherwise
    // each instance would count as nested in itself. The result is that `top`, `copy` and
    // `slotted` are top level and `nested` is not.
    const Ids chain = instance_scope_chain(d.t.doc, id);
    const bool nested = std::any_of(chain.begin() + 1, chain.end(),
                                    [&](NodeId a) { return d.t.get(a).is(NodeType::Instance); });
    EXPECT_EQ(is_top_level_instance(d.t.doc, *n), !nested) << id;
  }
}

doc::VariableValue number(double v) { return doc::VariableValue{doc::VariableValue::Number{v}}; }

TEST(LibraryRules, ValuesAndRemaps) {
  // m2 has an override but is not among the chosen modes, m1 is chosen but has no override, and m9
  // is overridden but is no mode of the variable. Only m3 takes its override, and m9 does not
  // appear in the result.
  const doc::VariableValues own = {{"m1", number(1)}, {"m2", number(2)}, {"m3", number(3)}};
  const doc::VariableValues overrides = {{"m2", number(20)}, {"m3", number(30)}, {"m9", number(90)}};
  EXPECT_EQ(inherited_values(own, overrides, {"m3", "m1"}),
            (ModeValues{{"m1", number(1)}, {"m2", number(2)}, {"m3", number(30)}}));

  using Match = std::optional<std::pair<std::string, std::string>>;
  // The only key is "x". The failing cases put "x" in the half of the pair that the function does
  // not look up, so a mix-up of the two halves would show.
  const std::map<std::string, std::string> map = {{"x", "X"}};
  EXPECT_EQ(remap_value(std::pair<std::string, std::string>{"a", "x"}, map), Match(std::pair{"a", "X"}));
  EXPECT_EQ(remap_value(std::pair<std::string, std::string>{"x", "a"}, map), std::nullopt);
  EXPECT_EQ(remap_key(std::pair<std::string, std::string>{"x", "b"}, map), Match(std::pair{"X", "b"}));
  EXPECT_EQ(remap_key(std::pair<std::string, std::string>{"b", "x"}, map), std::nullopt);
  EXPECT_EQ(remap_through(std::string("a"), std::string("x"), map), Match(std::pair{"a", "X"}));
}

// `key` is the item's id in the library and `local` the id of its copy in this document. The tests
// write the four values in this order.
doc::ImportedRecord record(std::string library, std::string key, std::string local, std::uint64_t version) {
  doc::ImportedRecord r;
  r.library = std::move(library);
  r.key = std::move(key);
  r.local = std::move(local);
  r.version = version;
  return r;
}

TEST(LibraryRules, UpdatesAndMerges) {
  const std::vector<doc::Style> locals = {make_style("S:1", "Red")};
  const std::vector<doc::LibraryStyle> manifest = {{.id = "k1", .name = "Red", .type = "FILL", .version = 4, .published = true},
                                                   {.id = "k2", .name = "Blue", .type = "FILL", .version = 9, .published = true}};
  const struct {
    // The first row meets every condition, and each later row breaks one: the version, the
    // library, the local copy or the key.
    doc::ImportedRecord record;
    bool update;
  } cases[] = {
      {record("L", "k1", "S:1", 3), true},
      {record("L", "k1", "S:1", 4), false},  // same version: no update
      {record("L", "k1", "S:1", 5), false},
      {record("M", "k1", "S:1", 3), false},  // another library
      {record("L", "k1", "S:9", 3), false},  // no local copy left
      {record("L", "k9", "S:1", 3), false},  // not in the manifest
  };
  for (const auto& k : cases)
    EXPECT_EQ(has_library_update(k.record, "L", locals, manifest), k.update) << k.record.key << k.record.version;

  // A record is known by library and key together. Version 7 against version 1 of the same pair is
  // still known, while another key or another library makes it missing, even with the same local
  // copy.
  const std::vector<doc::ImportedRecord> ours = {record("L", "k1", "S:1", 1)};
  EXPECT_FALSE(missing_import(record("L", "k1", "S:1", 7), locals, ours));  // already recorded
  EXPECT_TRUE(missing_import(record("L", "k2", "S:1", 7), locals, ours));
  EXPECT_TRUE(missing_import(record("M", "k1", "S:1", 7), locals, ours));
  EXPECT_FALSE(missing_import(record("M", "k1", "S:2", 7), locals, ours));  // no such local copy

  doc::Variable local;
  local.id = "V:1";
  local.name = "bg";
  const std::vector<doc::Variable> variables = {local};
  const std::set<std::string, std::less<>> extended = {"C:base"};
  auto lib_var = [](std::string id, std::string name, std::string collection) {
    return doc::LibraryVariable{.id = std::move(id),
                                .name = std::move(name),
                                .collection = std::move(collection),
                                .type = "COLOR",
                                .version = 1,
                                .published = true};
  };
  // The one case that is new: the collection is extended, and neither "V:7" nor "fg" exists
  // locally. The last case has the same id and name but a collection that is not extended.
  EXPECT_TRUE(new_in_extended_collection(lib_var("V:7", "fg", "C:base"), extended, variables));
  EXPECT_FALSE(new_in_extended_collection(lib_var("V:1", "fg", "C:base"), extended, variables));  // by id
  EXPECT_FALSE(new_in_extended_collection(lib_var("V:7", "bg", "C:base"), extended, variables));  // by name
  EXPECT_FALSE(new_in_extended_collection(lib_var("V:7", "fg", "C:other"), extended, variables));
}

TEST(LibraryRules, MatchCollection) {
  doc::Document ours;
  ours.variables.collections = {make_collection("C:local", "Theme")};
  doc::PublishedLibrary lib;
  auto theirs = std::make_shared<doc::Document>();
  // Two collections share the wanted name, and N:3 is published under another name. The right
  // answer, N:2, is thus neither the first with the name nor the only published one.
  theirs->variables.collections = {make_collection("N:1", "Theme"), make_collection("N:2", "Theme"),
                                   make_collection("N:3", "Other")};
  lib.document = theirs;
  // N:1 is listed but not published; N:2 is published.
  auto listed = [](std::string id, bool published) {
    return doc::LibraryCollection{.id = std::move(id), .name = "Theme", .version = 1, .published = published};
  };
  lib.manifest.collections = {listed("N:1", false), listed("N:2", true), listed("N:3", true)};
  using Match = std::optional<std::pair<std::string, std::string>>;
  EXPECT_EQ(match_collection(record("L", "k", "C:local", 1), ours, lib), Match(std::pair{"C:local", "N:2"}));
  // The record may name the local collection by its name; the pair still carries the id "C:local".
  EXPECT_EQ(match_collection(record("L", "k", "Theme", 1), ours, lib), Match(std::pair{"C:local", "N:2"}));
  EXPECT_EQ(match_collection(record("L", "k", "C:gone", 1), ours, lib), std::nullopt);
  // Entry 1 is N:2. Without it no published "Theme" is left, and N:3 must not be taken in its
  // place.
  lib.manifest.collections[1].published = false;
  EXPECT_EQ(match_collection(record("L", "k", "C:local", 1), ours, lib), std::nullopt);
}

TEST(LibraryRules, ComponentChangeRows) {
  doc::testing::TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, t.page);
  const NodeId button = t.add(NodeType::Component, frame, 0, 0, 10, 10, "Button");
  const NodeId label = t.add(NodeType::Text, button);
  const NodeId unlisted = t.add(NodeType::ComponentSet, t.page, 0, 0, 10, 10, "Set");
  doc::PublishedLibrary lib;
  lib.manifest.components = {{.id = button, .name = "Button", .published = true}};
  // The library gets its own copy of the document, so later edits to `t.doc` do not reach the
  // published side.
  lib.document = std::make_shared<doc::Document>(t.doc);
  const doc::Document published_state = t.doc;

  auto row = [&](NodeId id) { return component_change_row(t.doc, &lib, id, {button}); };
  ASSERT_TRUE(row(button));
  EXPECT_EQ(*row(button), (ComponentChangeRow{button, "Button", false, true, false}));
  // The set is not in the manifest, so it is reported as unchanged. It is also not among the
  // chosen ids, which hold only `button`.
  EXPECT_EQ(*row(unlisted), (ComponentChangeRow{unlisted, "Set", true, false, false}));
  EXPECT_EQ(row(999), std::nullopt);
  EXPECT_EQ(component_change_row(t.doc, nullptr, button, {})->changed, false);

  const struct {
    const char* what;
    std::function<void()> edit;
    bool changed;
  } cases[] = {
      {"moved", [&] { t.edit(button).transform = geom::Transform{1, 0, 0, 1, 40, 5}; }, false},
      {"re-parented", [&] { ASSERT_TRUE(doc::move_node(t.doc, button, t.page).has_value()); }, false},
      {"renamed", [&] { t.edit(button).name = "Button 2"; }, true},
      {"child edited", [&] { t.edit(label).opacity = 0.5f; }, true},
      {"child moved", [&] { t.edit(label).transform = geom::Transform{1, 0, 0, 1, 1, 0}; }, true},
      {"child added", [&] { t.add(NodeType::Rectangle, button); }, true},
      {"child removed", [&] { ASSERT_TRUE(doc::remove_node(t.doc, label).has_value()); }, true},
  };
  for (const auto& k : cases) {
    // Puts the document back before each edit. Otherwise the edits would add up, and after
    // "renamed" each later row would report a change whatever its own edit did.
    t.doc = published_state;
    k.edit();
    EXPECT_EQ(row(button)->changed, k.changed) << k.what;
  }
}

TEST(LibraryRules, KeepAction) {
  using A = doc::Action;
  // Only layer 7 was copied, so in the table an action that leads to 7 is kept and one that leads
  // to 8 is dropped.
  const std::set<NodeId> copied = {7};
  auto overlay = [](NodeId dest) {
    A::OpenOverlay o;
    o.dest = dest;
    return A{o};
  };
  A set_variable{A::SetVariable{}};
  std::get<A::SetVariable>(set_variable.value).variable = "V:1";
  const struct {
    A action;
    bool kept;
  } cases[] = {
      {{A::Navigate{7, false}}, true},
      {{A::Navigate{8, false}}, false},
      {{A::ScrollTo{.dest = 7, .offset = std::nullopt}}, true},
      {{A::ScrollTo{.dest = 8, .offset = std::nullopt}}, false},
      {overlay(7), true},
      {overlay(8), false},
      {{A::SwapOverlay{8}}, false},
      {{A::ChangeTo{7}}, true},
      {{A::Back{}}, true},
      {{A::CloseOverlay{}}, true},
      {{A::OpenUrl{"https://example.com"}}, true},
      {set_variable, false},
      {{A::SetVariableMode{"C:1", "m"}}, false},
      {{A::Conditional{}}, false},
  };
  // Runs the overload that takes a set. The one for maps uses the same template and differs only
  // in taking the copied ids from the map's keys.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(keep_action(cases[i].action, copied), cases[i].kept) << i;
}

}  // namespace
}  // namespace sketvane::engine
