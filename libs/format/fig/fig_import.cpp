#include "format/fig/fig_import.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include <zip.h>

#include "base/json/reader.hpp"
#include "base/thread.hpp"
#include "base/utf8.hpp"
#include "format/fig/fig_codec.hpp"
#include "format/fig/fig_container.hpp"
#include "format/fig/fig_message_stream.hpp"
#include "format/fig/map/fig_blob_feed.hpp"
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

// The path of a mapped geometry entry that names its commands blob, whose
// bytes `blob` gives by number (none past the blobs).
template <class Blob>
RestGivenPath blob_path(const Blob& blob, const base::json::Value& entry) {
  const base::json::Value* number = entry.find("commandsBlob");
  if (number == nullptr || number->kind() != base::json::Kind::U64) return std::nullopt;
  const std::optional<std::span<const std::uint8_t>> bytes = blob(number->as_u64());
  if (!bytes) return std::nullopt;
  if (auto path = path_geometry_from_commands_blob(*bytes, kRestCoordinateLimit)) return std::move(*path);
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

// The document built from the mapped tree, whose paths name their blobs
// through `paths`, with the mapping's warnings first.
std::expected<ImportedDocument, FileError> build_mapped(FigMapped& mapped, const RestPathSource& paths,
                                                        const ArchiveReader* archive, std::uint64_t images_budget) {
  FigImagesLeft images{.left = images_budget};
  RestImageSource source{.image_bytes = [archive, &images](std::string_view hash) {
    return fig_image_loader(archive, hash, images);
  }};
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
  if (images.passed) warnings.push_back(fig_images_budget_warning(images_budget));
  built->warnings = std::move(warnings);
  return std::move(*built);
}

// The import of a message that starts mapping once its node changes are
// decoded, on a thread of its own, while the blobs after them still
// decompress and decode: the mapping, and the build after it, wait for a
// blob only when they read one that has not come yet. It maps and builds
// what import_fig_message would from the decoded message, which it reads
// in place; a decoding that fails abandons it before any of that goes, and
// one that starts again maps the message once it is decoded.
class FigEarlyImport final : public FigRootWatch {
 public:
  explicit FigEarlyImport(std::uint64_t images_budget) : images_budget_(images_budget) {}
  ~FigEarlyImport() override { stop(); }
  FigEarlyImport(const FigEarlyImport&) = delete;
  FigEarlyImport& operator=(const FigEarlyImport&) = delete;

  // The document's name, given before the decoding starts.
  void set_name(std::string name) { name_ = std::move(name); }

  // Only the message's first list of blobs is read, as index_fig_message
  // reads it.
  bool follows(const FigField& field, std::uint32_t count) override {
    if (spent_ || blobs_begun_ || field.name != "blobs") return false;
    blobs_begun_ = true;
    feed_->begin(count);
    return true;
  }
  void element(const FigValue& value) override { feed_->add(fig_blob_bytes(value)); }
  void decoded(const FigField& field, const FigValue& value) override {
    if (spent_) return;
    if (field.name == "blobs" && !blobs_ended_) {
      if (!blobs_begun_) {
        blobs_begun_ = true;
        const FigArray* list = value.as_array();
        feed_->begin(list ? list->size() : 0);
        if (list != nullptr)
          for (const FigValue& blob : *list) feed_->add(fig_blob_bytes(blob));
      }
      blobs_ended_ = true;
      feed_->end();
    } else if (field.name == "nodeChanges" && !nodes_seen_) {
      nodes_seen_ = true;
      if (const FigArray* list = value.as_array()) start(*list);
    }
  }
  // Once anything was told, the import maps the message after it is
  // decoded, if it is: a decoding that starts again (a chunk read as zlib
  // once it is no raw deflate stream) is not followed.
  void abandon() override {
    if (spent_ || blobs_begun_ || nodes_seen_) {
      stop();
      spent_ = true;
    }
  }

  // The import once the message is decoded, with the archive that holds
  // its images: none when the mapping did not start early. The message,
  // and the room it was decompressed into, are let go of beside the build
  // once it is mapped, and its blobs once the build is done.
  std::optional<std::expected<ImportedDocument, FileError>> finish(FigValue& message, std::optional<FigMappedChunk> room,
                                                                   const ArchiveReader* archive) {
    feed_->end();
    if (!mapping_.joinable()) return std::nullopt;
    {
      std::unique_lock lock(mutex_);
      archive_ = archive;
      building_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return mapped_; });
    }
    FigValue blobs;
    if (FigObject* fields = message.as_object()) {
      auto list = std::ranges::find(*fields, std::string_view("blobs"), &FigEntry::name);
      if (list != fields->end()) blobs = std::move(list->value);
    }
    {
      const std::jthread freeing =
          base::start_named_thread("fig free", [decoded = std::move(message), room = std::move(room)]() mutable {
            room.reset();
            release_fig_message(decoded);
          });
      mapping_.join();
    }
    if (thrown_) std::rethrow_exception(thrown_);
    return std::move(built_);
  }

 private:
  // Lets the mapping end, without its blobs past those that came, and
  // waits for it.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    feed_->end();
    if (mapping_.joinable()) mapping_.join();
  }

  void start(const FigArray& list) {
    const std::span<const FigValue> nodes(list);
    try {
      mapping_ = base::start_named_thread("fig map", [this, nodes] { run(nodes); });
    } catch (const std::system_error&) {
    }
  }

  // What the mapping or the build throws is thrown by finish(), as it
  // would be by the import done in turn.
  void run(std::span<const FigValue> nodes) {
    try {
      map_and_build(nodes);
    } catch (...) {
      thrown_ = std::current_exception();
      std::lock_guard lock(mutex_);
      mapped_ = true;
      changed_.notify_all();
    }
  }

  void map_and_build(std::span<const FigValue> nodes) {
    FigMapped mapped = map_fig_document(nodes, feed_, name_, kFigInstanceCopyBudget, FigPathForm::BlobIndex,
                                        FigValueForm::Given);
    {
      std::unique_lock lock(mutex_);
      mapped_ = true;
      changed_.notify_all();
      // The build reads the images from the archive, which is where it
      // stays only once the message is decoded.
      changed_.wait(lock, [this] { return building_ || stopping_; });
      if (stopping_) return;
    }
    FigBlobFeed& feed = *feed_;
    const auto blob = [&feed](std::uint64_t number) { return feed.at(number); };
    const RestPathSource paths{.path = [&blob](const base::json::Value& entry) { return blob_path(blob, entry); }};
    built_ = build_mapped(mapped, paths, archive_, images_budget_);
  }

  std::string name_;
  std::uint64_t images_budget_;
  std::shared_ptr<FigBlobFeed> feed_ = std::make_shared<FigBlobFeed>();
  // Read and set on the decoding thread alone.
  bool blobs_begun_ = false;
  bool blobs_ended_ = false;
  bool nodes_seen_ = false;
  bool spent_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool mapped_ = false;
  bool building_ = false;
  bool stopping_ = false;
  const ArchiveReader* archive_ = nullptr;
  std::expected<ImportedDocument, FileError> built_ = std::unexpected(FileError::not_valid(std::string()));
  std::exception_ptr thrown_;
  // Last: it stops before what it reads goes.
  std::jthread mapping_;
};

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

