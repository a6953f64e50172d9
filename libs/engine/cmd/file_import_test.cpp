#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/file_export_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/files_test_support.hpp"
#include "engine/styles/styles_test_support.hpp"
#include "format/container.hpp"
#include "format/rest/rest_design_system_test_support.hpp"

namespace sketvane::engine {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;
using doc::NodeKind;
using doc::NodeType;

std::string error_of(Engine& e, const Value& args) { return testing::error_of(e, "file.import", args); }
Value run(Engine& e, const Value& args) { return testing::run(e, "file.import", args); }

NodeId add(doc::Document& d, NodeId parent, NodeType type, std::string_view name) {
  return doc::insert_new_node(d, parent, NodeKind::of_type(type), name, 0, 0, 8, 8).value();
}

// A 2 × 2 PNG made by exporting a square.
std::string png_base64() {
  doc::Document d("Pic");
  doc::Node* n = d.get_node_mut(add(d, 1, NodeType::Rectangle, "R"));
  n->width = n->height = 2;
  Engine e = Engine::from_document(std::move(d));
  auto r = execute_command(e, "file.export", Value(Object{}));
  EXPECT_TRUE(r.has_value());
  return r ? std::string(r->find("data")->as_string()) : std::string();
}

TEST(FileImport, ArgumentsAndKindsByName) {
  const std::string png = png_base64();
  Engine none;
  EXPECT_EQ(error_of(none, Value(Object{{"data", Value(png)}})), "no open document");

  Engine e = Engine::from_document(doc::Document("Doc"));
  EXPECT_EQ(error_of(e, Value(Object{})), "invalid parameters for `file.import`: pass `path` or `data`");
  EXPECT_EQ(error_of(e, Value(Object{{"data", Value("data:image/png;base64,@@@@")}}))
                .rfind("invalid parameters for `file.import`: ", 0),
            0u);
  EXPECT_EQ(error_of(e, Value(Object{{"data", Value(png)}, {"name", Value("logo.svg")}}))
                .rfind("SVG import failed: ", 0),
            0u);
  EXPECT_EQ(
      error_of(
          e, Value(Object{{"data", Value(base::base64_encode(std::vector<std::uint8_t>{'f', 'i', 'g', '-'}))},
                          {"name", Value("design.FIG")}})),
      "not a valid tallowbay UI file: .fig file: canvas.fig has no header");
  EXPECT_TRUE(e.active_tab()->undo.empty());

  // Images go to image placement, named after the file's stem.
  const std::pair<Value, std::string> images[] = {
      {Value(Object{{"data", Value("data:image/png;base64," + png)}}), "import"},
      {Value(Object{{"data", Value(png)}, {"name", Value("notes.txt")}}), "notes"},
      {Value(Object{{"data", Value(png)}, {"name", Value("pic")}, {"x", Value(40)}, {"y", Value("10px")}}),
       "pic"},
  };
  for (const auto& [args, name] : images) {
    const Value r = run(e, args);
    const doc::Node* n = e.active_tab()->document->node(r.find("id")->as_u64());
    ASSERT_NE(n, nullptr) << base::json::to_string(r);
    EXPECT_EQ(n->name, name);
  }
  EXPECT_EQ(e.active_tab()->undo.size(), 3u);
}

TEST(FileImport, SvgBecomesOneSelectedFrameCentredWhenAsked) {
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="51" height="20"><rect width="51" height="20"/></svg>)";
  const std::string data = base::base64_encode(std::vector<std::uint8_t>(svg.begin(), svg.end()));
  for (const bool center : {true, false}) {
    SCOPED_TRACE(center);
    Engine e = Engine::from_document(doc::Document("Doc"));
    const Value r = run(e, Value(Object{{"data", Value(data)},
                                        {"name", Value("Logo.SVG")},
                                        {"x", Value(100)},
                                        {"y", Value(100)},
                                        {"center", Value(center)}}));
    const NodeId id = r.find("id")->as_u64();
    const doc::Node* frame = e.active_tab()->document->node(id);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->name, "Logo");
    EXPECT_EQ(frame->parent, std::optional<NodeId>(1));
    EXPECT_EQ(e.active_tab()->selection, std::vector<NodeId>{id});
    EXPECT_EQ(frame->width, 51);
    EXPECT_EQ(frame->height, 20);
    if (center) {
      EXPECT_EQ(frame->transform.e, 75);
      EXPECT_EQ(frame->transform.f, 90);
    }
  }
}

