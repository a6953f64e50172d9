#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "base/test_paths.hpp"
#include "engine/files/files_test_support.hpp"
#include "engine/files/open_file.hpp"
#include "engine/files/save_file.hpp"
#include "engine/support/command_helpers.hpp"
#include "doc/tree/normalize.hpp"
#include "engine/components/instance_sync.hpp"
#include "format/archive.hpp"
#include "format/format_test_support.hpp"
#include "format/rest/rest_design_system_test_support.hpp"
#include "format/rest/rest_fixture_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

TEST(FileNames, StemAndExtension) {
  struct Case {
    std::string_view path;
    std::string_view stem;
    std::string_view extension;
  };
  const Case cases[] = {
      {"dir/Logo.PNG", "Logo", "png"},
      {"/a/b/plan.sketvane", "plan", "sketvane"},
      {"archive.tar.gz", "archive.tar", "gz"},
      {".hidden", ".hidden", ""},
      {".hidden.json", ".hidden", "json"},
      {"plan.", "plan", ""},
      {"plan", "plan", ""},
      {"dir/", "dir", ""},
      {"dir.d/plan", "plan", ""},
      {"", "Untitled", ""},
      {"/", "Untitled", ""},
      {"a/..", "Untitled", ""},
      // A name that is not UTF-8 still has its extension; only the
      // document's name falls back.
      {"bad\xff.png", "Untitled", "png"},
      {"dir\xfe/Logo\xff.SVG", "Untitled", "svg"},
      {"bad.p\xffg", "Untitled", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_name_of(c.path), c.stem) << c.path;
    EXPECT_EQ(lowercase_extension(c.path), c.extension) << c.path;
  }
}

TEST(OpenDocumentFile, OwnFileRoundTripWithItsVersions) {
  TempDir dir;
  OpenDoc tab = open_document(doc::Document("Round trip"));
  tab.file.versions.push_back(format::Version{
      .id = "v1", .name = "First", .description = "", .time = 5,
      .design = {format::VersionContent::Design{std::make_shared<const doc::Document>("Older")}}});
  auto bytes = save_document_file(tab);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().to_string();
  ASSERT_TRUE(write_file_atomically(dir.at("r.sketvane"), *bytes).has_value());
  auto loaded = open_document_file(dir.at("r.sketvane"));
  ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
  EXPECT_EQ(loaded->document.name, "Round trip");
  EXPECT_FALSE(loaded->imported);
  ASSERT_EQ(loaded->versions.size(), 1u);
  EXPECT_EQ(loaded->versions[0].name, "First");
}

TEST(OpenDocumentFile, AnEmptyStoredNameTakesTheFileStem) {
  TempDir dir;
  OpenDoc tab = open_document(doc::Document(""));
  auto bytes = save_document_file(tab);
  ASSERT_TRUE(bytes.has_value());
  write_file(dir.at("Named by file.sketvane"), std::string(bytes->begin(), bytes->end()));
  auto loaded = open_document_file(dir.at("Named by file.sketvane"));
  ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
  EXPECT_EQ(loaded->document.name, "Named by file");
}

