#pragma once
// What the PDF export's tests share: running the independent PDF tools over
// an exported file, reading back a page's boxes, and comparing a page as
// the PDF renderer shows it with the raster renderer's picture.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/temp_dir_test_support.hpp"
#include "base/tool_run_test_support.hpp"
#include "pdf/pdf_export.hpp"
#include "render/golden_support.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::pdf::testing {

// Built-in fonts only, so that text lays out the same on every machine.
inline const bool kPinnedFonts = [] {
  setenv("SKETVANE_NO_SYSTEM_FONTS", "1", 1);
  return true;
}();

// The export's bytes; the test fails when it refuses.
inline std::vector<std::uint8_t> export_ok(const doc::Document& d, const std::vector<std::vector<doc::NodeId>>& lists,
                                           const PdfExportOptions& o = {}) {
  auto r = export_pdf(d, lists, o);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().fmt());
  return r.value_or(std::vector<std::uint8_t>{});
}

// How often `needle` occurs in `hay`.
inline std::size_t count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

using base::testing::TempDir;

inline void write_file(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using Run = base::testing::ToolRun;
inline Run run(const std::string& command) { return base::testing::run_tool(command); }

// qpdf's structural check of the file.
inline ::testing::AssertionResult qpdf_accepts(const std::vector<std::uint8_t>& bytes) {
  TempDir dir;
  write_file(dir.file("out.pdf"), bytes);
  const Run r = run("qpdf --check " + dir.file("out.pdf").string());
  if (r.status == 0 && r.output.find("No syntax or stream encoding errors") != std::string::npos) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "qpdf --check: " << r.output;
}

// The text pdftotext reads from the file, in raw content order.
inline std::string extracted_text(const std::vector<std::uint8_t>& bytes) {
  TempDir dir;
  write_file(dir.file("out.pdf"), bytes);
  return run("pdftotext -raw " + dir.file("out.pdf").string() + " -").output;
}

// The text pdftotext reads from the file in reading order, as a reader
// sees it: right-to-left words come in the order they are read.
inline std::string reading_order_text(const std::vector<std::uint8_t>& bytes) {
  TempDir dir;
  write_file(dir.file("out.pdf"), bytes);
  return run("pdftotext " + dir.file("out.pdf").string() + " -").output;
}

// The file uncompressed and with object streams expanded, for reading
// content streams in tests.
inline std::string qdf_text(const std::vector<std::uint8_t>& bytes) {
  TempDir dir;
  write_file(dir.file("in.pdf"), bytes);
  run("qpdf --qdf --object-streams=disable " + dir.file("in.pdf").string() + " " + dir.file("out.pdf").string());
  std::ifstream in(dir.file("out.pdf"), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page rasterised by pdftoppm at 72 dpi × `scale`, as straight RGBA; none
// when the tool fails.
inline std::optional<render::PixelBuffer> pdftoppm_page(const std::vector<std::uint8_t>& bytes, int page,
                                                        double scale) {
  TempDir dir;
  write_file(dir.file("in.pdf"), bytes);
  const std::string out = dir.file("page").string();
  const Run p = run("pdftoppm -r " + std::to_string(72 * scale) + " -f " + std::to_string(page) + " -l " +
                    std::to_string(page) + " -singlefile -aa yes -aaVector yes " + dir.file("in.pdf").string() + " " + out);
  if (p.status != 0) return std::nullopt;
  std::ifstream in(out + ".ppm", std::ios::binary);
  std::string magic;
  std::uint32_t w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P6" || w == 0 || h == 0) return std::nullopt;
  render::PixelBuffer buf;
  buf.width = w;
  buf.height = h;
  buf.pixels.resize(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
    char rgb[3];
    in.read(rgb, 3);
    buf.pixels[i * 4] = static_cast<std::uint8_t>(rgb[0]);
    buf.pixels[i * 4 + 1] = static_cast<std::uint8_t>(rgb[1]);
    buf.pixels[i * 4 + 2] = static_cast<std::uint8_t>(rgb[2]);
    buf.pixels[i * 4 + 3] = 255;
  }
  return buf;
}

// Pages as pdftoppm shows them: composited over white.
using render::testing::mismatch;
using render::testing::over_white;

// The four numbers of a page box ("MediaBox", "TrimBox", "BleedBox") of
// the n-th page object in the file's text; none when absent.
inline std::optional<std::array<double, 4>> page_box(const std::string& pdf, const std::string& box, int page = 0) {
  std::size_t at = 0;
  for (int i = 0; i <= page; ++i) {
    at = pdf.find("/Type /Page ", at);
    if (at == std::string::npos) return std::nullopt;
    if (i < page) ++at;
  }
  const std::size_t end = pdf.find("endobj", at);
  const std::string dict = pdf.substr(at, end - at);
  const std::regex re("/" + box + R"( \[([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\])");
  std::smatch m;
  if (!std::regex_search(dict, m, re)) return std::nullopt;
  return std::array<double, 4>{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

}  // namespace sketvane::pdf::testing
