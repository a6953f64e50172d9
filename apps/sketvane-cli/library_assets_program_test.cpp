// Library assets through the real program: a file adds a published library
// file, places one of its components, applies one of its styles and
// binds one of its variables, saves, and the saved file holds the
// instance, its linked main on the hidden store page, the linked style and
// variable and their records.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "cli_test_program.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "format/container.hpp"

namespace sketvane::cli {
namespace {

namespace json = base::json;
using doc::NodeId;

class LibraryAssetsProgram : public testing::ScratchTest {
 protected:
  void write(std::string_view name, const doc::Document& d) {
    auto bytes = format::write_document_file(d, std::nullopt, {}, {});
    ASSERT_TRUE(bytes.has_value()) << bytes.error().text();
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  }
  void write_text(std::string_view name, std::string_view text) { std::ofstream(path(name)) << text; }

  doc::Document reopen(std::string_view name) {
    const std::string text = testing::read_file(path(name));
    auto opened = format::read_document_file(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_TRUE(opened.has_value()) << name;
    return opened ? std::move(opened->document) : doc::Document("unreadable");
  }

  // The result of each step a run printed, failing on a step that failed.
  std::vector<json::Value> results(const testing::ProgramRun& ran) {
    std::vector<json::Value> out;
    for (const std::string& line : testing::lines_of(ran.out)) {
      auto v = json::parse(line);
      EXPECT_TRUE(v.has_value()) << line;
      if (!v) continue;
      EXPECT_TRUE(v->find("ok") && v->find("ok")->as_bool()) << line;
      const json::Value* r = v->find("result");
      out.push_back(r ? *r : json::Value());
    }
    return out;
  }

  // Enables "kit.sketvane" in "app.sketvane" and runs the one step, which
  // must fail with the refusal in the program's single error line and no
  // raw escape character.
  void expect_refusal(const std::string& step, const std::string& refusal) {
    write_text("ask.jsonl",
               "{\"command\":\"library.add\",\"params\":{\"path\":\"kit.sketvane\"}}\n"
               "{\"command\":" +
                   step + "}\n");
    const testing::ProgramRun ran = run({"run", "ask.jsonl", "--in", "app.sketvane"});
    EXPECT_NE(ran.status, 0) << step;
    EXPECT_NE(ran.err.find(refusal), std::string::npos) << step << "\n" << ran.err;
    EXPECT_EQ(ran.err.find('\x1b'), std::string::npos) << step;
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << step << "\n" << ran.err;
  }
};

// The library file "Kit": page 1 with the component "Button" (id 2, with
// a rectangle 3), the paint style "Brand fill" and the collection "Theme"
// with the colour variable "Accent", all published in its library.
doc::Document library_file() {
  doc::Document d("Kit");
  const NodeId button =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Component), "Button", 0, 0, 120, 40).value();
  (void)doc::insert_new_node(d, button, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Body", 0, 0, 120, 40);
  doc::Style brand;
  brand.id = "S:1";
  brand.name = "Brand fill";
  brand.kind.value = doc::StyleKind::Paint{{doc::solid_paint(doc::Color{0, 0.4f, 1, 1})}};
  d.styles.mut().push_back(brand);
  d.variables.collections.mut().push_back(
      doc::Collection{"VariableCollectionId:1", "Theme", {{"1:0", "Light"}, {"1:1", "Dark"}}, std::nullopt});
  doc::Variable accent;
  accent.id = "VariableID:1";
  accent.name = "Accent";
  accent.collection = "VariableCollectionId:1";
  accent.values = {{"1:0", doc::VariableValue{doc::VariableValue::Color{doc::Color{1, 0.5f, 0, 1}}}},
                   {"1:1", doc::VariableValue{doc::VariableValue::Color{doc::Color{0.5f, 0.25f, 0, 1}}}}};
  d.variables.variables.push_back(accent);

  auto library = std::make_shared<doc::PublishedLibrary>();
  library->manifest.id = "0123456789abcdef";
  library->manifest.name = "Kit";
  library->manifest.version = 1;
  library->manifest.components = {{button, "Button", false, 1, true}};
  library->manifest.styles = {{"S:1", "Brand fill", "paint", 1, true}};
  library->manifest.collections = {{"VariableCollectionId:1", "Theme", 1, true}};
  library->manifest.variables = {{"VariableID:1", "Accent", "VariableCollectionId:1", "color", 1, true}};
  library->document = std::make_shared<const doc::Document>(d);
  d.published_library = library;
  return d;
}

TEST_F(LibraryAssetsProgram, PlaceApplyAndBindFromAnEnabledLibrary) {
  write("kit.sketvane", library_file());
  doc::Document app("App");
  const NodeId frame =
      doc::insert_new_node(app, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Screen", 0, 0, 400, 400).value();
  const NodeId rect =
      doc::insert_new_node(app, frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Card", 300, 300, 50, 50)
          .value();
  write("app.sketvane", app);

  write_text("use.jsonl", fmt::format(
      "{{\"command\":\"library.add\",\"params\":{{\"path\":\"kit.sketvane\"}}}}\n"
      "{{\"command\":\"library.place\",\"params\":{{\"library\":\"Kit\",\"component\":\"Button\",\"x\":100,\"y\":100}}}}\n"
      "{{\"command\":\"library.applyStyle\",\"params\":{{\"library\":\"Kit\",\"style\":\"Brand fill\",\"ids\":[{0}]}}}}\n"
      "{{\"command\":\"library.bindVariable\",\"params\":{{\"library\":\"Kit\",\"variable\":\"Accent\","
      "\"field\":\"strokes/0/color\",\"ids\":[{0}]}}}}\n",
      rect));
  const testing::ProgramRun used = run({"run", "use.jsonl", "--in", "app.sketvane", "--out", "used.sketvane"});
  ASSERT_EQ(used.status, 0) << used.out << used.err;
  std::vector<json::Value> steps = results(used);
  ASSERT_EQ(steps.size(), 4u) << used.out;
  steps.erase(steps.begin());
  const NodeId instance = steps[0].find("id")->as_u64();
  const NodeId main = steps[0].find("component")->as_u64();
  EXPECT_EQ(steps[0].find("parent")->as_u64(), frame);
  EXPECT_EQ(json::to_string(steps[1]), R"({"style":"0123456789abcdef:S:1"})");
  EXPECT_EQ(json::to_string(steps[2]), R"({"variable":"0123456789abcdef:VariableID:1"})");

  // What node.get reports of the saved file.
  write_text("get.jsonl", fmt::format("{{\"command\":\"node.get\",\"params\":{{\"id\":{}}}}}\n"
                                      "{{\"command\":\"node.get\",\"params\":{{\"id\":{}}}}}\n"
                                      "{{\"command\":\"node.get\",\"params\":{{\"id\":{}}}}}\n",
                                      instance, main, rect));
  const testing::ProgramRun got = run({"run", "get.jsonl", "--in", "used.sketvane"});
  ASSERT_EQ(got.status, 0) << got.out << got.err;
  const std::vector<json::Value> nodes = results(got);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].find("type")->as_string(), "INSTANCE");
  EXPECT_EQ(nodes[0].find("mainComponent")->as_u64(), main);
  EXPECT_EQ(nodes[0].find("mainComponentName")->as_string(), "Button");
  EXPECT_EQ(nodes[1].find("type")->as_string(), "COMPONENT");
  EXPECT_EQ(nodes[1].find("name")->as_string(), "Button");
  const std::string card = json::to_string(nodes[2]);
  EXPECT_NE(card.find("0123456789abcdef:S:1"), std::string::npos) << card;
  EXPECT_NE(card.find("0123456789abcdef:VariableID:1"), std::string::npos) << card;

  // The saved file holds the copies with their records; the main lies on
  // the hidden store page, which is no page of the file's list.
  const doc::Document saved = reopen("used.sketvane");
  ASSERT_TRUE(saved.libraries->store);
  EXPECT_EQ(saved.node(main)->parent, saved.libraries->store);
  EXPECT_EQ(saved.pages, std::vector<NodeId>{1});
  ASSERT_EQ(saved.libraries->components.size(), 1u);
  EXPECT_EQ(saved.libraries->components[0].root, main);
  EXPECT_EQ(saved.libraries->components[0].library, "0123456789abcdef");
  EXPECT_EQ(saved.libraries->styles,
            (std::vector<doc::ImportedRecord>{{"0123456789abcdef", "S:1", "0123456789abcdef:S:1", 1}}));
  EXPECT_EQ(saved.libraries->variables.size(), 1u);
  EXPECT_EQ(saved.libraries->collections.size(), 1u);
  EXPECT_EQ(saved.node(rect)->rare().styles.fill, "0123456789abcdef:S:1");
  EXPECT_EQ(saved.node(rect)->rare().bound.at("strokes/0/color"), "0123456789abcdef:VariableID:1");

  // A component the library does not publish is refused by name, and the
  // run stops there with the file unchanged.
  write_text("bad.jsonl", "{\"command\":\"library.place\",\"params\":{\"library\":\"Kit\",\"component\":\"Nope\"}}\n");
  const testing::ProgramRun bad = run({"run", "bad.jsonl", "--in", "used.sketvane"});
  EXPECT_NE(bad.status, 0);
  EXPECT_NE((bad.out + bad.err).find("\\\"Kit\\\" publishes no component \\\"Nope\\\""), std::string::npos)
      << bad.out << bad.err;
}

// What a script asks a library for comes back in the refusal quoted: a
// control character is written as its escape, never sent to the terminal
// the program's error line goes to, and a long text is cut short.
TEST_F(LibraryAssetsProgram, ARefusalQuotesTheNameItWasAsked) {
  write("kit.sketvane", library_file());
  write("app.sketvane", doc::Document("App"));
  // An escape sequence and a line break, as the script's JSON spells them:
  // the refusal writes them the same way.
  const std::string hostile = "\\u001b[2J\\nNope";
  const std::string& escaped = hostile;
  const std::string longer(300, 'A');
  const struct {
    std::string step;
    std::string refusal;
  } cases[] = {
      {R"("library.applyStyle","params":{"library":"Kit","style":")" + hostile + "\"}",
       "\"Kit\" publishes no style `" + escaped + "`"},
      {R"("library.importVariable","params":{"library":"Kit","variable":")" + hostile + "\"}",
       "\"Kit\" publishes no variable `" + escaped + "`"},
      {R"("library.setVariableMode","params":{"library":"Kit","collection":")" + hostile + R"(","mode":"Dark"})",
       "\"Kit\" publishes no variable collection `" + escaped + "`"},
      {R"("library.bindVariable","params":{"library":"Kit","variable":")" + longer + R"(","field":"opacity"})",
       "\"Kit\" publishes no variable `" + std::string(200, 'A') + "…`"},
      {R"("library.place","params":{"library":"Kit","component":")" + longer + "\"}",
       "\"Kit\" publishes no component \"" + std::string(199, 'A') + "…"},
  };
  for (const auto& c : cases) expect_refusal(c.step, c.refusal);
}

// A library's name comes from the file that published it: a refusal that
// names the library writes its control characters as escapes too.
TEST_F(LibraryAssetsProgram, ARefusalQuotesTheLibrarysName) {
  doc::Document kit = library_file();
  auto renamed = std::make_shared<doc::PublishedLibrary>(*kit.published_library);
  renamed->manifest.name = "Kit\x1b[2J\nX";
  kit.published_library = renamed;
  write("kit.sketvane", kit);
  write("app.sketvane", doc::Document("App"));
  const std::string quoted = "\"Kit\\u001b[2J\\nX\"";
  const struct {
    std::string step;
    std::string refusal;
  } cases[] = {
      {R"("library.usage","params":{"library":"0123456789abcdef"})",
       quoted + " is a library file, not a team library"},
      {R"("library.place","params":{"library":"0123456789abcdef","component":"Nope"})",
       quoted + " publishes no component \"Nope\""},
  };
  for (const auto& c : cases) expect_refusal(c.step, c.refusal);
}

}  // namespace
}  // namespace sketvane::cli
