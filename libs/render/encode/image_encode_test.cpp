/*
 * Feeds small hand-built premultiplied buffers to the encoders and reads the resulting files back
 * with libpng, libjpeg, libwebp and Little CMS, so the encoders are not judged by their own code
 * alone. The helpers at the top build buffers, read integers at byte offsets, walk PNG chunks and
 * decode files to plain bytes; a failed decode comes back as nullopt and fails one test instead of
 * ending the run. Lossless formats are compared byte for byte with unpremultiply, whose arithmetic
 * is first checked against literal numbers, while JPEG is compared within a tolerance. The tests
 * share only the read-only sample picture and can run in any order.
 */
#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>
#include <webp/decode.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "doc/paint/color_profile.hpp"
#include "render/encode/encoders_p.hpp"
#include "render/encode/image_encode.hpp"

namespace sketvane::render {
namespace {

using doc::ColorProfile;
using doc::ExportFormat;
using Bytes = std::vector<std::uint8_t>;

// Big-endian, as PNG lengths and CRCs and ICC fields are stored: 00 00 02 48 gives 584. Widening
// each byte before its shift keeps a top byte of 128 or more out of the sign bit of int. Nothing
// checks the range, so the caller must know that at + 3 lies inside b; the tests assert a size
// first.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
// Little-endian, the order of RIFF and chunk sizes in a WebP file. Reads four bytes with no range
// check.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
// The three-byte form that the VP8X chunk uses for its canvas sides, each stored as the side minus
// one.
std::uint32_t le24(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16;
}

// One PNG chunk without its length and CRC. The walk in png_chunks does not verify the CRC; that
// is left to libpng in decode_png.
struct Chunk {
  std::string type;
  Bytes data;
};

// The chunks of a PNG in file order (the walk stops at a chunk that runs
// past the end).
std::vector<Chunk> png_chunks(const Bytes& png) {
  std::vector<Chunk> out;
  // Starts after the 8-byte signature. A chunk has 12 bytes besides its data (length, type, CRC),
  // so the condition guarantees that the length and type can be read.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t size = be32(png, at);
    // The loop condition keeps this subtraction from going below zero, and comparing this way
    // round avoids adding an untrusted size to the offset.
    if (size > png.size() - at - 12) break;
    out.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                   Bytes(png.begin() + at + 8, png.begin() + at + 8 + size)});
    // Steps over data and framing: IHDR has 13 data bytes, so the second chunk starts at 8 + 12 +
    // 13 = 33, the offset that later tests use directly.
    at += 12 + size;
  }
  return out;
}

std::vector<std::string> chunk_types(const Bytes& png) {
  std::vector<std::string> types;
  for (const Chunk& c : png_chunks(png)) types.push_back(c.type);
  return types;
}

// A premultiplied buffer of the given pixels (left to right, top to bottom).
PixelBuffer buffer_of(std::uint32_t width, std::uint32_t height, const std::vector<std::array<std::uint8_t, 4>>& px) {
  // The size must be one that make accepts, as its result is dereferenced unchecked, and px may
  // hold at most width × height pixels. Values are copied as given, so a test can also pass
  // colours above their alpha, such as 200 at alpha 100.
  PixelBuffer b = *PixelBuffer::make(width, height);
  for (std::size_t i = 0; i < px.size(); ++i) std::copy(px[i].begin(), px[i].end(), b.pixels.begin() + i * 4);
  return b;
}

// A 16 × 16 buffer of four flat 8 × 8 quadrants, so that JPEG blocks are
// flat and decode close to their value.
PixelBuffer quadrants(std::array<std::uint8_t, 4> a, std::array<std::uint8_t, 4> b, std::array<std::uint8_t, 4> c,
                      std::array<std::uint8_t, 4> d) {
  PixelBuffer out = *PixelBuffer::make(16, 16);
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      // a is top left, b top right, c bottom left and d bottom right.
      const auto& v = y < 8 ? (x < 8 ? a : b) : (x < 8 ? c : d);
      std::copy(v.begin(), v.end(), out.row(y) + x * 4);
    }
  }
  return out;
}

