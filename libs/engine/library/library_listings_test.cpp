/*
 * Pins down what the library listings return for small documents built by hand. Listing results
 * are turned into JSON text and compared whole, so the order of entries, the order of keys and the
 * difference between null and a left-out key all count; the other queries are compared as values.
 * Ids in the expected text follow from the order of the `add` calls, with the page as 1 and the
 * first added layer as 2, so a layer added earlier in a test shifts the ids after it. Each test
 * builds its own documents and shares nothing with the others.
 */
#include "engine/library/library_listings.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/tree.hpp"
#include "engine/styles/styles_test_support.hpp"

namespace sketvane::engine {
namespace {

using testing::make_collection;
using testing::make_style;
namespace json = base::json;
using doc::NodeType;

std::string text(const json::Value& v) { return json::to_string(v); }
// A missing entry reads "none", which cannot be mistaken for an entry because an object's text
// starts with a brace.
std::string text(const std::optional<json::Object>& o) { return o ? text(json::Value(*o)) : "none"; }

doc::Collection collection(std::string id, std::string name, std::optional<std::string> extends = std::nullopt,
                           std::vector<doc::Mode> modes = {}) {
  doc::Collection c = make_collection(std::move(id), std::move(name), std::move(modes));
  c.extends = std::move(extends);
  return c;
}

TEST(LibraryListings, PublishableEntries) {
  doc::testing::TestDoc t;
  const NodeId button = t.add(NodeType::Component, t.page, 0, 0, 10, 10, "Button");
  // The second style's id is the first style's name: the first in the list wins.
  t.doc.styles = {make_style("S:1", "Red"), make_style("Red", "Blue"), make_style("S:3", "Green")};
  t.doc.variables.collections = {collection("C:1", "Colors"), collection("C:2", "Sizes")};
  const std::set<NodeId> chosen_ids = {button};
  // Mixes ids and a name on purpose. Selection compares the text of the requested key with this
  // set, not the item it resolves to: "Sizes" is selected, while "C:2", the id of the same
  // collection, is not.
  const TextSet chosen = {"S:1", "Sizes", "C:1"};
  const FirstByIdOrName<doc::Style> styles(t.doc.styles);
  const FirstByIdOrName<doc::Collection> collections(t.doc.variables.collections);

  const struct {
    std::optional<json::Object> entry;
    std::string expected;
  } cases[] = {
      {component_listing_entry(t.doc, chosen_ids, button), R"({"id":2,"name":"Button","selected":true})"},
      {component_listing_entry(t.doc, {}, button), R"({"id":2,"name":"Button","selected":false})"},
      // Deleted since it was chosen: left out, not written with an empty name.
      {component_listing_entry(t.doc, chosen_ids, 99), "none"},
      {style_listing_entry(styles, chosen, "S:1"), R"({"id":"S:1","name":"Red","selected":true})"},
      // Listed by name, written with the id; selection is of the key text.
      {style_listing_entry(styles, chosen, "Green"), R"({"id":"S:3","name":"Green","selected":false})"},
      {style_listing_entry(styles, chosen, "Red"), R"({"id":"S:1","name":"Red","selected":false})"},
      {style_listing_entry(styles, chosen, "Blue"), R"({"id":"Red","name":"Blue","selected":false})"},
      {style_listing_entry(styles, chosen, "S:9"), "none"},
      {collection_listing_entry(collections, chosen, "Sizes"),
       R"({"id":"C:2","name":"Sizes","selected":true})"},
      {collection_listing_entry(collections, chosen, "C:1"),
       R"({"id":"C:1","name":"Colors","selected":true})"},
      {collection_listing_entry(collections, chosen, "Nope"), "none"},
  };
  // The row number is printed on failure, since the entries are computed while the array is built
  // and carry no label of their own.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(text(cases[i].entry), cases[i].expected) << i;

  // 99 is no layer of the document, so the list has one entry for two ids instead of failing or
  // holding a gap.
  const NodeId ids[] = {99, button};
  EXPECT_EQ(text(json::Value(component_listing(t.doc, chosen_ids, ids))), R"([{"id":2,"name":"Button","selected":true}])");
  // Entries follow the order of the keys, not of the document: S:3 comes before the style whose id
  // is "Red", although that style stands second in the document. "Red" resolves to S:1 by name
  // because S:1 is first in the list, and "nothing" is dropped.
  const std::string keys[] = {"Red", "nothing", "S:3", "Blue"};
  EXPECT_EQ(text(json::Value(style_listing(t.doc, chosen, keys))),
            R"([{"id":"S:1","name":"Red","selected":false},{"id":"S:3","name":"Green","selected":false},)"
            R"({"id":"Red","name":"Blue","selected":false}])");
  // The same two collections that are selected above, asked for by their other key. The set holds
  // "C:1" and "Sizes", so "Colors" and "C:2" both come out unselected.
  const std::string collection_keys[] = {"Colors", "C:2"};
  EXPECT_EQ(text(json::Value(collection_listing(t.doc, chosen, collection_keys))),
            R"([{"id":"C:1","name":"Colors","selected":false},{"id":"C:2","name":"Sizes","selected":false}])");
}

TEST(LibraryListings, ExtendedCollections) {
  // Four cases in one list: a collection that extends nothing, one that extends an id found twice,
  // the second holder of that id, and one whose base is not in the list.
  const std::vector<doc::Collection> list = {collection("C:base", "Base"), collection("C:x", "X", "C:base"),
                                             collection("C:base", "Second"), collection("C:y", "Y", "C:gone")};
  EXPECT_EQ(extended_collection(list, list[0]), std::nullopt);
  const auto x = extended_collection(list, list[1]);
  // Stops the test here if there is no result, because the next lines dereference it. The same
  // holds for the checks on the inner optional and on `y`.
  ASSERT_TRUE(x);
  EXPECT_EQ(x->first, "C:x");
  ASSERT_TRUE(x->second);
  EXPECT_EQ(x->second->name, "Base");  // the first with that id
  const auto y = extended_collection(list, list[3]);
  ASSERT_TRUE(y);
  EXPECT_EQ(y->first, "C:y");
  // A base that is not in the list still gives a pair, with the extending collection's own id and
  // an empty second half. That keeps it apart from a collection that extends nothing, which gives
  // no pair.
  EXPECT_EQ(y->second, std::nullopt);
}

TEST(LibraryListings, VariableUsers) {
  doc::testing::TestDoc t;
  const NodeId a = t.add(NodeType::Rectangle, t.page);
  const NodeId b = t.add(NodeType::Rectangle, t.page);
  const NodeId c = t.add(NodeType::Rectangle, t.page);
  // Two properties bound to one variable: the layer must still be listed once, as the expected {a}
  // shows.
  t.edit(a).rare_mut().bound = {{"opacity", "V:1"}, {"fills/0/color", "V:1"}};
  // Keys are not looked at: a key that looks like a variable id never matches.
  t.edit(b).rare_mut().bound = {{"V:1", "V:2"}};
  t.edit(c).rare_mut().bound = {{"width", "V:3"}};
  const struct {
    TextSet ids;
    std::vector<NodeId> users;
  } cases[] = {
      {{"V:1"}, {a}},
      {{"V:2", "V:3"}, {b, c}},
      {{"V:9"}, {}},
      {{}, {}},
  };
  // Vectors are compared, so order matters too: {"V:2", "V:3"} must give b before c, the order in
  // which the layers were added. An empty id set matches no layer.
  for (const auto& k : cases) EXPECT_EQ(layers_binding_any(t.doc, k.ids), k.users);
  EXPECT_FALSE(binds_any_variable(t.get(t.page), {"V:1"}));  // no bindings at all
}

TEST(LibraryListings, AssetFolders) {
  doc::testing::TestDoc t;
  t.edit(t.page).name = "Page 1";
  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 10, 10, "Forms");
  // The path is the names of the page and the frames above, then the layer's own name split at
  // "/", with the last part as the label. Empty parts are dropped, so "a//b/" gives folder "a" and
  // label "b". When no part is left, as for "/" or an empty name, the whole name stays as the
  // label.
  const struct {
    std::string name;
    AssetFolderPath path;
  } cases[] = {
      {"Button", {{"Page 1", "Forms"}, "Button"}},
      {"Button / Primary / Large", {{"Page 1", "Forms", "Button", "Primary"}, "Large"}},
      {"a//b/", {{"Page 1", "Forms", "a"}, "b"}},
      {"/", {{"Page 1", "Forms"}, "/"}},
      {"", {{"Page 1", "Forms"}, ""}},
  };
  for (const auto& k : cases) {
    const NodeId id = t.add(NodeType::Component, frame, 0, 0, 10, 10, k.name);
    EXPECT_EQ(asset_folder_path(t.doc, id), k.path) << k.name;
  }
  // An id that is not in the document gives an empty path, not an error.
  EXPECT_EQ(asset_folder_path(t.doc, 999), AssetFolderPath{});

