/*
 * Turns the raw bytes of a font file into loaded faces. ParsedFace checks the header and table
 * directory and hands out bounds-checked table spans; free functions then read names, axes,
 * instances, feature tags, weight and slant from those spans at fixed offsets. FontFace::load runs
 * them in order, adds metrics asked of HarfBuzz, and keeps the HarfBuzz face and font for later
 * lookups. A damaged optional table costs the face only that table's data, while a bad header or
 * directory, or the lack of a family name, gives no face.
 */
#include "text/font_face.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <stdexcept>
#include <cmath>

#include "base/utf16.hpp"
#include "base/utf8.hpp"
#include "doc/text/text.hpp"

namespace sketvane::text {
namespace {

// Indexes without a check, as be32 does, so the caller must first show by `fits` or a size test
// that the bytes are there.
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint16_t((b[at] << 8) | b[at + 1]);
}
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
         (std::uint32_t(b[at + 2]) << 8) | std::uint32_t(b[at + 3]);
}
// Whether [at, at + len) lies inside a buffer of `size` bytes, without
// overflow.
bool fits(std::size_t size, std::size_t at, std::size_t len) { return at <= size && len <= size - at; }

// Reads signed 16.16 fixed point. The cast to signed comes first so that negative values survive:
// 0x01900000 gives 400 and 0xFFF40000 gives -12.
float fixed_to_float(std::uint32_t raw) { return float(std::int32_t(raw)) / 65536.0f; }

constexpr char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Name records are UTF-16BE except the Macintosh platform's Roman encoding
// (platform 1, encoding 0); other Macintosh encodings are read as Roman too,
// which keeps their ASCII part.
std::string decode_name(std::span<const std::uint8_t> raw, std::uint16_t platform) {
  if (platform != 1) return base::utf16::big_endian_to_utf8(raw);
  std::string out;
  // Bytes below 0x80 pass through as ASCII; the rest index the table from its start, so 0x80 reads
  // entry 0 and 0xFF entry 127.
  for (std::uint8_t c : raw) base::utf8::append(out, c < 0x80 ? char32_t(c) : char32_t(kMacRoman[c - 0x80]));
  return out;
}

std::string default_axis_name(std::string_view tag) {
  if (tag == "wght") return "Weight";
  if (tag == "wdth") return "Width";
  if (tag == "slnt") return "Slant";
  if (tag == "ital") return "Italic";
  if (tag == "opsz") return "Optical size";
  return std::string(tag);
}

// Starts at 1, so the first face loaded differs from the 0 that a FontFace holds before load
// numbers it.
std::atomic<std::uint32_t> g_next_face_id{1};

void release_shared_bytes(void* user) { delete static_cast<FontData::Shared*>(user); }

// The blob points into the font bytes instead of copying them, so they must stay alive as long as
// the blob does. Static data needs no help with that.
hb_blob_t* make_blob(const FontData& data) {
  auto bytes = data.bytes();
  if (data.is_static()) {
    return hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                          HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  }
  // A heap copy of the shared pointer gives the blob its own share of the buffer, which HarfBuzz
  // drops through release_shared_bytes when the blob goes.
  auto* keep = new FontData::Shared(data.shared());
  return hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                        HB_MEMORY_MODE_READONLY, keep, release_shared_bytes);
}

// The value comes in the font's scale, so the caller must set that to the em size to get font
// units. An empty result tells a missing metric from a stored 0.
std::optional<double> ot_metric(hb_font_t* font, hb_ot_metrics_tag_t tag) {
  hb_position_t pos = 0;
  if (!hb_ot_metrics_get_position(font, tag, &pos)) return std::nullopt;
  return double(pos);
}

