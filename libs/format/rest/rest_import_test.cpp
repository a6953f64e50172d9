/*
 * Builds small REST JSON trees, as text or directly in memory, imports them, and checks the
 * resulting document, warnings and image requests against expected values. The text helpers feed
 * import_rest_file, which recognizes and parses; trees built in memory go straight to
 * map_rest_document, past the reader's depth budget; single-layer checks call map_rest_layer on a
 * node that is in no document. Side by side builds are compared with a serial build of the same
 * tree, so the serial result is the reference and has to be built first. Fixture names, ids and
 * child positions are relied on by the checks, so they change together.
 */
#include "format/rest/rest_import.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json/reader.hpp"
#include "doc/tree/document_json.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/outlined_stroke_json.hpp"
#include "doc/tree/tree.hpp"
#include "format/container.hpp"
#include "format/rest/rest_fixture_test_support.hpp"
#include "format/rest/rest_pages.hpp"
#include "format/rest/rest_readers.hpp"
#include "render/encode/image_encode.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::format {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// A broken literal is recorded as a test failure and gives a default Value, so the calling test
// goes on with that instead of stopping here. The message shows at most the first 200 characters,
// which keeps the large generated texts readable in a log.
Value parse(std::string_view text) {
  auto v = base::json::parse(text);
  EXPECT_TRUE(v.has_value()) << text.substr(0, 200);
  return v ? *v : Value();
}

// The span views the characters of `text` without copying them, so the string has to live until
// the import call has returned. A temporary string in the same full expression is long enough.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Unwraps the two layers of the outcome: the outer optional says whether the bytes were taken for
// REST JSON, the inner expected whether the document could be built. Either one missing records a
// failure and gives an empty document without warnings. Image bytes have no source here, so image
// fills import without their pictures.
RestImport import_text(std::string_view text, const Value* variables = nullptr) {
  auto outcome = import_rest_file(bytes_of(text), variables, {});
  EXPECT_TRUE(outcome.has_value()) << text.substr(0, 200);
  if (!outcome) return RestImport{doc::Document(), {}};
  // The streamed message is evaluated only when the expectation fails, so error() is not called on
  // an outcome that holds a value.
  EXPECT_TRUE(outcome->has_value()) << outcome->error().text();
  return outcome->has_value() ? std::move(**outcome) : RestImport{doc::Document(), {}};
}

// Follows the order of `pages`, not of the node table, so a comparison with the result checks the
// order of the pages too.
std::vector<std::string> page_names(const doc::Document& d) {
  std::vector<std::string> out;
  for (doc::NodeId id : d.pages) out.push_back(d.node(id)->name);
  return out;
}

// Gives the first node of that name in the iteration order of nodes(), pages included, so a name
// should be unique in the fixture or any of its bearers should do. The pointer leads into the
// document passed in, which has to outlive it; a name that is not found gives null.
const doc::Node* layer_named(const doc::Document& d, std::string_view name) {
  for (const auto& [id, ref] : d.nodes())
    if (ref->name == name) return &ref.get();
  return nullptr;
}

// Takes the whole array text with its brackets, as in canvases("[]"). The doubled braces are fmt's
// escape for single ones; only the lone {} is filled in.
std::string canvases(std::string_view children) {
  return fmt::format(R"({{"document": {{"type": "DOCUMENT", "children": {}}}}})", children);
}

// The rows separate texts that are left to another format from those that are claimed and then
// fail. Cutting the text off inside a nodes response is no failure, as the quoted word DOCUMENT is
// not in it, while cutting it off after "type": "DOCUMENT" is one. A byte that is not UTF-8 makes
// the text foreign even though that word is there, and so does a top-level array around an
// otherwise fitting object.
TEST(RestImportFile, RecognitionHasThreeOutcomes) {
  enum Outcome { NotRest, Fails, Opens };
  const std::pair<std::string, Outcome> cases[] = {
      {"", NotRest},
      {" \t\r\n", NotRest},
      {R"([{"document": {"type": "DOCUMENT"}}])", NotRest},
      {"{\"document\": {\"type\": \"DOCUMENT\", \"name\": \"\xff\"}}", NotRest},
      // The own document JSON has no "document" member.
      {R"({"format": "sketvane", "version": 1, "name": "x", "pages": [], "nodes": {}})", NotRest},
      // Valid JSON with "document" but of another shape.
      {R"({"document": {"type": "CANVAS"}})", NotRest},
      {R"({"document": "DOCUMENT"})", NotRest},
      {R"({"nodes": {"1:2": {"document": {"id": 3}}}, "x": "document"})", NotRest},
      // Broken text: only the quoted word DOCUMENT makes it a failure.
      {R"({"nodes": {"1:2": {"document": {"type": "FRAME")", NotRest},
      {R"({"document": {"type": "DOCUMENT", "children": [)", Fails},
      {"  \n" + canvases("[]"), Opens},
      {R"({"nodes": {"1:2": {"document": {"type": "FRAME"}}}})", Opens},
  };
  for (const auto& [text, want] : cases) {
    auto outcome = import_rest_file(bytes_of(text), nullptr, {});
    // The empty optional is tested first because reading through it would be undefined; only then
    // does the inner result decide between Opens and Fails.
    const Outcome got = !outcome ? NotRest : outcome->has_value() ? Opens : Fails;
    EXPECT_EQ(got, want) << text;
    if (got == Fails) {
      EXPECT_TRUE(outcome->error().text().find("REST API file JSON: ") != std::string::npos)
          << outcome->error().text();
    }
  }
  // Nesting past the reader's budget is a clear parse failure.
  std::string deep = R"({"document": {"type": "DOCUMENT", "children": [{"type": "CANVAS", "children": [)";
  // Each turn opens two levels, an object and its children array. With the five opened before, the
  // innermost bracket lies 5 + 2 * 100 = 205 levels deep. The loop below and the last append close
  // exactly as many, so the text is well formed and only its depth can make the reader refuse it.
  for (int i = 0; i < 100; ++i) deep += R"({"type": "FRAME", "children": [)";
  for (int i = 0; i < 100; ++i) deep += "]}";
  deep += "]}]}}";
  auto outcome = import_rest_file(bytes_of(deep), nullptr, {});
  // An assertion and not an expectation, since the next line reads through the optional.
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->has_value());
  // An empty object has neither `document` nor `nodes`, which the mapper reports itself;
  // import_rest_file would have answered with no outcome for the same tree. Only the end of the
  // text is compared, as something else stands before the colon.
  EXPECT_TRUE(map_rest_document(parse("{}"), nullptr, {}).error().text().ends_with(
      ": not a REST API file JSON (no `document`)"));
}

// Covers which roots become pages, what they are called and what is warned about. Frames directly
// under a DOCUMENT are skipped and counted, and the document still gets a "Page 1"; frames that
// are roots of a nodes response are instead gathered on one page, "Imported layers", which comes
// before the page of a CANVAS root.
TEST(RestImportFile, RootsPagesAndNames) {
  struct Case {
    std::string text;
    std::vector<std::string> pages;
    std::string name;
    std::vector<std::string> warnings;
  };
  const std::string frame = R"({"type": "FRAME"})";
  // A repeated warning appears once with its count behind it, such as (×3) for three frames, and
  // without a count when it came up once. A name of blanks counts as no name and gives "Imported
  // file". Names are cut to 200 characters: the document's 250 without a word, the page's 201 and
  // the layer's 5000 with one shared warning counted twice. The fourth row is used again below by
  // its index, so rows should be added after it.
  const Case cases[] = {
      {"  \n" + canvases("[]"), {"Page 1"}, "Imported file", {}},
      {canvases(R"([{"type": "CANVAS", "name": "A"}, {"type": "CANVAS"}])"), {"A", "Page"}, "Imported file", {}},
      {canvases(fmt::format("[{0}, {0}, {0}]", frame)),
       {"Page 1"},
       "Imported file",
       {"document children other than pages were skipped (\u00d73)"}},
      {R"({"name": "   ", "nodes": {"1:2": {"document": {"type": "FRAME", "name": "a"}},
                                   "1:10": {"document": {"type": "FRAME", "name": "b"}}}})",
       {"Imported layers"},
       "Imported file",
       {"layers without a position were placed at their parent's origin (\u00d72)"}},
      {R"({"nodes": {"1:1": {"document": {"type": "CANVAS", "name": "C"}}}})", {"C"}, "Imported file", {}},
      {R"({"nodes": {"1:1": {"document": {"type": "FRAME", "relativeTransform": [[1,0,0],[0,1,0]]}},
                     "1:2": {"document": {"type": "CANVAS", "name": "C"}}}})",
       {"Imported layers", "C"},
       "Imported file",
       {}},
      {fmt::format(R"({{"name": "{}", "document": {{"type": "DOCUMENT"}}}})", std::string(250, 'n')),
       {"Page 1"},
       std::string(200, 'n'),
       {}},
      // A page's and a layer's names are cut to 200 characters, and said.
      {canvases(fmt::format(R"([{{"type": "CANVAS", "name": "{}", "children": [{{"type": "FRAME", "name": "{}",
                              "relativeTransform": [[1,0,0],[0,1,0]]}}]}}])",
                            std::string(201, 'p'), std::string(5000, 'l'))),
       {std::string(200, 'p')},
       "Imported file",
       {"layer names longer than 200 characters were cut to 200 (\u00d72)"}},
  };
  for (const Case& c : cases) {
    const RestImport imported = import_text(c.text);
    EXPECT_EQ(page_names(imported.document), c.pages) << c.text;
    EXPECT_EQ(imported.document.name, c.name) << c.text;
    EXPECT_EQ(imported.warnings, c.warnings) << c.text;
    // Holds for each row because an import without pages of its own still gets one, so front() has
    // a page to give.
    EXPECT_EQ(imported.document.current_page, imported.document.pages.front()) << c.text;
    EXPECT_TRUE(doc::validate_tree(imported.document).empty()) << c.text;
  }
  // Keys are walked in byte order: 1:10 before 1:2.
  const RestImport loose = import_text(cases[3].text);
  // That row writes 1:2 with the frame "a" first. The keys differ at their third character, where
  // '1' sorts before '2', so the frame "b" of 1:10 has to become the first child; numeric order or
  // the order of the text would give "a".
  const doc::Node* page = loose.document.node(loose.document.pages.front());
  ASSERT_EQ(page->children.size(), 2u);
  EXPECT_EQ(loose.document.node(page->children[0])->name, "b");

  // Variables of the wrong shape must not fail the import: the document still opens and one
  // warning says that they were ignored.
  const Value no_collections = parse(R"({"meta": {}})");
  EXPECT_EQ(import_text(canvases("[]"), &no_collections).warnings,
            (std::vector<std::string>{"the variables JSON has no `variableCollections` (expected the local variables "
                                      "response) and was ignored"}));
}

