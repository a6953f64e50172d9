#pragma once

// One parsed face of a font file: its names, weight and slant, metrics with
// defaults for what the font leaves out, character map, OpenType feature
// tags, variation axes and named instances, worked out once at load. A face
// is immutable after load but for its glyph-advance cache, and is shared
// between threads by shared pointer.
//
// A font file is untrusted input: every table is read with bounds checks, and
// a face that does not parse is simply not created.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "text/outline_cache.hpp"

struct hb_face_t;
struct hb_font_t;
struct hb_blob_t;

namespace sketvane::text {

// The bytes of one font file: static data of the program (built-in faces) or
// a shared buffer holding a whole file read from disk.
class FontData {
 public:
  using Shared = std::shared_ptr<const std::vector<std::uint8_t>>;

  FontData() = default;
  static FontData from_static(std::span<const std::uint8_t> bytes) { return FontData(bytes); }
  static FontData from_shared(Shared bytes) { return FontData(std::move(bytes)); }

  std::span<const std::uint8_t> bytes() const;
  bool is_static() const { return bytes_.index() == 0; }
  // The shared buffer; null for static data.
  const Shared& shared() const;

 private:
  explicit FontData(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  explicit FontData(Shared bytes) : bytes_(std::move(bytes)) {}
  std::variant<std::span<const std::uint8_t>, Shared> bytes_;
};

struct FontAxis {
  std::string tag;  // four printable ASCII characters
  std::string name;
  double min = 0;
  double default_ = 0;  // within [min, max]
  double max = 0;
  bool hidden = false;

  bool operator==(const FontAxis&) const = default;
};

struct NamedInstance {
  std::string name;
  std::vector<double> coords;  // one per axis of the face, in user units

  bool operator==(const NamedInstance&) const = default;
};

// Normalised variation coordinates (2.14 fixed point, one per axis); empty
// for the default position.
using VariationCoords = std::shared_ptr<const std::vector<int>>;

// A parsed font (sfnt) face at one index, without the derived data of a
// FontFace: what naming and indexing need.
class ParsedFace {
 public:
  // Parses the face at `index` of `bytes` (a single font or a collection);
  // none when the bytes are not a font or the index is past the collection.
  // `bytes` must outlive the parsed face.
  static std::optional<ParsedFace> parse(std::span<const std::uint8_t> bytes, std::uint32_t index);

  // The whole table with that tag, empty when absent or out of bounds.
  std::span<const std::uint8_t> table(std::string_view tag) const;
  // Whether the table directory lists the tag (whatever its bounds).
  bool has_table(std::string_view tag) const;

 private:
  std::optional<std::size_t> record(std::string_view tag) const;
  std::span<const std::uint8_t> bytes_;
  std::size_t directory_ = 0;  // offset of the face's table directory
  std::uint16_t table_count_ = 0;
};

// The number of faces in a font file: 1 for a single font, the collection's
// count (capped at `limit`) for a collection, 0 when it is neither or the
// collection's offset table does not fit.
std::uint32_t font_face_count(std::span<const std::uint8_t> bytes, std::uint32_t limit);

// Name-table reading: among the records with `name_id`, the one in US
// English, else generic English, else the first; decoded and trimmed of
// Unicode white space. None when the table is missing or short, no record has
// the id, or the text is empty.
std::optional<std::string> name_string(const ParsedFace& face, std::uint16_t name_id);

struct FaceNames {
  std::optional<std::string> family;  // typographic family, else family
  std::optional<std::string> style;   // typographic subfamily, else subfamily
};
FaceNames read_face_names(const ParsedFace& face);

// The weight and slant FontFace::load gives a face filed under `style`:
// from OS/2 when it is whole enough to hold them, else from the head table's
// style flags; a name with "italic" in it slants the face too.
struct FaceTraits {
  std::uint16_t weight = 400;
  bool italic = false;
};
FaceTraits face_traits(const ParsedFace& face, std::string_view style);

// One fvar axis record (20 bytes or more), or none when it is rejected: a tag
// that is not printable ASCII, a non-finite value, or min > max.
std::optional<FontAxis> read_axis(const ParsedFace& face, std::span<const std::uint8_t> record);

// How style and instance names are compared: full lower case without spaces,
// hyphens and low lines ("Semi Bold", "semi-bold" and "SemiBold" agree).
std::string normalize_font_name(std::string_view name);

// A face's characters and their glyphs, looked up in the font's own
// character map when asked rather than expanded into a table when the face
// loads: a face costs what its text looks up. Safe to read from any thread.
class CharMap {
 public:
  CharMap() = default;
  CharMap(const CharMap&) = delete;
  CharMap& operator=(const CharMap&) = delete;