// Straight RGBA as libpng reads it back.
std::optional<Bytes> decode_png(const Bytes& png, std::uint32_t& width, std::uint32_t& height) {
  png_image image{};
  // libpng's simplified reader requires the version to be set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  // Must follow the begin call, which fills in the file's own format. This asks for 8-bit RGBA
  // that is not premultiplied, directly comparable with unpremultiply.
  image.format = PNG_FORMAT_RGBA;
  Bytes out(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows. width and height are written only after this
  // succeeds, so a failed decode leaves the caller's values alone.
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  width = image.width;
  height = image.height;
  return out;
}

// What the JPEG tests look at after decoding: rgb holds three bytes per pixel without row padding,
// first_luma_quant is the first entry of quantisation table 0 (0 when the file has no such table),
// and icc stays empty when no profile is embedded.
struct DecodedJpeg {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 0;
  std::uint16_t first_luma_quant = 0;
  Bytes rgb;
  std::optional<Bytes> icc;
};

// manager must stay the first member: libjpeg knows only the jpeg_error_mgr pointer, and
// jpeg_fail_exit casts it back to JpegFail to reach the jump buffer.
struct JpegFail {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Does the decoding that may fail by longjmp. Everything it fills belongs to decode_jpeg and
// arrives by pointer, so a jump out of libjpeg skips no destructor here and the caller can still
// release cinfo. Returns false when libjpeg reported an error at any step.
bool read_jpeg(jpeg_decompress_struct* cinfo, JpegFail* fail, const Bytes* jpeg, DecodedJpeg* out) {
  // Has to come before the first libjpeg call, since creating the decoder can already raise an
  // error. A later failure returns here with a nonzero value.
  if (setjmp(fail->jump) != 0) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, jpeg->data(), jpeg->size());
  // Must come before the header is read: libjpeg drops APP2 markers unless told to keep them, and
  // the ICC profile travels in those. The limit of 0xffff keeps each marker whole.
  jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xffff);
  jpeg_read_header(cinfo, TRUE);
  out->first_luma_quant = cinfo->quant_tbl_ptrs[0] ? cinfo->quant_tbl_ptrs[0]->quantval[0] : 0;
  JOCTET* icc = nullptr;
  unsigned int icc_size = 0;
  // On success libjpeg hands over a malloc'd copy joined from the markers, hence the std::free
  // after copying it.
  if (jpeg_read_icc_profile(cinfo, &icc, &icc_size)) {
    out->icc = Bytes(icc, icc + icc_size);
    std::free(icc);
  }
  // Set between reading the header, which chooses a default, and starting decompression, which
  // fixes the choice. With RGB output, three bytes per pixel is the right size for the buffer
  // below.
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  out->width = cinfo->output_width;
  out->height = cinfo->output_height;
  out->components = cinfo->output_components;
  out->rgb.resize(std::size_t{out->width} * out->height * 3);
  while (cinfo->output_scanline < cinfo->output_height) {
    // jpeg_read_scanlines advances output_scanline, so the row pointer is computed again on each
    // pass and the loop ends by itself.
    JSAMPROW row = out->rgb.data() + std::size_t{cinfo->output_scanline} * out->width * 3;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// libjpeg requires error_exit not to return, and its default handler ends the process. Jumping
// back into read_jpeg turns a bad file into a failed decode.
void jpeg_fail_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegFail*>(info->err)->jump, 1); }

// Sets up the error handler before any decoder call, lets read_jpeg work, then destroys the
// decoder whether or not that succeeded. cinfo starts zeroed, so destroying it is harmless even if
// creation itself failed.
std::optional<DecodedJpeg> decode_jpeg(const Bytes& jpeg) {
  jpeg_decompress_struct cinfo{};
  JpegFail fail{};
  cinfo.err = jpeg_std_error(&fail.manager);
  fail.manager.error_exit = jpeg_fail_exit;
  DecodedJpeg out;
  const bool ok = read_jpeg(&cinfo, &fail, &jpeg, &out);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return std::nullopt;
  return out;
}

// libwebp returns its own allocation of straight RGBA, which is copied and then released with
// WebPFree. The result has width × height × 4 bytes.
std::optional<Bytes> decode_webp(const Bytes& webp, int& width, int& height) {
  std::uint8_t* rgba = WebPDecodeRGBA(webp.data(), webp.size(), &width, &height);
  if (!rgba) return std::nullopt;
  Bytes out(rgba, rgba + std::size_t(width) * height * 4);
  WebPFree(rgba);
  return out;
}

// ---- straight alpha and flattening ----

