/*
 * Checks the argument writers from two sides: records go out through a writer and back through a
 * reader to be compared whole, while golden strings pin the exact keys and text that leave the
 * editor. The two text helpers flatten a result to one string, so a mismatch prints readably.
 * Slider limits, the font menu and the listings are tested on small values built in place, and an
 * in-memory Engine serves the tab list alone.
 */
#include "engine/json/arg_writers.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/typed_codec.hpp"
#include "base/json/writer.hpp"
#include "doc/text/text_json.hpp"
#include "doc/values/export_json.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/style_args.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;

// A failed writer yields "error: ..." here, which can't equal an expected JSON text, so the test
// fails and shows the message.
std::string text(const Written<json::Value>& v) { return v ? json::to_string(*v) : "error: " + v.error().message; }
// Lists the outermost keys in the object's own order, with a comma after each one, so expected
// strings end in a comma and an empty object gives "". Nested objects need a call of their own.
std::string keys(const json::Value& v) {
  std::string out;
  for (const auto& m : v.as_object()) out += std::string(m.key.view()) + ",";
  return out;
}

const std::vector<doc::NodeId> kIds{4, 9};

// What the editor sends reads back, through the engine's own readers, as
// the record it was written from.
TEST(ArgWriters, EditorValuesReadBackThroughTheEngineReaders) {
  // A round trip notices a lost key only if the field differs from what the reader fills in, so
  // chosen values are set on the records. Fractions such as 0.5 are exact in binary, which lets
  // the floats be compared for equality.
  doc::Effect shadow{doc::DropShadow{}, true};
  doc::Paint paint{doc::SolidPaint{{1, 0.5f, 0, 1}}, 0.5f, false, doc::BlendMode::Multiply};
  doc::TextStyle style;
  style.font_size = 20;
  style.variations = {{"wght", 600}};
  doc::ExportSetting setting;
  setting.format = doc::ExportFormat::Svg;
  doc::LayoutGrid grid;
  grid.count = 8;
  doc::Brush brush{.preset = "ink", .spacing = 2, .seed = 7};

  EXPECT_EQ(effect_from_value_in_engine(*effect_kind_to_value_in_ui(shadow)), shadow);
  EXPECT_EQ(paint_from_value_in_engine(*paint_to_value_in_ui(paint)), paint);
  EXPECT_EQ(text_style_from_value_in_engine(*text_style_to_value_in_ui(style)), style);
  EXPECT_EQ(base::json::from_value<doc::ExportSetting>(*export_setting_to_value_in_ui(setting)), setting);
  EXPECT_EQ(layout_grid_from_value_in_engine(*layout_grid_to_value_in_ui(grid)), grid);
  EXPECT_EQ(brush_from_value_in_engine(*brush_to_value_in_ui(brush)), brush);
  // The alignment is not read back; its written form is a bare JSON string, compared with its
  // quotes.
  EXPECT_EQ(text(main_align_to_value_in_ui(doc::MainAlign::SpaceBetween)), R"("spaceBetween")");
}

TEST(ArgWriters, ArgumentObjectsGolden) {
  auto effect = effect_set_args(kIds, 1, doc::Effect{doc::DropShadow{}, true});
  // Stops the test before the lines below reach into a result that holds no value.
  ASSERT_TRUE(effect);
  EXPECT_EQ(keys(*effect), "effect,ids,index,");
  // The effect is one flat object: "type" and "visible" sit beside the shadow's own settings
  // instead of wrapping them.
  EXPECT_EQ(keys(*effect->find("effect")), "blend,color,offset,radius,show_behind,spread,type,visible,");
  // The index must print as "1", not "1.0", so it has to stay an integer on its way into the
  // value.
  EXPECT_EQ(json::to_string(*effect->find("index")), "1");
  EXPECT_EQ(json::to_string(*effect->find("ids")), "[4,9]");

  doc::Paint red{doc::SolidPaint{{1, 0, 0, 1}}};
  EXPECT_EQ(keys(*paint_set_args(kIds, 0, red)), "ids,index,paint,");
  auto fill = text_fill_args(3, 2, 5, red);
  ASSERT_TRUE(fill);
  EXPECT_EQ(keys(*fill), "end,id,start,textFills,");
  // A single paint still travels as a list of one.
  EXPECT_EQ(fill->find("textFills")->as_array().size(), 1u);
  EXPECT_EQ(keys(*save_preset_args("Warm", doc::ImageFilters{})), "filters,name,");
  EXPECT_EQ(keys(*text_style_update_args("S:1", doc::TextStyle{})), "style,value,");

  // A default setting writes "suffix" even though it is empty, but no print keys and no
  // "contentsOnly".
  EXPECT_EQ(text(replace_exports_args(kIds, doc::ExportSetting{})),
            R"({"ids":[4,9],"props":{"exports":[{"format":"png","size":{"by":"scale","value":1.0},"suffix":""}]}})");
  EXPECT_EQ(text(main_align_args(kIds, doc::MainAlign::Center)), R"({"ids":[4,9],"props":{"mainAlign":"center"}})");
  // Two equal grids must stay two entries: the list is sent whole, without merging duplicates.
  std::vector<doc::LayoutGrid> grids(2);
  auto g = grids_args(kIds, grids);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->find("props")->find("grids")->as_array().size(), 2u);
  EXPECT_EQ(text(stroke_cap_args(doc::StrokeCap::Round)), R"({"cap":"round"})");
}

