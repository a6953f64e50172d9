// Fonts the export cannot embed: a face the writer refuses is outlined with
// one warning per attempt; a face that fails while the file is written
// makes the whole export run once more with outlined text.
#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>

#include "base/log.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/node.hpp"
#include "pdf/pdf_export.hpp"
#include "pdf/pdf_test_support.hpp"
#include "text/builtin_fonts.hpp"
#include "text/font_database.hpp"

namespace sketvane::pdf {
namespace {

using doc::NodeType;
using testing::count;
using testing::export_ok;
using testing::qpdf_accepts;

// Inter Regular with one table renamed away or one field changed, added to
// the process-wide font database under its own family name.
void add_variant(const std::string& family, const std::function<void(std::vector<std::uint8_t>&)>& patch) {
  const auto data = text::builtin_fonts().front().data;
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(data.begin(), data.end());
  patch(*bytes);
  auto face = text::FontFace::load(text::FontData::from_shared(bytes), 0, family, std::string("Regular"));
  ASSERT_TRUE(face) << family;
  text::with_font_database_mut([&](text::FontDatabase& db) { db.add_face(*face); });
}

std::size_t table_record(const std::vector<std::uint8_t>& f, std::string_view tag) {
  const std::size_t n = f[4] << 8 | f[5];
  for (std::size_t i = 0; i < n; ++i) {
    if (std::string_view(reinterpret_cast<const char*>(&f[12 + 16 * i]), 4) == tag) return 12 + 16 * i;
  }
  return 0;
}

std::size_t table_offset(const std::vector<std::uint8_t>& f, std::string_view tag) {
  const std::size_t r = table_record(f, tag);
  return std::size_t{f[r + 8]} << 24 | std::size_t{f[r + 9]} << 16 | std::size_t{f[r + 10]} << 8 | f[r + 11];
}

class PdfFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Its licence forbids embedding (OS/2 fsType 2).
    add_variant("PdfTest Restricted", [](auto& f) {
      const std::size_t os2 = table_offset(f, "OS/2");
      f[os2 + 8] = 0;
      f[os2 + 9] = 2;
    });
    // Without a font header it cannot be subset.
    add_variant("PdfTest Headless", [](auto& f) { std::copy_n("zzzz", 4, f.begin() + table_record(f, "head")); });
  }
  void SetUp() override {
    sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_);
    sink_->set_formatter(std::make_unique<spdlog::pattern_formatter>("%n: %v"));
    base::detail::init_logging_with_sink("warn", sink_);
  }
  void TearDown() override { base::init_logging(); }

  doc::NodeId add_text(doc::testing::TestDoc& t, const std::string& family, double y) {
    const auto id = t.add(NodeType::Text, t.page, 0, y, 300, 40);
    auto* text = t.edit(id).as<doc::NodeKind::Text>();
    text->characters = "Sample";
    text->style.font_family = family;
    text->style.font_size = 20;
    text->auto_resize = doc::TextAutoResize::Height;
    return id;
  }

  std::ostringstream log_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

TEST_F(PdfFonts, RefusedFaceIsOutlinedWithOneWarning) {
  doc::testing::TestDoc t;
  const auto a = add_text(t, "PdfTest Restricted", 0);
  const auto b = add_text(t, "PdfTest Restricted", 50);
  const auto bytes = export_ok(t.doc, {{a, b}});
  ASSERT_TRUE(qpdf_accepts(bytes));
  EXPECT_EQ(testing::text_of(bytes).find("/FontFile"), std::string::npos);
  EXPECT_EQ(log_.str(),
            "sketvane_pdf::text: PDF export: the font PdfTest Restricted Regular can't be embedded; its text is "
            "outlined\n");
  // Drawn as outlines all the same.
  EXPECT_GE(count(testing::qdf_text(bytes), "h\nf\n"), 2u);
}

TEST_F(PdfFonts, FailureWhileWritingRetriesWithOutlines) {
  doc::testing::TestDoc t;
  const auto a = add_text(t, "PdfTest Headless", 0);
  const auto b = add_text(t, "Inter", 50);
  const auto bytes = export_ok(t.doc, {{a, b}});
  ASSERT_TRUE(qpdf_accepts(bytes));
  const std::string text = testing::text_of(bytes);
  EXPECT_EQ(text.find("/FontFile"), std::string::npos);  // the second attempt embeds no font at all
  const std::string log = log_.str();
  EXPECT_EQ(count(log, "\n"), 1u) << log;
  EXPECT_TRUE(log.starts_with("sketvane_pdf: PDF export with embedded fonts failed (PDF writer: the font "))
      << log;
  EXPECT_TRUE(log.ends_with(" cannot be subset); retrying with outlined text\n")) << log;

  // A failure of the outlined attempt itself is what the caller would see:
  // asked for outlines from the start, nothing is retried and it succeeds.
  PdfExportOptions outlined;
  outlined.outline_text = true;
  log_.str("");
  EXPECT_TRUE(qpdf_accepts(export_ok(t.doc, {{a}}, outlined)));
  EXPECT_EQ(log_.str(), "");
}

}  // namespace
}  // namespace sketvane::pdf
