#include "format/fig/fig_import.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include <zip.h>

#include "base/json/reader.hpp"
#include "base/thread.hpp"
#include "base/utf8.hpp"
#include "format/fig/fig_codec.hpp"
#include "format/fig/fig_container.hpp"
#include "format/fig/fig_message_stream.hpp"
#include "format/fig/map/fig_document.hpp"
#include "format/rest/rest_readers.hpp"
#include "platform/allocator_settings.hpp"

namespace sketvane::format {

namespace {

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// "file_name" of meta.json when it is a JSON string; any problem only loses
// the name.
std::optional<std::string> name_from_meta(const ArchiveReader& archive) {
  auto meta = archive.read_entry("meta.json", kFigMetaLimit);
  if (!meta) return std::nullopt;
  auto value = base::json::parse(as_text(*meta));
  if (!value || !value->is_object()) return std::nullopt;
  const base::json::Value* name = value->find("file_name");
  if (name == nullptr || !name->is_string()) return std::nullopt;
  return std::string(name->as_string());
}

bool has_visible_character(std::string_view text) {
  return !base::utf8::trim_white_space(text).empty();
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The archive reader's texts for an entry it cannot read, in the words a
// .fig import reports: an encrypted entry and an unknown compression
// method are archives we do not support.
FileError canvas_read_error(FileError error) {
  const std::string detail = error.detail();
  const std::string lead = "canvas.fig: ";
  for (int code : {ZIP_ER_NOPASSWD, ZIP_ER_WRONGPASSWD, ZIP_ER_ENCRNOTSUPP})
    if (detail == lead + zip_code_text(code))
      return FileError::not_valid(lead + "unsupported Zip archive: Password required to decrypt file");
  if (detail == lead + zip_code_text(ZIP_ER_COMPNOTSUPP))
    return FileError::not_valid(lead + "unsupported Zip archive: Compression method not supported");
  return error;
}

bool is_hex_hash(std::string_view hash) {
  if (hash.empty() || hash.size() > 128) return false;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// The archive's images as the REST importer asks for them, each read within
// what is left of the import's images budget. An entry that passes what is
// left counts as read to its limit, as the reader took that much of it.
class FigImageBudget {
 public:
  FigImageBudget(const ArchiveReader* archive, std::uint64_t budget) : archive_(archive), left_(budget) {}

  std::optional<std::vector<std::uint8_t>> read(std::string_view hash) {
    if (!is_hex_hash(hash) || archive_ == nullptr) return std::nullopt;
    const std::uint64_t limit = std::min(kFigImageLimit, left_);
    auto bytes = archive_->read_entry("images/" + std::string(hash), limit);
    if (!bytes) {
      if (bytes.error().detail().ends_with(" is too large")) {
        passed_ = passed_ || limit < kFigImageLimit;
        left_ -= limit;
      }
      return std::nullopt;
    }
    left_ -= bytes->size();
    return std::move(*bytes);
  }
  // Whether an image was left out for the budget alone.
  bool passed() const { return passed_; }

 private:
  const ArchiveReader* archive_;
  std::uint64_t left_;
  bool passed_ = false;
};

// The blobs' bytes taken out of the decoded message, by blob number (empty
// where a blob has none), as index_fig_message numbers them: the build
// reads the mapped tree's paths from them after the message is gone.
std::vector<FigBytes> take_blobs(FigValue& message) {
  std::vector<FigBytes> out;
  FigObject* fields = message.as_object();
  if (fields == nullptr) return out;
  auto list = std::ranges::find(*fields, std::string_view("blobs"), &FigEntry::name);
  if (list == fields->end()) return out;
  auto* items = std::get_if<FigArray>(&list->value.kind);
  if (items == nullptr) return out;
  out.reserve(items->size());
  for (FigValue& blob : *items) {
    FigBytes& bytes = out.emplace_back();
    FigObject* blob_fields = blob.as_object();
    if (blob_fields == nullptr) continue;
    auto entry = std::ranges::find(*blob_fields, std::string_view("bytes"), &FigEntry::name);
    if (entry == blob_fields->end()) continue;
    if (auto* data = std::get_if<FigBytes>(&entry->value.kind)) bytes = std::move(*data);
  }
  return out;
}

// The path of a mapped geometry entry that names its commands blob.
RestGivenPath blob_path(const std::vector<FigBytes>& blobs, const base::json::Value& entry) {
  const base::json::Value* number = entry.find("commandsBlob");
  if (number == nullptr || number->kind() != base::json::Kind::U64 || number->as_u64() >= blobs.size())
    return std::nullopt;
  if (auto path = path_geometry_from_commands_blob(blobs[number->as_u64()], kRestCoordinateLimit))
    return std::move(*path);
  return std::unexpected(geom::SvgPathError{0, "the path's commands do not read"});
}

// The value a mapped entry names by its place in the lists the mapping kept.
template <class T>
std::optional<T> given_at(const T* (FigMapped::*at)(std::uint64_t) const, const FigMapped& mapped,
                          const base::json::Value& entry, std::string_view key) {
  const base::json::Value* index = entry.find(key);
  if (index == nullptr || index->kind() != base::json::Kind::U64) return std::nullopt;
  const T* value = (mapped.*at)(index->as_u64());
  if (value == nullptr) return std::nullopt;
  return *value;
}

}  // namespace

std::string fig_images_budget_warning(std::uint64_t budget) {
  return fmt::format("the file's images together exceed {} bytes; the rest show a grey placeholder", budget);
}

bool is_fig_data(std::span<const std::uint8_t> bytes) {
  const std::string_view text = as_text(bytes);
  if (text.starts_with("fig-")) return true;
  if (!text.starts_with("PK")) return false;
  auto archive = ArchiveReader::open(bytes);
  return archive && archive->contains("canvas.fig");
}

std::optional<std::vector<std::uint8_t>> fig_image_bytes(const ArchiveReader* archive, std::string_view hash) {
  return FigImageBudget(archive, kFigImageLimit).read(hash);
}

std::optional<std::string> rewrite_rest_warning(std::string_view text) {
  if (text.find("geometry=paths") != std::string_view::npos) return std::nullopt;
  if (text.find("without image data") != std::string_view::npos) {
    const std::string_view trimmed = base::utf8::trim_white_space(text);
    std::string_view word = trimmed;
    // The first run up to white space; the count the REST text begins with.
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
      if (static_cast<unsigned char>(trimmed[i]) < 0x80 && base::utf8::is_white_space(static_cast<unsigned char>(trimmed[i]))) {
        word = trimmed.substr(0, i);
        break;
      }
    }
    if (word.empty()) word = "Some";
    return std::string(word) + " image fill(s) whose image isn't in the file show a grey placeholder";
  }
  // A .fig file is no JSON: both phrases become "the file".
  std::string out(text);
  replace_all(out, "the variables JSON", "the file");
  replace_all(out, "the file JSON", "the file");
  return out;
}

std::expected<FigDecodedFile, FileError> decode_fig_file(std::span<const std::uint8_t> bytes) {
  std::optional<ArchiveReader> archive;
  std::optional<std::string> meta_name;
  // The bare form is used in place, and so is a stored canvas.fig in an
  // archive; a deflated one is read out of the archive and freed once
  // decoded.
  std::vector<std::uint8_t> canvas_copy;
  std::span<const std::uint8_t> canvas = bytes;
  if (!as_text(bytes).starts_with("fig-")) {
    auto opened = ArchiveReader::open(bytes);
    if (!opened) return std::unexpected(fig_error(opened.error().detail()));
    archive.emplace(std::move(*opened));
    if (!archive->contains("canvas.fig"))
      return std::unexpected(FileError::not_valid("canvas.fig: specified file not found in archive"));
    if (auto stored = archive->stored_entry("canvas.fig", kFigCanvasLimit)) {
      canvas = *stored;
    } else {
      auto entry = archive->read_entry("canvas.fig", kFigCanvasLimit);
      if (!entry) return std::unexpected(canvas_read_error(std::move(entry.error())));
      canvas_copy = std::move(*entry);
      canvas = canvas_copy;
    }
    meta_name = name_from_meta(*archive);
  }
  if (canvas.size() < 12 || !as_text(canvas).starts_with("fig-"))
    return std::unexpected(fig_error("canvas.fig has no header"));
  auto chunks = split_fig_chunks(canvas);
  if (!chunks) return std::unexpected(std::move(chunks.error()));
  if (chunks->size() < 2) return std::unexpected(fig_error("canvas.fig needs a schema and a message chunk"));

  auto schema_bytes = read_fig_chunk((*chunks)[0].in(canvas));
  if (!schema_bytes) return std::unexpected(std::move(schema_bytes.error()));
  auto schema = decode_fig_schema(schema_bytes->bytes());
  if (!schema) return std::unexpected(fig_error(schema.error()));
  schema_bytes->release();
  std::optional<platform::HugeHeapStretch> stretch;
  // The decoded values, millions of small blocks made one after another,
  // come from a stretch of huge pages that a thread faults in ahead of the
  // decoding, as a large own file's records do: in ordinary pages each
  // 4 KiB of them faulted in on its own, which was half of the decoding.
  // They take some seven times the compressed message; what the stretch
  // holds beyond them is only address space.
  constexpr std::size_t kDecodedPerCompressedByte = 8;
  stretch.emplace(kDecodedPerCompressedByte * (*chunks)[1].length, platform::HugeHeapStretch::FaultAhead::Yes);
  auto message = read_fig_message((*chunks)[1].in(canvas), *schema, find_fig_definition(*schema, "Message"));
  stretch.reset();
  if (!message) return std::unexpected(std::move(message.error()));
  return FigDecodedFile{.archive = std::move(archive),
                        .meta_name = std::move(meta_name),
                        .schema = std::move(*schema),
                        .message = std::move(*message)};
}

std::expected<ImportedDocument, FileError> import_fig(std::span<const std::uint8_t> bytes,
                                                      std::string_view fallback_name, std::uint64_t images_budget) {
  auto decoded = decode_fig_file(bytes);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const std::optional<std::string>& meta_name = decoded->meta_name;
  const std::string name = meta_name && has_visible_character(*meta_name) ? *meta_name : std::string(fallback_name);
  return import_fig_message(std::move(decoded->message), name, decoded->archive ? &*decoded->archive : nullptr,
                            images_budget);
}

std::expected<ImportedDocument, FileError> import_fig_message(FigValue message, std::string_view name,
                                                              const ArchiveReader* archive,
                                                              std::uint64_t images_budget) {
  FigMapped mapped =
      map_fig_document(message, name, kFigInstanceCopyBudget, FigPathForm::BlobIndex, FigValueForm::Given);
  // The build reads only the mapped tree and the blobs its paths name: the
  // rest of the decoded message, millions of small blocks that took a tenth
  // of the import to free, goes on a thread of its own while the document
  // is built, its long lists in parts side by side with the build's own
  // tasks, and is gone before the import returns.
  const std::vector<FigBytes> blobs = take_blobs(message);
  const std::jthread freeing = base::start_named_thread(
      "fig free", [decoded = std::move(message)]() mutable { release_fig_message(decoded); });
  FigImageBudget images(archive, images_budget);
  RestImageSource source{.image_bytes = [&images](std::string_view hash) { return images.read(hash); }};
  const RestPathSource paths{.path = [&blobs](const base::json::Value& entry) { return blob_path(blobs, entry); }};
  // A paint is named once where it is mapped, but the build may read the
  // list it sits in more than once: each reading gets its own copy.
  const RestPaintSource paints{.paint = [&mapped](const base::json::Value& entry) {
    return given_at(&FigMapped::paint_at, mapped, entry, "paintIndex");
  }};
  const RestTransformSource transforms{.transform = [&mapped](const base::json::Value& entry) {
    return given_at(&FigMapped::transform_at, mapped, entry, "transformIndex");
  }};
  auto built = map_rest_document(mapped.tree, nullptr, source, kFigGeometryLimits, paths, paints, transforms);
  if (!built) return std::unexpected(std::move(built.error()));
  std::vector<std::string> warnings = std::move(mapped.warnings);
  for (const std::string& w : built->warnings)
    if (auto kept = rewrite_rest_warning(w)) warnings.push_back(std::move(*kept));
  if (images.passed()) warnings.push_back(fig_images_budget_warning(images_budget));
  built->warnings = std::move(warnings);
  return std::move(*built);
}

}  // namespace sketvane::format
