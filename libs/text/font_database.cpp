/*
 * Keeps font faces in a database that starts as lists of what could be loaded and parses a face
 * when a lookup needs it. Folder scans fill the pending map from a few tables of each font file;
 * the load methods move entries from the pending maps into `faces`, and the match methods choose
 * among loaded faces. So a load has to come before a match, which find_face, default_face and
 * match_font arrange themselves. One process-wide instance sits behind a shared mutex, and its
 * index of installed fonts is merged at most once.
 */
#include "text/font_database.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "base/bounded_read.hpp"
#include "base/log.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/text/text.hpp"
#include "platform/font_folders.hpp"
#include "platform/script_fonts.hpp"
#include "text/builtin_fonts.hpp"
#include "text/font_index.hpp"
#include "text/layout_generation.hpp"

namespace sketvane::text {

namespace fs = std::filesystem;

namespace {

// The families, pending and builtin_pending maps share this key, so a lookup ignores letter case
// and one family can be found in all three.
std::string family_key(std::string_view family) { return base::utf8::to_lower(family); }

bool contains_italic(std::string_view style) {
  return base::utf8::to_lower(style).find("italic") != std::string::npos;
}

// Font files are big-endian. Building the value from bytes works at any alignment and on any host;
// the caller has to make sure that four bytes are there.
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }

// A zero-filled buffer of a file's size into which only some byte ranges are
// read. calloc leaves the untouched pages unmapped, so a large file costs
// only the pages that naming reads.
class SparseFile {
 public:
  // An empty file still asks for one byte, because calloc(0) may return null and ok() would take
  // that for a failed allocation.
  SparseFile(const base::BoundedFile& file, std::size_t size)
      : file_(file), size_(size), data_(static_cast<std::uint8_t*>(std::calloc(size ? size : 1, 1))) {}
  ~SparseFile() { std::free(data_); }
  SparseFile(const SparseFile&) = delete;
  SparseFile& operator=(const SparseFile&) = delete;