// Makes one collection with the single mode "m" and one number variable that is 4 in it. The ids
// serve as names as well, and {0} and {1} are each used several times so that the variable's
// reference to its collection matches the collection's key.
std::string variables_json(std::string_view collection, std::string_view variable) {
  return fmt::format(
      R"({{"variableCollections": {{"{0}": {{"id": "{0}", "name": "{0}", "modes": [{{"modeId": "m", "name": "M"}}]}}}},
          "variables": {{"{1}": {{"id": "{1}", "name": "{1}", "resolvedType": "FLOAT", "variableCollectionId": "{0}",
                                 "valuesByMode": {{"m": 4}}}}}}}})",
      collection, variable);
}

// Two sources, one inside the file and one handed in, each under its own "meta". Their ids differ,
// so both survive, and the order of the collections and variables in the document shows which
// source was read first: C1 and V1 of the file, then C2 and V2.
TEST(RestImportFile, VariablesOfTheFileComeBeforeThoseGiven) {
  const Value given = parse(fmt::format(R"({{"meta": {}}})", variables_json("C2", "V2")));
  const RestImport imported = import_text(
      fmt::format(R"({{"meta": {}, "document": {{"type": "DOCUMENT"}}}})", variables_json("C1", "V1")), &given);
  EXPECT_TRUE(imported.warnings.empty());
  const doc::Variables& v = imported.document.variables;
  ASSERT_EQ(v.collections.size(), 2u);
  EXPECT_EQ(v.collections[0].id, "C1");
  EXPECT_EQ(v.collections[1].id, "C2");
  ASSERT_EQ(v.variables.size(), 2u);
  EXPECT_EQ(v.variables[0].id, "V1");
}

// A chain of frames `depth` deep, built in memory: no text reader's budget
// stands between it and the mapper.
Value frame_chain(int depth) {
  // Built from the inside out: the first value is the deepest frame and each turn wraps one parent
  // around it, so the result has `depth` frames, at levels 0 to depth - 1. The innermost frame has
  // no transform. A chain cut off by the depth limit loses that frame, so no warning about a
  // missing position joins the one about depth.
  Value inner(Object{{"type", Value("FRAME")}});
  for (int i = 1; i < depth; ++i)
    inner = Value(Object{{"type", Value("FRAME")}, {"relativeTransform", parse("[[1,0,1],[0,1,1]]")},
                         {"children", Value(Array{std::move(inner)})}});
  return inner;
}

TEST(RestImportTree, DepthAndCountLimitsHoldForTreesBuiltInMemory) {
  // The chain's frames lie at levels 0 to 299. The first 257 are made, and the frame at level 257
  // is dropped together with everything below it, which is one skipped subtree and so one warning
  // without a count.
  Value canvas(Object{{"type", Value("CANVAS")}, {"children", Value(Array{frame_chain(300)})}});
  Value root(Object{{"document", Value(Object{{"type", Value("DOCUMENT")},
                                              {"children", Value(Array{std::move(canvas)})}})}});
  const auto deep = map_rest_document(root, nullptr, {});
  ASSERT_TRUE(deep.has_value());
  // Levels 0 to 256, the page besides.
  EXPECT_EQ(deep->document.nodes().size(), 257u + 1u);
  EXPECT_EQ(deep->warnings, (std::vector<std::string>{"layers nested deeper than 256 levels were skipped"}));
  EXPECT_TRUE(doc::validate_tree(deep->document).empty());

  // Two rectangles more than the limit, each with an identity transform so that a missing position
  // is not warned about as well. The tree is made here but imported at the end of the test, after
  // the comparisons of page builds.
  Array many;
  many.reserve(kRestLayerLimit + 2);
  for (std::uint64_t i = 0; i < kRestLayerLimit + 2; ++i)
    many.push_back(Value(Object{{"type", Value("RECTANGLE")}, {"relativeTransform", parse("[[1,0,0],[0,1,0]]")}}));
  Value wide(Object{{"nodes", Value(Object{{"1:1", Value(Object{{"document", Value(Object{
                                                                       {"type", Value("CANVAS")},
                                                                       {"children", Value(std::move(many))}})}})}})}});
  // Chains too deep on two pages, and layers of no type between them, warn
  // as often, and keep as many layers, built side by side as one page
  // after another; so do chains as deep as the scheduler's threads build.
  Array pages;
  // Each page holds a chain of 300, an object without a type and a chain of 260. Both chains pass
  // the limit of 257 levels, so the two pages together cut off four subtrees and skip two untyped
  // layers.
  for (int page = 0; page < 2; ++page) {
    pages.push_back(Value(Object{{"type", Value("CANVAS")},
                                 {"children", Value(Array{frame_chain(300), Value(Object{}), frame_chain(260)})}}));
  }
  // Chains of 64 stay well inside the depth limit, so nothing is dropped from them and each page
  // has 64 frames and itself, 65 nodes.
  Array shallow_pages;
  for (int page = 0; page < 2; ++page) {
    shallow_pages.push_back(Value(Object{{"type", Value("CANVAS")}, {"children", Value(Array{frame_chain(64)})}}));
  }
  Value shallow(Object{
      {"document", Value(Object{{"type", Value("DOCUMENT")}, {"children", Value(std::move(shallow_pages))}})}});
  // The member `run` is not named here and keeps its default of 2048, far above the 64 layers of a
  // page; the pair of builds further down sets it to 1 to force the smallest runs.
  const auto shallow_serial = map_rest_document(shallow, nullptr, {}, {}, {}, {}, {}, {.side_by_side = false});
  const auto shallow_side = map_rest_document(shallow, nullptr, {}, {}, {}, {}, {}, {.side_by_side = true});
  ASSERT_TRUE(shallow_serial.has_value() && shallow_side.has_value());
  // The count is checked besides the equality below, which two builds that lost the same layers
  // would also pass.
  EXPECT_EQ(shallow_side->document.nodes().size(), 2 * 65u);
  EXPECT_EQ(doc::serialize_document(shallow_side->document), doc::serialize_document(shallow_serial->document));
  Value two(Object{{"document", Value(Object{{"type", Value("DOCUMENT")}, {"children", Value(std::move(pages))}})}});
  const auto serial = map_rest_document(two, nullptr, {}, {}, {}, {}, {}, {.side_by_side = false, .run = 1});
  const auto side_by_side = map_rest_document(two, nullptr, {}, {}, {}, {}, {}, {.side_by_side = true, .run = 1});
  ASSERT_TRUE(serial.has_value() && side_by_side.has_value());
  // Each chain keeps 257 frames and each page adds itself: 257 + 257 + 1 = 515, and 1030 for both.
  // The warnings after it have to add up over the pages, in the order in which they first came up,
  // whichever page was built first.
  EXPECT_EQ(side_by_side->document.nodes().size(), 2 * (257u + 257u + 1u));
  EXPECT_EQ(side_by_side->warnings,
            (std::vector<std::string>{"layers nested deeper than 256 levels were skipped (\u00d74)",
                                      "layers without a type were skipped (\u00d72)"}));
  EXPECT_EQ(side_by_side->warnings, serial->warnings);
  EXPECT_EQ(doc::serialize_document(side_by_side->document), doc::serialize_document(serial->document));

  const auto capped = map_rest_document(wide, nullptr, {});
  ASSERT_TRUE(capped.has_value());
  // The limit counts layers, not pages, hence the one node more: 200000 rectangles and their page.
  // The two rectangles over the limit are counted in a single warning.
  EXPECT_EQ(capped->document.nodes().size(), kRestLayerLimit + 1);
  EXPECT_EQ(capped->warnings,
            (std::vector<std::string>{"the file has more than 200000 layers; the rest were skipped (\u00d72)"}));
}

