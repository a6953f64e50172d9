/*
 * Checks what library_changes puts into a publication: which assets are copied, which of them are
 * marked as offered, and which version each manifest entry gets. The tests start from a KitFile,
 * pick assets in a PublishSelection and compare the returned manifest and library document with
 * expected values. A first publication passes no previous one; a later one is given an earlier
 * result, against which the versions are settled. Refusals come back as the error of a
 * std::expected, so has_value() is checked before a result is read.
 */
#include "engine/cmd/library/library_versions.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_publish_test_fixture.hpp"

namespace sketvane::engine {
namespace {

using testing::entry_versions;
using testing::KitFile;

// GoogleTest builds a new fixture object for each test, so edits made to kit in one test do not
// reach another.
struct LibraryVersionsTest : ::testing::Test {
  KitFile kit;

  // V:gap, its collection C:space and the component _Draft are not named here, so if one of them
  // shows up in a result, it came along as a dependency.
  PublishSelection everything() const {
    return {
        .components = {kit.button, kit.icon}, .styles = {"S:red", "S:shadow"}, .collections = {"C:colours"}};
  }
  // The last two arguments are fixed, so calls differ only in the file's state, the previous
  // publication, the selection and the description. The last one is expected back as
  // manifest.time.
  std::expected<doc::PublishedLibrary, CommandError> publish(const doc::PublishedLibrary* previous,
                                                             const PublishSelection& selection,
                                                             std::optional<std::string> description = {}) {
    return library_changes(kit.doc(), previous, selection, description, 7, 1'767'225'600);
  }
};

TEST_F(LibraryVersionsTest, AFirstPublicationCopiesWhatItOffersAndWhatThatNeeds) {
  const doc::Document before = kit.doc();
  auto first = publish(nullptr, everything(), "Shared parts");
  ASSERT_TRUE(first.has_value()) << first.error().to_string();
  const doc::LibraryManifest& m = first->manifest;
  EXPECT_EQ(m.version, 1u);
  ASSERT_EQ(m.id.size(), 16u);
  // npos means that no character falls outside the lowercase hex digits; with the size check
  // above, the id is exactly 16 of them.
  EXPECT_EQ(m.id.find_first_not_of("0123456789abcdef"), std::string::npos) << m.id;
  EXPECT_EQ(m.name, "Kit");
  EXPECT_EQ(m.description, "Shared parts");
  EXPECT_EQ(m.time, 1'767'225'600u) << "the engine clock's time";
  // With no earlier publication to carry a version over from, each entry starts at the library's
  // own version, 1.
  for (const auto& [key, version] : entry_versions(m)) EXPECT_EQ(version, 1u) << key;

  ASSERT_EQ(m.components.size(), 2u);
  EXPECT_EQ(m.components[0], (doc::LibraryAsset{kit.button, "Button", true, 1, true}));
  EXPECT_EQ(m.components[1], (doc::LibraryAsset{kit.icon, "Icon", false, 1, true}));
  EXPECT_EQ(m.styles, (std::vector<doc::LibraryStyle>{{"S:red", "Red", "paint", 1, true},
                                                      {"S:shadow", "Shadow", "effect", 1, true}}));
  // The hidden variable stays out; the alias brings its target and the
  // target's collection along, neither of them offered.
  EXPECT_EQ(m.collections, (std::vector<doc::LibraryCollection>{{"C:colours", "Colours", 1, true},
                                                                {"C:space", "Space", 1, false}}));
  EXPECT_EQ(m.variables,
            (std::vector<doc::LibraryVariable>{{"V:brand", "Brand", "C:colours", "color", 1, true},
                                               {"V:gap", "Gap", "C:space", "number", 1, false},
                                               {"V:link", "Link", "C:colours", "number", 1, true}}));

  // The library document: one page, "Library", holding the copies under
  // the file's ids at their places on the page.
  const doc::Document& lib = *first->document;
  EXPECT_EQ(lib.name, "Kit");
  ASSERT_EQ(lib.pages.size(), 1u);
  EXPECT_EQ(lib.current_page, lib.pages[0]);
  const doc::Node* page = lib.node(lib.pages[0]);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->name, "Library");
  EXPECT_EQ(page->children.to_vector(), (std::vector<NodeId>{kit.button, kit.icon}));
  ASSERT_NE(lib.node(kit.body), nullptr);
  // Compares the layer itself and not just its presence: a layer deep inside a copied component
  // must equal its source.
  EXPECT_EQ(*lib.node(kit.body), *kit.doc().node(kit.body));
  // _Draft is neither selected nor used by Button or Icon, so no node of that name may turn up at
  // any depth.
  for (const auto& [id, layer] : lib.nodes()) EXPECT_NE(layer->name, "_Draft");
  EXPECT_EQ(lib.node(kit.icon)->transform.e, 300);
  EXPECT_EQ(lib.styles.size(), 2u);

  // Nothing in the file changed.
  EXPECT_EQ(kit.doc().nodes().size(), before.nodes().size());
  // library_changes only answers the publication; the file does not come to hold it through this
  // call.
  EXPECT_EQ(kit.doc().published_library, nullptr);
}

TEST_F(LibraryVersionsTest, OnlyChangedItemsTakeTheNewVersion) {
  auto first = publish(nullptr, everything());
  ASSERT_TRUE(first.has_value());
  // The base of the expected maps below: keys such as "style S:red", each with version 1.
  const std::map<std::string, std::uint64_t> all_one = entry_versions(first->manifest);

  struct Case {
    std::string name;
    std::function<void(KitFile&)> edit;
    std::optional<std::string> description;
    // The entries that take version 2; empty with `error` set.
    std::vector<std::string> changed;
    std::string error;
  };
  const std::string no_changes =
      "command `library.publish` is not available right now: no changes to publish since version 1";
  // The cases are measured against the same first publication and not against the case before, so
  // a successful one gives version 2 wherever it stands in the list. The renamed file and the new
  // description show that the library can take a new version while no entry does.
  const std::vector<Case> cases = {
      {"nothing touched", [](KitFile&) {}, std::nullopt, {}, no_changes},
      {"a component moved on its page",
       [](KitFile& k) { k.file.edit(k.icon).transform.e = 900; },
       std::nullopt,
       {},
       no_changes},
      {"a fill inside a variant",
       [](KitFile& k) {
         // The edited layer has no entry of its own. The change counts for the component that
         // holds it, so Button goes to 2 and Icon stays at 1.
         k.file.edit(k.body).fills = {doc::solid_paint(doc::Color{0, 1, 0, 1})};
       },
       std::nullopt,
       {"component Button"},
       ""},
      {"a renamed layer inside a component",
       [](KitFile& k) { k.file.edit(k.glyph).name = "Mark"; },
       std::nullopt,
       {"component Icon"},
       ""},
      {"the file renamed", [](KitFile& k) { k.doc().name = "Kit 2"; }, std::nullopt, {}, ""},
      {"only a description", [](KitFile&) {}, "New words", {}, ""},
      {"a renamed style",
       [](KitFile& k) { k.doc().styles.mut()[0].name = "Crimson"; },
       std::nullopt,
       {"style S:red"},
       ""},
      {"a variable's value",
       [](KitFile& k) { k.doc().variables.variables[0].values["m:light"] = testing::kit_color(1, 1, 1); },
       std::nullopt,
       {"variable V:brand"},
       ""},
      {"a renamed mode",
       [](KitFile& k) { k.doc().variables.collections.mut()[0].modes[1].name = "Night"; },
       std::nullopt,
       {"collection C:colours"},
       ""},
  };
  for (const Case& c : cases) {
    KitFile fresh;
    c.edit(fresh);
    // The selection takes its ids from the fixture's kit while the document is that of `fresh`, so
    // the test relies on KitFile giving the same ids each time it is built.
    auto next = library_changes(fresh.doc(), &*first, everything(), c.description, 7, 1'767'225'600);
    if (!c.error.empty()) {
      ASSERT_FALSE(next.has_value()) << c.name;
      EXPECT_EQ(next.error().to_string(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(next.has_value()) << c.name << ": " << next.error().to_string();
    EXPECT_EQ(next->manifest.version, 2u) << c.name;
    EXPECT_EQ(next->manifest.id, first->manifest.id) << c.name;
    std::map<std::string, std::uint64_t> expected = all_one;
    // For the renamed style the map holds 2 under "style S:red" and 1 elsewhere. A mistyped key
    // would be inserted here as an extra entry and fail the comparison.
    for (const std::string& key : c.changed) expected[key] = 2;
    EXPECT_EQ(entry_versions(next->manifest), expected) << c.name;
  }
}

TEST_F(LibraryVersionsTest, WhatTravelsWithoutBeingOffered) {
  // The rectangle inside the default variant links to S:red: it travels
  // unoffered until it is selected, and selecting it keeps its version.
  auto first = publish(nullptr, {.components = {kit.button}, .styles = {}, .collections = {}});
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->manifest.styles, (std::vector<doc::LibraryStyle>{{"S:red", "Red", "paint", 1, false}}));
  // The bound variable travels with its collection, neither offered.
  EXPECT_EQ(first->manifest.variables,
            (std::vector<doc::LibraryVariable>{{"V:brand", "Brand", "C:colours", "color", 1, false}}));
  EXPECT_EQ(first->manifest.collections,
            (std::vector<doc::LibraryCollection>{{"C:colours", "Colours", 1, false}}));

  auto second = publish(&*first, {.components = {kit.button}, .styles = {"S:red"}, .collections = {}});
  ASSERT_TRUE(second.has_value());
  // Offering S:red is a change to the library, which goes from 1 to 2, but the style's content is
  // the same, so its entry stays at 1.
  EXPECT_EQ(second->manifest.version, 2u);
  EXPECT_EQ(second->manifest.styles, (std::vector<doc::LibraryStyle>{{"S:red", "Red", "paint", 1, true}}));

  // A variable hidden from publishing travels, unoffered, once a published
  // layer binds it.
  kit.file.edit(kit.glyph).rare_mut().bound["fills/0/color"] = "V:secret";
  auto third = publish(nullptr, {.components = {kit.icon}, .styles = {}, .collections = {"C:colours"}});
  ASSERT_TRUE(third.has_value());
  std::vector<std::pair<std::string, bool>> offered;
  for (const auto& v : third->manifest.variables) offered.emplace_back(v.id, v.published);
  // V:brand and V:link are offered through the selected collection, V:secret comes in only through
  // the layer, and V:gap only through the alias of V:link. The expected order is not sorted by id:
  // V:secret stands before V:gap.
  EXPECT_EQ(offered, (std::vector<std::pair<std::string, bool>>{
                         {"V:brand", true}, {"V:secret", false}, {"V:gap", false}, {"V:link", true}}));
}

TEST_F(LibraryVersionsTest, ComponentsBringTheComponentsTheyUse) {
  // An instance of Icon inside the default variant, and a swap property of
  // the hover variant whose default is _Draft.
  const NodeId inner = kit.file.add(doc::NodeType::Instance, kit.variant_default, 0, 0, 24, 24, "Icon");
  // Selecting Button alone must now reach Icon through this link, and _Draft through the property
  // default set next.
  kit.file.edit(inner).as<doc::kinds::Instance>()->component = kit.icon;
  kit.file.edit(kit.variant_hover).as<doc::kinds::Component>()->props["Glyph"] =
      doc::InstanceSwapProp{kit.draft, {}};
  auto lib = publish(nullptr, {.components = {kit.button}, .styles = {}, .collections = {}});
  ASSERT_TRUE(lib.has_value());
  std::vector<std::pair<std::string, bool>> listed;
  for (const auto& c : lib->manifest.components) listed.emplace_back(c.name, c.published);
  // The largest id found is taken first.
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{
                        {"Button", true}, {"_Draft", false}, {"Icon", false}}));
  // The glyph is a layer inside Icon, so finding it shows that an unoffered component brings its
  // content and not just a manifest entry.
  EXPECT_NE(lib->document->node(kit.glyph), nullptr);
}

TEST_F(LibraryVersionsTest, RefusalsAndCollectionsAlone) {
  // An empty selection is refused with an error instead of giving an empty library.
  auto none = publish(nullptr, {});
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(),
            "command `library.publish` is not available right now: nothing to publish: the file has no "
            "components, styles or variables to offer");

  auto only = publish(nullptr, {.components = {}, .styles = {}, .collections = {"C:space"}});
  ASSERT_TRUE(only.has_value());
  EXPECT_TRUE(only->manifest.components.empty());
  ASSERT_EQ(only->document->pages.size(), 1u);
  // The page is expected even when no component stands on it, so pages[0] can be read for a
  // library of variables alone.
  EXPECT_TRUE(only->document->node(only->document->pages[0])->children.empty());
  // The one entry is V:gap, which the first test lists under C:space.
  EXPECT_EQ(only->manifest.variables.size(), 1u);
}

}  // namespace
}  // namespace sketvane::engine