std::vector<std::uint32_t> read_features(std::span<const std::uint8_t> gsub) {
  std::vector<std::uint32_t> tags;
  if (gsub.size() < 10) return tags;
  // The GSUB header holds the offset of the feature list at byte 6. The list is a two-byte count
  // followed by six-byte records that begin with the tag.
  std::size_t list = be16(gsub, 6);
  if (list == 0 || list >= gsub.size() || !fits(gsub.size(), list, 2)) return tags;
  std::size_t count = be16(gsub, list);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t rec = list + 2 + 6 * i;
    // A list cut short keeps the tags read so far.
    if (!fits(gsub.size(), rec, 6)) break;
    // The first character goes in the lowest byte, the reverse of be32, to match feature_tag:
    // "liga" becomes 0x6167696C.
    tags.push_back(std::uint32_t(gsub[rec]) | (std::uint32_t(gsub[rec + 1]) << 8) |
                   (std::uint32_t(gsub[rec + 2]) << 16) | (std::uint32_t(gsub[rec + 3]) << 24));
  }
  // std::unique drops only neighbouring repeats, so the sort has to come first.
  std::sort(tags.begin(), tags.end());
  tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
  return tags;
}

struct Variations {
  std::vector<FontAxis> axes;
  std::vector<NamedInstance> instances;
};

// Counts the records that fit in the table, not the instances kept, and so also bounds the linear
// search for repeated names.
constexpr std::size_t kMaxInstanceRecords = 512;

Variations read_variations(const ParsedFace& face) {
  Variations out;
  auto fvar = face.table("fvar");
  if (fvar.size() < 16) return out;
  std::size_t axes_at = be16(fvar, 4);
  std::size_t axis_count = be16(fvar, 8);
  // Record sizes come from the table and serve as the stride, so records longer than the fields
  // read here still line up.
  std::size_t axis_size = be16(fvar, 10);
  std::size_t instance_count = be16(fvar, 12);
  std::size_t instance_size = be16(fvar, 14);
  if (axis_count == 0) return out;
  for (std::size_t i = 0; i < axis_count; ++i) {
    std::size_t at = axes_at + i * axis_size;
    if (axis_size < 20 || !fits(fvar.size(), at, axis_size)) break;
    if (auto axis = read_axis(face, fvar.subspan(at, axis_size))) out.axes.push_back(std::move(*axis));
  }
  // A table whose axes can't all be taken is not used at all: instance
  // coordinates are positional, so a partial axis list would misread them.
  if (out.axes.size() != axis_count) return {};

  // Instances follow the last axis directly: with axes at 16 and two records of 20 bytes, they
  // begin at 56.
  std::size_t instances_at = axes_at + axis_count * axis_size;
  std::vector<std::string> seen;
  std::size_t readable = 0;
  for (std::size_t i = 0; i < instance_count && readable < kMaxInstanceRecords; ++i) {
    std::size_t at = instances_at + i * instance_size;
    if (instance_size < 4 || !fits(fvar.size(), at, instance_size)) continue;
    ++readable;
    auto name = name_string(face, be16(fvar, at));
    if (!name) continue;
    // A record has four bytes before its coordinates, which take four bytes each. With two axes, a
    // size of 12 gives two coordinates and so does 14, whose last two bytes are ignored; a size of
    // 8 gives one, and the instance is skipped.
    std::size_t coord_count = std::min(axis_count, (instance_size - 4) / 4);
    if (coord_count != out.axes.size()) continue;
    NamedInstance inst{*name, {}};
    bool finite = true;
    for (std::size_t c = 0; c < coord_count; ++c) {
      float v = fixed_to_float(be32(fvar, at + 4 + 4 * c));
      finite = finite && std::isfinite(v);
      inst.coords.push_back(double(v));
    }
    if (!finite) continue;
    // Names that normalise alike count as one instance, and the first wins. A key is stored only
    // for an instance that is kept, so a rejected one does not block a later one of the same name.
    auto key = normalize_font_name(inst.name);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(std::move(key));
    out.instances.push_back(std::move(inst));
  }
  return out;
}

}  // namespace

