/*
 * Turns language names, numbers and document text into the short pieces of source text that
 * generated code is built from. One table, indexed by the CodeLanguage value, serves the lookups
 * from language to name and the parse back. Text goes through code_string_literal, which deals
 * with short escapes and dropped controls itself, then asks code_escapes about the rest and has
 * code_point_escape spell those that need it. No state is kept between calls.
 */
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "base/utf8.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_p.hpp"

namespace sketvane::engine {

namespace {

struct LanguageNames {
  std::string_view key;
  std::string_view label;
};

// Rows stand in the order of the CodeLanguage enumerators: the lookups use the value as the index,
// and the parser casts a row number back to the enum.
constexpr std::array<LanguageNames, 6> kLanguages{{{"css", "CSS"},
                                                   {"html", "HTML + CSS"},
                                                   {"react", "React"},
                                                   {"leptos", "Leptos"},
                                                   {"swiftui", "SwiftUI"},
                                                   {"compose", "Compose"}}};


// Folds only A to Z, whatever the locale; other bytes, including those of UTF-8 sequences, must
// match exactly.
bool equal_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view code_language_key(CodeLanguage language) { return kLanguages[static_cast<std::size_t>(language)].key; }

std::string_view code_language_label(CodeLanguage language) {
  return kLanguages[static_cast<std::size_t>(language)].label;
}

std::optional<CodeLanguage> parse_code_language(std::string_view text) {
  // These two aliases have no row in the table, so they are tested apart.
  if (equal_ascii_case(text, "jsx") || equal_ascii_case(text, "tsx")) return CodeLanguage::React;
  for (std::size_t i = 0; i < kLanguages.size(); ++i)
    if (equal_ascii_case(text, kLanguages[i].key) || equal_ascii_case(text, kLanguages[i].label))
      return static_cast<CodeLanguage>(i);
  return std::nullopt;
}

std::string code_number(double x) {
  if (!std::isfinite(x)) return "0";
  // Far from 0 the scaling by 100 would itself round; there the cents are
  // below the float's resolution anyway.
  const double rounded = std::fabs(x) < 1e15 ? std::round(x * 100) / 100 : std::round(x);
  const double whole = std::round(rounded);
  // Catches values that rounding made whole: 3.999 becomes 400 / 100 and prints "4". Comparing
  // with 0 also matches negative zero, so -0.001 gives "0" and not "-0".
  if (std::fabs(rounded - whole) < 1e-9) return whole == 0 ? std::string("0") : fmt::format("{:.0f}", whole);
  // A multiple of 0.01 below 2^53 that is not whole: the shortest form
  // that reads back never needs an exponent here.
  return fmt::format("{}", rounded);
}

bool code_escapes(char32_t c) {
  // Printable means outside the C categories; the separators are Z ones.
  const auto category = u_charType(static_cast<UChar32>(c));
  // ICU counts separators as printable, so these two are named here, while ordinary spaces stay as
  // they are.
  return !u_isprint(static_cast<UChar32>(c)) || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

std::string code_point_escape(char32_t c, CodeEscape form) {
  const auto v = static_cast<unsigned>(c);
  switch (form) {
    case CodeEscape::Braced: return fmt::format("\\u{{{:x}}}", v);
    // The space ends the escape; without it a following hex digit would be read as part of the
    // number.
    case CodeEscape::Css: return fmt::format("\\{:x} ", v);
    case CodeEscape::Html: return fmt::format("&#x{:x};", v);
    case CodeEscape::Utf16:
      if (v < 0x10000) return fmt::format("\\u{:04x}", v);
      return fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + ((v - 0x10000) >> 10), 0xDC00 + ((v - 0x10000) & 0x3FF));
  }
  return {};
}

std::string code_string_literal(std::string_view text, bool escape_dollar) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  // Branch order matters: controls are not printable either, so they must be dropped before
  // code_escapes is asked, and tab and line feed must be caught before that.
  each_char(text, kCodeTextChars, [&](char32_t c) {
    if (c == U'\t') {
      out += "\\t";
    } else if (c == U'\n' || c == U'\u2028') {
      // U+2028 becomes a plain line break here, but U+2029 falls through and keeps its own code
      // point escape.
      out += "\\n";
    } else if (c == U'"') {
      out += "\\\"";
    } else if (c == U'\\') {
      out += "\\\\";
    } else if (c == U'$' && escape_dollar) {
      out += "\\$";
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      // Other controls, carriage returns among them, are dropped.
    } else if (code_escapes(c)) {
      // The dollar flag also picks the escape syntax.
      out += code_point_escape(c, escape_dollar ? CodeEscape::Utf16 : CodeEscape::Braced);
    } else {
      base::utf8::append(out, c);
    }
  });
  out += '"';
  return out;
}

}  // namespace sketvane::engine