  // White space of any kind around a folder's name or a part of the layer's
  // own name leaves no trace, so " Kit " and "Kit" are one folder; a frame
  // whose name is only white space gives an empty folder.
  const NodeId kit = t.add(NodeType::Frame, t.page, 0, 0, 10, 10, " Kit\t\u00a0");
  // Lies inside `kit`, so the path of `inner` shows both outcomes at once: a trimmed name and a
  // name trimmed to nothing.
  const NodeId blank = t.add(NodeType::Frame, kit, 0, 0, 10, 10, " \t ");
  const NodeId tabbed = t.add(NodeType::Component, kit, 0, 0, 10, 10, "\tButton\u2003/\nPrimary ");
  const NodeId inner = t.add(NodeType::Component, blank, 0, 0, 10, 10, "Icon");
  EXPECT_EQ(asset_folder_path(t.doc, tabbed), (AssetFolderPath{{"Page 1", "Kit", "Button"}, "Primary"}));
  // The blank frame keeps its place as an empty folder, whereas empty parts of a layer's own name
  // are dropped. Paths therefore keep one folder for each frame above the layer.
  EXPECT_EQ(asset_folder_path(t.doc, inner), (AssetFolderPath{{"Page 1", "Kit", ""}, "Icon"}));
}

TEST(LibraryListings, ComponentList) {
  doc::testing::TestDoc t;
  // A document without components gives an empty array.
  EXPECT_EQ(text(json::Value(component_list(t.doc))), "[]");

  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 10, 10, "Frame");
  const NodeId set = t.add(NodeType::ComponentSet, frame, 0, 0, 10, 10, "Size");
  const NodeId v1 = t.add(NodeType::Component, set, 0, 0, 10, 10, "Size=S");
  t.add(NodeType::Component, set, 0, 0, 10, 10, "Size=M");
  t.add(NodeType::Component, set, 0, 0, 10, 10, "Size=L");
  // Makes one instance of the set and two of its first variant. The expected counts are 1 and 2,
  // which shows that instances of a variant are not added to the set's count; the other two
  // variants stay at 0.
  for (NodeId main : {set, v1, v1}) {
    const NodeId i = t.add(NodeType::Instance, t.page);
    t.edit(i).as<doc::NodeKind::Instance>()->component = main;
  }
  // A variant's folder ends with its set's name, because the set is a parent like the frame above
  // it. A slash-free name such as "Size=S" is its own label.
  EXPECT_EQ(text(json::Value(component_list(t.doc))),
            R"([{"folder":["Page 1","Frame"],"id":3,"instances":1,"label":"Size","name":"Size","page":1,"type":"COMPONENT_SET"},)"
            R"({"folder":["Page 1","Frame","Size"],"id":4,"instances":2,"label":"Size=S","name":"Size=S","page":1,"type":"COMPONENT"},)"
            R"({"folder":["Page 1","Frame","Size"],"id":5,"instances":0,"label":"Size=M","name":"Size=M","page":1,"type":"COMPONENT"},)"
            R"({"folder":["Page 1","Frame","Size"],"id":6,"instances":0,"label":"Size=L","name":"Size=L","page":1,"type":"COMPONENT"}])");
}