TEST(Unpremultiply, DividesByAlphaAndClamps) {
  // Checks the division in three ways: literal pixels, short runs that mix opaque and other
  // pixels, and all pairs of channel value and alpha.
  struct Case {
    std::array<std::uint8_t, 4> in;
    std::array<std::uint8_t, 4> out;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{9, 9, 9, 0}, {0, 0, 0, 0}},                // colour without alpha is dropped
      {{64, 0, 32, 128}, {128, 0, 64, 128}},       // (64 × 255 + 64) / 128 = 128
      {{200, 10, 1, 100}, {255, 26, 3, 100}},      // 200 > alpha clamps to 255
      {{255, 128, 7, 255}, {255, 128, 7, 255}},    // opaque stays
      {{1, 1, 1, 3}, {85, 85, 85, 3}},             // (255 + 1) / 3
  };
  for (const Case& c : cases) {
    const PixelBuffer b = buffer_of(1, 1, {c.in});
    const Bytes straight = unpremultiply(b);
    EXPECT_EQ(Bytes(c.out.begin(), c.out.end()), straight) << int(c.in[0]) << "/" << int(c.in[3]);
  }
  // Opaque runs broken by one pixel that is not opaque, at each place of a
  // group of eight and past the last whole group.
  for (std::size_t broken = 0; broken < 13; ++broken) {
    // Thirteen pixels make one group of eight and a rest of five, so moving the broken pixel from
    // 0 to 12 visits each position of both parts.
    Bytes run;
    for (std::size_t i = 0; i < 13; ++i) {
      const auto v = static_cast<std::uint8_t>(i * 19);
      run.insert(run.end(), {v, 7, 200, 255});
    }
    run[broken * 4 + 3] = 100;
    Bytes want = run;
    // At alpha 100 the rounding term is 50. For pixel 1, red 19 becomes (4845 + 50) / 100 = 48 and
    // green 7 becomes (1785 + 50) / 100 = 18. Blue 200 is above alpha and clamps to 255. The other
    // twelve pixels must come back unchanged.
    want[broken * 4 + 0] = static_cast<std::uint8_t>(std::min((run[broken * 4] * 255u + 50) / 100, 255u));
    want[broken * 4 + 1] = static_cast<std::uint8_t>((7 * 255u + 50) / 100);
    want[broken * 4 + 2] = 255;
    EXPECT_EQ(unpremultiply(std::span<const std::uint8_t>(run)), want) << "pixel " << broken;
  }
  // A trailing partial pixel is dropped.
  const Bytes odd{10, 10, 10, 20, 5, 5};
  EXPECT_EQ(unpremultiply(std::span<const std::uint8_t>(odd)).size(), 4u);

  // Every channel at every alpha, repeated past the size converted in
  // pieces on the thread pool, against the formula.
  Bytes all;
  // 5 × 256 × 256 gives 327,680 pixels. Many have colour above alpha, so the clamp is covered as
  // well as the rounding.
  for (int repeat = 0; repeat < 5; ++repeat) {
    for (std::uint32_t a = 0; a < 256; ++a) {
      for (std::uint32_t c = 0; c < 256; ++c) {
        const auto v = static_cast<std::uint8_t>(c);
        all.insert(all.end(), {v, static_cast<std::uint8_t>(255 - c), v, static_cast<std::uint8_t>(a)});
      }
    }
  }
  const Bytes straight = unpremultiply(std::span<const std::uint8_t>(all));
  ASSERT_EQ(straight.size(), all.size());
  for (std::size_t i = 0; i < all.size(); i += 4) {
    const std::uint32_t a = all[i + 3];
    for (std::size_t c = 0; c < 4; ++c) {
      // The test for a == 0 comes first because it also prevents a division by zero; the alpha
      // channel is then 0 as well, matching a fully cleared pixel.
      const std::uint32_t want = a == 0 ? 0 : c == 3 ? a : std::min((all[i + c] * 255u + a / 2) / a, 255u);
      // An assertion that stops at the first mismatch, so a wrong formula does not report up to a
      // million failures.
      ASSERT_EQ(straight[i + c], want) << "pixel " << i / 4 << " channel " << c;
    }
  }
}

// flatten_on_white takes straight, not premultiplied, RGBA and returns three bytes per pixel. The
// three pixels cover half alpha, full transparency, which gives pure white, and opaque, which
// keeps its colour: (10 × 255 + 127) / 255 = 10.
TEST(FlattenOnWhite, BlendsStraightColourOverWhite) {
  const Bytes straight{128, 0, 255, 128, 0, 0, 0, 0, 10, 20, 30, 255};
  const Bytes rgb = encode_detail::flatten_on_white(straight);
  // (128 × 128 + 255 × 127 + 127) / 255 = 191; (0 + 32385 + 127) / 255 = 127.
  EXPECT_EQ(rgb, (Bytes{191, 127, 255, 255, 255, 255, 10, 20, 30}));
}

// ---- PNG chunks ----

TEST(InsertPngChunk, GoesRightAfterIhdrWithItsCrc) {
  const PixelBuffer b = buffer_of(2, 1, {{255, 0, 0, 255}, {0, 0, 0, 0}});
  const auto png = encode_png(b);
  ASSERT_TRUE(png.has_value()) << png.error();
  const std::uint8_t data[] = {1, 2, 3};
  const Bytes with = insert_png_chunk(*png, "teSt", data);
  // 12 bytes of framing plus the 3 data bytes.
  ASSERT_EQ(with.size(), png->size() + 15);
  const auto chunks = png_chunks(with);
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[1].type, "teSt");
  EXPECT_EQ(chunks[1].data, (Bytes{1, 2, 3}));
  // CRC-32 of "teSt" 01 02 03, as zlib computes it.
  EXPECT_EQ(be32(with, 33 + 8 + 3), 0xEC616E70u);
  // libpng checks every CRC while reading.
  std::uint32_t w = 0, h = 0;
  // The lower-case first letter of "teSt" marks the chunk as ancillary, so a reader that does not
  // know it may skip it and still decode the picture.
  EXPECT_TRUE(decode_png(with, w, h).has_value());

  // Bytes that are not a PNG with IHDR first pass through.
  const Bytes junk{1, 2, 3};
  EXPECT_EQ(insert_png_chunk(junk, "sRGB", data), junk);
  Bytes no_ihdr = *png;
  // Offset 12 is the first letter of the first chunk's type, after the signature (8) and the
  // length (4).
  no_ihdr[12] = 'X';
  EXPECT_EQ(insert_png_chunk(no_ihdr, "sRGB", data), no_ihdr);
  // One byte short of the 33 that the signature and a whole IHDR chunk take.
  const Bytes too_short(png->begin(), png->begin() + 32);
  EXPECT_EQ(insert_png_chunk(too_short, "sRGB", data), too_short);
}

