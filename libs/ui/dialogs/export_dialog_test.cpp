/*
 * Runs the Export dialog in a toolkit context without a window and checks what it shows, what it
 * asks the file dialogs and what lands on disk. A test builds layers through the app's commands,
 * sets the export flag, then finds widgets by their accessibility label and clicks them. Each
 * lookup draws fresh frames, so a test always sees the present state. The file dialogs are
 * replaced by functions that log the request in `asked` and return `answer`, which must therefore
 * be set before the click that exports.
 */
#include "ui/dialogs/export_dialog.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/platform_test_support.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/menus/menu_actions.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
namespace fs = std::filesystem;

// Opened in binary mode so that the bytes of a PDF come back unchanged; a file that cannot be
// opened gives an empty string.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The four numbers of the first "/{box} [a b c d]" in a PDF's text.
std::vector<double> pdf_box(const std::string& pdf, std::string_view box) {
  const std::regex pattern("/" + std::string(box) + R"(\s*\[\s*([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s*\])");
  std::smatch m;
  // An empty result means the box was not found, so callers check for four numbers before they
  // index.
  if (!std::regex_search(pdf, m, pattern)) return {};
  return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

// Fills the clipboard argument that menu_action_host takes: it reads as empty and refuses every
// write.
class NoClipboard final : public SystemClipboard {
 public:
  std::optional<std::string> text() override { return std::nullopt; }
  bool set_text(std::string_view) override { return false; }
  std::optional<ClipboardImage> image() override { return std::nullopt; }
  bool set_image(const ClipboardImage&) override { return false; }
};

// The Export dialog as the dialog host draws it, in a toolkit context
// without a window, with file dialogs that record what they were asked and
// answer a path the test chose, or cancel.
struct ExportDialog : testing::AppFixture {
  std::unique_ptr<testing::KitFrames> kit;
  platform::testing::ScratchDir scratch;
  struct Asked {
    std::string kind, name;
    std::vector<std::string> filters;
  };
  std::vector<Asked> asked;
  // Empty stands for a cancelled dialog, which is what a test gets unless it sets a path.
  std::optional<std::string> answer;

  void SetUp() override {
    AppFixture::SetUp();
    kit = std::make_unique<testing::KitFrames>();
    app->host.dialogs.save_file = [this](std::string_view, std::string_view name,
                                         std::span<const std::string> exts) -> DialogAnswer {
      asked.push_back({"save", std::string(name), {exts.begin(), exts.end()}});
      return answer;
    };
    app->host.dialogs.pick_folder = [this](std::string_view) -> DialogAnswer {
      asked.push_back({"folder", {}, {}});
      return answer;
    };
  }
  void TearDown() override {
    // The toolkit frames go before the fixture's own teardown, the reverse of the order in SetUp.
    kit.reset();
    AppFixture::TearDown();
  }

  doc::NodeId make(double x, double y, double w, double h, std::string_view name) {
    auto made = app->run_command(
        "node.create", json::Value(json::Object{{"type", json::Value("frame")}, {"x", json::Value::f64_or_null(x)},
                                                {"y", json::Value::f64_or_null(y)}, {"width", json::Value::f64_or_null(w)},
                                                {"height", json::Value::f64_or_null(h)}, {"name", json::Value(name)}}));
    EXPECT_TRUE(made) << notice_text();
    // A failed create is recorded by the EXPECT above and gives id 0, so that the test can go on.
    return made ? made->find("id")->as_u64() : 0;
  }
  void run(std::string_view command, json::Object args) {
    ASSERT_TRUE(app->run_command(command, json::Value(std::move(args)))) << command << ": " << notice_text();
  }
  void add_export(doc::NodeId layer, std::string_view size = "1x") {
    const json::Value ids(json::Array{json::Value(layer)});
    run("export.add", {{"ids", ids}});
    // The new setting is the last in the layer's list, so its index is read after the add; the
    // update then gives it the wanted size.
    const std::size_t last = app->engine.active_tab()->document->node(layer)->rare().exports.size() - 1;
    run("export.update", {{"ids", ids}, {"index", json::Value(last)}, {"size", json::Value(size)}});
  }
  void select(std::vector<doc::NodeId> ids) {
    json::Array list;
    for (doc::NodeId id : ids) list.push_back(json::Value(id));
    run("select.set", {{"ids", json::Value(std::move(list))}});
  }

  // Mirrors the host: the dialog is drawn only while its flag is set. The accessibility list
  // starts anew in each frame, so widgets of a closed dialog drop out of it.
  std::function<void()> draw() {
    return [this] {
      WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
      a11y_begin_frame(memory, false);
      if (app->ui.export_open) export_dialog(*app, ui_tokens(memory));
    };
  }
  std::vector<A11yNode> nodes() {
    // Draws two frames and reads the list as the second one left it.
    kit->frames(2, draw());
    return a11y_nodes(widget_memory(ImGui::GetCurrentContext()));
  }
  std::vector<std::string> labels(A11yRole role) {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes()) {
      if (n.role == role) out.push_back(n.label);
    }
    return out;
  }
  std::optional<A11yNode> find(std::string_view label) {
    for (const A11yNode& n : nodes()) {
      if (n.label == label) return n;
    }
    return std::nullopt;
  }
  static float cx(const A11yNode& n) { return (n.bounds.min_x + n.bounds.max_x) / 2; }
  static float cy(const A11yNode& n) { return (n.bounds.min_y + n.bounds.max_y) / 2; }
  // Looks the widget up first, so a wrong label fails here with its name instead of clicking an
  // arbitrary spot.
  void click(std::string_view label) {
    const auto n = find(label);
    ASSERT_TRUE(n) << "no widget " << label;
    kit->click(cx(*n), cy(*n), draw());
  }
  void type_into(std::string_view label, std::string_view text) {
    const auto n = find(label);
    ASSERT_TRUE(n) << "no field " << label;
    kit->start_typing(cx(*n), cy(*n), draw());
    // With Ctrl down the A key selects the field's whole text, so what is typed replaces the old
    // value; Enter then commits it.
    kit->io().KeyCtrl = true;
    kit->press_key(ImGuiKey_A, draw());
    kit->type(text, draw());
    kit->press_key(ImGuiKey_Enter, draw());
    kit->frames(2, draw());
  }
  std::string toast() const { return app->notice ? app->notice->text : std::string(); }
};

