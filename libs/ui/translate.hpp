#pragma once

// The interface's texts are written in English and translated where they
// are drawn. Every visible text goes through `tr` (or one of its fill and
// plural forms); command labels are translated by command id.
//
// The table is built into the program: nine rows, each with three lists
// sorted by the bytes of their keys, so that a lookup is at most three
// binary searches and never allocates.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sketvane::ui {

using Placeholders = std::vector<std::pair<std::string_view, std::string>>;

// One text, or a plural pair: the other form (always there) and the one
// form (empty `one` with `has_one` false when the language has none).
struct Translation {
  std::string_view other;
  std::string_view one = {};
  bool plural = false;
  bool has_one = false;

  friend bool operator==(const Translation&, const Translation&) = default;
};

struct TranslationEntry {
  std::string_view key;
  Translation value;
};

struct Language {
  std::string_view code;
  std::string_view native_name;
  std::span<const TranslationEntry> texts;         // keyed by the English text
  std::span<const TranslationEntry> labels;        // keyed by command id
  std::span<const TranslationEntry> short_labels;  // keyed by command id
  std::uint8_t fallback = 0;
  bool draft = false;
};

inline constexpr std::size_t kLanguageCount = 9;

// The nine rows in index order: en, de, es, es-419, fr, ja, ko, pt-BR,
// zh-Hans.
std::span<const Language, kLanguageCount> language_table();

// The index of the interface language (0, English, until
// `parse_language_pref` first chooses one).
std::size_t current_language();

// The entry of `key` in the row, else in the row's fallback, else in
// English. An index out of range starts at English.
std::optional<Translation> translate(std::size_t language, std::string_view key);

// The text in the current language, or the English text itself when the
// language has no entry for it. The view stays valid for the process.
std::string_view tr(std::string_view english);

// `text` with every "{name}" replaced by the value of the first pair with
// that name; an unknown placeholder stays as written.
std::string fill_placeholders(std::string_view text, const Placeholders& values);

// `tr` followed by `fill_placeholders`.
std::string tr_fill(std::string_view english, const Placeholders& values);

// The form of `key` for the count `n` in the current language, with {n}
// and then the caller's pairs filled in. A pair named "n" is never used: the
// count's own pair comes first.
std::string tr_plural(std::string_view key, std::uint64_t n, const Placeholders& values = {});

// The same for a text the table may not hold yet: the caller gives both
// English forms, which serve when no row has the key.
std::string tr_plural(std::string_view english_other, std::string_view english_one, std::int64_t n,
                      const Placeholders& values = {});

// The translated label of a command in the current language (the short one
// when asked and present), or none: callers then show the registered
// English label.
std::optional<std::string_view> command_label(std::string_view command_id, bool short_label);

// The label with the English label as the last resort; "…" is added when
// the English label ends with it and the translation does not.
std::string command_label(bool short_label, std::string_view command_id, std::string_view english_label);

// Chooses the interface language from the preference ("system", empty, or
// a comma-separated list of language tags) and the system's languages.
void parse_language_pref(std::string_view preference, std::optional<std::string_view> system_languages);

// The row `parse_language_pref` would choose, without storing it.
std::size_t choose_language(std::string_view preference, std::optional<std::string_view> system_languages);

}  // namespace sketvane::ui
