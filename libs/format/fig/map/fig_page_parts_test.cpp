// The pages of a file mapped side by side, in parts of their top-level
// layers, against the walk one layer after another: the same tree, the same
// warnings in the same order, and the same document built from it, where
// warnings come from several pages, repeat across them or pass the limit of
// named ones, where styles and components are met on several pages (with
// the styles' definitions and the variables read beside the parts), and
// where the layer limit or the instances' copy budget stops the walk on the
// third page of four.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/tree/document_generator.hpp"
#include "format/archive.hpp"
#include "format/container.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "format/fig/fig_codec.hpp"
#include "format/fig/fig_container.hpp"
#include "format/fig/fig_import.hpp"
#include "format/fig/fig_import_test_support.hpp"
#include "format/fig/fig_message_stream.hpp"
#include "format/fig/map/fig_document.hpp"
#include "format/fig/map/fig_instance_fixture_test_support.hpp"
#include "format/fig/map/fig_layers.hpp"
#include "format/fig/map/fig_map_test_support.hpp"
#include "format/fig/map/fig_vectors.hpp"
#include "format/rest/rest_import.hpp"

namespace sketvane::format {
namespace {

using namespace testing;

// The value a mapped entry names by its place, as the importer takes it.
template <class T>
std::optional<T> named_value(const T* (FigMapped::*at)(std::uint64_t) const, const FigMapped& mapped,
                             const base::json::Value& entry, std::string_view key) {
  const base::json::Value* place = entry.find(key);
  const T* value = place ? (mapped.*at)(place->as_u64()) : nullptr;
  return value ? std::optional<T>(*value) : std::nullopt;
}

// The own file of the document built from a mapped tree, as the importer
// builds it, its paints and transforms taken from where the tree names them.
std::vector<std::uint8_t> built_file(const FigMapped& mapped) {
  const RestImageSource images{};
  const RestPaintSource paints{.paint = [&mapped](const base::json::Value& entry) {
    return named_value(&FigMapped::paint_at, mapped, entry, "paintIndex");
  }};
  const RestTransformSource transforms{.transform = [&mapped](const base::json::Value& entry) {
    return named_value(&FigMapped::transform_at, mapped, entry, "transformIndex");
  }};
  auto built = map_rest_document(mapped.tree, nullptr, images, {}, {}, paints, transforms);
  if (!built) return {};
  auto bytes = write_document_file(built->document, {}, {}, {});
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>();
}

// Maps the message both ways, in both value forms, and checks that the
// parts give what the walk in turn gives; returns the walk's mapping.
// The given form builds the documents too, which a case of 200,000 layers
// leaves out to stay short.
FigMapped expect_parts_as_in_turn(const FigValue& message, std::uint64_t copy_budget = kFigInstanceCopyBudget,
                                  bool given_too = true) {
  FigMapped out;
  for (FigValueForm form : {FigValueForm::Json, FigValueForm::Given}) {
    if (form == FigValueForm::Given && !given_too) continue;
    FigMapped in_turn =
        map_fig_document(message, "Doc", copy_budget, FigPathForm::Text, form, FigPageTasks::Serial);
    for (FigPageTasks tasks : {FigPageTasks::Parallel, FigPageTasks::Auto}) {
      const FigMapped parts = map_fig_document(message, "Doc", copy_budget, FigPathForm::Text, form, tasks);
      EXPECT_EQ(parts.warnings, in_turn.warnings);
      if (form == FigValueForm::Json) {
        EXPECT_EQ(json_text(parts.tree), json_text(in_turn.tree));
        continue;
      }
      const std::vector<std::uint8_t> file = built_file(in_turn);
      EXPECT_FALSE(file.empty());
      EXPECT_TRUE(built_file(parts) == file) << "the built documents differ";
    }
    if (form == FigValueForm::Json) out = std::move(in_turn);
  }
  return out;
}

FigValue page(std::uint64_t number) {
  FigValue p = node_change(guid(0, number), "CANVAS", "Page " + std::to_string(number));
  child_of(p, guid(0, 0), "p" + std::to_string(number));
  return p;
}

FigValue solid(double red) {
  return obj().add("type", en("SOLID")).add("color", obj().add("r", num(red)).add("a", num(1)));
}

FigValue on_page(FigValue node, std::uint64_t page_number, std::uint64_t position) {
  child_of(node, guid(0, page_number), std::to_string(1000 + position));
  return node;
}

// A component whose property definitions are of kinds the import skips,
// each kind named in a warning of its own. An enumeration value holds a
// view of its name: the names outlive the message.
FigValue component_with_kinds(FigValue id, const std::deque<std::string>& kinds, std::uint64_t session) {
  FigValue node = node_change(std::move(id), "SYMBOL", "Component");
  FigArray defs;
  for (std::size_t i = 0; i < kinds.size(); ++i)
    defs.push_back(obj().add("id", guid(session, 5000 + i)).add("name", str("P")).add("type", en(kinds[i])));
  node.add("componentPropDefs", arr(std::move(defs)));
  node.add("description", str("kinds"));
  return node;
}

TEST(FigPageParts, WarningsStylesAndComponentsOfSeveralPagesComeInPageOrder) {
  std::deque<std::deque<std::string>> kind_names;
  FigArray nodes{node_change(guid(0, 0), "DOCUMENT", "Document")};
  for (std::uint64_t p = 1; p <= 4; ++p) nodes.push_back(page(p));
  // Styles outside the pages, linked from layers of several pages in an
  // order of their own on each.
  for (std::uint64_t s = 1; s <= 3; ++s) {
    FigValue style = node_change(guid(9, s), "RECTANGLE", "Style " + std::to_string(s));
    style.add("styleType", en("FILL")).add("fillPaints", arr({solid(0.1 * static_cast<double>(s))}));
    nodes.push_back(std::move(style));
  }
  // A collection of two variables, read beside the parts.
  FigValue set = node_change(guid(5, 1), "VARIABLE_SET", "Theme");
  set.add("variableSetModes", arr({obj().add("id", guid(5, 2)).add("name", str("Mode"))}));
  nodes.push_back(std::move(set));
  for (std::uint64_t v = 0; v < 2; ++v) {
    FigValue value = obj()
                         .add("value", obj().add("floatValue", num(static_cast<double>(v + 1))))
                         .add("dataType", en("FLOAT"));
    FigValue variable = node_change(guid(6, v), "VARIABLE", "Gap " + std::to_string(v));
    variable.add("sortPosition", str(std::to_string(9 - v)))
        .add("variableSetID", obj().add("guid", guid(5, 1)))
        .add("variableResolvedType", en("FLOAT"))
        .add("variableDataValues",
             obj().add("entries", arr({obj().add("modeID", guid(5, 2)).add("variableData", std::move(value))})));
    nodes.push_back(std::move(variable));
  }
  for (std::uint64_t p = 1; p <= 4; ++p) {
    const std::uint64_t session = 10 + p;
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; i < 6; ++i) {
      FigValue rect = node_change(guid(session, i), "RECTANGLE", "Rect");
      rect.add("fillPaints", arr({solid(0.05 * static_cast<double>(i + p))}));
      rect.add("transform",
               obj().add("m00", num(1)).add("m11", num(1)).add("m02", num(static_cast<double>(10 * i))));
      if (i % 2 == 0) rect.add("styleIdForFill", nested_id(9, (p + i) % 3 + 1));
      nodes.push_back(on_page(std::move(rect), p, at++));
    }
    // A frame with layers inside, one of them of a kind imported as a frame.
    FigValue frame = node_change(guid(session, 100), "FRAME", "Frame");
    nodes.push_back(on_page(std::move(frame), p, at++));
    FigValue inner = node_change(guid(session, 101), p % 2 == 1 ? "STICKY" : "TABLE", "Inner");
    child_of(inner, guid(session, 100), "a");
    nodes.push_back(std::move(inner));
    // Warnings of pages 2 and 4 only, one of them on both.
    if (p % 2 == 0) nodes.push_back(on_page(node_change(guid(session, 102), "WASHI_TAPE", "Tape"), p, at++));
    if (p == 4) nodes.push_back(on_page(node_change(guid(session, 103), "HIGHLIGHT", "Mark"), p, at++));
    // 70 named warnings a page, one kind shared by all pages: past the
    // limit of named warnings on the third page.
    std::deque<std::string>& kinds = kind_names.emplace_back(std::deque<std::string>{"SHARED"});
    for (std::uint64_t k = 0; k < 70; ++k)
      kinds.push_back("KIND_" + std::to_string(p) + "_" + std::to_string(k));
    nodes.push_back(on_page(component_with_kinds(guid(session, 200), kinds, session), p, at++));
  }
  const FigMapped m = expect_parts_as_in_turn(message_of(std::move(nodes)));
  // What the walk in turn gives, to show the case is what it means to be:
  // page 3 passes the limit of named warnings, and the plain warning of
  // page 4 still comes after them.
  const auto kinds_of = [](std::uint64_t p, std::uint64_t count) {
    std::vector<std::string> out;
    for (std::uint64_t k = 0; k < count; ++k)
      out.push_back("kind_" + std::to_string(p) + "_" + std::to_string(k) +
                    " component properties are not supported and were skipped");
    return out;
  };
  std::vector<std::string> expected{"sticky layers import as frames with their text",
                                    "shared component properties are not supported and were skipped"};
  std::ranges::copy(kinds_of(1, 70), std::back_inserter(expected));
  for (const char* w : {"table layers import as frames with their text",
                        "washi tape layers import as vectors", "vectors without geometry are empty"})
    expected.emplace_back(w);
  std::ranges::copy(kinds_of(2, 70), std::back_inserter(expected));
  std::ranges::copy(kinds_of(3, kFigNamedWarningLimit - 1 - 70 - 70), std::back_inserter(expected));
  expected.emplace_back("highlight layers import as vectors");
  EXPECT_EQ(m.warnings, expected);
  EXPECT_EQ(json_text(*m.tree.find("styles")),
            R"({"9:1":{"description":"","name":"Style 1"},"9:2":{"description":"","name":"Style 2"},)"
            R"("9:3":{"description":"","name":"Style 3"}})");
  ASSERT_NE(m.tree.find("styleDefinitions"), nullptr);
  EXPECT_EQ(m.tree.find("styleDefinitions")->as_array().size(), 3u);
  ASSERT_NE(m.tree.find("meta"), nullptr);
  EXPECT_EQ(json_text(*m.tree.find("meta")->find("variableOrder")), R"(["6:1","6:0"])");
}

// Pages 1 and 2 each hold an instance that shows 98,303 layers, page 3 a
// sticky note and another such instance, page 4 a rectangle: the layer
// limit stops the walk inside the instance on page 3, and page 4 keeps no
// layer. The components sit on a page that is not imported.
TEST(FigPageParts, TheLayerLimitStopsTheThirdPageAsInTurn) {
  constexpr std::uint64_t kLevels = 16;
  FigArray nodes{node_change(guid(0, 0), "DOCUMENT", "Document")};
  for (std::uint64_t p = 1; p <= 4; ++p) nodes.push_back(page(p));
  FigValue components = page(9);
  components.add("internalOnly", yes());
  nodes.push_back(std::move(components));
  for (std::uint64_t k = 0; k < kLevels; ++k) {
    nodes.push_back(
        fixture_node(fixture_guid(1, k), "SYMBOL", "Level", guid(0, 9), std::to_string(1000 + k)));
    if (k + 1 == kLevels) {
      nodes.push_back(fixture_node(fixture_guid(2, 2 * k), "RECTANGLE", "Leaf", fixture_guid(1, k), "a"));
      continue;
    }
    for (std::uint64_t i = 0; i < 2; ++i)
      nodes.push_back(
          instance_of(fixture_guid(2, 2 * k + i), "Inner", k + 1, fixture_guid(1, k), i == 0 ? "a" : "b"));
  }
  for (std::uint64_t p = 1; p <= 3; ++p)
    nodes.push_back(instance_of(guid(10 + p, 0), "Top", 0, guid(0, p), "5"));
  nodes.push_back(on_page(node_change(guid(13, 1), "STICKY", "Note"), 3, 0));
  nodes.push_back(on_page(node_change(guid(14, 1), "RECTANGLE", "Late"), 4, 0));
  const FigMapped m = expect_parts_as_in_turn(message_of(std::move(nodes)), kFigInstanceCopyBudget, false);
  EXPECT_EQ(m.warnings,
            (std::vector<std::string>{"sticky layers import as frames with their text",
                                      "the file has more than 200000 layers; the rest were skipped"}));
  const auto& pages = m.tree.find("document")->find("children")->as_array();
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[2].find("children")->as_array().size(), 2u);
  EXPECT_TRUE(pages[3].find("children")->as_array().empty());
}

