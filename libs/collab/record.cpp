/*
 * Turns the keys, field names and errors of the change history into text, assigns position keys to
 * a document and reads link parameters. The key texts are built in layers: a record key calls on
 * the field-name lookups or, for a document entry, on the entry text. Keying a document goes
 * through the page list, each node's children and then what is left over, all into one map that is
 * returned beside the document.
 */
#include "collab/record.hpp"

#include <array>

#include <fmt/format.h>

#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "collab/position_key.hpp"
#include "doc/tree/node_field_json.hpp"

namespace sketvane::collab {

std::string_view node_field_name(NodeField field) {
  const auto& names = base::json::describe_v<NodeField>.names;
  const auto i = static_cast<std::size_t>(field);
  return i < names.size() ? names[i] : std::string_view{};
}

// The names stand in enumerator order, since the field's value is the index: `CurrentPage` is 1
// and gives "currentPage". A new enumerator needs its name at the same place.
std::string_view doc_field_name(DocField field) {
  static constexpr std::array<std::string_view, kDocFieldCount> names{"name",
                                                                      "currentPage",
                                                                      "documentColors",
                                                                      "colorProfile",
                                                                      "imagePresets",
                                                                      "annotationCategories",
                                                                      "libraries",
                                                                      "styles",
                                                                      "styleOrder",
                                                                      "comments",
                                                                      "commentOrder",
                                                                      "collections",
                                                                      "collectionOrder",
                                                                      "variables",
                                                                      "variableOrder"};
  // A `DocField` can hold a byte beyond the enumerators; 15 or more gives an empty view.
  const auto i = static_cast<std::size_t>(field);
  return i < names.size() ? names[i] : std::string_view{};
}

namespace {

// The prefix keeps entries of different kinds apart when their ids agree: style "1" and variable
// "1" become "style/1" and "variable/1". `std::visit` needs a lambda for each alternative, so a
// new kind won't compile until it has one.
std::string entry_key_text(const EntryKey& key) {
  return std::visit(base::Overloaded{
                        [](const EntryKey::Style& k) { return "style/" + k.id; },
                        [](const EntryKey::Comment& k) { return fmt::format("comment/{}", k.id); },
                        [](const EntryKey::Collection& k) { return "collection/" + k.id; },
                        [](const EntryKey::Variable& k) { return "variable/" + k.id; },
                        [](const EntryKey::DevSnapshot& k) { return fmt::format("devSnapshot/{}", k.id); },
                        [](const EntryKey::Image& k) { return "image/" + k.hash; },
                    },
                    key.value);
}

}  // namespace

std::string RecordKey::to_string() const {
  return std::visit(base::Overloaded{
                        [](const Field& k) { return fmt::format("{}/{}", k.id, node_field_name(k.field)); },
                        [](const Layer& k) { return fmt::format("{}/layer", k.id); },
                        [](const Doc& k) { return fmt::format("doc/{}", doc_field_name(k.field)); },
                        [](const Entry& k) { return entry_key_text(k.entry); },
                    },
                    value);
}

std::string CollabError::to_string() const {
  return std::visit(base::Overloaded{
                        [](const NoSuchNode& e) { return fmt::format("no such node {}", e.id); },
                        [](const Other& e) { return e.text; },
                        [](const Encode& e) { return fmt::format("can't encode: {}", e.detail); },
                        [](const Decode& e) { return fmt::format("can't decode: {}", e.detail); },
                        [](const Protocol& e) { return fmt::format("protocol error: {}", e.detail); },
                    },
                    value);
}

void key_children(PositionKeys& position_keys, std::span<const NodeId> ids) {
  auto keys = position_keys_between(std::nullopt, std::nullopt, ids.size());
  // Open bounds always give keys; should they not, the list stays unkeyed.
  if (!keys) return;
  for (std::size_t i = 0; i < ids.size(); ++i) position_keys.set(ids[i], std::move((*keys)[i]));
}

KeyedDocument keyed_document(doc::Document document) {
  PositionKeys keys;
  key_children(keys, document.pages);
  document.nodes().for_each(
      [&](const NodeId&, const doc::NodeRef& node) { key_children(keys, node->children.to_vector()); });
  // Runs after the pages and children are keyed. Without the `contains` test the second page, also
  // parentless, would lose its "a1" to "a0".
  document.nodes().for_each([&](const NodeId& id, const doc::NodeRef& node) {
    if (!node->parent && !keys.contains(id)) keys.set(id, std::string("a0"));
  });
  document.changed.clear();
  return KeyedDocument{std::move(document), std::move(keys)};
}

std::optional<std::string> query_param(std::string_view query, std::string_view name) {
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Splits at the first `=`, so "host=a=b" gives "a=b" and "a=" an empty string, which differs
    // from no value.
    if (const std::size_t eq = pair.find('='); eq != std::string_view::npos && pair.substr(0, eq) == name) {
      return std::string(pair.substr(eq + 1));
    }
    // Tested after the pair, since the last pair has no `&` behind it. Otherwise `amp` is inside
    // the view, so the cut below stays in range and shortens the query each time.
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

std::optional<Access> parse_access(std::string_view text) {
  std::string word(base::utf8::trim_white_space(text));
  for (char& c : word) {
    // Bytes of non-ASCII letters lie outside this range and stay as they are, so the comparisons
    // below fail for them.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (word == "edit") return Access::Edit;
  if (word == "view") return Access::View;
  return std::nullopt;
}

}  // namespace sketvane::collab
