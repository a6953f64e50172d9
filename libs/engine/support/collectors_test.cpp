/*
 * Compares each collector's result with a hand-written list, so order and duplicates are checked
 * along with content. Most document tests start from `LibraryDoc`, whose layers carry distinct
 * style and variable ids for the shown and the hidden page. Some tests then put the hidden page
 * among the shown ones to see the exclusion stop. The last test works on real files in a temporary
 * folder.
 */
#include "engine/support/collectors.hpp"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/tree.hpp"
#include "doc/variables/text_styles.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;
using Strings = std::vector<std::string>;

doc::ImportedRecord record(std::string library, std::string key, std::string local) {
  doc::ImportedRecord r;
  r.library = std::move(library);
  r.key = std::move(key);
  r.local = std::move(local);
  return r;
}

doc::ImportedComponent component(std::string library, std::uint64_t key, NodeId root) {
  doc::ImportedComponent c;
  c.library = std::move(library);
  c.key = key;
  c.root = root;
  return c;
}

// A document with a shown page and a hidden library page; layer 2 is on
// the shown page, the hidden page holds layer `on_hidden`.
struct LibraryDoc {
  // The members are filled in by the constructor; 0 stands for "not set".
  doc::testing::TestDoc t;
  NodeId shown = 0;
  NodeId child = 0;
  NodeId hidden_page = 0;
  NodeId on_hidden = 0;

  LibraryDoc() {
    // The order of these calls matters: the expected lists rely on the shown frame, its child and
    // the hidden layer having ascending ids.
    shown = t.add(NodeType::Frame, t.page);
    child = t.add(NodeType::Rectangle, shown);
    // If no page comes back the id becomes 0, and the later steps build on that; `StyleIds`
    // asserts that the hidden page is the one found here.
    hidden_page = doc::library_components_page(t.doc).value_or(0);
    on_hidden = t.add(NodeType::Rectangle, hidden_page);
    t.edit(shown).rare_mut().styles.fill = "S:fill";
    t.edit(shown).rare_mut().styles.text = "S:text";
    t.edit(child).rare_mut().styles.fill = "S:fill";
    t.edit(on_hidden).rare_mut().styles.stroke = "S:lib";
    // "opacity" is written first, but bindings come out in key order, so "fills/0/color" puts V:1
    // before V:2 in the expected lists.
    t.edit(shown).rare_mut().bound = {{"opacity", "V:2"}, {"fills/0/color", "V:1"}};
    t.edit(on_hidden).rare_mut().bound = {{"opacity", "V:lib"}};
  }
};

TEST(Collectors, StyleIds) {
  LibraryDoc d;
  ASSERT_EQ(hidden_library_page(d.t.doc), d.hidden_page);
  // `child` is listed before its own parent, so its S:fill appears first alone and again at the
  // end of the walk through `shown`. The missing layer 999 adds nothing.
  const NodeId roots[] = {d.child, d.shown, 999};
  EXPECT_EQ(style_ids_of_layers(d.t.doc, roots), (Strings{"S:fill", "S:fill", "S:text", "S:fill"}));
  EXPECT_EQ(style_ids_of_document(d.t.doc), (Strings{"S:fill", "S:text", "S:fill", "S:lib"}));
  EXPECT_EQ(style_ids_off_library_page(d.t.doc), (Strings{"S:fill", "S:text", "S:fill"}));

  // A text names styles through its own style and its runs too, after its
  // layer's links.
  const NodeId text = d.t.add(NodeType::Text, d.t.page);
  // The layer's fill link and the two text links get different ids where order matters: the
  // layer's link comes first, then the text's own style, then the run's.
  d.t.edit(text).rare_mut().styles.fill = "S:fill";
  auto* data = d.t.edit(text).as<doc::NodeKind::Text>();
  data->style.style_id = "S:base";
  data->runs.push_back(doc::StyleRun{});
  data->runs.back().style.style_id = "S:run";
  const NodeId just_text[] = {text};
  EXPECT_EQ(style_ids_of_layers(d.t.doc, just_text), (Strings{"S:fill", "S:base", "S:run"}));

  // A page that is shown is no hidden library page: nothing is left out.
  d.t.doc.pages.push_back(d.hidden_page);
  EXPECT_EQ(hidden_library_page(d.t.doc), std::nullopt);
  // With nothing excluded both collectors must agree, including S:lib from the formerly hidden
  // page.
  EXPECT_EQ(style_ids_off_library_page(d.t.doc), style_ids_of_document(d.t.doc));
}

