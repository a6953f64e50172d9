#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/errors.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/walk_limits.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::doc {

// ---- queries ----

// The node and its descendants, depth first, children in order. Ids without
// a record are left out with everything below them; at most 5,000,001 ids.
std::vector<NodeId> subtree_ids(const Document& doc, NodeId id);
// Parent, grandparent, ...; at most 10,001 ids.
std::vector<NodeId> ancestor_ids(const Document& doc, NodeId id);
// The page that holds the node, or the node itself when it is a page.
std::optional<NodeId> page_of(const Document& doc, NodeId id);
// The frame-like layer on the page (past any sections) that contains the node.
std::optional<NodeId> top_level_frame(const Document& doc, NodeId id);
std::optional<std::size_t> child_index(const Document& doc, NodeId id);
bool is_ancestor_or_self(const Document& doc, NodeId ancestor, NodeId node);
// The page that `store` of the libraries record names when it is a hidden
// page: one without parent that the page list does not show.
std::optional<NodeId> hidden_store_page(const Document& doc);
bool in_library_components_page(const Document& doc, NodeId id);
// The nearest ancestor that is a frame, section, component, set or instance.
std::optional<NodeId> containing_frame(const Document& doc, NodeId id);
bool accepts_section(const Document& doc, NodeId id);
bool is_divider_page(const Document& doc, NodeId id);
// The variable mode in effect per collection at the node: the nearest pick.
ModeSelection effective_modes(const Document& doc, NodeId id);
// Appends the sections nested in the node through sections only, pre-order.
void sections_in(const Document& doc, NodeId id, std::size_t depth, std::vector<NodeId>& out);

// ---- edits ----

// Puts a record under a container at the position (end when none or past
// the end). The record's id must be free.
[[nodiscard]] std::expected<NodeId, DocError> insert_node(Document& doc, Node record, NodeId parent,
                                            std::optional<std::size_t> position = std::nullopt);
// As insert_node, for a caller that builds a tree top down and so knows how
// many layers lie above the parent (0 for a page): the depth limit is
// checked against that count instead of a walk up from the parent, which
// would cost as many steps as the layer is deep for every layer inserted.
[[nodiscard]] std::expected<NodeId, DocError> insert_node_below(Document& doc, Node record, NodeId parent,
                                                  std::size_t parent_depth,
                                                  std::optional<std::size_t> position = std::nullopt);
// A new layer with its kind's values, placed at (x, y) at the end of the parent.
[[nodiscard]] std::expected<NodeId, DocError> insert_new_node(Document& doc, NodeId parent, NodeKind kind, std::string_view name,
                                                double x, double y, double width, double height);
// Appends a new page with the default page settings. Fails only when the
// counter's id is in use (an exhausted counter repeats its last id).
[[nodiscard]] std::expected<NodeId, DocError> add_page(Document& doc, std::string_view name);
// Puts a complete page record back into the page list.
[[nodiscard]] std::expected<NodeId, DocError> insert_page(Document& doc, Node record);
// The hidden page of library components, made when there is none.
[[nodiscard]] std::expected<NodeId, DocError> library_components_page(Document& doc);

// Removes the node with its subtree. The last page cannot go.
[[nodiscard]] std::expected<void, DocError> remove_node(Document& doc, NodeId id);
// Moves the node under another parent keeping its place on the page.
[[nodiscard]] std::expected<void, DocError> move_node(Document& doc, NodeId id, NodeId new_parent,
                                        std::optional<std::size_t> position = std::nullopt);
// Links the node under another parent without touching its transform.
[[nodiscard]] std::expected<void, DocError> reparent_node(Document& doc, NodeId id, NodeId new_parent, std::size_t index);
// Moves the node within its own parent.
[[nodiscard]] std::expected<void, DocError> reorder_node(Document& doc, NodeId id, std::size_t index);

// Inserts copies of the records whose ids the map names, under the mapped
// ids, rewriting their links inside the copied set; the root's copy goes
// under `parent`. A mapped id that is already in use is refused.
[[nodiscard]] std::expected<NodeId, DocError> copy_subtree_into(Document& doc, std::span<const Node> records,
                                                  const std::map<NodeId, NodeId>& id_map, NodeId root,
                                                  NodeId parent, std::optional<std::size_t> position);
// Copies the subtree under new ids into the parent.
[[nodiscard]] std::expected<NodeId, DocError> duplicate_subtree(Document& doc, NodeId root, NodeId parent,
                                                  std::optional<std::size_t> position);

// The settings a new page gets.
NodeKind::Page default_page_settings();

}  // namespace sketvane::doc