// The component "Main" on page 1, of four rectangles with two fills each.
void add_main_component(FigArray& nodes) {
  nodes.push_back(fixture_node(fixture_guid(1, 0), "SYMBOL", "Main", guid(0, 1), "0"));
  for (std::uint64_t i = 0; i < 4; ++i) {
    FigValue rect =
        fixture_node(fixture_guid(1, 10 + i), "RECTANGLE", "Leaf", fixture_guid(1, 0), std::to_string(i));
    rect.add("fillPaints", arr({solid(0.5), solid(0.25)}));
    nodes.push_back(std::move(rect));
  }
}

// A component on page 1 and instances of it on every page, with a copy
// budget that runs out on page 3: the instances after that show no layers.
TEST(FigPageParts, TheInstancesCopyBudgetRunsOutOnTheThirdPageAsInTurn) {
  FigArray nodes{node_change(guid(0, 0), "DOCUMENT", "Document")};
  for (std::uint64_t p = 1; p <= 4; ++p) nodes.push_back(page(p));
  add_main_component(nodes);
  for (std::uint64_t p = 1; p <= 4; ++p)
    for (std::uint64_t i = 0; i < 5; ++i)
      nodes.push_back(instance_of(guid(20 + p, i), "Copy", 0, guid(0, p), std::to_string(1 + i)));
  // Each instance copies 4 leaves of 2 paints, 512 bytes a leaf, and is
  // shown while less than the budget is spent: 12 instances.
  const FigMapped m = expect_parts_as_in_turn(message_of(std::move(nodes)), 11 * 4 * 512 + 100);
  EXPECT_EQ(m.warnings,
            (std::vector<std::string>{
                "the file's instances copy more than 22628 bytes of layer data; the rest show no layers"}));
  const auto& pages = m.tree.find("document")->find("children")->as_array();
  const auto shown = [&pages](std::size_t p) {
    std::size_t n = 0;
    for (const auto& instance : pages[p].find("children")->as_array())
      n += instance.find("children") != nullptr;
    return n;
  };
  EXPECT_EQ(shown(1), 5u);
  EXPECT_EQ(shown(2), 2u);
  EXPECT_EQ(shown(3), 0u);
}

