/*
 * Writes a history of versions into an archive and reads it back, as one index entry with a record
 * per version and one document entry for each, under a prefix the caller chooses. A version's
 * design is held as stored text, as a parsed document, or as the raw entry of something that could
 * not be read, and most functions here branch on that form. read_versions does not parse the
 * documents: it keeps their text, and load_version_design parses one when it is asked for. Limits
 * on document size and on the sum of the texts are applied both when writing and when reading.
 */
#include "format/versions.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/bounded_read.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "format/envelope.hpp"

namespace sketvane::format {
namespace {

namespace j = base::json;

constexpr std::size_t kMaxIdBytes = 64;

// The view borrows the bytes, so they must outlive it and whatever still refers to it.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The text of a record field, or empty when absent or not a string.
std::string string_field(const j::Value& record, std::string_view key, std::size_t max_chars) {
  const j::Value* v = record.find(key);
  if (v == nullptr || !v->is_string()) return {};
  return cut_to_chars(v->as_string(), max_chars);
}

// Each string of the array under `key` that names a loaded image.
ImageMap images_field(const j::Value& record, std::string_view key, const ImageMap& loaded) {
  ImageMap images;
  const j::Value* v = record.find(key);
  if (v == nullptr || !v->is_array()) return images;
  for (const j::Value& hash : v->as_array()) {
    // Entries that are no strings or name an image that is not loaded are left out without a
    // warning.
    if (!hash.is_string()) continue;
    auto it = loaded.find(hash.as_string());
    if (it != loaded.end()) images.insert(*it);
  }
  return images;
}

// Name, description, time and the autosave flag of an index record.
void read_record_fields(const j::Value& record, Version& version) {
  version.name = string_field(record, "name", kMaxNameChars);
  version.description = string_field(record, "description", kMaxDescriptionChars);
  if (const j::Value* time = record.find("time"); time != nullptr && time->kind() == j::Kind::U64) {
    version.time = time->as_u64();
  }
  if (const j::Value* is_auto = record.find("auto"); is_auto != nullptr && is_auto->is_bool()) {
    version.is_auto = is_auto->as_bool();
  }
}

j::Value hash_list(const ImageMap& images) {
  j::Array hashes;
  hashes.reserve(images.size());
  for (const auto& [hash, image] : images) hashes.emplace_back(hash);
  return j::Value(std::move(hashes));
}

}  // namespace

// Ids become part of an entry name, so only ASCII letters, digits, '-' and '_' pass; a slash or
// dot, as in `a/b`, is refused.
bool is_valid_entry_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdBytes) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// The document of a version called `index` would get the same entry name as the index itself.
bool is_valid_version_id(std::string_view id) { return is_valid_entry_id(id) && id != "index"; }

// Counts decoded characters, not bytes, so the cut does not fall inside one: with a limit of 2, a
// text of a 1-byte, a 2-byte and a 1-byte character is cut after 3 bytes.
std::string cut_to_chars(std::string_view text, std::size_t max_chars) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < max_chars && at < text.size(); ++n) {
    const auto d = base::utf8::decode(text, at);
    // A byte that does not decode counts as one character; without that step the loop would stay
    // where it is.
    at += d.length == 0 ? 1 : d.length;
  }
  return std::string(text.substr(0, std::min(at, text.size())));
}

std::string version_index_entry(std::string_view prefix) { return fmt::format("{}/index.json", prefix); }

std::string version_document_entry(std::string_view prefix, std::string_view id) {
  return fmt::format("{}/{}.json", prefix, id);
}

// Takes the version by non-const reference because a measured size is remembered in the design,
// where 0 stands for not yet measured. A carried entry counts as 0, in line with write_versions,
// which leaves it out of its sizes.
std::expected<std::uint64_t, FileError> version_text_size(Version& version) {
  if (const auto* stored = std::get_if<VersionContent::StoredText>(&version.design.value)) return stored->view().size();
  auto* design = std::get_if<VersionContent::Design>(&version.design.value);
  if (design == nullptr) return 0;
  if (design->text_size != 0) return design->text_size;
  if (!design->document) return std::unexpected(FileError::other(fmt::format("version `{}` has no design", version.id)));
  auto size = document_text_size(*design->document);
  if (!size) return std::unexpected(std::move(size.error()));
  design->text_size = *size;
  return *size;
}

// Each size is held to the limit for one document before it is added, and the sum is compared
// afterwards. A total equal to the budget still fits.
std::expected<void, FileError> check_text_budget(std::span<const std::uint64_t> sizes, std::uint64_t budget,
                                                 std::string_view what) {
  std::uint64_t total = 0;
  for (const std::uint64_t size : sizes) {
    if (size > kDocumentEntryLimit) {
      return std::unexpected(FileError::other(fmt::format("a document of {} would be {} bytes, larger than {}, the most one may hold", what, size,
                      base::byte_limit_text(kDocumentEntryLimit))));
    }
    total += size;
  }
  if (total > budget) {
    return std::unexpected(FileError::other(fmt::format("{} would take {} bytes of documents, more than {}, the most a file reads back of them", what, total,
                    base::byte_limit_text(budget))));
  }
  return {};
}

