/*
 * Stores branches in an archive and loads them back. Each branch has its own folder with a base
 * document, a head document and its versions, and one index entry holds a record per branch.
 * Writing puts the folders' entries in first and the index last. Reading starts at the index and
 * passes one text budget from record to record. A branch whose base or head fails to load is left
 * out with a warning, but can be handed back as raw entries that a later write copies without
 * parsing.
 */
#include "format/branches.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "format/envelope.hpp"

namespace sketvane::format {
namespace {

namespace j = base::json;

// Indexed by the numeric value of BranchState, so the order must match the enum: 1 is "merged".
// These strings are what the index stores; after a rename, records with the old string would read
// back as Active.
constexpr std::array<std::string_view, 3> kStateNames = {"active", "merged", "archived"};

// The view borrows the vector's memory, so the bytes must outlive it and whatever still points
// into it.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Only the hashes go into a record. Reading looks them up among the images already loaded.
j::Value hash_list(const ImageMap& images) {
  j::Array hashes;
  hashes.reserve(images.size());
  for (const auto& [hash, image] : images) hashes.emplace_back(hash);
  return j::Value(std::move(hashes));
}

// Id "b1" with key "head" gives "branches/b1/head.json". carry_branch looks for the same file
// names as literals, so both have to change together.
std::string branch_document_entry(std::string_view id, std::string_view key) {
  return fmt::format("branches/{}/{}.json", id, key);
}

// Everything of a record but its id and documents.
void read_branch_fields(const j::Value& record, Branch& branch) {
  // A missing field or one of the wrong kind leaves the Branch's default in place, so a damaged
  // field never costs the whole branch.
  if (const j::Value* name = record.find("name"); name != nullptr && name->is_string()) {
    branch.name = cut_to_chars(name->as_string(), kMaxNameChars);
  }
  if (const j::Value* time = record.find("time"); time != nullptr && time->kind() == j::Kind::U64) {
    branch.time = time->as_u64();
  }
  // The range is tested before narrowing: 4294967296 would otherwise be cast to 0 and pass for a
  // real client.
  if (const j::Value* client = record.find("client");
      client != nullptr && client->kind() == j::Kind::U64 && client->as_u64() <= UINT32_MAX) {
    branch.client = static_cast<std::uint32_t>(client->as_u64());
  }
  // An unknown state name becomes Active.
  if (const j::Value* state = record.find("state"); state != nullptr && state->is_string()) {
    branch.state = branch_state_from_name(state->as_string()).value_or(BranchState::Active);
  }
}

// The bytes of a document's text, counted again only when the document is
// another one than the one counted last.
std::expected<std::uint64_t, FileError> counted_size(const std::shared_ptr<const doc::Document>& document,
                                                     Branch::CountedText& counted) {
  // Must come before the cache test: a null document would equal an expired `of` and return the
  // size of a document that is gone.
  if (!document) return 0;
  // Compares identity, not content. An expired `of` locks to null, so a new document at a reused
  // address is never mistaken for the counted one.
  if (counted.of.lock() == document) return counted.size;
  auto size = document_text_size(*document);
  if (!size) return std::unexpected(std::move(size.error()));
  // Stored only after a successful count, so a failure is tried again on the next call.
  counted = {document, *size};
  return *size;
}

// Each string of the array under `key` that names a loaded image.
void add_listed_images(const j::Value& record, std::string_view key, const ImageMap& loaded, ImageMap& out) {
  const j::Value* hashes = record.find(key);
  if (hashes == nullptr || !hashes->is_array()) return;
  for (const j::Value& hash : hashes->as_array()) {
    if (!hash.is_string()) continue;
    // A hash without a loaded image is passed over silently, and one listed for both base and head
    // ends up in `out` once.
    if (auto it = loaded.find(hash.as_string()); it != loaded.end()) out.insert(*it);
  }
}

// The branch of `record` as the archive keeps it, when its base and head can
// be taken as stored: all its entries, and the images its record and its
// history's index name.
std::optional<CarriedBranch> carry_branch(const ArchiveReader& archive, std::string_view id, const j::Value& record,
                                          const ImageMap& loaded) {
  // The closing slash keeps branch "b1" from also picking up the entries of "b10".
  const std::string folder = fmt::format("branches/{}/", id);
  CarriedBranch carried{.id = std::string(id), .record = record, .entries = {}, .images = {}};
  bool base = false;
  bool head = false;
  for (const std::string& name : archive.entry_names()) {
    if (!name.starts_with(folder) || name.size() == folder.size() || name.ends_with('/')) continue;
    auto raw = archive.raw_entry(name);
    // One unreadable entry gives up the whole branch, so a carried branch is never a partial copy.
    if (!raw) return std::nullopt;
    // Names are kept relative to the folder: "branches/b1/head.json" becomes "head.json".
    // write_branches puts the folder back in front.
    const std::string rest = name.substr(folder.size());
    base = base || rest == "base.json";
    head = head || rest == "head.json";
    carried.entries.emplace_back(rest, std::make_shared<const RawEntry>(std::move(*raw)));
  }
  // Only the presence of both entries is required. Their content is not parsed here, since a
  // document that failed to load is the usual reason to be carried.
  if (!base || !head) return std::nullopt;
  add_listed_images(record, "baseImages", loaded, carried.images);
  add_listed_images(record, "headImages", loaded, carried.images);
  // An index that can't be read or parsed only means that no version images are added; the branch
  // is still carried.
  if (auto index = archive.read_entry(version_index_entry(branch_versions_prefix(id)), kIndexLimit)) {
    if (auto parsed = j::parse(as_text(*index))) {
      if (const j::Value* list = parsed->find("versions"); list != nullptr && list->is_array()) {
        for (const j::Value& version : list->as_array()) add_listed_images(version, "images", loaded, carried.images);
      }
    }
  }
  return carried;
}

}  // namespace

// Base and head come first and always give a value, 0 for a null document, while versions of size
// 0 are left out. The branch is not const because the counted sizes are remembered in it.
std::expected<std::vector<std::uint64_t>, FileError> branch_text_sizes(Branch& branch) {
  std::vector<std::uint64_t> sizes;
  for (auto [document, counted] : {std::pair{&branch.base, &branch.base_size}, std::pair{&branch.head, &branch.head_size}}) {
    auto size = counted_size(*document, *counted);
    if (!size) return std::unexpected(std::move(size.error()));
    sizes.push_back(*size);
  }
  for (Version& version : branch.versions) {
    auto size = version_text_size(version);
    if (!size) return std::unexpected(std::move(size.error()));
    if (*size != 0) sizes.push_back(*size);
  }
  return sizes;
}

std::string_view branch_state_name(BranchState state) { return kStateNames[static_cast<std::size_t>(state)]; }

// The match is exact, so "Merged" gives nullopt. The caller chooses the fallback.
std::optional<BranchState> branch_state_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kStateNames.size(); ++i) {
    if (kStateNames[i] == name) return static_cast<BranchState>(i);
  }
  return std::nullopt;
}

