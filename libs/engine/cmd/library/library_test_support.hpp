#pragma once

// Library files for the library commands' tests: a folder of the test's
// own, published libraries written as real document files, and an engine
// that reads them the way the programs do.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/library_files.hpp"
#include "format/container.hpp"

// Results compare as values and show as text when they differ.
#define EXPECT_JSON_EQ(a, b) EXPECT_EQ(base::json::to_string(a), base::json::to_string(b))

namespace sketvane::engine::testing {

// A JSON text the test itself wrote.
inline base::json::Value parse(std::string_view text) {
  auto v = base::json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : base::json::Value();
}

// A folder removed with the object, named after the running test.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = std::filesystem::temp_directory_path() /
           ("sketvane-lib-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string file(std::string_view name) const { return (path / name).string(); }
};

// A publication of a design named `name` with only the manifest's identity
// set; callers fill in the entries they need.
inline doc::PublishedLibrary publication(std::string id, std::string name, std::uint64_t version,
                                         doc::Document design) {
  doc::PublishedLibrary library;
  library.manifest.id = std::move(id);
  library.manifest.name = std::move(name);
  library.manifest.version = version;
  library.document = std::make_shared<const doc::Document>(std::move(design));
  return library;
}
inline doc::PublishedLibrary publication(std::string id, std::string name, std::uint64_t version = 1) {
  doc::Document design(name);
  return publication(std::move(id), std::move(name), version, std::move(design));
}

// The design of the library "Kit" (ids in the library file):
//   2 component "Button" holding 3 rectangle "Fill"
//   4 component set "Toggle" holding 5 component "State=On"
//   6 component "Hidden" (carried, not published)
// the paint style "S:1" "Red", the collection "VariableCollectionId:1"
// "Theme" with modes "m1" Light and "m2" Dark, and its colour variables
// "VariableID:1" "bg" and "VariableID:2" "fg".
inline doc::Document kit_design() {
  doc::Document d("Kit");
  auto add = [&](NodeId parent, doc::NodeType type, std::string_view name) {
    return doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), name, 0, 0, 10, 10).value();
  };
  add(1, doc::NodeType::Component, "Button");
  add(2, doc::NodeType::Rectangle, "Fill");
  add(1, doc::NodeType::ComponentSet, "Toggle");
  add(4, doc::NodeType::Component, "State=On");
  add(1, doc::NodeType::Component, "Hidden");
  d.styles.mut().push_back({.id = "S:1", .name = "Red", .description = {}, .kind = {}, .bound = {}});
  d.variables.collections.mut().push_back(
      {.id = "VariableCollectionId:1", .name = "Theme", .modes = {{"m1", "Light"}, {"m2", "Dark"}}, .extends = {}});
  for (const char* name : {"bg", "fg"}) {
    doc::Variable v;
    v.id = std::string("VariableID:") + (name[0] == 'b' ? "1" : "2");
    v.name = name;
    v.collection = "VariableCollectionId:1";
    v.values = {{"m1", doc::VariableValue{doc::VariableValue::Color{{1, 1, 1, 1}}}}};
    d.variables.variables.push_back(std::move(v));
  }
  return d;
}

// "Kit" (id "kit1") at `version`, publishing Button (version 1), Toggle
// (version 2), Red, Theme, bg and fg (version 1), carrying Hidden.
inline doc::PublishedLibrary kit_publication(std::uint64_t version = 2) {
  doc::PublishedLibrary library = publication("kit1", "Kit", version, kit_design());
  doc::LibraryManifest& m = library.manifest;
  m.description = "Buttons and toggles";
  m.time = 1700000000;
  m.components = {{.id = 2, .name = "Button", .set = false, .version = 1, .published = true},
                  {.id = 4, .name = "Toggle", .set = true, .version = 2, .published = true},
                  {.id = 6, .name = "Hidden", .set = false, .version = 1, .published = false}};
  m.styles = {{.id = "S:1", .name = "Red", .type = "paint", .version = 1, .published = true}};
  m.collections = {{.id = "VariableCollectionId:1", .name = "Theme", .version = 1, .published = true}};
  m.variables = {{.id = "VariableID:1", .name = "bg", .collection = "VariableCollectionId:1", .type = "color",
                  .version = 1, .published = true},
                 {.id = "VariableID:2", .name = "fg", .collection = "VariableCollectionId:1", .type = "color",
                  .version = 1, .published = true}};
  return library;
}

// The bytes of a document file holding the document.
inline std::vector<std::uint8_t> document_file_bytes(const doc::Document& file) {
  auto bytes = format::write_document_file(file, std::nullopt, {}, {});
  EXPECT_TRUE(bytes.has_value()) << bytes.error().text();
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}
// What a library file holds and what a server sends: a document file
// whose document is `file` carrying the publication.
inline std::vector<std::uint8_t> library_file_bytes(doc::Document file, const doc::PublishedLibrary& library) {
  file.published_library = std::make_shared<const doc::PublishedLibrary>(library);
  return document_file_bytes(file);
}
inline std::vector<std::uint8_t> library_pack(const doc::PublishedLibrary& library) {
  return library_file_bytes(doc::Document(library.manifest.name), library);
}

// Writes the bytes to `path`, replacing whatever was there.
inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}
inline void write_library_file(const std::string& path, doc::Document file, const doc::PublishedLibrary& library) {
  write_bytes(path, library_file_bytes(std::move(file), library));
}
inline void write_library_file(const std::string& path, const doc::PublishedLibrary& library) {
  write_library_file(path, doc::Document(library.manifest.name), library);
}

// An engine over the document that reads library files as the programs do.
inline Engine library_engine(doc::Document document) {
  EngineServices services;
  services.library = library_file_readers();
  return Engine::from_document(std::move(document), std::move(services));
}

}  // namespace sketvane::engine::testing