  bool ok() const { return data_ != nullptr; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  const std::uint8_t* at(std::size_t offset) const { return data_ + offset; }

  // Reads [offset, offset + len) into the same place of the buffer; false
  // when the range passes the end or the read fails or ends early.
  bool read(std::uint64_t offset, std::uint64_t len) {
    // Comparing len with the room left after offset avoids forming offset + len, which could wrap
    // around for the 64-bit values that come from a file.
    if (offset > size_ || len > size_ - offset) return false;
    const auto got = file_.read_at(offset, {data_ + offset, std::size_t(len)});
    return got && *got == len;
  }

 private:
  // Held by reference, so the opened file has to outlive this buffer.
  const base::BoundedFile& file_;
  std::size_t size_;
  std::uint8_t* data_;
};

// The extension rule for installed fonts: text after the last dot, unless
// that dot starts the name; compared after ASCII lower-casing.
bool has_font_extension(const fs::path& path) {
  std::string name = path.filename().string();
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot + 1);
  if (!base::utf8::is_valid(ext)) return false;
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc";
}

// Outlines, or colour bitmaps (emoji fonts carry nothing else).
bool has_glyph_data(const ParsedFace& face) {
  return face.has_table("glyf") || face.has_table("CFF ") || face.has_table("CFF2") || face.has_table("CBDT") ||
         face.has_table("sbix");
}

// Works in two passes over one sparse buffer: first the header, table directories and the tables
// needed for naming are read into place, then the face parser runs on the buffer as if it were the
// whole file. Glyph tables are not fetched here, so their contents must not be relied on.
void index_file(const fs::path& path, PendingMap& out) {
  // The kind and the size are the opened file's: a name swapped for a pipe
  // or a larger file after the folder was listed is passed over.
  auto file = base::BoundedFile::open(path, {.limit = kMaxFontFileSize, .what = "a font file"});
  if (!file) return;
  SparseFile buf(*file, std::size_t(file->size()));
  if (!buf.ok() || !buf.read(0, 12)) return;
  std::vector<std::uint64_t> offsets;
  if (std::equal(buf.at(0), buf.at(4), "ttcf")) {
    // The count comes from the file, so it is capped before it sizes a read. The offsets follow
    // the 12-byte header at four bytes apiece: three faces take bytes 12 to 23.
    std::uint32_t count = std::min(be32(buf.at(8)), kMaxCollectionFaces);
    if (!buf.read(12, std::uint64_t(count) * 4)) return;
    for (std::uint32_t i = 0; i < count; ++i) offsets.push_back(be32(buf.at(12 + 4 * i)));
  } else {
    offsets.push_back(0);
  }
  for (std::uint64_t off : offsets) {
    if (!buf.read(off, 12)) continue;
    std::uint64_t tables = be16(buf.at(off + 4));
    // A directory is a 12-byte header and 16 bytes per table, so a face at offset 0 with 10 tables
    // needs bytes 12 to 171. A face whose directory does not fit is passed over while the others
    // go on.
    if (!buf.read(off + 12, tables * 16)) continue;
    for (std::uint64_t t = 0; t < tables; ++t) {
      const std::uint8_t* rec = buf.at(off + 12 + 16 * t);
      // A failed read does not end the scan. The parsing and naming below decide whether the face
      // is kept.
      if (std::equal(rec, rec + 4, "name")) (void)buf.read(be32(rec + 8), be32(rec + 12));
      // The start of OS/2 and head is all that the face's weight and slant
      // are read from.
      if (std::equal(rec, rec + 4, "OS/2") || std::equal(rec, rec + 4, "head"))
        (void)buf.read(be32(rec + 8), std::min<std::uint64_t>(be32(rec + 12), 96));
    }
  }
  std::uint32_t count = font_face_count(buf.bytes(), kMaxCollectionFaces);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto face = ParsedFace::parse(buf.bytes(), i);
    if (!face || !has_glyph_data(*face)) continue;
    auto names = read_face_names(*face);
    // Faces with no family name, or one that begins with a dot, stay out of the index and so out
    // of the menus.
    if (!names.family || names.family->starts_with('.')) continue;
    auto& family = out[family_key(*names.family)];
    // The first indexed face fixes how the family name is spelled for display; later faces may
    // differ in case, since they share the lower-cased key.
    if (family.name.empty()) family.name = *names.family;
    std::string style = names.style.value_or("Regular");
    const FaceTraits traits = face_traits(*face, style);
    family.faces.push_back({path, std::move(style), i, true, traits.weight, traits.italic, face->has_table("fvar")});
  }
}

std::shared_ptr<const std::vector<std::uint8_t>> read_whole_file(const fs::path& path) {
  auto bytes = base::read_bounded_file(path, {.limit = kMaxFontFileSize, .what = "a font file"});
  if (!bytes) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
}

// Distance from the wanted style, where lower is better and 0 is a full match. A wght axis moves
// to the nearest weight it reaches: with a range of 100 to 900, a wanted 950 becomes 900 and
// scores 50. A static face of weight 700 scores 300 against a wanted 400.
std::int32_t face_match_score(const FontFace& face, std::int32_t wanted_weight, bool wanted_italic) {
  std::int32_t w = face.weight;
  const FontAxis* ital = nullptr;
  const FontAxis* slnt = nullptr;
  for (const auto& axis : face.axes) {
    if (axis.tag == "wght") w = std::int32_t(std::round(std::clamp(double(wanted_weight), axis.min, axis.max)));
    if (axis.tag == "ital" && !ital) ital = &axis;
    if (axis.tag == "slnt" && !slnt) slnt = &axis;
  }
  std::int32_t penalty = 0;
  // A slant mismatch costs 1000, enough to outweigh ordinary weight differences. It costs 500 when
  // italic is wanted and the face has an axis that can supply it, so such a face beats a fixed
  // upright one of the same weight.
  if (face.italic != wanted_italic) {
    if (ital) {
      penalty = wanted_italic ? 500 : 1000;
    } else if (slnt) {
      // Negative slnt values lean forward, so an axis that does not go below zero cannot stand in
      // for italic.
      penalty = wanted_italic && slnt->min < 0 ? 500 : 1000;
    } else {
      penalty = 1000;
    }
  }
  return std::abs(wanted_weight - w) + penalty;
}

}  // namespace