// Each layer is the only root of a nodes response, so it lands alone on the page "Imported
// layers". The rows without a "name" show the default one, which comes from the kind made and not
// from the type given: an INSTANCE whose component is missing is called "Frame", and a subtracting
// boolean operation "Subtract".
TEST(RestImportTree, KindsFromTheirTypes) {
  struct Case {
    std::string_view layer;
    doc::NodeType type;
    std::string_view name;
    std::string_view warning;
  };
  // A point count below 3 is no point count. The first STAR has 2, so its geometry is used and it
  // becomes a vector; the second has neither count nor geometry and stays a star with the default
  // count and a warning.
  const Case cases[] = {
      {R"({"type": "STAR", "pointCount": 2, "fillGeometry": [{"path": "M0 0L1 0L1 1Z"}]})", doc::NodeType::Vector,
       "Vector", ""},
      {R"({"type": "STAR"})", doc::NodeType::Star, "Star",
       "stars and polygons without point counts or geometry use the default point count"},
      {R"({"type": "REGULAR_POLYGON", "pointCount": 12.9})", doc::NodeType::Polygon, "Polygon", ""},
      {R"({"type": "BOOLEAN_OPERATION", "booleanOperation": "SUBTRACT"})", doc::NodeType::BooleanOp, "Subtract", ""},
      {R"({"type": "INSTANCE"})", doc::NodeType::Frame, "Frame",
       "instances of components that aren't in the file were imported as frames"},
      {R"({"type": "COMPONENT_SET", "name": "Set"})", doc::NodeType::ComponentSet, "Set", ""},
      {R"({"type": "SLICE"})", doc::NodeType::Slice, "Slice", ""},
      {R"({"type": "RECTANGLE", "children": [{"type": "RECTANGLE"}]})", doc::NodeType::Rectangle, "Rectangle",
       "children of RECTANGLE layers were skipped"},
  };
  for (const Case& c : cases) {
    const RestImport imported = import_text(
        fmt::format(R"({{"nodes": {{"1:1": {{"document": {}}}}}}})", c.layer));
    const doc::Node* page = imported.document.node(imported.document.pages.front());
    // Stops before children[0] is read from an empty page. For the last row it also shows that the
    // rectangle inside the RECTANGLE did not move up to the page.
    ASSERT_EQ(page->children.size(), 1u) << c.layer;
    const doc::Node* node = imported.document.node(page->children[0]);
    EXPECT_EQ(node->type(), c.type) << c.layer;
    EXPECT_EQ(node->name, c.name) << c.layer;
    std::vector<std::string> want{"layers without a position were placed at their parent's origin"};
    // The kind is read before the place, the children after it, and the
    // instances once every layer exists.
    const bool later = c.warning.starts_with("children") || c.warning.starts_with("instances");
    // None of the layers has a position, so that warning is expected in each row. The row's own
    // one goes before or after it, because warnings are listed in the order in which the import
    // meets them.
    if (!c.warning.empty()) want.insert(later ? want.end() : want.begin(), std::string(c.warning));
    EXPECT_EQ(imported.warnings, want) << c.layer;
  }
  // Returns the kind by value, since the document it is read from is gone once the lambda returns.
  const auto kind_of = [](std::string_view layer) {
    const RestImport imported = import_text(fmt::format(R"({{"nodes": {{"1:1": {{"document": {}}}}}}})", layer));
    const doc::Node* page = imported.document.node(imported.document.pages.front());
    return imported.document.node(page->children[0])->kind.get();
  };
  // 5000 is clamped to 1000, and 5.7 below is cut to 5, not rounded to 6.
  EXPECT_EQ(std::get<doc::NodeKind::Polygon>(kind_of(R"({"type": "REGULAR_POLYGON", "pointCount": 5000})").value).count,
            1000u);
  EXPECT_EQ(std::get<doc::NodeKind::Star>(kind_of(R"({"type": "STAR", "pointCount": 5.7})").value).count, 5u);
  // Without arc data an ellipse is a full turn. The same sweep results below from an end angle of
  // 10, as angles are in radians and 10 is more than 2π, about 6.28; the inner radius is a share
  // of the outer one, so 3 is held to 1.
  const auto full = std::get<doc::NodeKind::Ellipse>(kind_of(R"({"type": "ELLIPSE"})").value);
  EXPECT_EQ(full.sweep, 2 * std::numbers::pi);
  const auto arc = std::get<doc::NodeKind::Ellipse>(
      kind_of(R"({"type": "ELLIPSE", "arcData": {"startingAngle": 0, "endingAngle": 10, "innerRadius": 3}})").value);
  EXPECT_EQ(arc.sweep, 2 * std::numbers::pi);
  EXPECT_EQ(arc.inner, 1);
}

// The layers give a rotation and the box around the turned layer but no size, so the importer has
// to work the size out. With c = |cos r| and s = |sin r| the box is cw + sh wide and sw + ch high,
// which can be solved for w and h unless c equals s. At π/6 the 100 x 50 layer has a box of about
// 111.6 x 93.3, and (0.866 * 111.6 - 0.5 * 93.3) / (0.75 - 0.25) gives 100 again.
TEST(RestImportTree, SizesComeBackFromRotatedBoxes) {
  struct Case {
    double rotation;
    double w, h;          // the layer's size
    double want_w, want_h;
  };
  const double pi = std::numbers::pi;
  // In the last row both sides of the box are 0.7071 * 150 = 106.07, whatever the split of 150
  // between width and height, so the 100 x 50 is lost. Dividing by 1.4142 gives 75 x 75, a square
  // whose turned box is the one given.
  const Case cases[] = {
      {0, 100, 50, 100, 50},
      {pi / 6, 100, 50, 100, 50},
      // At a quarter turn the box cannot be inverted: its sides are divided
      // by |cos r| + |sin r|.
      {pi / 4, 100, 50, 75, 75},
  };
  for (const Case& c : cases) {
    // Absolute values, since the extent of a turned rectangle grows the same way for either
    // direction of the turn.
    const double cs = std::abs(std::cos(c.rotation));
    const double sn = std::abs(std::sin(c.rotation));
    const double bw = cs * c.w + sn * c.h;
    const double bh = sn * c.w + cs * c.h;
    const RestImport imported = import_text(fmt::format(
        R"({{"nodes": {{"1:1": {{"document": {{"type": "RECTANGLE", "rotation": {}, "absoluteBoundingBox": {}}}}}}}}})",
        c.rotation, testing::rest_box(10, 20, bw, bh)));
    const doc::Node* page = imported.document.node(imported.document.pages.front());
    const doc::Node* node = imported.document.node(page->children[0]);
    EXPECT_NEAR(node->width, c.want_w, 1e-6) << c.rotation;
    EXPECT_NEAR(node->height, c.want_h, 1e-6) << c.rotation;
    const auto box = doc::world_bounds(imported.document, node->id);
    // The sum of the two edges is twice the centre: the box starts at x = 10 and is bw wide, so
    // its edges add up to 10 + (10 + bw). The same with 20 gives 40 + bh below. The centre is
    // compared because it has to stay put even where the size can't be recovered.
    EXPECT_NEAR(box->x0 + box->x1, 20 + bw, 1e-6) << c.rotation;
    EXPECT_NEAR(box->y0 + box->y1, 40 + bh, 1e-6) << c.rotation;
  }
}

// The mirror is the right-hand factor, so it acts in the layer's own space before the turn and the
// shift. The layer's origin therefore lands on (x, y) with and without it.
geom::Transform rotation(double r, double x, double y, bool flip = false) {
  const double c = std::cos(r);
  const double s = std::sin(r);
  geom::Transform t{c, s, -s, c, x, y};
  if (flip) t = geom::affine_mul(t, geom::Transform{-1, 0, 0, 1, 0, 0});
  return t;
}

// The relative transform and the page-space box are written from two separate arguments, as a real
// file holds both. The caller has to pass a `world` that is the enclosing frame's transform times
// `relative`, or the JSON contradicts itself. The name is written before the box and the children
// after it, which the search in the test below depends on.
std::string layer_json(std::string_view type, std::string_view name, const geom::Transform& relative,
                       const geom::Transform& world, double w, double h, std::string_view children = "[]") {
  const geom::Bounds box = geom::transformed_rect_bounds(world, {0, 0, w, h});
  return fmt::format(
      R"({{"type": "{}", "name": "{}", "relativeTransform": {}, "size": {{"x": {}, "y": {}}}, "absoluteBoundingBox": {}, "children": {}}})",
      type, name, testing::rest_matrix(relative.a, relative.b, relative.c, relative.d, relative.e, relative.f), w, h,
      testing::rest_box(box.x0, box.y0, box.width(), box.height()), children);
}

// Checks that placing by relative transforms gives the same page-space boxes as the file states,
// for turned, mirrored and nested layers. The expected boxes are read back out of the JSON text,
// so they are computed independently of the importer.
TEST(RestImportTree, RotatedAndFlippedLayersKeepTheirBoxes) {
  // A rotated frame holding rotated and flipped layers, and a group whose
  // child's transform is relative to the frame (groups are transparent).
  const geom::Transform frame_world = rotation(0.4, 100, 50);
  const geom::Transform child_local = rotation(-1.1, 30, 20, true);
  const geom::Transform flipped_local = rotation(2.5, 60, 70, true);
  const geom::Transform group_local{1, 0, 0, 1, 10, 90};
  // Its page-space transform is the frame's times this one, with the group's left out. An importer
  // that also applied the group would move the layer by the group's shift of (10, 90) within the
  // frame, and the box of "InGroup" would not match.
  const geom::Transform in_group = rotation(0.7, 25, 100);  // relative to the frame
  const auto world = [&](const geom::Transform& local) { return geom::affine_mul(frame_world, local); };
  const std::string group_child = layer_json("RECTANGLE", "InGroup", in_group, world(in_group), 30, 10);
  const std::string children = fmt::format(
      "[{}, {}, {}]", layer_json("RECTANGLE", "Turned", child_local, world(child_local), 40, 25),
      layer_json("ELLIPSE", "Flipped", flipped_local, world(flipped_local), 20, 35),
      layer_json("GROUP", "Group", group_local, world(group_local), 30, 10, fmt::format("[{}]", group_child)));
  // The outer frame lies directly on the page, so its relative and its page-space transform are
  // the same.
  const std::string text = fmt::format(
      R"({{"document": {{"type": "DOCUMENT", "children": [{{"type": "CANVAS", "children": [{}]}}]}}}})",
      layer_json("FRAME", "Frame", frame_world, frame_world, 200, 150, children));
  const RestImport imported = import_text(text);
  ASSERT_TRUE(imported.warnings.empty()) << imported.warnings.front();
  const Value parsed = parse(text);
  // (A group's box is fitted to its children, whatever the file says.)
  for (std::string_view name : {"Frame", "Turned", "Flipped", "InGroup"}) {
    const doc::Node* node = layer_named(imported.document, name);
    ASSERT_NE(node, nullptr) << name;
    const auto box = doc::world_bounds(imported.document, node->id);
    ASSERT_TRUE(box) << name;
    // The REST box of the layer of this name.
    const std::string needle = fmt::format(R"("name": "{}")", name);
    const std::size_t at = text.find(needle);
    // Searching from the name on finds the layer's own box, since no child's text comes between
    // the two. The box is a flat object, so the first closing brace after its opening one ends it,
    // and the + 1 takes that brace along.
    const std::size_t box_at = text.find("absoluteBoundingBox", at);
    const std::size_t open = text.find('{', box_at);
    const Value want = parse(text.substr(open, text.find('}', open) - open + 1));
    EXPECT_NEAR(box->x0, *rest_number(want, "x"), 1e-6) << name;
    EXPECT_NEAR(box->y0, *rest_number(want, "y"), 1e-6) << name;
    EXPECT_NEAR(box->width(), *rest_number(want, "width"), 1e-6) << name;
    EXPECT_NEAR(box->height(), *rest_number(want, "height"), 1e-6) << name;
  }
  EXPECT_TRUE(doc::validate_tree(imported.document).empty());
}

