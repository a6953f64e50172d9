// Exporting as a user does in the real editor: the Export dialog opened
// with its shortcut, the Design tab's Export section, and the zoom and
// boolean menus of the right panel. File dialogs go through a stand-in for
// the dialog program first on the search path, which notes its arguments
// and answers the path the test chose; what is written is checked with the
// tools users check files with.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The command's standard output (with its standard error) and exit status.
std::pair<std::string, int> run_tool(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {"", -1};
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The four numbers after "<box>:" in pdfinfo -box's output.
std::vector<double> pdf_box(const std::string& info, const std::string& box) {
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(box + ":", 0) != 0) continue;
    std::istringstream numbers(line.substr(box.size() + 1));
    std::vector<double> out(4);
    for (double& v : out) numbers >> v;
    return out;
  }
  return {};
}

class ExportWindowTest : public PanelWindowTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    // Each call adds its arguments to "dialog-args", one a line, and
    // answers with "dialog-answer" when it exists (else it cancels).
    start_with_dialog_program(std::string("#!/bin/sh\n") + "printf '%s\\n' \"$@\" >> '" + args_file().string() + "'\n" +
                              "answer='" + (scratch_.path / "dialog-answer").string() + "'\n" +
                              "[ -f \"$answer\" ] || exit 1\n" + "cat \"$answer\"\n");
  }

  fs::path args_file() const { return scratch_.path / "dialog-args"; }
  // The next dialog answers with this path; the arguments noted so far are
  // dropped.
  void answer_with(const fs::path& path) {
    std::ofstream(scratch_.path / "dialog-answer") << path.string() << "\n";
    fs::remove(args_file());
  }
  std::string dialog_args() { return read_text(args_file()); }

  bool dialog_open() {
    return json::to_string(member(member(editor_->result("ui.inspect"), "dialogs"), "export")) == "true";
  }
  // Waits, a frame per question, until the file is there.
  bool written(const fs::path& path) {
    for (int i = 0; i < kPanelFrames && !fs::exists(path); ++i) frames(1);
    return fs::exists(path);
  }
  // The centre of the drop-down that shows `value` (the format menu has no
  // label of its own).
  std::array<float, 2> combo_showing(std::string_view value) {
    for (int i = 0; i < kPanelFrames; ++i) {
      const json::Value nodes = a11y();
      if (!nodes.is_array()) continue;
      for (const json::Value& n : nodes.as_array()) {
        if (member(n, "role").if_string() != std::optional<std::string_view>("comboBox") ||
            member(n, "value").if_string() != std::optional<std::string_view>(value)) {
          continue;
        }
        const json::Value b = member(n, "bounds");
        return {static_cast<float>((number(b.as_array()[0]) + number(b.as_array()[2])) / 2),
                static_cast<float>((number(b.as_array()[1]) + number(b.as_array()[3])) / 2)};
      }
    }
    ADD_FAILURE() << "no drop-down showing " << value;
    return {0, 0};
  }

  // The button, with the right panel scrolled down by the wheel until the
  // button ends above the window's bottom edge.
  Widget scrolled_to(std::string_view label) {
    Widget button = wait_for("button", label);
    for (int turn = 0; turn < 40 && button.bounds[3] > kScreenHeight - 40; ++turn) {
      input(R"({"move":[1300,600]},{"scroll":[0,-120]})");
      frames(3);
      button = wait_for("button", label);
    }
    return button;
  }

  // The layer's export settings as node.get gives them (none: empty).
  std::vector<json::Value> exports(const std::string& id) {
    const json::Value list = member(node(id), "exports");
    if (!list.is_array()) return {};
    return {list.as_array().begin(), list.as_array().end()};
  }
  std::optional<bool> toggled(std::string_view role, std::string_view label) {
    const json::Value t = member(wait_for(role, label).node, "toggled");
    if (!t.is_bool()) return std::nullopt;
    return t.as_bool();
  }
};