TEST(ExportDialogPresets, SevenFormatsCarryThePrintOptions) {
  doc::PrintSettings print;
  // Values set on purpose, so that the comparison below would notice a preset that kept its own
  // print options.
  print.bleed = 9;
  print.crop_marks = true;
  const std::vector<doc::ExportSetting> presets = export_dialog_presets(print);
  std::vector<std::string> labels;
  for (const doc::ExportSetting& p : presets) {
    labels.push_back(export_preset_label(p));
    EXPECT_EQ(p.print, print);
    EXPECT_EQ(p.suffix, "");
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"PNG @1x", "PNG @2x", "PNG @3x", "JPG @2x", "WebP @2x", "SVG", "PDF"}));
}

// The menu's, palette's and shortcuts' choice of either export command
// opens the dialog and exports nothing by itself.
TEST_F(ExportDialog, TheMenuActionsOpenTheDialog) {
  NoClipboard clipboard;
  std::optional<std::string> copied;
  const MenuActionHost host = menu_action_host(*app, clipboard, copied);
  for (std::string_view id : {"file.export", "file.exportSvg"}) {
    // Cleared for each id, or the second action would pass on the flag the first one set.
    app->ui.export_open = false;
    // An unchanged log length shows that the action ran no command of its own.
    const std::size_t logged = app->engine.command_log.size();
    run_menu_action(host, id);
    EXPECT_TRUE(app->ui.export_open) << id;
    EXPECT_EQ(app->engine.command_log.size(), logged) << id << " ran a command";
  }
}

// Nothing selected on a page whose layers have no settings: no first
// block; the heading counts the page's top-level layers and a PNG choice
// exports them all into one file, closing the dialog.
TEST_F(ExportDialog, ThePagesLayersAsOneFile) {
  make(0, 0, 100, 50, "A");
  make(200, 100, 50, 50, "B");
  // An empty selection makes the page's top-level layers the targets.
  select({});
  app->ui.export_open = true;
  EXPECT_FALSE(find("With the layers' export settings"));
  EXPECT_TRUE(find("2 layers as one file"));
  answer = (scratch.path / "both.png").string();
  click("PNG @2x");
  EXPECT_FALSE(app->ui.export_open);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].name, "Export@2x.png") << "two layers: the fallback name and the scale's suffix";
  EXPECT_EQ(asked[0].filters, std::vector<std::string>{"png"});
  EXPECT_EQ(toast(), "Exported both.png");
  EXPECT_TRUE(fs::exists(scratch.path / "both.png"));
}

