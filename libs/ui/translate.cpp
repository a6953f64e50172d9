/*
 * Finds interface texts for one process-wide language and builds plurals, filled-in texts and
 * command labels from them. Text lookups try the language's own table, then its fallback row, then
 * row 0, and callers fall back on the text they passed in. choose_language turns a preference or a
 * system list into a row index, and parse_language_pref stores it where the lookups read it.
 * Tables are searched by bisection, so their entries must be sorted by key in byte order.
 */
#include "ui/translate.hpp"

#include <algorithm>
#include <array>
#include <atomic>

#include "base/utf8.hpp"

namespace sketvane::ui {

namespace {

// An index into the language table. Nothing else is published along with it, so relaxed loads and
// stores are enough.
std::atomic<std::size_t> g_current_language{0};

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

const TranslationEntry* find_entry(std::span<const TranslationEntry> list, std::string_view key) {
  auto it = std::lower_bound(list.begin(), list.end(), key,
                             [](const TranslationEntry& e, std::string_view k) { return e.key < k; });
  // lower_bound gives the first key that is not less than the wanted one, so a missing key lands
  // on a neighbour or on the end, and both have to be ruled out.
  if (it == list.end() || it->key != key) return nullptr;
  return &*it;
}

// An index out of range gives row 0, so the table must hold at least one row.
const Language& row(std::size_t index) {
  const auto table = language_table();
  return table[index < table.size() ? index : 0];
}

// The one form serves for n in this language (an index out of range uses
// the English rule).
bool is_singular(std::size_t language, std::uint64_t n) {
  if (language >= kLanguageCount) return n == 1;
  const std::string_view code = language_table()[language].code;
  if (code == "ja" || code == "ko" || code == "zh-Hans") return false;
  // Zero counts as singular here, while the English rule below takes 1 alone.
  if (code == "fr" || code == "pt-BR") return n <= 1;
  return n == 1;
}

// An entry without a separate singular gives its general form for every count, 1 included.
std::string_view pick_form(const Translation& t, std::uint64_t n) {
  if (t.plural && t.has_one && is_singular(current_language(), n)) return t.one;
  return t.other;
}

// Independent of the locale; bytes outside A to Z pass through unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Yields at least one piece, even for empty input, so front() on the result is valid. "a,,b" gives
// three pieces with an empty one in the middle. The pieces are views into s, whose storage must
// outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

constexpr std::array<std::string_view, 21> kLatinAmericanRegions = {
    "419", "AR", "BO", "CL", "CO", "CR", "CU", "DO", "EC", "GT", "HN",
    "MX", "NI", "PA", "PE", "PR", "PY", "SV", "US", "UY", "VE"};

// The row one item of a language list names, if any.
std::optional<std::size_t> language_of_item(std::string_view raw) {
  std::string item(base::utf8::trim_white_space(raw));
  // Drops the encoding and modifier of a POSIX locale name: "pt_BR.UTF-8" becomes "pt_BR" and then
  // "pt-BR". The subtags are views into item, so it must not change after the split.
  const std::size_t cut = item.find_first_of(".@");
  if (cut != std::string::npos) item.resize(cut);
  std::replace(item.begin(), item.end(), '_', '-');
  const std::vector<std::string_view> subtags = split(item, '-');
  const std::string_view base = subtags.front();
  const std::span<const std::string_view> later(subtags.begin() + 1, subtags.end());
  const auto later_has = [&](std::string_view tag) {
    return std::any_of(later.begin(), later.end(), [&](std::string_view s) { return equal_ignoring_case(s, tag); });
  };
  // Traditional Chinese is turned down rather than given the Simplified row, so that the next
  // language in the list gets its chance. "zh-TW" is refused, but "zh-Hans-HK" names its script
  // and goes on.
  if (equal_ignoring_case(base, "zh")) {
    if (later_has("Hant")) return std::nullopt;
    if (!later_has("Hans") && (later_has("TW") || later_has("HK") || later_has("MO"))) return std::nullopt;
  }
  const auto table = language_table();
  const auto index_of = [&](std::string_view code) -> std::size_t {
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].code == code) return i;
    }
    return 0;
  };
  // Has to precede the general matching, which knows nothing of regions: "es-MX" goes to es-419
  // here, while "es-ES" falls through.
  if (equal_ignoring_case(base, "es") &&
      std::any_of(kLatinAmericanRegions.begin(), kLatinAmericanRegions.end(), later_has)) {
    return index_of("es-419");
  }
  // Full tags go first, so that "pt-BR" reaches its own row before any other row with the same
  // base is considered.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (equal_ignoring_case(item, table[i].code)) return i;
  }
  if (base.empty()) return std::nullopt;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string_view code = table[i].code;
    // Compares the part before the first hyphen on both sides, so "fr-CA" finds a row coded "fr".
    // Where rows share a base, the first in the table wins.
    if (equal_ignoring_case(base, code.substr(0, code.find('-')))) return i;
  }
  return std::nullopt;
}

}  // namespace

std::size_t current_language() { return g_current_language.load(std::memory_order_relaxed); }