// The rows give one page setting at a time, so the other columns show what a page has without it:
// a custom size of 1280 x 720 and the background #1E1E1E.
TEST(RestImportPages, DevicesBackgroundsAndFlows) {
  struct Case {
    std::string_view canvas;
    std::string_view device;
    geom::Point custom_size;
    std::string_view background;  // the presentation background, as hex
  };
  // Two presets share an identifier that is not known and differ in size alone, and get different
  // devices, so the size decides there. A custom 375.4 x 812.6 turned by a quarter is rounded and
  // swapped to 813 x 375; the turn is then part of the size, which is why the rotation stays
  // Portrait in each row. Half a pixel is no usable size and leaves the defaults, 1e9 is held to
  // 10000. A background with alpha 0 is ignored, one with 0.2 counts with its alpha dropped.
  const Case cases[] = {
      {R"("prototypeDevice": {"type": "PRESET", "presetIdentifier": "galaxy_tab_s9"})", "iPad mini", {1280, 720},
       "#1E1E1E"},
      {R"("prototypeDevice": {"type": "PRESET", "presetIdentifier": "IPHONE_14_PLUS"})", "iPhone 16 Pro Max",
       {1280, 720}, "#1E1E1E"},
      {R"("prototypeDevice": {"type": "PRESET", "presetIdentifier": "GOOGLE_PIXEL_8"})", "Android Compact",
       {1280, 720}, "#1E1E1E"},
      {R"("prototypeDevice": {"type": "PRESET", "presetIdentifier": "X", "size": {"width": 1440, "height": 1024}})",
       "Desktop", {1280, 720}, "#1E1E1E"},
      {R"("prototypeDevice": {"type": "PRESET", "presetIdentifier": "X", "size": {"width": 1400, "height": 1000}})",
       "iPad mini", {1280, 720}, "#1E1E1E"},
      {R"("prototypeDevice": {"type": "CUSTOM", "rotation": "CCW_90", "size": {"width": 375.4, "height": 812.6}})",
       "Custom size", {813, 375}, "#1E1E1E"},
      {R"("prototypeDevice": {"type": "CUSTOM", "size": {"width": 0.5, "height": 0.5}})", "iPhone 16", {1280, 720},
       "#1E1E1E"},
      {R"("prototypeDevice": {"type": "CUSTOM", "size": {"width": 1e9, "height": 3}})", "Custom size", {10000, 3},
       "#1E1E1E"},
      {R"("prototypeBackgrounds": [{"r": 1, "g": 1, "b": 1, "a": 0}])", "None", {1280, 720}, "#1E1E1E"},
      {R"("prototypeBackgrounds": [{"r": 1, "g": 1, "b": 1, "a": 0.2}])", "None", {1280, 720}, "#FFFFFF"},
  };
  for (const Case& c : cases) {
    const RestImport imported =
        import_text(canvases(fmt::format(R"([{{"type": "CANVAS", {}}}])", c.canvas)));
    const auto* page = imported.document.node(imported.document.pages.front())->as<doc::NodeKind::Page>();
    EXPECT_EQ(page->prototype.device, c.device) << c.canvas;
    EXPECT_EQ(page->prototype.custom_size, c.custom_size) << c.canvas;
    EXPECT_EQ(page->prototype.rotation, doc::DeviceRotation::Portrait) << c.canvas;
    EXPECT_EQ(page->prototype.background.to_hex(), c.background) << c.canvas;
  }
  std::string starts;
  // All 300 starting points name the same layer, and 256 flows come out, so repeated starts are
  // not merged and the number per page is capped.
  for (int i = 0; i < 300; ++i) starts += fmt::format(R"({}{{"nodeId": "1:1", "name": "F{}"}})", i ? "," : "", i);
  const RestImport flows = import_text(canvases(fmt::format(
      R"([{{"type": "CANVAS", "name": "{}", "flowStartingPoints": [{}], "children": [{{"id": "1:1", "type": "FRAME",
          "relativeTransform": [[1,0,0],[0,1,0]]}}]}}, {{"type": "CANVAS", "flowStartingPoints": [],
          "prototypeStartNodeID": "1:1"}}])",
      std::string(300, 'p'), starts)));
  ASSERT_EQ(flows.document.pages.size(), 2u);
  const doc::Node* first = flows.document.node(flows.document.pages[0]);
  EXPECT_EQ(first->name, std::string(200, 'p'));
  EXPECT_EQ(first->as<doc::NodeKind::Page>()->flows.size(), 256u);
  // The second page's start lies on the first page: no flow of its own.
  EXPECT_TRUE(flows.document.node(flows.document.pages[1])->as<doc::NodeKind::Page>()->flows.empty());
  EXPECT_EQ(flows.document.node(flows.document.pages[1])->name, "Page");
}

// Maps one layer's properties onto a 10 x 10 node that belongs to no document, so placement,
// children and links play no part. The context is local and its warnings go with it; a test that
// looks at warnings makes its own context and calls map_rest_layer itself.
doc::Node mapped(std::string_view layer, doc::NodeType type = doc::NodeType::Rectangle,
                 std::uint8_t parent_layout = kNoParentLayout) {
  RestImportContext context;
  doc::Node node = doc::Node::make(5, doc::NodeKind::of_type(type), "n", 10, 10);
  map_rest_layer(context, node, parse(layer), parent_layout);
  return node;
}

// Three pages whose layers name each other across pages (instances of
// components on the pages before and after, a swap default, a link, a
// flow's start; two ids given again on the last page, whose first layers
// keep them), warn on each page and between them, link a style made
// from a layer and one the file defines from layers of two pages each, and
// fill with images of which the source gives the first it is asked for
// only. Built side by side, whole pages or in runs of
// one or two top-level layers, the document, the warnings and the order in
// which the images were asked for are those of the build of one page after
// another.
// The document of the value built as asked, the image references asked
// for in turn; the first gets `picture` when there is one, the rest none.
RestImport build_asking(const Value& value, const RestPageBuild& how, std::vector<std::string>& asked,
                        const std::optional<std::vector<std::uint8_t>>& picture = std::nullopt) {
  // The reference is added before the size is looked at, so a size of 1 means the first request;
  // `asked` therefore has to be empty when it is passed in. The list has no lock, which means that
  // the importer has to ask for images from one thread at a time, also when pages are built side
  // by side.
  const RestImageSource images{.image_bytes = [&](std::string_view reference) {
    asked.emplace_back(reference);
    return asked.size() == 1 ? picture : std::nullopt;
  }};
  auto built = map_rest_document(value, nullptr, images, {}, {}, {}, {}, how);
  EXPECT_TRUE(built.has_value());
  return built ? std::move(*built) : RestImport{doc::Document(), {}};
}

// The value built side by side in runs of each size gives the serial
// build's document, warnings and image requests.
void expect_side_by_side_as_serial(const Value& value, const RestImport& serial,
                                   const std::vector<std::string>& serial_asked, std::span<const std::size_t> runs,
                                   const std::optional<std::vector<std::uint8_t>>& picture, std::string_view label) {
  // Serialized text is compared because it takes in the whole document, ids and order of the
  // layers included. The serial text is made once, before the loop. A failed ASSERT returns from
  // this helper only, and the test that called it goes on.
  const auto serial_text = doc::serialize_document(serial.document);
  ASSERT_TRUE(serial_text.has_value());
  for (const std::size_t run : runs) {
    // A new list for each build, or the requests of the previous run size would be counted in and
    // the picture would go to no one.
    std::vector<std::string> asked;
    const RestImport side_by_side = build_asking(value, {.side_by_side = true, .run = run}, asked, picture);
    const auto side_text = doc::serialize_document(side_by_side.document);
    ASSERT_TRUE(side_text.has_value());
    EXPECT_EQ(*side_text, *serial_text) << label << "runs of " << run;
    EXPECT_EQ(side_by_side.warnings, serial.warnings) << label << "runs of " << run;
    EXPECT_EQ(asked, serial_asked) << label << "runs of " << run;
    // The next free id is compared on its own: a build that had used up other ids on the way could
    // have the same layers and still number the next new layer differently.
    EXPECT_EQ(side_by_side.document.next_id, serial.document.next_id);
    EXPECT_TRUE(doc::validate_tree(side_by_side.document).empty());
  }
}

