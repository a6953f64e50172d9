/*
 * Checks how published components are imported into a file and how such copies travel on to
 * another file, by comparing layers, ids and import records after each call. Each test builds its
 * own fixture: `f.library` is what gets imported, `f.lib.doc` is the design behind it and `f.doc`
 * is the file that receives the copies. An import answers a map from library ids to local ids, and
 * most expectations look layers up through it, since a copy's ids are not the library's. The
 * refresh test edits the design, republishes it and then raises the manifest's version by hand, in
 * that order. The last test chains two such maps, from library to source file and from source file
 * to target.
 */
#include "engine/cmd/library/library_import.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_test_fixture.hpp"

namespace sketvane::engine {
namespace {

using testing::LibraryFixture;

// A failed import marks the test as failed and yields an empty map; the test then goes on, and a
// later `ids.at(...)` throws instead of reading a wrong layer.
LayerIdMap import_ok(LibraryFixture& f, std::vector<NodeId> ids, bool update = false) {
  auto out = import_components(f.doc, *f.library, ids, update);
  EXPECT_TRUE(out.has_value()) << (out ? "" : out.error().to_string());
  return out.value_or(LayerIdMap{});
}

// A missing id fails the expectation but still answers a reference, to one static empty node, so
// callers can chain field reads without a null check.
const doc::Node& layer(const doc::Document& d, NodeId id) {
  static const doc::Node none;
  const doc::Node* n = d.node(id);
  EXPECT_NE(n, nullptr) << id;
  return n ? *n : none;
}

// Empty both when no store page is recorded and when the recorded id names no layer. The order of
// the children is kept, and the tests compare it exactly.
std::vector<NodeId> store_children(const doc::Document& d) {
  const doc::Node* store = d.libraries->store ? d.node(*d.libraries->store) : nullptr;
  if (!store) return {};
  return std::vector<NodeId>(store->children.begin(), store->children.end());
}

TEST(LibraryImport, NeededComponentsFollowInstancesAndSwapChoices) {
  LibraryFixture f;
  const doc::Document& lib = f.lib.doc;
  // Card shows Icon, offers Icon and Hidden as swap choices and names three
  // components the library lacks; its own root stays first.
  EXPECT_EQ(collect_needed_components(lib, std::vector<NodeId>{f.card}),
            (std::vector<NodeId>{f.card, f.hidden, f.icon}));
  // A variant given as itself is not replaced by its set.
  EXPECT_EQ(collect_needed_components(lib, std::vector<NodeId>{f.variant_hover, f.icon, f.variant_hover}),
            (std::vector<NodeId>{f.variant_hover, f.icon}));
  EXPECT_EQ(collect_needed_components(lib, std::vector<NodeId>{}), std::vector<NodeId>{});
}

TEST(LibraryImport, StylesAndVariablesUsedBySubtrees) {
  LibraryFixture f;
  // 12345 stands beside the set and adds nothing to either result: both functions return plain
  // sets, so a root that contributes nothing is passed over and not reported.
  const std::vector<NodeId> roots = {f.button_set, 12345};
  EXPECT_EQ(styles_used_by(f.lib.doc, roots), (AssetIdSet{"S:red"}));
  const VariablesUsed used = variables_used_by(f.lib.doc, roots);
  EXPECT_EQ(used.variables, (AssetIdSet{"V:brand"}));
  EXPECT_EQ(used.collections, (AssetIdSet{"C:colours"}));
  EXPECT_TRUE(styles_used_by(f.lib.doc, std::vector<NodeId>{f.icon}).empty());
}

TEST(LibraryImport, AVariantBringsItsWholeSetWithItsStylesAndVariables) {
  LibraryFixture f;
  const LayerIdMap ids = import_ok(f, {f.variant_hover});
  // Four entries though one variant was asked for: the set, its default and hover variants, and
  // the styled rectangle.
  ASSERT_EQ(ids.size(), 4u);
  ASSERT_TRUE(f.doc.libraries->store);
  const NodeId store = *f.doc.libraries->store;
  EXPECT_EQ(layer(f.doc, store).name, "Library components");
  // The store is a page layer of the document but is kept out of the page list, which is what
  // hides it.
  EXPECT_EQ(std::count(f.doc.pages.begin(), f.doc.pages.end(), store), 0);
  EXPECT_EQ(store_children(f.doc), std::vector<NodeId>{ids.at(f.button_set)});
  EXPECT_EQ(layer(f.doc, ids.at(f.variant_hover)).name, "State=Hover");
  EXPECT_EQ(layer(f.doc, ids.at(f.variant_hover)).parent, ids.at(f.button_set));

  const doc::Node& body = layer(f.doc, ids.at(f.styled_rect));
  // Asset ids gain the library's id in front: "S:red" becomes "LIB:S:red". In the mode choice
  // below, the collection is renamed the same way but the mode's own id, "m:dark", stays as it
  // was.
  EXPECT_EQ(body.rare().styles.fill, "LIB:S:red");
  EXPECT_EQ(body.rare().bound, (std::map<std::string, std::string, std::less<>>{{"fills/0/color", "LIB:V:brand"}}));
  EXPECT_EQ(body.rare().var_modes, (std::map<std::string, std::string, std::less<>>{{"LIB:C:colours", "m:dark"}}));
  ASSERT_EQ(f.doc.libraries->components.size(), 1u);
  const doc::ImportedComponent& record = f.doc.libraries->components[0];
  EXPECT_EQ(record.library, "LIB");
  // The record is keyed by the set, not by the variant that was asked for, so a later request for
  // another layer of the set leads to the same record.
  EXPECT_EQ(record.key, f.button_set);
  EXPECT_EQ(record.root, ids.at(f.button_set));
  EXPECT_EQ(record.version, 2u);
  EXPECT_EQ(record.ids, (std::map<std::uint64_t, std::uint64_t>(ids.begin(), ids.end())));
}

TEST(LibraryImport, ASecondImportReusesTheCopy) {
  LibraryFixture f;
  // The first request names a rectangle inside the set and the second the set itself. Both resolve
  // to the same root, so the maps must be equal and the document unchanged.
  const LayerIdMap first = import_ok(f, {f.styled_rect});
  const doc::Document before = f.doc;
  const LayerIdMap second = import_ok(f, {f.button_set});
  EXPECT_EQ(second, first);
  EXPECT_EQ(f.doc.nodes().size(), before.nodes().size());
  EXPECT_EQ(*f.doc.libraries, *before.libraries);
  EXPECT_EQ(f.doc.styles, before.styles);
}

TEST(LibraryImport, AComponentBringsTheComponentsItNeedsEachWithItsRecord) {
  LibraryFixture f;
  const LayerIdMap ids = import_ok(f, {f.card});
  // Copies and records stand in the order `collect_needed_components` finds the roots: Card,
  // Hidden, Icon. The index 2 used below relies on that.
  EXPECT_EQ(store_children(f.doc), (std::vector<NodeId>{ids.at(f.card), ids.at(f.hidden), ids.at(f.icon)}));
  ASSERT_EQ(f.doc.libraries->components.size(), 3u);
  EXPECT_EQ(f.doc.libraries->components[2].key, f.icon);

  const auto* shown = layer(f.doc, ids.at(f.card_icon)).as<doc::NodeKind::Instance>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->component, ids.at(f.icon));
  // The instance of a component the library lacks is a frame with its layers.
  EXPECT_TRUE(layer(f.doc, ids.at(f.card_stray)).is(doc::NodeType::Frame));