TEST(Collectors, OnLibraryPage) {
  LibraryDoc d;
  struct Case {
    const char* what;
    NodeId id;
    bool on;
  };
  // Two levels below the page, so the walk has to pass a group before it reaches the answer.
  const NodeId deep = d.t.add(NodeType::Rectangle, d.t.add(NodeType::Group, d.hidden_page));
  const Case cases[] = {
      {"a layer on the hidden page", d.on_hidden, true},
      {"a layer nested below it", deep, true},
      {"the hidden page itself", d.hidden_page, true},
      {"a layer on a shown page", d.child, false},
      {"a shown page", d.t.page, false},
      {"a missing layer", 999, false},
  };
  for (const Case& c : cases) EXPECT_EQ(on_library_page(d.t.doc, c.id), c.on) << c.what;
  // Once the page is shown it hides nothing.
  d.t.doc.pages.push_back(d.hidden_page);
  // The form without a page argument looks the hidden page up on each call, so it sees the change
  // at once.
  EXPECT_FALSE(on_library_page(d.t.doc, d.on_hidden));
}

// Covers both sources, layer bindings first and variable aliases second. V:lib, bound only on the
// hidden page, must not appear.
TEST(Collectors, VariablesInUse) {
  LibraryDoc d;
  auto alias = [](std::string id) { return doc::VariableValue{doc::VariableValue::Alias{std::move(id)}}; };
  doc::Variable a;
  a.id = "V:a";
  // Written with m2 first, yet V:y is expected before V:x because the values are read in mode
  // order.
  a.values = {{"m2", alias("V:x")}, {"m1", alias("V:y")}};
  doc::Variable b;
  b.id = "V:b";
  // The plain number under m2 refers to no variable and adds nothing.
  b.values = {{"m1", alias("V:z")}, {"m2", doc::VariableValue{doc::VariableValue::Number{3}}}};
  d.t.doc.variables.variables = {a, b};
  EXPECT_EQ(variable_ids_in_use(d.t.doc, {}), (Strings{"V:1", "V:2", "V:y", "V:x", "V:z"}));
  // Skipping V:a removes its targets V:x and V:y, while the layers' bindings and V:b's alias
  // remain.
  EXPECT_EQ(variable_ids_in_use(d.t.doc, {"V:a"}), (Strings{"V:1", "V:2", "V:z"}));
}

TEST(Collectors, TextStylesAndImportedRecords) {
  doc::Document doc;
  doc::TextStyle big;
  big.font_size = 30;
  // Only the second style is given a text kind; the first keeps its default kind and must not be
  // listed.
  doc.styles.mut().resize(2);
  doc.styles.mut()[0].id = "S:1";
  doc.styles.mut()[1].id = "S:2";
  doc.styles.mut()[1].kind.value = doc::StyleKind::Text{big};
  const auto texts = doc::text_styles_by_id(doc);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].first, "S:2");
  EXPECT_EQ(texts[0].second, big);

  // A second text style with the same id: both are listed, in order, and
  // the table keyed by id keeps the later one.
  doc::TextStyle small;
  small.font_size = 8;
  doc.styles.mut().push_back(doc::Style{});
  doc.styles.mut().back().id = "S:2";
  doc.styles.mut().back().kind.value = doc::StyleKind::Text{small};
  const auto both = doc::text_styles_by_id(doc);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].second, small);
  const doc::TextStyleTable table = doc::text_style_table(doc);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at("S:2"), small);

  // The second record has the same local id as the first but another library, so only the library
  // test can leave it out.
  const std::vector<doc::ImportedRecord> records = {
      record("L", "k1", "S:1"), record("M", "k2", "S:1"), record("L", "k3", "S:3")};
  const auto used = imported_records_in_use(records, "L", {"S:1", "S:3"});
  ASSERT_EQ(used.size(), 2u);
  EXPECT_EQ(used[0].key, "k1");
  EXPECT_EQ(used[1].key, "k3");
  EXPECT_TRUE(imported_records_in_use(records, "L", {}).empty());
}