// Unset, empty and "0" leave system fonts on; any other text, "false" included, turns them off.
bool system_fonts_disabled(const char* value) {
  return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

// Adds to `out` without clearing it, so several roots can share one map. The depth limit also ends
// the walk when a linked folder leads back to its parent, since links are followed.
void scan_font_dir(const fs::path& dir, std::uint32_t depth, PendingMap& out, std::vector<FolderStamp>* folders) {
  if (depth > kMaxFontDirDepth) return;
  // Stamped before the listing, and even when the folder cannot be opened, so a change made during
  // the scan is not hidden behind a later time.
  if (folders) folders->push_back({dir.string(), folder_mtime(dir)});
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const auto& entry = *it;
    std::error_code st_ec;
    // status() follows a link to its target; a broken link is skipped.
    auto status = entry.status(st_ec);
    if (st_ec) continue;
    if (fs::is_directory(status)) {
      scan_font_dir(entry.path(), depth + 1, out, folders);
      continue;
    }
    if (!fs::is_regular_file(status) || !has_font_extension(entry.path())) continue;
    index_file(entry.path(), out);
  }
}

// Reads W-style names first and leaves the rest to the name table. A normalized "w6" gives 600 and
// so does "w06"; "w12" has two significant digits and goes to the name table.
std::int32_t style_weight(std::string_view style) {
  std::string n = normalize_font_name(style);
  // The size check guarantees a character after the "w", which the sign test below reads without
  // looking.
  if (n.size() >= 2 && n[0] == 'w') {
    std::string_view digits(n);
    digits.remove_prefix(1);
    if (digits[0] == '+' || digits[0] == '-') digits.remove_prefix(1);
    bool all_digits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    if (all_digits) {
      // Leading zeros aside, only a value of 0..9 names a W weight.
      auto first = digits.find_first_not_of('0');
      std::string_view value = first == std::string_view::npos ? "0" : digits.substr(first);
      if (value.size() == 1) {
        int v = value[0] - '0';
        bool negative = n[1] == '-';
        if (!negative || v == 0) return v * 100;
      }
    }
  }
  return doc::font_weight_from_name(style);
}

// An exact name scores 0 and the added 1 keeps anything else above it, even at the same weight.
// Against a wanted 400, an upright 700 scores 301 and an italic 700 scores 1301.
std::int32_t pending_face_score(const PendingFace& face, std::string_view wanted_style,
                                std::int32_t wanted_weight) {
  if (normalize_font_name(face.style) == normalize_font_name(wanted_style)) return 0;
  std::int32_t score = std::abs(style_weight(face.style) - wanted_weight) + 1;
  return contains_italic(face.style) ? score + 1000 : score;
}

std::optional<NamedInstance> named_instance(const FontFace& face, std::string_view style) {
  std::string wanted = normalize_font_name(style);
  for (const auto& inst : face.instances) {
    if (normalize_font_name(inst.name) == wanted) return inst;
  }
  return std::nullopt;
}

FontDatabase FontDatabase::new_builtin() {
  FontDatabase db;
  for (const auto& row : builtin_fonts()) {
    auto face = FontFace::load(FontData::from_static(row.data), 0, std::string(row.family), std::string(row.style));
    if (face) {
      db.add_face(std::move(*face));
    } else {
      base::logger("text::fonts")->warn("built-in font {} {} is damaged; it is skipped", row.family, row.style);
    }
  }
  return db;
}

