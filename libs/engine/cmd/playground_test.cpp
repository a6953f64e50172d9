/*
 * Drives the component.playground command, and the playground_preview function on its own, against
 * a shared component document. The command tests go through execute_command or the command-case
 * runner and look at the JSON answer or the error text, while the last test passes a document
 * straight to the preview and needs no engine. Image checks read the written file back and take
 * its width from the PNG header. The test for side effects keeps one engine through a series of
 * calls and compares its state with a snapshot taken before them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "base/temp_dir_test_support.hpp"
#include "engine/cmd/component_test_fixture.hpp"
#include "engine/codegen/playground.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/export/layer_picture.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using base::testing::TempDir;

TEST(PlaygroundCommand, Table) {
  const auto cases = testing::load_command_cases("engine/playground.cases");
  // With no cases loaded the loop would run nothing and the test would still pass, so an empty
  // table fails here.
  ASSERT_FALSE(cases.empty());
  // Each case gets a newly built engine, so nothing one case changes can reach the next.
  for (const auto& c : cases) testing::run_command_case(c, Engine::from_document(testing::component_document()));
}

TEST(PlaygroundCommand, WithoutDocument) {
  testing::CommandCase c;
  c.id = "component.playground";
  c.args = json::Value(json::Object{{"id", json::Value(8)}});
  // This engine is built without a document, so the case expects an error text.
  c.error = "no open document";
  testing::run_command_case(c, Engine());
}

// Every language name comes back in its lower-case key, leptos included.
TEST(PlaygroundCommand, AnswersInTheLanguageParsed) {
  // The pairs cover letter case and aliases: jsx comes back as react and HTML + CSS as html, so an
  // answer that merely echoed the input would fail.
  const std::pair<const char*, const char*> rows[] = {
      {"LEPTOS", "leptos"}, {"jsx", "react"}, {"SwiftUI", "swiftui"}, {"compose", "compose"}, {"HTML + CSS", "html"}};
  for (const auto& [given, key] : rows) {
    Engine engine = Engine::from_document(testing::component_document());
    auto r = execute_command(engine, "component.playground",
                             json::Value(json::Object{{"id", json::Value(12)}, {"language", json::Value(given)}}));
    // The streamed text is evaluated only when the assertion fails, so r.error() isn't touched on
    // a result that holds a value.
    ASSERT_TRUE(r.has_value()) << given << ": " << r.error().to_string();
    EXPECT_EQ(r->find("language")->as_string(), key) << given;
    EXPECT_FALSE(r->find("code")->as_string().empty()) << given;
  }
}

// A PNG has 8 signature bytes, then the first chunk's length and type at 4 bytes each, so the
// width is at offset 16 and the height at 20, both big-endian. The bytes 00 00 00 C8 at 16 give
// 200. Input under 24 bytes gives 0 by 0 and is never indexed.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::vector<std::uint8_t>& png) {
  const auto be32 = [&](std::size_t at) {
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 |
           std::uint32_t{png[at + 3]};
  };
  return png.size() >= 24 ? std::pair{be32(16), be32(20)} : std::pair{0u, 0u};
}

// A file that can't be opened gives an empty vector, which png_size turns into a width of 0, so a
// missing picture shows up as a failed comparison.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The PNG is the placed instance alone, at the scale clamped to 0.01 … 16
// (2 without one), and looks like the component itself drawn by the
// export renderer; the user's document, selection and undo history are the
// very same afterwards, whatever was asked.
TEST(PlaygroundCommand, WritesThePreviewAndChangesNothing) {
  TempDir dir;
  Engine engine = Engine::from_document(testing::component_document());
  ASSERT_TRUE(execute_command(engine, "select.set", json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(2)})}})));
  // The snapshot is taken after select.set, so that call's own effects aren't counted against the
  // playground.
  const DocHandle before = engine.active_tab()->document;
  const std::size_t undo_before = engine.active_tab()->undo.size();
  const struct {
    json::Value scale;
    std::uint32_t width;
  } rows[] = {{json::Value(), 200}, {json::Value(100), 1600}, {json::Value(0), 1}, {json::Value("3"), 300}};
  for (const auto& row : rows) {
    const std::string path = dir.at("toggle.png");
    json::Object args{{"id", json::Value(13)}, {"path", json::Value(path)}};
    // A null row leaves the key out altogether, which is how the default scale gets tested.
    if (!row.scale.is_null()) args.insert("scale", row.scale);
    auto r = execute_command(engine, "component.playground", json::Value(std::move(args)));
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_EQ(r->find("path")->as_string(), path);
    EXPECT_EQ(png_size(read_bytes(path)).first, row.width) << json::to_string(row.scale);
  }
  EXPECT_TRUE(engine.active_tab()->document.same_record(before));
  EXPECT_EQ(engine.active_tab()->undo.size(), undo_before);
  EXPECT_EQ(engine.active_tab()->selection, std::vector<NodeId>{2});

  PixelBudget budget;
  // The reference is drawn from the earlier document at scale 2, the same as the default of the
  // call below; at another scale the bytes couldn't match.
  auto component = layer_png(*before, 13, 2, budget, "test");
  ASSERT_TRUE(component.has_value() && component->has_value());
  auto r = execute_command(engine, "component.playground",
                           json::Value(json::Object{{"id", json::Value(13)}, {"path", json::Value(dir.at("a.png"))}}));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(read_bytes(dir.at("a.png")), (*component)->png);

  auto no_file = execute_command(engine, "component.playground", json::Value(json::Object{{"id", json::Value(13)}}));
  ASSERT_TRUE(no_file.has_value());
  // Without a path the command still succeeds, and its answer has no path key at all.
  EXPECT_EQ(no_file->find("path"), nullptr);
  // The folder none is never created in the temporary directory, so the write fails and the error
  // has to start with the path.
  auto unwritable = execute_command(
      engine, "component.playground",
      json::Value(json::Object{{"id", json::Value(13)}, {"path", json::Value(dir.at("none/a.png"))}}));
  ASSERT_FALSE(unwritable.has_value());
  EXPECT_TRUE(unwritable.error().to_string().starts_with(dir.at("none/a.png") + ": ")) << unwritable.error().to_string();
}

// The preview core on its own: the copy holds a new instance with the
// values; the document it was given is left as it was.
TEST(PlaygroundPreview, PlacesAnInstanceOnACopy) {
  const doc::Document document = testing::component_document();
  auto preview = playground_preview(document, 19, json::Value(json::Object{{"Label", json::Value("Tried")}}));
  ASSERT_TRUE(preview.has_value()) << preview.error().to_string();
  // The instance's id must be unknown to the original document; finding it there would mean the
  // preview had edited its input.
  EXPECT_EQ(document.node(preview->instance), nullptr);
  const doc::Node* placed = preview->document.node(preview->instance);
  ASSERT_NE(placed, nullptr);
  const auto* instance = placed->as<doc::NodeKind::Instance>();
  ASSERT_NE(instance, nullptr);
  // The preview was asked for node 19, yet the instance refers to component 13: the id passed in
  // need not be the one the instance points to.
  EXPECT_EQ(instance->component, 13u);
  EXPECT_EQ(json::to_string(instance->props.at("Label")), "\"Tried\"");
  EXPECT_GE(placed->transform.e, 1000000);
}

}  // namespace
}  // namespace sketvane::engine