// A layer listed under two pages is mapped on the first of them, as the
// walk in turn maps it.
TEST(FigPageParts, ALayerUnderTwoPagesIsMappedOnTheFirst) {
  FigArray nodes{node_change(guid(0, 0), "DOCUMENT", "Document")};
  for (std::uint64_t p = 1; p <= 3; ++p) nodes.push_back(page(p));
  for (std::uint64_t p = 1; p <= 3; ++p)
    for (std::uint64_t i = 0; i < 3; ++i)
      nodes.push_back(on_page(node_change(guid(10 + p, i), "RECTANGLE", "L"), p, i));
  nodes.push_back(on_page(node_change(guid(12, 0), "ELLIPSE", "Again"), 3, 5));
  const FigMapped m = expect_parts_as_in_turn(message_of(std::move(nodes)));
  EXPECT_EQ(m.warnings, (std::vector<std::string>{std::string(kFigLayerListedTwice)}));
}

// The fill paths of a layer, one per blob number given.
FigValue with_paths(FigValue node, const std::vector<std::uint64_t>& blobs) {
  FigArray paths;
  for (std::uint64_t blob : blobs)
    paths.push_back(obj().add("windingRule", en("NONZERO")).add("commandsBlob", FigValue::unsigned_integer(blob)));
  node.add("fillGeometry", arr(std::move(paths)));
  return node;
}

