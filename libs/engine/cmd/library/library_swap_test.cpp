/*
 * Swaps a document's copies of one published library for those of another and checks where each
 * use points afterwards. Two kits with equal asset names are published under different library
 * ids; `UsingFile` fills a document with linked copies of the first, and `swap_library` then
 * changes that document in place. The plain tests read the result back through `main_of`,
 * `source_of` and the swatch's links. The command tests also write the second library to disk and
 * run `library.swap` on an engine, so there the result is read from the engine's active tab. In
 * both groups `publish_b` comes first, since `b` is null until then.
 */
#include "engine/cmd/library/library_swap.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/cmd/library/library_publish.hpp"
#include "engine/cmd/library/library_publish_test_fixture.hpp"
#include "engine/cmd/library/library_versions.hpp"
#include "engine/cmd/library/linked_copies.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/library_files.hpp"

namespace sketvane::engine {
namespace {

using testing::KitFile;

// Publishes by the ids held in `kit`, so a test that replaces the button or icon must store the
// new ids there first. `tab` differs between the two libraries of a test.
std::shared_ptr<const doc::PublishedLibrary> publish_kit(KitFile& kit, std::uint64_t tab) {
  const PublishSelection everything{
      .components = {kit.button, kit.icon}, .styles = {"S:red", "S:shadow"}, .collections = {"C:colours"}};
  auto lib = library_changes(kit.doc(), nullptr, everything, std::nullopt, tab, 1000);
  // The message after `<<` is evaluated only when the check fails, so `error()` is not called on a
  // result that holds a value.
  EXPECT_TRUE(lib.has_value()) << lib.error().to_string();
  // After a failed publish an empty library is returned: the failure is already recorded and the
  // caller still gets a pointer it can dereference.
  return std::make_shared<const doc::PublishedLibrary>(lib.value_or(doc::PublishedLibrary{}));
}

// A file that uses the library "Kit": instances of both Button variants and
// of Icon, and a rectangle linked to the library's Red and bound to its
// Brand, with the dark mode of its Colours.
struct UsingFile {
  // Filled by the constructor. `copies`, `styles` and `variables` map ids inside the library to
  // ids of the local copies, so tests can name the old copies after the swap.
  doc::testing::TestDoc file;
  std::shared_ptr<const doc::PublishedLibrary> from;
  LayerIdMap copies;
  NodeId on_default = 0, on_hover = 0, on_icon = 0, swatch = 0;
  AssetIdMap styles;
  LinkedVariableCopies variables;

  explicit UsingFile(std::shared_ptr<const doc::PublishedLibrary> library, const KitFile& kit)
      : from(library) {
    doc::Document& d = file.doc;
    d.name = "Screens";
    // A command can name the library by this path as well as by "Kit". The tests write no file
    // there.
    d.libraries.make_mut().enabled.push_back(
        {.id = library->manifest.id, .name = "Kit", .path = "/libraries/kit.sketvane", .version = 1});
    // The ids of the two sets are asked for, and the map also holds their layers: the variants are
    // looked up in it below. `value()` and `at()` throw if the import failed or an id is absent.
    copies = import_components(d, *library, std::vector<NodeId>{kit.button, kit.icon}, false).value();
    on_default = instance_of(copies.at(kit.variant_default), 0);
    on_hover = instance_of(copies.at(kit.variant_hover), 100);
    on_icon = instance_of(copies.at(kit.icon), 200);
    // Only Red is copied, although the library also publishes S:shadow, so a full swap counts one
    // style.
    styles = copy_library_styles(d, *library, AssetIdSet{"S:red"}, false);
    variables = copy_library_variables(d, *library, AssetIdSet{"V:brand"}, AssetIdSet{"C:colours"}, false);
    swatch = file.add(doc::NodeType::Rectangle, file.page, 300, 0, 10, 10, "Swatch");
    doc::NodeRare& rare = file.edit(swatch).rare_mut();
    rare.styles.fill = styles.at("S:red");
    rare.bound["fills/0/color"] = variables.variables.at("V:brand");
    // The key is the local copy of the collection, while the mode id stays as the library wrote
    // it. A swap therefore has to replace the key and may keep "m:dark", an id both kits share.
    rare.var_modes[variables.collections.at("C:colours")] = "m:dark";
  }
  // Sets the main component and builds no layers below the instance. A test that needs those
  // layers calls `refresh_instance` afterwards.
  NodeId instance_of(NodeId main, double x) {
    const NodeId id = file.add(doc::NodeType::Instance, file.page, x, 300, 80, 40, "Instance");
    file.edit(id).as<doc::kinds::Instance>()->component = main;
    return id;
  }
  // The node must exist and be an instance, since neither pointer is checked.
  NodeId main_of(NodeId instance) const {
    return file.doc.node(instance)->as<doc::kinds::Instance>()->component;
  }
  // The library and key of the copy a layer belongs to.
  std::pair<std::string, NodeId> source_of(NodeId copy) const {
    // `ids` runs from library key to local id, so finding the key of a local layer means searching
    // the values of each imported component.
    for (const doc::ImportedComponent& c : file.doc.libraries->components)
      for (const auto& [key, local] : c.ids)
        if (local == copy) return {c.library, key};
    // A layer that belongs to no copy gives an empty library id and key 0.
    return {};
  }
};

// `a` is published while the fixture is constructed, so `kit_a` has to be declared before it.
// GoogleTest makes a new fixture for each test, so edits to a kit don't reach the next one.
struct LibrarySwapTest : ::testing::Test {
  KitFile kit_a;
  KitFile kit_b;
  std::shared_ptr<const doc::PublishedLibrary> a = publish_kit(kit_a, 1);
  std::shared_ptr<const doc::PublishedLibrary> b;

