/*
 * Exercises the codeConnect commands (set, export, import) through execute_command on engines
 * built from the shared component document. The helper run expects a command to succeed and
 * error_of expects it to fail; both report a wrong outcome without stopping the test. Links made
 * on one engine are exported to text or to a temporary file, and that file is imported into
 * another engine, so the tests cover the round trip as well as the size, count and path errors.
 * State passes between engines only through those files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/temp_dir_test_support.hpp"
#include "engine/cmd/component_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using base::testing::TempDir;

// Each case gets an engine of its own, so an edit made by one case can't change the result of the
// next. The emptiness check keeps a case table that yields nothing from passing as a success.
TEST(CodeConnectCommands, Table) {
  const auto cases = testing::load_command_cases("engine/code_connect.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, Engine::from_document(testing::component_document()));
}

// Both checks are non-fatal: arguments that don't parse are replaced by a default value and the
// command still runs, and a failed command also returns a default value. The caller's own
// comparison then fails too, with the id and arguments already printed here.
json::Value run(Engine& engine, std::string_view id, std::string_view args) {
  auto parsed = json::parse(args);
  EXPECT_TRUE(parsed.has_value()) << args;
  auto r = execute_command(engine, id, parsed.value_or(json::Value()));
  EXPECT_TRUE(r.has_value()) << id << " " << args << ": " << (r ? "" : r.error().to_string());
  return r.value_or(json::Value());
}

// An unexpected success returns an empty string, which matches none of the messages the callers
// compare with.
std::string error_of(Engine& engine, std::string_view id, const json::Value& args) {
  auto r = execute_command(engine, id, args);
  EXPECT_FALSE(r.has_value()) << id;
  return r ? std::string() : r.error().to_string();
}

// The three links differ in what they leave out: node 8 gives an import path and a template, node
// 17 just a language, node 13 nothing but its id. The export therefore also has to carry entries
// that weren't fully spelled out.
Engine connected_engine() {
  Engine engine = Engine::from_document(testing::component_document());
  run(engine, "codeConnect.set", R"({"id": 8, "importPath": "@ui/button", "template": "<Button t={Title} />"})");
  run(engine, "codeConnect.set", R"({"id": 17, "language": "swiftui"})");
  run(engine, "codeConnect.set", R"({"id": 13})");
  return engine;
}

// Without a path the export comes back in the result's `text`; a missing or non-string field
// becomes an empty string.
std::string export_text(Engine& engine) {
  const json::Value r = run(engine, "codeConnect.export", "{}");
  const json::Value* text = r.find("text");
  return text && text->is_string() ? std::string(text->as_string()) : std::string();
}

// A repository's file travels to another document with the same names:
// written twice it is the same bytes; read into a fresh copy it links every
// entry, so the fresh copy then writes the same file; an entry of a name two
// owners share links both.
TEST(CodeConnectCommands, FileTravelsByComponentName) {
  TempDir dir;
  Engine source = connected_engine();
  const std::string text = export_text(source);
  EXPECT_EQ(text, export_text(source));
  // Also rules out an empty text, with which the equality checks before and after this one would
  // hold without proving anything.
  ASSERT_TRUE(text.ends_with("}\n"));
  const std::string path = dir.at("sketvane.connect.json");
  // The path is pasted into the JSON text unescaped, so it must hold no quotes or backslashes.
  // Doubled braces are fmt's way to write a single one.
  EXPECT_EQ(json::to_string(run(source, "codeConnect.export", fmt::format(R"({{"path": "{}"}})", path))),
            fmt::format(R"({{"links":3,"path":"{}"}})", path));
  std::ifstream written(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), text);

  Engine fresh = Engine::from_document(testing::component_document());
  EXPECT_EQ(json::to_string(run(fresh, "codeConnect.import", fmt::format(R"({{"path": "{}"}})", path))),
            R"({"linked":3,"warnings":[]})");
  EXPECT_EQ(export_text(fresh), text);

  Engine shared = Engine::from_document(testing::component_document());
  // With a second component named Button, that one entry links twice: three entries give 3 + 1 = 4
  // links.
  run(shared, "node.create", R"({"type": "component", "name": "Button", "x": 900, "y": 900, "width": 10, "height": 10})");
  EXPECT_EQ(json::to_string(run(shared, "codeConnect.import", fmt::format(R"({{"path": "{}"}})", path))),
            R"({"linked":4,"warnings":[]})");
}

// Only the first 50 warnings are kept while every good entry still links;
// more than 5000 entries are refused before any is looked at.
TEST(CodeConnectCommands, ImportCountsEveryLinkAndCutsTheWarnings) {
  Engine engine = Engine::from_document(testing::component_document());
  json::Array links;
  for (int i = 0; i < 60; ++i)
    links.push_back(json::Value(json::Object{{"component", json::Value(fmt::format("Missing {}", i))},
                                             {"language", json::Value("react")},
                                             {"name", json::Value("M")},
                                             {"template", json::Value("<M />")}}));
  // The good entry comes last, as number 61, so it links only if the import keeps going after the
  // warnings are full.
  links.push_back(json::Value(json::Object{{"component", json::Value("Toggle")},
                                           {"language", json::Value("leptos")},
                                           {"name", json::Value("Toggle")},
                                           {"template", json::Value("<Toggle />")}}));
  auto r = execute_command(engine, "codeConnect.import",
                           json::Value(json::Object{{"json", json::Value(json::Object{{"links", json::Value(links)}})}}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(json::to_string(*r->find("linked")), "1");
  ASSERT_EQ(r->find("warnings")->as_array().size(), 50u);
  // Messages count entries from 1 while the names count from 0: the warning at index 49 is about
  // link 50, named "Missing 49".
  EXPECT_EQ(r->find("warnings")->as_array()[49].as_string(), "link 50: no component named \"Missing 49\"");

  json::Array many(5001, json::Value(json::Object{}));
  EXPECT_EQ(error_of(engine, "codeConnect.import",
                     json::Value(json::Object{{"json", json::Value(json::Object{{"links", json::Value(many)}})}})),
            "invalid parameters for `codeConnect.import`: at most 5000 links");
}

// A file above 4 MiB and a folder are refused on what was opened, before
// anything is parsed; a missing file names the system's reason; a file
// exactly at the limit is read.
TEST(CodeConnectCommands, ImportRefusesWhatIsNoSmallFile) {
  TempDir dir;
  Engine engine = Engine::from_document(testing::component_document());
  const auto import_error = [&](const std::string& path) {
    return error_of(engine, "codeConnect.import", json::Value(json::Object{{"path", json::Value(path)}}));
  };
  const std::string big = dir.at("big.json");
  std::string padded = R"({"links": []})";
  // One byte over 4 * 1024 * 1024 = 4194304. The padding is spaces, which JSON allows after the
  // value, so the size alone can be the reason for the refusal.
  padded.resize(4194305, ' ');
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // the import opens it.
  std::ofstream(big, std::ios::binary) << padded;
  EXPECT_EQ(import_error(big), fmt::format("{}: not a file of at most 4194304 bytes", big));
  EXPECT_EQ(import_error(dir.path().string()), fmt::format("{}: not a file of at most 4194304 bytes", dir.path().string()));
  EXPECT_EQ(import_error(dir.at("none.json")), fmt::format("{}: No such file or directory", dir.at("none.json")));
  // Dropping one space gives exactly 4194304 bytes, the largest size accepted.
  padded.pop_back();
  std::ofstream(big, std::ios::binary | std::ios::trunc) << padded;
  EXPECT_EQ(json::to_string(run(engine, "codeConnect.import", fmt::format(R"({{"path": "{}"}})", big))),
            R"({"linked":0,"warnings":[]})");
  // The text is 11 characters long and ends inside the list, hence column 11 in the message.
  const std::string broken = dir.at("broken.json");
  std::ofstream(broken, std::ios::binary) << "{\"links\": [";
  EXPECT_EQ(import_error(broken), "invalid parameters for `codeConnect.import`: not JSON: EOF while parsing a list at line 1 column 11");
}

// A write that fails reports the path asked for and leaves no file.
TEST(CodeConnectCommands, ExportIntoAMissingFolderNamesThePath) {
  TempDir dir;
  Engine engine = connected_engine();
  const std::string missing = dir.at("no/such/folder/sketvane.connect.json");
  const std::string error =
      error_of(engine, "codeConnect.export", json::Value(json::Object{{"path", json::Value(missing)}}));
  // Only the start is compared: the path as it was given, then a colon. The reason that follows is
  // left open.
  EXPECT_TRUE(error.starts_with(missing + ": ")) << error;
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace sketvane::engine
