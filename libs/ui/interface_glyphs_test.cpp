// Every character the interface draws has a glyph in every face of its font
// atlas, in each of the nine languages: the texts of the translation table
// (with the English texts a language falls back to) and the characters that
// the code writes into its texts itself, read from the string and character
// literals of the interface's sources. A character outside the atlas is
// drawn as the toolkit's fallback glyph, "?".

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/test_paths.hpp"
#include "base/utf8.hpp"
#include "ui/atlas_ranges.hpp"
#include "ui/font_discovery.hpp"
#include "ui/font_discovery_test_support.hpp"
#include "ui/text_faces.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

namespace fs = std::filesystem;

// Where each character was met, for the failure message.
using CharacterSources = std::map<char32_t, std::string>;

void add_text(CharacterSources& out, std::string_view text, std::string_view where) {
  for (std::size_t pos = 0; pos < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, pos);
    // Line breaks and tabs are laid out, not drawn.
    if (d.code_point >= 0x20 && d.code_point != 0x7F) out.try_emplace(d.code_point, where);
    pos += d.length == 0 ? 1 : d.length;
  }
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The text of the literal whose opening quote is at `pos`, with its escapes
// read; `pos` moves past the closing quote. `\x` escapes are bytes of the
// UTF-8 text, as the interface writes its symbols.
std::string read_literal(std::string_view src, std::size_t& pos, bool raw) {
  const char quote = src[pos++];
  std::string out;
  if (raw) {
    const std::size_t open = src.find('(', pos);
    const std::string close = ")" + std::string(src.substr(pos, open - pos)) + "\"";
    const std::size_t end = src.find(close, open);
    out = std::string(src.substr(open + 1, end - open - 1));
    pos = end == std::string_view::npos ? src.size() : end + close.size();
    return out;
  }
  while (pos < src.size() && src[pos] != quote && src[pos] != '\n') {
    if (src[pos] != '\\' || pos + 1 >= src.size()) {
      out.push_back(src[pos++]);
      continue;
    }
    const char e = src[pos + 1];
    pos += 2;
    auto hex_digits = [&](std::size_t most) {
      std::uint32_t value = 0;
      for (std::size_t n = 0; n < most && pos < src.size() && is_hex(src[pos]); ++n, ++pos) {
        const char c = src[pos];
        value = value * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      }
      return value;
    };
    if (e == 'x') {
      out.push_back(static_cast<char>(hex_digits(2)));
    } else if (e == 'u') {
      base::utf8::append(out, hex_digits(4));
    } else if (e == 'U') {
      base::utf8::append(out, hex_digits(8));
    } else if (e >= '0' && e <= '7') {
      std::uint32_t value = static_cast<std::uint32_t>(e - '0');
      for (int n = 0; n < 2 && pos < src.size() && src[pos] >= '0' && src[pos] <= '7'; ++n, ++pos)
        value = value * 8 + static_cast<std::uint32_t>(src[pos] - '0');
      out.push_back(static_cast<char>(value));
    } else if (e == 'n' || e == 't' || e == 'r') {
      out.push_back('\n');
    } else {
      out.push_back(e);  // \\ \" \' \?
    }
  }
  ++pos;
  return out;
}

bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The texts of a C++ source's string and character literals, comments
// skipped; numbers with digit separators (1'000) are not character
// literals.
std::vector<std::string> source_literals(std::string_view src) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < src.size()) {
    const char c = src[pos];
    if (src.substr(pos, 2) == "//") {
      pos = src.find('\n', pos);
      if (pos == std::string_view::npos) break;
    } else if (src.substr(pos, 2) == "/*") {
      pos = src.find("*/", pos + 2);
      if (pos == std::string_view::npos) break;
      pos += 2;
    } else if (c == '"' || c == '\'') {
      out.push_back(read_literal(src, pos, false));
    } else if (is_word(c)) {
      const std::size_t start = pos;
      const bool number = c >= '0' && c <= '9';
      while (pos < src.size() && (is_word(src[pos]) || (number && src[pos] == '\''))) ++pos;
      const std::string_view word = src.substr(start, pos - start);
      if (!number && pos < src.size() && src[pos] == '"' && word.ends_with('R') &&
          (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
        out.push_back(read_literal(src, pos, true));
      }
    } else {
      ++pos;
    }
  }
  return out;
}

TEST(SourceLiterals, EscapesCommentsRawStringsAndNumbers) {
  const std::vector<std::string> got = source_literals(
      "// \"not this\"\n/* 'nor' \"this\" */ f(\"a\\xE2\\x96\\xBE\", u8\"\\u2713\", U'\\U0001F600', "
      "1'000'000, "
      "R\"x(q\"\\n)x\", '\\'', \"\\\"\");");
  const std::vector<std::string> want = {
      "a\xE2\x96\xBE", "\xE2\x9C\x93", "\xF0\x9F\x98\x80", "q\"\\n", "'", "\""};
  EXPECT_EQ(got, want);
}

// Literal characters of the interface's sources that are never drawn.
struct NotDrawn {
  std::string_view file;  // under libs/ui
  std::u32string_view characters;
  std::string_view why;
};
constexpr NotDrawn kNotDrawn[] = {
    {"font_discovery.cpp", U"\u05D0\u0628\uFE91\u3042\uD55C\u4EEC\u6F22",
     "one character of each script, asked of a face to see whether it covers the script"},
    // Bytes that are not UTF-8 become U+FFFD, which no interface face has:
    // the toolkit draws them with its fallback glyph, as it must.
    {"file_actions.cpp", U"\uFFFD", "the stand-in for bytes that are not text"},
    {"i18n/bidi_text.cpp", U"\uFFFD", "the stand-in for bytes that are not text"},
};

