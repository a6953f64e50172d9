#pragma once

// Field by field sameness of layer records, and the create operation that
// describes a new layer by the fields in which it differs from a fresh one.
//
// Sameness is exact: floats by IEEE equality (a NaN is never equal, so a
// field holding one always counts as changed; -0 equals +0), lists in
// order, optional values both absent or both present and equal, records
// field by field. These are the document types' own derived equalities;
// the named operations below give each comparison the change history makes
// one name.

#include <expected>
#include <span>
#include <string>

#include "collab/record.hpp"
#include "doc/layout/layout.hpp"
#include "doc/paint/paint.hpp"
#include "doc/paint/stroke.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/node.hpp"
#include "doc/values/component_records.hpp"
#include "doc/vector/vector_network.hpp"

namespace sketvane::collab {

// Whether one field differs between two versions of a layer; `Parent` and
// `Position` never do here (moves are the document diff's business).
bool node_field_differs(NodeField field, const doc::Node& a, const doc::Node& b);

// Whether two layer records differ anywhere: id, parent, children in order,
// kind with its data and every field.
bool node_differs(const doc::Node& a, const doc::Node& b);

// The diffable fields: Name to DevResources in index order, Kind included.
inline constexpr std::size_t kFirstDiffableField = static_cast<std::size_t>(NodeField::Name);

// The Create that makes `node` at `position`: its kind value, its parent and
// the fields (never Kind, Parent or Position) in which it differs from a
// fresh layer of its kind with an empty name and size 0, in field order.
[[nodiscard]] std::expected<RecordOp, CollabError> node_create_op(const doc::Node& node,
                                                                  std::string position);

// ---- the named comparisons. Most live beside their types in the document
// model (strokes_eq, corners_eq, child_layout_eq, auto_layout_eq,
// grid_list_eq, exports_eq, style_refs_eq, code_links_eq, text_pairs_eq,
// text_style_eq, and a brush or a decoration look through their records'
// own equality); these are the rest. Each stops at the first difference;
// lists compare their lengths first.

template <class T>
bool lists_eq(std::span<const T> a, std::span<const T> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

inline bool paints_eq(std::span<const doc::Paint> a, std::span<const doc::Paint> b) { return lists_eq(a, b); }
inline bool prototype_settings_eq(const doc::PrototypeSettings& a, const doc::PrototypeSettings& b) {
  return a == b;
}

}  // namespace sketvane::collab