TEST_F(ExportWindowTest, TheExportDialogWritesTheSelectionInTwoFormats) {
  exec("file.new");
  const std::string frame = make("frame", 40, 40, 200, 100, R"(,"name":"Frame")");
  select({frame});

  input(R"({"key":"E","ctrl":true,"shift":true})");
  ASSERT_TRUE(wait_text([&] { return std::string(dialog_open() ? "open" : "closed"); }, "open") == "open")
      << "the export shortcut opens the dialog";
  EXPECT_TRUE(exports(frame).empty()) << "opening adds nothing";
  EXPECT_FALSE(fs::exists(args_file())) << "opening asks for no file";

  const fs::path png = scratch_.path / "frame.png";
  answer_with(png);
  click(wait_for("button", "PNG @2x").centre());
  ASSERT_TRUE(written(png)) << editor_->log();
  const std::string asked = dialog_args();
  EXPECT_NE(asked.find("--save"), std::string::npos) << asked;
  EXPECT_NE(asked.find("--filename=Frame@2x.png"), std::string::npos) << asked;
  EXPECT_NE(asked.find("--file-filter=File | *.png"), std::string::npos) << asked;
  const auto [png_info, png_status] = run_tool("pngcheck -v '" + png.string() + "'");
  EXPECT_EQ(png_status, 0) << png_info;
  EXPECT_NE(png_info.find("400 x 200"), std::string::npos) << png_info;
  EXPECT_FALSE(dialog_open());

  // Again, as a PDF with a 3 mm bleed and crop marks.
  input(R"({"key":"E","ctrl":true,"shift":true})");
  type_into(wait_for("button", "0 mm"), "3mm");
  click(wait_for("button", "Crop marks").centre());
  const fs::path pdf = scratch_.path / "frame.pdf";
  answer_with(pdf);
  click(wait_for("button", "PDF").centre());
  ASSERT_TRUE(written(pdf)) << editor_->log();
  EXPECT_NE(dialog_args().find("--filename=Frame.pdf"), std::string::npos) << dialog_args();
  const auto [check, check_status] = run_tool("qpdf --check '" + pdf.string() + "'");
  EXPECT_EQ(check_status, 0) << check;
  const auto [info, info_status] = run_tool("pdfinfo -box '" + pdf.string() + "'");
  ASSERT_EQ(info_status, 0) << info;
  const std::vector<double> trim = pdf_box(info, "TrimBox"), bleed = pdf_box(info, "BleedBox");
  ASSERT_EQ(trim.size(), 4u) << info;
  ASSERT_EQ(bleed.size(), 4u) << info;
  for (int i : {0, 1}) EXPECT_NEAR(trim[i] - bleed[i], 8.5, 0.01) << info;
  for (int i : {2, 3}) EXPECT_NEAR(bleed[i] - trim[i], 8.5, 0.01) << info;
}

// The whole file as ".fig": the dialog's row chosen by a click at its place
// in the accessibility tree writes, through the save dialog, an archive the
// zip tools accept, and the notice names the file.
TEST_F(ExportWindowTest, TheWholeFileRowWritesAFigArchive) {
  exec("file.new");
  exec("file.rename", R"({"name":"Plan"})");
  make("frame", 40, 40, 200, 100, R"(,"name":"Frame")");
  input(R"({"key":"E","ctrl":true,"shift":true})");
  ASSERT_TRUE(wait_text([&] { return std::string(dialog_open() ? "open" : "closed"); }, "open") == "open");

  const fs::path fig = scratch_.path / "plan.fig";
  answer_with(fig);
  click(wait_for("button", ".fig (experimental)").centre());
  ASSERT_TRUE(written(fig)) << editor_->log();
  EXPECT_NE(dialog_args().find("--filename=Plan.fig"), std::string::npos) << dialog_args();
  const auto [test, test_status] = run_tool("unzip -t '" + fig.string() + "'");
  EXPECT_EQ(test_status, 0) << test;
  EXPECT_NE(test.find("canvas.fig"), std::string::npos) << test;
  EXPECT_NE(test.find("meta.json"), std::string::npos) << test;
  EXPECT_FALSE(dialog_open());
}

