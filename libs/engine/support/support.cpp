/*
 * Small stateless helpers: two orderings for sorting, two text conversions and a layer-name
 * lookup. The orderings are strict "comes before" tests that treat ties as equal, so a caller who
 * cares about the order of ties needs a stable sort. The text conversions build new strings and
 * leave their input alone.
 */
#include "engine/support/support.hpp"

#include <string_view>

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "doc/values/comment.hpp"
#include "doc/variables/style.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::engine {

namespace {

// Any key not listed gets rank 1, between sizes and rotation, so a new property needs no entry
// unless its order matters.
int prop_rank(std::string_view key) {
  if (key == "w" || key == "h" || key == "width" || key == "height") return 0;
  if (key == "rotation") return 2;
  if (key == "x" || key == "y") return 3;
  return 1;
}

// The view points into v, so it lasts no longer than that value. A missing member and one that
// isn't a string both give the empty text.
std::string_view text_member(const base::json::Value& v, std::string_view key) {
  const base::json::Value* m = v.find(key);
  return m && m->is_string() ? std::string_view(m->as_string()) : std::string_view{};
}

}  // namespace

bool node_prop_order(std::string_view a, std::string_view b) { return prop_rank(a) < prop_rank(b); }

std::string sanitize_file_name(std::string_view text, std::size_t limit) {
  static constexpr std::string_view kReplaced = "/\\:*?\"<>|";
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  // The limit counts decoded characters, not bytes: 200 two-byte letters take 400 bytes.
  for (std::size_t taken = 0; taken < limit && pos < text.size(); ++taken) {
    const auto d = base::utf8::decode(text, pos);
    if (d.length == 0) break;
    const char32_t cp = d.code_point;
    // The cp < 0x80 test must come before the narrowing cast. U+012F cut to one byte is 0x2F, the
    // slash, and would be replaced by mistake.
    if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F) || (cp < 0x80 && kReplaced.find(static_cast<char>(cp)) != kReplaced.npos)) {
      out.push_back('_');
    } else if (d.valid) {
      out.append(text.substr(pos, d.length));
    } else {
      base::utf8::append(out, cp);  // malformed bytes become U+FFFD
    }
    pos += d.length;
  }
  return out;
}

std::string snake_case_key(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (char ch : text) {
    if (ch >= 'A' && ch <= 'Z') {
      out.push_back('_');
      out.push_back(static_cast<char>(ch - 'A' + 'a'));
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

bool code_link_order(const base::json::Value& a, const base::json::Value& b) {
  const auto ka = std::pair(text_member(a, "component"), text_member(a, "language"));
  const auto kb = std::pair(text_member(b, "component"), text_member(b, "language"));
  return ka < kb;
}

std::string branch_layer_label(const doc::Document& main, const doc::Document& branch, const doc::Document& base,
                               doc::NodeId id) {
  // The first document holding the id wins, even if a later one has another name for it.
  for (const doc::Document* d : {&main, &branch, &base})
    if (const doc::Node* n = d->node(id)) return n->name;
  return std::to_string(id);
}

}  // namespace sketvane::engine
