#include "ui/export_panel/export_section.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doc/tree/document_test_fixture.hpp"
#include "platform/platform_test_support.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/export_panel/export_actions.hpp"
#include "ui/export_panel/layer_thumbnail.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui::export_panel {
namespace {

namespace json = base::json;
namespace fs = std::filesystem;

// The width and height a PNG file's header gives; 0 × 0 when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 24 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G') return {0, 0};
  auto be = [&](std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
           std::uint32_t(bytes[at + 3]);
  };
  return {be(16), be(20)};
}

// The Export section (or the page's export button with nothing selected)
// of the active document's selection, drawn in a toolkit context without a
// window, with file dialogs that record what they were asked and answer a
// path the test chose, or cancel.
struct ExportSection : testing::AppFixture {
  std::unique_ptr<testing::KitFrames> kit;
  platform::testing::ScratchDir scratch;
  struct Asked {
    std::string kind, title, name;
    std::vector<std::string> filters;
  };
  std::vector<Asked> asked;
  std::optional<std::string> answer;

  void SetUp() override {
    AppFixture::SetUp();
    kit = std::make_unique<testing::KitFrames>();
    app->host.dialogs.save_file = [this](std::string_view title, std::string_view name,
                                         std::span<const std::string> exts) -> DialogAnswer {
      asked.push_back({"save", std::string(title), std::string(name), {exts.begin(), exts.end()}});
      return answer;
    };
    app->host.dialogs.pick_folder = [this](std::string_view title) -> DialogAnswer {
      asked.push_back({"folder", std::string(title), {}, {}});
      return answer;
    };
  }
  void TearDown() override {
    kit.reset();
    AppFixture::TearDown();
  }

  doc::NodeId make(std::string_view type, double w, double h, std::string_view name = {}, double x = 0, double y = 0) {
    json::Object args{{"type", json::Value(type)}, {"width", json::Value::f64_or_null(w)}, {"height", json::Value::f64_or_null(h)},
                      {"x", json::Value::f64_or_null(x)},       {"y", json::Value::f64_or_null(y)}};
    if (!name.empty()) args.insert("name", json::Value(name));
    auto made = app->run_command("node.create", json::Value(std::move(args)));
    EXPECT_TRUE(made) << notice_text();
    return made ? made->find("id")->as_u64() : 0;
  }
  void run(std::string_view command, json::Object args) {
    ASSERT_TRUE(app->run_command(command, json::Value(std::move(args)))) << command << ": " << notice_text();
  }
  void add_export(doc::NodeId layer, std::string_view size = "1x", std::string_view format = "png") {
    const json::Value ids(json::Array{json::Value(layer)});
    run("export.add", {{"ids", ids}});
    const std::size_t last = exports(layer).size() - 1;
    run("export.update",
        {{"ids", ids}, {"index", json::Value(last)}, {"size", json::Value(size)}, {"format", json::Value(format)}});
  }
  void select(std::vector<doc::NodeId> ids) {
    json::Array list;
    for (doc::NodeId id : ids) list.push_back(json::Value(id));
    run("select.set", {{"ids", json::Value(std::move(list))}});
  }
  const doc::Document& document() const { return *app->engine.active_tab()->document; }
  const std::vector<doc::ExportSetting>& exports(doc::NodeId id) const { return document().node(id)->rare().exports; }

  std::function<void()> draw() {
    return [this] {
      WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
      a11y_begin_frame(memory, false);
      ImGui::BeginChild("panel", {240, 560});
      const engine::OpenDoc* tab = app->engine.active_tab();
      const engine::DocHandle snapshot = tab->document;
      if (tab->selection.empty()) {
        export_page_button(*app, *snapshot, shown_page(*app));
      } else {
        export_settings_panel(*app, *snapshot, tab->selection);
      }
      ImGui::EndChild();
    };
  }
  std::optional<A11yNode> find(std::string_view label) {
    kit->frame(draw());
    for (const A11yNode& n : a11y_nodes(widget_memory(ImGui::GetCurrentContext()))) {
      if (n.label == label) return n;
    }
    return std::nullopt;
  }
  void click(std::string_view label) {
    const auto n = find(label);
    ASSERT_TRUE(n) << "no widget " << label;
    kit->click((n->bounds.min_x + n->bounds.max_x) / 2, (n->bounds.min_y + n->bounds.max_y) / 2, draw());
  }
  std::string toast() const { return app->notice ? app->notice->text : std::string(); }
};