// The three pages hold references in both directions, so no page can be finished from its own
// layers alone: "Forward" on the first page is an instance of a component on the third, and "Card
// copy" on the second copies one from the first. Ids 1:1 and 2:1 come again on the last page,
// where a build that finishes that page early could wrongly give them away.
TEST(RestImportPages, SideBySideIsTheBuildOfOnePageAfterAnother) {
  const std::string text = R"({"name": "Pages",
  "styles": {"S:1": {"name": "Brand", "description": "From the file"}},
  "styleDefinitions": [{"id": "S:2", "styleType": "FILL", "name": "Defined",
                        "node": {"fills": [{"type": "IMAGE", "imageRef": "img-e"}]}}],
  "document": {"type": "DOCUMENT", "children": [
    {"id": "0:1", "type": "CANVAS", "name": "One", "flowStartingPoints": [{"nodeId": "3:1", "name": "Start"}],
     "children": [
      {"id": "1:1", "type": "COMPONENT", "name": "Card", "absoluteBoundingBox": {"x": 0, "y": 0, "width": 50, "height": 20},
       "componentPropertyDefinitions": {"Icon#1:0": {"type": "INSTANCE_SWAP", "defaultValue": "2:9"},
                                        "Odd": {"type": "ODD"}},
       "styles": {"fill": "S:1"}, "fills": [{"type": "IMAGE", "imageRef": "img-a", "scaleMode": "FILL"}],
       "children": [{"id": "1:2", "type": "TEXT", "name": "Label", "characters": "Hi",
                     "absoluteBoundingBox": {"x": 2, "y": 2, "width": 20, "height": 10},
                     "style": {"fontFamily": "Inter", "fontSize": 12},
                     "fills": [{"type": "IMAGE", "imageRef": "img-b"}]}]},
      {"id": "1:3", "type": "STICKY", "name": "Note"},
      {"id": "1:9", "type": "RECTANGLE", "name": "Defined here", "styles": {"fill": "S:2"},
       "fills": [{"type": "IMAGE", "imageRef": "img-e"}]},
      {"id": "1:4", "type": "STAR", "name": "Star", "absoluteBoundingBox": {"x": 60, "y": 0, "width": 10, "height": 10}},
      {"id": "1:5", "type": "INSTANCE", "name": "Forward", "componentId": "3:5",
       "absoluteBoundingBox": {"x": 80, "y": 0, "width": 10, "height": 10}},
      {"id": "1:6", "type": "GROUP", "name": "Pair", "children": [
        {"id": "1:7", "type": "RECTANGLE", "name": "A", "absoluteBoundingBox": {"x": 100, "y": 0, "width": 10, "height": 10},
         "transitionNodeID": "2:1"},
        {"id": "1:8", "type": "RECTANGLE", "name": "B", "absoluteBoundingBox": {"x": 120, "y": 5, "width": 10, "height": 10}}]}
     ]},
    {"id": "0:9", "type": "STICKY"},
    {"id": "0:2", "type": "CANVAS", "name": "Two", "children": [
      {"id": "2:1", "type": "INSTANCE", "name": "Card copy", "componentId": "1:1",
       "absoluteBoundingBox": {"x": 0, "y": 0, "width": 50, "height": 20},
       "overrides": [{"id": "I2:1;1:2", "overriddenFields": ["characters"]}],
       "children": [{"id": "I2:1;1:2", "type": "TEXT", "name": "Label", "characters": "Yo",
                     "absoluteBoundingBox": {"x": 2, "y": 2, "width": 20, "height": 10}}]},
      {"id": "2:2", "type": "WIDGET", "name": "Widget"},
      {"id": "2:3", "type": "RECTANGLE", "name": "Also linked", "styles": {"fill": "S:1"},
       "fills": [{"type": "SOLID", "color": {"r": 1, "g": 0, "b": 0}}],
       "absoluteBoundingBox": {"x": 60, "y": 0, "width": 10, "height": 10}},
      {"id": "2:4", "type": "RECTANGLE", "name": "Photo", "fills": [{"type": "IMAGE", "imageRef": "img-c"},
                                                                   {"type": "IMAGE", "imageRef": "img-a"}]},
      {"type": "RECTANGLE", "name": "No position"},
      {"id": "2:9", "type": "COMPONENT", "name": "Icon", "absoluteBoundingBox": {"x": 90, "y": 0, "width": 8, "height": 8}}
     ]},
    {"id": "0:3", "type": "CANVAS", "name": "Three", "children": [
      {"id": "3:1", "type": "FRAME", "name": "Screen", "absoluteBoundingBox": {"x": 0, "y": 0, "width": 100, "height": 100},
       "children": [{"id": "3:2", "type": "INSTANCE", "name": "Icon copy", "componentId": "2:9",
                     "absoluteBoundingBox": {"x": 0, "y": 0, "width": 8, "height": 8}},
                    {"id": "3:3", "type": "INSTANCE", "name": "Lost", "componentId": "9:9"},
                    {"type": "TEXT", "name": "Unplaced", "characters": "x",
                     "fills": [{"type": "IMAGE", "imageRef": "img-d"}, {"type": "IMAGE", "imageRef": "img-b"}]}]},
      {"id": "3:5", "type": "COMPONENT", "name": "Badge", "absoluteBoundingBox": {"x": 200, "y": 0, "width": 8, "height": 8},
       "fills": [{"type": "PATTERN"}]},
      {"id": "3:6", "type": "STICKY"},
      {"id": "3:7", "type": "ELLIPSE", "name": "Defined there", "styles": {"fill": "S:2"}},
      {"id": "1:1", "type": "COMPONENT", "name": "Card again"},
      {"id": "2:1", "type": "RECTANGLE", "name": "Linked again"}
     ]}
  ]}})";
  const Value value = parse(text);
  // A tiny picture for the first reference asked for; none for the rest,
  // which then show placeholders.
  auto picture = render::PixelBuffer::make(2, 2);
  ASSERT_TRUE(picture.has_value());
  const auto png = render::encode_png(*picture);
  ASSERT_TRUE(png.has_value());
  std::vector<std::string> serial_asked;
  const RestImport serial = build_asking(value, {.side_by_side = false, .run = 64}, serial_asked, *png);
  // Each reference is asked for once, although img-a, img-b and img-e occur several times. img-e
  // leads because the file's style definition is read before the layers; the rest follow in the
  // order of the pages. It is thus also the one that gets the picture.
  EXPECT_EQ(serial_asked, (std::vector<std::string>{"img-e", "img-a", "img-b", "img-c", "img-d"}));
  EXPECT_EQ(serial.document.styles.size(), 2u);
  EXPECT_EQ(serial.document.pages.size(), 3u);
  EXPECT_GE(serial.warnings.size(), 6u);
  const auto* forward = layer_named(serial.document, "Forward");
  ASSERT_NE(forward, nullptr);
  EXPECT_TRUE(forward->is(doc::NodeType::Instance));
  const auto* card = layer_named(serial.document, "Card");
  const auto* copy = layer_named(serial.document, "Card copy");
  ASSERT_NE(card, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->is(doc::NodeType::Instance));
  // Two components have the REST id 1:1, "Card" and "Card again". The instance has to belong to
  // the first one in the order of the file.
  EXPECT_EQ(copy->as<doc::NodeKind::Instance>()->component, card->id);
  // No page has more than nine layers, so 64 keeps each page in one piece, while 1 and 2 cut it
  // up.
  const std::size_t runs[] = {1, 2, 64};
  expect_side_by_side_as_serial(value, serial, serial_asked, runs, *png, "");
}

// A rectangle at x with the fields given.
std::string rectangle_at(std::string_view id, std::string_view name, int x, std::string_view more = "") {
  // `more` is the text of further members without a comma in front; the comma is added here if
  // there is any, so an empty `more` still gives valid JSON.
  return fmt::format(R"({{"id": "{}", "type": "RECTANGLE", "name": "{}",
    "absoluteBoundingBox": {{"x": {}, "y": 3, "width": 7, "height": 5}}{}{}}})",
                     id, name, x, more.empty() ? "" : ", ", more);
}

