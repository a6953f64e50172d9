/*
 * Builds small containers in memory and checks what the readers make of them. The good pack is
 * read twice, first straight from its bytes and then from a temporary file through `load_library`.
 * Between these, a container without a library must give an empty value, while a broken manifest
 * and a cut-off container must give errors.
 */
#include "engine/library/library_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/library_cache.hpp"
#include "format/archive.hpp"
#include "format/published_library.hpp"

namespace sketvane::engine {
namespace {

// A given library is written whole and `with_manifest` is ignored. With null, the flag chooses
// between a manifest that isn't valid JSON and a container holding just a document entry.
std::vector<std::uint8_t> pack_of(const doc::PublishedLibrary* library, bool with_manifest = true) {
  format::ArchiveWriter writer;
  if (library) {
    EXPECT_TRUE(format::write_published_library(writer, *library, {}).has_value());
  } else if (with_manifest) {
    EXPECT_TRUE(writer.add_entry("library/manifest.json", std::string_view("{not json"), format::Compression::Stored)
                    .has_value());
  } else {
    EXPECT_TRUE(writer.add_entry("document.json", std::string_view("{}"), format::Compression::Stored).has_value());
  }
  auto bytes = writer.finish();
  EXPECT_TRUE(bytes.has_value());
  return bytes ? *bytes : std::vector<std::uint8_t>{};
}

TEST(LibraryFiles, PacksAndFilesAreReadThroughTheContainer) {
  doc::PublishedLibrary library;
  library.manifest.id = "lib_1";
  library.manifest.name = "Kit";
  library.manifest.version = 7;
  library.document = std::make_shared<const doc::Document>(doc::Document("Kit"));
  const auto good = pack_of(&library);

  auto read = read_library_archive(good);
  ASSERT_TRUE(read.has_value()) << read.error();
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ((*read)->manifest.version, 7u);
  EXPECT_EQ((*read)->document->name, "Kit");

  auto none = read_library_archive(pack_of(nullptr, false));
  // The outer check proves there was no error; the inner one below proves that no library was
  // found.
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  EXPECT_FALSE(read_library_archive(pack_of(nullptr, true)).has_value());
  // Starts like an archive but ends after six bytes, so opening it must fail.
  const std::vector<std::uint8_t> junk = {'P', 'K', 3, 4, 0, 0};
  EXPECT_FALSE(read_library_archive(junk).has_value());

  // Through the loader, from a file on disk.
  const auto dir = std::filesystem::temp_directory_path() / ("sketvane-libfiles-" + std::to_string(::getpid()));
  // The process id in the directory name keeps test runs going on at the same time apart.
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "kit.sketvane").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the loader opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(good.data()),
                                              static_cast<std::streamsize>(good.size()));
  LibraryCache cache;
  auto loaded = load_library(cache, library_file_readers(), path, kLibrarySizeLimit);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ((*loaded)->manifest.name, "Kit");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sketvane::engine