const FontData::Shared& FontData::shared() const {
  // The function returns a reference, so the static case needs a null pointer that outlives the
  // call.
  static const Shared kNone;
  return bytes_.index() == 1 ? std::get<1>(bytes_) : kNone;
}

std::span<const std::uint8_t> FontData::bytes() const {
  // A default-constructed FontData lands here too, with an empty span.
  if (bytes_.index() == 0) return std::get<0>(bytes_);
  const auto& shared = std::get<1>(bytes_);
  if (!shared) return {};
  return {shared->data(), shared->size()};
}

std::uint32_t font_face_count(std::span<const std::uint8_t> bytes, std::uint32_t limit) {
  if (bytes.size() < 12) return 0;
  if (bytes[0] == 't' && bytes[1] == 't' && bytes[2] == 'c' && bytes[3] == 'f') {
    // The cap comes before the bounds check, so only the offsets of the faces reported have to
    // fit: a count of 1000 with a limit of 64 needs 12 + 256 bytes.
    std::uint32_t count = std::min(be32(bytes, 8), limit);
    if (!fits(bytes.size(), 12, std::size_t(count) * 4)) return 0;
    return count;
  }
  return 1;
}

// Establishes what later lookups lean on: once a ParsedFace exists, its whole directory lies
// inside the bytes. The tables themselves are checked only when asked for.
std::optional<ParsedFace> ParsedFace::parse(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  if (bytes.size() < 12) return std::nullopt;
  std::size_t dir = 0;
  if (bytes[0] == 't' && bytes[1] == 't' && bytes[2] == 'c' && bytes[3] == 'f') {
    std::uint32_t count = be32(bytes, 8);
    // A collection lists a four-byte directory offset per face from byte 12, so index 2 finds its
    // offset at byte 20.
    if (index >= count || !fits(bytes.size(), 12 + std::size_t(index) * 4, 4)) return std::nullopt;
    dir = be32(bytes, 12 + std::size_t(index) * 4);
  } else if (index != 0) {
    return std::nullopt;
  }
  if (!fits(bytes.size(), dir, 12)) return std::nullopt;
  std::uint32_t version = be32(bytes, dir);
  if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */) {
    return std::nullopt;
  }
  std::uint16_t tables = be16(bytes, dir + 4);
  if (!fits(bytes.size(), dir + 12, std::size_t(tables) * 16)) return std::nullopt;
  ParsedFace face;
  face.bytes_ = bytes;
  face.directory_ = dir;
  face.table_count_ = tables;
  return face;
}

std::optional<std::size_t> ParsedFace::record(std::string_view tag) const {
  if (tag.size() != 4) return std::nullopt;
  for (std::size_t i = 0; i < table_count_; ++i) {
    std::size_t rec = directory_ + 12 + 16 * i;
    // No bounds check is needed, since parse has shown that every record fits. The first record
    // with the tag wins.
    if (std::equal(tag.begin(), tag.end(), bytes_.begin() + rec)) return rec;
  }
  return std::nullopt;
}

bool ParsedFace::has_table(std::string_view tag) const { return record(tag).has_value(); }

std::span<const std::uint8_t> ParsedFace::table(std::string_view tag) const {
  auto rec = record(tag);
  if (!rec) return {};
  // Offsets count from the start of the file, not from the face's directory, which lets the faces
  // of a collection share tables.
  std::size_t at = be32(bytes_, *rec + 8);
  std::size_t len = be32(bytes_, *rec + 12);
  if (!fits(bytes_.size(), at, len)) return {};
  return bytes_.subspan(at, len);
}