// A page whose first layer, a turned frame, holds a component, instances
// of it each holding an instance of another, a group holding a boolean
// operation, both fitted to turned children, a section it refuses, layers sharing a REST id, image fills,
// style links, starting points and warnings, and a frame as large again
// inside it; `kinds` layers of as many types not mapped are dealt out
// inside and after it, so that the warnings' limit is met among them.
std::string split_fixture(int kinds) {
  // Cells 0, 4 and 8 link the style S:1 and ask for img-b. With the three layers added after the
  // loop the inner board has 15 children, a number that the test of the splits counts on.
  std::vector<std::string> inner;
  for (int i = 0; i < 12; ++i) {
    inner.push_back(rectangle_at(fmt::format("5:{}", i), fmt::format("Cell {}", i), 10 * i,
                                 i % 4 == 0 ? R"("styles": {"fill": "S:1"}, "fills": [{"type": "IMAGE", "imageRef": "img-b"}])"
                                            : ""));
  }
  // The names of the layers with the id 9:9 count them in the order of the file, not in the order
  // of these calls: the first two are on the board, the third is in this inner frame and the
  // fourth comes after the board. Links to 9:9 have to reach the first, although another run may
  // build it.
  inner.push_back(rectangle_at("9:9", "Third 9:9", 0));
  inner.push_back(R"({"id": "2:1", "type": "COMPONENT", "name": "Tile again",
    "absoluteBoundingBox": {"x": 0, "y": 90, "width": 20, "height": 20}})");
  inner.push_back(R"({"id": "5:90", "type": "RECTANGLE", "name": "No position"})");
  // The order of the pushes matters, as the test of the splits picks children by position: with no
  // extra kinds, index 3 is "Tile 0", index 6 the group "Pair", and the inner board is the last
  // but one.
  std::vector<std::string> board;
  board.push_back(R"({"id": "2:1", "type": "COMPONENT", "name": "Tile",
    "absoluteBoundingBox": {"x": 0, "y": 0, "width": 20, "height": 20},
    "children": [{"id": "2:2", "type": "RECTANGLE", "name": "Face", "absoluteBoundingBox": {"x": 0, "y": 0, "width": 20, "height": 20}},
                 {"id": "2:3", "type": "INSTANCE", "name": "Inner", "componentId": "2:9",
                  "absoluteBoundingBox": {"x": 2, "y": 2, "width": 4, "height": 4}}]})");
  board.push_back(R"({"id": "2:9", "type": "COMPONENT", "name": "Pip",
    "absoluteBoundingBox": {"x": 40, "y": 0, "width": 4, "height": 4},
    "children": [{"id": "2:10", "type": "ELLIPSE", "name": "Dot", "absoluteBoundingBox": {"x": 40, "y": 0, "width": 4, "height": 4}}]})");
  board.push_back(rectangle_at("9:9", "First 9:9", 5, R"("fills": [{"type": "IMAGE", "imageRef": "img-a"}])"));
  for (int n = 0; n < 6; ++n) {
    // Tile n stands at x = 30n and its inner instance 2 further right, so n = 2 gives 60 and 62,
    // the same offset as in the component. The ids of the children are paths such as I3:2;2:3, the
    // instance first and then the layer in the component; the override names its layer by such a
    // path. Each tile is a tree of four layers.
    board.push_back(fmt::format(R"({{"id": "3:{0}", "type": "INSTANCE", "name": "Tile {0}", "componentId": "2:1",
      "absoluteBoundingBox": {{"x": {1}, "y": 30, "width": 20, "height": 20}},
      "overrides": [{{"id": "I3:{0};2:2", "overriddenFields": ["opacity"]}}],
      "children": [{{"id": "I3:{0};2:2", "type": "RECTANGLE", "name": "Face", "opacity": 0.5,
                    "absoluteBoundingBox": {{"x": {1}, "y": 30, "width": 20, "height": 20}}}},
                   {{"id": "I3:{0};2:3", "type": "INSTANCE", "name": "Inner", "componentId": "2:9",
                    "absoluteBoundingBox": {{"x": {2}, "y": 32, "width": 4, "height": 4}},
                    "children": [{{"id": "I3:{0};2:3;2:10", "type": "ELLIPSE", "name": "Dot",
                                  "absoluteBoundingBox": {{"x": {2}, "y": 32, "width": 4, "height": 4}}}}]}}]}})",
                                n, 30 * n, 30 * n + 2));
    // Puts the group, the refused section and the second 9:9 between the tiles, so that runs with
    // instances lie on both sides of them.
    if (n == 2) {
      board.push_back(R"({"id": "4:1", "type": "GROUP", "name": "Pair", "children": [
        {"id": "4:2", "type": "RECTANGLE", "name": "A", "rotation": 0.4, "relativeTransform": [[0.92, -0.39, 3.3], [0.39, 0.92, 1.7]],
         "absoluteBoundingBox": {"x": 100.25, "y": 0.5, "width": 10, "height": 10}, "size": {"x": 8.5, "y": 9.25}},
        {"id": "4:3", "type": "RECTANGLE", "name": "B", "absoluteBoundingBox": {"x": 120.125, "y": 5, "width": 10, "height": 10},
         "transitionNodeID": "9:9"},
        {"id": "4:4", "type": "BOOLEAN_OPERATION", "name": "Inner pair", "booleanOperation": "SUBTRACT", "children": [
          {"id": "4:5", "type": "RECTANGLE", "name": "C", "relativeTransform": [[0.6, 0.8, -2.75], [-0.8, 0.6, 4.5]],
           "absoluteBoundingBox": {"x": 140.5, "y": 2.25, "width": 12, "height": 9}, "size": {"x": 11.5, "y": 7}},
          {"id": "4:6", "type": "ELLIPSE", "name": "D", "absoluteBoundingBox": {"x": 146.375, "y": 7, "width": 6, "height": 6}}]}]})");
      board.push_back(R"({"id": "4:9", "type": "SECTION", "name": "Refused"})");
      board.push_back(rectangle_at("9:9", "Second 9:9", 7));
    }
  }
  board.push_back(fmt::format(R"({{"id": "5:99", "type": "FRAME", "name": "Inner board",
    "relativeTransform": [[0.8, -0.6, 11.5], [0.6, 0.8, -3.25]], "absoluteBoundingBox": {{"x": 0, "y": 80, "width": 90, "height": 40}},
    "children": [{}]}})",
                              fmt::join(inner, ",\n")));
  std::vector<std::string> after;
  // Every third type goes behind the board and the others onto it: of 150 kinds 50 land behind and
  // 100 on it, of 400 it is 134 and 266. Each type has its own name and so its own warning, which
  // is what uses up the limit of distinct warnings.
  for (int k = 0; k < kinds; ++k) {
    std::string layer = fmt::format(R"({{"id": "8:{0}", "type": "KIND_{0}"}})", k);
    (k % 3 == 0 ? after : board).push_back(std::move(layer));
  }
  board.push_back(R"({"id": "5:98", "type": "STICKY"})");
  after.push_back(rectangle_at("9:9", "Fourth 9:9", 9, R"("fills": [{"type": "IMAGE", "imageRef": "img-c"}])"));
  // A third component with the id 2:1, directly before an instance that names this id. Taking the
  // nearest or the latest component instead of the first in the file would show in "Late tile".
  after.push_back(R"({"id": "2:1", "type": "COMPONENT", "name": "Tile late",
    "absoluteBoundingBox": {"x": 330, "y": 0, "width": 20, "height": 20}})");
  after.push_back(R"({"id": "6:1", "type": "INSTANCE", "name": "Late tile", "componentId": "2:1",
    "absoluteBoundingBox": {"x": 300, "y": 0, "width": 20, "height": 20}})");
  return fmt::format(R"({{"name": "Split", "styles": {{"S:1": {{"name": "Brand"}}}},
  "document": {{"type": "DOCUMENT", "children": [
    {{"id": "0:1", "type": "CANVAS", "name": "Board page", "flowStartingPoints": [{{"nodeId": "9:9", "name": "Start"}}],
     "children": [
      {{"id": "1:1", "type": "FRAME", "name": "Board", "rotation": 0.25,
       "relativeTransform": [[0.97, -0.25, 40.5], [0.25, 0.97, 10.125]],
       "absoluteBoundingBox": {{"x": 30, "y": 5, "width": 400, "height": 300}}, "size": {{"x": 380, "y": 280}},
       "children": [{}]}}{}{}]}},
    {{"id": "0:2", "type": "CANVAS", "name": "Second page", "children": [{}]}}]}}}})",
                     fmt::join(board, ",\n"), after.empty() ? "" : ",\n", fmt::join(after, ",\n"),
                     rectangle_at("7:1", "Elsewhere", 0, R"("transitionNodeID": "9:9")"));
}

// Repeats the comparison with the serial build for a page whose layers are nearly all below one
// frame, so splitting the top level alone would not divide the work. Layers made in separate runs
// still have to get the ids, warnings and image requests of one walk through the tree.
TEST(RestImportPages, LayersSplitBelowThemselvesAreTheirBuildInTurn) {
  // The limit of distinct warnings is met after the board, inside its runs
  // and on neither side.
  for (const int kinds : {0, 150, 400}) {
    const Value value = parse(split_fixture(kinds));
    std::vector<std::string> serial_asked;
    const RestImport serial = build_asking(value, {.side_by_side = false, .run = 64}, serial_asked);
    // One reference each from the board, the inner board and the layers behind the board, in the
    // order of the file. The source gives no bytes for any of them here.
    EXPECT_EQ(serial_asked, (std::vector<std::string>{"img-a", "img-b", "img-c"}));
    // The first layer with a REST id keeps it: the instances in the board
    // and after it copy the first of three components of one id.
    const auto* tile = layer_named(serial.document, "Tile");
    ASSERT_NE(tile, nullptr);
    for (const std::string_view copy : {"Tile 0", "Tile 5", "Late tile"}) {
      const auto* instance = layer_named(serial.document, copy);
      ASSERT_NE(instance, nullptr);
      ASSERT_TRUE(instance->is(doc::NodeType::Instance)) << copy;
      EXPECT_EQ(instance->as<doc::NodeKind::Instance>()->component, tile->id) << copy;
    }
    // A section inside a frame is not made, so no layer has this name. A run that holds it builds
    // one layer less than it has children, and the places of the layers after it have to allow for
    // that.
    EXPECT_EQ(layer_named(serial.document, "Refused"), nullptr);
    if (kinds == 400) {
      EXPECT_EQ(serial.warnings.size(), ImportWarnings::kLimit);
    }

    // Runs of one to three layers: the board, its tiles and the inner board
    // split down to single children, and in runs of several.
    const std::size_t runs[] = {1, 2, 3, 2048};
    expect_side_by_side_as_serial(value, serial, serial_asked, runs, std::nullopt, fmt::format("{} kinds, ", kinds));
  }
}

// Looks at the plan alone: no layer is built, add_rest_page_steps only says which layers are
// divided and where. Splits are looked up by the address of the layer's JSON value, so the
// references taken here must point into the same parsed tree that is passed on, and `value` has to
// stay alive and unmoved.
TEST(RestImportPages, LargeLayersAreSplitInRunsCoveringTheirChildren) {
  const Value value = parse(split_fixture(0));
  const Value& canvas = value.find("document")->find("children")->as_array()[0];
  const Value& board = canvas.find("children")->as_array()[0];
  const auto& children = board.find("children")->as_array();
  // These positions hold for a fixture without extra kinds; further kinds would come after the
  // inner board and move it away from the last but one place. The checks of type and name below
  // catch such a shift.
  const Value& tile = children[3];
  const Value& pair = children[6];
  const Value& inner_board = children[children.size() - 2];
  ASSERT_EQ(rest_text(pair, "type"), "GROUP");
  ASSERT_EQ(rest_text(inner_board, "name"), "Inner board");
  struct Case {
    std::size_t run;
    std::vector<const Value*> split;
    std::vector<const Value*> whole;
  };
  const Value& inner_pair = pair.find("children")->as_array()[2];
  ASSERT_EQ(rest_text(inner_pair, "type"), "BOOLEAN_OPERATION");
  // The tile has 4 layers, the group 6 and the boolean operation in it 3, each counting itself.
  // Runs of 1 divide trees of more than 2, so all three; runs of 2 need more than 4, which leaves
  // the group; runs of 3 need more than 6, which the group just misses.
  const Case cases[] = {
      // Trees of more than twice the run's layers split, groups too.
      {1, {&board, &tile, &inner_board, &pair, &inner_pair}, {}},
      {2, {&board, &inner_board, &pair}, {&tile, &inner_pair}},
      {3, {&board, &inner_board}, {&tile, &pair}},
      // The inner board's 16 layers are no more than twice 8.
      {8, {&board}, {&inner_board, &tile}},
      {2048, {}, {&board}},
  };
  for (const Case& c : cases) {
    // Fresh for each run size, since the call adds to both and entries left from a smaller run
    // would make whole layers look split.
    std::vector<RestPageStep> steps;
    RestLayerSplits splits;
    add_rest_page_steps(steps, splits, canvas, c.run);
    for (const Value* layer : c.split) {
      const auto found = splits.find(layer);
      ASSERT_NE(found, splits.end()) << rest_text(*layer, "name") << ", runs of " << c.run;
      // The runs follow each other over every child.
      std::size_t next = 0;
      // Each run is a half-open range of child positions. Starting where the last one ended rules
      // out gaps and overlaps, and from < to rules out empty runs; reaching the number of children
      // then means that each child is in exactly one run.
      for (const auto& [from, to] : found->second) {
        EXPECT_EQ(from, next);
        EXPECT_LT(from, to);
        next = to;
      }
      EXPECT_EQ(next, layer->find("children")->as_array().size()) << rest_text(*layer, "name");
    }
    for (const Value* layer : c.whole) EXPECT_FALSE(splits.contains(layer)) << rest_text(*layer, "name");
    // The steps still hold every top-level layer, and all their objects.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().end, canvas.find("children")->as_array().size());
  }
}

