/*
 * Finds a picture and a background colour for a path, choosing the way by the file kind its
 * extension gives. An image file is read under a limit and decoded, while an archive is opened
 * through libzip and gives "thumbnail.png" plus a colour from "document.json" or, without that
 * entry, "meta.json". Failures travel as empty optionals or a null archive, so the picture can be
 * missing while the colour is there, and the other way round.
 */
#include "format/thumbnail.hpp"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/bounded_read.hpp"
#include "base/json/reader.hpp"
#include "base/json/typed.hpp"
#include "doc/tree/document_json.hpp"
#include "doc/tree/file_kind.hpp"

namespace sketvane::format {
namespace {

namespace j = base::json;

using Bytes = std::vector<std::uint8_t>;

// What the background needs of a document text.
struct PreviewDocument {
  // Page ids are numbers here, while the nodes are looked up by the same id as decimal text.
  std::vector<std::uint64_t> pages;
  doc::PreviewNodes nodes;
};

// Both members are defaulted, so a document without one of them still reads. The lookup then ends
// at the empty page list or the missing node.
constexpr auto json_describe(j::Tag<PreviewDocument>) {
  return j::record<PreviewDocument>("PreviewDocument", j::field("pages", &PreviewDocument::pages).defaulted(),
                                    j::field("nodes", &PreviewDocument::nodes).defaulted());
}

// The view borrows the bytes and is valid only as long as they are. Callers use it within the call
// that parses the text.
std::string_view as_text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct ZipCloser {
  // Discarding closes the archive without writing anything back, which suits one opened for
  // reading only.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

// The archive read from the file itself: only its directory and the entries
// asked for are read, never the whole file. Only a regular file is opened,
// and the kind is the opened file's: a pipe or a device named like a design
// file would block the reader or never end.
Archive open_archive(const std::string& path) {
  auto file = base::BoundedFile::open(path, {.limit = kThumbnailArchiveLimit, .what = "a design file"});
  if (!file) return nullptr;
  // A successful zip_fdopen takes over the descriptor it is given, so the archive gets a duplicate
  // and the one held by file stays its own.
  const int fd = ::dup(file->descriptor());
  if (fd < 0) return nullptr;
  int error = 0;
  zip_t* zip = zip_fdopen(fd, ZIP_RDONLY, &error);
  // The archive owns the descriptor once it is open, not before.
  if (zip == nullptr) ::close(fd);
  // A null zip makes an empty Archive, for which the deleter doesn't run.
  return Archive(zip);
}

bool has_entry(zip_t* zip, const char* name) { return zip_name_locate(zip, name, 0) >= 0; }

// At most `limit` bytes of an entry; none when it is missing, broken or
// larger than the limit.
std::optional<Bytes> read_limited(zip_t* zip, const char* name, std::uint64_t limit) {
  const zip_int64_t index = zip_name_locate(zip, name, 0);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) return std::nullopt;
  // An entry that declares too large a size is refused before any of it is unpacked.
  if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > limit) return std::nullopt;
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0));
  if (!file) return std::nullopt;
  // The declared size may lie: read in chunks, never more than limit + 1.
  Bytes out;
  constexpr std::uint64_t kChunk = 1 << 20;
  while (out.size() <= limit) {
    const std::size_t before = out.size();
    // The loop condition keeps before at or below limit, so this is at least 1 and can't wrap.
    // With a limit of 1 MiB the first round asks for 1048576 bytes and the second for one more:
    // getting that byte proves the entry too long, getting none ends it.
    const std::uint64_t want = std::min<std::uint64_t>(kChunk, limit + 1 - before);
    out.resize(before + want);
    const zip_int64_t got = zip_fread(file.get(), out.data() + before, want);
    if (got < 0) return std::nullopt;
    // A read may give fewer bytes than asked for, so the buffer shrinks to what arrived. Otherwise
    // the padding zeros would count as content.
    out.resize(before + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  if (out.size() > limit) return std::nullopt;
  return out;
}

// At most `limit` bytes of a file; none when it can't be read or is longer.
std::optional<Bytes> read_file_limited(const std::string& path, std::uint64_t limit) {
  auto bytes = base::read_bounded_file(path, {.limit = limit, .what = "a picture"});
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Takes a null pointer so that the result of find can be passed straight in. NaN and infinity are
// refused before the clamp, which would let NaN through and turn infinity into 1. Finite numbers
// are clamped, so 2 gives 1 and -0.5 gives 0.
std::optional<float> unit_component(const j::Value* v) {
  if (v == nullptr || !v->is_number()) return std::nullopt;
  const auto d = v->number_as_f64();
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return static_cast<float>(std::clamp(*d, 0.0, 1.0));
}

std::optional<ThumbnailImage> archive_image(zip_t* archive, std::uint32_t side) {
  auto png = read_limited(archive, "thumbnail.png", kThumbnailEntryLimit);
  if (!png) return std::nullopt;
  return decode_thumbnail(*png, side);
}

FileThumbnail read_archive_thumbnail(const std::string& path, std::uint32_t side) {
  FileThumbnail result;
  const Archive archive = open_archive(path);
  if (!archive) return result;
  // A missing or undecodable picture doesn't end the function, since the background can still be
  // found.
  result.image = archive_image(archive.get(), side);
  // A broken document.json does not fall back to meta.json.
  if (has_entry(archive.get(), "document.json")) {
    // The entry's presence alone leads here, so a document over the limit gives no background
    // either.
    if (auto text = read_limited(archive.get(), "document.json", kThumbnailDocumentLimit)) {
      result.background = page_background_from_document(as_text(*text));
    }
  } else if (auto meta = read_limited(archive.get(), "meta.json", kThumbnailMetaLimit)) {
    result.background = background_from_meta(as_text(*meta));
  }
  return result;
}

}  // namespace

FileThumbnail read_thumbnail(const std::string& path, std::uint32_t side) {
  switch (doc::file_kind_from_extension(path)) {
    case doc::FileKind::Image:
      return FileThumbnail{read_thumbnail_image(path, side), std::nullopt};
    case doc::FileKind::Document:
    case doc::FileKind::Fig:
      // Goes through its own function and not read_thumbnail_image, so one opening of the archive
      // serves both the picture and the colour.
      return read_archive_thumbnail(path, side);
    case doc::FileKind::Svg:
    case doc::FileKind::Other:
      break;
  }
  return {};
}

std::optional<ThumbnailImage> read_thumbnail_image(const std::string& path, std::uint32_t side) {
  switch (doc::file_kind_from_extension(path)) {
    case doc::FileKind::Image: {
      auto bytes = read_file_limited(path, kRasterFileLimit);
      if (!bytes) return std::nullopt;
      return decode_thumbnail(*bytes, side);
    }
    case doc::FileKind::Document:
    case doc::FileKind::Fig: {
      // Only the picture is read here, and no JSON entry is unpacked for it.
      const Archive archive = open_archive(path);
      return archive ? archive_image(archive.get(), side) : std::nullopt;
    }
    case doc::FileKind::Svg:
    case doc::FileKind::Other:
      break;
  }
  return std::nullopt;
}

std::optional<ThumbnailImage> decode_thumbnail(std::span<const std::uint8_t> bytes, std::uint32_t side) {
  auto image = decode_rgba(bytes);
  if (!image) return std::nullopt;
  // The side is clamped first, so a request for 0 still asks for a square of one pixel.
  ThumbnailImage fitted = fit_within(std::move(*image), std::clamp<std::uint32_t>(side, 1, kMaxDecodeSide));
  // A result without width or height counts as no picture, so callers needn't check for it.
  if (fitted.width == 0 || fitted.height == 0) return std::nullopt;
  return fitted;
}

std::optional<doc::Color> page_background_from_document(std::string_view text) {
  auto content = j::parse_content(text);
  if (!content || content->kind() != j::Kind::Object) return std::nullopt;
  auto preview = j::from_content<PreviewDocument>(*content);
  if (!preview || preview->pages.empty()) return std::nullopt;
  // The first page decides, and its number has to become text to match the node keys: page 12 is
  // looked up as "12".
  const auto node = preview->nodes.find(std::to_string(preview->pages.front()));
  // A node that was found can still hold no value, so that is tested before it is dereferenced.
  if (node == preview->nodes.end() || !node->second) return std::nullopt;
  return color_from_json(*node->second);
}

std::optional<doc::Color> background_from_meta(std::string_view text) {
  auto meta = j::parse(text);
  if (!meta) return std::nullopt;
  const j::Value* client = meta->find("client_meta");
  const j::Value* color = client != nullptr ? client->find("background_color") : nullptr;
  if (color == nullptr) return std::nullopt;
  return color_from_json(*color);
}

std::optional<doc::Color> color_from_json(const j::Value& value) {
  float a = 1;
  // Only a missing "a" means opaque. One that is present but no finite number refuses the whole
  // colour, so {"r": 1, "g": 0, "b": 0, "a": "x"} gives none and not solid red.
  if (const j::Value* alpha = value.find("a")) {
    auto v = unit_component(alpha);
    if (!v) return std::nullopt;
    a = *v;
  }
  const auto r = unit_component(value.find("r"));
  const auto g = unit_component(value.find("g"));
  const auto b = unit_component(value.find("b"));
  // There is no default for the three channels: one that is missing or unreadable refuses the
  // colour.
  if (!r || !g || !b) return std::nullopt;
  return doc::Color{*r, *g, *b, a};
}

}  // namespace sketvane::format