TEST(ArgWriters, ExportDialog) {
  doc::ExportSetting pdf;
  pdf.format = doc::ExportFormat::Pdf;
  // The suffix is filled in to show that it is dropped from the result. The print flags, by
  // contrast, are written even when false.
  pdf.suffix = "@print";
  pdf.print.bleed = 3;
  pdf.print.crop_marks = true;
  EXPECT_EQ(text(file_export_args(pdf, kIds, "/tmp/a.pdf")),
            R"({"bleed":3.0,"bleedMarks":false,"cmyk":false,"cropMarks":true,"format":"pdf","ids":[4,9],)"
            R"("path":"/tmp/a.pdf","size":{"by":"scale","value":1.0}})");
  doc::ExportSetting png;
  png.print.bleed = 3;  // not a PDF: no print keys at all
  // The PDF result above leaves this field at its default and has no "contentsOnly" key; setting
  // it to false makes the key appear.
  png.contents_only = false;
  EXPECT_EQ(text(file_export_args(png, kIds, "a.png")),
            R"({"contentsOnly":false,"format":"png","ids":[4,9],"path":"a.png","size":{"by":"scale","value":1.0}})");
}

TEST(ArgWriters, BrushSlidersBringFieldsIntoRange) {
  // Four inputs, then the four wanted results in the same order.
  struct Case {
    double spacing, scatter, size_jitter, rotation_jitter;
    double want_spacing, want_scatter, want_size, want_rotation;
  };
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // The rows go past the limits and then leave the finite numbers: spacing 0 rises to 0.1 and 250
  // falls to 100, while a scatter of 2 is in range and stays. In the last row an infinite size
  // jitter becomes 0, not the upper limit 1, so finiteness has to be tested before clamping.
  const Case cases[] = {
      {0, 6, 0.5, -1, 0.1, 4, 0.5, 0},
      {250, 2, 2, 0.25, 100, 2, 1, 0.25},
      {nan, nan, inf, -inf, 1.5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Designated initializers must follow the declaration order of Brush, hence scatter comes
    // after the jitters here.
    doc::Brush b{.preset = "ink", .spacing = c.spacing, .size_jitter = c.size_jitter,
                 .rotation_jitter = c.rotation_jitter, .scatter = c.scatter, .seed = 9};
    doc::Brush got = brush_for_sliders(b);
    EXPECT_EQ(got.spacing, c.want_spacing);
    EXPECT_EQ(got.scatter, c.want_scatter);
    EXPECT_EQ(got.size_jitter, c.want_size);
    EXPECT_EQ(got.rotation_jitter, c.want_rotation);
    EXPECT_EQ(got.preset, "ink");
    EXPECT_EQ(got.seed, 9u);
  }
  // brush_args applies the limits itself: a spacing of 0 arrives as 0.1 without a prior call to
  // brush_for_sliders.
  auto sent = brush_args(kIds, doc::Brush{.spacing = 0, .size_jitter = 0.5});
  ASSERT_TRUE(sent);
  const json::Value& brush = *sent->find("props")->find("brush");
  EXPECT_EQ(json::to_string(*brush.find("spacing")), "0.1");
  EXPECT_EQ(json::to_string(*brush.find("size_jitter")), "0.5");
}

TEST(ArgWriters, FontMenuDropsWeightItalicAndSlant) {
  doc::TextStyle style;
  style.variations = {{"wght", 700}, {"opsz", 14}, {"slnt", -10}, {"ital", 1}};
  pick_font_family("Roboto", style);
  EXPECT_EQ(style.font_family, "Roboto");
  // begin() may be dereferenced below only if an entry is left.
  ASSERT_EQ(style.variations.size(), 1u);
  EXPECT_EQ(style.variations.begin()->first, "opsz");
}

TEST(ArgWriters, Listings) {
  Engine engine = Engine::from_document(doc::Document{});
  engine.tabs[0].document.make_mut().name = "Draft";
  EXPECT_EQ(json::to_string(tab_list_json(engine)), R"([{"live":null,"name":"Draft"}])");
  LiveSession s;
  s.id = 3;
  s.kind = LiveKind::Hosting;
  // The session is tied to the tab by this id; with the kind Hosting it turns "live" from null
  // into "shared".
  s.home_tab = engine.tabs[0].id;
  engine.live.sessions[3] = s;
  EXPECT_EQ(json::to_string(tab_list_json(engine)), R"([{"live":"shared","name":"Draft"}])");

  // One entry for each state of "exists": unknown is written as null and so stays distinct from
  // false.
  const std::vector<RecentFile> files{
      {"/a.skv", "a", std::nullopt, RecentPicture::Loading},
      {"/b.skv", "b", true, RecentPicture::Picture},
      {"/c.skv", "c", false, RecentPicture::None},
  };
  EXPECT_EQ(json::to_string(recent_files_json(files, "/b.skv")),
            R"([{"exists":null,"name":"a","path":"/a.skv","picture":"loading","selected":false},)"
            R"({"exists":true,"name":"b","path":"/b.skv","picture":"picture","selected":true},)"
            R"({"exists":false,"name":"c","path":"/c.skv","picture":"none","selected":false}])");
}

}  // namespace
}  // namespace sketvane::engine
