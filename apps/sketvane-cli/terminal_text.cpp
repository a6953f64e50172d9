/*
 * Makes text fit for a terminal by replacing or escaping its control characters. One UTF-8 loop
 * copies ordinary characters unchanged, and its two callers differ only in the callback that
 * writes a control. Notes take that route only when their stream is a terminal.
 */
#include "terminal_text.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include "base/utf8.hpp"

namespace sketvane::cli {

namespace {

// Needs a decoded code point, not a byte: À is C3 80, and its second byte alone would count as a
// control.
bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

template <class OnControl>
std::string replace_controls(std::string_view text, OnControl on_control) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto d = base::utf8::decode(text, pos);
    if (!d.valid)
      out += kReplacement;
    else if (is_control(d.code_point))
      on_control(out, d.code_point);
    else
      out.append(text.substr(pos, d.length));
    // Malformed input must also give a length of at least 1, or the loop never ends.
    pos += d.length;
  }
  return out;
}

}  // namespace

bool is_terminal(std::FILE* stream) { return stream && ::isatty(::fileno(stream)) == 1; }

std::string terminal_text(std::string_view text) {
  return replace_controls(text, [](std::string& out, char32_t) { out += kReplacement; });
}

std::string terminal_json(std::string_view text) {
  return replace_controls(text, [](std::string& out, char32_t cp) {
    if (cp < 0x7F)
      out += static_cast<char>(cp);  // the writer's own layout
    else
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
  });
}

void write_notes(std::FILE* stream, const std::vector<std::string>& notes) {
  if (stream == nullptr) return;
  const bool terminal = is_terminal(stream);
  for (const std::string& note : notes) {
    // The newline is added after the cleaning, which would turn it into U+FFFD.
    const std::string line = fmt::format("note: {}\n", terminal ? terminal_text(note) : note);
    std::fwrite(line.data(), 1, line.size(), stream);
  }
}

}  // namespace sketvane::cli
