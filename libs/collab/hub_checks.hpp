#pragma once

// What the hub does with a batch before everybody sees it: the checks and
// the commit onto its confirmed document, the bounded history that catches
// returning clients up, the fixes that answer a refused batch, and the
// snapshot that builds the whole document for a joining client.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "collab/field_value.hpp"
#include "collab/hub_record.hpp"
#include "collab/record.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::collab {

// Checks the batch and, when every check passes, commits it: the new
// document, seq + 1 and the tombstones. On failure nothing changes.
[[nodiscard]] std::expected<void, CollabError> hub_apply_batch(HubDocument& hub, std::uint32_t author,
                                                               std::uint64_t base_seq,
                                                               std::span<const RecordOp> changes);

// Appends to the history, then drops the oldest records while any of the
// three budgets is exceeded (a record over a budget on its own empties it).
void history_push(HubDocument& hub, Accepted accepted);

// The operations that set every record the batch touched back to the hub's
// current value.
[[nodiscard]] std::expected<std::vector<RecordOp>, CollabError> refusal_fixes(
    const HubDocument& hub, std::span<const RecordOp> changes);

// The operation that gives one record the value it has now.
std::optional<RecordOp> restore_op(const FieldKey& key, std::optional<base::json::Value> value);

// The reason a Reject carries for an error.
std::string reject_reason_text(const CollabError& error);

// "style S:1", "comment thread 3", "variable collection ...", "variable ...",
// "ready-for-dev snapshot of 12", "image <hash>".
std::string entry_label(const EntryKey& entry);

bool entry_exists(const doc::Document& document, const EntryKey& entry);

// The keys of every entry of one keyed list (`Styles`, `Comments`,
// `Collections` or `Variables`; nothing for other fields), in list order.
std::vector<EntryKey> entry_keys(const doc::Document& document, DocField list);

// The client whose id range an entry id is in: the high 32 bits of its
// number; 0 for an id that is not its list's prefix and decimal digits
// within 64 bits. Dev snapshots and images have no owner (0).
std::uint32_t entry_owner(const EntryKey& entry);

// The operations that build the document from nothing: every page's
// subtree in page order, then the document fields and entries.
[[nodiscard]] std::expected<std::vector<RecordOp>, CollabError> snapshot_operations(const KeyedDocument& keyed);

// No pages, no layers, every other field empty or absent.
doc::Document empty_document();

// The estimated bytes of an operation for the history's byte budget; a
// cheap walk of its values, saturating at the largest 64-bit value.
std::uint64_t estimated_op_size(const RecordOp& op);
std::uint64_t estimated_value_size(const base::json::Value& value);

}  // namespace sketvane::collab