// The editor hands file.open and file.import a path as the system gave it:
// a name that is not UTF-8 is still read by its extension.
TEST(FileImport, APathWhoseNameIsNotUtf8IsReadByItsExtension) {
  testing::TempDir dir;
  const std::string path = dir.at("logo\xff.svg");
  testing::write_file(path, R"(<svg xmlns="http://www.w3.org/2000/svg" width="51" height="20"><rect width="51" height="20"/></svg>)");
  Engine e = Engine::from_document(doc::Document("Doc"));
  const Value r = run(e, Value(Object{{"path", Value(path)}}));
  const doc::Node* frame = e.active_tab()->document->node(r.find("id")->as_u64());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 51);
  const Value opened = testing::run(e, "file.open", Value(Object{{"path", Value(path)}}));
  EXPECT_EQ(e.tabs.size(), 2u) << base::json::to_string(opened);
}

// A file with a style, a collection and variable, two pages, an instance of
// a component on the other page and flows: one from a frame of the first
// page, one from a frame that is not in the file.
struct DesignImport : ::testing::Test {
  doc::Document other{"Other"};
  NodeId start = 0, component = 0, instance = 0, second_page = 0;

  void SetUp() override {
    start = add(other, 1, NodeType::Frame, "Start");
    component = add(other, 1, NodeType::Component, "Button");
    second_page = doc::add_page(other, "Two").value();
    doc::NodeKind::Instance kind;
    kind.component = component;
    instance = doc::insert_new_node(other, second_page, NodeKind{kind}, "Button copy", 0, 0, 8, 8).value();
    auto* page = other.get_node_mut(second_page)->as<doc::NodeKind::Page>();
    page->flows = {doc::Flow{.name = "kept", .start = start}, doc::Flow{.name = "dropped", .start = 999}};
    doc::Style style;
    style.id = "S:1";
    style.name = "Imported name";
    other.styles.mut().push_back(style);
    doc::Collection collection;
    collection.id = "VariableCollectionId:1";
    other.variables.collections.mut().push_back(collection);
  }

  std::string data() const {
    auto bytes = format::write_document_file(other, std::nullopt, {}, {});
    EXPECT_TRUE(bytes.has_value());
    return base::base64_encode(bytes.value_or(std::vector<std::uint8_t>{}));
  }
};