// ---- ICC profiles ----

TEST(IccProfile, LayoutOfBothProfiles) {
  // Values that differ between the two profiles. Only the description text changes the size: six
  // more characters at two bytes each account for both 48 − 36 and 596 − 584.
  struct Case {
    ColorProfile profile;
    std::size_t size;
    std::string name;
    std::uint32_t desc_size;
  };
  for (const Case& c : {Case{ColorProfile::Srgb, 584, "sRGB", 36}, Case{ColorProfile::DisplayP3, 596, "Display P3", 48}}) {
    const Bytes icc = icc_profile(c.profile);
    // An assertion, because the fixed offsets below are read without range checks.
    ASSERT_EQ(icc.size(), c.size) << c.name;
    EXPECT_EQ(be32(icc, 0), c.size);
    EXPECT_EQ(be32(icc, 8), 0x04300000u);
    EXPECT_EQ(std::string(icc.begin() + 12, icc.begin() + 24), "mntrRGB XYZ ");
    EXPECT_EQ(std::string(icc.begin() + 36, icc.begin() + 40), "acsp");
    EXPECT_EQ(Bytes(icc.begin() + 24, icc.begin() + 36), (Bytes{0x07, 0xEA, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
    // These fields are fixed-point numbers with 16 fraction bits: the middle one, 0x00010000, is
    // 65536 / 65536 = 1.0, the same result the next test expects from s15_fixed16(1.0).
    EXPECT_EQ(be32(icc, 68), 0x0000F6D6u);
    EXPECT_EQ(be32(icc, 72), 0x00010000u);
    EXPECT_EQ(be32(icc, 76), 0x0000D32Du);
    ASSERT_EQ(be32(icc, 128), 10u);
    const char* order[] = {"desc", "cprt", "wtpt", "chad", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
    const std::uint32_t sizes[] = {c.desc_size, 76, 20, 44, 20, 20, 20, 32, 32, 32};
    // Tag data begins after the 128-byte header, the 4-byte tag count and ten 12-byte table
    // entries: 128 + 4 + 120 = 252.
    std::uint32_t expected_offset = 252;
    for (int i = 0; i < 10; ++i) {
      const std::size_t entry = 132 + 12 * i;
      EXPECT_EQ(std::string(icc.begin() + entry, icc.begin() + entry + 4), order[i]);
      EXPECT_EQ(be32(icc, entry + 4), expected_offset) << order[i];
      EXPECT_EQ(be32(icc, entry + 8), sizes[i]) << order[i];
      // Tags must follow each other with no gap and no sharing, so each of the three curves has
      // its own 32 bytes. For sRGB the sizes add up to 332, and 252 + 332 = 584.
      expected_offset += sizes[i];
    }
    // The desc text in UTF-16 big-endian.
    std::string desc;
    // The text starts 28 bytes into the tag: 28 + 4 × 2 = 36 for "sRGB" and 28 + 10 × 2 = 48 for
    // "Display P3". Taking the low byte of each unit is enough for ASCII names.
    for (std::size_t at = 252 + 28; at < 252 + c.desc_size; at += 2) desc.push_back(static_cast<char>(icc[at + 1]));
    EXPECT_EQ(desc, c.name);
  }
}

// Checks the first row of the white-point adaptation matrix, then the edges of the fixed-point
// conversion that stores such numbers in a profile.
TEST(IccProfile, BradfordMatrixAndFixedPoint) {
  const auto m = encode_detail::d65_to_d50_bradford();
  EXPECT_NEAR(m[0][0], 1.047886, 2e-6);
  EXPECT_NEAR(m[0][1], 0.02291877, 2e-6);
  EXPECT_NEAR(m[0][2], -0.05021610, 2e-6);
  EXPECT_EQ(encode_detail::s15_fixed16(1.0), 65536);
  EXPECT_EQ(encode_detail::s15_fixed16(0.5 / 65536), 1);     // half away from zero
  EXPECT_EQ(encode_detail::s15_fixed16(-0.5 / 65536), -1);
  // 1e9 × 65536 does not fit in 32 bits, so finite values saturate at either end.
  EXPECT_EQ(encode_detail::s15_fixed16(1e9), INT32_MAX);
  EXPECT_EQ(encode_detail::s15_fixed16(-1e9), INT32_MIN);
  EXPECT_EQ(encode_detail::s15_fixed16(std::numeric_limits<double>::quiet_NaN()), 0);
  // Infinity gives 0 like NaN, not the maximum that a merely huge number gives.
  EXPECT_EQ(encode_detail::s15_fixed16(std::numeric_limits<double>::infinity()), 0);
}

// Little CMS reads both profiles: the sRGB one maps colours onto its own
// built-in sRGB, and the Display P3 one maps P3 red to the sRGB value the
// document model's conversion gives.
TEST(IccProfile, IndependentColourEngineAgrees) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  for (ColorProfile profile : {ColorProfile::Srgb, ColorProfile::DisplayP3}) {
    const Bytes icc = icc_profile(profile);
    cmsHPROFILE ours = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(cmsGetColorSpace(ours), cmsSigRgbData);
    EXPECT_EQ(cmsGetDeviceClass(ours), cmsSigDisplayClass);
    EXPECT_NEAR(cmsGetProfileVersion(ours), 4.3, 1e-9);
    // Relative colorimetric intent maps white to white, which the last sample checks; the others
    // cover the three primaries and a mixed colour.
    cmsHTRANSFORM to_srgb =
        cmsCreateTransform(ours, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    ASSERT_NE(to_srgb, nullptr);
    const std::uint8_t samples[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 64, 200}, {255, 255, 255}};
    for (const auto& s : samples) {
      std::uint8_t got[3];
      cmsDoTransform(to_srgb, s, got, 1);
      const doc::Color expected = doc::ColorConversion::convert_color(
          doc::profile_conversion(profile, ColorProfile::Srgb), {s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, 1});
      const float e[3] = {expected.r, expected.g, expected.b};
      for (int k = 0; k < 3; ++k) {
        // got is 8-bit and cannot leave 0 to 255, so for a P3 colour outside sRGB the two agree
        // only if the expected value stays in that range too. Two levels of slack cover rounding
        // and small differences between the two calculations.
        EXPECT_NEAR(got[k], e[k] * 255, 2.0) << int(profile) << " sample " << int(s[0]) << "," << int(s[1]) << ","
                                              << int(s[2]) << " channel " << k;
      }
    }
    // The transform and the profile belong to one pass, while srgb serves both passes and is
    // closed after the loop.
    cmsDeleteTransform(to_srgb);
    cmsCloseProfile(ours);
  }
  cmsCloseProfile(srgb);
}

// ---- encode_image ----

TEST(EncodeImage, VectorFormatsAreRefused) {
  const PixelBuffer b = buffer_of(1, 1, {{1, 2, 3, 4}});
  const auto svg = encode_image(b, ExportFormat::Svg, ColorProfile::Srgb);
  ASSERT_FALSE(svg.has_value());
  EXPECT_EQ(svg.error(), "SVG is not a pixel format");
  const auto pdf = encode_image(b, ExportFormat::Pdf, ColorProfile::DisplayP3);
  ASSERT_FALSE(pdf.has_value());
  EXPECT_EQ(pdf.error(), "PDF is not a pixel format");
}

TEST(EncodeImage, MalformedBufferIsRefusedNotRead) {
  PixelBuffer b = *PixelBuffer::make(4, 4);
  // The size still says 4 × 4, which needs 64 bytes, but only 12 remain. An encoder that trusted
  // width and height would read past the end.
  b.pixels.resize(12);
  for (ExportFormat f : {ExportFormat::Png, ExportFormat::Jpg, ExportFormat::Webp}) {
    const auto out = encode_image(b, f, ColorProfile::Srgb);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error(), "the image's pixel data does not match its size");
  }
  // encode_png is also called directly, so it has to refuse the buffer without relying on
  // encode_image.
  EXPECT_FALSE(encode_png(b).has_value());
}

// Six pixels shared by several tests: transparent, half covered, colour above alpha, opaque and
// low alpha. It is built once on first use and lives until the program ends, so references and
// pointers to it stay valid.
const PixelBuffer& sample_picture() {
  static const PixelBuffer b = buffer_of(3, 2, {{0, 0, 0, 0}, {64, 0, 0, 128}, {200, 10, 1, 100},
                                               {255, 255, 255, 255}, {0, 128, 0, 128}, {10, 20, 30, 40}});
  return b;
}

TEST(EncodeImage, SrgbPngHasSrgbChunkAndDecodesBack) {
  const auto png = encode_image(sample_picture(), ExportFormat::Png, ColorProfile::Srgb);
  ASSERT_TRUE(png.has_value()) << png.error();
  const auto chunks = png_chunks(*png);
  // The smallest valid result here is IHDR, sRGB, IDAT and IEND.
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[1].type, "sRGB");
  EXPECT_EQ(chunks[1].data, Bytes{0});
  EXPECT_EQ(chunks[2].type, "IDAT");
  const auto types = chunk_types(*png);
  EXPECT_EQ(std::count(types.begin(), types.end(), "iCCP"), 0);
  EXPECT_EQ(types.back(), "IEND");
  // IHDR: 8-bit RGBA, not interlaced.
  EXPECT_EQ(chunks[0].data[8], 8);
  EXPECT_EQ(chunks[0].data[9], 6);
  EXPECT_EQ(chunks[0].data[12], 0);
  std::uint32_t w = 0, h = 0;
  const auto straight = decode_png(*png, w, h);
  ASSERT_TRUE(straight.has_value());
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(*straight, unpremultiply(sample_picture()));
  // A literal check beside the comparison with unpremultiply, which alone would miss a mistake
  // that the encoder and that function share: (64 × 255 + 64) / 128 = 128.
  EXPECT_EQ((Bytes(straight->begin() + 4, straight->begin() + 8)), (Bytes{128, 0, 0, 128}));
}

TEST(EncodeImage, DisplayP3PngHasCicpAndItsProfile) {
  const auto png = encode_image(sample_picture(), ExportFormat::Png, ColorProfile::DisplayP3);
  ASSERT_TRUE(png.has_value()) << png.error();
  const auto chunks = png_chunks(*png);
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[1].type, "cICP");
  EXPECT_EQ(chunks[1].data, (Bytes{12, 13, 0, 1}));
  const auto types = chunk_types(*png);
  EXPECT_EQ(std::count(types.begin(), types.end(), "sRGB"), 0);
  // The iCCP chunk holds the profile as libpng reads it.
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(reader);
  // A read cursor over the encoded bytes. libpng keeps a pointer to it, so it must outlive the
  // reader.
  struct Source {
    const Bytes* bytes;
    std::size_t at;
  } source{&*png, 0};
  // The lambda captures nothing because libpng takes a plain function pointer; its state comes
  // back through png_get_io_ptr. Running out of bytes calls png_error, which jumps to the setjmp
  // below.
  png_set_read_fn(reader, &source, [](png_structp p, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(p));
    if (s->at + n > s->bytes->size()) png_error(p, "short");
    std::copy(s->bytes->begin() + s->at, s->bytes->begin() + s->at + n, out);
    s->at += n;
  });
  Bytes embedded;
  // After an error the block is skipped and embedded stays empty, so the comparison with the
  // profile fails instead of the process ending.
  if (setjmp(png_jmpbuf(reader)) == 0) {
    png_read_info(reader, info);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 size = 0;
    // The profile memory belongs to info, so it is copied before both structures are destroyed.
    if (png_get_iCCP(reader, info, &name, &compression, &profile, &size)) embedded.assign(profile, profile + size);
  }
  png_destroy_read_struct(&reader, &info, nullptr);
  EXPECT_EQ(embedded, icc_profile(ColorProfile::DisplayP3));
  std::uint32_t w = 0, h = 0;
  const auto straight = decode_png(*png, w, h);
  ASSERT_TRUE(straight.has_value());
  EXPECT_EQ(*straight, unpremultiply(sample_picture()));
}

