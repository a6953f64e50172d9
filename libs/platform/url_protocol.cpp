#include "platform/url_protocol.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "base/atomic_file.hpp"
#include "base/bounded_read.hpp"

namespace sketvane::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDefaultSection = "[Default Applications]";

std::optional<fs::path> xdg_folder(const Environment& env, std::string_view variable, std::string_view fallback) {
  if (auto v = env.variable(variable); v && !v->empty() && fs::path(*v).is_absolute()) return fs::path(*v);
  auto home = home_folder(env);
  if (!home) return std::nullopt;
  return *home / fallback;
}

// The user's association list and a desktop entry are a few kilobytes;
// more is not one of them and is never read.
constexpr std::uint64_t kMaxDesktopFile = 1 << 20;

std::expected<std::string, base::BoundedReadError> read_text(const fs::path& path, std::string_view what) {
  return base::read_bounded_text_file(path, {.limit = kMaxDesktopFile, .what = what});
}

// The association list as it is now, empty when there is none yet. A list
// that can't be read fails the change: writing ours in its place would lose
// the user's other associations.
std::expected<std::string, std::string> current_list(const fs::path& path) {
  auto text = read_text(path, "an association list");
  if (text) return std::move(*text);
  if (text.error().kind == base::BoundedReadError::Kind::System && text.error().system == ENOENT) return std::string();
  return std::unexpected(std::move(text.error().text));
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    lines.emplace_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The value of `key` in `section`, if present.
std::optional<std::string> ini_value(std::string_view text, std::string_view section, std::string_view key) {
  bool inside = false;
  for (const std::string& raw : split_lines(text)) {
    const std::string_view line = trimmed(raw);
    if (line.starts_with('[')) {
      inside = line == section;
      continue;
    }
    if (!inside) continue;
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && trimmed(line.substr(0, eq)) == key)
      return std::string(trimmed(line.substr(eq + 1)));
  }
  return std::nullopt;
}

// The text with `key` in `section` set to `value`, or removed when none.
std::string with_ini_value(std::string_view text, std::string_view section, std::string_view key,
                           const std::optional<std::string>& value) {
  std::string out;
  bool inside = false;
  bool seen_section = false;
  bool written = false;
  auto write_here = [&] {
    if (value && !written) out += std::string(key) + "=" + *value + "\n";
    written = true;
  };
  for (const std::string& raw : split_lines(text)) {
    const std::string_view line = trimmed(raw);
    if (line.starts_with('[')) {
      if (inside) write_here();
      inside = line == section;
      seen_section = seen_section || inside;
      out += raw + "\n";
      continue;
    }
    if (inside) {
      const std::size_t eq = line.find('=');
      if (eq != std::string_view::npos && trimmed(line.substr(0, eq)) == key) continue;
    }
    out += raw + "\n";
  }
  if (inside) write_here();
  if (!seen_section && value) out += std::string(section) + "\n" + std::string(key) + "=" + *value + "\n";
  return out;
}

// The first desktop entry of a ";"-separated association list.
std::string_view first_entry(std::string_view list) { return trimmed(list.substr(0, list.find(';'))); }

}  // namespace

std::optional<DesktopFiles> DesktopFiles::from(const Environment& env) {
  auto data = xdg_folder(env, "XDG_DATA_HOME", ".local/share");
  auto config = xdg_folder(env, "XDG_CONFIG_HOME", ".config");
  if (!data || !config) return std::nullopt;
  return DesktopFiles{.applications = *data / "applications", .mimeapps_list = *config / "mimeapps.list"};
}

DesktopUrlProtocolRegistrar::DesktopUrlProtocolRegistrar(fs::path exe_path, bool installed, DesktopFiles files)
    : exe_path_(std::move(exe_path)), installed_(installed), files_(std::move(files)) {}

fs::path DesktopUrlProtocolRegistrar::entry_path() const { return files_.applications / kInviteDesktopEntry; }

std::string DesktopUrlProtocolRegistrar::exec_line() const {
  // The program in double quotes, with the characters the desktop entry
  // format reserves inside quotes escaped by a backslash; then every
  // backslash is escaped once more, as in any string value (so a backslash
  // of the path becomes four). "%" is doubled so that it is not read as a
  // field code. The link itself is passed as one argument (%u), never
  // through a shell.
  std::string quoted = "\"";
  for (char c : exe_path_.string()) {
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '\\') quoted += "\\\\\\";
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += "\" %u";
  return quoted;
}

bool DesktopUrlProtocolRegistrar::is_registered() const {
  auto list = read_text(files_.mimeapps_list, "an association list");
  if (!list) return false;
  auto handler = ini_value(*list, kDefaultSection, kInviteSchemeKey);
  if (!handler || first_entry(*handler) != kInviteDesktopEntry) return false;
  auto entry = read_text(entry_path(), "a desktop entry");
  if (!entry) return false;
  auto exec = ini_value(*entry, "[Desktop Entry]", "Exec");
  // Paths differ by letter case here: another case names another program.
  return exec && *exec == exec_line();
}

std::expected<void, std::string> DesktopUrlProtocolRegistrar::set_registered(bool on) {
  std::error_code ec;
  if (!on) {
    // Another program's registration is never removed.
    if (!is_registered()) return {};
    auto list = current_list(files_.mimeapps_list);
    if (!list) return std::unexpected(std::move(list.error()));
    auto written =
        base::write_file_atomic(files_.mimeapps_list, with_ini_value(*list, kDefaultSection, kInviteSchemeKey, {}));
    if (!written) return written;
    if (!fs::remove(entry_path(), ec) && ec) return std::unexpected(entry_path().string() + ": " + ec.message());
    return {};
  }

  const std::string path = exe_path_.string();
  // A desktop entry value holds no control characters.
  if (std::ranges::any_of(path, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return std::unexpected("the program's path can't be written in a desktop entry: " + path);
  fs::create_directories(files_.applications, ec);
  if (ec) return std::unexpected(files_.applications.string() + ": " + ec.message());
  const std::string entry = "[Desktop Entry]\nType=Application\nName=sketvane invite link\nExec=" + exec_line() +
                            "\nNoDisplay=true\nMimeType=" + kInviteSchemeKey + ";\n";
  auto written = base::write_file_atomic(entry_path(), entry);
  if (!written) return written;
  fs::create_directories(files_.mimeapps_list.parent_path(), ec);
  if (ec) return std::unexpected(files_.mimeapps_list.parent_path().string() + ": " + ec.message());
  auto list = current_list(files_.mimeapps_list);
  if (!list) return std::unexpected(std::move(list.error()));
  return base::write_file_atomic(files_.mimeapps_list,
                                 with_ini_value(*list, kDefaultSection, kInviteSchemeKey,
                                                std::string(kInviteDesktopEntry) + ";"));
}

bool cache_dir_tag_above(const fs::path& folder) {
  for (fs::path f = folder;; f = f.parent_path()) {
    std::error_code ec;
    if (fs::is_regular_file(f / "CACHEDIR.TAG", ec)) return true;
    if (!f.has_relative_path() || f == f.parent_path()) return false;
  }
}

std::unique_ptr<UrlProtocolRegistrar> new_url_protocol_registrar(const Environment& env) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return nullptr;
  auto files = DesktopFiles::from(env);
  if (!files) return nullptr;
  const bool installed = !cache_dir_tag_above(exe.parent_path());
  return std::make_unique<DesktopUrlProtocolRegistrar>(exe, installed, std::move(*files));
}

}  // namespace sketvane::platform
