/*
 * Tests the library commands through `execute_command`, and the syncing of extended collections
 * directly on small documents. The command tests share a fixture whose engine holds a document
 * with the library enabled and the publication in its cache; they compare the answer and then look
 * at the document the tab holds. The sync tests need no engine: they put a parent and a child
 * collection out of line, run the sync and check modes, values, overrides and links.
 */
#include "engine/cmd/library/library_assets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/library/library_test_fixture.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/library_cache.hpp"

namespace sketvane::engine {
namespace {

using base::json::Value;
using testing::LibraryFixture;

// Used twice in the fixture, for the enabled library and for the cache entry; the two have to
// agree for a command to find the publication.
constexpr std::string_view kLink = "wss://team.example/file/7?token=secret";

// A file with the library enabled under a server link whose publication is
// in the engine's cache, a frame (id 2) holding a rectangle (id 3) on its
// page, its own collection with a number and a colour variable, and the
// view centred on (500, 300).
struct AssetsFixture : LibraryFixture {
  // Replaced as a whole at the end of the constructor, once the document is ready.
  Engine engine;
  NodeId frame = 0, rect = 0;

  AssetsFixture() {
    // The first member is the library's id, which shows up as the prefix of the local ids the
    // tests expect, such as LIB:S:red.
    doc.libraries.make_mut().enabled = {{"LIB", "Kit", std::string(kLink), 3}};
    // The frame covers 0 to 1000 both ways, so each point the placement tests use lies inside it.
    // A failed insertion would leave the id at 0.
    frame = doc::insert_new_node(doc, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Frame", 0, 0, 1000, 1000)
                .value_or(0);
    rect = doc::insert_new_node(doc, frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Rect", 10, 10, 20, 20)
               .value_or(0);
    // One mode, 1:0, so a command that leaves the mode out has just one value to set.
    doc.variables.collections.mut().push_back(doc::Collection{"VariableCollectionId:1", "Mine", {{"1:0", "Default"}}, {}});
    doc::Variable number;
    number.id = "VariableID:1";
    number.name = "Gap";
    number.collection = "VariableCollectionId:1";
    number.resolved_type = doc::VariableType::Number;
    number.values = {{"1:0", doc::VariableValue{doc::VariableValue::Number{8}}}};
    doc.variables.variables.push_back(number);
    // The two variables differ in type on purpose: the library's colour Brand can be aliased by
    // Accent and is refused for Gap.
    doc.variables.variables.push_back(
        testing::make_variable("VariableID:2", "Accent", "VariableCollectionId:1", {{"1:0", testing::color_value(1, 0, 0)}}));
    // The assignment replaces the whole engine, so the view and the library cache, which are parts
    // of it, can only be set after it.
    engine = Engine::from_document(doc);
    engine.active_tab()->view.center_x = 500;
    engine.active_tab()->view.center_y = 300;
    cache_library(engine.library_cache, kLink, library);
  }

  // Follows the tab to whichever document it holds at the time of the call, so a test reads it
  // anew after each command.
  const doc::Document& now() const { return *engine.active_tab()->document; }

  // Text that isn't valid JSON fails the test but doesn't stop it: the command then runs with a
  // null value as its arguments.
  CommandResult run(std::string_view id, std::string_view args) {
    auto parsed = base::json::parse(args);
    EXPECT_TRUE(parsed.has_value()) << args;
    return execute_command(engine, id, parsed.value_or(Value()));
  }

  // Puts success and failure in one string, the JSON of the answer or "error: " and the message,
  // so that a single comparison covers both.
  std::string run_text(std::string_view id, std::string_view args) {
    const CommandResult r = run(id, args);
    return r ? base::json::to_string(*r) : "error: " + r.error().to_string();
  }
};

std::string id_text(NodeId id) { return std::to_string(id); }

// Goes through the refusals of the commands on one shared fixture, which works because a refused
// command must leave the document as it is.
TEST(LibraryAssets, RefusalsNameWhatIsMissing) {
  AssetsFixture f;
  // Ids depend on how the library fixture was built, so they are spliced into the arguments and
  // the expected messages rather than written out.
  const std::string hidden = id_text(f.hidden);
  const std::string loose = id_text(f.loose);
  // The last two rows show what the cut at 200 counts. A collection name of 300 letters keeps 200
  // of them. The component is quoted as JSON, where the bracket and the quotation mark before the
  // letters take two places, which leaves 198.
  const struct {
    std::string_view command;
    std::string args;
    std::string expected;
  } cases[] = {
      {"library.place", "{}", "error: invalid parameters for `library.place`: `library` must be a string"},
      {"library.place", R"({"library":"Kit"})",
       "error: invalid parameters for `library.place`: `component` (id or name) required"},
      {"library.import", R"({"library":"Kit","component":null})",
       "error: invalid parameters for `library.import`: `component` (id or name) required"},
      {"library.place", R"({"library":"Kit","component":)" + hidden + "}",
       "error: invalid parameters for `library.place`: \"Kit\" publishes no component " + hidden},
      {"library.import", R"({"library":"Kit","component":-1})",
       "error: invalid parameters for `library.import`: \"Kit\" publishes no component -1"},
      {"library.import", R"({"library":"Kit","component":true})",
       "error: invalid parameters for `library.import`: \"Kit\" publishes no component true"},
      {"library.import", R"({"library":"Kit","component":"Hidden"})",
       "error: invalid parameters for `library.import`: \"Kit\" publishes no component \"Hidden\""},
      {"library.swapAt", R"({"library":"Kit","component":")" + loose + "\"}",
       "error: invalid parameters for `library.swapAt`: \"Kit\" publishes no component \"" + loose + "\""},
      {"library.applyStyle", R"({"library":"Kit","style":"Nope"})",
       "error: invalid parameters for `library.applyStyle`: \"Kit\" publishes no style `Nope`"},
      {"library.applyStyle", R"({"library":"Kit"})",
       "error: invalid parameters for `library.applyStyle`: `style` must be a string"},
      {"library.importVariable", R"({"library":"Kit","variable":"V:orphan"})",
       "error: invalid parameters for `library.importVariable`: \"Kit\" publishes no variable `V:orphan`"},
      {"library.bindVariable", R"({"library":"Kit"})",
       "error: invalid parameters for `library.bindVariable`: `variable` must be a string"},
      {"library.setVariableMode", R"({"library":"Kit","collection":"Nope","mode":"Dark"})",
       "error: invalid parameters for `library.setVariableMode`: \"Kit\" publishes no variable collection `Nope`"},
      {"library.setVariableMode", R"({"library":"Kit","collection":"Colours","mode":"Dusk"})",
       "error: invalid parameters for `library.setVariableMode`: no such mode"},
      {"library.setVariableMode", R"({"library":"Kit","collection":"Colours"})",
       "error: invalid parameters for `library.setVariableMode`: `mode` must be a string"},
      {"library.extendCollection", R"({"library":"Kit"})",
       "error: invalid parameters for `library.extendCollection`: `collection` must be a string"},
      {"library.aliasVariable", R"({"library":"Kit","alias":"Brand"})",
       "error: invalid parameters for `library.aliasVariable`: `variable` must be a string"},
      // The local variable is looked for before the library is.
      {"library.aliasVariable", R"({"variable":"Nope"})",
       "error: invalid parameters for `library.aliasVariable`: no local variable `Nope`"},
      {"library.aliasVariable", R"({"library":"Kit","variable":"Gap","alias":"Brand"})",
       "error: invalid parameters for `library.aliasVariable`: the library variable has another type"},
      {"library.aliasVariable", R"({"library":"Kit","variable":"Accent","alias":"Nope"})",
       "error: invalid parameters for `library.aliasVariable`: \"Kit\" publishes no variable `Nope`"},
      // What was asked for is quoted: control characters escaped, a long
      // text cut.
      {"library.applyStyle", R"({"library":"Kit","style":"\u001b[2J\nNope"})",
       "error: invalid parameters for `library.applyStyle`: \"Kit\" publishes no style `\\u001b[2J\\nNope`"},
      {"library.extendCollection", R"({"library":"Kit","collection":")" + std::string(300, 'C') + "\"}",
       "error: invalid parameters for `library.extendCollection`: \"Kit\" publishes no variable collection `" +
           std::string(200, 'C') + "…`"},
      {"library.import", R"({"library":"Kit","component":[")" + std::string(300, 'C') + "\"]}",
       "error: invalid parameters for `library.import`: \"Kit\" publishes no component [\"" +
           std::string(198, 'C') + "…"},
  };
  // Held across the loop, so each refusal is compared with the state before the first one.
  const DocHandle before = f.engine.active_tab()->document;
  for (const auto& c : cases) {
    EXPECT_EQ(f.run_text(c.command, c.args), c.expected) << c.command << " " << c.args;
    // Checks for the same record and not for equal contents, so even an edit that changes nothing
    // would be caught.
    EXPECT_TRUE(f.engine.active_tab()->document.same_record(before)) << c.command << " " << c.args;
  }
}

// The error has to come from the missing tab alone. The library stays in the engine's cache and
// each command finds the argument it reads, so the lookups succeed.
TEST(LibraryAssets, WithoutAnOpenDocument) {
  AssetsFixture f;
  // Removes the tabs only; the cache filled by the fixture is left in place.
  f.engine.tabs.clear();
  // One set of arguments serves all four commands, each of which takes only the ones it knows.
  for (std::string_view command : {"library.place", "library.import", "library.applyStyle", "library.aliasVariable"}) {
    EXPECT_EQ(f.run_text(command, R"({"library":"Kit","component":"Card","style":"Red","variable":"Gap"})"),
              "error: no open document")
        << command;
  }
}

// The rows cover no point at all, one coordinate, a number with a unit and a text that is no
// number. "100px" counts as 100, while null and "far" fall back to the view's centre on their own
// axis.
TEST(LibraryAssets, PlaceImportsAndPlacesAtTheViewCentre) {
  const struct {
    std::string point;
    double x, y;
  } cases[] = {
      {"", 500, 300},
      {R"(,"x":100)", 100, 300},
      {R"(,"x":"100px","y":null)", 100, 300},
      {R"(,"x":"far","y":40)", 500, 40},
  };
  for (const auto& c : cases) {
    // A new fixture for each row, as the undo count below is only 1 if a single command has run.
    AssetsFixture f;
    const CommandResult r = f.run("library.place", R"({"library":"Kit","component":"Icon")" + c.point + "}");
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    const NodeId instance = r->find("id")->as_u64();
    const NodeId local = r->find("component")->as_u64();
    // The instance goes into the frame under the point and not directly onto the page.
    EXPECT_EQ(r->find("parent")->as_u64(), f.frame);
    const doc::Node* placed = f.now().node(instance);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->as<doc::NodeKind::Instance>()->component, local);
    // The imported component itself is kept in the store node, apart from the instance that was
    // placed.
    EXPECT_EQ(f.now().node(local)->parent, f.now().libraries->store);
    const geom::Bounds b = *doc::world_bounds(f.now(), instance);
    // The middle of the bounds is compared, because the point is where the centre of the instance
    // goes. The size of Icon then doesn't matter.
    EXPECT_DOUBLE_EQ((b.x0 + b.x1) / 2, c.x) << c.point;
    EXPECT_DOUBLE_EQ((b.y0 + b.y1) / 2, c.y) << c.point;
    // One edit: one undo step takes the copy and the instance away.
    EXPECT_EQ(f.engine.active_tab()->undo.size(), 1u);
  }
}

// Ways to name a component, in turn: the id of a variant, a name, the id of a layer within, and a
// name that looks like an id.
TEST(LibraryAssets, ComponentsByVariantLayerAndName) {
  // Shared by the first three parts; the last one changes the manifest and so uses a fixture of
  // its own.
  AssetsFixture f;
  // A variant's copy is placed; its whole set came along.
  CommandResult r = f.run("library.place", R"({"library":"Kit","component":")" + id_text(f.variant_hover) + "\"}");
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  const NodeId variant = r->find("component")->as_u64();
  EXPECT_EQ(f.now().node(variant)->name, "State=Hover");
  // The variant keeps its place under a component set, so the copy step took the set and not just
  // the variant.
  EXPECT_TRUE(f.now().node(*f.now().node(variant)->parent)->is(doc::NodeType::ComponentSet));