TEST(LibraryListings, ComponentListLibraryCopies) {
  doc::testing::TestDoc t;
  const NodeId hidden = doc::library_components_page(t.doc).value_or(0);
  // 0 stands for a failed call here, so the test stops before layers are added under a page that
  // does not exist.
  ASSERT_NE(hidden, 0u);
  const NodeId set = t.add(NodeType::ComponentSet, hidden, 0, 0, 10, 10, "Set");
  const NodeId variant = t.add(NodeType::Component, set, 0, 0, 10, 10, "V");
  const NodeId lone = t.add(NodeType::Component, hidden, 0, 0, 10, 10, "Lone");
  doc::ImportedComponent record;
  record.library = "lib-1";
  // The record names only the set. The variant has no record of its own and must get its library
  // through the set above it.
  record.root = set;
  t.doc.libraries.make_mut().components = {record};

  // Built after the layers and the record are in place, since the entries below are all answered
  // from this one index.
  const ComponentListIndex index = component_list_index(t.doc);
  auto entry = [&](NodeId id) { return component_list_entry(t.doc, t.get(id), index); };
  const auto s = entry(set);
  const auto v = entry(variant);
  const auto l = entry(lone);
  ASSERT_TRUE(s && v && l);
  // Found through the outermost component: "library" and no page.
  EXPECT_EQ(text(json::Value(*s->find("library"))), R"("lib-1")");
  EXPECT_TRUE(s->find("page")->is_null());
  EXPECT_EQ(text(json::Value(*v->find("library"))), R"("lib-1")");
  EXPECT_TRUE(v->find("page")->is_null());
  // No record: the hidden page stays, no "library".
  EXPECT_EQ(l->find("library"), nullptr);
  EXPECT_EQ(l->find("page")->as_u64(), hidden);
  // The page is a layer but no component, so it has no entry.
  EXPECT_EQ(entry(t.page), std::nullopt);
}

