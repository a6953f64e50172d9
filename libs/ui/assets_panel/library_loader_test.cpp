#include "ui/assets_panel/library_loader.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/platform_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace fs = std::filesystem;

// Reads a file whose text is the library's name; counts the reads.
engine::LibraryServices services(std::atomic<int>& reads) {
  engine::LibraryServices s;
  s.read_file = [&reads](std::istream& in) -> engine::LibraryServices::Read {
    ++reads;
    std::string name((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (name.empty()) return std::unexpected(std::string("not a library"));
    doc::PublishedLibrary library;
    library.manifest.id = name;
    library.manifest.name = name;
    return library;
  };
  return s;
}

// Delivers until every answer is back (at most 30 s: far beyond a file
// read on any loaded machine); whether an entry changed.
bool deliver_soon(LibraryLoader& loader, engine::LibraryCache& cache) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool changed = false;
  while (loader.waiting() && std::chrono::steady_clock::now() < limit) {
    changed = loader.deliver(cache) || changed;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return changed;
}

TEST(LibraryLoader, ReadsOffTheFrameAndOnlyWhenTheFileChanged) {
  platform::testing::ScratchDir folder;
  const std::string path = (folder.path / "kit.sketvane").string();
  std::ofstream(path) << "kit";
  std::atomic<int> reads = 0;
  LibraryLoader loader(services(reads), nullptr);
  engine::LibraryCache cache;

  loader.check(path, std::nullopt);
  ASSERT_TRUE(deliver_soon(loader, cache));
  ASSERT_TRUE(cache.at(path).result);
  const auto first = cache.at(path).result->get();
  EXPECT_EQ(first->manifest.name, "kit");
  EXPECT_EQ(reads, 1);

  // Unchanged: the stamp is compared, nothing read, the entry kept as it is.
  loader.check(path, cache.at(path));
  EXPECT_FALSE(deliver_soon(loader, cache));
  EXPECT_FALSE(loader.waiting());
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(cache.at(path).result->get(), first);

  // Replaced by another library (of another size): read again.
  std::ofstream(path) << "brand kit";
  loader.check(path, cache.at(path));
  ASSERT_TRUE(deliver_soon(loader, cache));
  ASSERT_TRUE(cache.at(path).result);
  EXPECT_EQ(cache.at(path).result->get()->manifest.name, "brand kit");

  // A missing file becomes the entry's error text.
  const std::string gone = (folder.path / "gone.sketvane").string();
  loader.check(gone, std::nullopt);
  ASSERT_TRUE(deliver_soon(loader, cache));
  ASSERT_FALSE(cache.at(gone).result);
  EXPECT_NE(cache.at(gone).result.error().find("gone.sketvane"), std::string::npos);
}

}  // namespace
}  // namespace sketvane::ui