// Two layers with different settings are mixed: no rows, no button to
// export them... until "+" replaces every list with one PNG at 1x.
TEST_F(ExportSection, MixedSettingsAreReplacedByOnePngAtOnce) {
  const doc::NodeId a = make("frame", 100, 50, "A"), b = make("frame", 80, 40, "B");
  add_export(a, "2x");
  add_export(b, "3x", "jpg");
  add_export(b, "1x", "svg");
  select({a, b});
  EXPECT_FALSE(find("Add export setting"));
  EXPECT_FALSE(find("Export settings")) << "mixed settings show no rows";
  click("Replace mixed export settings");
  for (const doc::NodeId id : {a, b}) {
    ASSERT_EQ(exports(id).size(), 1u);
    EXPECT_EQ(exports(id).front(), doc::ExportSetting{});
  }
  EXPECT_TRUE(find("Add export setting"));
  EXPECT_TRUE(find("Export 2 layers"));
}

// Layers without settings plan nothing: the header's "+" and nothing else;
// the "+" appends the default setting to each.
TEST_F(ExportSection, NothingPlannedShowsNoPreviewAndNoButton) {
  const doc::NodeId a = make("frame", 100, 50, "A");
  select({a});
  EXPECT_FALSE(find("Preview"));
  EXPECT_FALSE(find("Export A"));
  click("Add export setting");
  ASSERT_EQ(exports(a).size(), 1u);
  EXPECT_TRUE(find("Preview"));
  EXPECT_TRUE(find("Export A"));
}

// One layer with three settings is one layer in the label but three files:
// a folder is asked for, and the toast counts the files written there. A
// cancelled folder dialog writes nothing.
TEST_F(ExportSection, ThreeFilesOfOneLayerGoIntoAFolder) {
  const doc::NodeId a = make("frame", 100, 50, "Card");
  add_export(a, "1x");
  add_export(a, "2x");
  add_export(a, "1x", "svg");
  select({a});
  click("Export Card");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, "folder");
  EXPECT_EQ(asked[0].title, "Export");
  EXPECT_TRUE(fs::is_empty(scratch.path));
  EXPECT_EQ(toast(), "");

  answer = scratch.path.string();
  click("Export Card");
  EXPECT_EQ(toast(), "Exported 3 files") << "the notice counts the files written";
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path), fs::directory_iterator()), 3);
  EXPECT_EQ(png_size(scratch.path / "Card@2x.png"), std::pair(200u, 100u));
}

// One file asks for a file name: the planned name's part after its last
// "/" with its format as the one filter; a failed export leaves only the
// runner's notice.
TEST_F(ExportSection, OneFileAsksForItsFileName) {
  const doc::NodeId a = make("frame", 120, 60, "Icons/Home");
  add_export(a, "2x");
  select({a});
  answer = (scratch.path / "missing" / "x.png").string();
  click("Export Icons/Home");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, "save");
  EXPECT_EQ(asked[0].name, "Home@2x.png");
  EXPECT_EQ(asked[0].filters, std::vector<std::string>{"png"});
  EXPECT_NE(toast(), "") << "the failure is shown";
  EXPECT_EQ(toast().find("Exported"), std::string::npos) << toast();

  answer = (scratch.path / "home.png").string();
  click("Export Icons/Home");
  EXPECT_EQ(toast(), "Exported home.png");
  EXPECT_EQ(png_size(scratch.path / "home.png"), std::pair(240u, 120u));
}

// With nothing selected the page's button exports every top-level layer
// into one PNG named after the page.
TEST_F(ExportSection, ThePageExportsItsTopLevelLayersAsOnePng) {
  (void)make("rectangle", 50, 40, "a", 0, 0);
  (void)make("rectangle", 30, 30, "b", 100, 60);
  select({});
  answer = (scratch.path / "page.png").string();
  click("Export page as PNG");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].name, document().node(*shown_page(*app))->name + ".png");
  EXPECT_EQ(png_size(scratch.path / "page.png"), std::pair(130u, 90u));
}

TEST(ExportButtonLabel, NamesOneLayerAndCountsDistinctLayers) {
  doc::Document d("Plan");
  const auto files = [](std::vector<doc::NodeId> nodes) {
    std::vector<engine::PlannedExportFile> out;
    for (doc::NodeId n : nodes) out.push_back({.node = n, .setting = {}, .file_name = "x.png"});
    return out;
  };
  EXPECT_EQ(export_button_label(d, files({7, 7})), "Export 1 layer") << "a layer that is gone is counted";
  EXPECT_EQ(export_button_label(d, files({7, 9, 7})), "Export 2 layers");
  EXPECT_EQ(planned_layer_count(files({3, 1, 3, 2, 1})), 3u);
}