// A chain of frames under the page with a component at the bottom, `steps`
// parent steps below the page.
NodeId component_below(doc::Document& d, std::size_t steps) {
  // Starts from layer 1, the page of a new document. The new ids start at 1000 to stay clear of
  // it.
  NodeId parent = 1;
  NodeId id = 1000;
  for (std::size_t i = 0; i < steps; ++i, ++id) {
    // Only the last step makes a component. With one step there are no frames and the component
    // sits directly under the page.
    doc::Node n = doc::Node::make(id, doc::NodeKind::of_type(i + 1 == steps ? NodeType::Component : NodeType::Frame),
                                  "n", 1, 1);
    n.parent = parent;
    d.put_node(doc::NodeRef(std::move(n)), false);
    // Links parent and child both ways, as the child's `parent` alone would leave it out of the
    // parent's `children`.
    d.node_mut(parent).value()->children.push_back(id);
    parent = id;
  }
  // The last id added, so the component: 1000 for one step, 10,998 for 9,999 steps.
  return parent;
}

TEST(LibraryListings, ComponentPageWalkIsBounded) {
  // Both sides of the limit: 9,999 steps still reach the page, 10,000 do not. Past the limit the
  // component keeps its entry and only "page" turns null.
  const struct {
    std::size_t steps;
    bool finds_page;
  } cases[] = {{1, true}, {9'999, true}, {10'000, false}};
  for (const auto& k : cases) {
    doc::Document d;
    const NodeId id = component_below(d, k.steps);
    const auto entry = component_list_entry(d, *d.node(id), component_list_index(d));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->find("page")->is_null(), !k.finds_page) << k.steps;
  }
}

TEST(LibraryListings, LibraryContents) {
  doc::PublishedLibrary lib;
  auto d = std::make_shared<doc::Document>();
  // The second collection's id equals the first one's name, so a lookup of "Theme" fits both and
  // the order in the list decides.
  d->variables.collections = {collection("C:0", "Theme", std::nullopt, {{"m1", "Light"}, {"m2", "Dark"}}),
                              collection("Theme", "Other", std::nullopt, {{"m3", "Only"}})};
  lib.document = d;
  lib.manifest.components = {{.id = 7, .name = "Button", .set = true, .version = 2, .published = true},
                             {.id = 8, .name = "Hidden", .set = false, .version = 1, .published = false}};
  lib.manifest.styles = {{.id = "S:1", .name = "Red", .type = "FILL", .version = 3, .published = true}};
  // The record's id is the first collection's name: that collection's modes.
  lib.manifest.collections = {{.id = "Theme", .name = "Theme", .version = 4, .published = true},
                              {.id = "C:none", .name = "Gone", .version = 1, .published = true}};
  lib.manifest.variables = {
      {.id = "V:1", .name = "bg", .collection = "C:0", .type = "COLOR", .version = 5, .published = true},
      {.id = "V:2", .name = "off", .collection = "C:0", .type = "FLOAT", .version = 1, .published = false}};
  // Unpublished entries are left out, here the component "Hidden" and the variable "off", and the
  // flag itself is not written. "C:none" is published but has no collection in the document: it
  // stays listed with null modes.
  EXPECT_EQ(text(json::Value(library_contents_json(lib))),
            R"({"collections":[{"id":"Theme","modes":[{"id":"m1","name":"Light"},{"id":"m2","name":"Dark"}],)"
            R"("name":"Theme","version":4},{"id":"C:none","modes":null,"name":"Gone","version":1}],)"
            R"("components":[{"id":7,"name":"Button","set":true,"version":2}],)"
            R"("styles":[{"id":"S:1","name":"Red","type":"FILL","version":3}],)"
            R"("variables":[{"collection":"C:0","id":"V:1","name":"bg","type":"COLOR","version":5}]})");

  // With nothing published and no document, all four arrays must still be written, empty, so that
  // a reader finds the same keys in both cases.
  for (auto& c : lib.manifest.components) c.published = false;
  for (auto& c : lib.manifest.styles) c.published = false;
  for (auto& c : lib.manifest.collections) c.published = false;
  for (auto& c : lib.manifest.variables) c.published = false;
  lib.document = nullptr;
  EXPECT_EQ(text(json::Value(library_contents_json(lib))),
            R"({"collections":[],"components":[],"styles":[],"variables":[]})");
}

}  // namespace
}  // namespace sketvane::engine