FontDatabase FontDatabase::new_lazy_builtin() {
  FontDatabase db;
  const auto rows = builtin_fonts();
  // Stores row numbers of the built-in table instead of faces, so start-up parses no font.
  for (std::size_t i = 0; i < rows.size(); ++i) db.builtin_pending[family_key(rows[i].family)].push_back(i);
  return db;
}

namespace {

// Loads indexed faces into the database, reading each file once; a face
// that cannot be read or parsed is skipped with a warning.
void load_pending_faces(FontDatabase& db, std::vector<PendingFace>& to_load);

// Parses the rows of one built-in family into the database.
void load_builtin_rows(FontDatabase& db, std::span<const std::size_t> rows) {
  const auto table = builtin_fonts();
  for (std::size_t i : rows) {
    const auto& row = table[i];
    auto face = FontFace::load(FontData::from_static(row.data), 0, std::string(row.family), std::string(row.style));
    if (face) {
      db.add_face(std::move(*face));
    } else {
      base::logger("text::fonts")->warn("built-in font {} {} is damaged; it is skipped", row.family, row.style);
    }
  }
}

}  // namespace

void FontDatabase::load_builtin() {
  // In table order, as new_builtin has them.
  std::vector<std::size_t> rows;
  for (const auto& [key, family_rows] : builtin_pending) rows.insert(rows.end(), family_rows.begin(), family_rows.end());
  // The numbers arrive grouped by family. Sorting matters because default_face can fall back on
  // the first face in the list.
  std::sort(rows.begin(), rows.end());
  builtin_pending.clear();
  load_builtin_rows(*this, rows);
}

// Families refer to faces by position in `faces`, so that list may grow but must not be reordered
// or have entries removed. The first face added gives the family its displayed name.
FontFacePtr FontDatabase::add_face(FontFacePtr face) {
  faces.push_back(face);
  auto key = family_key(face->family);
  auto [it, inserted] = families.try_emplace(key);
  if (inserted) it->second.name = face->family;
  it->second.faces.push_back(faces.size() - 1);
  return face;
}

// An installed family is skipped whole when a loaded or built-in one has the same key, so its
// faces never mix with theirs. The index counts as done even if the scan found nothing.
void FontDatabase::merge_index(PendingMap scan) {
  system_indexed = true;
  for (auto& [key, family] : scan) {
    if (families.contains(key) || builtin_pending.contains(key)) continue;
    pending.insert_or_assign(key, std::move(family));
  }
}

// A built-in family loads all its rows whatever style was asked for. For an installed family, no
// style means all pending faces, and a style means just the one with the lowest score.
void FontDatabase::load_family(std::string_view family, std::optional<std::string_view> style) {
  if (auto builtin = builtin_pending.find(family_key(family)); builtin != builtin_pending.end()) {
    // The rows are moved out first because the erase destroys the entry that held them.
    const std::vector<std::size_t> rows = std::move(builtin->second);
    builtin_pending.erase(builtin);
    load_builtin_rows(*this, rows);
    return;
  }
  auto it = pending.find(family_key(family));
  if (it == pending.end()) return;
  std::vector<PendingFace> to_load;
  if (!style) {
    to_load = std::move(it->second.faces);
    pending.erase(it);
  } else {
    auto wanted_weight = style_weight(*style);
    auto& list = it->second.faces;
    std::size_t best = 0;
    std::int32_t best_score = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto score = pending_face_score(list[i], *style, wanted_weight);
      // The strict comparison keeps the earlier face on a tie.
      if (i == 0 || score < best_score) {
        best = i;
        best_score = score;
      }
    }
    if (list.empty()) {
      pending.erase(it);
      return;
    }
    to_load.push_back(std::move(list[best]));
    // The chosen entry leaves the list before it is loaded, so a damaged face is not tried again
    // and a good one is not added twice.
    list.erase(list.begin() + std::ptrdiff_t(best));
    if (list.empty()) pending.erase(it);
  }
  load_pending_faces(*this, to_load);
}

