#pragma once
// Private to render/image: colour management over lcms2 (kept out of every
// header so that only color.cpp sees the library).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/paint/color.hpp"

namespace sketvane::render {

// A parsed colour profile. Handles are used by one thread at a time: a
// shared profile is only read (description, colour space) after parsing.
struct ParsedProfile {
  void* handle = nullptr;  // cmsHPROFILE
  bool grey = false;
  explicit ParsedProfile(void* h);
  ~ParsedProfile();
  ParsedProfile(const ParsedProfile&) = delete;
  ParsedProfile& operator=(const ParsedProfile&) = delete;
};

}  // namespace sketvane::render

namespace sketvane::render::image_detail {

// ICC profiles longer than this are ignored.
inline constexpr std::size_t kMaxIccSize = 0x400000;

// None when the bytes are too long or do not parse.
std::shared_ptr<const ParsedProfile> parse_icc(std::span<const std::uint8_t> bytes);

// The description text: the "en" record of a localised description, else
// the first; of an older-style one its ASCII text when that is valid UTF-8,
// else its Unicode text; control characters removed, at most 64
// characters, trimmed.
std::string icc_description(const ParsedProfile& profile);

// sRGB with all three curves the pure power 1 / g, and the white point and
// primaries of `chrm` (white x, y, red x, y, green x, y, blue x, y) when given.
std::shared_ptr<const ParsedProfile> gamma_profile(double g, const std::optional<std::array<double, 8>>& chrm);

// Converts straight RGBA in place from the profile into the document's; for
// a grey profile the grey is read from the red channel. False (pixels
// unchanged) when no transform can be built.
bool convert_to_document(const ParsedProfile& from, doc::ColorProfile to, std::span<std::uint8_t> rgba);

// Text control characters (below 32 and 127..159) removed, the first 64
// characters kept, white space trimmed at both ends.
std::string clean_profile_name(std::string_view text);

}  // namespace sketvane::render::image_detail