// Eight planned files list six names and "and 2 more"; the button counts
// layers, not files.
TEST_F(ExportDialog, PlannedFilesAreListedAndTheirLayersCounted) {
  const doc::NodeId a = make(0, 0, 10, 10, "A"), b = make(20, 0, 10, 10, "B");
  // Five sizes on A and three on B plan 8 files for 2 layers: six are listed, 8 - 6 = 2 are left
  // for the "more" line, and the button says 2.
  for (int i = 1; i <= 5; ++i) add_export(a, std::to_string(i) + "x");
  for (int i = 1; i <= 3; ++i) add_export(b, std::to_string(i) + "x");
  select({});
  app->ui.export_open = true;
  EXPECT_EQ(labels(A11yRole::ListItem).size(), 6u);
  EXPECT_TRUE(find("and 2 more"));
  EXPECT_TRUE(find("Export 2 layers"));
  EXPECT_TRUE(find("2 layers as one file"));

  // Several files go into a folder, so the answer is a directory here.
  answer = scratch.path.string();
  click("Export 2 layers");
  EXPECT_FALSE(app->ui.export_open);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, "folder");
  EXPECT_EQ(toast(), "Exported 8 files");
}

// A 3 mm bleed typed in and crop marks turned on go with a PDF choice; the
// dialog keeps them when it opens again.
TEST_F(ExportDialog, PdfCarriesThePrintOptionsAndTheyOutliveTheDialog) {
  const doc::NodeId a = make(0, 0, 200, 100, "Card");
  select({a});
  app->ui.export_open = true;
  type_into("0 mm", "3mm");
  click("Crop marks");
  // A point is 1/72 inch and an inch 25.4 mm, so 3 mm is 3 / 25.4 * 72 = 8.503937 points.
  EXPECT_NEAR(app->ui.export_print.bleed, 8.503937, 1e-6);
  EXPECT_TRUE(app->ui.export_print.crop_marks);

  answer = (scratch.path / "card.pdf").string();
  click("PDF");
  EXPECT_FALSE(app->ui.export_open);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].name, "Card.pdf");
  EXPECT_EQ(asked[0].filters, std::vector<std::string>{"pdf"});
  const std::string pdf = file_text(scratch.path / "card.pdf");
  const std::vector<double> trim = pdf_box(pdf, "TrimBox"), bleed = pdf_box(pdf, "BleedBox");
  ASSERT_EQ(trim.size(), 4u) << "no trim box";
  ASSERT_EQ(bleed.size(), 4u) << "no bleed box";
  // The bleed box must reach past the trim box by the whole bleed on either side: the left edges
  // are compared here, the right ones next.
  EXPECT_NEAR(trim[0] - bleed[0], 8.503937, 1e-3);
  EXPECT_NEAR(bleed[2] - trim[2], 8.503937, 1e-3);

  app->ui.export_open = true;
  // "0 mm" is the field's label and stays the same; the amount kept from before shows in its
  // value.
  const auto field = find("0 mm");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->value.value_or(""), "3 mm");
}

// A preset on an empty page with nothing selected says so; a cancelled
// save dialog leaves the dialog closed and writes nothing.
TEST_F(ExportDialog, NothingToExportAndCancel) {
  select({});
  app->ui.export_open = true;
  click("PNG @1x");
  EXPECT_FALSE(app->ui.export_open);
  EXPECT_EQ(toast(), "Nothing to export");
  // The empty target list is caught before any save dialog is asked for.
  EXPECT_TRUE(asked.empty());

  make(0, 0, 10, 10, "A");
  // Clears the earlier toast, so the empty one expected below proves that the cancel reported
  // nothing.
  app->notice.reset();
  app->ui.export_open = true;
  click("SVG");
  EXPECT_FALSE(app->ui.export_open);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].name, "A.svg") << "the page's only layer names the file";
  EXPECT_EQ(toast(), "");
  EXPECT_TRUE(fs::is_empty(scratch.path));
}

// The whole file goes out as ".fig", named after the document, and the
// dialog closes.
TEST_F(ExportDialog, TheWholeFileAsFig) {
  make(0, 0, 10, 10, "A");
  app->ui.export_open = true;
  answer = (scratch.path / "plan.fig").string();
  click(".fig (experimental)");
  EXPECT_FALSE(app->ui.export_open);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].name, "Plan.fig");
  EXPECT_EQ(asked[0].filters, std::vector<std::string>{"fig"});
  ASSERT_TRUE(fs::exists(scratch.path / "plan.fig"));
  // Compares the beginning only, because a count of left-out content may follow the file name.
  EXPECT_EQ(toast().rfind("Exported plan.fig", 0), 0u) << toast();
}

}  // namespace
}  // namespace sketvane::ui
