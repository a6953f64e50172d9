/*
 * Searches layers by name and picks the next number for names such as "Frame 3". Both only read
 * the document.
 */
#include "doc/tree/search.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::doc {

// Results follow the page order, then the order of subtree_ids within each page. An empty query
// matches each layer, and pages themselves are left out.
std::vector<NodeId> find_nodes_by_name(const Document& doc, std::string_view query, std::optional<NodeId> page) {
  // Lowered once here, and each name below, so that letter case does not matter.
  const std::string needle = base::utf8::to_lower(query);
  const std::vector<NodeId> roots = page ? std::vector<NodeId>{*page} : doc.pages;
  std::vector<NodeId> out;
  for (NodeId root : roots) {
    for (NodeId id : subtree_ids(doc, root)) {
      const Node* n = doc.node(id);
      if (!n || n->is(NodeType::Page)) continue;
      if (needle.empty() || base::utf8::to_lower(n->name).find(needle) != std::string::npos) out.push_back(id);
    }
  }
  return out;
}

namespace {

// The number of "<base> <digits>" (an optional '+' before the digits).
std::optional<std::uint64_t> numbered(std::string_view name, std::string_view base) {
  if (!name.starts_with(base)) return std::nullopt;
  name.remove_prefix(base.size());
  if (name.empty() || name.front() != ' ') return std::nullopt;
  name.remove_prefix(1);
  // With the base "Frame", both "Frame 3" and "Frame +3" give 3, while "Frame3" and "Frame 3b"
  // give none.
  if (!name.empty() && name.front() == '+') name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : name) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(ch - '0');
    // Checked before the multiplication, which could otherwise wrap to a small number.
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

}  // namespace

std::string next_numbered_name(const Document& doc, std::string_view base) {
  std::optional<std::uint64_t> largest;
  // Goes through the nodes of the whole document, so numbering continues across pages: "Frame 2"
  // and "Frame 7" lead to "Frame 8".
  for (const auto& [id, rec] : doc.nodes()) {
    if (auto n = numbered(rec->name, base); n && (!largest || *n > *largest)) largest = n;
  }
  if (!largest) return fmt::format("{} 1", base);
  // At the largest number the count cannot go higher; a repeated name is
  // harmless, so it stays there rather than wrapping to 0.
  const std::uint64_t next = *largest == UINT64_MAX ? UINT64_MAX : *largest + 1;
  return fmt::format("{} {}", base, next);
}

}  // namespace sketvane::doc