namespace {

// A face of a family that is not loaded yet, as matching sees it: a
// built-in row or an indexed installed face.
struct Unloaded {
  // Points into the built-in table or a pending entry, so it must not be read after that entry is
  // moved or erased.
  std::string_view style;
  bool traits = false;
  std::uint16_t weight = 400;
  bool italic = false;
  bool variable = false;
};

// Gives what face_match_score gives for a face without axes, so loaded and unloaded faces can be
// ranked together.
std::int32_t trait_score(std::uint16_t weight, bool italic, std::int32_t wanted_weight, bool wanted_italic) {
  return std::abs(wanted_weight - std::int32_t(weight)) + (italic != wanted_italic ? 1000 : 0);
}

}  // namespace

// Finds the face match_face would choose if the whole family were loaded, and loads just that one.
// It does nothing when a loaded face already wins, so repeated calls are cheap on files.
void FontDatabase::load_match(std::string_view family, std::string_view style) {
  const std::string key = family_key(family);
  const std::string wanted = normalize_font_name(style);
  const auto wanted_weight = std::int32_t(doc::font_weight_from_name(style));
  const bool wanted_italic = contains_italic(style);
  // A chosen face that fails to load is gone; the choice is made again.
  for (;;) {
    // Looked up again on each pass, because the previous one may have erased the entry.
    auto builtin = builtin_pending.find(key);
    auto installed = pending.find(key);
    std::vector<Unloaded> unloaded;
    if (builtin != builtin_pending.end()) {
      for (std::size_t row : builtin->second) {
        const auto& r = builtin_fonts()[row];
        auto parsed = ParsedFace::parse(r.data, 0);
        Unloaded u{r.style};
        if (parsed) {
          const FaceTraits traits = face_traits(*parsed, r.style);
          u = {r.style, true, traits.weight, traits.italic, parsed->has_table("fvar")};
        }
        unloaded.push_back(u);
      }
    } else if (installed != pending.end()) {
      for (const auto& f : installed->second.faces) unloaded.push_back({f.style, f.traits, f.weight, f.italic, f.variable});
    }
    if (unloaded.empty()) return;
    // Instance names and axis ranges are not known before loading. With a variable face or unknown
    // traits in the list the ranking could be wrong, so the whole family is loaded instead.
    if (std::any_of(unloaded.begin(), unloaded.end(), [](const Unloaded& u) { return !u.traits || u.variable; })) {
      load_family(family, std::nullopt);
      return;
    }
    const FontFamily* loaded = nullptr;
    if (auto it = families.find(key); it != families.end()) loaded = &it->second;
    auto loaded_has = [&](auto&& pred) {
      return loaded && std::any_of(loaded->faces.begin(), loaded->faces.end(), [&](std::size_t i) { return pred(*faces[i]); });
    };
    // match_face's order: the exact style (loaded faces come first), a named
    // instance (only loaded faces have them here), then the nearest, the
    // first of equals winning.
    std::optional<std::size_t> choice;
    if (loaded_has([&](const FontFace& f) { return normalize_font_name(f.style) == wanted; })) return;
    for (std::size_t i = 0; i < unloaded.size() && !choice; ++i) {
      if (normalize_font_name(unloaded[i].style) == wanted) choice = i;
    }
    if (!choice) {
      if (loaded_has([&](const FontFace& f) { return named_instance(f, style).has_value(); })) return;
      // Loaded faces set the score to beat. With a loaded face at 100, an unloaded one at 100 is
      // not chosen and nothing is read; one at 0 is.
      std::optional<std::int32_t> best;
      if (loaded) {
        for (std::size_t i : loaded->faces) {
          const auto score = face_match_score(*faces[i], wanted_weight, wanted_italic);
          if (!best || score < *best) best = score;
        }
      }
      for (std::size_t i = 0; i < unloaded.size(); ++i) {
        const auto score = trait_score(unloaded[i].weight, unloaded[i].italic, wanted_weight, wanted_italic);
        if (!best || score < *best) {
          best = score;
          choice = i;
        }
      }
      if (!choice) return;
    }
    const std::size_t before = faces.size();
    if (builtin != builtin_pending.end()) {
      // Copied out of the list because the span passed to the loader would otherwise point at an
      // erased element.
      const std::size_t row = builtin->second[*choice];
      builtin->second.erase(builtin->second.begin() + std::ptrdiff_t(*choice));
      if (builtin->second.empty()) builtin_pending.erase(builtin);
      load_builtin_rows(*this, std::span(&row, 1));
    } else {
      std::vector<PendingFace> one{std::move(installed->second.faces[*choice])};
      installed->second.faces.erase(installed->second.faces.begin() + std::ptrdiff_t(*choice));
      if (installed->second.faces.empty()) pending.erase(installed);
      load_pending_faces(*this, one);
    }
    // An unchanged count means the chosen face failed to load. Each pass removes one candidate, so
    // the retries come to an end.
    if (faces.size() > before) return;
  }
}

