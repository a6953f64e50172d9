#pragma once

// The process-wide store of every font face that text can use: the built-in
// faces, then the installed fonts, indexed cheaply (names only) once per
// process and loaded family by family when first asked for. Matching by
// family and style with fallbacks, and the lists the font panels show, work
// on it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/font_face.hpp"

namespace sketvane::text {

struct FontFamily {
  std::string name;                 // as the first face added under the key spelled it
  std::vector<std::size_t> faces;   // indices into FontDatabase::faces, in adding order
};

struct PendingFace {
  std::filesystem::path path;
  std::string style;
  std::uint32_t index = 0;  // face index inside a collection
  // What FontFace::load will make of the face, noted when it is indexed so
  // that a style can be matched without loading its family. Without them
  // (`traits` false), or for a face with variation axes (whose named
  // instances only the loaded face knows), matching loads the whole family.
  bool traits = false;
  std::uint16_t weight = 400;
  bool italic = false;
  bool variable = false;
};

struct PendingFamily {
  std::string name;  // as the first indexed face spelled it
  std::vector<PendingFace> faces;
};

// Lower-cased family name to its indexed faces.
using PendingMap = std::map<std::string, PendingFamily>;

// A folder a scan looked into, with its modification time in nanoseconds
// since the epoch; kMissingFolder for a root that did not exist or could not
// be examined (so that creating it later is noticed).
inline constexpr std::int64_t kMissingFolder = -1;
struct FolderStamp {
  std::string path;
  std::int64_t mtime_ns = kMissingFolder;
  friend bool operator==(const FolderStamp&, const FolderStamp&) = default;
};

// Installed font files larger than this are not looked at.
inline constexpr std::uint64_t kMaxFontFileSize = 64ull << 20;
// Subfolder levels below a root that are scanned.
inline constexpr std::uint32_t kMaxFontDirDepth = 6;
// Faces taken from one collection file.
inline constexpr std::uint32_t kMaxCollectionFaces = 64;

class FontDatabase {
 public:
  std::vector<FontFacePtr> faces;             // in load order; never shrinks
  std::map<std::string, FontFamily> families; // key: family name lower-cased
  PendingMap pending;                          // indexed, not (wholly) loaded
  // Built-in families not parsed yet: lower-cased family name to its rows of
  // builtin_fonts(), in table order. Such a family counts as present (it
  // wins over an installed one of the same name) and is parsed whole the
  // first time it is asked for.
  std::map<std::string, std::vector<std::size_t>> builtin_pending;
  bool system_indexed = false;

  // The built-in faces, in table order; a row that does not parse is skipped.
  static FontDatabase new_builtin();
  // The built-in families, each parsed on first use (the process-wide
  // database): the same faces as new_builtin's once loaded, in the order
  // families were first asked for.
  static FontDatabase new_lazy_builtin();
  // Parses every built-in family not parsed yet.
  void load_builtin();

  // Indexes the installed fonts into the process-wide database, at most once
  // per process (a later call returns at once, or waits while the first
  // runs). Does nothing when system fonts are disabled.
  static void load();

  // Appends a face and files it under its family.
  FontFacePtr add_face(FontFacePtr face);

  // Merges an index of installed fonts into `pending`; a family whose key is
  // already loaded (a built-in family) wins and the entry is dropped.
  void merge_index(PendingMap scan);

  // Loads the family's pending faces: all of them without a style, else the
  // single best one for it. A face that fails to load is gone for good.
  void load_family(std::string_view family, std::optional<std::string_view> style);

  // Loads what match_face(family, style) needs to give the face it would
  // give with the whole family loaded: that one face when the traits of the
  // faces not loaded yet tell which it is, else the whole family.
  void load_match(std::string_view family, std::string_view style);

  // Among the family's loaded faces: the exact style, else a face with a
  // named instance of that name, else the nearest in weight and slant.
  FontFacePtr match_face(std::string_view family, std::string_view style) const;
  // Like match_face, loading the best pending face first when the family has
  // no loaded face yet.
  FontFacePtr find_face(std::string_view family, std::string_view style);
  // The regular face of the first default family that exists, else faces[0].
  FontFacePtr default_face();
  // The regular faces of the fallback families that exist, in list order.
  std::vector<FontFacePtr> fallback_faces();
  // For the characters, the regular faces of the families that this system
  // gives their script (platform/script_fonts.hpp; the script by its ISO
  // 15924 code and Unicode name): in list order, those that have some of
  // the characters that the faces before them lack, until all are had.
  // Loads one face of each family it tries that has none loaded.
  std::vector<FontFacePtr> script_faces(std::string_view script, std::string_view unicode_name,
                                        std::span<const char32_t> chars);

  // Every family name, loaded or pending, in case-insensitive order.
  std::vector<std::string> family_names() const;
  // The family's style names (named instances for variable faces), thin to
  // black with each italic after its upright. Loads the whole family.
  std::vector<std::string> style_names(std::string_view family);
};

// Whether a value of SKETVANE_NO_SYSTEM_FONTS keeps the installed fonts out:
// any value but unset, empty or exactly "0".
bool system_fonts_disabled(const char* value);

// Adds the faces of the font files under `dir` to `out`. Reads only the
// bytes naming needs; skips whatever cannot be read. Every folder looked
// into is noted in `folders` when given, with its time taken before it is
// listed.
void scan_font_dir(const std::filesystem::path& dir, std::uint32_t depth, PendingMap& out,
                   std::vector<FolderStamp>* folders = nullptr);

// "W3" style names weigh 300 (W0..W9); other names weigh what they say.
std::int32_t style_weight(std::string_view style);
// How well a pending face fits a wanted style; lower is better.
std::int32_t pending_face_score(const PendingFace& face, std::string_view wanted_style,
                                std::int32_t wanted_weight);

// The face's first named instance whose name matches the style.
std::optional<NamedInstance> named_instance(const FontFace& face, std::string_view style);

// Whether text layout may use the fonts installed on the system; when off it
// uses only the fonts built into the program, so that text lays out alike on
// every machine. A process-wide switch, off when a program starts, since the
// font database it governs is process-wide too: the console program turns it
// on at start-up unless told otherwise, and then the first access to the
// database builds the system index. The desktop program leaves it off and
// builds the index on a start-up thread instead.
bool system_fonts_enabled();
void set_system_fonts_enabled(bool enabled);

// Process-wide access.
void with_font_database(const std::function<void(const FontDatabase&)>& read);
void with_font_database_mut(const std::function<void(FontDatabase&)>& write);

// Process-wide queries.
FontFacePtr match_font(std::string_view family, std::string_view style);
FontFacePtr face_with_char(char32_t code_point, std::span<const std::string> families);
std::vector<std::string> font_family_names();
std::vector<std::string> family_style_names(std::string_view family);

inline constexpr std::array<std::string_view, 9> kDefaultFamilies = {
    "Inter", "Helvetica Neue", "Helvetica", "Arial", "Segoe UI", "Roboto", "DejaVu Sans", "Liberation Sans",
    "Noto Sans"};
inline constexpr std::array<std::string_view, 15> kFallbackFamilies = {
    "Inter",           "Helvetica Neue",   "Arial",          "Segoe UI",          "DejaVu Sans",
    "Noto Sans",       "BIZ UDPGothic",    "Hiragino Sans",  "PingFang SC",       "Noto Sans CJK SC",
    "Microsoft YaHei", "Apple Color Emoji", "Noto Sans Arabic", "Apple Symbols",   "Segoe UI Symbol"};

}  // namespace sketvane::text
