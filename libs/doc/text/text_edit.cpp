#include "doc/text/text_edit.hpp"

#include <algorithm>
#include <limits>

#include "base/utf8.hpp"

namespace sketvane::doc {
namespace {

namespace utf8 = base::utf8;

// The byte offset of character i, i clamped to the text.
std::size_t byte_at(std::string_view s, std::uint64_t i) {
  return utf8::char_to_byte(s, std::min<std::uint64_t>(i, utf8::char_count(s))).value_or(s.size());
}

std::size_t newlines(std::string_view s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

// x - from + to for x >= from, without wrapping past the largest position.
std::uint64_t moved(std::uint64_t x, std::uint64_t from, std::uint64_t to) {
  const std::uint64_t rest = x - from;
  if (rest > std::numeric_limits<std::uint64_t>::max() - to) return std::numeric_limits<std::uint64_t>::max();
  return rest + to;
}

void fit_paragraphs_to_edit(TextData& text, std::uint64_t a, std::uint64_t c, std::string_view new_text) {
  const std::string_view chars = text.characters;
  const std::size_t count = newlines(chars) + 1;
  auto& paras = text.paragraphs;
  if (paras.size() > count) paras.resize(count);
  while (paras.size() < count) paras.push_back({text.list, 0});

  const std::size_t ba = byte_at(chars, a);
  const std::size_t bc = byte_at(chars, c);
  const std::size_t y = newlines(chars.substr(0, ba));
  const ParaList tmpl = paras[y];
  const std::size_t removed = newlines(chars.substr(ba, bc - ba));
  const std::size_t added = newlines(new_text);
  const std::size_t from = y + 1;
  const std::size_t to = std::min(from + removed, paras.size());
  paras.erase(paras.begin() + static_cast<std::ptrdiff_t>(from), paras.begin() + static_cast<std::ptrdiff_t>(to));
  paras.insert(paras.begin() + static_cast<std::ptrdiff_t>(from), added, tmpl);
}

// The styles in force per character as indices into a list whose entry 0 is
// the base style and entry k + 1 the style of run k.
struct CharStyles {
  std::vector<TextStyle> styles;
  std::vector<std::uint32_t> at;
};

CharStyles char_styles(const TextData& text) {
  const std::uint64_t n = utf8::char_count(text.characters);
  CharStyles cs;
  cs.styles.reserve(text.runs.size() + 1);
  cs.styles.push_back(text.style);
  constexpr std::uint32_t unset = std::numeric_limits<std::uint32_t>::max();
  cs.at.assign(n, unset);
  for (std::size_t k = 0; k < text.runs.size(); ++k) {
    const StyleRun& run = text.runs[k];
    cs.styles.push_back(run.style);
    const std::uint64_t e = std::min(run.end, n);
    for (std::uint64_t i = run.start; i < e; ++i) {
      if (cs.at[i] == unset) cs.at[i] = static_cast<std::uint32_t>(k + 1);
    }
  }
  for (auto& i : cs.at) {
    if (i == unset) i = 0;
  }
  return cs;
}

// Applies `change` to the styles of characters [start, end): to the base
// style and every run when the range is the whole text, else to the
// characters of the range, whose runs are then rebuilt from equal stretches.
template <class Change>
void restyle_range(TextData& text, std::uint64_t start, std::uint64_t end, Change&& change) {
  const std::uint64_t n = utf8::char_count(text.characters);
  if (n == 0 || (start == 0 && end >= n)) {
    change(text.style);
    for (StyleRun& run : text.runs) change(run.style);
    text.normalize_runs();
    return;
  }
  const std::uint64_t e = std::min(n, end);
  if (start >= e) return;

  CharStyles cs = char_styles(text);
  // Each style met in the range is changed once; its changed copy is shared
  // by every character that had it.
  const std::size_t originals = cs.styles.size();
  std::vector<std::uint32_t> changed(originals, std::numeric_limits<std::uint32_t>::max());
  for (std::uint64_t i = start; i < e; ++i) {
    std::uint32_t& slot = changed[cs.at[i]];
    if (slot == std::numeric_limits<std::uint32_t>::max()) {
      TextStyle copy = cs.styles[cs.at[i]];
      change(copy);
      slot = static_cast<std::uint32_t>(cs.styles.size());
      cs.styles.push_back(std::move(copy));
    }
    cs.at[i] = slot;
  }

  std::vector<StyleRun> runs;
  const auto close = [&](std::uint64_t from, std::uint64_t to, std::uint32_t g) {
    if (!text_style_eq(cs.styles[g], text.style)) runs.push_back({from, to, cs.styles[g]});
  };
  std::uint64_t group_start = 0;
  std::uint32_t group = cs.at[0];
  for (std::uint64_t i = 1; i < n; ++i) {
    const std::uint32_t k = cs.at[i];
    if (k == group || text_style_eq(cs.styles[k], cs.styles[group])) continue;
    close(group_start, i, group);
    group_start = i;
    group = k;
  }
  close(group_start, n, group);
  text.runs = std::move(runs);
}

bool is_apostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

std::string title_case(std::string_view s, std::optional<char32_t> previous) {
  bool word_start = !(previous && (utf8::is_alphanumeric(*previous) || is_apostrophe(*previous)));
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const utf8::Decoded d = utf8::decode(s, pos);
    const std::size_t len = std::max<std::size_t>(d.length, 1);
    const std::string_view piece = s.substr(pos, len);
    pos += len;
    const bool alnum = utf8::is_alphanumeric(d.code_point);
    if (word_start && alnum) {
      out += utf8::to_upper(piece);
      word_start = false;
      continue;
    }
    out += piece;
    word_start = !alnum && !is_apostrophe(d.code_point);
  }
  return out;
}

}  // namespace

void replace_text_range(TextData& text, std::uint64_t start, std::uint64_t end, std::string_view new_text) {
  const std::uint64_t n = utf8::char_count(text.characters);
  const std::uint64_t a = std::min(start, n);
  const std::uint64_t b = std::min(end, n);
  const std::uint64_t c = std::max(a, b);
  const std::uint64_t after = a + utf8::char_count(new_text);

  if (!text.paragraphs.empty()) fit_paragraphs_to_edit(text, a, c, new_text);

  const std::size_t ba = byte_at(text.characters, a);
  const std::size_t bc = byte_at(text.characters, c);
  std::string chars;
  chars.reserve(text.characters.size() - (bc - ba) + new_text.size());
  chars.append(text.characters, 0, ba);
  chars.append(new_text);
  chars.append(text.characters, bc);
  text.characters = std::move(chars);

  // b, not c, bounds the tests below; they differ only for an end before the
  // start, and then no run starts or ends strictly inside the empty range.
  for (StyleRun& run : text.runs) {
    const std::uint64_t s = run.start;
    const std::uint64_t e = run.end;
    if (s <= a) {
      run.start = s;
    } else if (s < b) {
      run.start = after;
    } else {
      run.start = moved(s, c, after);
    }
    if (s < a && e == a) {
      // A run that reaches the edit point from before grows over the new text.
      run.end = after;
    } else if (a < e && e < b) {
      run.end = after;
    } else if (e > a) {
      run.end = moved(e, c, after);
    }
  }
  text.normalize_runs();
}

void apply_text_range_style(TextData& text, std::uint64_t start, std::uint64_t end,
                            const std::function<void(TextStyle&)>& edit) {
  restyle_range(text, start, end, edit);
}

void apply_style_to_range(TextData& text, std::uint64_t start, std::uint64_t end, const TextStyle& source,
                          std::string_view id) {
  restyle_range(text, start, end, [&](TextStyle& s) { s.apply_text_style(source, id); });
}

void remove_style_from_range(TextData& text, std::uint64_t start, std::uint64_t end) {
  restyle_range(text, start, end, [](TextStyle& s) { s.style_id.reset(); });
}

void update_style_runs(TextData& text, std::string_view id, const TextStyle& source) {
  const auto bound = [&](const TextStyle& s) { return s.style_id && *s.style_id == id; };
  if (bound(text.style)) text.style.apply_text_style(source, id);
  for (StyleRun& run : text.runs) {
    if (bound(run.style)) run.style.apply_text_style(source, id);
  }
  text.normalize_runs();
}

std::string apply_text_case(std::string_view characters, TextCase text_case, std::optional<char32_t> previous) {
  switch (text_case) {
    case TextCase::Upper: return utf8::to_upper(characters);
    case TextCase::Lower: return utf8::to_lower(characters);
    case TextCase::Title: return title_case(characters, previous);
    case TextCase::Original:
    case TextCase::SmallCaps: break;
  }
  return std::string(characters);
}

}  // namespace sketvane::doc