  // Importing twice answers the same copy and adds nothing.
  const std::string imported = f.run_text("library.import", R"({"library":"Kit","component":"Card"})");
  // Counted after the first import, so that any layer or record added by the second one shows.
  const std::size_t layers = f.now().nodes().size();
  const std::size_t records = f.now().libraries->components.size();
  EXPECT_EQ(f.run_text("library.import", R"({"library":"Kit","component":"Card"})"), imported);
  EXPECT_EQ(f.now().nodes().size(), layers);
  EXPECT_EQ(f.now().libraries->components.size(), records);

  // A layer inside a published component passes the import and then is no
  // component to place.
  EXPECT_EQ(f.run_text("library.place", R"({"library":"Kit","component":)" + id_text(f.card_label) + "}"),
            "error: invalid parameters for `instance.place`: `component` must be a component or component set");

  // A text that reads as the id of an unpublished component is tried as a name.
  AssetsFixture g;
  // Only the name in the manifest is changed. The node in the library's document keeps its own
  // name, which is why the copy is still called Icon at the end.
  g.library->manifest.components[1].name = id_text(g.hidden);
  // The id is read first and leads to the unpublished component, so it is passed over; the same
  // text then matches the changed name.
  const CommandResult by_name = g.run("library.import", R"({"library":"Kit","component":")" + id_text(g.hidden) + "\"}");
  ASSERT_TRUE(by_name.has_value()) << by_name.error().to_string();
  EXPECT_EQ(g.now().node(by_name->find("component")->as_u64())->name, "Icon");
}