TEST_F(DesignImport, PagesAreAppendedWithFlowsRemappedAndStylesOnce) {
  doc::Document mine("Mine");
  add(mine, 1, NodeType::Rectangle, "Mine");
  doc::Style own;
  own.id = "S:1";
  own.name = "Own name";
  mine.styles.mut().push_back(own);
  Engine e = Engine::from_document(std::move(mine));
  set_selection(e, {e.active_tab()->document->node(1)->children[0]});
  const std::vector<NodeId> selection = e.active_tab()->selection;
  const std::optional<NodeId> page = e.active_tab()->page;
  const double view_x = e.active_tab()->view.center_x;
  const Value args(Object{{"data", Value(data())}, {"name", Value("other.sketvane")}});

  const Value first = run(e, args);
  EXPECT_EQ(first.find("warnings"), nullptr);
  const Value second = run(e, args);
  const doc::Document& d = *e.active_tab()->document;
  ASSERT_EQ(d.pages.size(), 5u);
  EXPECT_EQ(*first.find("pages"), Value(Array{Value(d.pages[1]), Value(d.pages[2])}));
  EXPECT_EQ(*second.find("pages"), Value(Array{Value(d.pages[3]), Value(d.pages[4])}));
  // The file's own "S:1" differs from the open document's: it comes along
  // under a fresh id, once, and the open document's style is untouched.
  ASSERT_EQ(d.styles.size(), 2u);
  EXPECT_EQ(d.styles[0].name, "Own name");
  EXPECT_EQ(d.styles[1].name, "Imported name");
  EXPECT_NE(d.styles[1].id, "S:1");
  EXPECT_EQ(d.variables.collections.size(), 1u);
  // The current page, the selection and the view stay.
  EXPECT_EQ(e.active_tab()->page, page);
  EXPECT_EQ(e.active_tab()->selection, selection);
  EXPECT_EQ(e.active_tab()->view.center_x, view_x);

  for (std::size_t copy : {1u, 3u}) {
    SCOPED_TRACE(copy);
    const doc::Node* p1 = d.node(d.pages[copy]);
    const doc::Node* p2 = d.node(d.pages[copy + 1]);
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p1->name, "Page 1");
    EXPECT_EQ(p2->name, "Two");
    ASSERT_EQ(p1->children.size(), 2u);
    const NodeId new_start = p1->children[0];
    const NodeId new_component = p1->children[1];
    EXPECT_EQ(d.node(new_start)->name, "Start");
    const auto& flows = p2->as<doc::NodeKind::Page>()->flows;
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_EQ(flows[0].name, "kept");
    EXPECT_EQ(flows[0].start, new_start);
    const doc::Node* copied_instance = d.node(p2->children.at(0));
    EXPECT_EQ(copied_instance->as<doc::NodeKind::Instance>()->component, new_component);
  }
  // The two copies have ids of their own.
  EXPECT_NE(d.node(d.pages[1])->children[0], d.node(d.pages[3])->children[0]);
  EXPECT_EQ(e.active_tab()->undo.size(), 2u);
}

// The file's library component copies come along with their records, and
// its instances of them point to the copies; a second import finds the
// copies there and brings none again. A copy that no record ties to a
// library is refused.
TEST_F(DesignImport, LibraryCopiesComeAlongWithTheirRecords) {
  const NodeId store = doc::library_components_page(other).value();
  const NodeId linked = add(other, store, NodeType::Component, "Linked");
  other.libraries.make_mut().components.push_back({"LIB", 40, linked, 2, {{40, linked}}});
  doc::NodeKind::Instance kind;
  kind.component = linked;
  (void)doc::insert_new_node(other, 1, NodeKind{kind}, "Uses linked", 0, 0, 8, 8);

  Engine e = Engine::from_document(doc::Document("Mine"));
  const Value args(Object{{"data", Value(data())}, {"name", Value("other.sketvane")}});
  (void)run(e, args);
  (void)run(e, args);
  const doc::Document& d = *e.active_tab()->document;
  ASSERT_EQ(d.libraries->components.size(), 1u);
  const doc::ImportedComponent& record = d.libraries->components[0];
  EXPECT_EQ(record.library, "LIB");
  EXPECT_EQ(record.key, 40u);
  EXPECT_EQ(d.node(record.root)->parent, d.libraries->store);
  EXPECT_EQ(record.ids.at(40), record.root);
  for (std::size_t page : {1u, 3u}) {
    const doc::Node* user = d.node(d.node(d.pages[page])->children.back());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->as<doc::NodeKind::Instance>()->component, record.root) << page;
  }

  other.libraries.make_mut().components.clear();
  EXPECT_EQ(error_of(e, Value(Object{{"data", Value(data())}, {"name", Value("other.sketvane")}})),
            "importing a file with library components that no record ties to their library is not possible");
}