TEST(OpenDocumentFile, OutsideFormatsAreToldApartByExtensionThenContent) {
  // A zip archive with "canvas.fig" is a .fig archive whatever its name.
  format::ArchiveWriter writer;
  ASSERT_TRUE(writer.add_entry("canvas.fig", std::string_view("kiwi"), format::Compression::Stored).has_value());
  auto zip = writer.finish();
  ASSERT_TRUE(zip.has_value());
  EXPECT_TRUE(is_fig_archive(*zip));
  auto fig = load_any_file(*zip, "design.sketvane", std::nullopt);
  ASSERT_FALSE(fig.has_value());
  EXPECT_EQ(fig.error().to_string(), "not a valid tallowbay UI file: .fig file: canvas.fig has no header");

  const std::string rest = R"(  {"document": {}, "name": "x"})";
  const std::span<const std::uint8_t> rest_bytes(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
  EXPECT_TRUE(is_rest_file_json(rest_bytes));
  // The own document JSON has no "document" member.
  const std::string own = R"({"format": "sketvane", "version": 1, "name": "x"})";
  EXPECT_FALSE(is_rest_file_json(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(own.data()), own.size())));
  // Only a member of a valid root counts, however its name is written.
  for (const auto& [text, rest_json] : std::vector<std::pair<std::string, bool>>{
           {R"({"name": {"document": 1}, "pages": [{"document": {}}]})", false},
           {R"({"name": "x", "\u0064ocument": {}})", true},
           {R"({"pages": [1, 2, "]}"], "document": {}})", true},
           {R"({"document": {}, "name": )", false},
           {R"({"name": "x"} {"document": {}})", false}}) {
    EXPECT_EQ(is_rest_file_json(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                               text.size())),
              rest_json)
        << text;
  }

  // The extension wins over the content: JSON named .svg goes to the SVG
  // import, which refuses it.
  auto svg = load_any_file(rest_bytes, "drawing.SVG", std::nullopt);
  ASSERT_FALSE(svg.has_value());
  EXPECT_TRUE(svg.error().to_string().starts_with("SVG import failed: SVG data parsing failed cause "))
      << svg.error().to_string();

  // An SVG file opens as a document whose first page holds one frame named
  // after the file.
  const std::string drawing = "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'><rect width='5' height='5'/></svg>";
  auto opened = load_any_file(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(drawing.data()), drawing.size()),
                              "logo.svg", std::nullopt);
  ASSERT_TRUE(opened.has_value()) << opened.error().to_string();
  const doc::Node* page = opened->document.node(opened->document.pages.front());
  ASSERT_EQ(page->children.size(), 1u);
  const doc::Node* frame = opened->document.node(page->children.front());
  EXPECT_EQ(frame->name, "logo");
  EXPECT_EQ(frame->width, 30);
  EXPECT_EQ(frame->children.size(), 1u);
}

TEST(DefaultVariablesFile, TheFileNamedAfterTheDocumentComesFirst) {
  TempDir dir;
  write_file(dir.at("x.json"), "{}");
  write_file(dir.at("x.variables.json"), R"({"meta": {"variableCollections": {"from": "x"}}})");
  write_file(dir.at("variables.json"), R"({"variableCollections": {"from": "shared"}})");
  auto v = default_variables_file(dir.at("x.json"));
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(base::json::to_string(*v), R"({"meta":{"variableCollections":{"from":"x"}}})");

  // A candidate without collections is passed over.
  write_file(dir.at("x.variables.json"), R"({"meta": {}})");
  v = default_variables_file(dir.at("x.json"));
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(base::json::to_string(*v), R"({"variableCollections":{"from":"shared"}})");

  // Only for ".json" files.
  write_file(dir.at("x.sketvane"), "");
  EXPECT_FALSE(default_variables_file(dir.at("x.sketvane")).has_value());
}

TEST(DefaultVariablesFile, FilesBesideTheDocumentAreReadOnlyWhenTheyAreRegularFiles) {
  TempDir dir;
  const std::string secret = dir.at("elsewhere.json");
  write_file(secret, R"({"variableCollections": {"from": "link"}})");
  write_file(dir.at("x.json"), "{}");
  fs::create_symlink(secret, dir.at("x.variables.json"));
  fs::create_directory(dir.at("variables.json"));
  EXPECT_FALSE(default_variables_file(dir.at("x.json")).has_value());

  // The file itself is never its own variables file.
  TempDir other;
  write_file(other.at("variables.json"), R"({"variableCollections": {}})");
  EXPECT_FALSE(default_variables_file(other.at("variables.json")).has_value());
}

TEST(FindImageInFolder, PlainReferencesToRegularFilesOnly) {
  TempDir dir;
  write_file(dir.at("outside.png"), "secret");
  fs::create_directory(dir.at("images"));
  const std::string images = dir.at("images");
  write_file(images + "/abc.jpg", "jpeg bytes");
  write_file(images + "/abc.gif", "gif bytes");
  fs::create_symlink(dir.at("outside.png"), images + "/abc.png");
  fs::create_symlink(dir.at("outside.png"), images + "/linked.png");
  fs::create_directory(images + "/folder");
  // The link is passed over; the first regular file in the order wins.
  auto found = find_import_image(images, "abc");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(std::string(found->begin(), found->end()), "jpeg bytes");
  EXPECT_FALSE(find_import_image(images, "linked").has_value());
  EXPECT_FALSE(find_import_image(images, "folder").has_value());
  EXPECT_FALSE(find_import_image(images, "missing").has_value());
  for (std::string_view bad : {std::string_view(""), std::string_view("../outside"), std::string_view("a/b"),
                               std::string_view("a.png"), std::string_view("x\0y", 3)})
    EXPECT_FALSE(find_import_image(images, bad).has_value()) << bad;
  EXPECT_FALSE(find_import_image(images, std::string(129, 'a')).has_value());
}

