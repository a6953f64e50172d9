/*
 * Turns the program's arguments into a CommandLine in one left-to-right pass that never reports an
 * error. Each argument is tried as the control option, then an invite link, then a file URL, and
 * what remains is a path unless it begins with "--". The version and help queries scan the same
 * arguments separately, since the pass itself would take "-V" or "-h" as a path. The environment's
 * port comes in only afterwards, through effective_control_port.
 */
#include "sketvane/command_line.hpp"

#include <fmt/core.h>

#include "base/utf8.hpp"

namespace sketvane::app {

namespace {

// Folds only the ASCII letters, byte by byte, so the result does not depend on the locale and
// UTF-8 bytes must match exactly.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// The digit's value from 0 to 15, or -1, which callers must test before combining two digits.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_invite_link(std::string_view arg) {
  constexpr std::string_view kScheme = "sketvane:";
  if (!starts_with_ignoring_case(arg, kScheme)) return false;
  // The scheme must end on a character boundary: a continuation byte right
  // after it would mean the argument is not text that starts with it.
  return arg.size() == kScheme.size() || (static_cast<unsigned char>(arg[kScheme.size()]) & 0xC0) != 0x80;
}

// The path of a "file://" URL; none when the argument is to be taken as it
// stands.
std::optional<std::string> path_from_file_url(std::string_view arg) {
  std::string_view rest = arg.substr(7);
  if (rest.empty()) return std::nullopt;
  if (rest.starts_with("localhost")) rest.remove_prefix(9);
  if (!rest.starts_with('/')) return std::nullopt;
  std::string decoded;
  decoded.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      decoded.push_back(rest[i]);
      continue;
    }
    // A "%" needs two hexadecimal digits after it.
    if (i + 2 >= rest.size()) return std::nullopt;
    int hi = hex_digit(rest[i + 1]);
    int lo = hex_digit(rest[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    decoded.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // Checked after decoding, because escapes can produce any byte: "%FF" alone is not UTF-8.
  if (!base::utf8::is_valid(decoded)) return std::nullopt;
  auto ascii_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // Drops the slash before a drive letter: "/C:/a" becomes "C:/a", while "/tmp/a" keeps its slash.
  if (decoded.size() > 2 && ascii_letter(decoded[1]) && decoded[2] == ':') decoded.erase(0, 1);
  return decoded;
}

}  // namespace

std::optional<std::uint16_t> parse_port_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so the value never passes 655359 and cannot wrap, however long the
    // text is.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

CommandLine parse_command_line(std::span<const std::string> args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--control") {
      if (i + 1 == args.size()) {
        // A trailing "--control" also clears a port given earlier.
        line.control_port.reset();
        break;
      }
      // The next argument is consumed whatever it holds, so a bad value does not become a path; it
      // leaves the port empty. The last "--control" wins.
      line.control_port = parse_port_number(args[++i]);
      continue;
    }
    if (is_invite_link(arg)) {
      line.invite_link = arg;
      continue;
    }
    if (starts_with_ignoring_case(arg, "file://")) {
      if (auto path = path_from_file_url(arg)) {
        line.paths.push_back(std::move(*path));
        continue;
      }
      // A URL that cannot be converted is kept whole as a path.
      line.paths.push_back(arg);
      continue;
    }
    if (arg.starts_with("--")) continue;
    line.paths.push_back(arg);
  }
  return line;
}

bool wants_version(std::span<const std::string> args) {
  for (const auto& arg : args) {
    if (arg == "-V" || arg == "--version") return true;
  }
  return false;
}

bool wants_help(std::span<const std::string> args) {
  for (const auto& arg : args) {
    if (arg == "-h" || arg == "--help") return true;
  }
  return false;
}

std::string_view usage_text() {
  return "Usage: sketvane [FILE...] [INVITE-LINK] [--control PORT]\n"
         "       sketvane --version\n"
         "       sketvane --help\n"
         "\n"
         "Opens the editor with the files given (paths or file:// URLs), or joins the live\n"
         "session of an invite link (sketvane:...). Without either it shows the home screen.\n"
         "\n"
         "  --control PORT   serve control requests on 127.0.0.1:PORT\n"
         "                   (else on SKETVANE_CONTROL_PORT's port, when set)\n"
         "  -V, --version    print the version and exit\n"
         "  -h, --help       print this help and exit\n";
}

std::string version_line(std::string_view revision) { return fmt::format("tallowbay UI 0.6.3 ({})", revision); }

std::optional<std::uint16_t> effective_control_port(const CommandLine& line,
                                                    const std::optional<std::string>& env_value) {
  // A malformed "--control" value counts as no port, so the environment's still applies.
  if (line.control_port) return line.control_port;
  if (!env_value) return std::nullopt;
  return parse_port_number(*env_value);
}

}  // namespace sketvane::app
