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

constexpr std::array<std::string_view, 3> kStateNames = {"active", "merged", "archived"};

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

j::Value hash_list(const ImageMap& images) {
  j::Array hashes;
  hashes.reserve(images.size());
  for (const auto& [hash, image] : images) hashes.emplace_back(hash);
  return j::Value(std::move(hashes));
}

std::string branch_document_entry(std::string_view id, std::string_view key) {
  return fmt::format("branches/{}/{}.json", id, key);
}

// Everything of a record but its id and documents.
void read_branch_fields(const j::Value& record, Branch& branch) {
  if (const j::Value* name = record.find("name"); name != nullptr && name->is_string()) {
    branch.name = cut_to_chars(name->as_string(), kMaxNameChars);
  }
  if (const j::Value* time = record.find("time"); time != nullptr && time->kind() == j::Kind::U64) {
    branch.time = time->as_u64();
  }
  if (const j::Value* client = record.find("client");
      client != nullptr && client->kind() == j::Kind::U64 && client->as_u64() <= UINT32_MAX) {
    branch.client = static_cast<std::uint32_t>(client->as_u64());
  }
  if (const j::Value* state = record.find("state"); state != nullptr && state->is_string()) {
    branch.state = branch_state_from_name(state->as_string()).value_or(BranchState::Active);
  }
}

}  // namespace

std::string_view branch_state_name(BranchState state) { return kStateNames[static_cast<std::size_t>(state)]; }

std::optional<BranchState> branch_state_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kStateNames.size(); ++i) {
    if (kStateNames[i] == name) return static_cast<BranchState>(i);
  }
  return std::nullopt;
}

std::string branch_versions_prefix(std::string_view id) { return fmt::format("branches/{}/versions", id); }

j::Value branch_index_record(const Branch& branch) {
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

std::expected<void, FileError> write_branches(ArchiveWriter& writer, const std::vector<Branch>& branches) {
  if (branches.empty()) return {};
  std::set<std::string_view> seen;
  j::Array records;
  records.reserve(branches.size());
  for (const Branch& branch : branches) {
    if (!is_valid_entry_id(branch.id) || !seen.insert(branch.id).second) {
      return std::unexpected(FileError::other(fmt::format("invalid or duplicate branch id `{}`", branch.id)));
    }
    if (!branch.base || !branch.head) {
      return std::unexpected(FileError::other(fmt::format("branch `{}` has no design", branch.id)));
    }
    if (auto w = serialize_document(writer, branch_document_entry(branch.id, "base"), *branch.base); !w)
      return w;
    if (auto w = serialize_document(writer, branch_document_entry(branch.id, "head"), *branch.head); !w)
      return w;
    if (auto w = write_versions(writer, branch_versions_prefix(branch.id), branch.versions); !w) return w;
    records.push_back(branch_index_record(branch));
  }
  j::Object index;
  index.insert("branches", j::Value(std::move(records)));
  return writer.add_entry(kBranchIndexEntry, valid_utf8_text(j::to_string(j::Value(std::move(index)))),
                          Compression::Deflate);
}

std::expected<std::shared_ptr<const doc::Document>, FileError> read_branch_document(
    const ArchiveReader& archive, std::string_view branch_id, const j::Value& record,
    std::string_view document_key, std::string_view images_key, const ImageMap& loaded,
    std::uint64_t& budget) {
  auto bytes = archive.read_entry(branch_document_entry(branch_id, document_key),
                                  std::min(budget, kDocumentEntryLimit));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  budget -= std::min<std::uint64_t>(budget, bytes->size());
  const std::string_view text = as_text(*bytes);
  if (auto checked = check_utf8(text); !checked) return std::unexpected(std::move(checked.error()));
  auto prepared = prepare_document(text);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  auto document = std::make_shared<doc::Document>(std::move(prepared->document));
  document->images.clear();
  if (const j::Value* hashes = record.find(images_key); hashes != nullptr && hashes->is_array()) {
    for (const j::Value& hash : hashes->as_array()) {
      if (!hash.is_string()) continue;
      if (auto it = loaded.find(hash.as_string()); it != loaded.end()) document->images.insert(*it);
    }
  }
  return document;
}

std::vector<Branch> read_branches(const ArchiveReader& archive, const ImageMap& loaded, Warnings& warnings) {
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
  if (list == nullptr || !list->is_array()) return branches;

  std::uint64_t budget = kBranchBudget;
  for (const j::Value& record : list->as_array()) {
    if (branches.size() == kMaxBranches) {
      warnings.push_back(fmt::format("only the first {} branches were kept", kMaxBranches));
      break;
    }
    const j::Value* id = record.find("id");
    if (id == nullptr || !id->is_string() || !is_valid_entry_id(id->as_string()) ||
        std::any_of(branches.begin(), branches.end(),
                    [&](const Branch& b) { return b.id == id->as_string(); })) {
      warnings.push_back("a branch with an invalid id was skipped");
      continue;
    }
    Branch branch;
    branch.id = std::string(id->as_string());
    // Both documents are always read, so both count against the budget.
    auto base = read_branch_document(archive, branch.id, record, "base", "baseImages", loaded, budget);
    auto head = read_branch_document(archive, branch.id, record, "head", "headImages", loaded, budget);
    if (!base || !head) {
      const FileError& error = !base ? base.error() : head.error();
      warnings.push_back(fmt::format("branch `{}` was skipped: {}", branch.id, error.text()));
      continue;
    }
    branch.base = std::move(*base);
    branch.head = std::move(*head);
    read_branch_fields(record, branch);
    branch.versions = read_versions(archive, branch_versions_prefix(branch.id), loaded, warnings, budget);
    branches.push_back(std::move(branch));
  }
  return branches;
}

}  // namespace sketvane::format