TEST(LibraryAssets, SwapAtImportsThenSwapsTheInstanceUnderThePoint) {
  AssetsFixture f;
  // Placed at (100, 100), which makes that point hit the instance for the swap further down.
  const CommandResult placed = f.run("library.place", R"({"library":"Kit","component":"Icon","x":100,"y":100})");
  ASSERT_TRUE(placed.has_value());
  const NodeId instance = placed->find("id")->as_u64();
  // Without `y` the component is imported and instance.swapAt complains.
  const std::string missing = f.run_text("library.swapAt", R"({"library":"Kit","component":"Card","x":100})");
  // Only the start of the message is looked for, as the rest is the wording of `instance.swapAt`
  // and not of this command.
  EXPECT_NE(missing.find("error: invalid parameters for `instance.swapAt`"), std::string::npos) << missing;
  const CommandResult r = f.run("library.swapAt", R"({"library":"Kit","component":"Card","x":100,"y":100})");
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // The instance stays the same node and only the component it refers to changes, from Icon to
  // Card.
  EXPECT_EQ(r->find("id")->as_u64(), instance);
  const NodeId card = r->find("component")->as_u64();
  EXPECT_EQ(f.now().node(card)->name, "Card");
  EXPECT_EQ(f.now().node(instance)->as<doc::NodeKind::Instance>()->component, card);
}