namespace {

void load_pending_faces(FontDatabase& db, std::vector<PendingFace>& to_load) {
  // Faces of one collection file share a single copy of its bytes. A failed read is remembered as
  // null too, so the file is not opened again for its next face.
  std::map<fs::path, std::shared_ptr<const std::vector<std::uint8_t>>> read;
  for (auto& pf : to_load) {
    auto [slot, fresh] = read.try_emplace(pf.path);
    if (fresh) slot->second = read_whole_file(pf.path);
    if (!slot->second) {
      base::logger("text::fonts")->warn("font file {} can no longer be read; its face is skipped", base::quote_input(pf.path.string()));
      continue;
    }
    auto face = FontFace::load(FontData::from_shared(slot->second), pf.index, std::nullopt, pf.style);
    if (!face) {
      base::logger("text::fonts")->warn("face {} of font file {} is damaged; it is skipped", pf.index, base::quote_input(pf.path.string()));
      continue;
    }
    db.add_face(std::move(*face));
  }
}

}  // namespace

// Sees loaded faces only and returns null when the family has none; callers load first. Exact
// style names win over named instances, and those over the nearest score, so load_match has to
// keep the same order.
FontFacePtr FontDatabase::match_face(std::string_view family, std::string_view style) const {
  auto it = families.find(family_key(family));
  if (it == families.end() || it->second.faces.empty()) return nullptr;
  const auto& candidates = it->second.faces;
  std::string wanted = normalize_font_name(style);
  for (auto i : candidates) {
    if (normalize_font_name(faces[i]->style) == wanted) return faces[i];
  }
  for (auto i : candidates) {
    // The result is the variable face, not the instance; a caller that needs the coordinates asks
    // named_instance for them.
    if (named_instance(*faces[i], style)) return faces[i];
  }
  auto wanted_weight = std::int32_t(doc::font_weight_from_name(style));
  bool wanted_italic = contains_italic(style);
  FontFacePtr best;
  std::int32_t best_score = 0;
  for (auto i : candidates) {
    auto score = face_match_score(*faces[i], wanted_weight, wanted_italic);
    if (!best || score < best_score) {
      best = faces[i];
      best_score = score;
    }
  }
  return best;
}

FontFacePtr FontDatabase::find_face(std::string_view family, std::string_view style) {
  // Loads only when no face of the family is present yet. Once one style is in, later calls settle
  // for the nearest loaded face, unlike load_match, which may bring in a closer one.
  if (!families.contains(family_key(family))) load_family(family, style);
  return match_face(family, style);
}

FontFacePtr FontDatabase::default_face() {
  for (auto name : kDefaultFamilies) {
    load_match(name, "Regular");
    if (auto face = match_face(name, "Regular")) return face;
  }
  // With no default family available, the first loaded face serves; null means that nothing is
  // loaded at all.
  return faces.empty() ? nullptr : faces.front();
}