// `count` times the blob number.
std::vector<std::uint64_t> times(std::size_t count, std::uint64_t blob) { return std::vector<std::uint64_t>(count, blob); }

// Blobs of so many close commands, a byte each.
FigArray close_blobs(std::initializer_list<std::uint64_t> sizes) {
  FigArray blobs;
  for (std::uint64_t size : sizes) blobs.push_back(obj().add("bytes", FigValue::bytes(FigBytes(size, 0))));
  return blobs;
}

// Vectors whose paths together pass the budget of path commands, a blob
// holding at most kFigBlobCommandLimit of them: which fit is decided path
// by path in the walk's order, so that on page 2 a path that does not fit
// is followed by one that does, on page 3 the last fits to the command,
// and on page 4 none is left. Each vector is a part of its own, which
// alone fits all its paths.
TEST(FigPageParts, PathsFitTheCommandBudgetInTheWalksOrder) {
  constexpr std::uint64_t kMost = kFigBlobCommandLimit;
  static_assert(kFigPathCommandBudget == 80 * kMost);
  // 0: the most a blob holds; 1: half of it; 2: one command less; 3: one.
  FigArray blobs = close_blobs({kMost, kMost / 2, kMost / 2 - 1, 1});
  FigArray nodes{node_change(guid(0, 0), "DOCUMENT", "Document")};
  for (std::uint64_t p = 1; p <= 4; ++p) nodes.push_back(page(p));
  // Page 1 leaves half a blob of the budget; page 2's full blob does not
  // fit in it, the next one does and leaves one command, which page 3's
  // half blob does not fit and its single command takes.
  std::vector<std::uint64_t> second = times(39, 0);
  second.push_back(1);
  const std::pair<std::uint64_t, std::vector<std::uint64_t>> vectors[] = {
      {1, times(40, 0)}, {1, second}, {2, {0}}, {2, {2}}, {3, {1}}, {3, {3}}, {4, {3}}};
  std::uint64_t at = 0;
  for (const auto& [p, paths] : vectors) {
    FigValue vector = with_paths(node_change(guid(10 + p, at), "VECTOR", "V"), paths);
    nodes.push_back(on_page(std::move(vector), p, at++));
  }
  const FigValue message = message_of(std::move(nodes)).add("blobs", arr(std::move(blobs)));
  const auto mapped = [&message](FigPageTasks tasks) {
    return map_fig_document(message, "Doc", kFigInstanceCopyBudget, FigPathForm::BlobIndex,
                            FigValueForm::Json, tasks);
  };
  const FigMapped in_turn = mapped(FigPageTasks::Serial);
  for (FigPageTasks tasks : {FigPageTasks::Parallel, FigPageTasks::Auto}) {
    const FigMapped parts = mapped(tasks);
    EXPECT_EQ(parts.warnings, in_turn.warnings);
    EXPECT_EQ(json_text(parts.tree), json_text(in_turn.tree));
  }
  EXPECT_EQ(in_turn.warnings, (std::vector<std::string>{std::string(kFigGeometryBudget),
                                                        "vectors without geometry are empty"}));
  std::string fitted;
  for (const auto& page : in_turn.tree.find("document")->find("children")->as_array())
    for (const auto& layer : page.find("children")->as_array())
      fitted += layer.find("fillGeometry") ? '+' : '-';
  EXPECT_EQ(fitted, "++-+-+-");
}