// Applies the same style first by name and then by id. Both must lead to one local copy, so the
// document ends with a single style and a single library record.
TEST(LibraryAssets, ApplyStyleCopiesOnceAndApplies) {
  AssetsFixture f;
  const std::string ids = R"("ids":[)" + id_text(f.rect) + "]";
  EXPECT_EQ(f.run_text("library.applyStyle", R"({"library":"Kit","style":"Red",)" + ids + "}"),
            R"({"style":"LIB:S:red"})");
  // The layer refers to the local copy's id. The library's own id, S:red, means nothing in this
  // document.
  EXPECT_EQ(f.now().node(f.rect)->rare().styles.fill, "LIB:S:red");
  EXPECT_EQ(f.run_text("library.applyStyle", R"({"library":"Kit","style":"S:red",)" + ids + "}"),
            R"({"style":"LIB:S:red"})");
  EXPECT_EQ(f.now().styles.size(), 1u);
  EXPECT_EQ(f.now().libraries->styles.size(), 1u);
}

TEST(LibraryAssets, VariablesImportBindAndAlias) {
  AssetsFixture f;
  // By name here and by id in the next call; the answer is the same copy both times.
  EXPECT_EQ(f.run_text("library.importVariable", R"({"library":"Kit","variable":"Button"})"),
            R"({"variable":"LIB:V:button"})");
  // Keeps the state after the first import, so the second can be shown to leave the variables
  // exactly as they were.
  const DocHandle after_import = f.engine.active_tab()->document;
  EXPECT_EQ(f.run_text("library.importVariable", R"({"library":"Kit","variable":"V:button"})"),
            R"({"variable":"LIB:V:button"})");
  EXPECT_EQ(f.now().variables, after_import->variables);

  EXPECT_EQ(f.run_text("library.bindVariable",
                       R"({"library":"Kit","variable":"Brand","field":"fills/0/color","ids":[)" + id_text(f.rect) + "]}"),
            R"({"variable":"LIB:V:brand"})");
  // The binding is stored under the field's path, with the copy's id as its value.
  EXPECT_EQ(f.now().node(f.rect)->rare().bound.at("fills/0/color"), "LIB:V:brand");

  // A linked copy is no local variable to alias.
  EXPECT_EQ(f.run_text("library.aliasVariable", R"({"library":"Kit","variable":"LIB:V:brand","alias":"Brand"})"),
            "error: invalid parameters for `library.aliasVariable`: no local variable `LIB:V:brand`");
  EXPECT_EQ(f.run_text("library.aliasVariable", R"({"library":"Kit","variable":"Accent","alias":"Brand","mode":null})"),
            R"({"variable":"LIB:V:brand"})");
  const doc::Variable* accent = doc::variable_by_id(f.now().variables, "VariableID:2");
  ASSERT_NE(accent, nullptr);
  // The alias replaces the colour Accent had in its only mode and points to the local copy of
  // Brand.
  EXPECT_EQ(accent->values.at("1:0"), testing::alias_value("LIB:V:brand"));
}

