#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using base::json::Value;
using testing::parse;

// Kit's file, published: Button (2, holding the rectangle Fill 3, with the
// instance-swap property Icon, default Icon, and the text property Label),
// the set Toggle (4), Hidden (6, carried, not published), and the published
// components Icon (7) and Extra (9, which no definition offers).
doc::Document kit_file() {
  doc::Document d = testing::kit_design();
  auto add = [&](std::string_view name) {
    return doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Component), name, 0, 0, 10, 10).value();
  };
  const NodeId icon = add("Icon");
  (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Pad", 0, 0, 1, 1);
  const NodeId extra = add("Extra");
  auto& defs = d.get_node_mut(2)->as<doc::NodeKind::Component>()->props;
  defs.emplace("Icon", doc::InstanceSwapProp{icon, {icon}});
  defs.emplace("Label", doc::TextProp{"Button"});
  EXPECT_EQ(icon, 7u);
  EXPECT_EQ(extra, 9u);
  d.changed.clear();
  return d;
}

doc::PublishedLibrary kit_library(const doc::Document& design) {
  doc::PublishedLibrary library = testing::kit_publication();
  library.document = std::make_shared<const doc::Document>(design);
  library.manifest.components.push_back({.id = 7, .name = "Icon", .set = false, .version = 1, .published = true});
  library.manifest.components.push_back({.id = 9, .name = "Extra", .set = false, .version = 1, .published = true});
  return library;
}

struct LibraryPaste : ::testing::Test {
  testing::TempFolder folder;
  std::string kit = folder.file("kit.sketvane");

  void SetUp() override {
    const doc::Document design = kit_file();
    testing::write_library_file(kit, design, kit_library(design));
  }

  static Value run(Engine& e, std::string_view id, const std::string& args) {
    auto r = execute_command(e, id, parse(args));
    EXPECT_TRUE(r.has_value()) << id << ": " << r.error().to_string();
    return r ? *r : Value();
  }