// The parts the pages were mapped in, runs of children included: each
// part keeps a list of paints, after the mapping's own.
std::size_t parts_of(const FigMapped& mapped) { return mapped.paints.size() - 1; }

std::size_t top_level_layers(const FigMapped& mapped) {
  std::size_t out = 0;
  for (const auto& p : mapped.tree.find("document")->find("children")->as_array())
    if (const auto* children = p.find("children")) out += children->as_array().size();
  return out;
}

FigValue moved_by(FigValue node, double x) {
  node.add("transform", obj().add("m00", num(1)).add("m11", num(1)).add("m02", num(x)));
  return node;
}

FigValue under(FigValue node, std::uint64_t session, std::uint64_t local, std::string position) {
  child_of(node, guid(session, local), std::move(position));
  return node;
}

// Top-level layers whose children are mapped in runs of parts of their own
// (each child a run where every layer is split) against the walk in turn:
// the children of a group take its offset, warnings, styles and
// components met in the runs come in the walk's order around those of the
// layer above them, an instance of a component inside that component is
// not expanded there but is elsewhere, and where the instances' copy budget
// runs out inside a split layer the walk in turn maps it and what follows.
TEST(FigPageParts, RunsOfALayersChildrenMapAsTheWalkDoes) {
  struct Case {
    const char* name;
    FigArray nodes;
    std::uint64_t copy_budget = kFigInstanceCopyBudget;
    std::vector<std::string> warnings;
    std::function<void(const FigMapped&)> check = [](const FigMapped&) {};
  };
  std::vector<Case> cases;
  {
    FigArray nodes{node_change(guid(0, 0), "DOCUMENT", "Document"), page(1), page(2)};
    for (std::uint64_t s = 1; s <= 2; ++s) {
      FigValue style = node_change(guid(9, s), "RECTANGLE", "Style " + std::to_string(s));
      style.add("styleType", en("FILL")).add("fillPaints", arr({solid(0.3 * static_cast<double>(s))}));
      nodes.push_back(std::move(style));
    }
    const auto linked = [](FigValue node, std::uint64_t style) {
      node.add("styleIdForFill", nested_id(9, style));
      return node;
    };
    nodes.push_back(on_page(node_change(guid(11, 0), "FRAME", "Outer"), 1, 0));
    FigValue group = moved_by(under(node_change(guid(11, 1), "FRAME", "Group"), 11, 0, "a"), 10);
    group.add("resizeToFit", FigValue::boolean(true));
    nodes.push_back(std::move(group));
    nodes.push_back(moved_by(linked(under(node_change(guid(11, 2), "RECTANGLE", "R1"), 11, 1, "a"), 2), 5));
    nodes.push_back(moved_by(under(node_change(guid(11, 3), "FRAME", "Inner"), 11, 1, "b"), 7));
    nodes.push_back(under(node_change(guid(11, 4), "STICKY", "Note"), 11, 3, "a"));
    nodes.push_back(linked(under(node_change(guid(11, 5), "RECTANGLE", "R2"), 11, 3, "b"), 1));
    nodes.push_back(linked(under(node_change(guid(11, 6), "RECTANGLE", "R3"), 11, 0, "b"), 2));
    nodes.push_back(under(node_change(guid(11, 7), "WASHI_TAPE", "Tape"), 11, 0, "c"));
    nodes.push_back(fixture_node(fixture_guid(1, 0), "SYMBOL", "Main", guid(11, 0), "d"));
    nodes.push_back(fixture_node(fixture_guid(11, 8), "RECTANGLE", "R4", fixture_guid(1, 0), "a"));
    nodes.push_back(instance_of(fixture_guid(11, 9), "Itself", 0, fixture_guid(1, 0), "b"));
    nodes.push_back(instance_of(fixture_guid(11, 10), "Copy", 0, guid(11, 0), "e"));
    nodes.push_back(on_page(node_change(guid(12, 0), "FRAME", "Second"), 2, 0));
    nodes.push_back(under(node_change(guid(12, 1), "WASHI_TAPE", "Tape"), 12, 0, "a"));
    nodes.push_back(under(node_change(guid(12, 2), "FRAME", "Inner"), 12, 0, "b"));
    nodes.push_back(under(node_change(guid(12, 3), "TABLE", "Table"), 12, 2, "a"));
    nodes.push_back(linked(under(node_change(guid(12, 4), "RECTANGLE", "R5"), 12, 2, "b"), 1));
    nodes.push_back(under(node_change(guid(12, 5), "HIGHLIGHT", "Mark"), 12, 0, "c"));
    cases.push_back({.name = "groups, warnings, styles and components",
                     .nodes = std::move(nodes),
                     .copy_budget = kFigInstanceCopyBudget,
                     .warnings = {"sticky layers import as frames with their text",
                                  "washi tape layers import as vectors", "vectors without geometry are empty",
                                  "table layers import as frames with their text",
                                  "highlight layers import as vectors"},
                     .check = [](const FigMapped& m) {
                       // Outer's children: the group, R3, the tape, Main
                       // (R4 and the instance of itself) and its copy.
                       const auto& page_1 = m.tree.find("document")->find("children")->as_array()[0];
                       const auto& outer = page_1.find("children")->as_array()[0].find("children")->as_array();
                       ASSERT_EQ(outer.size(), 5u);
                       const auto& main = outer[3].find("children")->as_array();
                       ASSERT_EQ(main.size(), 2u);
                       EXPECT_EQ(main[1].find("children"), nullptr) << "an instance inside its component";
                       EXPECT_NE(outer[4].find("children"), nullptr) << "the component's copy";
                     }});
  }
  {
    FigArray nodes{node_change(guid(0, 0), "DOCUMENT", "Document"), page(1)};
    add_main_component(nodes);
    nodes.push_back(on_page(node_change(guid(21, 0), "FRAME", "Holder"), 1, 1));
    for (std::uint64_t f = 0; f < 8; ++f) {
      nodes.push_back(under(node_change(guid(22, f), "FRAME", "Pair"), 21, 0, std::to_string(f)));
      for (std::uint64_t i = 0; i < 2; ++i)
        nodes.push_back(instance_of(guid(23, 2 * f + i), "Copy", 0, guid(22, f), std::to_string(i)));
    }
    nodes.push_back(on_page(node_change(guid(24, 0), "RECTANGLE", "After"), 1, 2));
    // 12 of the 16 instances are shown, as in the test of pages above.
    cases.push_back({.name = "the copy budget runs out inside a split layer",
                     .nodes = std::move(nodes),
                     .copy_budget = 11 * 4 * 512 + 100,
                     .warnings = {"the file's instances copy more than 22628 bytes of layer data; the rest show no "
                                  "layers"},
                     .check = [](const FigMapped& m) {
                       const auto& page_1 = m.tree.find("document")->find("children")->as_array()[0];
                       const auto& pairs = page_1.find("children")->as_array()[1].find("children")->as_array();
                       std::size_t shown = 0;
                       for (const auto& pair : pairs)
                         for (const auto& instance : pair.find("children")->as_array())
                           shown += instance.find("children") != nullptr;
                       EXPECT_EQ(shown, 12u);
                     }});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FigValue message = message_of(std::move(c.nodes));
    const FigMapped in_turn = expect_parts_as_in_turn(message, c.copy_budget);
    EXPECT_EQ(in_turn.warnings, c.warnings);
    c.check(in_turn);
    const FigMapped split = map_fig_document(message, "Doc", c.copy_budget, FigPathForm::Text, FigValueForm::Json,
                                             FigPageTasks::Parallel);
    EXPECT_GT(parts_of(split), top_level_layers(in_turn)) << "no layer's children were mapped in runs";
  }
}