TEST(ExportFileNames, LeafNamesAndProposedNames) {
  EXPECT_EQ(planned_leaf_name("Icons/Small/Home@2x.png"), "Home@2x.png");
  EXPECT_EQ(planned_leaf_name("Home.png"), "Home.png");
  EXPECT_EQ(planned_leaf_name("Icons/"), "");
}

// The preview keeps its picture while nothing changed, or for 0.3 seconds
// after the last rendering while the layer changes (asking for a repaint
// then); another layer renders at once.
TEST(ExportPreviewRule, RendersAtMostEveryInterval) {
  const PreviewStamp cached{.layer = 5, .counter = 10, .time = 100.0};
  struct Case {
    doc::NodeId layer;
    std::uint64_t counter;
    double now;
    bool keep, repaint;
  } cases[] = {
      {5, 10, 100.0, true, false}, {5, 10, 250.0, true, false},  {5, 11, 100.1, true, true},
      {5, 11, 100.29, true, true}, {5, 11, 100.31, false, false}, {6, 10, 100.0, false, false},
  };
  for (const Case& c : cases) {
    bool repaint = true;
    EXPECT_EQ(keep_preview(cached, c.layer, c.counter, c.now, repaint), c.keep) << c.layer << " " << c.now;
    EXPECT_EQ(repaint, c.repaint) << c.layer << " " << c.now;
  }
}

// A texture pixel is never larger than a screen pixel, and the picture
// keeps 8 points from each edge of the preview.
TEST(ExportPreviewRule, ShownSize) {
  struct Case {
    std::uint32_t w, h;
    float ppp;
    float want_w, want_h;
  } cases[] = {
      {20, 10, 1, 20, 10},      // tiny: one texture pixel per point
      {20, 10, 2, 10, 5},       // on a 2x display: one texture pixel per screen pixel
      {960, 480, 1, 192, 96},   // fitted into 208 × 160 less the margins
      {100, 400, 1, 36, 144},   // tall: the height decides
      {20, 10, 0.25f, 40, 20},  // pixels per point below 0.5 count as 0.5
  };
  for (const Case& c : cases) {
    const ShownSize s = preview_shown_size(c.w, c.h, 208, 160, c.ppp);
    EXPECT_FLOAT_EQ(s.width, c.want_w) << c.w << "x" << c.h << " @" << c.ppp;
    EXPECT_FLOAT_EQ(s.height, c.want_h) << c.w << "x" << c.h << " @" << c.ppp;
  }
  EXPECT_FLOAT_EQ(preview_shown_size(0, 10, 208, 160, 1).width, 0);
}

// The thumbnail is fitted to the size but never more than twice the layer;
// a layer without bounds gives none.
TEST(LayerThumbnail, FitsTheSizeAtMostTwiceTheLayer) {
  EXPECT_EQ(thumbnail_scale(960, 480, 240), 0.25);
  EXPECT_EQ(thumbnail_scale(10, 5, 240), 2.0);
  EXPECT_FALSE(thumbnail_scale(0, 0, 240));
  EXPECT_FALSE(thumbnail_scale(std::numeric_limits<double>::infinity(), 5, 240));
  EXPECT_FALSE(thumbnail_scale(std::nan(""), 5, 240));
}

TEST(LayerThumbnail, RendersTheLayerWithinItsBounds) {
  doc::testing::TestDoc t;
  const doc::NodeId big = t.add(doc::NodeType::Frame, t.page, 0, 0, 960, 480, "Big");
  const doc::NodeId tiny = t.add(doc::NodeType::Frame, t.page, 0, 600, 10, 5, "Tiny");
  const auto big_image = layer_thumbnail(t.doc, big, 240);
  ASSERT_TRUE(big_image);
  EXPECT_EQ(std::pair(big_image->width, big_image->height), std::pair(240u, 120u));
  const auto tiny_image = layer_thumbnail(t.doc, tiny, 240);
  ASSERT_TRUE(tiny_image);
  EXPECT_EQ(std::pair(tiny_image->width, tiny_image->height), std::pair(20u, 10u));
  EXPECT_FALSE(layer_thumbnail(t.doc, 999, 240));
}

}  // namespace
}  // namespace sketvane::ui::export_panel