// The file's library records come along for the copies they tie to a
// library; a record of a library item that this file already names (here at
// a newer version) or of a copy that the file does not hold stays behind.
TEST_F(DesignImport, LibraryRecordsComeAlongOnlyForTheirCopies) {
  other.styles.mut() = {engine::testing::make_style("S:1", "Old red"),
                        engine::testing::make_style("S:2", "Blue")};
  other.libraries.make_mut().styles = {
      {.library = "LIB", .key = "red", .local = "S:1", .version = 1},
      {.library = "LIB", .key = "blue", .local = "S:2", .version = 1},
      {.library = "LIB", .key = "gone", .local = "S:9", .version = 1},
  };
  doc::Document mine("Mine");
  mine.styles.mut().push_back(engine::testing::make_style("S:7", "Red"));
  mine.libraries.make_mut().styles.push_back({.library = "LIB", .key = "red", .local = "S:7", .version = 3});

  Engine e = Engine::from_document(std::move(mine));
  (void)run(e, Value(Object{{"data", Value(data())}, {"name", Value("other.sketvane")}}));
  const std::vector<doc::ImportedRecord>& records = e.active_tab()->document->libraries->styles;
  std::vector<std::string> locals;
  for (const doc::ImportedRecord& r : records) locals.push_back(r.local);
  EXPECT_EQ(locals, (std::vector<std::string>{"S:7", "S:2"}));
}

TEST_F(DesignImport, FromAPathAndAFileThatDoesNotLoad) {
  testing::TempDir dir;
  auto bytes = base::base64_decode(data()).value();
  testing::write_file(dir.at("other.sketvane"), std::string(bytes.begin(), bytes.end()));
  Engine e = Engine::from_document(doc::Document("Mine"));
  const Value r = run(e, Value(Object{{"path", dir.at("other.sketvane")}}));
  EXPECT_EQ(r.find("pages")->as_array().size(), 2u);

  testing::write_file(dir.at("broken.sketvane"), "not a zip");
  const auto before = e.active_tab()->document;
  EXPECT_NE(error_of(e, Value(Object{{"path", dir.at("broken.sketvane")}})).find("not a valid"),
            std::string::npos);
  EXPECT_TRUE(e.active_tab()->document.same_record(before));
  EXPECT_NE(error_of(e, Value(Object{{"path", dir.at("missing.sketvane")}})).find(dir.at("missing.sketvane")),
            std::string::npos);
}

// Two REST files share their ids (they are local to each file) but not
// their colours: each import keeps its own variables, styles and bindings,
// and importing the same file again shares what is equal.
TEST(FileImport, RestFilesSharingIdsKeepTheirOwnVariablesAndStyles) {
  testing::TempDir dir;
  testing::write_file(dir.at("red.json"), format::testing::rest_design_system_file());
  testing::write_file(dir.at("green.json"),
                      format::testing::rest_design_system_file(true, R"({"r": 0, "g": 1, "b": 0, "a": 1})"));
  Engine e = Engine::from_document(doc::Document("Mine"));
  for (const char* name : {"red.json", "green.json", "red.json", "green.json"})
    (void)run(e, Value(Object{{"path", dir.at(name)}}));
  const doc::Document& d = *e.active_tab()->document;
  EXPECT_TRUE(doc::validate_tree(d).empty());
  std::vector<std::string> colours;
  std::set<std::string> fill_styles;
  for (const auto& [id, ref] : d.nodes()) {
    if (ref->name == "Type=Primary, State=Default") fill_styles.insert(ref->rare().styles.fill.value_or(""));
    // Home's stroke is bound to Border, an alias of Primary.
    if (ref->name != "Home") continue;
    const auto value = doc::find_variable(d.variables, ref->rare().bound.at("stroke"), {});
    ASSERT_TRUE(value.has_value());
    colours.push_back(doc::VariableValue::display(*value));
  }
  EXPECT_EQ(colours, (std::vector<std::string>{"FF0000", "00FF00", "FF0000", "00FF00"}));
  EXPECT_EQ(fill_styles.size(), 2u);
  // The collections are equal and shared; of the variables, the green
  // Primary and Border, which aliases it, come again under fresh ids, once:
  // the green file's second import finds them.
  EXPECT_EQ(d.variables.collections.size(), 2u);
  EXPECT_EQ(d.variables.variables.size(), 12u);
}

}  // namespace
}  // namespace sketvane::engine