std::string branch_versions_prefix(std::string_view id) { return fmt::format("branches/{}/versions", id); }

j::Value branch_index_record(const Branch& branch) {
  // Stands in for the images of a null document, which is then recorded with an empty list.
  static const ImageMap kNone;
  j::Object record;
  record.insert("baseImages", hash_list(branch.base ? branch.base->images : kNone));
  record.insert("client", branch.client);
  record.insert("headImages", hash_list(branch.head ? branch.head->images : kNone));
  record.insert("id", branch.id);
  record.insert("name", branch.name);
  record.insert("state", branch_state_name(branch.state));
  record.insert("time", branch.time);
  return j::Value(std::move(record));
}

std::expected<void, FileError> write_branches(ArchiveWriter& writer, const std::vector<Branch>& branches,
                                              const std::vector<CarriedBranch>& carried) {
  // With nothing to store no index is written, which read_branches takes as a file without
  // branches.
  if (branches.empty() && carried.empty()) return {};
  // Shared by both loops, so a carried branch can't take the id of a live one. The views point
  // into the two argument vectors, which outlive the set.
  std::set<std::string_view> seen;
  j::Array records;
  records.reserve(branches.size() + carried.size());
  // Every document a read takes in, held to the branches' budget before the
  // index is written (the archive is still in memory).
  std::vector<std::uint64_t> sizes;
  for (const Branch& branch : branches) {
    // Checked before the id becomes part of an entry name.
    if (!is_valid_entry_id(branch.id) || !seen.insert(branch.id).second) {
      return std::unexpected(FileError::other(fmt::format("invalid or duplicate branch id `{}`", branch.id)));
    }
    if (!branch.base || !branch.head) {
      return std::unexpected(FileError::other(fmt::format("branch `{}` has no design", branch.id)));
    }
    for (const auto& [key, document] : {std::pair{"base", branch.base.get()}, std::pair{"head", branch.head.get()}}) {
      std::uint64_t size = 0;
      if (auto w = serialize_document(writer, branch_document_entry(branch.id, key), *document, kDocumentEntryLimit,
                                      &size);
          !w)
        return w;
      sizes.push_back(size);
    }
    if (auto w = write_versions(writer, branch_versions_prefix(branch.id), branch.versions, kBranchBudgetName,
                                kBranchBudget, &sizes);
        !w)
      return w;
    records.push_back(branch_index_record(branch));
  }
  if (auto fits = check_text_budget(sizes, kBranchBudget, kBranchBudgetName); !fits) return fits;
  for (const CarriedBranch& branch : carried) {
    if (!is_valid_entry_id(branch.id) || !seen.insert(branch.id).second) {
      return std::unexpected(FileError::other(fmt::format("invalid or duplicate branch id `{}`", branch.id)));
    }
    for (const auto& [rest, entry] : branch.entries) {
      if (!entry) return std::unexpected(FileError::other(fmt::format("branch `{}` has no design", branch.id)));
      if (auto w = writer.add_raw_entry(fmt::format("branches/{}/{}", branch.id, rest), *entry); !w) return w;
    }
    // The record goes back as it was read, not rebuilt by branch_index_record, so fields unknown
    // to this code survive.
    records.push_back(branch.record);
  }
  // Records stand in the order live, then carried, so a carried branch moves behind the live ones
  // in the index.
  j::Object index;
  index.insert("branches", j::Value(std::move(records)));
  return writer.add_entry(kBranchIndexEntry, valid_utf8_text(j::to_string(j::Value(std::move(index)))),
                          Compression::Deflate);
}

