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

#include <gtest/gtest.h>

#include "doc/tree/document.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/library_files.hpp"
#include "format/container.hpp"

namespace sketvane::engine::testing {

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

// Writes a document file at `path` whose document is `file` carrying the
// publication; the file replaces whatever was there.
inline void write_library_file(const std::string& path, doc::Document file, const doc::PublishedLibrary& library) {
  file.published_library = std::make_shared<const doc::PublishedLibrary>(library);
  auto bytes = format::write_document_file(file, std::nullopt, {}, {});
  ASSERT_TRUE(bytes.has_value()) << bytes.error().text();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  ASSERT_TRUE(out.good()) << path;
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
