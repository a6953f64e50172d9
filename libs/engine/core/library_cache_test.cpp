#include "engine/core/library_cache.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/services.hpp"

namespace sketvane::engine {
namespace {

namespace fs = std::filesystem;

// Reads a fake library file: its first line is the library's name;
// "none" is a file without a library and "broken" one that can't be read.
struct LibraryCacheTest : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("sketvane-libcache-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  LibraryCache cache;
  LibraryServices services;
  int reads = 0;

  void SetUp() override {
    fs::create_directories(root);
    services.read_file = [this](std::istream& in) -> LibraryServices::Read {
      ++reads;
      std::string line;
      std::getline(in, line);
      if (line == "none") return std::nullopt;
      if (line == "broken") return std::unexpected(std::string("the manifest isn't JSON"));
      doc::PublishedLibrary lib;
      lib.manifest.name = line;
      return lib;
    };
  }
  void TearDown() override { fs::remove_all(root); }

  std::string file(const std::string& name, std::string_view text) {
    const fs::path p = root / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  LibraryResult load(const std::string& ref, std::uint64_t limit = kLibrarySizeLimit) {
    return load_library(cache, services, ref, limit);
  }
};

TEST_F(LibraryCacheTest, AnUnchangedFileIsReadOnce) {
  const std::string p = file("a.sketvane", "Alpha\n");
  auto first = load(p);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ((*first)->manifest.name, "Alpha");
  auto second = load(p);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->get(), second->get());  // shared, not copied
  EXPECT_EQ(reads, 1);

  fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(2));
  ASSERT_TRUE(load(p).has_value());
  EXPECT_EQ(reads, 2);
  // A library handed out stays valid after its entry is replaced.
  EXPECT_EQ((*first)->manifest.name, "Alpha");
}

TEST_F(LibraryCacheTest, FailuresAndTheirCaching) {
  const std::string none = file("none.sketvane", "none\n");
  const std::string has_none = none + " has no published library: open it and publish it first (Libraries \u25b8 Publish library\u2026)";
  for (int i = 0; i < 2; ++i) {
    auto r = load(none);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), has_none);
  }
  EXPECT_EQ(reads, 1);  // the same text comes from the cache until the file changes

  const std::string broken = file("broken.sketvane", "broken\n");
  EXPECT_EQ(load(broken).error(), broken + ": the manifest isn't JSON");

  // A folder or a link is not a file; the entry has no stamp and is looked
  // at again next time.
  const std::string folder = (root / "folder").string();
  fs::create_directories(folder);
  EXPECT_EQ(load(folder).error(), folder + " is not a file");
  ASSERT_TRUE(cache.contains(folder));
  EXPECT_FALSE(cache.at(folder).stamp.has_value());
  const std::string link = (root / "link").string();
  fs::create_symlink(none, link);
  EXPECT_EQ(load(link).error(), link + " is not a file");

  const std::string missing = (root / "missing.sketvane").string();
  auto r = load(missing);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with(missing + ": ")) << r.error();
  EXPECT_FALSE(cache.at(missing).stamp.has_value());
  file("missing.sketvane", "Now here\n");
  ASSERT_TRUE(load(missing).has_value());
}

TEST_F(LibraryCacheTest, SizeLimit) {
  const std::string exact = file("exact.sketvane", "Exact\n");
  fs::resize_file(exact, kLibrarySizeLimit);  // sparse
  EXPECT_TRUE(load(exact).has_value());
  const std::string over = file("over.sketvane", "Over\n");
  fs::resize_file(over, kLibrarySizeLimit + 1);
  const std::size_t before = cache.size();
  auto r = load(over);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), over + " is too large to use as a library (the limit is 1024 MB)");
  EXPECT_EQ(cache.size(), before);  // refused before opening, not cached
}

// The limit holds for the file as it is read, not as it was opened: one
// that grows past it meanwhile ends one byte past the limit and is refused.
TEST_F(LibraryCacheTest, AFileThatGrowsWhileItIsReadStopsAtTheLimit) {
  const std::string growing = file("growing.sketvane", "Growing\n");
  std::uint64_t seen = 0;
  services.read_file = [&](std::istream& in) -> LibraryServices::Read {
    std::ofstream(growing, std::ios::binary | std::ios::app) << std::string(4096, 'x');
    char chunk[1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) seen += static_cast<std::uint64_t>(in.gcount());
    doc::PublishedLibrary lib;
    lib.manifest.name = "Grown";
    return lib;
  };
  auto r = load(growing, 1024);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), growing + " is too large to use as a library (the limit is 0 MB)");
  EXPECT_EQ(seen, 1025u);
}

