#include "format/container.hpp"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <tbb/task_group.h>

#include "base/json/parts.hpp"
#include "base/quote_input.hpp"
#include "doc/tree/records_ahead.hpp"
#include "format/archive.hpp"
#include "format/entry_stream.hpp"
#include "format/envelope.hpp"
#include "format/image_store.hpp"
#include "format/published_library.hpp"
#include "platform/allocator_settings.hpp"

namespace sketvane::format {
namespace {

using HashSet = std::set<std::string, std::less<>>;

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool is_blank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Writes each image of `images` not written yet.
std::expected<void, FileError> write_images(ArchiveWriter& writer, const ImageMap& images, HashSet& written) {
  static const std::vector<std::uint8_t> kNoBytes;
  for (const auto& [hash, image] : images) {
    if (written.contains(hash)) continue;
    // The limit that placing an image keeps to: a file past it could not
    // be opened again whole.
    if (written.size() >= doc::kMaxImages) return std::unexpected(FileError::other(doc::too_many_images_text()));
    // Only a real hash becomes part of an entry name.
    if (!is_image_hash(hash)) {
      return std::unexpected(FileError::other(fmt::format("invalid image hash `{}`", base::quote_input(hash))));
    }
    const std::vector<std::uint8_t>& bytes = image.bytes ? *image.bytes : kNoBytes;
    if (auto added = writer.add_entry(std::string(kImagePrefix) + hash, bytes, Compression::Stored); !added) {
      return added;
    }
    written.insert(hash);
  }
  return {};
}

std::expected<void, FileError> write_version_images(ArchiveWriter& writer, const std::vector<Version>& versions,
                                                    HashSet& written) {
  for (const Version& version : versions) {
    if (auto w = write_images(writer, version_images(version), written); !w) return w;
  }
  return {};
}

std::string image_warning(std::string_view hash, std::string_view reason) {
  return fmt::format("image {} couldn't be read ({}): it is left out, and saving this file again drops it", hash,
                     reason);
}

// Adds every hash a history uses.
void collect_version_hashes(const std::vector<Version>& versions, HashSet& out) {
  for (const Version& version : versions) {
    for (const auto& entry : version_images(version)) out.insert(entry.first);
  }
}

struct LoadedImages {
  ImageMap images;
  Warnings warnings;
};

// Adds a warning for each image the index lists that neither came nor
// failed, then keeps at most kMaxImageWarnings and counts the rest.
void finish_image_warnings(LoadedImages& out, const HashSet& failed, const std::optional<ImageIndex>& index) {
  if (index) {
    for (const std::string& hash : *index) {
      if (out.images.contains(hash) || failed.contains(hash)) continue;
      out.warnings.push_back(fmt::format(
          "image {} is used by the file but its data is missing: it is left out, and saving this file again drops it",
          is_image_hash(hash) ? hash : base::quote_input(hash)));
    }
  }
  if (out.warnings.size() > kMaxImageWarnings) {
    const std::size_t more = out.warnings.size() - kMaxImageWarnings;
    out.warnings.resize(kMaxImageWarnings);
    out.warnings.push_back(fmt::format("{} more images couldn't be loaded", more));
  }
}

// Every "images/" entry in archive order whose name holds a valid hash, each
// within the per-image limit and all within one budget, then a warning for
// each image the index lists that did not come.
LoadedImages load_images(const ArchiveReader& archive, const std::optional<ImageIndex>& index,
                         const detail::ReadLimits& limits) {
  LoadedImages out;
  HashSet failed;
  std::uint64_t budget = limits.images_budget;
  for (const std::string& name : archive.entry_names()) {
    std::string_view hash = name;
    // Folder entries that other tools add hold no data.
    if (!hash.starts_with(kImagePrefix) || hash.ends_with('/')) continue;
    while (hash.starts_with(kImagePrefix)) hash.remove_prefix(kImagePrefix.size());
    if (!is_image_hash(hash)) {
      const std::string shown = base::quote_input(hash);
      if (failed.insert(std::string(hash)).second) out.warnings.push_back(image_warning(shown, "not a valid image name"));
      continue;
    }
    // "images/images/h" names the same image as "images/h": the first wins.
    if (out.images.contains(hash) || failed.contains(hash)) continue;
    const std::uint64_t limit = std::min(limits.image, budget);
    auto bytes = archive.read_entry(name, limit);
    if (!bytes) {
      failed.emplace(hash);
      std::string reason = bytes.error().detail();
      if (limit < limits.image) {
        reason = fmt::format("{}: all images together exceed {} bytes", reason, limits.images_budget);
      }
      out.warnings.push_back(image_warning(hash, reason));
      continue;
    }
    budget -= bytes->size();
    out.images.emplace(std::string(hash), image_entry_from_bytes(std::move(*bytes)));
  }
  finish_image_warnings(out, failed, index);
  return out;
}

// The images of document.json text on its own, each hash of `wanted` taken
// from the lookup, all within the budget.
LoadedImages lookup_images(const ImageIndex& wanted, const ImageLookup& lookup, const detail::ReadLimits& limits) {
  LoadedImages out;
  HashSet failed;
  std::uint64_t budget = limits.images_budget;
  for (const std::string& hash : wanted) {
    if (!is_image_hash(hash)) continue;  // warned about as missing below
    auto bytes = lookup(hash);
    if (!bytes) continue;
    if (bytes->size() > std::min(limits.image, budget)) {
      failed.insert(hash);
      std::string reason = fmt::format("{}{} is too large", kImagePrefix, hash);
      if (bytes->size() <= limits.image)
        reason = fmt::format("{}: all images together exceed {} bytes", reason, limits.images_budget);
      out.warnings.push_back(image_warning(hash, reason));
      continue;
    }
    budget -= bytes->size();
    out.images.emplace(hash, image_entry_from_bytes(std::move(*bytes)));
  }
  finish_image_warnings(out, failed, wanted);
  return out;
}

// prepare_document on text that may not be UTF-8: a text that is not fails
// with the UTF-8 error. The JSON reader refuses every malformed byte, so the
// text needs checking only when reading failed.
std::expected<PreparedDocument, FileError> prepare_unchecked(
    std::string_view text,
    std::expected<PreparedDocument, FileError> (*prepare)(std::string_view) = prepare_document) {
  auto prepared = prepare(text);
  if (!prepared && prepared.error().is_not_valid()) {
    if (auto ok = check_utf8(text); !ok) return std::unexpected(std::move(ok.error()));
  }
  return prepared;
}

// document.json read as it inflates, node by node, so its text is never
// whole in memory (a large document would otherwise hold text and model at
// once). None when that fails in any way, a broken entry among them:
// reading it whole then reports why. With `inflate_ahead` the next piece
// inflates as a task of the thread pool while this thread reads the one
// before (inflating is about a tenth of an open's work).
std::optional<PreparedDocument> prepare_entry_in_parts(std::span<const std::uint8_t> archive,
                                                       const detail::ReadLimits& limits, bool inflate_ahead) {
  auto entry = EntryStream::open(archive, kDocumentEntry, limits.document);
  if (!entry) return std::nullopt;
  // Pieces of the size the archive library inflates at a time.
  constexpr std::size_t kPiece = 256 * 1024;
  bool failed = false;
  const auto inflate = [&](std::string& out) {
    const std::size_t before = out.size();
    out.resize_and_overwrite(before + kPiece, [&](char* data, std::size_t) {
      auto got = entry->read(std::span(reinterpret_cast<std::uint8_t*>(data) + before, kPiece));
      if (!got) failed = true;
      return before + (got ? *got : 0);
    });
    return !failed && out.size() > before;
  };
  if (!inflate_ahead) {
    base::json::PiecedText text(inflate);
    auto prepared = prepare_document_in_parts(text);
    if (failed) return std::nullopt;
    return prepared;
  }
  // A pool with no thread free runs the task here when it is waited for.
  std::string ahead;
  bool ahead_came = false;
  tbb::task_group inflating;
  const auto start = [&] {
    inflating.run([&] {
      ahead.clear();
      ahead_came = inflate(ahead);
    });
  };
  start();
  base::json::PiecedText text([&](std::string& out) {
    inflating.wait();
    if (!ahead_came) return false;
    out.append(ahead);
    start();
    return true;
  });
  auto prepared = prepare_document_in_parts(text);
  // The piece inflating when the reading stopped is not needed.
  inflating.wait();
  if (failed) return std::nullopt;
  return prepared;
}

std::expected<OpenedFile, FileError> read_bare_text(std::string_view text, const detail::ReadLimits& limits,
                                                    const ImageLookup& lookup) {
  auto prepared = prepare_unchecked(text);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  OpenedFile opened{std::move(prepared->document), std::move(prepared->warnings), {}, {}};
  opened.document.images.clear();
  opened.document.published_library.reset();
  if (!lookup) return opened;
  const ImageIndex wanted = prepared->image_index ? std::move(*prepared->image_index) : opened.document.image_refs();
  LoadedImages loaded = lookup_images(wanted, lookup, limits);
  opened.document.images = std::move(loaded.images);
  opened.warnings.insert(opened.warnings.end(), std::make_move_iterator(loaded.warnings.begin()),
                         std::make_move_iterator(loaded.warnings.end()));
  return opened;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, FileError> write_document_file(
    const doc::Document& document, std::optional<std::span<const std::uint8_t>> thumbnail,
    const std::vector<Version>& versions, const std::vector<Branch>& branches,
    const std::vector<CarriedBranch>& carried_branches) {
  ArchiveWriter writer;
  if (auto w = serialize_document(writer, kDocumentEntry, document, kArchiveDocumentLimit); !w)
    return std::unexpected(std::move(w.error()));

  HashSet written;
  if (auto w = write_images(writer, document.images, written); !w) return std::unexpected(std::move(w.error()));
  if (auto w = write_version_images(writer, versions, written); !w) return std::unexpected(std::move(w.error()));
  for (const Branch& branch : branches) {
    if (branch.base) {
      if (auto w = write_images(writer, branch.base->images, written); !w) return std::unexpected(std::move(w.error()));
    }
    if (branch.head) {
      if (auto w = write_images(writer, branch.head->images, written); !w) return std::unexpected(std::move(w.error()));
    }
    if (auto w = write_version_images(writer, branch.versions, written); !w) {
      return std::unexpected(std::move(w.error()));
    }
  }
  for (const CarriedBranch& branch : carried_branches) {
    if (auto w = write_images(writer, branch.images, written); !w) return std::unexpected(std::move(w.error()));
  }

  if (thumbnail) {
    if (auto w = writer.add_entry(kThumbnailEntry, *thumbnail, Compression::Stored); !w) {
      return std::unexpected(std::move(w.error()));
    }
  }
  if (auto w = write_versions(writer, kVersionsPrefix, versions); !w) return std::unexpected(std::move(w.error()));
  if (!branches.empty() || !carried_branches.empty()) {
    if (auto w = write_branches(writer, branches, carried_branches); !w) return std::unexpected(std::move(w.error()));
  }
  if (document.published_library) {
    if (auto w = write_published_library(writer, *document.published_library, written); !w) {
      return std::unexpected(std::move(w.error()));
    }
  }
  return writer.finish();
}

std::expected<OpenedFile, FileError> read_document_file(std::span<const std::uint8_t> bytes,
                                                        const ImageLookup& images) {
  return detail::read_document_file(bytes, detail::ReadLimits{}, images);
}

std::expected<OpenedFile, FileError> detail::read_document_file(std::span<const std::uint8_t> bytes,
                                                                const ReadLimits& limits, const ImageLookup& images) {
  std::size_t first = 0;
  while (first < bytes.size() && is_blank(bytes[first])) ++first;
  if (first < bytes.size() && bytes[first] == '{') return read_bare_text(as_text(bytes), limits, images);

  auto archive = ArchiveReader::open(bytes);
  if (!archive) return std::unexpected(std::move(archive.error()));
  const std::optional<std::uint64_t> declared = archive->declared_size(kDocumentEntry);
  // Room is set aside below from the declared size: a size past what the
  // entry may inflate to is refused before any of it is.
  if (declared) {
    if (auto checked = archive->check_declared_size(kDocumentEntry, limits.document); !checked)
      return std::unexpected(std::move(checked.error()));
  }
  // A large document's records, tens of megabytes of them allocated one
  // after another, come from a stretch of huge pages rather than fault in
  // 4 KiB at a time, and a thread of its own faults those pages in ahead of
  // the reading; what they take is about one and a half times their text.
  std::optional<platform::HugeHeapStretch> stretch;
  // The layer records come from a pool of their own, whose pages a thread
  // brings in likewise: a layer's text takes about 300 bytes (plain
  // rectangles), so one record for every kTextPerRecord covers layers of
  // less than half that; what is reserved beyond the records made is only
  // address space, and goes back when the read ends.
  constexpr std::uint64_t kTextPerRecord = 128;
  std::optional<doc::RecordsAhead> records_ahead;
  if (declared && *declared >= limits.inflate_ahead_from) {
    stretch.emplace(2 * *declared, platform::HugeHeapStretch::FaultAhead::Yes);
    records_ahead.emplace(static_cast<std::size_t>(std::min(*declared, limits.document) / kTextPerRecord));
  }
  std::optional<PreparedDocument> prepared =
      prepare_entry_in_parts(bytes, limits, declared && *declared >= limits.inflate_ahead_from);
  if (!prepared) {
    auto text = archive->read_entry(kDocumentEntry, limits.document);
    if (!text) return std::unexpected(std::move(text.error()));
    auto whole = prepare_unchecked(as_text(*text), prepare_whole_document);
    if (!whole) return std::unexpected(std::move(whole.error()));
    prepared = std::move(*whole);
  }

  OpenedFile opened{std::move(prepared->document), std::move(prepared->warnings), {}, {}};
  LoadedImages loaded = load_images(*archive, prepared->image_index, limits);
  opened.warnings.insert(opened.warnings.end(), std::make_move_iterator(loaded.warnings.begin()),
                         std::make_move_iterator(loaded.warnings.end()));

  opened.document.published_library.reset();
  if (auto library = read_published_library(*archive, loaded.images, UINT64_MAX); !library) {
    opened.warnings.push_back(fmt::format("the published library was skipped: {}", library.error().text()));
  } else {
    opened.document.published_library = std::move(*library);
  }

  std::uint64_t version_budget = kVersionBudget;
  opened.versions = read_versions(*archive, kVersionsPrefix, loaded.images, opened.warnings, version_budget);
  opened.branches = read_branches(*archive, loaded.images, opened.warnings, &opened.carried_branches);

  // Images that only versions and branches use stay with them when the
  // document lists its own.
  if (prepared->image_index) {
    HashSet elsewhere;
    collect_version_hashes(opened.versions, elsewhere);
    for (const Branch& branch : opened.branches) {
      if (branch.base) for (const auto& entry : branch.base->images) elsewhere.insert(entry.first);
      if (branch.head) for (const auto& entry : branch.head->images) elsewhere.insert(entry.first);
      collect_version_hashes(branch.versions, elsewhere);
    }
    for (const CarriedBranch& branch : opened.carried_branches) {
      for (const auto& entry : branch.images) elsewhere.insert(entry.first);
    }
    for (const std::string& hash : elsewhere) {
      if (!prepared->image_index->contains(hash)) loaded.images.erase(hash);
    }
  }
  opened.document.images = std::move(loaded.images);
  return opened;
}

}  // namespace sketvane::format
