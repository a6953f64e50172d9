#include "doc/variables/expr_names.hpp"

#include <algorithm>
#include <bit>
#include <random>

#include "base/utf8.hpp"
#include "doc/variables/expr_parser.hpp"

namespace sketvane::doc {

namespace {

// Polynomial hashing modulo 2^64, so that any stretch of the text hashes in
// constant time from prefix hashes. Every hit is confirmed by comparing the
// characters, so the hash only decides speed. Its base is drawn once per
// process: names chosen to collide for one base (to slow lookups down) do
// not collide for another, and the one base-independent family of
// collisions needs keys longer than an expression may be, so keys that long
// are never hashed.
std::uint64_t hash_base() {
  static const std::uint64_t base = [] {
    std::random_device device;
    const std::uint64_t drawn = (std::uint64_t{device()} << 32) ^ device();
    return drawn | 0x100000001ull;  // odd, and never a small number
  }();
  return base;
}

std::uint64_t push_char(std::uint64_t hash, std::uint64_t base, char32_t c) { return hash * base + c; }

// Walks the characters of UTF-8 text as the parser decodes it.
template <class F>
void for_each_char(std::string_view utf8, F&& f) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      f(static_cast<char32_t>(byte));
      ++i;
      continue;
    }
    const base::utf8::Decoded d = base::utf8::decode(utf8, i);
    f(d.code_point);
    i += d.length;
  }
}

}  // namespace

bool is_expr_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return base::utf8::is_white_space(c);
}

bool is_expr_word(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return base::utf8::is_alphanumeric(c);
}

// ---- ExprChars ----

ExprChars::ExprChars(std::string_view utf8) {
  chars_.reserve(utf8.size());
  for_each_char(utf8, [&](char32_t c) { chars_.push_back(c); });
}

std::uint64_t ExprChars::hash(std::size_t begin, std::size_t length) const {
  if (prefix_.empty()) {
    const std::uint64_t base = hash_base();
    prefix_.resize(chars_.size() + 1);
    power_.resize(chars_.size() + 1);
    prefix_[0] = 0;
    power_[0] = 1;
    for (std::size_t i = 0; i < chars_.size(); ++i) {
      prefix_[i + 1] = push_char(prefix_[i], base, chars_[i]);
      power_[i + 1] = power_[i] * base;
    }
  }
  return prefix_[begin + length] - prefix_[begin] * power_[length];
}

// ---- ExprNameIndex ----

ExprNameIndex::ExprNameIndex(const std::vector<Variable>& variables) {
  const std::uint64_t base = hash_base();
  entries_.reserve(variables.size() * 2);
  std::vector<bool> has_length(kMaxExprChars + 1, false);
  // The walk over the lengths below stops at the longest key, not at the
  // longest expression: a few short names cost a few steps.
  std::uint32_t longest = 0;
  const auto add = [&](std::string_view key, std::uint32_t place, bool is_id) {
    // No text can name an empty key bare, nor a key longer than an
    // expression; find() looks for those the plain way.
    if (key.empty() || key.size() > 4 * kMaxExprChars) return;
    Entry e{place, is_id, 0, 0};
    for_each_char(key, [&](char32_t c) {
      e.hash = push_char(e.hash, base, c);
      ++e.chars;
    });
    if (e.chars > kMaxExprChars) return;
    has_length[e.chars] = true;
    longest = std::max(longest, e.chars);
    entries_.push_back(e);
  };
  for (std::uint32_t place = 0; place < variables.size(); ++place) {
    add(variables[place].name, place, false);
    add(variables[place].id, place, true);
  }
  for (std::size_t n = longest; n > 0; --n) {
    if (has_length[n]) lengths_.push_back(static_cast<std::uint32_t>(n));
  }
  slots_.assign(std::bit_ceil(std::max<std::size_t>(16, entries_.size() * 2)), 0);
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    std::size_t s = home(entries_[i].hash, entries_[i].chars);
    while (slots_[s] != 0) s = (s + 1) & (slots_.size() - 1);
    slots_[s] = i + 1;
  }
}