std::vector<FontFacePtr> FontDatabase::fallback_faces() {
  std::vector<FontFacePtr> out;
  for (auto name : kFallbackFamilies) {
    load_match(name, "Regular");
    if (auto face = match_face(name, "Regular")) out.push_back(std::move(face));
  }
  return out;
}

// Walks the families in the platform's order and keeps a face only if it covers a character still
// lacking. For A, B and C, a first face with A and B is kept, and a second one only if it has C.
std::vector<FontFacePtr> FontDatabase::script_faces(std::string_view script, std::string_view unicode_name,
                                                    std::span<const char32_t> chars) {
  std::vector<FontFacePtr> out;
  std::vector<char32_t> lacking(chars.begin(), chars.end());
  for (const auto& name : platform::script_fallback_families(script, unicode_name)) {
    if (lacking.empty()) break;
    auto face = find_face(name, "Regular");
    if (!face || std::find(out.begin(), out.end(), face) != out.end()) continue;
    const auto had = std::remove_if(lacking.begin(), lacking.end(), [&](char32_t c) { return face->charmap.contains(c); });
    if (had == lacking.end()) continue;
    lacking.erase(had, lacking.end());
    out.push_back(std::move(face));
  }
  return out;
}

std::vector<std::string> FontDatabase::family_names() const {
  std::vector<std::string> names;
  for (const auto& [key, family] : families) names.push_back(family.name);
  for (const auto& [key, rows] : builtin_pending) {
    // A family can be partly loaded and partly pending, so these checks keep it from being listed
    // twice.
    if (!families.contains(key) && !rows.empty()) names.emplace_back(builtin_fonts()[rows.front()].family);
  }
  for (const auto& [key, family] : pending) {
    if (!families.contains(key) && !builtin_pending.contains(key)) names.push_back(family.name);
  }
  std::vector<std::pair<std::string, std::string>> keyed;
  // The key is computed before the name is moved from, since std::move itself moves nothing until
  // the pair is built.
  for (auto& n : names) keyed.emplace_back(base::utf8::to_lower(n), std::move(n));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  names.clear();
  for (auto& [k, n] : keyed) names.push_back(std::move(n));
  return names;
}

// Loads the whole family, because instance names and final weights come from parsed faces. This
// may read files, which is why the method is not const.
std::vector<std::string> FontDatabase::style_names(std::string_view family) {
  load_family(family, std::nullopt);
  auto it = families.find(family_key(family));
  if (it == families.end()) return {};
  struct Entry {
    std::uint64_t order;
    std::uint16_t weight;
    bool italic;
    std::string name;
  };
  std::vector<Entry> entries;
  for (auto i : it->second.faces) {
    const auto& face = *faces[i];
    if (face.instances.empty()) {
      entries.push_back({0, face.weight, face.italic, face.style});
      continue;
    }
    std::optional<std::size_t> wght;
    for (std::size_t a = 0; a < face.axes.size(); ++a) {
      if (face.axes[a].tag == "wght") {
        wght = a;
        break;
      }
    }
    for (std::size_t n = 0; n < face.instances.size(); ++n) {
      const auto& inst = face.instances[n];
      std::uint16_t weight = face.weight;
      // An instance may carry fewer coordinates than the face has axes; it then keeps the face's
      // own weight.
      if (wght && *wght < inst.coords.size()) {
        weight = std::uint16_t(std::clamp(std::round(inst.coords[*wght]), 1.0, 1000.0));
      }
      entries.push_back({n, weight, face.italic || contains_italic(inst.name), inst.name});
    }
  }
  // Sorts by weight, upright before italic, then the font's own instance order, then name: Bold
  // 700, Italic 400 and Regular 400 come out as Regular, Italic, Bold.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.weight != b.weight) return a.weight < b.weight;
    if (a.italic != b.italic) return !a.italic;
    if (a.order != b.order) return a.order < b.order;
    return a.name < b.name;
  });
  std::vector<std::string> names;
  for (auto& e : entries) {
    if (std::find(names.begin(), names.end(), e.name) == names.end()) names.push_back(std::move(e.name));
  }
  return names;
}

