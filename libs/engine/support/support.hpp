#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <cstdint>
#include <functional>
#include <optional>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "collab/record.hpp"

namespace sketvane::engine {

// The order in which "node.set" applies its keys: sizes first, then other
// properties, then rotation, then position. True when a ranks below b.
bool node_prop_order(std::string_view a, std::string_view b);

// A file name from a layer or document name: at most `limit` characters,
// control characters and / \ : * ? " < > | turned into "_".
std::string sanitize_file_name(std::string_view text, std::size_t limit);
inline constexpr std::size_t kFileNameLimit = 200;

// "fontFamily" -> "font_family": each ASCII capital becomes "_" and its
// lower case.
std::string snake_case_key(std::string_view text);

// The order of code-connection links: by "component", then "language".
bool code_link_order(const base::json::Value& a, const base::json::Value& b);

// ---- the branch change list

// A layer's name in a branch review: its name in the main file's document,
// else in the branch's, else in the base the branch was made from; the id
// in decimal when none of them holds it. A layer is named alike on both
// sides of a review, and a deleted one by the name it had.
std::string branch_layer_label(const doc::Document& main, const doc::Document& branch, const doc::Document& base,
                               doc::NodeId id);

enum class BranchChangeKind : std::uint8_t { Added, Removed, Changed };
// "Added", "Removed", "Changed".
std::string_view branch_change_kind_name(BranchChangeKind kind);

struct BranchChangeLine {
  std::string text;
  BranchChangeKind kind = BranchChangeKind::Changed;
  friend bool operator==(const BranchChangeLine&, const BranchChangeLine&) = default;
};

// Names a changed keyed record for the list: a kind word ("style",
// "variable") and the record's name, or nothing. Given the record's new
// value when it is set, none when it is removed. The file commands supply it.
struct BranchChangeName {
  std::string kind_word;
  std::string name;
};
using DescribeBranchChange = std::function<std::optional<BranchChangeName>(
    const doc::Document& base, const collab::EntryKey& key, const base::json::Value* value)>;

// The line of the branch change list for one operation of the branch: a
// document field set ("CurrentPage", changed), a keyed record put or
// removed (`kind “name”`, added when the base has no such record, changed
// otherwise, or removed), nothing for layer operations or records that the
// describer does not name.
std::optional<BranchChangeLine> branch_change_line(const doc::Document& base, const collab::RecordOp& op,
                                                   const DescribeBranchChange& describe);

}  // namespace sketvane::engine