std::optional<std::string> name_string(const ParsedFace& face, std::uint16_t name_id) {
  auto name = face.table("name");
  if (name.size() < 6) return std::nullopt;
  std::size_t count = be16(name, 2);
  std::size_t storage = be16(name, 4);
  // The loop below reads records unchecked, so the whole array has to fit first.
  if (!fits(name.size(), 6, count * 12)) return std::nullopt;
  std::optional<std::size_t> us_english, english, first;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t rec = 6 + 12 * i;
    if (be16(name, rec + 6) != name_id) continue;
    std::uint16_t platform = be16(name, rec);
    std::uint16_t language = be16(name, rec + 4);
    if (!first) first = rec;
    if (platform == 3 && language == 0x0409 && !us_english) us_english = rec;
    // The low ten bits of a Windows language id give the primary language, so British English
    // counts: 0x0809 & 0x3FF is 0x009. On the Macintosh platform, language 0 is English.
    bool generic = (platform == 3 && (language & 0x3FF) == 0x09) || (platform == 1 && language == 0);
    if (generic && !english) english = rec;
  }
  auto chosen = us_english ? us_english : english ? english : first;
  if (!chosen) return std::nullopt;
  std::size_t len = be16(name, *chosen + 8);
  std::size_t at = storage + be16(name, *chosen + 10);
  // The choice is final: when the chosen record is out of bounds or blank, the others are not
  // tried.
  if (!fits(name.size(), at, len)) return std::nullopt;
  auto text = decode_name(name.subspan(at, len), be16(name, *chosen));
  auto trimmed = base::utf8::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

FaceNames read_face_names(const ParsedFace& face) {
  FaceNames names;
  // Family and style fall back separately, so a font with id 16 but no id 17 pairs its typographic
  // family with the style from id 2.
  names.family = name_string(face, 16);
  if (!names.family) names.family = name_string(face, 1);
  names.style = name_string(face, 17);
  if (!names.style) names.style = name_string(face, 2);
  return names;
}

std::optional<FontAxis> read_axis(const ParsedFace& face, std::span<const std::uint8_t> record) {
  if (record.size() < 20) return std::nullopt;
  FontAxis axis;
  for (std::size_t i = 0; i < 4; ++i) {
    if (record[i] < 0x20 || record[i] > 0x7E) return std::nullopt;
    axis.tag.push_back(char(record[i]));
  }
  float min = fixed_to_float(be32(record, 4));
  float def = fixed_to_float(be32(record, 8));
  float max = fixed_to_float(be32(record, 12));
  if (!std::isfinite(min) || !std::isfinite(def) || !std::isfinite(max) || min > max) return std::nullopt;
  axis.min = min;
  axis.max = max;
  // A default outside the range moves to the nearer end: 50 on an axis from 100 to 900 becomes
  // 100. The range must be set before this line reads it.
  axis.default_ = std::min(std::max(double(def), axis.min), axis.max);
  axis.hidden = (be16(record, 16) & 1) != 0;
  auto name = name_string(face, be16(record, 18));
  axis.name = name ? *name : default_axis_name(axis.tag);
  return axis;
}

std::string normalize_font_name(std::string_view name) {
  std::string lower = base::utf8::to_lower(name);
  // Erasing by byte keeps UTF-8 whole, because these ASCII values never occur inside a multi-byte
  // character.
  std::erase_if(lower, [](char c) { return c == ' ' || c == '-' || c == '_'; });
  return lower;
}

FaceTraits face_traits(const ParsedFace& face, std::string_view style) {
  auto head = face.table("head");
  auto os2 = face.table("OS/2");
  // 78 bytes reach past both fields read here, the weight at 4 and the selection flags at 62. A
  // shorter table is passed over for both.
  bool usable_os2 = os2.size() >= 78;
  double weight_attr = usable_os2 ? be16(os2, 4) : head.size() >= 54 && (be16(head, 44) & 1) ? 700 : 400;
  FaceTraits traits;
  // Only an OS/2 weight of 0 leads to the name, since the head fallback yields 700 or 400.
  traits.weight = weight_attr > 0 ? std::uint16_t(std::min(std::round(weight_attr), 65535.0))
                                  : doc::font_weight_from_name(style);
  // In OS/2, bits 0 and 9 mean italic and oblique, and either slants the face. In head, bit 1
  // means italic.
  bool italic_attr = usable_os2 ? (be16(os2, 62) & ((1u << 0) | (1u << 9))) != 0
                                : head.size() >= 54 && (be16(head, 44) & 2) != 0;
  traits.italic = italic_attr || base::utf8::to_lower(style).find("italic") != std::string::npos;
  return traits;
}