// ---- process-wide database -------------------------------------------------

namespace {

// The lock guards the contents of the database, while the two once flags guard its creation and
// the merging of installed fonts, which happen separately.
struct Global {
  std::shared_mutex lock;
  std::once_flag create_once;
  std::unique_ptr<FontDatabase> db;
  std::once_flag index_once;
  std::atomic<bool> system_fonts{false};
};

// Never destroyed: tearing down every face at exit is work no one sees.
Global& global() {
  static Global* g = new Global;
  return *g;
}

FontDatabase& created() {
  auto& g = global();
  std::call_once(g.create_once, [&] { g.db = std::make_unique<FontDatabase>(FontDatabase::new_lazy_builtin()); });
  return *g.db;
}

void run_on_demand_index() {
  // Turning system fonts off later does not take out families that were already merged.
  if (system_fonts_enabled()) FontDatabase::load();
}

}  // namespace

void FontDatabase::load() {
  auto& g = global();
  std::call_once(g.index_once, [&] {
    if (system_fonts_disabled(std::getenv("SKETVANE_NO_SYSTEM_FONTS"))) return;
    const std::vector<fs::path> roots = platform::font_folders();
    // Scanned before the lock is taken, so threads already using the database are not held up by
    // folder reading. Other callers of load wait at the once flag.
    PendingMap scan = cached_font_index(roots, font_index_cache_file());
    auto& db = created();
    {
      std::unique_lock lock(g.lock);
      db.merge_index(std::move(scan));
    }
    // Layouts cached before the merge may have used substitutes for families that are now
    // available.
    clear_layout_cache();
  });
}

bool system_fonts_enabled() { return global().system_fonts.load(std::memory_order_acquire); }

void set_system_fonts_enabled(bool enabled) { global().system_fonts.store(enabled, std::memory_order_release); }

void with_font_database(const std::function<void(const FontDatabase&)>& read) {
  // Has to run before the lock below: load takes the same mutex exclusively, and a shared_mutex
  // cannot be taken twice by one thread. For that reason the callback must not call these
  // functions again.
  run_on_demand_index();
  auto& db = created();
  std::shared_lock lock(global().lock);
  read(db);
}

// Lookups that may load a face come through here as well, since loading changes the face list and
// the maps.
void with_font_database_mut(const std::function<void(FontDatabase&)>& write) {
  run_on_demand_index();
  auto& db = created();
  std::unique_lock lock(global().lock);
  write(db);
}

FontFacePtr match_font(std::string_view family, std::string_view style) {
  FontFacePtr out;
  with_font_database_mut([&](FontDatabase& db) {
    db.load_match(family, style);
    out = db.match_face(family, style);
    // An unknown family yields the default face, so null is left for a database with no usable
    // face.
    if (!out) out = db.default_face();
  });
  return out;
}

// The order of `families` is the order of preference, and the search stops at the first face with
// the character. Families before it may be loaded along the way and stay loaded.
FontFacePtr face_with_char(char32_t code_point, std::span<const std::string> families) {
  FontFacePtr out;
  with_font_database_mut([&](FontDatabase& db) {
    for (const auto& family : families) {
      auto face = db.find_face(family, "Regular");
      if (face && face->charmap.contains(code_point)) {
        out = std::move(face);
        return;
      }
    }
  });
  return out;
}

std::vector<std::string> font_family_names() {
  std::vector<std::string> out;
  with_font_database([&](const FontDatabase& db) { out = db.family_names(); });
  return out;
}

std::vector<std::string> family_style_names(std::string_view family) {
  std::vector<std::string> out;
  with_font_database_mut([&](FontDatabase& db) { out = db.style_names(family); });
  return out;
}

}  // namespace sketvane::text