std::string skipped_entry_warning(std::string_view what, const FileError& error, std::optional<std::uint64_t> declared,
                                  std::uint64_t own_limit, std::uint64_t budget_left, std::string_view budget_name,
                                  std::uint64_t whole_budget, bool carried) {
  std::string text = fmt::format("{} was skipped: {}", what, error.text());
  // A read limited by what is left of the budget, of an entry within its own
  // limit: the budget is why it is too large.
  if (budget_left < own_limit && declared && *declared > budget_left && *declared <= own_limit &&
      error.detail().ends_with(" is too large")) {
    text += fmt::format(" ({} may hold {} of documents together)", budget_name, base::byte_limit_text(whole_budget));
  }
  if (carried) text += ": it is kept as it is, and saving this file writes it back unchanged";
  return text;
}

// The reference points into the version or its document and must not outlive them. With no
// document it refers to a static empty map, which stays valid.
const ImageMap& version_images(const Version& version) {
  static const ImageMap kNone;
  if (const auto* stored = std::get_if<VersionContent::StoredText>(&version.design.value))
    return stored->images;
  if (const auto* carried = std::get_if<VersionContent::Carried>(&version.design.value)) return carried->images;
  const auto& design = std::get<VersionContent::Design>(version.design.value);
  return design.document ? design.document->images : kNone;
}

j::Value version_index_record(const Version& version) {
  j::Object record;
  // Written only when set; on reading, a missing flag leaves the default.
  if (version.is_auto) record.insert("auto", true);
  record.insert("description", version.description);
  record.insert("id", version.id);
  record.insert("images", hash_list(version_images(version)));
  record.insert("name", version.name);
  record.insert("time", version.time);
  return j::Value(std::move(record));
}

std::expected<void, FileError> write_versions(ArchiveWriter& writer, std::string_view prefix,
                                              const std::vector<Version>& versions, std::string_view budget_name,
                                              std::uint64_t whole_budget, std::vector<std::uint64_t>* sizes_out) {
  // An empty history leaves no index entry behind, which read_versions takes as no versions,
  // without a warning.
  if (versions.empty()) return {};
  std::set<std::string_view> seen;
  j::Array records;
  records.reserve(versions.size());
  // The texts a read will take in, held to the history's budget as they
  // are written: the archive is still in memory, so a refusal writes
  // nothing.
  std::vector<std::uint64_t> sizes;
  for (const Version& version : versions) {
    // A repeated id would give two documents the same entry name. The set holds views into the
    // versions' own ids, which stay in place during the loop.
    if (!is_valid_version_id(version.id) || !seen.insert(version.id).second) {
      return std::unexpected(
          FileError::other(fmt::format("invalid or duplicate version id `{}`", version.id)));
    }
    const std::string entry = version_document_entry(prefix, version.id);
    if (const auto* stored = std::get_if<VersionContent::StoredText>(&version.design.value)) {
      if (auto added = writer.add_entry(entry, stored->view(), Compression::Deflate); !added) return added;
      sizes.push_back(stored->view().size());
    } else if (const auto* carried = std::get_if<VersionContent::Carried>(&version.design.value)) {
      if (!carried->entry) {
        return std::unexpected(FileError::other(fmt::format("version `{}` has no design", version.id)));
      }
      // Copied back as the archive held it, without being decoded. Its size is not added to
      // `sizes`, so it does not count against the budget.
      if (auto added = writer.add_raw_entry(entry, *carried->entry); !added) return added;
    } else {
      const auto& design = std::get<VersionContent::Design>(version.design.value);
      if (!design.document) {
        return std::unexpected(FileError::other(fmt::format("version `{}` has no design", version.id)));
      }
      std::uint64_t size = 0;
      if (auto written = serialize_document(writer, entry, *design.document, kDocumentEntryLimit, &size); !written)
        return written;
      sizes.push_back(size);
    }
    records.push_back(version_index_record(version));
  }
  // With `sizes_out` the sizes are appended for the caller and the budget is not checked here, so
  // the caller has to do it, for instance over several histories together.
  if (sizes_out != nullptr) {
    sizes_out->insert(sizes_out->end(), sizes.begin(), sizes.end());
  } else if (auto fits = check_text_budget(sizes, whole_budget, budget_name); !fits) {
    return fits;
  }
  j::Object index;
  index.insert("versions", j::Value(std::move(records)));
  return writer.add_entry(version_index_entry(prefix), valid_utf8_text(j::to_string(j::Value(std::move(index)))),
                          Compression::Deflate);
}

