/*
 * Maps a script code to a fixed, ordered list of font family names by searching a small constant
 * table. Scripts outside the table get one name built from their Unicode name. Nothing here looks
 * at which fonts are installed, so a returned name is only a candidate to try. The table's spans
 * point into constant arrays that last as long as the program, so callers may keep them.
 */
#include "platform/script_fonts.hpp"

#include <array>
#include <utility>

namespace sketvane::platform {

namespace {

using Families = std::span<const std::string_view>;

// Sans faces first everywhere: they are what interfaces and designs set.
constexpr std::array<std::string_view, 3> kLatin = {"Noto Sans", "DejaVu Sans", "Liberation Sans"};
constexpr std::array<std::string_view, 3> kArabic = {"Noto Sans Arabic", "Noto Naskh Arabic", "DejaVu Sans"};
constexpr std::array<std::string_view, 2> kHebrew = {"Noto Sans Hebrew", "DejaVu Sans"};
constexpr std::array<std::string_view, 2> kDevanagari = {"Noto Sans Devanagari", "Lohit Devanagari"};
constexpr std::array<std::string_view, 3> kThai = {"Noto Sans Thai", "Noto Sans Thai Looped", "Noto Serif Thai"};
// The array sizes are written by hand and must match the lists: too large a number would add empty
// family names at the end.
constexpr std::array<std::string_view, 17> kJapanese = {
    "BIZ UDPGothic", "BIZ UDGothic", "Noto Sans CJK JP", "Noto Sans JP", "Source Han Sans JP", "Source Han Sans",
    "Hiragino Sans", "Hiragino Kaku Gothic ProN", "Yu Gothic", "Meiryo", "IPAPGothic", "IPAexGothic",
    "IPAGothic", "TakaoPGothic", "TakaoGothic", "VL PGothic", "VL Gothic"};
constexpr std::array<std::string_view, 10> kKorean = {
    "Noto Sans CJK KR", "Noto Sans KR", "Source Han Sans KR", "NanumGothic", "NanumBarunGothic",
    "Apple SD Gothic Neo", "Malgun Gothic", "UnDotum", "Baekmuk Gulim", "Baekmuk Dotum"};
constexpr std::array<std::string_view, 11> kChinese = {
    "Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC", "Source Han Sans CN", "PingFang SC",
    "Microsoft YaHei", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "Droid Sans Fallback", "Noto Sans CJK TC",
    "AR PL UMing CN"};
constexpr std::array<std::string_view, 5> kTraditionalChinese = {
    "Noto Sans CJK TC", "Noto Sans TC", "Noto Sans CJK HK", "Source Han Sans TC", "AR PL UMing TW"};
// Ideographs outside a language's context: the Japanese faces first, as
// the built-in Japanese gothic is always there, then the Chinese and Korean
// ones for what it lacks.
constexpr auto kHan = [] {
  // Joined at compile time from the three lists, so a change to one of them carries over. The
  // result holds 17 + 11 + 10 = 38 names: Japanese from 0, Chinese from 17, Korean from 28.
  std::array<std::string_view, kJapanese.size() + kChinese.size() + kKorean.size()> out{};
  std::size_t n = 0;
  for (auto f : kJapanese) out[n++] = f;
  for (auto f : kChinese) out[n++] = f;
  for (auto f : kKorean) out[n++] = f;
  return out;
}();
constexpr std::array<std::string_view, 3> kEmoji = {"Noto Color Emoji", "Noto Emoji", "Symbola"};
constexpr std::array<std::string_view, 5> kSymbols = {"Noto Sans Symbols", "Noto Sans Symbols 2", "Noto Sans Math",
                                                      "DejaVu Sans", "Symbola"};

// Several codes share one list, so editing kJapanese changes Hira, Kana and Jpan, and also Hani
// through kHan. The 19 must grow with each new row, or the code does not compile.
constexpr std::array<std::pair<std::string_view, Families>, 19> kTable = {{
    {"Latn", kLatin},       {"Cyrl", kLatin},   {"Grek", kLatin},    {"Arab", kArabic},
    {"Hebr", kHebrew},      {"Deva", kDevanagari}, {"Thai", kThai},  {"Hira", kJapanese},
    {"Kana", kJapanese},    {"Jpan", kJapanese}, {"Hang", kKorean},  {"Kore", kKorean},
    {"Hani", kHan},         {"Hans", kChinese}, {"Hant", kTraditionalChinese}, {"Bopo", kTraditionalChinese},
    {"Zsye", kEmoji},       {"Zsym", kSymbols}, {"Zyyy", kSymbols},
}};

}  // namespace

std::span<const std::string_view> script_font_families(std::string_view script) {
  // Codes are compared exactly, so "latn" finds nothing. An unknown code gives an empty span
  // rather than an error.
  for (const auto& [code, families] : kTable) {
    if (code == script) return families;
  }
  return {};
}

std::vector<std::string> script_fallback_families(std::string_view code, std::string_view unicode_name) {
  std::vector<std::string> out;
  for (std::string_view family : script_font_families(code)) out.emplace_back(family);
  // A known code wins and its Unicode name is ignored. With an unknown code and no name the list
  // stays empty.
  if (!out.empty() || unicode_name.empty()) return out;
  std::string name = "Noto Sans ";
  // Unicode joins the words of a script name with underscores where the font names have spaces:
  // "Linear_B" becomes "Noto Sans Linear B".
  for (char c : unicode_name) name += c == '_' ? ' ' : c;
  out.push_back(std::move(name));
  return out;
}

}  // namespace sketvane::platform
