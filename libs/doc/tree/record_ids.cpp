/*
 * Picks numbers for new variable, collection, mode, style and comment ids. Each maker first
 * gathers the numbers that existing ids carry, then asks next_id_in_client_range for one from the
 * counter in the document, which the kinds share. When that gives none, a fallback works from the
 * existing records alone. The makers return an id without adding a record, so outside a session
 * two calls in a row give the same id unless the record is added between them.
 */
#include "doc/tree/record_ids.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <set>

namespace sketvane::doc {

namespace {

constexpr std::uint64_t kMax = UINT64_MAX;

// Stops at the top instead of wrapping to 0, which would land in client 0's numbers.
std::uint64_t saturating_next(std::uint64_t v) { return v == kMax ? kMax : v + 1; }
// The upper 32 bits are the client and the lower 32 its own count: 8589934597 is 2 * 2^32 + 5, so
// client 2.
std::uint32_t client_of(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }

std::optional<std::uint64_t> parse_digits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(ch - '0');
    // Tested before multiplying, since the product itself could wrap. After 1844674407370955161 a
    // last digit 5 still fits, giving the largest 64-bit value, while a 6 lowers the limit to
    // ...160 and is refused.
    if (value > (kMax - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

// One more than the largest number, whatever its client; 1 without any.
// With the largest 64-bit value itself taken, the count cannot go higher
// and the lowest free number is used instead of repeating that one.
std::uint64_t past_largest(std::span<const std::uint64_t> used) {
  if (used.empty()) return 1;
  const std::uint64_t largest = *std::max_element(used.begin(), used.end());
  if (largest != kMax) return largest + 1;
  // The loop ends because the taken numbers are finite; with the largest value and 1 taken it
  // returns 2.
  const std::set<std::uint64_t> taken(used.begin(), used.end());
  std::uint64_t next = 1;
  while (taken.contains(next)) ++next;
  return next;
}

}  // namespace

std::optional<std::uint64_t> id_number_after_prefix(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix) || text.size() == prefix.size()) return std::nullopt;
  return parse_digits(text.substr(prefix.size()));
}

std::optional<std::uint64_t> mode_number(std::string_view text) {
  // The last "/mode" counts, so "a/mode1/mode9" gives 9; the 5 skips the marker's own length.
  const std::size_t at = text.rfind("/mode");
  return parse_digits(at == std::string_view::npos ? text : text.substr(at + 5));
}

std::vector<std::uint64_t> variable_ids_with_prefix(std::span<const Variable> variables) {
  std::vector<std::uint64_t> out;
  for (const Variable& v : variables) {
    if (auto n = id_number_after_prefix(v.id, variable_id_prefix)) out.push_back(*n);
  }
  return out;
}

std::vector<std::uint64_t> collection_ids_with_prefix(std::span<const Collection> collections) {
  std::vector<std::uint64_t> out;
  for (const Collection& c : collections) {
    if (auto n = id_number_after_prefix(c.id, collection_id_prefix)) out.push_back(*n);
  }
  return out;
}

std::vector<std::uint64_t> mode_id_numbers(std::span<const Collection> collections) {
  std::vector<std::uint64_t> out;
  for (const Collection& c : collections) {
    for (const Mode& m : c.modes) {
      if (auto n = mode_number(m.id)) out.push_back(*n);
    }
  }
  return out;
}

std::vector<std::uint64_t> style_ids_with_prefix(std::span<const Style> styles) {
  std::vector<std::uint64_t> out;
  for (const Style& s : styles) {
    if (auto n = id_number_after_prefix(s.id, style_id_prefix)) out.push_back(*n);
  }
  return out;
}

// The used numbers should cover the records of the kind being made, since the counter is only
// compared with them. A successful call moves the counter on, except at the top of the range.
std::optional<std::uint64_t> next_id_in_client_range(Document& doc, std::span<const std::uint64_t> used) {
  const std::uint32_t c = doc.id_client;
  if (c == 0) return std::nullopt;
  std::optional<std::uint64_t> largest;
  for (std::uint64_t u : used) {
    // Numbers of other clients are passed over, so a high id from elsewhere cannot pull this
    // counter out of its range.
    if (client_of(u) == c && (!largest || u > *largest)) largest = u;
  }
  // Catches the counter up with ids already present. With the counter at 6 and 40 in use within
  // the range, it moves to 41, which is handed out below, leaving 42.
  if (largest && *largest >= doc.next_id) {
    // The counter never leaves the range: past its top lie the next
    // client's ids.
    const std::uint64_t past = saturating_next(*largest);
    doc.next_id = client_of(past) == c ? past : *largest;
  }
  const std::uint64_t candidate = doc.next_id;
  const std::uint64_t advanced = saturating_next(candidate);
  if (client_of(advanced) == c) doc.next_id = advanced;
  // At the top of the range the counter stays put, so once that number is in use the candidate
  // equals the largest and is refused here.
  if (client_of(candidate) == c && (!largest || *largest < candidate)) return candidate;
  return std::nullopt;
}

std::string new_prefixed_id(Document& doc, std::string_view prefix, std::span<const std::uint64_t> used) {
  // 0 can stand for "none" because a number from the counter belongs to a nonzero client and is
  // therefore at least 2^32.
  const std::uint64_t n = next_id_in_client_range(doc, used).value_or(0);
  if (n != 0) return fmt::format("{}{}", prefix, n);
  return fmt::format("{}{}", prefix, past_largest(used));
}

std::string new_variable_id(Document& doc) {
  const auto used = variable_ids_with_prefix(doc.variables.variables);
  return new_prefixed_id(doc, variable_id_prefix, used);
}

std::string new_collection_id(Document& doc) {
  const auto used = collection_ids_with_prefix(doc.variables.collections);
  return new_prefixed_id(doc, collection_id_prefix, used);
}

// An unknown collection gives nothing and leaves the counter alone. The numbers in use come from
// the modes of all collections, while the final check looks only at this one.
std::optional<std::string> new_mode_id(Document& doc, std::string_view collection_id) {
  const auto& collections = doc.variables.collections;
  auto it = std::find_if(collections.begin(), collections.end(),
                         [&](const Collection& c) { return c.id == collection_id; });
  if (it == collections.end()) return std::nullopt;
  auto has_mode = [&](const std::string& id) {
    return std::any_of(it->modes.begin(), it->modes.end(), [&](const Mode& m) { return m.id == id; });
  };
  const auto used = mode_id_numbers(collections);
  if (auto n = next_id_in_client_range(doc, used)) {
    std::string candidate = fmt::format("{}/mode{}", collection_id, *n);
    if (!has_mode(candidate)) return candidate;
  }
  // Counting starts after the number of modes, not after the largest: mode7 and mode8 give mode3,
  // and mode2 and mode3 give mode4 because 3 is taken.
  for (std::uint64_t k = it->modes.size() + 1;; ++k) {
    std::string candidate = fmt::format("{}/mode{}", collection_id, k);
    if (!has_mode(candidate)) return candidate;
  }
}

std::string new_style_id(Document& doc) {
  const auto used = style_ids_with_prefix(doc.styles);
  if (auto n = next_id_in_client_range(doc, used)) return fmt::format("S:{}", *n);
  if (doc.styles.empty()) return "S:1";
  for (std::uint64_t k = doc.styles.size() + 1;; ++k) {
    std::string candidate = fmt::format("S:{}", k);
    // A style's name blocks a candidate as well as its id. With S:1, S:2 and an S:9 named "S:4",
    // counting starts at 4 and ends at S:5.
    const bool taken = std::any_of(doc.styles.begin(), doc.styles.end(),
                                   [&](const Style& s) { return s.id == candidate || s.name == candidate; });
    if (!taken) return candidate;
  }
}

std::uint64_t new_comment_id(Document& doc) {
  std::vector<std::uint64_t> used;
  used.reserve(doc.comments.size());
  // Comment ids are bare numbers, so there is no prefix to parse and none is passed over.
  for (const Comment& c : doc.comments) used.push_back(c.id);
  if (auto n = next_id_in_client_range(doc, used)) return *n;
  return past_largest(used);
}

// Ids without a readable number add nothing, and plain small numbers count as client 0, so a
// document with only those gives 0.
std::uint32_t max_client_number(const Document& doc) {
  std::uint32_t out = 0;
  auto take = [&](std::uint64_t v) { out = std::max(out, client_of(v)); };
  for (const auto& [id, rec] : doc.nodes()) take(id);
  for (const Comment& c : doc.comments) take(c.id);
  for (std::uint64_t v : style_ids_with_prefix(doc.styles)) take(v);
  for (std::uint64_t v : variable_ids_with_prefix(doc.variables.variables)) take(v);
  for (std::uint64_t v : collection_ids_with_prefix(doc.variables.collections)) take(v);
  for (std::uint64_t v : mode_id_numbers(doc.variables.collections)) take(v);
  return out;
}

}  // namespace sketvane::doc