  const auto* defs = layer(f.doc, ids.at(f.card)).as<doc::NodeKind::Component>();
  ASSERT_NE(defs, nullptr);
  EXPECT_FALSE(defs->props.contains("Gone"));
  // The default comes first, then the choices offered. Both hold ids of local copies, and the
  // choices keep the definition's order, Icon before Hidden, although the store holds Hidden
  // first.
  EXPECT_EQ(std::get<doc::InstanceSwapProp>(defs->props.at("Icon")),
            (doc::InstanceSwapProp{ids.at(f.icon), {ids.at(f.icon), ids.at(f.hidden)}}));
  EXPECT_EQ(std::get<doc::SlotProp>(defs->props.at("Slot")).preferred, std::vector<NodeId>{ids.at(f.icon)});

  // The thumbnail mark stays in the library.
  EXPECT_EQ(layer(f.doc, ids.at(f.icon)).rare().plugin_data,
            (std::map<std::string, std::string, std::less<>>{{"other", "kept"}}));

  // Navigating to the loose frame goes (and the interaction with nothing
  // else), going back and scrolling to a copied layer stay.
  const std::vector<doc::Interaction>& interactions = layer(f.doc, ids.at(f.card)).rare().interactions;
  ASSERT_EQ(interactions.size(), 2u);
  ASSERT_EQ(interactions[0].actions.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<doc::Action::Back>(interactions[0].actions[0].value));
  ASSERT_EQ(interactions[1].actions.size(), 1u);
  EXPECT_EQ(std::get<doc::Action::ScrollTo>(interactions[1].actions[0].value).dest, ids.at(f.card_label));