std::size_t FontFace::AdvanceKeyHash::operator()(const AdvanceKey& k) const {
  std::size_t h = std::hash<std::uint32_t>{}(k.glyph);
  for (int c : k.coords) h = h * 1000003u ^ std::hash<int>{}(c);
  return h;
}

std::uint32_t CharMap::glyph(char32_t c) const {
  hb_codepoint_t glyph = 0;
  // Glyph 0 is the missing glyph, so a character mapped to it counts as absent, like one not
  // mapped at all.
  if (!font_ || !hb_font_get_nominal_glyph(font_, hb_codepoint_t(c), &glyph)) return 0;
  return glyph;
}

std::uint32_t CharMap::at(char32_t c) const {
  const std::uint32_t g = glyph(c);
  if (g == 0) throw std::out_of_range("the face has no glyph for the character");
  return g;
}

std::vector<std::pair<char32_t, std::uint32_t>> CharMap::entries() const {
  std::vector<std::pair<char32_t, std::uint32_t>> out;
  if (!font_) return out;
  hb_set_t* unicodes = hb_set_create();
  hb_face_collect_unicodes(hb_font_get_face(font_), unicodes);
  // Starting from the invalid value makes hb_set_next return the lowest member first and then walk
  // upwards.
  for (hb_codepoint_t cp = HB_SET_VALUE_INVALID; hb_set_next(unicodes, &cp);) {
    if (const std::uint32_t g = glyph(char32_t(cp))) out.emplace_back(char32_t(cp), g);
  }
  hb_set_destroy(unicodes);
  return out;
}

bool CharMap::empty() const {
  // The answer takes a walk over the whole map, so it is worked out once; call_once keeps threads
  // that ask together from racing on empty_.
  std::call_once(empty_once_, [&] { empty_ = entries().empty(); });
  return empty_;
}

FontFace::~FontFace() {
  if (charmap.font_) hb_font_destroy(charmap.font_);
  if (shaper_data_) hb_face_destroy(shaper_data_);
}

