/*
 * Keeps the result of a font folder scan as one checksummed byte string and decides whether a kept
 * one can replace a new scan. cached_font_index drives it: it reads and decodes the file, compares
 * roots and folder times with the disk, and on a miss scans, encodes and writes. The form has no
 * tags or separators, so the encoder and decoder must agree field by field: a change to one needs
 * the same change in the other and a new number in kHeader.
 */
#include "text/font_index.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

#include "base/atomic_file.hpp"
#include "base/bounded_read.hpp"
#include "base/hash.hpp"
#include "base/leb128.hpp"
#include "base/log.hpp"
#include "platform/folders.hpp"

namespace sketvane::text {

namespace fs = std::filesystem;

namespace {

// The number changes whenever what an entry holds does, so that an index an
// older build kept is scanned again rather than misread.
constexpr std::string_view kHeader = "sketvane font index 2\n";
// A face's flags: bit 0 italic, bit 1 variable.
constexpr std::uint64_t kItalicFlag = 1;
constexpr std::uint64_t kVariableFlag = 2;
// A folder changed this close to the end of a scan may change again within
// the same tick of the file system's clock without its time moving, so such
// a scan is not kept.
constexpr std::int64_t kRacyWindowNs = 2'000'000'000;

void put_number(std::string& out, std::uint64_t v) { base::encode_uleb128(v, out); }
void put_text(std::string& out, std::string_view text) {
  put_number(out, text.size());
  out.append(text);
}

// Reads the kept form front to back; any read past the end fails for good.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  bool number(std::uint64_t& v) {
    auto decoded = base::decode_uleb128(
        std::span(reinterpret_cast<const std::uint8_t*>(rest_.data()), rest_.size()));
    if (!decoded) return false;
    v = decoded->value;
    rest_.remove_prefix(decoded->size);
    return true;
  }
  // A count of entries that each take at least `min_size` bytes: never more
  // than what is left could hold, so nothing is allocated from a bad count.
  bool count(std::uint64_t& n, std::uint64_t min_size) {
    // The number is taken off before the comparison, so `rest_` then starts at the entries: with
    // 10 bytes left and 5 to an entry, a count of 2 passes and 3 fails. `min_size` must not be 0.
    return number(n) && n <= rest_.size() / min_size;
  }
  bool text(std::string& out) {
    std::uint64_t size = 0;
    // A failure may leave the length already consumed, so the caller has to give up rather than
    // try another read.
    if (!number(size) || size > rest_.size()) return false;
    out.assign(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return true;
  }
  bool done() const { return rest_.empty(); }

 private:
  // A view only: the bytes given to the constructor must outlive the reader.
  std::string_view rest_;
};

std::uint64_t checksum(std::string_view body) { return base::siphash13(body); }

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<FontIndex> read_kept(const fs::path& file) {
  auto bytes = base::read_bounded_text_file(file, {.limit = kMaxFontIndexSize, .what = "a font index"});
  if (!bytes) return std::nullopt;
  return decode_font_index(*bytes);
}

std::vector<std::string> root_names(std::span<const fs::path> roots) {
  std::vector<std::string> out;
  for (const auto& root : roots) out.push_back(root.string());
  return out;
}

}  // namespace

std::int64_t folder_mtime(const fs::path& folder) {
  struct stat st {};
  // A plain file lying where a folder was counts as missing too, so the old stamp no longer
  // matches.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kMissingFolder;
  return std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
}

FontIndex scan_font_index(std::span<const fs::path> roots) {
  FontIndex index;
  index.roots = root_names(roots);
  for (const auto& root : roots) scan_font_dir(root, 0, index.families, &index.folders);
  return index;
}

std::string encode_font_index(const FontIndex& index) {
  std::string out(kHeader);
  put_number(out, index.roots.size());
  for (const auto& root : index.roots) put_text(out, root);
  put_number(out, index.folders.size());
  for (const auto& folder : index.folders) {
    put_text(out, folder.path);
    // Shifted by one so that kMissingFolder is 0.
    put_number(out, static_cast<std::uint64_t>(folder.mtime_ns + 1));
  }
  put_number(out, index.families.size());
  for (const auto& [key, family] : index.families) {
    put_text(out, key);
    put_text(out, family.name);
    put_number(out, family.faces.size());
    for (const auto& face : family.faces) {
      put_text(out, face.path.string());
      put_text(out, face.style);
      put_number(out, face.index);
      put_number(out, face.weight);
      put_number(out, (face.italic ? kItalicFlag : 0) | (face.variable ? kVariableFlag : 0));
    }
  }
  // The sum covers the header too and is written low byte first, whatever the machine's byte
  // order.
  const std::uint64_t sum = checksum(out);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
  return out;
}