// A shape with text whose outline's path is asked for after those of its
// children, in runs of their own: the paths are decided in the walk's
// order across the runs, so that the children's paths fit and leave the
// outline none, and a later vector fits again.
TEST(FigPageParts, PathsFitInTheWalksOrderAcrossRunsOfChildren) {
  constexpr std::uint64_t kMost = kFigBlobCommandLimit;
  // 0: the most a blob holds; 1: three quarters of it; 2: a quarter.
  FigArray blobs = close_blobs({kMost, kMost / 4 * 3, kMost / 4});
  const auto with_path = [](FigValue node, std::uint64_t blob) { return with_paths(std::move(node), {blob}); };
  FigArray nodes{node_change(guid(0, 0), "DOCUMENT", "Document"), page(1)};
  FigValue shape = with_path(on_page(node_change(guid(11, 0), "SHAPE_WITH_TEXT", "Shape"), 1, 0), 0);
  shape.add("shapeWithTextType", en("ELLIPSE"));
  nodes.push_back(std::move(shape));
  nodes.push_back(with_paths(under(node_change(guid(11, 1), "VECTOR", "V1"), 11, 0, "a"), times(40, 0)));
  nodes.push_back(under(node_change(guid(11, 2), "FRAME", "Frame"), 11, 0, "b"));
  nodes.push_back(with_paths(under(node_change(guid(11, 3), "VECTOR", "V2"), 11, 2, "a"), times(39, 0)));
  nodes.push_back(with_path(under(node_change(guid(11, 4), "VECTOR", "V3"), 11, 2, "b"), 1));
  nodes.push_back(with_path(on_page(node_change(guid(11, 5), "VECTOR", "V4"), 1, 1), 2));
  const FigValue message = message_of(std::move(nodes)).add("blobs", arr(std::move(blobs)));
  const auto mapped = [&message](FigPageTasks tasks) {
    return map_fig_document(message, "Doc", kFigInstanceCopyBudget, FigPathForm::BlobIndex,
                            FigValueForm::Json, tasks);
  };
  const FigMapped in_turn = mapped(FigPageTasks::Serial);
  const FigMapped split = mapped(FigPageTasks::Parallel);
  EXPECT_EQ(split.warnings, in_turn.warnings);
  EXPECT_EQ(json_text(split.tree), json_text(in_turn.tree));
  EXPECT_GT(parts_of(split), top_level_layers(in_turn));
  EXPECT_EQ(in_turn.warnings, (std::vector<std::string>{"shape with text layers import as frames with their text",
                                                        std::string(kFigGeometryBudget)}));
  // V1, V2 and V3 leave a quarter of a blob of the budget: the outline's
  // whole blob does not fit, V4's quarter does.
  const auto& top = in_turn.tree.find("document")->find("children")->as_array()[0].find("children")->as_array();
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].find("children")->as_array().size(), 2u) << "the shape keeps no outline";
  EXPECT_NE(top[1].find("fillGeometry"), nullptr);
}