// The system's own PNG checker accepts every export. pngcheck 3.0.3 predates
// the "cICP" chunk and calls every unknown public chunk illegal, so a
// Display P3 export is checked with that one chunk (whose CRC libpng checks
// above) taken out.
TEST(EncodeImage, PngcheckAcceptsExports) {
  if (!std::filesystem::exists("/usr/bin/pngcheck")) GTEST_SKIP() << "pngcheck is not installed";
  const auto dir = std::filesystem::path(::testing::TempDir()) / "sketvane_pngcheck";
  std::filesystem::create_directories(dir);
  // The last quadrant is white at alpha 9 once divided: (9 × 255 + 4) / 9 = 255.
  const PixelBuffer big = quadrants({255, 0, 0, 255}, {0, 0, 0, 0}, {0, 40, 80, 128}, {9, 9, 9, 9});
  int n = 0;
  for (ColorProfile profile : {ColorProfile::Srgb, ColorProfile::DisplayP3}) {
    for (const PixelBuffer* b : {&sample_picture(), &big}) {
      auto png = encode_image(*b, ExportFormat::Png, profile);
      ASSERT_TRUE(png.has_value());
      if (profile == ColorProfile::DisplayP3) {
        // Makes sure the bytes about to be removed really are that chunk: it starts at 33 and its
        // type follows the 4-byte length.
        ASSERT_EQ(std::string(png->begin() + 37, png->begin() + 41), "cICP");
        // 12 bytes of framing and 4 of data. Each chunk has its own CRC, so removing a whole one
        // leaves the others valid.
        png->erase(png->begin() + 33, png->begin() + 33 + 16);
      }
      const auto path = dir / ("export" + std::to_string(n++) + ".png");
      // The temporary stream is destroyed at the end of this statement, so the file is flushed and
      // closed before pngcheck opens it.
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), png->size());
      const std::string command = "pngcheck -q '" + path.string() + "' 2>&1";
      std::string report;
      std::FILE* pipe = popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      char line[256];
      while (std::fgets(line, sizeof line, pipe)) report += line;
      // pclose waits for the command and returns its exit status. The output was read to the end
      // first and appears if the check fails.
      EXPECT_EQ(pclose(pipe), 0) << report;
    }
  }
  std::filesystem::remove_all(dir);
}