std::optional<FontIndex> decode_font_index(std::string_view bytes) {
  if (bytes.size() < kHeader.size() + 8 || !bytes.starts_with(kHeader)) return std::nullopt;
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  std::uint64_t kept = 0;
  // Each byte goes through uint8_t because a plain char may be signed, and 0xFF would then spread
  // ones over the higher bits.
  for (int i = 0; i < 8; ++i)
    kept |= std::uint64_t{static_cast<std::uint8_t>(bytes[body.size() + i])} << (8 * i);
  if (kept != checksum(body)) return std::nullopt;
  Reader in(body.substr(kHeader.size()));
  FontIndex index;
  std::uint64_t n = 0;
  if (!in.count(n, 1)) return std::nullopt;
  index.roots.resize(n);
  for (auto& root : index.roots) {
    if (!in.text(root)) return std::nullopt;
  }
  // The least size of an entry is one byte per field: here the length of an empty path and the
  // time, below 3 for a family (key, name, face count) and 5 for a face (path, style, index,
  // weight, flags). A new field raises these.
  if (!in.count(n, 2)) return std::nullopt;
  index.folders.resize(n);
  for (auto& folder : index.folders) {
    std::uint64_t shifted = 0;
    if (!in.text(folder.path) || !in.number(shifted)) return std::nullopt;
    // Keeps the cast below in range; a kept 0 comes back as kMissingFolder.
    if (shifted > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    folder.mtime_ns = static_cast<std::int64_t>(shifted) - 1;
  }
  std::uint64_t families = 0;
  if (!in.count(families, 3)) return std::nullopt;
  for (std::uint64_t f = 0; f < families; ++f) {
    std::string key;
    PendingFamily family;
    std::uint64_t faces = 0;
    if (!in.text(key) || !in.text(family.name) || !in.count(faces, 5)) return std::nullopt;
    family.faces.resize(faces);
    for (auto& face : family.faces) {
      std::string path;
      std::uint64_t face_index = 0;
      std::uint64_t weight = 0;
      std::uint64_t flags = 0;
      if (!in.text(path) || !in.text(face.style) || !in.number(face_index) || !in.number(weight) ||
          !in.number(flags))
        return std::nullopt;
      // Checked before the casts narrow the values: a weight of 65536 would otherwise become 0,
      // and a flag of 4 would be dropped unseen.
      if (face_index >= kMaxCollectionFaces || weight > 0xFFFF || flags > (kItalicFlag | kVariableFlag))
        return std::nullopt;
      face.path = std::move(path);
      face.index = static_cast<std::uint32_t>(face_index);
      // Not in the kept bytes: every decoded face has its weight and flags filled in right here,
      // so it is simply set.
      face.traits = true;
      face.weight = static_cast<std::uint16_t>(weight);
      face.italic = (flags & kItalicFlag) != 0;
      face.variable = (flags & kVariableFlag) != 0;
    }
    // encode_font_index walks a map, so a key that comes twice was not written by it.
    if (!index.families.emplace(std::move(key), std::move(family)).second) return std::nullopt;
  }
  if (!in.done()) return std::nullopt;
  return index;
}

bool font_index_current(const FontIndex& index, std::span<const fs::path> roots) {
  // Compared in order and before any folder is looked at, so another list of roots costs no stat
  // calls.
  if (index.roots != root_names(roots)) return false;
  return std::all_of(index.folders.begin(), index.folders.end(),
                     [](const FolderStamp& folder) { return folder_mtime(folder.path) == folder.mtime_ns; });
}

PendingMap cached_font_index(std::span<const fs::path> roots, const std::optional<fs::path>& cache_file) {
  if (cache_file) {
    if (auto kept = read_kept(*cache_file); kept && font_index_current(*kept, roots))
      return std::move(kept->families);
  }
  FontIndex fresh = scan_font_index(roots);
  if (!cache_file) return std::move(fresh.families);
  // Taken after the scan, since a folder may change while it runs. With the 2 s window, a folder
  // dated 1 s before this moment, or in the future, makes the scan racy; one dated an hour back
  // does not.
  const std::int64_t finished = now_ns();
  const bool racy = std::any_of(fresh.folders.begin(), fresh.folders.end(), [&](const FolderStamp& folder) {
    return folder.mtime_ns != kMissingFolder && folder.mtime_ns > finished - kRacyWindowNs;
  });
  if (!racy) {
    std::error_code ec;
    fs::create_directories(cache_file->parent_path(), ec);
    if (auto wrote = base::write_file_atomic(*cache_file, encode_font_index(fresh)); !wrote)
      base::logger("text::fonts")->debug("the font index could not be kept: {}", wrote.error());
  }
  return std::move(fresh.families);
}

std::optional<fs::path> font_index_cache_file() {
  auto folder = platform::cache_folder();
  // An empty path would make the result relative to the current directory.
  if (!folder || folder->empty()) return std::nullopt;
  return *folder / "sketvane" / "font-index";
}

}  // namespace sketvane::text