TEST(ReadVariablesArg, ObjectsTextsAndPaths) {
  TempDir dir;
  write_file(dir.at("v.json"), R"({"meta": {"variableCollections": {}}})");
  using base::json::Object;
  using base::json::Value;
  auto read = [](Value v) { return read_variables_arg("file.open", Value(Object{{"variables", std::move(v)}})); };
  EXPECT_FALSE(read(Value())->has_value());
  EXPECT_TRUE(read(Value(Object{{"variableCollections", Value(Object{})}}))->has_value());
  EXPECT_TRUE(read(Value(R"({"variableCollections": {}})"))->has_value());
  EXPECT_TRUE(read(Value(dir.at("v.json")))->has_value());
  auto bad = read(Value("{oops"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().to_string().starts_with("invalid parameters for `file.open`: variables: ")) << bad.error().to_string();
  EXPECT_EQ(read(Value(true)).error().to_string(),
            "invalid parameters for `file.open`: variables: the local variables JSON (an object, JSON text or a path)");
}


// A path the user names may be anything on disk: only a regular file is
// read. A named pipe with no writer used to block the engine for ever and a
// device such as /dev/zero to read until memory ran out.
TEST(ReadFileBytes, OnlyRegularFilesAreRead) {
  TempDir dir;
  write_file(dir.at("plain.txt"), "abc");
  ASSERT_EQ(::mkfifo(dir.at("pipe").c_str(), 0600), 0);
  auto plain = read_file_bytes(dir.at("plain.txt"), kVariablesFileLimit);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "abc");
  const std::string pipe = dir.at("pipe");
  for (const std::string& path : {pipe, std::string("/dev/zero")}) {
    auto got = read_file_bytes(path, kVariablesFileLimit);
    ASSERT_FALSE(got.has_value()) << path;
    EXPECT_EQ(got.error().to_string(), path + " is not a file");
  }
  EXPECT_EQ(read_file_bytes(dir.path().string(), kVariablesFileLimit).error().to_string(), dir.path().string() + ": Is a directory");
  // The variables of file.open and file.import are read the same way.
  auto vars = read_variables_arg("file.open", base::json::Value(base::json::Object{{"variables", base::json::Value(pipe)}}));
  ASSERT_FALSE(vars.has_value());
  EXPECT_EQ(vars.error().to_string(), pipe + " is not a file");
}

// The command scripts open the generator's whole-file response from a file
// kept beside them; it must be what the generator writes. With
// SKETVANE_UPDATE_SCRIPTS=1 the file is written instead.
TEST(OpenDocumentFile, TheScriptsRestFixtureIsTheGeneratorsOutput) {
  const std::string path = std::string(SKETVANE_TEST_DATA_DIR) + "/../scripts/fixtures/rest_design.json";
  const std::string want = format::testing::rest_fixture_file() + "\n";
  if (std::getenv("SKETVANE_UPDATE_SCRIPTS")) write_file(path, want);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), want) << "rerun with SKETVANE_UPDATE_SCRIPTS=1 to write " << path;
}

// The design-system fixtures of the scripts and the agent session: the file
// with its variables, without them, the variables beside it, the same file
// in another colour, and a variables JSON that holds no collections.
TEST(OpenDocumentFile, TheScriptsDesignSystemFixturesAreTheGeneratorsOutput) {
  const std::pair<std::string_view, std::string> fixtures[] = {
      {"rest_design_system.json", format::testing::rest_design_system_file()},
      {"rest_design_system_bare.json", format::testing::rest_design_system_file(false)},
      {"rest_design_tokens.json", format::testing::rest_design_system_variables()},
      {"rest_design_system_green.json",
       format::testing::rest_design_system_file(true, R"({"r": 0, "g": 0.6, "b": 0.2, "a": 1})")},
      {"rest_design_no_collections.json", R"({"status": 200, "error": false, "meta": {"variables": {}}})"},
  };
  for (const auto& [name, text] : fixtures) {
    const std::string path = std::string(SKETVANE_TEST_DATA_DIR) + "/../scripts/fixtures/" + std::string(name);
    const std::string want = text + "\n";
    if (std::getenv("SKETVANE_UPDATE_SCRIPTS")) write_file(path, want);
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), want) << "rerun with SKETVANE_UPDATE_SCRIPTS=1 to write " << path;
  }
}

