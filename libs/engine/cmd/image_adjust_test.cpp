/*
 * Runs the image adjustment and preset commands through execute_command on small documents built
 * in memory, then checks the JSON results, the exact refusal texts and the document left behind.
 * Most cases start from image_engine(), whose rectangle has image paints in both its fills and its
 * strokes. Blocks that need untouched values build a fresh engine, while steps inside one block
 * build on the changes made before them. The last test fills a document with presets directly, to
 * reach the limit without running a command for each.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/dispatch.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;
using testing::node;

// The same id is written out as 7 in the JSON arguments of the tests, so the two must stay equal.
constexpr NodeId kRect = 7;

// Rectangle 7 holds an image fill, a solid fill and a second image fill,
// and a fill and a stroke style link; rectangle 9 only a solid fill.
Engine image_engine() {
  doc::Document d = testing::structure_document();
  doc::Node& rect = *d.get_node_mut(kRect);
  // The solid paint in the middle makes list positions differ from a count of image paints, and
  // the tint of 0.25 shows whether a command kept or replaced the values already there.
  rect.fills = {doc::Paint{.kind = doc::ImagePaint{.image = "a", .filters = {.tint = 0.25f}}},
                doc::Paint{.kind = doc::SolidPaint{doc::Color{1, 0, 0, 1}}},
                doc::Paint{.kind = doc::ImagePaint{.image = "b"}}};
  rect.strokes = {doc::Paint{.kind = doc::ImagePaint{.image = "c", .filters = {.exposure = 0.5f}}}};
  rect.rare_mut().styles.fill = "S:1";
  rect.rare_mut().styles.stroke = "S:2";
  return testing::engine_with(std::move(d));
}

// Dereferences the parse result unchecked, so it takes only valid JSON.
Value args(std::string_view text) { return *base::json::parse(text); }

// Throws if the position is out of range or its paint is no image, which fails the test instead of
// comparing the wrong values.
const doc::ImageFilters& filters_of(const Engine& e, std::size_t index, bool fill = true) {
  const doc::Node& n = node(e, kRect);
  return std::get<doc::ImagePaint>((fill ? n.fills.get() : n.strokes.get()).at(index).kind).filters;
}

// Puts both outcomes into one string, success marked by "ok: ", so a command that wrongly succeeds
// shows its result in the failed comparison.
std::string error_of(Engine& e, std::string_view command, std::string_view text) {
  auto r = execute_command(e, command, args(text));
  return r ? "ok: " + base::json::to_string(*r) : r.error().to_string();
}

// Filled by position, so the numbers follow the member order of doc::ImageFilters and would shift
// if a member were inserted.
const doc::ImageFilters kVivid{0, 0.2f, 0.45f, 0, 0, -0.1f, 0.1f};
const doc::ImageFilters kMuted{0, -0.15f, -0.45f, 0, 0, 0, 0};

TEST(ImageAdjustCommand, PresetsFiltersAndIndexes) {
  {
    Engine e = image_engine();
    auto r = execute_command(e, "image.adjust", args(R"({"ids":[7],"preset":"vivid"})"));
    ASSERT_TRUE(r) << r.error().to_string();
    // Two of the three fills are image paints; the solid one isn't counted.
    EXPECT_EQ(base::json::to_string(*r), R"({"changed":2})");
    EXPECT_EQ(filters_of(e, 0), kVivid);
    EXPECT_EQ(filters_of(e, 2), kVivid);
    EXPECT_FALSE(node(e, kRect).rare().styles.fill) << "the fill style link goes";
    EXPECT_TRUE(node(e, kRect).rare().styles.stroke) << "the stroke link stays";
  }
  {
    Engine e = image_engine();
    ASSERT_TRUE(execute_command(e, "image.adjust", args(R"({"ids":[7],"index":2,"filters":{"exposure":0.3}})")));
    EXPECT_EQ(filters_of(e, 0), (doc::ImageFilters{.tint = 0.25f})) << "only position 2";
    EXPECT_EQ(filters_of(e, 2), (doc::ImageFilters{.exposure = 0.3f}));
    // The exposure is a string here on purpose: numeric text is accepted as a number. The paint's
    // tint of 0.25 is gone afterwards, since the preset replaces it.
    ASSERT_TRUE(execute_command(e, "image.adjust", args(R"({"ids":[7],"index":0,"preset":"muted","filters":{"exposure":"0.5"}})")));
    doc::ImageFilters want = kMuted;
    want.exposure = 0.5f;
    EXPECT_EQ(filters_of(e, 0), want) << "the preset under the given values";
    // The stroke's earlier exposure of 0.5 is overwritten, then 2 is held at 1 and -7 at -1.
    ASSERT_TRUE(execute_command(e, "image.adjust", args(R"({"ids":[7],"target":"strokes","filters":{"exposure":2,"tint":-7}})")));
    EXPECT_EQ(filters_of(e, 0, false), (doc::ImageFilters{.exposure = 1, .tint = -1})) << "clamped";
  }
  {
    // A saved preset of a built-in's name wins over the built-in.
    Engine e = image_engine();
    ASSERT_TRUE(execute_command(e, "image.savePreset", args(R"({"name":"vivid","filters":{"tint":0.5}})")));
    ASSERT_TRUE(execute_command(e, "image.adjust", args(R"({"ids":[7],"index":0,"preset":"vivid"})")));
    EXPECT_EQ(filters_of(e, 0), (doc::ImageFilters{.tint = 0.5f}));
    ASSERT_TRUE(execute_command(e, "image.adjust", args(R"({"ids":[7],"index":0,"preset":"Black & White"})")));
    EXPECT_EQ(filters_of(e, 0).saturation, -1.0f) << "built-in names in any case and spelling";
  }
}

// Several cases break more than one rule, which pins the order of the checks: layer 9 is refused
// for having no image paint before its bad `filters` is looked at, and "grain" with a text value
// is refused for the value, not the key.
TEST(ImageAdjustCommand, Refusals) {
  const std::string bad = "invalid parameters for `image.adjust`: ";
  const std::pair<const char*, std::string> cases[] = {
      {R"({"ids":[7],"index":1,"preset":"vivid"})", bad + "no image paint at that index"},
      {R"({"ids":[9],"filters":{"grain":"x"}})", bad + "the layers have no image paints"},
      {R"({"ids":[7],"filters":{"Exposure":0.1}})", bad + "unknown adjustment `Exposure`"},
      {R"({"ids":[7],"filters":{"grain":"coarse"}})", bad + "filters.grain: a number"},
      {R"({"ids":[7],"filters":3})", bad + "filters: an object of adjustments"},
      {R"({"ids":[7],"preset":"B&W"})", bad + "no preset named `B&W`"},
      {R"({"ids":[7]})", bad + "pass `preset` or `filters`"},
      {R"({"ids":[7],"target":"effects","preset":"vivid"})", bad + "target: fill|stroke"},
      {R"({"ids":[99],"preset":"vivid"})", ""},
  };
  for (const auto& [given, want] : cases) {
    Engine e = image_engine();
    const std::string got = error_of(e, "image.adjust", given);
    // An empty expectation means only that the command must fail; the wording for a missing node
    // isn't pinned here.
    if (want.empty()) {
      EXPECT_FALSE(got.starts_with("ok")) << given;
    } else {
      EXPECT_EQ(got, want) << given;
    }
    EXPECT_EQ(filters_of(e, 0), (doc::ImageFilters{.tint = 0.25f})) << given << ": nothing changed";
  }
}

TEST(ImageAdjustCommand, SavesDeletesAndListsPresets) {
  Engine e = image_engine();
  // Returns a copy of the list, taken anew at each call, so every check sees the state after the
  // latest command.
  const auto saved = [&] { return e.active_tab()->document->image_presets; };
  auto r = execute_command(e, "image.savePreset", args(R"({"name":"  Sunny\n","filters":{"tint":0.2}})"));
  ASSERT_TRUE(r) << r.error().to_string();
  // Keys come out in alphabetical order, and 0.2 is stored as a float, so it prints as the nearest
  // float widened to a double.
  EXPECT_EQ(base::json::to_string(*r),
            R"({"filters":{"contrast":0.0,"exposure":0.0,"highlights":0.0,"saturation":0.0,"shadows":0.0,"temperature":0.0,)"
            R"("tint":0.20000000298023224},"name":"Sunny"})");
  // From the selected layer's first image paint, or the one at an index;
  // an index that is no number counts as none.
  ASSERT_TRUE(execute_command(e, "image.savePreset", args(R"({"name":"Sunny","ids":[7],"index":"first"})")));
  ASSERT_EQ(saved().size(), 1u) << "the same name is replaced in its place";
  EXPECT_EQ(saved()[0].filters, (doc::ImageFilters{.tint = 0.25f}));
  // Position 0 of the strokes, not of the fills: an exposure of 0.5 proves that `target` was
  // followed.
  ASSERT_TRUE(execute_command(e, "image.savePreset", args(R"({"name":"Lit","ids":[7],"target":"stroke","index":0})")));
  EXPECT_EQ(saved().at(1).filters, (doc::ImageFilters{.exposure = 0.5f}));
  const std::string bad = "invalid parameters for `image.savePreset`: ";
  // Only white space, so nothing is left after trimming.
  EXPECT_EQ(error_of(e, "image.savePreset", R"({"name":" \t"})"), bad + "`name` is empty");
  EXPECT_EQ(error_of(e, "image.savePreset", R"({"name":"X","ids":[9]})"),
            bad + "pass `filters`, or select a layer with an image paint");
  // Position 1 is the solid fill; the search doesn't move on to the image at position 2.
  EXPECT_EQ(error_of(e, "image.savePreset", R"({"name":"X","ids":[7],"index":1})"),
            bad + "pass `filters`, or select a layer with an image paint");

  const std::string no_preset = "invalid parameters for `image.deletePreset`: no preset named `sunny`";
  // Lower case on purpose: saved names are matched exactly.
  EXPECT_EQ(error_of(e, "image.deletePreset", R"({"name":"sunny"})"), no_preset);
  EXPECT_EQ(error_of(e, "image.deletePreset", R"({"name":"Sunny"})"), R"(ok: {"ok":true})");
  ASSERT_EQ(saved().size(), 1u);
  auto listed = execute_command(e, "image.presets", Value(Object{}));
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->find("builtIn")->as_array().size(), 7u);
  EXPECT_EQ(base::json::to_string(*listed->find("saved")),
            R"([{"filters":{"contrast":0.0,"exposure":0.5,"highlights":0.0,"saturation":0.0,"shadows":0.0,)"
            R"("temperature":0.0,"tint":0.0},"name":"Lit"}])");
}

// A file keeps 500 presets; replacing one of them still works.
TEST(ImageAdjustCommand, AtMostFiveHundredPresets) {
  doc::Document d = testing::structure_document();
  // Written straight into the document, which gets exactly 500 distinct names, P0 to P499.
  for (int i = 0; i < 500; ++i) d.image_presets.push_back({"P" + std::to_string(i), {}});
  Engine e = testing::engine_with(std::move(d));
  EXPECT_EQ(error_of(e, "image.savePreset", R"({"name":"New","filters":{}})"),
            "invalid parameters for `image.savePreset`: a file keeps at most 500 presets");
  // P7 is one of the 500, so this replaces a preset and the list doesn't grow.
  EXPECT_TRUE(error_of(e, "image.savePreset", R"({"name":"P7","filters":{"tint":1}})").starts_with("ok"));
}

}  // namespace
}  // namespace sketvane::engine