  // A file "Uses Kit" (the first tab; with Kit enabled when asked) and Kit's
  // own file opened beside it (the second tab, active), in which the
  // instance of the component was made, given overrides and copied. Kit's
  // tab also renames Fill without publishing it.
  Engine copied_from_kit(bool enabled, NodeId component) {
    Engine e = testing::library_engine(doc::Document("Uses Kit"));
    if (enabled) run(e, "library.add", fmt::format(R"({{"path": "{}"}})", kit));
    run(e, "file.open", fmt::format(R"({{"path": "{}"}})", kit));
    run(e, "node.set", R"json({"ids": [3], "props": {"name": "Fill (unsaved)"}})json");
    instance = run(e, "instance.create", fmt::format(R"({{"component": {}, "parent": 1, "x": 0, "y": 300}})", component))
                   .find("id")
                   ->as_u64();
    if (component == 2) {
      const NodeId mirror = e.active_tab()->document->node(instance)->children.front();
      run(e, "fill.set", fmt::format(R"({{"ids": [{}], "color": "#00FF00"}})", mirror));
      run(e, "instance.setProperties",
          fmt::format(R"({{"ids": [{}], "properties": {{"Icon": 9, "Label": "Hi"}}}})", instance));
    }
    run(e, "edit.copy", fmt::format(R"({{"ids": [{}]}})", instance));
    return e;
  }
  NodeId instance = 0;
};

const doc::ImportedComponent* record_of(const doc::Document& d, NodeId key) {
  for (const doc::ImportedComponent& c : d.libraries->components)
    if (c.library == "kit1" && c.key == key && d.node(c.root)) return &c;
  return nullptr;
}

// Into a file that uses Kit, the pasted instance shows Kit's published
// Button as a linked copy, with the overrides, property values and swap
// choice it had; a second paste reuses that copy.
TEST_F(LibraryPaste, IntoAFileThatUsesTheLibraryTheInstanceIsLinked) {
  Engine e = copied_from_kit(true, 2);
  run(e, "doc.switch", R"({"index": 0})");
  const NodeId pasted = run(e, "edit.paste", "{}").find("ids")->as_array()[0].as_u64();

  const doc::Document& d = *e.active_tab()->document;
  const doc::ImportedComponent* button = record_of(d, 2);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(d.node(button->root)->parent, d.libraries->store);
  // The published Fill, not the library tab's unsaved rename.
  EXPECT_EQ(d.node(button->ids.at(3))->name, "Fill");
  const doc::Node& n = *d.node(pasted);
  ASSERT_EQ(n.type(), doc::NodeType::Instance);
  const auto& inst = *n.as<doc::NodeKind::Instance>();
  EXPECT_EQ(inst.component, button->root);
  const doc::ImportedComponent* extra = record_of(d, 9);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(base::json::to_string(inst.props.at("Icon")), std::to_string(extra->root));
  EXPECT_EQ(base::json::to_string(inst.props.at("Label")), R"("Hi")");
  ASSERT_EQ(n.children.size(), 1u);
  const doc::Node& mirror = *d.node(n.children.front());
  EXPECT_EQ(mirror.cold().source, std::optional<NodeId>(button->ids.at(3)));
  ASSERT_EQ(mirror.fills->size(), 1u);
  const auto* solid = std::get_if<doc::SolidPaint>(&mirror.fills->front().kind);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->color.to_hex_rgb(), "00FF00");
  EXPECT_EQ(e.active_tab()->undo.size(), 2u);  // library.add, edit.paste

  const std::size_t records = d.libraries->components.size();
  const std::size_t stored = d.node(*d.libraries->store)->children.size();
  const NodeId again = run(e, "edit.paste", "{}").find("ids")->as_array()[0].as_u64();
  const doc::Document& d2 = *e.active_tab()->document;
  EXPECT_EQ(d2.libraries->components.size(), records);
  EXPECT_EQ(d2.node(*d2.libraries->store)->children.size(), stored);
  EXPECT_EQ(d2.node(again)->as<doc::NodeKind::Instance>()->component, button->root);
}

// A file that doesn't use Kit yet imports what the instance shows and
// links Kit at the path of the tab copied from; a component that Kit lists
// only as carried comes along the same way. In Kit's own tab the same
// instance pastes as it is.
TEST_F(LibraryPaste, IntoAFileWithoutTheLibraryTheLibraryIsAdded) {
  const struct {
    bool enabled;
    NodeId component;
  } cases[] = {{false, 2}, {true, 6}};
  for (const auto& c : cases) {
    Engine e = copied_from_kit(c.enabled, c.component);
    run(e, "doc.switch", R"({"index": 0})");
    const NodeId pasted = run(e, "edit.paste", "{}").find("ids")->as_array()[0].as_u64();
    const doc::Document& d = *e.active_tab()->document;
    const doc::ImportedComponent* record = record_of(d, c.component);
    ASSERT_NE(record, nullptr) << c.component;
    EXPECT_EQ(d.node(pasted)->as<doc::NodeKind::Instance>()->component, record->root);
    ASSERT_EQ(d.libraries->enabled.size(), 1u);
    const doc::LibraryLink& link = d.libraries->enabled.front();
    EXPECT_EQ(link.id, "kit1");
    EXPECT_EQ(link.name, "Kit");
    EXPECT_EQ(link.path, kit);
    EXPECT_EQ(link.version, 2u);

    run(e, "doc.switch", R"({"index": 1})");
    const NodeId again = run(e, "edit.paste", "{}").find("ids")->as_array()[0].as_u64();
    const doc::Document& own = *e.active_tab()->document;
    EXPECT_EQ(own.node(again)->as<doc::NodeKind::Instance>()->component, c.component);
    EXPECT_TRUE(own.libraries->components.empty());
  }
}

// Another tab of Kit's own file (a copy of it) is another file: its own
// library is not imported into it, so the instance of a component local to
// the tab copied from names an id that no layer has.
TEST_F(LibraryPaste, AnotherTabOfTheLibrarysFileIsAnotherFile) {
  Engine e = copied_from_kit(false, 2);
  doc::Document again = kit_file();
  again.published_library = std::make_shared<const doc::PublishedLibrary>(kit_library(again));
  add_tab(e, open_document(std::move(again)));
  const NodeId pasted = run(e, "edit.paste", "{}").find("ids")->as_array()[0].as_u64();
  const doc::Document& d = *e.active_tab()->document;
  const auto* inst = d.node(pasted)->as<doc::NodeKind::Instance>();
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(d.node(inst->component), nullptr);
  EXPECT_FALSE(inst->props.contains("Icon"));
  EXPECT_TRUE(d.libraries->is_empty());
}

// A file that Kit's file took components from gets them back: pasted from
// a file that uses Kit into Kit's own file, an instance of the linked copy
// shows the component it was copied from.
TEST_F(LibraryPaste, IntoTheLibrarysOwnFileCopiesGoBackToTheirComponents) {
  Engine e = copied_from_kit(true, 2);
  run(e, "doc.switch", R"({"index": 0})");
  const NodeId placed = run(e, "edit.paste", "{}").find("ids")->as_array()[0].as_u64();
  run(e, "edit.copy", fmt::format(R"({{"ids": [{}]}})", placed));
  run(e, "doc.switch", R"({"index": 1})");
  const std::size_t layers = e.active_tab()->document->nodes().size();
  const NodeId back = run(e, "edit.paste", "{}").find("ids")->as_array()[0].as_u64();
  const doc::Document& own = *e.active_tab()->document;
  const auto* inst = own.node(back)->as<doc::NodeKind::Instance>();
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->component, 2u);
  EXPECT_EQ(base::json::to_string(inst->props.at("Icon")), "9");
  ASSERT_EQ(own.node(back)->children.size(), 1u);
  EXPECT_EQ(own.node(own.node(back)->children.front())->cold().source, std::optional<NodeId>(3));
  EXPECT_TRUE(own.libraries->components.empty());
  EXPECT_EQ(own.nodes().size(), layers + own.node(back)->children.size() + 1);
}

}  // namespace
}  // namespace sketvane::engine