  // Importing what came along later reuses its copy.
  const std::size_t layers = f.doc.nodes().size();
  // Icon was never asked for by itself, yet it can be found from a rectangle inside it, because
  // each needed root got a record of its own.
  EXPECT_EQ(import_ok(f, {f.icon_rect}).at(f.icon), ids.at(f.icon));
  EXPECT_EQ(f.doc.nodes().size(), layers);
  EXPECT_EQ(f.doc.libraries->components.size(), 3u);
}

TEST(LibraryImport, InstanceChoicesFollowTheCopiesOrGo) {
  LibraryFixture f;
  doc::Node record;
  record.id = 50;
  doc::NodeKind::Instance instance;
  instance.component = f.card;
  // The choice goes in as a string of digits and comes out as a number: with Hidden mapped to 8,
  // the expected text is "Icon":8 without quotes around the 8.
  instance.props["Icon"] = base::json::Value(std::to_string(f.hidden));
  instance.props["Text"] = base::json::Value("kept as it is");
  record.kind = instance;

  // Card is mapped in both cases, since an instance whose main component has no entry becomes a
  // frame and the null check below would stop the test. Only Hidden's entry differs: without it
  // the swap choice goes, while the text value stays.
  const struct {
    LayerIdMap ids;
    std::string expected;
  } cases[] = {
      {{{f.card, 7}, {f.hidden, 8}}, R"({"Icon":8,"Text":"kept as it is"})"},
      {{{f.card, 7}}, R"({"Text":"kept as it is"})"},
  };
  for (const auto& c : cases) {
    doc::Node copy = record;
    rewrite_copied_layer(copy, f.lib.doc, c.ids, nullptr);
    const auto* out = copy.as<doc::NodeKind::Instance>();
    ASSERT_NE(out, nullptr);
    base::json::Object props;
    for (const auto& [k, v] : out->props) props.insert(k, v);
    EXPECT_EQ(base::json::to_string(base::json::Value(props)), c.expected);
  }
}

TEST(LibraryImport, ARefreshKeepsTheIdsOfLayersTheLibraryStillHas) {
  LibraryFixture f;
  const LayerIdMap first = import_ok(f, {f.button_set});
  // An instance elsewhere in the file shows the copied variant.
  const NodeId user = [&] {
    auto id = doc::insert_new_node(f.doc, 1, doc::NodeKind::of_type(doc::NodeType::Instance), "Use", 0, 0, 10, 10);
    return id.value_or(0);
  }();
  (*f.doc.node_mut(user))->as<doc::NodeKind::Instance>()->component = first.at(f.variant_default);

  // The library renames a layer, drops the hover variant, adds a layer and
  // publishes the set at version 4.
  f.lib.edit(f.styled_rect).name = "Renamed";
  ASSERT_TRUE(doc::remove_node(f.lib.doc, f.variant_hover));
  const NodeId added = f.lib.add(doc::NodeType::Ellipse, f.variant_default, 0, 0, 5, 5, "Dot");
  f.republish();

  // Without a newer version nothing is copied again, update flag or not.
  EXPECT_EQ(import_ok(f, {f.button_set}, true), first);
  // The published version 4 is now ahead of the recorded one, so the copy is out of date. Without
  // the update flag the import still answers the old map, with the dropped hover variant in it.
  f.library->manifest.components[0].version = 4;
  EXPECT_EQ(import_ok(f, {f.button_set}, false), first);

  const LayerIdMap refreshed = import_ok(f, {f.button_set}, true);
  // Layers the library still has keep their local ids, so instances elsewhere in the file need no
  // rewriting; the instance checked below still points to its variant.
  EXPECT_EQ(refreshed.at(f.button_set), first.at(f.button_set));
  EXPECT_EQ(refreshed.at(f.styled_rect), first.at(f.styled_rect));
  EXPECT_EQ(layer(f.doc, refreshed.at(f.styled_rect)).name, "Renamed");
  EXPECT_FALSE(refreshed.contains(f.variant_hover));
  EXPECT_EQ(f.doc.node(first.at(f.variant_hover)), nullptr);
  ASSERT_TRUE(refreshed.contains(added));
  // The loop also covers the id of the removed hover copy: a freed id must not be given to the new
  // layer, or an old reference to it would show the wrong thing.
  for (const auto& [from, to] : first) EXPECT_NE(to, refreshed.at(added)) << "a new layer gets a fresh id";
  EXPECT_EQ(layer(f.doc, user).as<doc::NodeKind::Instance>()->component, first.at(f.variant_default));
  ASSERT_EQ(f.doc.libraries->components.size(), 1u);
  EXPECT_EQ(f.doc.libraries->components[0].version, 4u);
  // The refreshed set is still the store's one child, so a refresh works on the existing copy and
  // puts no second one beside it.
  EXPECT_EQ(store_children(f.doc), std::vector<NodeId>{first.at(f.button_set)});
}

TEST(LibraryImport, ACopyThatWasDeletedIsMadeAgain) {
  LibraryFixture f;
  const LayerIdMap first = import_ok(f, {f.icon});
  ASSERT_TRUE(doc::remove_node(f.doc, first.at(f.icon)));
  const LayerIdMap again = import_ok(f, {f.icon});
  EXPECT_NE(again.at(f.icon), first.at(f.icon));
  // One record, pointing to the new copy: no entry for the deleted root stays behind.
  ASSERT_EQ(f.doc.libraries->components.size(), 1u);
  EXPECT_EQ(f.doc.libraries->components[0].root, again.at(f.icon));
}

TEST(LibraryImport, LayersOutsideComponentsAreRefused) {
  LibraryFixture f;
  // A layer outside any component, an id without a layer, and an empty list. The empty list is
  // refused as well, not answered with an empty map.
  for (const std::vector<NodeId>& ids : {std::vector<NodeId>{f.loose}, std::vector<NodeId>{424242},
                                        std::vector<NodeId>{}}) {
    auto out = import_components(f.doc, *f.library, ids, false);
    ASSERT_FALSE(out.has_value());
    // The wording is spelled out, so a change to `kNoSuchLibraryComponent` has to be made here
    // too.
    EXPECT_EQ(out.error().to_string(), "no such component in the library");
  }
  // All three refusals ran on the same document, so none of them made a store page before failing.
  EXPECT_FALSE(f.doc.libraries->store);
}

TEST(LibraryImport, ForeignLayersBringTheirLibraryCopies) {
  // One file imports Card from the library and places an instance of it.
  LibraryFixture f;
  const LayerIdMap theirs = import_ok(f, {f.card});
  auto placed = doc::insert_new_node(f.doc, 1, doc::NodeKind::of_type(doc::NodeType::Instance), "Card", 0, 0, 10, 10);
  ASSERT_TRUE(placed);
  (*f.doc.node_mut(*placed))->as<doc::NodeKind::Instance>()->component = theirs.at(f.card);
  // Taken after the instance was placed, so the source holds both the instance and the library
  // copies it shows.
  const doc::Document source = f.doc;

  const auto paste = [&](doc::Document& target) {
    // The caller has copied the instance itself to a fresh id.
    const NodeId to = target.new_node_id().value_or(0);
    // The clone still names the source file's component id, which means nothing in the target
    // until `copy_foreign_layers` points it to the target's copy.
    doc::Node copy = *source.node(*placed);
    copy.id = to;
    EXPECT_TRUE(doc::insert_node(target, copy, 1));
    // Card's needs are listed with it, because a library copy whose root is not in this set is not
    // brought along.
    const std::set<NodeId> roots = {theirs.at(f.card), theirs.at(f.icon), theirs.at(f.hidden)};
    auto out = copy_foreign_layers(target, source, {{*placed, to}}, &roots);
    EXPECT_TRUE(out.has_value()) << (out ? "" : out.error().to_string());
    return std::pair{to, out.value_or(LayerIdMap{})};
  };

  // A file without copies of the library gets them, with the source's records.
  doc::Document fresh("Other");
  const auto [to, brought] = paste(fresh);
  ASSERT_EQ(fresh.libraries->components.size(), 3u);
  const doc::ImportedComponent& card = fresh.libraries->components[0];
  EXPECT_EQ(card.library, "LIB");
  EXPECT_EQ(card.key, f.card);
  EXPECT_EQ(card.version, 3u);
  EXPECT_EQ(card.root, brought.at(theirs.at(f.card)));
  // The record is keyed by library ids, while `brought` is keyed by source ids, so the library id
  // first goes through `theirs`.
  EXPECT_EQ(card.ids.at(f.card_icon), brought.at(theirs.at(f.card_icon)));
  EXPECT_EQ(layer(fresh, to).as<doc::NodeKind::Instance>()->component, card.root);
  EXPECT_EQ(layer(fresh, card.root).parent, fresh.libraries->store);
  EXPECT_EQ(layer(fresh, brought.at(theirs.at(f.card_icon))).as<doc::NodeKind::Instance>()->component,
            brought.at(theirs.at(f.icon)));

  // A file with its own live copy of Card points the pasted instance to it
  // and copies nothing.
  LibraryFixture g;
  const LayerIdMap mine = import_ok(g, {g.card});
  const std::size_t layers = g.doc.nodes().size();
  const auto [to2, matched] = paste(g.doc);
  // The one extra layer is the instance that `paste` inserted itself.
  EXPECT_EQ(g.doc.nodes().size(), layers + 1);
  EXPECT_EQ(g.doc.libraries->components.size(), 3u);
  EXPECT_EQ(layer(g.doc, to2).as<doc::NodeKind::Instance>()->component, mine.at(g.card));
  // A matched copy is answered in the map just like a newly made one, so callers can map source
  // ids without knowing which happened.
  EXPECT_EQ(matched.at(theirs.at(f.card)), mine.at(g.card));
}

}  // namespace
}  // namespace sketvane::engine