TEST(LibraryAssets, AVariableNamedByTheIdTextOfAnUnpublishedOne) {
  AssetsFixture f;
  // The published Size is renamed to the id of the unpublished orphan: the
  // id pass finds nothing published, the name pass finds Size.
  f.lib.doc.variables.variables[3].name = "V:orphan";
  f.republish();
  // The answer is built on the id of Size, V:size, and not on the name it was found by.
  EXPECT_EQ(f.run_text("library.importVariable", R"({"library":"Kit","variable":"V:orphan"})"),
            R"({"variable":"LIB:V:size"})");
}

TEST(LibraryAssets, SetVariableModeSendsTheLibrarysModeId) {
  AssetsFixture f;
  EXPECT_EQ(f.run_text("library.setVariableMode",
                       R"({"library":"Kit","collection":"Colours","mode":"Dark","ids":[)" + id_text(f.frame) + "]}"),
            R"({"collection":"LIB:C:colours"})");
  // The mode was asked for as Dark and is stored by its id, under the id of the local collection.
  EXPECT_EQ(f.now().node(f.frame)->rare().var_modes.at("LIB:C:colours"), "m:dark");
  // The fixture's own collection and the linked copy, in this order.
  ASSERT_EQ(f.now().variables.collections.size(), 2u);
  // The modes are equal, ids included, which is what lets the command send the library's mode id
  // for the copy.
  EXPECT_EQ(f.now().variables.collections[1].modes, f.lib.doc.variables.collections[0].modes);
}

// The names cover the default, a blank one that falls back to it, one with spaces around it that
// is trimmed, and one of 300 letters that is cut to 200.
TEST(LibraryAssets, ExtendCollectionNamesAndInherits) {
  const struct {
    std::string name_arg;
    std::string expected;
  } cases[] = {
      {"", "Colours (extended)"},
      {R"(,"name":"   ")", "Colours (extended)"},
      {R"(,"name":"  Brand kit ")", "Brand kit"},
      {R"(,"name":")" + std::string(300, 'n') + "\"", std::string(200, 'n')},
  };
  for (const auto& c : cases) {
    AssetsFixture f;
    const CommandResult r = f.run("library.extendCollection", R"({"library":"Kit","collection":"C:colours")" + c.name_arg + "}");
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    const std::string id(r->find("id")->as_string());
    const doc::Collection* extended = doc::collection_by_id_or_name(f.now().variables.collections, id);
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->name, c.expected);
    // The parent is the linked copy in this document, so the sync finds it without the library.
    EXPECT_EQ(extended->extends, "LIB:C:colours");
    EXPECT_EQ(extended->modes, f.lib.doc.variables.collections[0].modes);
    std::vector<std::string> inherited;
    // Collects the child's variables in list order. They follow the order of the parent's
    // variables, because the sync appends one child for each parent in turn.
    for (const doc::Variable& v : f.now().variables.variables.items()) {
      if (v.collection != id) continue;
      inherited.push_back(v.name);
      EXPECT_TRUE(v.overrides.empty());
      ASSERT_TRUE(v.extends);
      // With no overrides yet, every value must be the parent's.
      EXPECT_EQ(v.values, doc::variable_by_id(f.now().variables, *v.extends)->values);
    }
    // Every published variable of the collection, the alias target too.
    EXPECT_EQ(inherited, (std::vector<std::string>{"Brand", "Button", "Size"}));
  }
  // Both runs are needed in one document: the second finds the default name taken and gets a
  // number after it.
  AssetsFixture twice;
  ASSERT_TRUE(twice.run("library.extendCollection", R"({"library":"Kit","collection":"Colours"})"));
  const CommandResult second = twice.run("library.extendCollection", R"({"library":"Kit","collection":"Colours"})");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(doc::collection_by_id_or_name(twice.now().variables.collections, second->find("id")->as_string())->name,
            "Colours (extended) 2");
}