// Never fails as a whole: what can't be read turns into a warning, and the versions read so far
// are kept. `budget` is lowered by the text taken in and so carries over to the caller's next
// read.
std::vector<Version> read_versions(const ArchiveReader& archive, std::string_view prefix,
                                   const ImageMap& loaded, Warnings& warnings, std::uint64_t& budget,
                                   std::string_view budget_name, std::uint64_t whole_budget) {
  std::vector<Version> versions;
  const std::string index_name = version_index_entry(prefix);
  if (!archive.contains(index_name)) return versions;

  auto bytes = archive.read_entry(index_name, kIndexLimit);
  if (!bytes) {
    warnings.push_back(fmt::format("the version history was skipped: {}", bytes.error().text()));
    return versions;
  }
  auto index = j::parse(as_text(*bytes));
  if (!index) {
    warnings.push_back(fmt::format("the version history was skipped: {}",
                                   FileError::not_valid(json_error_message(index.error())).text()));
    return versions;
  }
  const j::Value* list = index->find("versions");
  if (list == nullptr || !list->is_array()) return versions;

  for (const j::Value& record : list->as_array()) {
    // Only kept versions count towards the limit, so skipped records use up none of it. The
    // warning needs a further record: a list of exactly kMaxVersions valid ones gives none.
    if (versions.size() == kMaxVersions) {
      warnings.push_back(fmt::format("only the first {} versions were kept", kMaxVersions));
      break;
    }
    const j::Value* id = record.find("id");
    // On a repeated id the version kept first stays and the later record is skipped.
    if (id == nullptr || !id->is_string() || !is_valid_version_id(id->as_string()) ||
        std::any_of(versions.begin(), versions.end(),
                    [&](const Version& v) { return v.id == id->as_string(); })) {
      warnings.push_back("a version with an invalid id was skipped");
      continue;
    }
    Version version;
    version.id = std::string(id->as_string());
    const std::string entry = version_document_entry(prefix, version.id);
    // The read is limited by what is left of the budget. A refused entry uses none of it: with 30
    // left, a document of 50 is refused, but a later one of 20 is still read.
    auto text = archive.read_entry(entry, std::min(budget, kDocumentEntryLimit));
    read_record_fields(record, version);
    if (!text) {
      // What can't be read is kept as the archive holds it, so that saving
      // the file does not drop it.
      std::optional<RawEntry> raw = archive.raw_entry(entry);
      warnings.push_back(skipped_entry_warning(fmt::format("version `{}`", version.id), text.error(),
                                               archive.declared_size(entry), kDocumentEntryLimit, budget,
                                               budget_name, whole_budget, raw.has_value()));
      // Without a raw entry there is nothing to keep, so the version is dropped after its warning.
      if (!raw) continue;
      version.design.value = VersionContent::Carried{std::make_shared<const RawEntry>(std::move(*raw)),
                                                     images_field(record, "images", loaded),
                                                     text.error().detail()};
      versions.push_back(std::move(version));
      continue;
    }
    // The minimum keeps the unsigned budget from wrapping below 0.
    budget -= std::min<std::uint64_t>(budget, text->size());
    version.design.value =
        VersionContent::StoredText{std::make_shared<const std::vector<std::uint8_t>>(std::move(*text)),
                                   images_field(record, "images", loaded)};
    versions.push_back(std::move(version));
  }
  return versions;
}

// A parsed design is shared with the caller, not copied. Stored text is parsed anew on each call,
// as the version is const and nothing is remembered. A carried entry gives back the reason why it
// could not be read.
std::expected<std::shared_ptr<const doc::Document>, FileError> load_version_design(const Version& version) {
  if (const auto* design = std::get_if<VersionContent::Design>(&version.design.value)) {
    if (!design->document) {
      return std::unexpected(FileError::other(fmt::format("version `{}` has no design", version.id)));
    }
    return design->document;
  }
  if (const auto* carried = std::get_if<VersionContent::Carried>(&version.design.value)) {
    return std::unexpected(FileError::not_valid(carried->reason));
  }
  const auto& stored = std::get<VersionContent::StoredText>(version.design.value);
  const std::string_view text = stored.view();
  // read_versions stores the text without looking at its encoding, so this is where it is checked,
  // before parsing.
  if (auto checked = check_utf8(text); !checked) return std::unexpected(std::move(checked.error()));
  auto prepared = prepare_document(text);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  auto document = std::make_shared<doc::Document>(std::move(prepared->document));
  // The images come from the version, where read_versions matched the recorded hashes with the
  // loaded ones, and replace what the parsed document holds.
  document->images = stored.images;
  return document;
}

}  // namespace sketvane::format