  // The character's glyph, or 0 when the face has none.
  std::uint32_t glyph(char32_t c) const;
  bool contains(char32_t c) const { return glyph(c) != 0; }
  // Like glyph, but throws std::out_of_range when the face has none.
  std::uint32_t at(char32_t c) const;
  // Every character the map names with its glyph, in code point order.
  std::vector<std::pair<char32_t, std::uint32_t>> entries() const;
  std::size_t size() const { return entries().size(); }
  bool empty() const;

 private:
  friend class FontFace;
  hb_font_t* font_ = nullptr;  // owned by the face
  mutable std::once_flag empty_once_;
  mutable bool empty_ = true;
};

class FontFace {
 public:
  // Parses one face. `family` and `style` override the names read from the
  // font. None when the face does not parse or has no family at all.
  static std::optional<std::shared_ptr<FontFace>> load(FontData data, std::uint32_t index,
                                                      std::optional<std::string> family = std::nullopt,
                                                      std::optional<std::string> style = std::nullopt);

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // The glyph's horizontal advance in font units at the given normalised
  // coordinates; 0.5 em when the glyph has none. Cached per face.
  double glyph_advance(std::uint32_t glyph_id, const VariationCoords& coords) const;

  // The shaper's face (HarfBuzz), owned by this face.
  hb_face_t* shaper_data() const { return shaper_data_; }

  std::string family;
  std::string style;
  FontData data;
  std::uint32_t index = 0;
  std::uint32_t id = 0;
  std::uint16_t weight = 400;
  bool italic = false;
  double units_per_em = 1000;
  double ascent = 0;
  double descent = 0;
  double line_gap = 0;
  double cap_height = 0;
  double x_height = 0;
  double underline_position = 0;
  double underline_thickness = 0;
  double strikeout_position = 0;
  CharMap charmap;
  std::vector<std::uint32_t> features;
  std::vector<FontAxis> axes;
  std::vector<NamedInstance> instances;

  // Entries the advance cache holds before it is emptied.
  static constexpr std::size_t kAdvanceCacheLimit = 50'000;
  std::size_t advance_cache_size() const;

  // Glyph outlines drawn from this face (text/outlines.hpp fills it); it
  // guards itself, so a const face may fill it from any thread.
  mutable GlyphOutlineCache outline_cache;

 private:
  FontFace() = default;

  struct AdvanceKey {
    std::uint32_t glyph;
    std::vector<int> coords;
    bool operator==(const AdvanceKey&) const = default;
  };
  struct AdvanceKeyHash {
    std::size_t operator()(const AdvanceKey& k) const;
  };

  hb_face_t* shaper_data_ = nullptr;
  mutable std::mutex advance_mutex_;
  mutable std::unordered_map<AdvanceKey, double, AdvanceKeyHash> advance_cache_;
};

using FontFacePtr = std::shared_ptr<FontFace>;

// OpenType tag from four characters, first character in the lowest byte (the
// order in which feature tags are sorted).
constexpr std::uint32_t feature_tag(std::string_view tag) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    v |= std::uint32_t(std::uint8_t(i < tag.size() ? tag[i] : ' ')) << (8 * i);
  }
  return v;
}

// The four characters of a tag made by `feature_tag`, first character first.
inline std::string feature_tag_text(std::uint32_t tag) {
  std::string out(4, ' ');
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>((tag >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace sketvane::text