  // The second library: the same names, under other ids of its own.
  void publish_b(const std::function<void(KitFile&)>& edit = {}) {
    kit_b.doc().name = "Kit B";
    // Runs before publishing, so the change becomes part of library B. It may also replace
    // `button` and `icon`, which `publish_kit` reads afterwards.
    if (edit) edit(kit_b);
    b = publish_kit(kit_b, 2);
    // `source_of` tells old from new by library id alone, so equal ids would make the checks
    // meaningless.
    ASSERT_NE(a->manifest.id, b->manifest.id);
  }
};

TEST_F(LibrarySwapTest, EverythingUsedMovesToTheSameNamesAndTheOldLibraryGoes) {
  publish_b();
  UsingFile f(a, kit_a);
  f.file.doc.libraries.make_mut().enabled.push_back(
      {.id = b->manifest.id, .name = "Kit B", .path = "/libraries/kit-b.sketvane", .version = 1});
  auto swapped = swap_library(f.file.doc, a->manifest.id, *b);
  ASSERT_TRUE(swapped.has_value()) << swapped.error().to_string();
  // Components are counted as published assets, not as variants or instances: three instances on
  // two Button variants and Icon give 2.
  EXPECT_EQ(*swapped,
            (SwapResult{.components = 2, .styles = 1, .variables = 1, .unmatched = {}, .removed = true}));

  const std::string b_id = b->manifest.id;
  EXPECT_EQ(f.source_of(f.main_of(f.on_default)), (std::pair{b_id, kit_b.variant_default}));
  EXPECT_EQ(f.source_of(f.main_of(f.on_hover)), (std::pair{b_id, kit_b.variant_hover}));
  EXPECT_EQ(f.source_of(f.main_of(f.on_icon)), (std::pair{b_id, kit_b.icon}));

  const doc::Document& d = f.file.doc;
  const doc::NodeRare& rare = d.node(f.swatch)->rare();
  // A local copy's id is the library id, a colon and the key inside the library, so the expected
  // links can be built without asking the swap for its maps.
  EXPECT_EQ(rare.styles.fill, b_id + ":S:red");
  EXPECT_EQ(rare.bound.at("fills/0/color"), b_id + ":V:brand");
  // The whole map is compared, so an entry left under the old collection beside the new one fails
  // too.
  EXPECT_EQ(rare.var_modes, (doc::ModeSelection{{b_id + ":C:colours", "m:dark"}}));

  // Nothing of the old library is left, and it is no longer enabled.
  for (const doc::ImportedComponent& c : d.libraries->components) EXPECT_EQ(c.library, b_id);
  for (const doc::ImportedRecord& r : d.libraries->styles) EXPECT_EQ(r.library, b_id);
  for (const doc::ImportedRecord& r : d.libraries->variables) EXPECT_EQ(r.library, b_id);
  ASSERT_EQ(d.libraries->enabled.size(), 1u);
  EXPECT_EQ(d.libraries->enabled[0].id, b_id);
  EXPECT_EQ(doc::style_by_name(d.styles, f.styles.at("S:red")), nullptr);
}

// A text style that only a run of a text names is in use as much as one
// a layer links to: it moves to the new library with the rest.
TEST_F(LibrarySwapTest, AStyleOnlyATextRunNamesMovesToo) {
  // Publishes with its own selection, because the one in `publish_kit` has no text style. `a` is
  // replaced before `UsingFile` copies from it.
  const auto publish_with_text = [](KitFile& kit, std::uint64_t tab) {
    doc::Style body;
    body.id = "S:body";
    body.name = "Body text";
    body.kind.value = doc::StyleKind::Text{};
    kit.doc().styles.mut().push_back(std::move(body));
    const PublishSelection chosen{
        .components = {kit.button, kit.icon}, .styles = {"S:red", "S:body"}, .collections = {"C:colours"}};
    auto lib = library_changes(kit.doc(), nullptr, chosen, std::nullopt, tab, 1000);
    EXPECT_TRUE(lib.has_value()) << lib.error().to_string();
    return std::make_shared<const doc::PublishedLibrary>(lib.value_or(doc::PublishedLibrary{}));
  };
  kit_b.doc().name = "Kit B";
  a = publish_with_text(kit_a, 1);
  b = publish_with_text(kit_b, 2);
  UsingFile f(a, kit_a);
  const AssetIdMap text_styles = copy_library_styles(f.file.doc, *a, AssetIdSet{"S:body"}, false);
  const NodeId label = f.file.add(doc::NodeType::Text, f.file.page, 0, 500, 100, 20, "Label");
  auto* text = f.file.edit(label).as<doc::kinds::Text>();
  text->characters = "Hi";
  // The run covers both characters of "Hi", with `end` exclusive. The text layer itself links to
  // no style, so this run is the only use.
  text->runs.push_back(doc::StyleRun{.start = 0, .end = 2, .style = {}});
  text->runs.back().style.style_id = text_styles.at("S:body");

  auto swapped = swap_library(f.file.doc, a->manifest.id, *b);
  ASSERT_TRUE(swapped.has_value()) << swapped.error().to_string();
  // Red, used by the swatch, and Body text, used by the run.
  EXPECT_EQ(swapped->styles, 2u);
  const auto* after = f.file.doc.node(label)->as<doc::kinds::Text>();
  ASSERT_EQ(after->runs.size(), 1u);
  EXPECT_EQ(after->runs[0].style.style_id, b->manifest.id + ":S:body");
}

TEST_F(LibrarySwapTest, WhatHasNoCounterpartStaysAndIsNamed) {
  // Each `edit` changes library B alone, so that one asset no longer pairs with A's. `stays` holds
  // labels that the checks below look up.
  struct Case {
    std::string name;
    std::function<void(KitFile&)> edit;
    std::vector<std::string> unmatched;
    // Still pointing to the old library afterwards.
    std::vector<std::string> stays;
  };
  const std::vector<Case> cases = {
      {"a variant renamed",
       [](KitFile& k) { k.file.edit(k.variant_hover).name = "State=Pressed"; },
       {"variant State=Hover"},
       {"hover"}},
      {"a component renamed",
       [](KitFile& k) { k.file.edit(k.icon).name = "Glyph"; },
       {"component Icon"},
       {"icon"}},
      {"a style of another type",
       [](KitFile& k) { k.doc().styles.mut()[0].kind.value = doc::StyleKind::Text{}; },
       {"style Red"},
       {"style"}},
      {"a variable of another type",
       [](KitFile& k) { k.doc().variables.variables[0].resolved_type = doc::VariableType::String; },
       {"variable Colours/Brand"},
       {"variable"}},
  };
  for (const Case& c : cases) {
    // The edits change the kit in place, so without a new one the second case would still carry
    // the first case's renamed variant.
    kit_b = KitFile();
    publish_b(c.edit);
    UsingFile f(a, kit_a);
    auto swapped = swap_library(f.file.doc, a->manifest.id, *b);
    ASSERT_TRUE(swapped.has_value()) << c.name << ": " << swapped.error().to_string();
    EXPECT_EQ(swapped->unmatched, c.unmatched) << c.name;
    EXPECT_FALSE(swapped->removed) << c.name;
    const std::string a_id = a->manifest.id;
    const doc::Document& d = f.file.doc;
    const auto stays = [&](std::string_view what) {
      return std::ranges::find(c.stays, what) != c.stays.end();
    };
    // Compares both ways: a listed use must still point to A, and an unlisted one must have left
    // it. With the variant renamed, `hover` must stay on A while `icon` must not.
    EXPECT_EQ(f.source_of(f.main_of(f.on_hover)).first == a_id, stays("hover")) << c.name;
    EXPECT_EQ(f.source_of(f.main_of(f.on_icon)).first == a_id, stays("icon")) << c.name;
    const doc::NodeRare& rare = d.node(f.swatch)->rare();
    EXPECT_EQ(rare.styles.fill == f.styles.at("S:red"), stays("style")) << c.name;
    EXPECT_EQ(rare.bound.at("fills/0/color") == f.variables.variables.at("V:brand"), stays("variable"))
        << c.name;
    ASSERT_FALSE(d.libraries->enabled.empty());
    EXPECT_EQ(d.libraries->enabled[0].id, a_id) << c.name;
  }
}

TEST_F(LibrarySwapTest, PlainComponentsAndSetsSwapBothWays) {
  // In B, Icon is a set of two variants and Button a plain component.
  publish_b([](KitFile& k) {
    doc::Document& d = k.doc();
    const NodeId icon_set = k.file.add(doc::NodeType::ComponentSet, k.file.page, 600, 0, 100, 50, "Icon");
    // Large is added first but lies further right, at x 50 against 0. The default therefore has to
    // come from position, since taking the first child would give Large.
    k.file.add(doc::NodeType::Component, icon_set, 50, 0, 24, 24, "Size=Large");
    k.file.add(doc::NodeType::Component, icon_set, 0, 0, 24, 24, "Size=Small");
    ASSERT_TRUE(doc::remove_node(d, k.icon).has_value());
    ASSERT_TRUE(doc::remove_node(d, k.button).has_value());
    // The kit's ids are pointed to the replacements, as `publish_kit` selects by them and the old
    // nodes are gone.
    k.button = k.file.add(doc::NodeType::Component, k.file.page, 0, 0, 100, 40, "Button");
    k.icon = icon_set;
  });
  UsingFile f(a, kit_a);
  auto swapped = swap_library(f.file.doc, a->manifest.id, *b);
  ASSERT_TRUE(swapped.has_value()) << swapped.error().to_string();
  EXPECT_EQ(swapped->components, 2u);
  EXPECT_TRUE(swapped->unmatched.empty());
  const doc::Node* icon_main = f.file.doc.node(f.main_of(f.on_icon));
  ASSERT_NE(icon_main, nullptr);
  EXPECT_EQ(icon_main->name, "Size=Small");  // the set's default variant, top left
  // Both old variants end on the one plain component, so two instances that differed now share a
  // main.
  EXPECT_EQ(f.main_of(f.on_default), f.main_of(f.on_hover));
  EXPECT_EQ(f.file.doc.node(f.main_of(f.on_default))->name, "Button");
}

TEST_F(LibrarySwapTest, AnExtendedCollectionKeepsTheOldLibrary) {
  publish_b();
  UsingFile f(a, kit_a);
  const std::string old_collection = f.variables.collections.at("C:colours");
  // A collection of the file's own whose last field, `extends`, names the old library's copy. That
  // link is not moved.
  f.file.doc.variables.collections.mut().push_back(
      doc::Collection{"VariableCollectionId:9", "Brand colours", {{"m:light", "Light"}}, old_collection});
  auto swapped = swap_library(f.file.doc, a->manifest.id, *b);
  ASSERT_TRUE(swapped.has_value()) << swapped.error().to_string();
  EXPECT_EQ(swapped->unmatched, (std::vector<std::string>{"extended collection Brand colours"}));
  EXPECT_FALSE(swapped->removed);
  const doc::Collection* extending =
      doc::collection_by_id_or_name(f.file.doc.variables.collections, "VariableCollectionId:9");
  ASSERT_NE(extending, nullptr);
  EXPECT_EQ(extending->extends, old_collection);
  // The old copy has to remain, or `extends` would name a collection that is no longer in the
  // document.
  EXPECT_NE(doc::collection_by_id_or_name(f.file.doc.variables.collections, old_collection), nullptr);
}

// A folder with the library B written as a file, and an engine over a
// file that enables it beside A.
struct SwapCommandTest : LibrarySwapTest {
  // `b_path` is built from `dir`, so `dir` must stay declared first.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("sketvane-swap-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::string b_path = (dir / "kit-b.sketvane").string();