TEST(Collectors, LiveComponentsAndLayersToBuild) {
  doc::testing::TestDoc t;
  const NodeId root = t.add(NodeType::Component, t.page);
  // One component qualifies: the second has a root that does not exist, and the third belongs to
  // another library although its root is live.
  t.doc.libraries.make_mut().components = {component("L", 5, root), component("L", 6, 999),
                                           component("M", 7, root)};
  const auto live = live_imported_components(t.doc, "L");
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].key, 5u);

  std::map<NodeId, doc::NodeRef> records;
  for (NodeId id : {root, NodeId{40}, NodeId{41}, NodeId{42}})
    records.emplace(id, doc::NodeRef::make(doc::Node::make(id, doc::NodeKind::of_type(NodeType::Frame), "x", 1, 1)));
  // Of the four records, `root` is already in the document and 41 counts as handled, which leaves
  // 40 and 42.
  const auto todo = layers_to_build(records, std::set<NodeId>{41}, t.doc);
  ASSERT_EQ(todo.size(), 2u);
  EXPECT_EQ(todo[0].first, 40u);
  EXPECT_EQ(todo[1].first, 42u);
  EXPECT_EQ(todo[1].second->id, 42u);
}

TEST(Collectors, TransformedTangents) {
  // Vertex 1 is the end of the first segment and the start of the second, so touching it alone
  // selects one tangent from each.
  const doc::Segment segs[] = {{0, 1, {1, 2}, {3, 4}}, {1, 2, {5, 6}, {7, 8}}};
  const std::set<std::uint64_t> touched = {1};
  // A pure translation must give the same tangents as the identity.
  geom::Transform move;
  move.e = 50;
  move.f = -3;
  const std::vector<TangentChange> same = {{0, SegmentEnd::End, {3, 4}}, {1, SegmentEnd::Start, {5, 6}}};
  EXPECT_EQ(transformed_tangents(segs, touched, geom::Transform{}), same);
  EXPECT_EQ(transformed_tangents(segs, touched, move), same);
  // With a = 0, b = 1, c = -1 and d = 0, the tangent (3, 4) becomes (0*3 - 1*4, 1*3 + 0*4) = (-4,
  // 3). The offsets of 9 must not show up in the result.
  geom::Transform turn{0, 1, -1, 0, 9, 9};  // a quarter turn
  const std::vector<TangentChange> turned = {{0, SegmentEnd::End, {-4, 3}}, {1, SegmentEnd::Start, {-6, 5}}};
  EXPECT_EQ(transformed_tangents(segs, touched, turn), turned);
  EXPECT_TRUE(transformed_tangents(segs, {}, turn).empty());
}

TEST(Collectors, FolderFilesSkipFoldersAndOutsideLinks) {
  namespace fs = std::filesystem;
  // The process id keeps runs that happen at the same time apart, and the removal below clears
  // what an earlier run with the same id may have left.
  const fs::path root = fs::temp_directory_path() / ("sketvane_folder_files_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path assets = root / "assets";
  fs::create_directories(assets / "sub");
  EXPECT_TRUE(folder_files(assets).empty());  // only a subfolder
  std::ofstream(assets / "icon.png") << "png";
  std::ofstream(assets / "sub" / "deep.txt") << "deep";
  std::ofstream(root / "secret.txt") << "secret";
  // The byte 0xff cannot occur in UTF-8, so the expected name holds the three bytes EF BF BD of
  // U+FFFD in its place.
  std::ofstream(assets / "bad\xff.txt") << "x";
  // Four links, one accepted: this one resolves outside the folder, alias.png to a regular file
  // inside it, dirlink to a directory, and dangling to nothing.
  fs::create_symlink(root / "secret.txt", assets / "leak.txt");
  fs::create_symlink("icon.png", assets / "alias.png");
  fs::create_symlink("sub", assets / "dirlink");
  fs::create_symlink(root / "missing", assets / "dangling");

  // A set, because the order in which a directory is listed is unspecified.
  std::set<std::string> names;
  for (const auto& [name, path] : folder_files(assets)) {
    names.insert(name);
    // Paths are built from the folder as it was passed in, not from its canonical form, so they
    // compare equal even if the temporary folder is reached through a link.
    EXPECT_EQ(path.parent_path(), assets);
  }
  EXPECT_EQ(names, (std::set<std::string>{"alias.png", "bad\xef\xbf\xbd.txt", "icon.png"}));
  // A folder that cannot be opened gives an empty list and no exception.
  EXPECT_TRUE(folder_files(root / "nope").empty());
  fs::remove_all(root);
}

}  // namespace
}  // namespace sketvane::engine