std::optional<std::shared_ptr<FontFace>> FontFace::load(FontData data, std::uint32_t index,
                                                        std::optional<std::string> family,
                                                        std::optional<std::string> style) {
  auto bytes = data.bytes();
  // HarfBuzz addresses blobs with unsigned int lengths.
  if (bytes.size() > 0xFFFFFFFFu) return std::nullopt;
  // Every check that can refuse the face comes before the first HarfBuzz object, so the early
  // returns have nothing to release.
  auto parsed = ParsedFace::parse(bytes, index);
  if (!parsed) return std::nullopt;
  auto names = read_face_names(*parsed);
  if (!family) family = names.family;
  if (!family) return std::nullopt;
  if (!style) style = names.style ? names.style : std::optional<std::string>("Regular");

  std::shared_ptr<FontFace> face(new FontFace());
  face->family = std::move(*family);
  face->style = std::move(*style);
  // `parsed` still holds a span taken before this move. It stays valid because the move transfers
  // the pointer or span, not the bytes.
  face->data = std::move(data);
  face->index = index;

  hb_blob_t* blob = make_blob(face->data);
  face->shaper_data_ = hb_face_create(blob, index);
  // The HarfBuzz face took its own reference, so this drops only the local one.
  hb_blob_destroy(blob);
  hb_face_make_immutable(face->shaper_data_);

  // Metrics in font units: the shaper's font scaled to its own em size.
  auto head = parsed->table("head");
  double upem = head.size() >= 54 ? double(be16(head, 18)) : double(hb_face_get_upem(face->shaper_data_));
  // An em size of 0 becomes 1, which keeps units_per_em positive.
  face->units_per_em = upem == 0 ? 1 : upem;
  hb_font_t* font = hb_font_create(face->shaper_data_);
  int scale = int(hb_face_get_upem(face->shaper_data_));
  hb_font_set_scale(font, scale, scale);
  face->ascent = ot_metric(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER).value_or(0);
  // The descender lies below the baseline as a negative number, so -200 is kept as 200.
  face->descent = -ot_metric(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER).value_or(0);
  face->line_gap = ot_metric(font, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP).value_or(0);
  auto cap = ot_metric(font, HB_OT_METRICS_TAG_CAP_HEIGHT);
  // A height of 0 counts as missing: an ascent of 800 then gives 576. The ascent must therefore be
  // set first.
  face->cap_height = cap && *cap > 0 ? *cap : 0.72 * face->ascent;
  auto xh = ot_metric(font, HB_OT_METRICS_TAG_X_HEIGHT);
  face->x_height = xh && *xh > 0 ? *xh : 0.5 * face->ascent;
  double em = face->units_per_em;
  face->underline_position = ot_metric(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET).value_or(-0.1 * em);
  face->underline_thickness =
      std::max(ot_metric(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE).value_or(0.06 * em), 0.02 * em);
  face->strikeout_position = ot_metric(font, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET).value_or(0.3 * face->ascent);

  // Uses the final style, override included, so a caller's "Italic" slants the face.
  const FaceTraits traits = face_traits(*parsed, face->style);
  face->weight = traits.weight;
  face->italic = traits.italic;

  face->features = read_features(parsed->table("GSUB"));

  // The font the metrics were read through stays for character lookups.
  hb_font_make_immutable(font);
  // The face now owns the font and its destructor releases it. Being immutable, it cannot take
  // variation coordinates, so glyph_advance creates fonts of its own.
  face->charmap.font_ = font;

  auto variations = read_variations(*parsed);
  face->axes = std::move(variations.axes);
  face->instances = std::move(variations.instances);

  // Ids only have to differ, which the atomic add ensures without ordering other memory.
  face->id = g_next_face_id.fetch_add(1, std::memory_order_relaxed);
  return face;
}

double FontFace::glyph_advance(std::uint32_t glyph_id, const VariationCoords& coords) const {
  // Null and empty coordinates make the same key, so the default position is cached once per
  // glyph.
  AdvanceKey key{glyph_id, coords ? *coords : std::vector<int>{}};
  {
    // The lock is released while HarfBuzz works. Two threads may then compute the same advance,
    // and the later store just repeats the value.
    std::lock_guard lock(advance_mutex_);
    if (auto it = advance_cache_.find(key); it != advance_cache_.end()) return it->second;
  }
  // Remains the answer for a glyph id past the face's count, and is cached like a measured one.
  double advance = 0.5 * units_per_em;
  if (shaper_data_ && glyph_id < hb_face_get_glyph_count(shaper_data_)) {
    hb_font_t* font = hb_font_create(shaper_data_);
    int scale = int(hb_face_get_upem(shaper_data_));
    hb_font_set_scale(font, scale, scale);
    if (!key.coords.empty()) hb_font_set_var_coords_normalized(font, key.coords.data(), unsigned(key.coords.size()));
    double value = double(hb_font_get_glyph_h_advance(font, glyph_id));
    hb_font_destroy(font);
    if (std::isfinite(value)) advance = value;
  }
  std::lock_guard lock(advance_mutex_);
  // Emptying comes before the insert so that the new entry survives it.
  if (advance_cache_.size() > kAdvanceCacheLimit) advance_cache_.clear();
  advance_cache_.insert_or_assign(std::move(key), advance);
  return advance;
}

std::size_t FontFace::advance_cache_size() const {
  std::lock_guard lock(advance_mutex_);
  return advance_cache_.size();
}

}  // namespace sketvane::text