// ---- Bringing extended collections in line

doc::Variable variable(std::string id, std::string name, std::string collection, doc::VariableValues values,
                       std::optional<std::string> extends = std::nullopt, std::set<std::string, std::less<>> overrides = {}) {
  // Builds on `make_variable` and adds the two fields that tie a variable to a parent. Without
  // them it is an own variable.
  doc::Variable v = testing::make_variable(std::move(id), std::move(name), std::move(collection), std::move(values));
  v.extends = std::move(extends);
  v.overrides = std::move(overrides);
  return v;
}

doc::VariableValue number(double n) { return doc::VariableValue{doc::VariableValue::Number{n}}; }

// A parent "P" (modes a, b) with variables p1, p2, and "X" extending it.
doc::Document extended_document() {
  // Out of line from the start: X lacks mode b and has no variables, and p2 has no value for b. A
  // test adds the child variables it is about.
  doc::Document d("Sync");
  d.variables.collections = {doc::Collection{"P", "Parent", {{"a", "A"}, {"b", "B"}}, std::nullopt},
                             doc::Collection{"X", "Child", {{"a", "A"}}, "P"}};
  d.variables.variables = {
      variable("p1", "One", "P", {{"a", number(1)}, {"b", number(2)}}),
      variable("p2", "Two", "P", {{"a", number(3)}}),
  };
  return d;
}

// Covers the four kinds of child variable in one run: x1 has a parent, own never had one, empty
// has no values, and orphan has lost its parent. p2 covers a parent variable without a child.
TEST(LibraryAssets, SyncBringsExtendedCollectionsInLine) {
  doc::Document d = extended_document();
  d.variables.variables.push_back(
      variable("x1", "Old name", "X", {{"a", number(10)}, {"b", number(11)}, {"gone", number(12)}}, "p1", {"b", "gone"}));
  // Has a value for b but not for a. The fallback is therefore 7, which fills a, while 8 goes away
  // with the unknown mode zz.
  d.variables.variables.push_back(variable("own", "Own", "X", {{"b", number(7)}, {"zz", number(8)}}));
  d.variables.variables.push_back(variable("empty", "Empty", "X", {}));
  // Its link leads to no variable of P, so the override goes and the 5 it has for a is spread to
  // b.
  d.variables.variables.push_back(variable("orphan", "Orphan", "X", {{"a", number(5)}}, "p-gone", {"a"}));
  sync_extended_collections(d);

  // X started with mode a alone and now has both, in the parent's order.
  EXPECT_EQ(d.variables.collections[1].modes, d.variables.collections[0].modes);
  const auto get = [&](std::string_view id) { return *doc::variable_by_id(d.variables, id); };
  // Renamed after its parent, its override kept only in a parent mode.
  EXPECT_EQ(get("x1").name, "One");
  EXPECT_EQ(get("x1").overrides, (std::set<std::string, std::less<>>{"b"}));
  EXPECT_EQ(get("x1").values, (doc::VariableValues{{"a", number(1)}, {"b", number(11)}}));
  // Own variables: values only in parent modes, the fallback filling the rest.
  EXPECT_EQ(get("own").values, (doc::VariableValues{{"a", number(7)}, {"b", number(7)}}));
  EXPECT_TRUE(get("empty").values.empty());
  // A parent variable that is gone leaves an own variable with its values.
  EXPECT_FALSE(get("orphan").extends);
  EXPECT_TRUE(get("orphan").overrides.empty());
  EXPECT_EQ(get("orphan").values, (doc::VariableValues{{"a", number(5)}, {"b", number(5)}}));
  // p2 had no inherited variable yet: it gets one with a new id.
  std::vector<const doc::Variable*> of_p2;
  // Keeps pointers into the variable list, so they must be used up before the sync runs again.
  for (const doc::Variable& v : d.variables.variables.items())
    if (v.collection == "X" && v.extends == "p2") of_p2.push_back(&v);
  ASSERT_EQ(of_p2.size(), 1u);
  EXPECT_EQ(of_p2[0]->name, "Two");
  // p2 has only a=3, so the new child has just that value too; mode b isn't filled in for an
  // inherited variable.
  EXPECT_EQ(of_p2[0]->values, get("p2").values);
  EXPECT_EQ(of_p2[0]->id.rfind("VariableID:", 0), 0u);
  EXPECT_FALSE(of_p2[0]->hidden_from_publishing);

  // A second run changes nothing.
  const doc::Variables once = d.variables;
  sync_extended_collections(d);
  EXPECT_EQ(d.variables, once);
}