  void write_b() {
    std::filesystem::create_directories(dir);
    auto pack = pack_library(*b);
    ASSERT_TRUE(pack.has_value());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before an engine reads it. Binary mode keeps the bytes free of newline translation.
    std::ofstream(b_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pack->data()), static_cast<std::streamsize>(pack->size()));
  }
  // Call `publish_b` and `write_b` first: this dereferences `b` and enables it under the path of
  // the written file. The readers are passed because the command receives just a name or path,
  // while `swap_library` needs the loaded library.
  Engine engine_over(UsingFile& f) {
    f.file.doc.libraries.make_mut().enabled.push_back(
        {.id = b->manifest.id, .name = "Kit B", .path = b_path, .version = 1});
    EngineServices services;
    services.library = library_file_readers();
    return Engine::from_document(f.file.doc, std::move(services));
  }
  ~SwapCommandTest() override {
    // With an error code `remove_all` doesn't throw, which matters in a destructor, and a folder
    // that was never created is no error.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The command: its libraries named as the file enabled them.
TEST_F(SwapCommandTest, TheCommandNamesItsLibraries) {
  publish_b();
  write_b();
  UsingFile f(a, kit_a);
  Engine engine = engine_over(f);
  // Returns the answer as JSON or the error as text, so refusals and successes are compared in the
  // same way.
  const auto run = [&](std::string_view args) {
    auto r = execute_command(engine, "library.swap", base::json::parse(args).value());
    return r ? base::json::to_string(*r) : r.error().to_string();
  };
  EXPECT_EQ(run(R"({"to": "Kit B"})"), "invalid parameters for `library.swap`: `from` must be a string");
  EXPECT_EQ(run(R"({"from": "Nothing", "to": "Kit B"})"),
            "invalid parameters for `library.swap`: no enabled library `Nothing`");
  EXPECT_EQ(run(R"({"from": "Kit"})"), "invalid parameters for `library.swap`: `to` must be a string");
  // One library named once by name and once by path: the two are compared after lookup, not as
  // strings.
  EXPECT_EQ(run(R"({"from": "Kit B", "to": ")" + b_path + R"("})"),
            "invalid parameters for `library.swap`: `from` and `to` are the same library");
  // The refused calls above left the document as it was, so this swap still finds all of A's
  // copies and gives the full counts.
  EXPECT_EQ(run(R"({"from": "/libraries/kit.sketvane", "to": ")" + b_path + R"("})"),
            R"({"components":2,"removed":true,"styles":1,"unmatched":[],"variables":1})");
  ASSERT_EQ(engine.active_tab()->document->libraries->enabled.size(), 1u);
}

// Through the command and its commit: a layer renamed in an instance keeps
// its name and overrides on the new main component (its link to the old
// main's layer is carried to the new one's).
TEST_F(SwapCommandTest, ALayerRenamedInAnInstanceKeepsItsOverrides) {
  publish_b();
  write_b();
  UsingFile f(a, kit_a);
  // Builds the layers inside the instances, which the test needs because it renames one of them.
  for (NodeId id : {f.on_default, f.on_hover, f.on_icon}) refresh_instance(f.file.doc, id);
  Engine engine = engine_over(f);
  const auto run = [&](std::string_view id, std::string_view args) {
    auto r = execute_command(engine, id, base::json::parse(args).value());
    EXPECT_TRUE(r.has_value()) << id << ": " << r.error().to_string();
  };
  // Asks the tab again on each call, so checks after a command see the document that the command
  // left.
  const auto document = [&] { return engine.active_tab()->document; };
  ASSERT_EQ(document()->node(f.on_default)->children.size(), 1u);
  const NodeId body = document()->node(f.on_default)->children[0];
  // Once renamed, the layer no longer shares a name with its counterpart in the main component, so
  // matching by name can't carry its overrides across the swap.
  run("node.set", R"({"ids":[)" + std::to_string(body) + R"(],"props":{"name":"Surface","opacity":0.5}})");

  run("library.swap", R"({"from": "Kit", "to": "Kit B"})");
  const NodeId main = document()->node(f.on_default)->as<doc::kinds::Instance>()->component;
  // The same reverse lookup as `source_of`, which can't be used here because it reads the document
  // in `f` and not the engine's.
  EXPECT_TRUE(std::ranges::any_of(document()->libraries->components, [&](const doc::ImportedComponent& c) {
    return c.library == b->manifest.id && std::ranges::any_of(c.ids, [&](const auto& e) { return e.second == main; });
  })) << "the instance shows B's copy";
  const std::vector<NodeId>& children = document()->node(f.on_default)->children;
  ASSERT_EQ(children.size(), 1u);
  // The child is looked up again through its parent rather than by `body`, so the check doesn't
  // depend on the layer keeping its id.
  const doc::Node* surface = document()->node(children[0]);
  EXPECT_EQ(surface->name, "Surface");
  EXPECT_DOUBLE_EQ(surface->opacity, 0.5);
  EXPECT_TRUE(surface->rare().overrides.contains("name")) << "the rename stays an override";
}

}  // namespace
}  // namespace sketvane::engine