// Pictures of several bands are filtered and deflated band by band in
// parallel; libpng alone writing the same picture is the reference. Both
// read back (through libpng, which checks every CRC and the stream's
// checksum) to the same straight pixels, with the same chunks, for every
// filter setting and with a profile; pngcheck accepts the banded file.
TEST(EncodeImage, BandedPngMatchesLibpngAlone) {
  // 300 × 700: flat, smooth and noisy rows, transparent and half-covered
  // pixels, and a height that leaves a short last band.
  PixelBuffer b = *PixelBuffer::make(300, 700);
  // A fixed seed and wrapping 32-bit arithmetic give the same noise on each run, so a failure can
  // be repeated.
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < b.height; ++y)
    for (std::uint32_t x = 0; x < b.width; ++x) {
      noise = noise * 1103515245u + 12345u;
      std::uint8_t* px = b.row(y) + std::size_t{x} * 4;
      // Rows 0 to 199 are opaque, rows 200 to 399 ramp alpha across x, and later rows have random
      // alpha. The colour below turns from smooth to random at row 300, so the ramp rows meet both
      // kinds.
      const std::uint8_t a = y < 200 ? 255 : y < 400 ? static_cast<std::uint8_t>(x % 256) : (noise >> 24) & 255;
      const std::uint8_t v = y < 300 ? static_cast<std::uint8_t>((x + y) % 256) : (noise >> 16) & 255;
      // Multiplying by a / 255 keeps each channel at or below alpha, as a premultiplied pixel
      // needs: v = 200 at a = 128 gives 25600 / 255 = 100.
      px[0] = static_cast<std::uint8_t>(v * a / 255);
      px[1] = static_cast<std::uint8_t>((255 - v) * a / 255);
      px[2] = static_cast<std::uint8_t>((y % 256) * a / 255);
      px[3] = a;
    }
  const EncodedBytes icc = icc_profile(ColorProfile::DisplayP3);
  for (const bool sub_only : {false, true}) {
    for (const bool with_profile : {false, true}) {
      if (sub_only && with_profile) continue;  // encode_png_fast embeds no profile
      SCOPED_TRACE(std::string(sub_only ? "sub" : "adaptive") + (with_profile ? ", profile" : ""));
      const std::span<const std::uint8_t> profile = with_profile ? std::span(icc) : std::span<const std::uint8_t>();
      const auto banded = sub_only ? encode_png_fast(b) : encode_png(b, profile);
      const auto reference = encode_detail::encode_png_by_libpng(b, profile, sub_only);
      ASSERT_TRUE(banded.has_value());
      ASSERT_TRUE(reference.has_value());
      // If the encoder had fallen back to libpng, the two files would be equal and the comparisons
      // below would prove nothing.
      EXPECT_NE(*banded, *reference);  // the banded writer did write it
      EXPECT_EQ(chunk_types(*banded)[0], "IHDR");
      // With no profile passed there is no colour chunk at all, so image data directly follows
      // IHDR; the sRGB chunk appears only in files from encode_image.
      EXPECT_EQ(chunk_types(*banded)[1], with_profile ? "iCCP" : "IDAT");
      EXPECT_EQ(png_chunks(*banded)[0].data, png_chunks(*reference)[0].data);  // the same IHDR
      std::uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
      const auto got = decode_png(*banded, w1, h1);
      const auto want = decode_png(*reference, w2, h2);
      ASSERT_TRUE(got.has_value());
      ASSERT_TRUE(want.has_value());
      EXPECT_EQ(w1, 300u);
      EXPECT_EQ(h1, 700u);
      EXPECT_TRUE(*got == *want);
    }
  }
  if (!std::filesystem::exists("/usr/bin/pngcheck")) {
    std::cout << "pngcheck is not installed (scripts/setup.sh installs it): the banded file is not checked by it\n";
    // Returns instead of marking the test as skipped, because the comparison with libpng has
    // already run in full.
    return;
  }
  const auto path = std::filesystem::path(::testing::TempDir()) / "sketvane_banded.png";
  const auto png = encode_png(b);
  ASSERT_TRUE(png.has_value());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), png->size());
  EXPECT_EQ(std::system(("pngcheck -q '" + path.string() + "' >/dev/null 2>&1").c_str()), 0);
  std::filesystem::remove(path);
}