// The parent turns from a number into a string while the child overrides b with the number 9.
TEST(LibraryAssets, SyncTakesAChangedTypeAndDropsOverrides) {
  doc::Document d = extended_document();
  d.variables.variables.push_back(variable("x1", "One", "X", {{"a", number(1)}, {"b", number(9)}}, "p1", {"b"}));
  // Changed by index after x1 is added; p1 is still the first in the list.
  d.variables.variables.edit()[0].resolved_type = doc::VariableType::String;
  d.variables.variables.edit()[0].values = {{"a", doc::VariableValue{doc::VariableValue::String{"s"}}}};
  sync_extended_collections(d);
  const doc::Variable& x1 = *doc::variable_by_id(d.variables, "x1");
  EXPECT_EQ(x1.resolved_type, doc::VariableType::String);
  EXPECT_TRUE(x1.overrides.empty());
  // The 9 is gone with its override, and the parent has no value for b any more, so only the
  // parent's string for a is left.
  EXPECT_EQ(x1.values, (doc::VariableValues{{"a", doc::VariableValue{doc::VariableValue::String{"s"}}}}));
}

// In the second row P extends Q, which doesn't exist, so P comes loose in the same run. X must do
// so as well, since P still extended another when the run began.
TEST(LibraryAssets, SyncDetachesFromAMissingOrExtendingParent) {
  const struct {
    const char* what;
    void (*change)(doc::Document&);
  } cases[] = {
      {"parent deleted", [](doc::Document& d) { d.variables.collections.mut().erase(d.variables.collections.begin()); }},
      {"parent extends another", [](doc::Document& d) { d.variables.collections.mut()[0].extends = "Q"; }},
  };
  for (const auto& c : cases) {
    doc::Document d = extended_document();
    // The override matters here: the child holds 4 where the parent has 1, so a child that wrongly
    // took the parent's value would show.
    d.variables.variables.push_back(variable("x1", "One", "X", {{"a", number(4)}}, "p1", {"a"}));
    c.change(d);
    sync_extended_collections(d);
    const doc::Collection* x = doc::collection_by_id_or_name(d.variables.collections, "X");
    ASSERT_NE(x, nullptr) << c.what;
    // X itself stays in the document and only its link is removed.
    EXPECT_FALSE(x->extends) << c.what;
    const doc::Variable& x1 = *doc::variable_by_id(d.variables, "x1");
    EXPECT_FALSE(x1.extends) << c.what;
    EXPECT_TRUE(x1.overrides.empty()) << c.what;
    // The value is still 4 and no value for b is added, because a detached collection isn't fitted
    // to any parent's modes.
    EXPECT_EQ(x1.values, (doc::VariableValues{{"a", number(4)}})) << c.what;
  }
}

}  // namespace
}  // namespace sketvane::engine