TEST_F(ExportWindowTest, TheDesignTabAddsASettingPreviewsAndExportsIt) {
  exec("file.new");
  const std::string frame = make("frame", 40, 40, 200, 100, R"(,"name":"Frame")");
  select({frame});

  click(scrolled_to("Add export setting").centre());
  EXPECT_EQ(wait_text([&] { return std::to_string(exports(frame).size()); }, "1"), "1");
  type_into(wait_for("button", "Export size"), "2x");
  click(combo_showing("PNG"));
  click(wait_for("menuItem", "SVG").centre());
  const auto first = [&](std::string_view key) {
    const std::vector<json::Value> list = exports(frame);
    return list.empty() ? std::string() : json::to_string(member(list[0], key));
  };
  EXPECT_EQ(wait_text([&] { return first("format"); }, R"("svg")"), R"("svg")");
  EXPECT_EQ(first("size"), R"({"by":"scale","value":2.0})");

  click(scrolled_to("Preview").centre());
  EXPECT_EQ(wait_text([&] { return json::to_string(member(editor_->result("ui.inspect"), "exportPreview")); }, "true"),
            "true");

  const fs::path svg = scratch_.path / "frame.svg";
  answer_with(svg);
  click(scrolled_to("Export Frame").centre());
  ASSERT_TRUE(written(svg)) << editor_->log();
  // A vector file takes no scale suffix.
  EXPECT_NE(dialog_args().find("--filename=Frame.svg"), std::string::npos) << dialog_args();
  const auto [render, render_status] =
      run_tool("rsvg-convert -o '" + (scratch_.path / "svg.png").string() + "' '" + svg.string() + "'");
  EXPECT_EQ(render_status, 0) << render;
  const auto [png_info, png_status] = run_tool("pngcheck -v '" + (scratch_.path / "svg.png").string() + "'");
  EXPECT_EQ(png_status, 0) << png_info;
}

// Two layers with different export settings offer to replace them; the
// "+" gives both the one default setting. Two planned files ask for a
// folder rather than a file name, and with nothing selected the page is
// exported into one PNG under the page's name.
TEST_F(ExportWindowTest, MixedSettingsAreReplacedAndLayersAndThePageExport) {
  exec("file.new");
  const std::string a = make("frame", 40, 40, 200, 100, R"(,"name":"Left")");
  const std::string b = make("frame", 300, 40, 100, 50, R"(,"name":"Right")");
  exec("node.set", R"({"ids":[)" + a + R"(],"props":{"exports":[{"size":{"by":"scale","value":2},"format":"jpg"}]}})");
  select({a, b});

  click(scrolled_to("Replace mixed export settings").centre());
  for (const std::string& id : {a, b}) {
    EXPECT_EQ(wait_text([&] { return std::to_string(exports(id).size()); }, "1"), "1") << id;
    const std::vector<json::Value> list = exports(id);
    if (list.size() != 1) continue;
    EXPECT_EQ(json::to_string(member(list[0], "format")), R"("png")") << id;
    EXPECT_EQ(json::to_string(member(list[0], "size")), R"({"by":"scale","value":1.0})") << id;
  }

  const fs::path folder = scratch_.path / "layers";
  fs::create_directories(folder);
  answer_with(folder);
  click(scrolled_to("Export 2 layers").centre());
  ASSERT_TRUE(written(folder / "Right.png")) << editor_->log();
  ASSERT_TRUE(written(folder / "Left.png")) << editor_->log();
  EXPECT_NE(dialog_args().find("--directory"), std::string::npos) << dialog_args();
  expect_notice("Exported 2 files");

  // The page's settings replace the layers' once the selection is gone;
  // the panel settles its scroll in the frames after that.
  select({});
  wait_for("heading", "Color profile");
  frames(3);
  const fs::path page = scratch_.path / "page.png";
  answer_with(page);
  click(scrolled_to("Export page as PNG").centre());
  ASSERT_TRUE(written(page)) << editor_->log();
  EXPECT_NE(dialog_args().find("--filename=Page 1.png"), std::string::npos) << dialog_args();
  const auto [info, status_code] = run_tool("pngcheck -v '" + page.string() + "'");
  EXPECT_EQ(status_code, 0) << info;
  // Both frames in one picture: from x 40 to 400 and y 40 to 140.
  EXPECT_NE(info.find("360 x 100"), std::string::npos) << info;
}