// JPEG has no alpha and loses detail, so this checks the flattening by sampling one pixel well
// inside each flat quadrant and accepting small differences.
TEST(EncodeImage, JpegIsFlattenedOnWhiteAtQuality90) {
  // Opaque red, transparent, alpha 128 with premultiplied red 64, opaque blue.
  const PixelBuffer b = quadrants({255, 0, 0, 255}, {0, 0, 0, 0}, {64, 0, 0, 128}, {0, 0, 255, 255});
  const auto jpeg = encode_image(b, ExportFormat::Jpg, ColorProfile::Srgb);
  ASSERT_TRUE(jpeg.has_value()) << jpeg.error();
  const auto decoded = decode_jpeg(*jpeg);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 16u);
  EXPECT_EQ(decoded->height, 16u);
  EXPECT_EQ(decoded->components, 3);
  // An sRGB export carries no profile, in contrast to the P3 test below.
  EXPECT_FALSE(decoded->icc.has_value());
  // Quality 90 scales the standard luminance table by 20%: 16 becomes 3.
  EXPECT_EQ(decoded->first_luma_quant, 3);
  // Assumes the width of 16 asserted above and three bytes per pixel.
  auto at = [&](int x, int y) {
    const std::uint8_t* p = decoded->rgb.data() + (std::size_t(y) * 16 + x) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Flat blocks decode within a few levels (chroma is subsampled).
  auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
    for (int k = 0; k < 3; ++k) {
      if (std::abs(got[k] - want[k]) > 6) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(at(3, 3), {255, 0, 0}));
  EXPECT_TRUE(near(at(12, 3), {255, 255, 255}));  // transparent → white
  // Straight red 128 at alpha 128: (128 × 128 + 255 × 127 + 127) / 255 = 191.
  EXPECT_TRUE(near(at(3, 12), {191, 127, 127}));
  EXPECT_TRUE(near(at(12, 12), {0, 0, 255}));
}

