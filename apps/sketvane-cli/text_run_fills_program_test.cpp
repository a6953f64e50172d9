// The fills of a text's characters through the real program's PNG and PDF
// exports: characters whose style has no fill list of their own take the
// layer's, and an empty list of their own draws nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "cli_test_program.hpp"
#include "doc/tree/tree.hpp"
#include "output_writer.hpp"
#include "render/golden_support.hpp"

namespace sketvane::cli {
namespace {

// Pixels of the rows [from, to) (fractions of the height) that are not the
// white of the frame, and of those the ones that are clearly red.
struct Ink {
  int dark = 0;
  int red = 0;
};

Ink ink_in(const render::PixelBuffer& p, double from, double to) {
  Ink out;
  const auto y0 = static_cast<std::uint32_t>(from * p.height);
  const auto y1 = static_cast<std::uint32_t>(to * p.height);
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::uint8_t* px = p.at(x, y);
      if (px[0] < 160 || px[1] < 160 || px[2] < 160) ++out.dark;
      if (px[0] > 180 && px[1] < 90 && px[2] < 90) ++out.red;
    }
  }
  return out;
}

enum class RunFills { Absent, Empty, Red };

struct Row {
  const char* frame;
  RunFills fills;
};

constexpr Row kRows[] = {{"Absent", RunFills::Absent}, {"Empty", RunFills::Empty}, {"Red", RunFills::Red}};

class TextRunFillsProgram : public testing::ScratchTest {
 protected:
  // One white frame per row holding a black text of two lines, the second
  // line a run whose fills are the row's.
  void save() {
    doc::Document d("Runs");
    double y = 0;
    for (const Row& row : kRows) {
      const auto frame =
          doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), row.frame, 0, y, 200, 100);
      ASSERT_TRUE(frame.has_value());
      d.node_mut(*frame).value()->fills = std::vector<doc::Paint>{doc::solid_paint({1, 1, 1, 1})};
      const auto text =
          doc::insert_new_node(d, *frame, doc::NodeKind::of_type(doc::NodeType::Text), "Lines", 10, 0, 190, 100);
      ASSERT_TRUE(text.has_value());
      doc::Node& node = *d.node_mut(*text).value();
      node.fills = std::vector<doc::Paint>{doc::solid_paint({0, 0, 0, 1})};
      auto* data = node.as<doc::NodeKind::Text>();
      data->characters = "HHHH\nHHHH";
      data->style.font_size = 36;
      data->auto_resize = doc::TextAutoResize::None;
      doc::StyleRun run{5, 9, data->style};
      if (row.fills == RunFills::Empty) run.style.fills = std::vector<doc::Paint>{};
      if (row.fills == RunFills::Red) run.style.fills = std::vector<doc::Paint>{doc::solid_paint({1, 0, 0, 1})};
      data->runs.push_back(run);
      y += 150;
    }
    auto bytes = files::own_file_bytes(d);
    ASSERT_TRUE(bytes.has_value());
    std::ofstream(path("runs.sketvane"), std::ios::binary) << *bytes;
  }

  // The first line is always drawn in the layer's black; the second in the
  // row's fills. Lines of 36 px text lie about 44 px apart.
  void expect_row(const render::PixelBuffer& p, RunFills fills, const std::string& what) {
    const Ink first = ink_in(p, 0.0, 0.44);
    const Ink second = ink_in(p, 0.46, 1.0);
    EXPECT_GT(first.dark, 200) << what << ": the first line draws in the layer's fill";
    EXPECT_EQ(first.red, 0) << what;
    switch (fills) {
      case RunFills::Absent:
        EXPECT_GT(second.dark, 200) << what << ": a run without fills of its own takes the layer's";
        EXPECT_EQ(second.red, 0) << what;
        break;
      case RunFills::Empty:
        EXPECT_EQ(second.dark, 0) << what << ": a run with an empty fill list draws nothing";
        break;
      case RunFills::Red:
        EXPECT_GT(second.red, 200) << what << ": a run draws with its own fills";
        break;
    }
  }
};

TEST_F(TextRunFillsProgram, ARunDrawsItsOwnFillsEvenNoneAndOtherwiseTheLayers) {
  save();
  const auto png = run({"export", "runs.sketvane", "-o", "png"});
  ASSERT_EQ(png.status, 0) << png.err;
  for (const Row& row : kRows) {
    const auto picture = render::testing::read_png(path(std::string("png/") + row.frame + ".png"));
    ASSERT_TRUE(picture) << row.frame;
    expect_row(*picture, row.fills, std::string("PNG ") + row.frame);
  }

  if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed, so the PDF pages cannot be looked at";
  }
  const auto pdf = run({"export", "runs.sketvane", "-o", "pdf", "--format", "pdf"});
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  for (const Row& row : kRows) {
    const std::string page = path(std::string("page-") + row.frame);
    ASSERT_EQ(std::system(("pdftoppm -png -r 72 -singlefile '" + path(std::string("pdf/") + row.frame + ".pdf") +
                           "' '" + page + "' > /dev/null 2>&1")
                              .c_str()),
              0)
        << row.frame;
    const auto picture = render::testing::read_png(page + ".png");
    ASSERT_TRUE(picture) << row.frame;
    expect_row(*picture, row.fills, std::string("PDF ") + row.frame);
  }
}

}  // namespace
}  // namespace sketvane::cli
