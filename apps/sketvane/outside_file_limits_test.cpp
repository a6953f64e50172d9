// Every reader of a file that the programs did not write in this run reads
// at most its limit, checked on the opened file: one byte past the limit is
// refused with the reader's message before it is read, a named pipe is
// never waited on, and a file at the limit is taken where that is small
// enough to make. The files past a limit are sparse: they take no disk
// space, and a reader that looked at the name rather than the opened file,
// or read before it checked, would take seconds and the memory of the
// whole size, which the heap counter sees.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/bounded_read.hpp"
#include "base/heap_counter_test_support.hpp"
#include "base/json/value.hpp"
#include "base/temp_dir_test_support.hpp"
#include "collab_net/tls_client_p.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/library_cache.hpp"
#include "engine/files/open_file.hpp"
#include "engine/library/library_files.hpp"
#include "format/container.hpp"
#include "format/thumbnail.hpp"
#include "platform/control_token.hpp"
#include "platform/protect.hpp"
#include "platform/url_protocol.hpp"
#include "sketvane/prefs.hpp"
#include "sketvane/recovery.hpp"
#include "text/font_database.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
using base::json::Object;
using base::json::Value;

// A file of `size` bytes, holding `head` first and holes after it.
void sized_file(const fs::path& path, std::uint64_t size, std::string_view head = "") {
  { std::ofstream(path, std::ios::binary) << head; }
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

std::string refused(const fs::path& path, std::uint64_t limit, std::string_view what) {
  return fmt::format("{}: larger than {}, the most {} may have", path.string(), base::byte_limit_text(limit), what);
}

// What a reader said of a file: "ok", "none" (a reader that passes over
// what it can't use) or its error.
using Reader = std::function<std::string(const fs::path&)>;

struct Case {
  std::string reader;
  std::string name;  // the file's name in the test's folder
  std::uint64_t limit;
  Reader read;
  std::string over;                 // said of one byte more than the limit
  std::string pipe;                 // said of a named pipe
  std::optional<std::string> at{};  // said of a file at the limit, when one is made
};

// Limits from here on are checked for what refusing one byte more held.
constexpr std::uint64_t kLargeLimit = 1 << 20;
constexpr std::int64_t kFewBytes = 256 << 10;

std::string error_or_ok(const std::expected<void, std::string>& r) { return r ? "ok" : r.error(); }

TEST(OutsideFileLimits, EveryReaderRefusesPastItsLimitOnTheOpenedFile) {
  base::testing::TempDir dir;
  const auto at = [&](std::string_view name) { return dir.file(name); };
  fs::create_directories(at("applications"));
  fs::create_directories(at("fonts"));
  fs::create_directories(at("prefs"));

  // The counter sees what the readers take.
  base::heap_counter::start();
  { const std::vector<std::uint8_t> taken(kFewBytes); }
  base::heap_counter::stop();
  ASSERT_GE(base::heap_counter::peak(), kFewBytes);

  const Reader open_document = [](const fs::path& p) -> std::string {
    auto opened = engine::open_document_file(p.string());
    return opened ? "ok" : opened.error().to_string();
  };
  const Reader library = [](const fs::path& p) -> std::string {
    engine::LibraryCache cache;
    auto loaded = engine::load_library(cache, engine::library_file_readers(), p.string(), engine::kLibrarySizeLimit);
    return loaded ? "ok" : loaded.error();
  };
  const Reader association_list = [&](const fs::path& p) -> std::string {
    platform::DesktopUrlProtocolRegistrar registrar("/opt/sketvane/sketvane", true,
                                                    {.applications = at("applications"), .mimeapps_list = p});
    return error_or_ok(registrar.set_registered(true));
  };
  const Reader sidecar = [](const fs::path& p) -> std::string {
    return read_recovery_sidecar(p) ? "ok" : "none";
  };
  const Reader authorities = [](const fs::path& p) -> std::string {
    auto built = collab_net::build_tls_configuration(p.string());
    return built ? "ok" : built.error();
  };
  engine::Engine e;
  ASSERT_TRUE(engine::execute_command(e, "file.new", Value(Object{})).has_value());
  const Reader placed_image = [&](const fs::path& p) -> std::string {
    auto placed = engine::execute_command(e, "image.place", Value(Object{{"path", Value(p.string())}}));
    return placed ? "ok" : placed.error().to_string();
  };
  const Reader key_file = [](const fs::path& p) -> std::string {
    auto sealed = platform::DataProtector(p).protect("secret");
    return sealed ? "ok" : sealed.error();
  };
  const Reader prefs = [](const fs::path& p) -> std::string {
    return load_prefs_from(p.parent_path(), SecretCodec{}) ? "ok" : "none";
  };
  const Reader control_token = [](const fs::path& p) -> std::string {
    auto token = platform::read_control_token(p);
    return token ? "ok" : token.error();
  };
  const Reader font = [&](const fs::path&) -> std::string {
    text::PendingMap faces;
    text::scan_font_dir(at("fonts"), 0, faces);
    return faces.empty() ? "none" : "ok";
  };
  const Reader thumbnail = [](const fs::path& p) -> std::string {
    const format::FileThumbnail t = format::read_thumbnail(p.string(), 64);
    return t.image || t.background ? "ok" : "none";
  };

  const auto ca = [&](std::string_view name, std::string_view why) {
    return fmt::format("can't read the certificates in SKETVANE_CA_FILE ({}): {}", at(name).string(), why);
  };
  const std::vector<Case> cases{
      {"document named as JSON", "huge.json", format::kDocumentLimit, open_document,
       refused(at("huge.json"), format::kDocumentLimit, "JSON document text"), at("huge.json").string() + " is not a file"},
      {"library file", "team.sketvane", engine::kLibrarySizeLimit, library,
       at("team.sketvane").string() + " is too large to use as a library (the limit is 1024 MB)",
       at("team.sketvane").string() + " is not a file"},
      {"association list", "mimeapps.list", 1 << 20, association_list,
       refused(at("mimeapps.list"), 1 << 20, "an association list"), at("mimeapps.list").string() + " is not a file",
       "ok"},
      {"recovery sidecar", "7.online", kMaxRecoverySidecar, sidecar, "none", "none", "ok"},
      {"extra certificate authorities", "extra.pem", 16 << 20, authorities,
       ca("extra.pem", "larger than 16 MiB (16777216 bytes), the most a certificates file may have"),
       ca("extra.pem", "not a file"),
       "SKETVANE_CA_FILE (" + at("extra.pem").string() + ") has no certificate this app can use"},
      {"image to place", "photo.png", format::kImageLimit, placed_image,
       fmt::format("{}: the image is larger than {} bytes, the most one image may have", at("photo.png").string(),
                   format::kImageLimit),
       at("photo.png").string() + ": not a regular file"},
      {"key file", "protection.key", 32, key_file, at("protection.key").string() + ": not a key file",
       at("protection.key").string() + ": not a key file", "ok"},
      {"preferences", "prefs/state.json", kMaxPrefsFileSize, prefs, "none", "none"},
      {"control token", "control.token", 1024, control_token, at("control.token").string() + ": not a control token file",
       at("control.token").string() + ": not a control token file", "ok"},
      {"font file", "fonts/big.ttf", text::kMaxFontFileSize, font, "none", "none"},
      {"design file's thumbnail", "design.sketvane", format::kThumbnailArchiveLimit, thumbnail, "none", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    const fs::path path = at(c.name);
    sized_file(path, c.limit + 1, "{\"document\": ");
    base::heap_counter::start();
    const std::string over = c.read(path);
    base::heap_counter::stop();
    EXPECT_EQ(over, c.over);
    // Nothing near the file's size was taken to say so (the small limits
    // cost no more than their messages).
    if (c.limit >= kLargeLimit) { EXPECT_LT(base::heap_counter::peak(), kFewBytes) << "bytes held at most"; }
    if (c.reader == "association list") { EXPECT_EQ(fs::file_size(path), c.limit + 1) << "the list is left as it was"; }
    fs::remove(path);

    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(c.read(path), c.pipe) << "a named pipe";
    fs::remove(path);

    if (c.at) {
      sized_file(path, c.limit);
      EXPECT_EQ(c.read(path), *c.at) << "a file at the limit";
      fs::remove(path);
    }
  }
}

}  // namespace
}  // namespace sketvane::app