// The characters of the interface's own literals, by the file they are in.
CharacterSources code_characters() {
  const fs::path root = fs::path(SKETVANE_TEST_DATA_DIR).parent_path().parent_path() / "libs" / "ui";
  CharacterSources out;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& path = entry.path();
    const std::string name = path.filename().string();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".hpp")) continue;
    // Tests draw what they like; the table's texts are checked as texts.
    if (name.find("_test") != std::string::npos || name == "language_table.cpp") continue;
    const std::string relative = path.lexically_relative(root).generic_string();
    std::ifstream in(path, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CharacterSources file;
    for (const std::string& literal : source_literals(source)) add_text(file, literal, relative);
    for (const NotDrawn& skip : kNotDrawn) {
      if (skip.file != relative) continue;
      for (char32_t ch : skip.characters)
        EXPECT_EQ(file.erase(ch), 1u) << relative << " no longer holds U+" << std::hex << std::uppercase
                                      << static_cast<std::uint32_t>(ch) << ": " << skip.why;
    }
    out.merge(file);
  }
  return out;
}

// What the interface shows in the language: its row's texts and command
// labels, those of the row it falls back to and English, its own name.
CharacterSources table_characters(std::size_t index) {
  CharacterSources out;
  const auto table = language_table();
  const std::size_t rows[] = {index, table[index].fallback, 0};
  for (std::size_t row : rows) {
    const Language& language = table[row];
    const std::string where = "the " + std::string(language.code) + " table";
    for (auto list : {language.texts, language.labels, language.short_labels}) {
      for (const TranslationEntry& entry : list) {
        add_text(out, entry.value.other, where + ": " + std::string(entry.value.other));
        add_text(out, entry.value.one, where + ": " + std::string(entry.value.one));
      }
    }
  }
  add_text(out, table[index].native_name, "the language's name");
  return out;
}

std::string hex(char32_t ch) {
  std::ostringstream s;
  s << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(ch);
  return s.str();
}

// Hangul, which no built-in face draws, and the simplified ideographs of a
// Chinese interface, which the built-in Japanese face lacks, come from the
// system's faces; the test folder has a few of them only. For those the
// atlas has to ask for the character, so that the face found draws it.
bool from_system_faces(char32_t ch, std::string_view code) {
  const bool hangul =
      (ch >= 0x1100 && ch <= 0x11FF) || (ch >= 0x3130 && ch <= 0x318F) || (ch >= 0xAC00 && ch <= 0xD7A3);
  const bool han =
      (ch >= 0x3400 && ch <= 0x4DBF) || (ch >= 0x4E00 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF);
  return (hangul || han) && !builtin_fallback_covers(code, ch);
}

// The characters some face of the atlas has no glyph for, one a line, with
// the face and where the character was met; empty when there are none.
std::string missing_glyphs(const CharacterSources& characters, std::string_view code, ScriptMask scripts) {
  std::string missing;
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  for (const auto& [ch, where] : characters) {
    if (from_system_faces(ch, code)) {
      if (!atlas_asks_for(ch, scripts)) missing += hex(ch) + " not asked for (from " + where + ")\n";
      continue;
    }
    for (int i = 0; i < atlas.Fonts.Size; ++i) {
      const ImFont* font = atlas.Fonts[i];
      // The join codes' faces hold Latin alone.
      if (!kBakedFaces[i].every_script) continue;
      if (ch <= IM_UNICODE_CODEPOINT_MAX && font->FindGlyphNoFallback(static_cast<ImWchar>(ch))) continue;
      std::string glyph;
      base::utf8::append(glyph, ch);
      missing += hex(ch) + " " + glyph + " (" + font->ConfigData->Name + " " +
                 std::to_string(static_cast<int>(font->FontSize)) + ", from " + where + ")\n";
      break;
    }
  }
  return missing;
}

// The fonts the editor installs for the interface language: its scripts,
// with the system's fallbacks (here the test folder's Hebrew and Hangul
// faces).
void install_for(std::string_view code, ScriptMask scripts) {
  install_ui_fonts(build_font_set(true, scripts, code, testing::test_fonts()), scripts);
  ASSERT_TRUE(ImGui::GetIO().Fonts->Build()) << code;
  ASSERT_EQ(ImGui::GetIO().Fonts->Fonts.Size, static_cast<int>(std::size(kBakedFaces))) << code;
}

TEST(InterfaceGlyphs, EveryTextAndSymbolOfEveryLanguageIsInTheAtlas) {
  const CharacterSources code = code_characters();
  // The player's flows button and the check marks of the menus, at least.
  for (char32_t ch : {U'\u25BE', U'\u2713', U'\u2026'}) EXPECT_TRUE(code.contains(ch)) << hex(ch);
  testing::ToolkitFrames frames;
  const auto table = language_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string code_name(table[i].code);
    const ScriptMask scripts = language_base(code_name);
    install_for(code_name, scripts);
    CharacterSources wanted = table_characters(i);
    wanted.insert(code.begin(), code.end());
    EXPECT_EQ(missing_glyphs(wanted, code_name, scripts), "") << code_name;
  }
  // The preferences list every language by its own name, with the scripts
  // of all of them.
  CharacterSources names;
  for (const Language& language : table) add_text(names, language.native_name, language.code);
  install_for("en", kAllScripts);
  EXPECT_EQ(missing_glyphs(names, "en", kAllScripts), "");
}

}  // namespace
}  // namespace sketvane::ui