// The design-system file opens with its instances in line with their mains
// and a tree that holds together, nothing left recorded as changed.
TEST(OpenDocumentFile, TheDesignSystemFileOpensWithItsInstancesInLine) {
  TempDir dir;
  const std::string file = dir.at("design.json");
  write_file(file, format::testing::rest_design_system_file());
  auto loaded = open_document_file(file);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
  EXPECT_TRUE(doc::validate_tree(loaded->document).empty()) << doc::validate_tree(loaded->document).front();
  EXPECT_TRUE(loaded->document.changed.empty());
  std::size_t instances = 0;
  for (const auto& [id, ref] : loaded->document.nodes()) instances += ref->is(doc::NodeType::Instance) ? 1 : 0;
  // Four icons in the variants, the button on the screen and its icon.
  EXPECT_EQ(instances, 6u);
}

// REST API file JSON opens as an imported document: its images come from
// the "images" folder beside it and nowhere else, and what was left out is
// listed. The bytes the own reader would take are never taken for REST.
TEST(OpenDocumentFile, RestApiFileJsonOpensWithTheImagesBesideIt) {
  TempDir dir;
  const std::string file = dir.at("design.json");
  write_file(file, format::testing::rest_fixture_file());
  fs::create_directories(dir.file("images"));
  const auto png = format::testing::make_png(5, 4, 2);
  write_file(dir.at("images/photo.png"), std::string(png.begin(), png.end()));
  write_file(dir.at("secret.png"), std::string(png.begin(), png.end()));
  auto loaded = open_document_file(file);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
  EXPECT_TRUE(loaded->imported);
  EXPECT_EQ(loaded->document.name, "Fixture");
  EXPECT_TRUE(doc::validate_tree(loaded->document).empty());
  EXPECT_TRUE(loaded->document.changed.empty());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  for (const auto& [key, image] : loaded->document.images) sizes.emplace_back(image.width, image.height);
  std::sort(sizes.begin(), sizes.end());
  // The photo, and one placeholder for "nowhere".
  EXPECT_EQ(sizes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{5, 4}, {64, 64}}));
  EXPECT_EQ(loaded->warnings,
            (std::vector<std::string>{
                "STICKY layers are not supported and were skipped",
                "1 image without image data shows a grey placeholder named by its imageRef (put the downloaded "
                "images, named by imageRef, in an `images` folder next to the JSON)"}));

  // A reference that climbs out of the folder reads nothing.
  const std::string climbing = R"({"document": {"type": "DOCUMENT", "children": [{"type": "CANVAS", "children": [
      {"type": "RECTANGLE", "relativeTransform": [[1,0,0],[0,1,0]], "fills": [{"type": "IMAGE", "imageRef": "../secret"}]}]}]}})";
  write_file(dir.at("climb.json"), climbing);
  auto climbed = open_document_file(dir.at("climb.json"));
  ASSERT_TRUE(climbed.has_value()) << climbed.error().to_string();
  ASSERT_EQ(climbed->document.images.size(), 1u);
  EXPECT_EQ(climbed->document.images.begin()->second.width, 64u);

  // Near misses: the own document JSON (its "nodes" beside "pages") and a
  // nodes response of another shape go to the own reader.
  const std::string own = R"({"format": "sketvane", "pages": [], "nodes": {"1:2": {"document": {"type": "FRAME"}}}})";
  EXPECT_FALSE(may_be_rest_file_json(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(own.data()), own.size())));
  const std::string nodes = format::testing::rest_fixture_nodes();
  EXPECT_TRUE(may_be_rest_file_json(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(nodes.data()), nodes.size())));
  auto picked = load_any_file(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(nodes.data()), nodes.size()),
                              "picked.json", std::nullopt);
  ASSERT_TRUE(picked.has_value()) << picked.error().to_string();
  EXPECT_TRUE(picked->imported);
  const std::string broken = R"({"document": {"type": "DOCUMENT", "children": [)";
  auto failed = load_any_file(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size()),
                              "broken.json", std::nullopt);
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().to_string().find(": REST API file JSON: "), std::string::npos) << failed.error().to_string();
}

}  // namespace
}  // namespace sketvane::engine