// The size field's presets menu and the setting's options popup, used by
// the mouse: "512w" from the presets sets a width, and for an SVG setting
// the popup's "Outline text" row turns text outlining off.
TEST_F(ExportWindowTest, ThePresetsMenuAndTheSvgOptionsEditTheSetting) {
  exec("file.new");
  const std::string frame = make("frame", 40, 40, 200, 100, R"(,"name":"Frame")");
  select({frame});
  click(scrolled_to("Add export setting").centre());
  const auto first = [&](std::string_view key) {
    const std::vector<json::Value> list = exports(frame);
    return list.empty() ? std::string() : json::to_string(member(list[0], key));
  };
  EXPECT_EQ(wait_text([&] { return first("format"); }, R"("png")"), R"("png")");

  click(scrolled_to("Presets").centre());
  click(wait_for("menuItem", "512w").centre());
  EXPECT_EQ(wait_text([&] { return first("size"); }, R"({"by":"width","value":512.0})"),
            R"({"by":"width","value":512.0})");

  click(combo_showing("PNG"));
  click(wait_for("menuItem", "SVG").centre());
  EXPECT_EQ(wait_text([&] { return first("format"); }, R"("svg")"), R"("svg")");
  EXPECT_EQ(first("svgOutlineText"), "null") << "at its default, outlined";
  click(scrolled_to("Export settings").centre());
  click(wait_for("button", "Outline text").centre());
  EXPECT_EQ(wait_text([&] { return first("svgOutlineText"); }, "false"), "false");
}

TEST_F(ExportWindowTest, TheZoomAndBooleanMenusMarkWhatIsInEffect) {
  exec("file.new");
  const std::string a = make("rectangle", 40, 40, 100, 100);
  const std::string b = make("rectangle", 90, 90, 100, 100);

  click(wait_for("comboBox", "Zoom").centre());
  EXPECT_EQ(toggled("checkMenuItem", "Pixel preview 2x"), false);
  click(wait_for("checkMenuItem", "Pixel preview 2x").centre());
  click(wait_for("comboBox", "Zoom").centre());
  EXPECT_EQ(toggled("checkMenuItem", "Pixel preview 2x"), true);
  EXPECT_EQ(toggled("checkMenuItem", "Pixel preview 1x"), false);
  // The zoom button closes its menu again.
  click(wait_for("comboBox", "Zoom").centre());

  select({a, b});
  click(wait_for("button", "Boolean groups").centre());
  click(wait_for("menuItem", "Subtract").centre());
  const auto group_op = [&] {
    const json::Value selected = member(status(), "selection");
    if (!selected.is_array() || selected.as_array().size() != 1) return std::string();
    return prop_text(json::to_string(selected.as_array()[0]), "booleanOperation");
  };
  EXPECT_EQ(wait_text(group_op, R"("subtract")"), R"("subtract")");
  click(wait_for("button", "Boolean groups").centre());
  EXPECT_EQ(toggled("checkMenuItem", "Subtract"), true);
  EXPECT_EQ(toggled("checkMenuItem", "Union"), false);
  EXPECT_EQ(toggled("checkMenuItem", "Flatten"), false);
}

}  // namespace
}  // namespace sketvane::app
