#pragma once

// The branches of a document file: for each branch "branches/{id}/base.json",
// "branches/{id}/head.json" and its own history under
// "branches/{id}/versions" (versions.hpp), then once "branches/index.json"
// (compact JSON, keys of each record in byte order). A file without branches
// has no branches/ entry at all.
//
// Entry points for the container:
//   write_branches(writer, branches)                 when saving
//   read_branches(archive, loaded, warnings)         when opening; reads
//     "branches/index.json" itself (a missing index gives no branches and no
//     warning), so the container needs no read of its own.
//
// Base and head documents are parsed in full when the file is read; one
// budget of kBranchBudget bytes bounds every branch document and branch
// version read from one file.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "format/archive.hpp"
#include "format/file_error.hpp"
#include "format/versions.hpp"

namespace sketvane::format {

enum class BranchState : std::uint8_t { Active, Merged, Archived };

// "active", "merged" or "archived".
std::string_view branch_state_name(BranchState state);
// Any other text gives none.
std::optional<BranchState> branch_state_from_name(std::string_view name);

struct Branch {
  // The rule of is_valid_entry_id; unique among the file's branches.
  std::string id;
  std::string name;
  // The branch's own version history.
  std::vector<Version> versions;
  // The design the branch started from, or was last brought up to date with.
  std::shared_ptr<const doc::Document> base;
  // The branch's current design.
  std::shared_ptr<const doc::Document> head;
  // Unix seconds.
  std::uint64_t time = 0;
  // The client number under which layers made on the branch get their ids.
  std::uint32_t client = 0;
  BranchState state = BranchState::Active;
  // The text sizes of base and head as last counted, each with the document
  // it was counted of (a head that changed since is counted again).
  struct CountedText {
    std::weak_ptr<const doc::Document> of;
    std::uint64_t size = 0;
  };
  CountedText base_size;
  CountedText head_size;
};

// A branch the read could not take in (its base or head past the budget of
// the file's branches, or damaged): its index record and every entry under
// "branches/{id}/" as the archive kept them, written back unchanged by the
// next save, with the images its record and its history name.
struct CarriedBranch {
  std::string id;
  base::json::Value record;
  // Entry names after "branches/{id}/", with the entries.
  std::vector<std::pair<std::string, std::shared_ptr<const RawEntry>>> entries;
  ImageMap images;
};

// Most branches kept from one file, and the budget of their documents.
inline constexpr std::size_t kMaxBranches = 100;
inline constexpr std::uint64_t kBranchBudget = 1'073'741'824;

inline constexpr std::string_view kBranchIndexEntry = "branches/index.json";

// "branches/{id}/versions".
std::string branch_versions_prefix(std::string_view id);

// The index record of one branch, keys in byte order.
base::json::Value branch_index_record(const Branch& branch);

// Writes every branch and the index. Fails (Other) with "invalid or duplicate
// branch id `{}`" on a bad or repeated id, or with the first document,
// version or archive error.
// The documents a read takes in (every base, head and branch version, in
// that order) are held to kBranchBudget before the index is written; carried
// branches are written back as they came, after the others, and count for
// nothing.
[[nodiscard]] std::expected<void, FileError> write_branches(ArchiveWriter& writer,
                                                            const std::vector<Branch>& branches,
                                                            const std::vector<CarriedBranch>& carried = {});

// The bytes of the document texts a read of the branch takes in, in the
// order it takes them (base, head, each version); Other when a design can't
// be written. Counts each document once: the branch keeps what it counted.
[[nodiscard]] std::expected<std::vector<std::uint64_t>, FileError> branch_text_sizes(Branch& branch);

// "the branches of this file", the name of their budget in refusals.
inline constexpr std::string_view kBranchBudgetName = "the branches of this file";

// Reads every branch. Never fails: a broken index costs all branches, a bad
// record or an unreadable base or head costs that branch, records past the
// hundredth cost the rest, each with one warning appended; a branch's
// history adds its own warnings.
// A branch whose base or head can't be read is kept in `carried`, when given
// and its entries can be taken as stored.
std::vector<Branch> read_branches(const ArchiveReader& archive, const ImageMap& loaded, Warnings& warnings,
                                  std::vector<CarriedBranch>* carried = nullptr);

// Reads "branches/{id}/{document_key}.json" as a document whose images are
// those of `record`'s `images_key` list found in `loaded`. Lowers `budget` by
// the bytes read.
[[nodiscard]] std::expected<std::shared_ptr<const doc::Document>, FileError> read_branch_document(
    const ArchiveReader& archive, std::string_view branch_id, const base::json::Value& record,
    std::string_view document_key, std::string_view images_key, const ImageMap& loaded,
    std::uint64_t& budget);

}  // namespace sketvane::format
