// Colour management over lcms2: embedded profiles parsed with a size limit,
// the document's sRGB and Display P3 profiles, profiles built from a PNG's
// gamma and chromaticities, and the 8-bit RGBA transform between them.
#include <lcms2.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/utf16.hpp"
#include "base/utf8.hpp"
#include "render/image/color_p.hpp"

namespace sketvane::render {

ParsedProfile::ParsedProfile(void* h) : handle(h) {
  grey = handle != nullptr && cmsGetColorSpace(static_cast<cmsHPROFILE>(handle)) == cmsSigGrayData;
}

ParsedProfile::~ParsedProfile() {
  if (handle) cmsCloseProfile(static_cast<cmsHPROFILE>(handle));
}

}  // namespace sketvane::render

namespace sketvane::render::image_detail {
namespace {

// The library's messages about broken profiles are not ours to print.
void silence_library() {
  static std::once_flag once;
  std::call_once(once, [] { cmsSetLogErrorHandler(nullptr); });
}

struct Handle {
  cmsHPROFILE h = nullptr;
  explicit Handle(cmsHPROFILE p) : h(p) {}
  ~Handle() {
    if (h) cmsCloseProfile(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

struct Curve {
  cmsToneCurve* c = nullptr;
  explicit Curve(cmsToneCurve* curve) : c(curve) {}
  ~Curve() {
    if (c) cmsFreeToneCurve(c);
  }
  Curve(const Curve&) = delete;
  Curve& operator=(const Curve&) = delete;
};

cmsHPROFILE rgb_profile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve) {
  cmsToneCurve* curves[3] = {curve, curve, curve};
  return cmsCreateRGBProfile(&white, &primaries, curves);
}

// A new handle for the document's profile: made per use, because lcms2
// profiles are not meant to be shared between threads.
cmsHPROFILE document_profile(doc::ColorProfile profile) {
  if (profile == doc::ColorProfile::Srgb) return cmsCreate_sRGBProfile();
  const cmsFloat64Number srgb_curve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  const Curve curve(cmsBuildParametricToneCurve(nullptr, 4, srgb_curve));
  if (!curve.c) return nullptr;
  const cmsCIExyY white{0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE p3{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  return rgb_profile(white, p3, curve.c);
}

bool is_control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The tag's bytes as the file holds them, empty when it has none.
std::vector<std::uint8_t> raw_tag(cmsHPROFILE h, cmsTagSignature sig) {
  const cmsUInt32Number size = cmsReadRawTag(h, sig, nullptr, 0);
  if (size == 0) return {};
  std::vector<std::uint8_t> out(size);
  if (cmsReadRawTag(h, sig, out.data(), size) != size) return {};
  return out;
}

// An older-style description ("desc": an ASCII part, then a UTF-16 part,
// each with a count that includes its terminating zero): its ASCII text
// when that is valid UTF-8, as profile makers often write it there, else
// its Unicode text. The library itself only keeps the ASCII characters.
std::string text_description(std::span<const std::uint8_t> tag) {
  if (tag.size() < 12) return {};
  const std::size_t ascii_count = std::min<std::size_t>(be32(tag, 8), tag.size() - 12);
  std::string_view ascii(reinterpret_cast<const char*>(tag.data() + 12), ascii_count);
  ascii = ascii.substr(0, ascii.find('\0'));
  if (base::utf8::is_valid(ascii)) return std::string(ascii);
  const std::size_t unicode_at = 12 + ascii_count;
  if (tag.size() - unicode_at < 8) return {};
  const std::size_t units = std::min<std::size_t>(be32(tag, unicode_at + 4), (tag.size() - unicode_at - 8) / 2);
  std::span<const std::uint8_t> unicode = tag.subspan(unicode_at + 8, units * 2);
  for (std::size_t i = 0; i + 1 < unicode.size(); i += 2)
    if (unicode[i] == 0 && unicode[i + 1] == 0) {
      unicode = unicode.first(i);
      break;
    }
  return base::utf16::big_endian_to_utf8(unicode);
}

}  // namespace

std::shared_ptr<const ParsedProfile> parse_icc(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxIccSize) return nullptr;
  silence_library();
  cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  if (!h) return nullptr;
  return std::make_shared<const ParsedProfile>(h);
}

std::string clean_profile_name(std::string_view text) {
  std::string kept;
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size() && count < 64;) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    at += d.length;
    if (is_control(d.code_point)) continue;
    base::utf8::append(kept, d.code_point);
    ++count;
  }
  return std::string(base::utf8::trim_white_space(kept));
}

std::string icc_description(const ParsedProfile& profile) {
  const auto h = static_cast<cmsHPROFILE>(profile.handle);
  if (!cmsIsTag(h, cmsSigProfileDescriptionTag)) return {};
  const std::vector<std::uint8_t> raw = raw_tag(h, cmsSigProfileDescriptionTag);
  if (raw.size() >= 4 && std::equal(raw.begin(), raw.begin() + 4, "desc"))
    return clean_profile_name(text_description(raw));
  const auto* mlu = static_cast<const cmsMLU*>(cmsReadTag(h, cmsSigProfileDescriptionTag));
  if (!mlu) return {};
  const cmsUInt32Number size = cmsMLUgetWide(mlu, "en", cmsNoCountry, nullptr, 0);
  if (size == 0) return {};
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
  cmsMLUgetWide(mlu, "en", cmsNoCountry, text.data(), static_cast<cmsUInt32Number>(text.size() * sizeof(wchar_t)));
  std::string utf8;
  for (wchar_t c : text) {
    if (c == L'\0') break;
    base::utf8::append(utf8, static_cast<char32_t>(c));
  }
  return clean_profile_name(utf8);
}

std::shared_ptr<const ParsedProfile> gamma_profile(double g, const std::optional<std::array<double, 8>>& chrm) {
  silence_library();
  cmsCIExyY white{0.3127, 0.3290, 1};
  cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  if (chrm) {
    const auto& c = *chrm;
    white = {c[0], c[1], 1};
    primaries = {{c[2], c[3], 1}, {c[4], c[5], 1}, {c[6], c[7], 1}};
  }
  const Curve curve(cmsBuildGamma(nullptr, 1 / g));
  if (!curve.c) return nullptr;
  cmsHPROFILE h = rgb_profile(white, primaries, curve.c);
  if (!h) return nullptr;
  return std::make_shared<const ParsedProfile>(h);
}

bool convert_to_document(const ParsedProfile& from, doc::ColorProfile to, std::span<std::uint8_t> rgba) {
  silence_library();
  const Handle target(document_profile(to));
  if (!target.h) return false;
  const cmsUInt32Number input = from.grey ? TYPE_GRAYA_8 : TYPE_RGBA_8;
  cmsHTRANSFORM transform = cmsCreateTransform(static_cast<cmsHPROFILE>(from.handle), input, target.h,
                                               TYPE_RGBA_8, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
  if (!transform) return false;
  const std::size_t pixels = rgba.size() / 4;
  if (from.grey) {
    std::vector<std::uint8_t> grey(pixels * 2);
    for (std::size_t i = 0; i < pixels; ++i) {
      grey[i * 2] = rgba[i * 4];
      grey[i * 2 + 1] = rgba[i * 4 + 3];
    }
    cmsDoTransform(transform, grey.data(), rgba.data(), static_cast<cmsUInt32Number>(pixels));
  } else {
    cmsDoTransform(transform, rgba.data(), rgba.data(), static_cast<cmsUInt32Number>(pixels));
  }
  cmsDeleteTransform(transform);
  return true;
}

}  // namespace sketvane::render::image_detail