std::string_view ExprNameIndex::key_of(const std::vector<Variable>& variables, const Entry& e) {
  // An index kept past a change it did not see names places the list may
  // no longer have: such an entry matches nothing rather than reading past
  // the list.
  if (e.place >= variables.size()) return {};
  const Variable& v = variables[e.place];
  return e.is_id ? std::string_view(v.id) : std::string_view(v.name);
}

std::size_t ExprNameIndex::home(std::uint64_t hash, std::uint32_t chars) const {
  const std::uint64_t mixed = (hash ^ (std::uint64_t{chars} << 40)) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(mixed >> 32) & (slots_.size() - 1);
}

std::ptrdiff_t ExprNameIndex::find(const std::vector<Variable>& variables, std::string_view key) const {
  const std::uint64_t base = hash_base();
  std::uint64_t hash = 0;
  std::uint32_t chars = 0;
  for_each_char(key, [&](char32_t c) {
    hash = push_char(hash, base, c);
    ++chars;
  });
  if (chars == 0 || chars > kMaxExprChars) {
    for (std::size_t i = 0; i < variables.size(); ++i) {
      if (variables[i].id == key || variables[i].name == key) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  }
  for (std::size_t s = home(hash, chars); slots_[s] != 0; s = (s + 1) & (slots_.size() - 1)) {
    const Entry& e = entries_[slots_[s] - 1];
    if (e.hash == hash && e.chars == chars && key_of(variables, e) == key) return e.place;
  }
  return -1;
}

std::optional<ExprNameIndex::Match> ExprNameIndex::match_at(const std::vector<Variable>& variables,
                                                            const ExprChars& text, std::size_t at) const {
  const std::u32string& s = text.chars();
  for (const std::uint32_t length : lengths_) {
    if (length > s.size() - at) continue;
    const std::uint64_t hash = text.hash(at, length);
    for (std::size_t slot = home(hash, length); slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
      const Entry& e = entries_[slots_[slot] - 1];
      if (e.hash != hash || e.chars != length) continue;
      // The key is compared within the text's `length` characters, so that
      // an entry whose variable changed unseen can only fail to match.
      const std::size_t end = at + length;
      std::size_t i = at;
      bool same = true;
      for_each_char(key_of(variables, e), [&](char32_t c) { same = same && i < end && s[i++] == c; });
      if (!same || i != end) continue;
      // Every entry with this key ends in the same character, so when the
      // first is cut off by a following word character all of them are.
      const bool cut = is_expr_word(s[at + length - 1]) && at + length < s.size() && is_expr_word(s[at + length]);
      if (cut) break;
      return Match{e.place, length};
    }
  }
  return std::nullopt;
}

// ---- VariableList ----

std::shared_ptr<const ExprNameIndex> VariableList::expr_name_index() const {
  std::shared_ptr<const ExprNameIndex> index = index_.load();
  if (index) return index;
  // Readers that come here at once each build one; the first published is
  // kept and handed to all of them.
  auto built = std::make_shared<const ExprNameIndex>(items_.get());
  if (index_.compare_exchange_strong(index, built)) return built;
  return index;
}

// ---- ExprNames ----

ExprNames::ExprNames(const Variables& variables)
    : variables_(variables), index_(variables.variables.expr_name_index()) {}

const Variable* ExprNames::find(std::string_view key) const {
  const std::ptrdiff_t place = index_->find(variables_.variables, key);
  return place < 0 ? nullptr : &variables_.variables[static_cast<std::size_t>(place)];
}

std::optional<ExprNames::Match> ExprNames::match_at(const ExprChars& text, std::size_t at) const {
  const auto m = index_->match_at(variables_.variables, text, at);
  if (!m) return std::nullopt;
  return Match{&variables_.variables[m->place], m->length};
}

}  // namespace sketvane::doc