std::optional<std::vector<std::uint8_t>> fig_image_loader(const ArchiveReader* archive, std::string_view hash,
                                                          FigImagesLeft& images) {
  if (!is_hex_hash(hash) || archive == nullptr) return std::nullopt;
  const std::uint64_t limit = std::min(kFigImageLimit, images.left);
  auto bytes = archive->read_entry("images/" + std::string(hash), limit);
  if (!bytes) {
    // An entry that passes what is left counts as read to its limit, as
    // the reader took that much of it.
    if (bytes.error().detail().ends_with(" is too large")) {
      images.passed = images.passed || limit < kFigImageLimit;
      images.left -= limit;
    }
    return std::nullopt;
  }
  images.left -= bytes->size();
  return std::move(*bytes);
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

namespace {

// decode_fig_file, with the watch `watch_for` gives once meta.json is read
// (none for no watch) told of the message's root fields, and the room the
// message was decompressed into handed to `room` when given.
std::expected<FigDecodedFile, FileError> decode_fig_file(
    std::span<const std::uint8_t> bytes,
    const std::function<FigRootWatch*(const std::optional<std::string>& meta_name)>& watch_for,
    std::optional<FigMappedChunk>* room) {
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
  FigRootWatch* watch = watch_for ? watch_for(meta_name) : nullptr;
  auto message = read_fig_message((*chunks)[1].in(canvas), *schema, find_fig_definition(*schema, "Message"),
                                  kFigChunkLimit, kFigMessagePiece, kFigMessagePartBytes, watch, room);
  stretch.reset();
  if (!message) return std::unexpected(std::move(message.error()));
  return FigDecodedFile{.archive = std::move(archive),
                        .meta_name = std::move(meta_name),
                        .schema = std::move(*schema),
                        .message = std::move(*message)};
}

// The name import_fig gives the document.
std::string document_name(const std::optional<std::string>& meta_name, std::string_view fallback_name) {
  return meta_name && has_visible_character(*meta_name) ? *meta_name : std::string(fallback_name);
}

}  // namespace

std::expected<FigDecodedFile, FileError> decode_fig_file(std::span<const std::uint8_t> bytes) {
  return decode_fig_file(bytes, {}, nullptr);
}

std::expected<ImportedDocument, FileError> import_fig(std::span<const std::uint8_t> bytes,
                                                      std::string_view fallback_name, std::uint64_t images_budget) {
  // The mapping starts on the node changes as soon as they are decoded,
  // while the blobs after them, most of a large file's message, still
  // decompress.
  FigEarlyImport early(images_budget);
  std::optional<FigMappedChunk> room;
  auto decoded = decode_fig_file(
      bytes,
      [&early, fallback_name](const std::optional<std::string>& meta_name) {
        early.set_name(document_name(meta_name, fallback_name));
        return &early;
      },
      &room);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const ArchiveReader* archive = decoded->archive ? &*decoded->archive : nullptr;
  if (auto imported = early.finish(decoded->message, std::move(room), archive)) return std::move(*imported);
  room.reset();
  return import_fig_message(std::move(decoded->message), document_name(decoded->meta_name, fallback_name), archive,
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
  const auto blob = [&blobs](std::uint64_t number) -> std::optional<std::span<const std::uint8_t>> {
    if (number >= blobs.size()) return std::nullopt;
    return blobs[number];
  };
  const RestPathSource paths{.path = [&blob](const base::json::Value& entry) { return blob_path(blob, entry); }};
  return build_mapped(mapped, paths, archive, images_budget);
}

}  // namespace sketvane::format