std::expected<std::shared_ptr<const doc::Document>, FileError> read_branch_document(
    const ArchiveReader& archive, std::string_view branch_id, const j::Value& record,
    std::string_view document_key, std::string_view images_key, const ImageMap& loaded,
    std::uint64_t& budget) {
  // The read is capped by whichever is smaller, the budget left or the limit for one document.
  auto bytes = archive.read_entry(branch_document_entry(branch_id, document_key),
                                  std::min(budget, kDocumentEntryLimit));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // Charged before the text is checked, so a document that then turns out malformed still uses up
  // budget. The min keeps the unsigned budget from wrapping below zero.
  budget -= std::min<std::uint64_t>(budget, bytes->size());
  const std::string_view text = as_text(*bytes);
  if (auto checked = check_utf8(text); !checked) return std::unexpected(std::move(checked.error()));
  auto prepared = prepare_document(text);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  auto document = std::make_shared<doc::Document>(std::move(prepared->document));
  // The document ends up with just the loaded images that its record lists, whatever parsing put
  // there.
  document->images.clear();
  if (const j::Value* hashes = record.find(images_key); hashes != nullptr && hashes->is_array()) {
    for (const j::Value& hash : hashes->as_array()) {
      if (!hash.is_string()) continue;
      if (auto it = loaded.find(hash.as_string()); it != loaded.end()) document->images.insert(*it);
    }
  }
  return document;
}

