#pragma once

// The records inside the answers of dev-mode inspection and branch review:
//
//   inspect.properties   {sections: [InspectSection]}
//   inspect.assets       {assets: [InspectAsset]}
//   inspect.readyForDev  {items: [ReadyForDevItem]}
//   branch.list          [{id, name, time, state, index?}], state a BranchState
//   branch.review        {id, name, state, branch: ReviewSide, main: ReviewSide,
//                         conflicts: [BranchConflict]}
//
// The commands build the answers around them. Written only; an optional
// member is left out when absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "collab/record.hpp"
#include "doc/tree/node.hpp"
#include "engine/core/core_types.hpp"
#include "engine/export/asset_kind.hpp"
#include "engine/json/change_list_json_p.hpp"
#include "format/branches.hpp"

namespace sketvane::engine {

// One property row: "Weight" with "Bold", and for a paint the colour in the
// requested format, and the style or variable the value comes from.
struct InspectRow {
  std::string label;
  std::string value;
  std::optional<std::string> color;
  std::optional<std::string> token;
  friend bool operator==(const InspectRow&, const InspectRow&) = default;
};

// One group of a layer's properties (layout, typography, fills, ...).
struct InspectSection {
  std::string title;
  std::vector<InspectRow> rows;
  friend bool operator==(const InspectSection&, const InspectSection&) = default;
};

struct InspectAsset {
  NodeId id = 0;
  std::string name;
  AssetKind kind = AssetKind::Export;
  std::vector<std::string> exports;
  friend bool operator==(const InspectAsset&, const InspectAsset&) = default;
};

struct ReadyForDevItem {
  NodeId id = 0;
  std::string name;
  NodeId page = 0;
  doc::DevStatus status = doc::DevStatus::None;
  friend bool operator==(const ReadyForDevItem&, const ReadyForDevItem&) = default;
};

// A branch's state is the one its file stores.
using BranchState = format::BranchState;

// A document-level property that changed, by its label (`doc_field_label`).
struct DocumentChange {
  std::string what;
  ChangeKind change = ChangeKind::Changed;
  friend bool operator==(const DocumentChange&, const DocumentChange&) = default;
};

// What changed on one side of a review since the branch was made or last
// updated from main; `truncated` when the lists were cut short.
struct ReviewSide {
  std::vector<LayerChange> layers;
  std::vector<DocumentChange> document;
  bool truncated = false;
  friend bool operator==(const ReviewSide&, const ReviewSide&) = default;
};

enum class ConflictSide : std::uint8_t { Branch, Main };

// The same property changed on both sides, or a layer deleted on one side
// and edited on the other. A resolution names the conflict by its key.
struct BranchConflict {
  std::string key;
  std::optional<NodeId> id;  // none for a document-level conflict
  std::string name;
  std::string property;
  std::string branch;  // what each side did, in a word ("edited", "deleted", ...)
  std::string main;
  std::optional<ConflictSide> deleted_by;
  friend bool operator==(const BranchConflict&, const BranchConflict&) = default;
};

// {"title", "rows"}, a row {"label", "value", "color"?, "token"?}.
base::json::Value inspect_section_to_value(const InspectSection& section);
// {"id", "name", "kind", "exports"}; the kind "export", "icon" or "image".
base::json::Value inspect_asset_to_value(const InspectAsset& asset);
// {"id", "name", "page", "status"}; the status "none", "readyForDev" or
// "completed".
base::json::Value ready_for_dev_item_to_value(const ReadyForDevItem& item);
// "active", "merged" or "archived".
base::json::Value branch_status_to_value(BranchState state);
// How a review names a change to a file's own entries and fields, in a
// document change and in a conflict over an entry: "Added", "Removed" or
// "Changed". Layer changes keep their own lower-case names.
std::string_view review_change_word(ChangeKind kind);
// {"layers", "document", "truncated"}, all written; a document change is
// {"what", "change"}, the change a `review_change_word`.
base::json::Value review_side_to_value(const ReviewSide& side);
// {"key", "id"?, "name", "property", "branch", "main", "deletedBy"?}.
base::json::Value branch_conflict_to_value(const BranchConflict& conflict);

// The label of a document-level property, from its JSON name: each
// upper-case letter (Unicode's Uppercase) becomes a blank and its lower
// case ("documentColors" gives "document colors"). Empty for a field
// without a name.
std::string doc_field_label(collab::DocField field);
std::string doc_field_label(std::string_view json_name);

}  // namespace sketvane::engine
