// A .fig file opened in the editor as people open files: File ▸ Open
// through the (stand-in) file dialog. The layers panel then lists the
// imported pages with their text, and the file's variables, shared styles,
// instances with their property values and overrides, and interactions are
// the editor's to use.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/archive.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "format/rest/rest_fixture_test_support.hpp"
#include "format/rest/rest_import.hpp"
#include "sketvane/panel_window_test_support.hpp"
#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class FigImportWindowTest : public PanelWindowTest {
 protected:
  // The dialog program answers with the text of "dialog-answer".
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    start_with_dialog_answer_file();
  }
};

// The REST fixture's document written as a .fig file by the program's own
// writer; empty when it could not be made.
std::vector<std::uint8_t> fixture_fig() {
  const std::string text = format::testing::rest_fixture_file();
  auto rest = format::import_rest_file(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), nullptr, {});
  if (!rest || !*rest) return {};
  auto fig = format::export_fig((*rest)->document, std::nullopt);
  return fig ? std::move(fig->bytes) : std::vector<std::uint8_t>{};
}

void write_bytes(const fs::path& file, std::span<const std::uint8_t> bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(FigImportWindowTest, FileOpenShowsThePagesAndTheirText) {
  const std::vector<std::uint8_t> fig = fixture_fig();
  ASSERT_FALSE(fig.empty());
  const fs::path file = scratch_.path / "design.fig";
  write_bytes(file, fig);
  std::ofstream(scratch_.path / "dialog-answer") << file.string() << "\n";
  editor().result("ui.menu.invoke", R"({"id":"file.open"})");
  (void)wait_for("listItem", "Design");
  EXPECT_TRUE(find("listItem", "Notes")) << json::to_string(a11y());
  EXPECT_FALSE(find("listItem", "Page 1")) << "the starting page is gone";
  EXPECT_EQ(json::to_string(member(status(), "document")), R"("Fixture")");
  // The title in the frame Screen keeps its text.
  (void)wait_for("treeItem", "Screen");
  bool found = false;
  for (const json::Value& p : exec("page.list").as_array()) {
    if (!member(p, "current").as_bool()) continue;
    const json::Value page = exec("node.get", R"({"id":)" + std::to_string(member(p, "id").as_u64()) + R"(,"depth":1})");
    for (const json::Value& frame : member(page, "children").as_array()) {
      const json::Value inside = exec("node.get", R"({"id":)" + std::to_string(member(frame, "id").as_u64()) + R"(,"depth":1})");
      if (const json::Value* kids = inside.find("children"))
        for (const json::Value& layer : kids->as_array())
          if (member(layer, "name").if_string() == std::optional<std::string_view>("Title"))
            found = member(layer, "characters").if_string() == std::optional<std::string_view>("Hello world\nSecond line");
    }
  }
  EXPECT_TRUE(found) << "the title's characters";
}

TEST_F(FigImportWindowTest, TheReopenedFilesVariablesAndPaintStyleAreShown) {
  // A paint style on a rectangle and a collection of two modes, exported
  // as .fig by the program itself.
  exec("file.new");
  const json::Value made = exec("node.create", R"({"type":"rectangle","name":"Swatch","width":100,"height":40})");
  const std::string swatch = std::to_string(member(made, "id").as_u64());
  exec("fill.set", R"({"ids":[)" + swatch + R"(],"color":"#3366FF"})");
  exec("style.create", R"({"type":"paint","name":"Brand","from":)" + swatch + "}");
  exec("variable.createCollection", R"({"name":"Theme","modes":["Light","Dark"]})");
  exec("variable.create", R"({"collection":"Theme","name":"gap","type":"number","values":{"Light":8,"Dark":16}})");
  const fs::path file = scratch_.path / "theme.fig";
  const json::Value exported = exec("file.export", R"({"path":")" + file.string() + R"("})");
  ASSERT_TRUE(fs::exists(file)) << json::to_string(exported);
  // File ▸ Open is the test above; here the file opens by its command.
  const json::Value opened = exec("file.open", R"({"path":")" + file.string() + R"("})");
  EXPECT_EQ(json::to_string(member(opened, "index")), "1") << json::to_string(opened);
  (void)wait_for("treeItem", "Swatch");

  // The Design tab of the reopened rectangle names its paint style.
  std::string page_id;
  for (const json::Value& p : exec("page.list").as_array())
    if (member(p, "current").as_bool()) page_id = std::to_string(member(p, "id").as_u64());
  const json::Value page = exec("node.get", R"({"id":)" + page_id + R"(,"depth":1})");
  std::string reopened;
  for (const json::Value& child : member(page, "children").as_array())
    if (member(child, "name").if_string() == std::optional<std::string_view>("Swatch"))
      reopened = std::to_string(member(child, "id").as_u64());
  ASSERT_FALSE(reopened.empty()) << json::to_string(page);
  exec("select.set", R"({"ids":[)" + reopened + "]}");
  (void)wait_for("button", "Brand");

  // The variables window lists the collection's two modes.
  editor().result("ui.set", R"({"variables":"Theme"})");
  (void)wait_for("listItem", "gap");
  // The mode columns' headers, in the collection's order.
  const Widget light = wait_for("button", "Light");
  const Widget dark = wait_for("button", "Dark");
  EXPECT_LT(light.bounds[0], dark.bounds[0]);
}

// A small design system made by command, exported as .fig by the program
// itself and opened again: the reopened instance shows its property values
// in the Design tab's component section, its label shows its own fill as
// an override, and the frames keep their interactions.
TEST_F(FigImportWindowTest, TheReopenedInstanceShowsItsValuesOverridesAndInteractions) {
  exec("file.new");
  const auto id_of = [&](const json::Value& made) { return std::to_string(member(made, "id").as_u64()); };
  const std::string screen = id_of(exec("node.create", R"({"type":"frame","name":"Screen","x":0,"y":0,"width":360,"height":200})"));
  const std::string button = id_of(exec("node.create", R"({"type":"frame","name":"Button","x":400,"y":0,"width":120,"height":40})"));
  const std::string label =
      id_of(exec("node.create", R"({"type":"text","name":"Label","text":"Go","x":10,"y":10,"parent":)" + button + "}"));
  const std::string badge = id_of(
      exec("node.create", R"({"type":"ellipse","name":"Badge","x":96,"y":12,"width":16,"height":16,"parent":)" + button + "}"));
  exec("component.create", R"({"ids":[)" + button + "]}");
  exec("component.addProperty", R"({"id":)" + button + R"(,"name":"Label","type":"text","default":"Go"})");
  exec("component.bindProperty", R"({"layer":)" + label + R"(,"property":"Label"})");
  exec("component.addProperty", R"({"id":)" + button + R"(,"name":"Icon","type":"boolean","default":true})");
  exec("component.bindProperty", R"({"layer":)" + badge + R"(,"property":"Icon"})");
  const std::string instance =
      id_of(exec("instance.create", R"({"component":)" + button + R"(,"parent":)" + screen + R"(,"x":20,"y":20})"));
  exec("instance.setProperties", R"({"ids":[)" + instance + R"(],"properties":{"Label":"Buy","Icon":false}})");
  const json::Value copies = member(exec("node.get", R"({"id":)" + instance + R"(,"depth":1})"), "children");
  exec("fill.set", R"({"ids":[)" + std::to_string(member(copies.as_array()[0], "id").as_u64()) + R"(],"color":"#FFFFFF"})");
  const std::string next = id_of(exec("node.create", R"({"type":"frame","name":"Next","x":0,"y":300,"width":360,"height":200})"));
  exec("proto.interaction.add", R"({"id":)" + instance + R"(,"dest":)" + next + R"(,"transition":{"type":"slideIn","direction":"left"}})");
  const fs::path file = scratch_.path / "system.fig";
  const json::Value exported = exec("file.export", R"({"path":")" + file.string() + R"("})");
  ASSERT_TRUE(fs::exists(file)) << json::to_string(exported);
  const json::Value opened = exec("file.open", R"({"path":")" + file.string() + R"("})");
  EXPECT_EQ(json::to_string(member(opened, "warnings")), "[]") << json::to_string(opened);

  // The reopened layers, found by name under the current page.
  std::map<std::string, json::Value> by_name;
  for (const json::Value& p : exec("page.list").as_array()) {
    if (!member(p, "current").as_bool()) continue;
    std::vector<std::uint64_t> todo{member(p, "id").as_u64()};
    while (!todo.empty()) {
      const json::Value n = exec("node.get", R"({"id":)" + std::to_string(todo.back()) + R"(,"depth":1})");
      todo.pop_back();
      if (const json::Value* kids = n.find("children"))
        for (const json::Value& k : kids->as_array()) {
          const std::string key = std::string(member(k, "type").as_string()) + " " + std::string(member(k, "name").as_string());
          by_name.emplace(key, k);
          todo.push_back(member(k, "id").as_u64());
        }
    }
  }
  ASSERT_TRUE(by_name.contains("INSTANCE Button")) << "the reopened instance";
  const std::string reopened = std::to_string(member(by_name["INSTANCE Button"], "id").as_u64());
  EXPECT_EQ(json::to_string(member(by_name["INSTANCE Button"], "interactions")).find("slideIn") != std::string::npos, true)
      << json::to_string(by_name["INSTANCE Button"]);

  // The Design tab's component section shows the instance's values.
  select({reopened});
  const Widget icon = wait_for("button", "Icon");
  EXPECT_EQ(json::to_string(member(icon.node, "toggled")), "false") << json::to_string(icon.node);
  bool shows_buy = false;
  for (int i = 0; i < kPanelFrames && !shows_buy; ++i) {
    const json::Value nodes = a11y();
    for (const json::Value& n : nodes.as_array())
      if (n.find("label") && member(n, "label").if_string() == std::optional<std::string_view>("Label") &&
          n.find("value") && member(n, "value").if_string() == std::optional<std::string_view>("Buy"))
        shows_buy = true;
  }
  EXPECT_TRUE(shows_buy) << "the Label property's value";

  // The label inside the instance lists its fill, and nothing else, as an
  // override.
  const json::Value inside = exec("node.get", R"({"id":)" + reopened + R"(,"depth":1})");
  const std::string copy = std::to_string(member(member(inside, "children").as_array()[0], "id").as_u64());
  EXPECT_EQ(member(member(inside, "children").as_array()[0], "characters").if_string(), std::optional<std::string_view>("Buy"));
  select({copy});
  (void)wait_for("heading", "Overrides");
  EXPECT_EQ(json::to_string(member(exec("node.get", R"({"id":)" + copy + "}"), "overrides")), R"(["fills"])");
  EXPECT_EQ(find_all("button", "Reset this override").size(), 1u);
}

// Ctrl+O and the file the dialog answers with, as a designer opens a .fig
// file: a damaged one leaves the open file as it was, and the notice says
// what is wrong with it, in the words of the importer's error; a sound one
// then opens beside it.
class FigOpenByKeysTest : public RealInputWindowTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    start_with_dialog_answer_file();
    if (HasFatalFailure()) return;
    hand_ = std::make_unique<RealInput>(xvfb_.display(), editor_->pid());
    ASSERT_TRUE(hand_->problem().empty()) << hand_->problem();
  }
  void open_by_keys(const fs::path& file) {
    std::ofstream(scratch_.path / "dialog-answer") << file.string() << "\n";
    hand().move({700, 450});
    hand().key("o", {.ctrl = true});
  }
};

TEST_F(FigOpenByKeysTest, ADamagedFileSaysWhatIsWrongAndASoundOneOpens) {
  const std::vector<std::uint8_t> fig = fixture_fig();
  ASSERT_FALSE(fig.empty());
  // The sound file's canvas under a name that differs only in case.
  auto archive = format::ArchiveReader::open(fig);
  ASSERT_TRUE(archive.has_value());
  auto canvas = archive->read_entry("canvas.fig", std::uint64_t{1} << 30);
  ASSERT_TRUE(canvas.has_value());
  format::ArchiveWriter writer;
  ASSERT_TRUE(writer.add_entry("Canvas.fig", *canvas, format::Compression::Deflate).has_value());
  auto misnamed = writer.finish();
  ASSERT_TRUE(misnamed.has_value());
  const std::vector<std::uint8_t> header{'f', 'i', 'g', '-', 'k', 'i', 'w', 'i', 15, 0, 0, 0};
  std::vector<std::uint8_t> past_the_end = header;
  past_the_end.insert(past_the_end.end(), {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3});
  const struct {
    std::string file;
    std::vector<std::uint8_t> bytes;
    std::string notice;
  } damaged[] = {
      {"header-only.fig", header,
       "not a valid tallowbay UI file: .fig file: canvas.fig needs a schema and a message chunk"},
      {"past-the-end.fig", past_the_end, "not a valid tallowbay UI file: .fig file: truncated chunk"},
      {"misnamed.fig", *misnamed, "not a valid tallowbay UI file: canvas.fig: specified file not found in archive"},
  };

  exec("file.new");
  exec("file.rename", R"({"name":"Current"})");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  ASSERT_EQ(open_file_count(editor()), 1u);
  for (const auto& c : damaged) {
    write_bytes(scratch_.path / c.file, c.bytes);
    open_by_keys(scratch_.path / c.file);
    expect_notice(c.notice);
    EXPECT_EQ(open_file_count(editor()), 1u) << c.file;
    EXPECT_EQ(json::to_string(member(status(), "document")), R"("Current")") << c.file;
  }

  write_bytes(scratch_.path / "design.fig", fig);
  open_by_keys(scratch_.path / "design.fig");
  (void)wait_for("listItem", "Design");
  EXPECT_EQ(open_file_count(editor()), 2u);
  EXPECT_EQ(json::to_string(member(status(), "document")), R"("Fixture")");
}

}  // namespace
}  // namespace sketvane::app