// A generated document of every kind of layer, exported: its pages mapped
// in parts give the walk's tree and warnings, with the paths as the import
// names them.
TEST(FigPageParts, AGeneratedDocumentMapsInPartsAsInTurn) {
  doc::GeneratorOptions options;
  options.layers = 12'000;
  options.pages = 4;
  options.richness = 0.5;
  auto fig = export_fig(doc::generate_document(options), std::nullopt);
  ASSERT_TRUE(fig.has_value()) << fig.error().text();
  const std::unique_ptr<Decoded> decoded = decoded_message(fig->bytes);
  ASSERT_NE(decoded, nullptr);
  const FigValue& message = decoded->message;
  const FigMapped in_turn = map_fig_document(message, "Doc", kFigInstanceCopyBudget, FigPathForm::BlobIndex,
                                             FigValueForm::Json, FigPageTasks::Serial);
  const FigMapped parts = map_fig_document(message, "Doc", kFigInstanceCopyBudget, FigPathForm::BlobIndex,
                                           FigValueForm::Json, FigPageTasks::Auto);
  EXPECT_EQ(parts.warnings, in_turn.warnings);
  EXPECT_TRUE(json_text(parts.tree) == json_text(in_turn.tree)) << "the mapped trees differ";
  EXPECT_EQ(in_turn.tree.find("document")->find("children")->as_array().size(), 4u);
}

}  // namespace
}  // namespace sketvane::format