std::optional<Translation> translate(std::size_t language, std::string_view key) {
  std::size_t fallback = 0;
  if (language < kLanguageCount) {
    const Language& r = language_table()[language];
    if (const TranslationEntry* e = find_entry(r.texts, key)) return e->value;
    fallback = r.fallback;
  }
  if (const TranslationEntry* e = find_entry(row(fallback).texts, key)) return e->value;
  // Needed for a language whose fallback is a row other than 0.
  if (const TranslationEntry* e = find_entry(row(0).texts, key)) return e->value;
  return std::nullopt;
}

// With no translation the argument itself comes back, so the result may live no longer than the
// text passed in.
std::string_view tr(std::string_view english) {
  const auto t = translate(current_language(), english);
  return t ? t->other : english;
}

std::string fill_placeholders(std::string_view text, const Placeholders& values) {
  std::string out;
  out.reserve(text.size() + 16);
  for (;;) {
    const std::size_t open = text.find('{');
    if (open == std::string_view::npos) {
      out += text;
      return out;
    }
    out += text.substr(0, open);
    const std::size_t close = text.find('}', open + 1);
    if (close != std::string_view::npos) {
      const std::string_view name = text.substr(open + 1, close - open - 1);
      // The first value with a matching name wins. Its text goes straight to the output and is not
      // scanned again, so braces inside a value stay as they are.
      auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
      if (it != values.end()) {
        out += it->second;
        text.remove_prefix(close + 1);
        continue;
      }
    }
    // An unknown name or an unclosed brace stays in the text. Only the brace is consumed, so a
    // placeholder further in is still found: "{x{n}" with n = 3 gives "{x3".
    out.push_back('{');
    text.remove_prefix(open + 1);
  }
}

std::string tr_fill(std::string_view english, const Placeholders& values) {
  return fill_placeholders(tr(english), values);
}

namespace {

std::string fill_count(std::string_view form, std::uint64_t n, const Placeholders& values) {
  Placeholders all;
  all.reserve(values.size() + 1);
  // Placed ahead of the caller's values so that the count wins over an "n" among them.
  all.emplace_back("n", std::to_string(n));
  all.insert(all.end(), values.begin(), values.end());
  return fill_placeholders(form, all);
}

}  // namespace

std::string tr_plural(std::string_view key, std::uint64_t n, const Placeholders& values) {
  const auto t = translate(current_language(), key);
  return fill_count(t ? pick_form(*t, n) : key, n, values);
}

std::string tr_plural(std::string_view english_other, std::string_view english_one, std::int64_t n,
                      const Placeholders& values) {
  // A negative count is never singular; {n} shows it with its sign.
  const std::uint64_t count = n < 0 ? 0 : static_cast<std::uint64_t>(n);
  std::string_view form = english_other;
  if (const auto t = translate(current_language(), english_other)) {
    form = n < 0 ? t->other : pick_form(*t, count);
  } else if (n >= 0 && is_singular(current_language(), count)) {
    form = english_one;
  }
  // Uses the signed n, since count is 0 for negatives: -3 is shown as "-3".
  Placeholders all{{"n", std::to_string(n)}};
  all.insert(all.end(), values.begin(), values.end());
  return fill_placeholders(form, all);
}

std::optional<std::string_view> command_label(std::string_view command_id, bool short_label) {
  const std::size_t index = current_language();
  const Language& r = row(index);
  const Language& f = row(r.fallback);
  // Each language is exhausted before the next, so its own full label is preferred to a short
  // label from the fallback row.
  for (const Language* l : {&r, &f}) {
    if (short_label) {
      if (const TranslationEntry* e = find_entry(l->short_labels, command_id)) return e->value.other;
    }
    if (const TranslationEntry* e = find_entry(l->labels, command_id)) return e->value.other;
  }
  return std::nullopt;
}

std::string command_label(bool short_label, std::string_view command_id, std::string_view english_label) {
  const auto found = command_label(command_id, short_label);
  if (!found) return std::string(english_label);
  const bool ends = found->size() > 2 && found->ends_with(kEllipsis);
  // The ellipsis is carried over from the English label when the translation lacks one, and is
  // never removed: "Export…" translated as "Exporter" gives "Exporter…".
  if (english_label.ends_with(kEllipsis) && !ends) return std::string(*found) + std::string(kEllipsis);
  return std::string(*found);
}

std::size_t choose_language(std::string_view preference, std::optional<std::string_view> system_languages) {
  std::string_view source = preference;
  if (preference == "system" || preference.empty()) {
    source = system_languages && !system_languages->empty() ? *system_languages : std::string_view("en");
  }
  // The first item that names a row wins, so "zh-TW,fr" chooses French. If none does, the result
  // is row 0.
  for (std::string_view item : split(source, ',')) {
    if (const auto index = language_of_item(item)) return *index;
  }
  return 0;
}

// Takes effect for the whole process; lookups made afterwards use the new language.
void parse_language_pref(std::string_view preference, std::optional<std::string_view> system_languages) {
  g_current_language.store(choose_language(preference, system_languages), std::memory_order_relaxed);
}

}  // namespace sketvane::ui
