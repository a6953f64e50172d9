// Every command that reads a file a user names reads at most its limit, and
// says which limit it met. The files here are sparse: one byte past a limit
// of gigabytes takes no disk space, and a reader that looked at the path
// rather than the opened file, or read before it checked, would take
// seconds and the memory of the whole size.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/bounded_read.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/files_test_support.hpp"
#include "engine/files/open_file.hpp"
#include "engine/support/command_helpers.hpp"
#include "format/container.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;
using testing::TempDir;
using testing::write_file;

// A file of `size` bytes that holds none on disk.
void sparse_file(const std::string& path, std::uint64_t size) {
  write_file(path, "");
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

std::string refused(const std::string& path, std::uint64_t limit, std::string_view what) {
  return fmt::format("{}: larger than {}, the most {} may have", path, base::byte_limit_text(limit), what);
}

std::string error_of(Engine& e, std::string_view id, const Value& args) {
  auto r = execute_command(e, id, args);
  if (r) return "succeeded: " + base::json::to_string(*r);
  return r.error().to_string();
}

TEST(FileLimits, EveryCommandThatReadsANamedFileStopsAtItsLimit) {
  TempDir dir;
  const std::string document = dir.at("big.sketvane");
  const std::string text = dir.at("big.json");
  const std::string svg = dir.at("big.svg");
  const std::string image = dir.at("big.png");
  const std::string variables = dir.at("vars.json");
  sparse_file(document, kDocumentFileLimit + 1);
  sparse_file(text, kDocumentFileLimit + 1);
  sparse_file(svg, kSvgFileLimit + 1);
  sparse_file(image, format::kImageLimit + 1);
  sparse_file(variables, kBesideFileLimit + 1);
  // JSON text is refused past its own, smaller limit on its size alone:
  // a file named as JSON whatever it holds, any other once its first bytes
  // look like JSON text.
  const std::string json_text = dir.at("big-text.json");
  write_file(json_text, " \n{\"document\": ");
  ASSERT_EQ(::truncate(json_text.c_str(), static_cast<off_t>(format::kDocumentLimit + 1)), 0);
  const std::string json_refused = fmt::format("{}: larger than {}, the most JSON document text may have", json_text,
                                               base::byte_limit_text(format::kDocumentLimit));
  const std::string json_inside = dir.at("big-text.sketvane");
  write_file(json_inside, " \n{\"document\": ");
  ASSERT_EQ(::truncate(json_inside.c_str(), static_cast<off_t>(format::kDocumentLimit + 1)), 0);
  const std::string json_inside_refused = fmt::format("{}: larger than {}, the most JSON document text may have",
                                                      json_inside, base::byte_limit_text(format::kDocumentLimit));
  const std::string json_named = refused(text, format::kDocumentLimit, "JSON document text");

  struct Case {
    std::string command;
    Value args;
    std::string error;
  };
  const auto path_args = [](const std::string& path) { return Value(Object{{"path", Value(path)}}); };
  const std::string image_cap =
      fmt::format("{}: the image is larger than {} bytes, the most one image may have", image, format::kImageLimit);
  const std::vector<Case> cases{
      {"file.open", path_args(document), refused(document, kDocumentFileLimit, "a document file")},
      {"file.open", path_args(text), json_named},
      {"file.open", path_args(svg), refused(svg, kSvgFileLimit, "an SVG file")},
      {"file.open", path_args(json_text), json_refused},
      {"file.import", path_args(json_text), json_refused},
      {"file.open", path_args(json_inside), json_inside_refused},
      {"file.import", path_args(json_inside), json_inside_refused},
      {"file.open", path_args(image), refused(image, format::kImageLimit, "an image")},
      // The variables are read before the document.
      {"file.open", Value(Object{{"path", Value(text)}, {"variables", Value(variables)}}),
       refused(variables, kBesideFileLimit, "a variables file")},
      {"file.import", path_args(document), refused(document, kDocumentFileLimit, "a document file")},
      {"file.import", path_args(svg), refused(svg, kSvgFileLimit, "an SVG file")},
      {"file.import", path_args(image), refused(image, format::kImageLimit, "an image")},
      {"file.import", Value(Object{{"path", Value(text)}, {"variables", Value(variables)}}),
       refused(variables, kBesideFileLimit, "a variables file")},
      {"variable.import", Value(Object{{"variables", Value(variables)}}),
       refused(variables, kBesideFileLimit, "a variables file")},
      {"image.place", path_args(image), image_cap},
      {"file.placeImage", path_args(image), image_cap},
      {"file.recover", path_args(document), refused(document, kDocumentFileLimit, "a recovery copy")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + base::json::to_string(c.args));
    Engine e;
    // The import commands and variable.import act on an open document.
    ASSERT_TRUE(execute_command(e, "file.new", Value(Object{})).has_value());
    EXPECT_EQ(error_of(e, c.command, c.args), c.error);
    EXPECT_EQ(e.tabs.size(), 1u);
  }
}

TEST(FileLimits, ANamedPipeOrADeviceIsNeverRead) {
  TempDir dir;
  const std::string pipe = dir.at("pipe.sketvane");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero")}) {
    for (std::string_view command : {"file.open", "file.import", "file.recover"}) {
      SCOPED_TRACE(std::string(command) + " " + path);
      Engine e;
      ASSERT_TRUE(execute_command(e, "file.new", Value(Object{})).has_value());
      EXPECT_EQ(error_of(e, command, Value(Object{{"path", Value(path)}})), path + " is not a file");
    }
  }
}

// The files beside an opened one are optional: one past its limit is left
// alone, as if it were not there.
TEST(FileLimits, FilesBesideTheOpenedOneAreSkippedPastTheirLimit) {
  TempDir dir;
  write_file(dir.at("design.json"), "{}");
  sparse_file(dir.at("design.variables.json"), kBesideFileLimit + 1);
  EXPECT_FALSE(default_variables_file(dir.at("design.json")).has_value());
  write_file(dir.at("design.variables.json"), R"({"variableCollections": {}})");
  EXPECT_TRUE(default_variables_file(dir.at("design.json")).has_value());

  std::filesystem::create_directories(dir.file("images"));
  sparse_file(dir.at("images/shot.png"), kImportImageLimit + 1);
  EXPECT_FALSE(find_import_image(dir.file("images"), "shot").has_value());
  write_file(dir.at("images/small.png"), "png");
  EXPECT_TRUE(find_import_image(dir.file("images"), "small").has_value());
}

}  // namespace
}  // namespace sketvane::engine