std::vector<Branch> read_branches(const ArchiveReader& archive, const ImageMap& loaded, Warnings& warnings,
                                  std::vector<CarriedBranch>* carried) {
  std::vector<Branch> branches;
  if (!archive.contains(kBranchIndexEntry)) return branches;
  auto bytes = archive.read_entry(kBranchIndexEntry, kIndexLimit);
  if (!bytes) {
    warnings.push_back(fmt::format("the branches were skipped: {}", bytes.error().text()));
    return branches;
  }
  auto index = j::parse(as_text(*bytes));
  if (!index) {
    warnings.push_back(fmt::format("the branches were skipped: {}",
                                   FileError::not_valid(json_error_message(index.error())).text()));
    return branches;
  }
  const j::Value* list = index->find("branches");
  // An index without a list of branches counts as empty and gives no warning.
  if (list == nullptr || !list->is_array()) return branches;

  std::uint64_t budget = kBranchBudget;
  for (const j::Value& record : list->as_array()) {
    // Counts loaded branches, not records, so skipped ones don't use up places. The warning needs
    // a further record: exactly kMaxBranches records pass without it.
    if (branches.size() == kMaxBranches) {
      warnings.push_back(fmt::format("only the first {} branches were kept", kMaxBranches));
      break;
    }
    const j::Value* id = record.find("id");
    // Of several records with the id of a loaded branch, the first one stays.
    if (id == nullptr || !id->is_string() || !is_valid_entry_id(id->as_string()) ||
        std::any_of(branches.begin(), branches.end(),
                    [&](const Branch& b) { return b.id == id->as_string(); })) {
      warnings.push_back("a branch with an invalid id was skipped");
      continue;
    }
    Branch branch;
    branch.id = std::string(id->as_string());
    // Both documents are always read, so both count against the budget.
    const std::uint64_t budget_before_base = budget;
    auto base = read_branch_document(archive, branch.id, record, "base", "baseImages", loaded, budget);
    // The warning has to name what the failing read had left: with 100 bytes before a base of 60,
    // the head had 40.
    const std::uint64_t budget_before_head = budget;
    auto head = read_branch_document(archive, branch.id, record, "head", "headImages", loaded, budget);
    if (!base || !head) {
      // When both fail, the base's error is the one reported.
      const FileError& error = !base ? base.error() : head.error();
      const std::string entry = branch_document_entry(branch.id, !base ? "base" : "head");
      std::optional<CarriedBranch> kept;
      // Has to run before the warning is built, because the text depends on whether the branch was
      // kept.
      if (carried != nullptr) kept = carry_branch(archive, branch.id, record, loaded);
      warnings.push_back(skipped_entry_warning(fmt::format("branch `{}`", branch.id), error,
                                               archive.declared_size(entry), kDocumentEntryLimit,
                                               !base ? budget_before_base : budget_before_head,
                                               "the branches of a file", kBranchBudget, kept.has_value()));
      if (kept) carried->push_back(std::move(*kept));
      continue;
    }
    branch.base = std::move(*base);
    branch.head = std::move(*head);
    read_branch_fields(record, branch);
    // Read only once both documents are in. Trouble with versions can't drop the branch, since no
    // error comes back from here.
    branch.versions = read_versions(archive, branch_versions_prefix(branch.id), loaded, warnings, budget,
                                    "the branches of a file", kBranchBudget);
    branches.push_back(std::move(branch));
  }
  return branches;
}

}  // namespace sketvane::format