TEST(EncodeImage, JpegCarriesTheP3Profile) {
  const PixelBuffer b = quadrants({255, 0, 0, 255}, {0, 0, 0, 0}, {64, 0, 0, 128}, {0, 0, 255, 255});
  const auto jpeg = encode_image(b, ExportFormat::Jpg, ColorProfile::DisplayP3);
  ASSERT_TRUE(jpeg.has_value()) << jpeg.error();
  const auto decoded = decode_jpeg(*jpeg);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_TRUE(decoded->icc.has_value());
  // The profile must survive byte for byte after libjpeg joins it from its markers.
  EXPECT_EQ(*decoded->icc, icc_profile(ColorProfile::DisplayP3));
}

TEST(EncodeImage, SrgbWebpIsSimpleLosslessAndExact) {
  const auto webp = encode_image(sample_picture(), ExportFormat::Webp, ColorProfile::Srgb);
  ASSERT_TRUE(webp.has_value()) << webp.error();
  // 12 bytes of RIFF header and 8 of chunk header, enough for the fixed offsets read below.
  ASSERT_GE(webp->size(), 20u);
  EXPECT_EQ(std::string(webp->begin(), webp->begin() + 4), "RIFF");
  EXPECT_EQ(std::string(webp->begin() + 8, webp->begin() + 16), "WEBPVP8L");
  const std::uint32_t data = le32(*webp, 16);
  // The RIFF size leaves out its own first 8 bytes but counts "WEBP" (4), the chunk header (8) and
  // the data padded to an even length. Data of 25 bytes would give 25 + 1 + 12 = 38, and a file of
  // 46 bytes.
  EXPECT_EQ(le32(*webp, 4), data + data % 2 + 12);
  EXPECT_EQ(webp->size(), 8 + le32(*webp, 4));
  int w = 0, h = 0;
  const auto straight = decode_webp(*webp, w, h);
  ASSERT_TRUE(straight.has_value());
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(*straight, unpremultiply(sample_picture()));  // lossless, transparent stays 0, 0, 0, 0
}

TEST(EncodeImage, P3WebpIsExtendedWithItsProfile) {
  const auto webp = encode_image(sample_picture(), ExportFormat::Webp, ColorProfile::DisplayP3);
  ASSERT_TRUE(webp.has_value()) << webp.error();
  const Bytes icc = icc_profile(ColorProfile::DisplayP3);
  // The profile starts at 38: the RIFF header takes 12 bytes, the VP8X chunk 8 + 10 and the ICCP
  // chunk header 8.
  ASSERT_GE(webp->size(), 38 + icc.size());
  EXPECT_EQ(std::string(webp->begin() + 8, webp->begin() + 16), "WEBPVP8X");
  EXPECT_EQ(le32(*webp, 16), 10u);
  EXPECT_EQ((*webp)[20], 0x30);
  EXPECT_EQ(le24(*webp, 24), 2u);  // width − 1
  EXPECT_EQ(le24(*webp, 27), 1u);  // height − 1
  EXPECT_EQ(std::string(webp->begin() + 30, webp->begin() + 34), "ICCP");
  EXPECT_EQ(le32(*webp, 34), icc.size());
  EXPECT_EQ(Bytes(webp->begin() + 38, webp->begin() + 38 + icc.size()), icc);
  // The 596-byte profile has an even length, so no padding byte comes between it and the image
  // chunk. A profile of odd length would shift this offset by one.
  const std::size_t vp8l = 38 + icc.size();
  EXPECT_EQ(std::string(webp->begin() + vp8l, webp->begin() + vp8l + 4), "VP8L");
  const std::uint32_t data = le32(*webp, vp8l + 4);
  // Here 38 is the sum of "WEBP" (4), the VP8X chunk (18) and the two headers of ICCP and VP8L
  // (16). It matches the profile's offset only by coincidence.
  EXPECT_EQ(le32(*webp, 4), icc.size() + data + data % 2 + 38);
  EXPECT_EQ(webp->size(), 8 + le32(*webp, 4));
  int w = 0, h = 0;
  const auto straight = decode_webp(*webp, w, h);
  ASSERT_TRUE(straight.has_value());
  EXPECT_EQ(*straight, unpremultiply(sample_picture()));
}

TEST(EncodeImage, WebpRefusesSidesOver16384) {
  // One pixel over the limit on one side only; a height of 1 keeps the buffer small.
  const PixelBuffer wide = *PixelBuffer::make(16385, 1);
  const auto webp = encode_image(wide, ExportFormat::Webp, ColorProfile::Srgb);
  ASSERT_FALSE(webp.has_value());
  EXPECT_EQ(webp.error(), "a WebP image must be 1 to 16384 pixels on each side");
  // The same buffer still encodes as PNG: nothing was spoiled.
  EXPECT_TRUE(encode_image(wide, ExportFormat::Png, ColorProfile::Srgb).has_value());
}

}  // namespace
}  // namespace sketvane::render
