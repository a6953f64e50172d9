// The editor's readers of outside input: the preferences file (the first
// byte 0) and the control server's request lines (any other first byte;
// its low bit says whether the line is the connection's first). A
// preferences record that reads must write and read back unchanged.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "engine/online/online_files.hpp"
#include "platform/protect.hpp"
#include "sketvane/control_server.hpp"
#include "sketvane/prefs.hpp"

namespace app = sketvane::app;
namespace platform = sketvane::platform;

namespace {

// A reversible stand-in for the user's data protection: no key file. What
// it protects carries a "=" after the prefix, so any text opens again; a
// protected value without it (as "!bad" in a file) does not open.
app::SecretCodec fake_codec() {
  return app::SecretCodec{
      [](std::string_view plain) -> std::expected<std::string, std::string> {
        return std::string(platform::kProtectedPrefix) + "=" + std::string(plain);
      },
      [](std::string_view text) -> std::expected<std::string, std::string> {
        if (!platform::is_protected_value(text)) return std::unexpected(std::string("plain"));
        text.remove_prefix(platform::kProtectedPrefix.size());
        if (!text.starts_with("=")) return std::unexpected(std::string("does not open"));
        return std::string(text.substr(1));
      }};
}

bool all_finite(const sketvane::engine::Prefs& p) {
  return std::isfinite(p.nudge_small) && std::isfinite(p.nudge_big) && std::isfinite(p.panel_widths[0]) &&
         std::isfinite(p.panel_widths[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 0) {
    const auto codec = fake_codec();
    auto prefs = app::prefs_from_file_text(text, codec);
    if (!prefs) return 0;
    SKETVANE_FUZZ_CHECK(prefs->recent_files.size() <= app::kRecentFilesKept);
    SKETVANE_FUZZ_CHECK(prefs->online_files.size() <= sketvane::engine::kMaxOnlineFiles);
    auto written = app::prefs_file_text(*prefs, codec);
    SKETVANE_FUZZ_CHECK(written.has_value());
    if (!all_finite(*prefs)) return 0;
    // What the editor writes reads back whole, every field, but for the
    // plugins without a folder: their modules live in memory only, so they
    // last for the run and a save leaves them out.
    std::vector<app::SkippedField> unread;
    auto again = app::prefs_from_file_text(*written, codec, &unread);
    SKETVANE_FUZZ_CHECK(again.has_value());
    SKETVANE_FUZZ_CHECK(unread.empty());
    auto kept = *prefs;
    std::erase_if(kept.plugins, [](const auto& plugin) { return !plugin.path.has_value(); });
    SKETVANE_FUZZ_CHECK(*again == kept);
    return 0;
  }
  app::ControlSettings settings{.timeout = std::chrono::seconds(1), .max_line = 4096, .token = "tok"};
  const bool first = (data[0] & 1) != 0;
  auto line = app::read_control_line(text, first, settings);
  using Action = app::ControlLine::Action;
  if (first) SKETVANE_FUZZ_CHECK(line.action == Action::Close || line.action == Action::Queue);
  if (line.action == Action::Queue) SKETVANE_FUZZ_CHECK(text.size() <= settings.max_line);
  return 0;
}