TEST_F(LibraryCacheTest, ServerLinksComeOnlyFromTheCache) {
  // "wss:/x" exists relative to nothing here; a link never touches files.
  auto r = load("wss://host/?file=f&token=t");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "the library hasn't been fetched from its server yet");
  cache_library(cache, "wss://host/?file=f&token=t", std::unexpected(std::string("that file has no library")));
  EXPECT_EQ(load("wss://host/?file=f&token=t").error(), "that file has no library");
  EXPECT_EQ(reads, 0);
}

TEST_F(LibraryCacheTest, AFullCacheIsClearedForANewKeyOnly) {
  std::vector<std::string> paths;
  for (int i = 0; i < 64; ++i) {
    paths.push_back(file("f" + std::to_string(i), "L" + std::to_string(i) + "\n"));
    ASSERT_TRUE(load(paths.back()).has_value());
  }
  EXPECT_EQ(cache.size(), 64u);
  fs::last_write_time(paths[3], fs::last_write_time(paths[3]) + std::chrono::seconds(2));
  ASSERT_TRUE(load(paths[3]).has_value());  // a known key: replaced in place
  EXPECT_EQ(cache.size(), 64u);
  ASSERT_TRUE(load(file("f64", "L64\n")).has_value());
  EXPECT_EQ(cache.size(), 1u);
}

// What a fetch stores under a server link: the limit counts links, a link
// already cached is replaced in place whatever the cache holds, and a
// failure replaces the library fetched before under the same link.
TEST(LibraryFetchCache, StoresOneOutcomePerLinkUpToTheLimit) {
  const auto link = [](int i) { return "wss://host/?file=f" + std::to_string(i) + "&token=t"; };
  const auto library = [](std::string name) {
    doc::PublishedLibrary l;
    l.manifest.name = std::move(name);
    return LibraryResult(std::make_shared<const doc::PublishedLibrary>(std::move(l)));
  };
  const auto name_at = [](const LibraryCache& cache, const std::string& key) -> std::string {
    const auto it = cache.find(key);
    if (it == cache.end()) return "absent";
    if (!it->second.result) return "error: " + it->second.result.error();
    return (*it->second.result)->manifest.name;
  };
  LibraryCache cache;
  for (int i = 0; i < static_cast<int>(kLibraryCacheMax); ++i) cache_library(cache, link(i), library("L" + std::to_string(i)));
  ASSERT_EQ(cache.size(), kLibraryCacheMax);

  // A link already cached, the cache full: replaced, the others kept.
  cache_library(cache, link(5), library("L5 again"));
  EXPECT_EQ(cache.size(), kLibraryCacheMax);
  EXPECT_EQ(name_at(cache, link(5)), "L5 again");
  EXPECT_EQ(name_at(cache, link(6)), "L6");
  EXPECT_FALSE(cache.at(link(5)).stamp) << "a server link has no file stamp";

  // A failure replaces the library, and holds no reference to it.
  const std::weak_ptr<const doc::PublishedLibrary> before = *cache.at(link(7)).result;
  cache_library(cache, link(7), std::unexpected(std::string("the server refused the link")));
  EXPECT_EQ(name_at(cache, link(7)), "error: the server refused the link");
  EXPECT_TRUE(before.expired()) << "the library stored before is released";

  // The 65th distinct link empties the cache first.
  cache_library(cache, link(64), library("L64"));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(name_at(cache, link(64)), "L64");
  EXPECT_EQ(name_at(cache, link(0)), "absent");
}

TEST(LibraryLinks, ServerLinksAndHiddenTokens) {
  EXPECT_TRUE(is_server_link("sketvane://join?x"));
  EXPECT_TRUE(is_server_link("ws://h:1/"));
  EXPECT_TRUE(is_server_link("wss://h/"));
  EXPECT_TRUE(is_server_link(" \tWSS://h/"));  // blanks first and capitals still make a server link
  EXPECT_FALSE(is_server_link("/home/u/lib.sketvane"));
  struct Case {
    std::string_view in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"wss://h/?file=f&token=secret", "wss://h/?file=f&token=\u2026"},
           {"wss://h/?token=secret&file=f", "wss://h/?token=\u2026&file=f"},
           {"wss://h/?token=", "wss://h/?token=\u2026"},
           {"wss://h/?file=f", "wss://h/?file=f"},
           {"/tmp/token=x", "/tmp/token=x"},
       })
    EXPECT_EQ(hide_link_token(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace sketvane::engine