// Each line maps a layer with just the members in question, so what is missing shows its default
// and what is out of range its limit.
TEST(RestLayerProperties, AppearanceAndStrokeSettings) {
  // Too large an opacity is held to 1. A number written as a string is not read as one, so "0.5"
  // leaves the default of 1 instead of giving 0.5.
  EXPECT_EQ(mapped(R"({"opacity": 1.7})").opacity, 1.0f);
  EXPECT_EQ(mapped(R"({"opacity": "0.5"})").opacity, 1.0f);
  // Without "fills" a rectangle ends up with no fill while a text keeps the one it was made with.
  // A group ignores the fills in the file, so it has as many as a newly made group.
  EXPECT_TRUE(mapped("{}").fills.empty());
  EXPECT_FALSE(mapped("{}", doc::NodeType::Text).fills.empty());
  EXPECT_EQ(mapped(R"({"fills": [{"type": "SOLID"}]})", doc::NodeType::Group).fills.size(),
            doc::Node::make(1, doc::NodeKind::of_type(doc::NodeType::Group), "g", 1, 1).fills.size());

  // The settings are copied out, as the node returned by the helper is gone at the end of the
  // line.
  const doc::StrokeProps caps = mapped(R"({"strokeCap": "ROUND", "strokeCapEnd": "ARROW_LINES"})").stroke;
  EXPECT_EQ(caps.cap_start, doc::StrokeCap::Round);
  EXPECT_EQ(caps.cap_end, doc::StrokeCap::None);
  // Dashes that add up to nothing would draw nothing, so they count as a solid line. Otherwise a
  // negative length becomes 0 and an entry that is no number is left out: [4, -2, "x"] gives 4, 0.
  EXPECT_TRUE(mapped(R"({"strokeDashes": [0, 0]})").stroke->dashes.empty());
  EXPECT_EQ(mapped(R"({"strokeDashes": [4, -2, "x"]})").stroke->dashes, (std::vector<double>{4, 0}));
  // The sides not named take the common stroke weight, here 1, and only the top gets 2.
  EXPECT_EQ(mapped(R"({"strokeWeight": 1, "individualStrokeWeights": {"top": 2}})").stroke->sides,
            (std::array<double, 4>{2, 1, 1, 1}));
  const double default_miter = doc::StrokeProps{}.miter_limit;
  // The file gives an angle in degrees, the document a ratio: 1 / sin(angle / 2), and dividing by
  // 360 instead of 180 does the halving. 28.96 gives 1 / sin(14.48°), about 4. The ends 0 and 180
  // leave the default, and 0.5 would give about 229, which is held to 100.
  const std::pair<std::string_view, double> miters[] = {
      {"28.96", 1 / std::sin(28.96 * std::numbers::pi / 360)}, {"180", default_miter}, {"0", default_miter},
      {"0.5", 100}};
  for (const auto& [angle, want] : miters)
    EXPECT_NEAR(mapped(fmt::format(R"({{"strokeMiterAngle": {}}})", angle)).stroke->miter_limit, want, 1e-9) << angle;
  EXPECT_NEAR(mapped(R"({"strokeMiterAngle": 28.96})").stroke->miter_limit, 4, 0.01);

  // Separate radii count only as a full set of four. With three the common radius 5 applies to all
  // corners; with four they win over it, and 4e9 is held to 1e6. An ellipse has no corners and
  // takes neither.
  EXPECT_EQ(mapped(R"({"cornerRadius": 5, "rectangleCornerRadii": [1, 2, 3]})").cold().corners.radii,
            (std::array<double, 4>{5, 5, 5, 5}));
  EXPECT_EQ(mapped(R"({"cornerRadius": 5, "rectangleCornerRadii": [1, 2, 3, 4e9]})").cold().corners.radii,
            (std::array<double, 4>{1, 2, 3, 1e6}));
  EXPECT_EQ(mapped(R"({"cornerRadius": 5})", doc::NodeType::Ellipse).cold().corners.radii,
            (std::array<double, 4>{0, 0, 0, 0}));
  const doc::Constraints constraints = mapped(R"({"constraints": {"horizontal": "LEFT_RIGHT"}})").constraints;
  EXPECT_EQ(constraints.horizontal, doc::HConstraint::LeftRight);
  EXPECT_EQ(constraints.vertical, doc::VConstraint::Top);
  const doc::Node mask = mapped(R"({"isMask": true, "maskType": "LUMINANCE", "blendMode": "MULTIPLY", "visible": false})");
  EXPECT_TRUE(mask.is_mask);
  EXPECT_EQ(mask.mask_type, doc::MaskType::Luminance);
  EXPECT_EQ(mask.blend, doc::BlendMode::Multiply);
  EXPECT_FALSE(mask.visible);
}

// Checks the layout a frame gives its children, the sizing a layer takes from its parent's layout,
// and the settings for export and scrolling. Sizing depends on the parent's layout mode, which is
// passed as a number because the node mapped here has no parent.
TEST(RestLayerProperties, LayoutSizingExportsAndScrolling) {
  const auto frame = [](std::string_view layer, std::uint8_t parent = kNoParentLayout) {
    return mapped(layer, doc::NodeType::Frame, parent);
  };
  EXPECT_FALSE(frame(R"({"layoutMode": "NONE"})").layout);
  EXPECT_FALSE(mapped(R"({"layoutMode": "VERTICAL"})").layout);
  // The gap along the layout may be negative, so that items overlap; the gap across it may not and
  // becomes 0. For a grid, half a column is no valid count and gives 2, while 2500 columns are
  // held to 1000.
  EXPECT_EQ(frame(R"({"layoutMode": "HORIZONTAL", "itemSpacing": -8, "counterAxisSpacing": -8})").layout->gap, -8);
  EXPECT_EQ(frame(R"({"layoutMode": "HORIZONTAL", "counterAxisSpacing": -8})").layout->cross_gap, 0);
  EXPECT_EQ(frame(R"({"layoutMode": "GRID", "gridColumnCount": 0.5})").layout->grid_columns, 2u);
  EXPECT_EQ(frame(R"({"layoutMode": "GRID", "gridColumnCount": 2500})").layout->grid_columns, 1000u);

  struct Sizing {
    std::string_view layer;
    std::uint8_t parent;
    doc::Sizing h, v;
  };
  using S = doc::Sizing;
  // Growing fills the parent's main axis and stretching the other one: height and width under
  // parent mode 1, which is vertical, and width for growth under mode 0. An explicit sizing wins
  // for its own axis, as the FIXED width in the second row shows. Without a layout in the parent
  // both are ignored, but an explicit HUG and the frame's own AUTO axis still count.
  const Sizing sizings[] = {
      {R"({"layoutGrow": 1, "layoutAlign": "STRETCH"})", 1, S::Fill, S::Fill},
      {R"({"layoutGrow": 1, "layoutAlign": "STRETCH", "layoutSizingHorizontal": "FIXED"})", 1, S::Fixed, S::Fill},
      {R"({"layoutMode": "VERTICAL", "primaryAxisSizingMode": "AUTO", "counterAxisSizingMode": "FIXED"})",
       kNoParentLayout, S::Fixed, S::Hug},
      {R"({"layoutGrow": 1, "layoutAlign": "STRETCH", "layoutSizingVertical": "HUG"})", kNoParentLayout, S::Fixed,
       S::Hug},
      {R"({"layoutGrow": 1})", 0, S::Fill, S::Fixed},
  };
  for (const Sizing& s : sizings) {
    const doc::ChildLayout child = frame(s.layer, s.parent).child_layout;
    EXPECT_EQ(child.sizing_h, s.h) << s.layer;
    EXPECT_EQ(child.sizing_v, s.v) << s.layer;
  }
  // Fractions are cut off, 3.9 to 3, and negative values become 0, as with the span of -1 and the
  // width of -4. Lengths are held to 1e6.
  const doc::ChildLayout grid_child =
      frame(R"({"gridColumnSpan": -1, "gridRowAnchorIndex": 3.9, "minWidth": -4, "maxHeight": 2e9})").child_layout;
  EXPECT_EQ(grid_child.grid_column_span, 0u);
  EXPECT_EQ(grid_child.grid_row, 3u);
  EXPECT_EQ(grid_child.min_w, 0.0);
  EXPECT_EQ(grid_child.max_h, 1e6);

  // The newer member wins when both are there; `isFixed` decides only in the second case, where
  // "scrollBehavior" is missing.
  EXPECT_EQ(frame(R"({"scrollBehavior": "SCROLLS", "isFixed": true})").rare().scroll_position,
            doc::ScrollPosition::Scrolls);
  EXPECT_EQ(frame(R"({"isFixed": true})").rare().scroll_position, doc::ScrollPosition::Fixed);
  const doc::Node exported = frame(R"({"exportSettings": [{"format": "PNG", "suffix": "@2x",
      "constraint": {"type": "SCALE", "value": 2}}, {"format": "GIF"}, {"format": "PDF"}, {"format": "JPEG"}],
      "overflowDirection": "HORIZONTAL_AND_VERTICAL_SCROLLING"})");
  // A format the document has no word for is exported as PNG.
  ASSERT_EQ(exported.rare().exports.size(), 4u);
  EXPECT_EQ(exported.rare().exports[1].format, doc::ExportFormat::Png);
  EXPECT_EQ(exported.rare().exports[3].format, doc::ExportFormat::Jpg);
  EXPECT_EQ(exported.rare().exports[0].suffix, "@2x");
  EXPECT_EQ(std::get<doc::ExportByScale>(exported.rare().exports[0].size).value, 2);
  EXPECT_EQ(exported.rare().overflow, doc::Overflow::Both);
}

// The shapes of the sources have different numbers of points, so the vertex count tells which one
// was used: 2 for the vector network, 3 for the fill outline and 4 for the stroke outline. One
// context serves all the calls, and its warnings are compared at the end.
TEST(RestLayerProperties, VectorDataChoosesNetworkThenGeometry) {
  RestImportContext context;
  const auto vector = [&](std::string_view layer) {
    doc::Node node = doc::Node::make(5, doc::NodeKind::of_type(doc::NodeType::Vector), "v", 10, 10);
    map_rest_layer(context, node, parse(layer), kNoParentLayout);
    return node;
  };
  const std::string_view geometry = R"("fillGeometry": [{"path": "M0 0L5 0L5 5Z", "windingRule": "EVENODD"}],
      "strokeGeometry": [{"path": "M0 0L1 0L1 1L0 1Z"}])";
  const doc::Node network = vector(fmt::format(
      R"({{"vectorNetwork": {{"vertices": [{{"x": 0, "y": 0}}, {{"x": 3, "y": 4}}], "segments": [{{"a": 0, "b": 1}}]}}, {}}})",
      geometry));
  EXPECT_EQ(network.as<doc::NodeKind::Vector>()->network.vertices.size(), 2u);

  // One coordinate of 2e7 is out of range, and the network is then refused as a whole, not
  // clamped. The fill outline takes its place with its own even-odd winding.
  const doc::Node far = vector(fmt::format(
      R"({{"vectorNetwork": {{"vertices": [{{"x": 2e7, "y": 0}}, {{"x": 3, "y": 4}}], "segments": [{{"a": 0, "b": 1}}]}},
          "fills": [{{"type": "SOLID"}}], {}}})",
      geometry));
  const auto& outline = far.as<doc::NodeKind::Vector>()->network;
  EXPECT_EQ(outline.vertices.size(), 3u);
  ASSERT_FALSE(outline.regions.empty());
  EXPECT_EQ(outline.regions[0].winding, doc::Winding::EvenOdd);

  // A visible stroke and no visible fill: the stroke's outline is drawn
  // with the stroke's paints as fills.
  const doc::Node stroked = vector(fmt::format(
      R"({{"strokes": [{{"type": "SOLID", "color": {{"r": 1, "g": 0, "b": 0}}}}], "strokeWeight": 2, {}}})", geometry));
  EXPECT_EQ(stroked.as<doc::NodeKind::Vector>()->network.vertices.size(), 4u);
  EXPECT_EQ(stroked.fills.size(), 1u);
  EXPECT_TRUE(stroked.strokes.empty());
  // With a visible fill the fill outline is used and the stroke remains a stroke, unlike the case
  // above, where the stroke's paint had moved to the fills and drawing it again would have doubled
  // it.
  const doc::Node filled = vector(fmt::format(
      R"({{"fills": [{{"type": "SOLID"}}], "strokes": [{{"type": "SOLID"}}], "strokeWeight": 2, {}}})", geometry));
  EXPECT_EQ(filled.as<doc::NodeKind::Vector>()->network.vertices.size(), 3u);
  EXPECT_EQ(filled.strokes.size(), 1u);
  const doc::Node empty = vector("{}");
  EXPECT_TRUE(empty.as<doc::NodeKind::Vector>()->network.segments.empty());
  // Two warnings for five vectors: the refused network and the empty vector. The network that was
  // used and the two drawn from outlines raise none.
  EXPECT_EQ(context.warnings.texts(),
            (std::vector<std::string>{
                "invalid or oversized vector networks import as outlines",
                "vectors without geometry are empty (export the file JSON with geometry=paths)"}));
}

// Of the five profile entries three are kept and sorted by their first number, so 0.8, written
// first, comes last. The bare string is dropped, and so is one of the two entries at 0.5. When
// nothing usable is left, the stroke has no profile at all instead of an empty one.
TEST(RestLayerProperties, WidthProfilesAndPreOutlineLayers) {
  const doc::StrokeProps profiled =
      mapped(R"({"strokeWidthProfile": [[0.8, 2], "x", [0.2, 5000, 3], [0.5], [0.5, 1, "b"]]})").stroke;
  ASSERT_TRUE(profiled.width_profile);
  const auto& points = profiled.width_profile->points;
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].t, 0.2);
  EXPECT_EQ(points[1].t, 0.5);
  EXPECT_EQ(points[2].t, 0.8);
  EXPECT_FALSE(mapped(R"({"strokeWidthProfile": ["x"]})").stroke->width_profile);

  // Writes the description of the layer as it was before its stroke was outlined, with the
  // document's own JSON writer, so the text follows that format by itself.
  const auto original_json = [](doc::NodeType type, std::size_t fills) {
    doc::Original original{.kind = doc::NodeKind::of_type(type)};
    original.fills.assign(fills, doc::solid_paint(doc::Color{1, 0, 0, 1}));
    original.stroke.weight = 3;
    return base::json::to_text(original).value();
  };
  // The vector turns back into the ellipse it was, with the old stroke weight of 3 and the 80
  // fills cut to 64. A text as the earlier kind, or a kind that can't be read, is ignored and the
  // layer stays a vector.
  const doc::Node ellipse = mapped(fmt::format(R"({{"outlinedStroke": {}}})", original_json(doc::NodeType::Ellipse, 80)),
                                   doc::NodeType::Vector);
  EXPECT_EQ(ellipse.type(), doc::NodeType::Ellipse);
  EXPECT_EQ(ellipse.fills.size(), 64u);
  EXPECT_EQ(ellipse.stroke->weight, 3);
  EXPECT_EQ(mapped(fmt::format(R"({{"outlinedStroke": {}}})", original_json(doc::NodeType::Text, 1)),
                   doc::NodeType::Vector)
                .type(),
            doc::NodeType::Vector);
  EXPECT_EQ(mapped(R"({"outlinedStroke": {"kind": 5}})", doc::NodeType::Vector).type(), doc::NodeType::Vector);
}

// Takes both shapes of REST JSON through the whole path: import, check of the tree, writing to the
// own format and reading back. Reading back without warnings shows that the importer made nothing
// that the reader of saved documents has to repair, which a check of the tree alone would not
// prove.
TEST(RestImportFile, TheFixtureOpensSoundAndSavesWithoutRepairs) {
  for (const std::string& text : {testing::rest_fixture_file(), testing::rest_fixture_nodes()}) {
    const RestImport imported = import_text(text);
    EXPECT_TRUE(doc::validate_tree(imported.document).empty());
    auto saved = write_document_file(imported.document, std::nullopt, {}, {});
    ASSERT_TRUE(saved.has_value()) << saved.error().text();
    auto reopened = read_document_file(*saved);
    ASSERT_TRUE(reopened.has_value()) << reopened.error().text();
    EXPECT_TRUE(reopened->warnings.empty()) << reopened->warnings.front();
  }
  // The rest looks at single results of the whole-file shape. Here the number of images stands
  // inside the warning's own text, unlike the count added behind repeated warnings.
  const RestImport file = import_text(testing::rest_fixture_file());
  EXPECT_EQ(page_names(file.document), (std::vector<std::string>{"Design", "Notes"}));
  EXPECT_EQ(file.document.name, "Fixture");
  EXPECT_EQ(file.warnings,
            (std::vector<std::string>{
                "STICKY layers are not supported and were skipped",
                "2 images without image data show a grey placeholder named by its imageRef (put the downloaded "
                "images, named by imageRef, in an `images` folder next to the JSON)"}));
  const doc::Node* page = file.document.node(file.document.pages.front());
  const auto* settings = page->as<doc::NodeKind::Page>();
  EXPECT_EQ(settings->prototype.device, "iPhone 16");
  ASSERT_EQ(settings->flows.size(), 1u);
  // The starting point in the file is a REST id; the flow holds the document's own id for the same
  // layer, so looking it up has to lead to "Screen".
  EXPECT_EQ(file.document.node(settings->flows[0].start)->name, "Screen");
  const doc::Node* title = layer_named(file.document, "Title");
  const auto* text = title->as<doc::NodeKind::Text>();
  EXPECT_EQ(text->auto_resize, doc::TextAutoResize::Truncate);
  EXPECT_EQ(text->style.font_style, "Bold");
  ASSERT_EQ(text->runs.size(), 1u);
  EXPECT_EQ(text->runs[0].style.font_style, "Italic");
  EXPECT_EQ(layer_named(file.document, "Photo")->cold().effects.size(), 7u);
  EXPECT_EQ(layer_named(file.document, "Screen")->rare().grids.size(), 2u);
  EXPECT_TRUE(layer_named(file.document, "Row")->layout.has_value());
  EXPECT_EQ(layer_named(file.document, "Grid")->layout->mode, doc::LayoutMode::Grid);
}

}  // namespace
}  // namespace sketvane::format
