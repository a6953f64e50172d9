/*
 * Checks the envelope from both sides: what the header pass keeps or ignores, the exact text the
 * writer produces and its way back, and the size limit at its boundary. Expected errors are
 * compared as full strings, so a change of wording or of a reported position fails here.
 */
#include "format/envelope.hpp"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "doc/tree/document_json.hpp"

namespace sketvane::format {
namespace {

TEST(Envelope, HeaderKeepsVersionAndImageIndex) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> version;
    std::optional<ImageIndex> index;
  };
  // The cases pin down three rules: the last of two equal keys wins even when its type is wrong,
  // items without a string "hash" are skipped, and only top-level keys count. The largest 64-bit
  // version is kept whole, because narrowing happens later, when the too-new error is made.
  const Case cases[] = {
      {R"({"version":1,"imageIndex":[{"hash":"a","width":1},{"hash":"b"}]})", 1, ImageIndex{"a", "b"}},
      {R"({"imageIndex":5})", std::nullopt, std::nullopt},
      {R"({"imageIndex":[7,{},{"hash":3},null,{"width":1},{"hash":"z"}]})", std::nullopt, ImageIndex{"z"}},
      {R"({"imageIndex":[{"hash":"a"}],"imageIndex":{}})", std::nullopt, std::nullopt},
      {R"({"imageIndex":5,"imageIndex":[]})", std::nullopt, ImageIndex{}},
      {R"({"version":3,"version":"3"})", std::nullopt, std::nullopt},
      {R"({"version":18446744073709551615})", 18446744073709551615ull, std::nullopt},
      {R"({"version":-2,"other":[[[{"version":9}]]]})", std::nullopt, std::nullopt},
      {R"({"format":null,"version":0})", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto content = base::json::parse_content(c.text);
    ASSERT_TRUE(content.has_value()) << c.text;
    auto header = read_document_header(*content, c.text);
    ASSERT_TRUE(header.has_value()) << c.text << ": " << header.error().text();
    EXPECT_EQ(header->version, c.version) << c.text;
    // Compares optionals, so an index that is absent and one that is empty are told apart.
    EXPECT_EQ(header->image_index, c.index) << c.text;
  }
  struct Bad {
    std::string text;
    std::string error;
  };
  // The first two texts parse and are refused by the header pass; the last two already fail in the
  // parser.
  const Bad bad[] = {
      {"[]", "not a valid tallowbay UI file: invalid type: sequence, expected a tallowbay UI document object at line 1 "
             "column 2"},
      {"\"doc\"",
       "not a valid tallowbay UI file: invalid type: string \"doc\", expected a tallowbay UI document object at line "
       "1 column 5"},
      {"{} {}", "not a valid tallowbay UI file: trailing characters at line 1 column 4"},
      {"", "not a valid tallowbay UI file: EOF while parsing a value at line 1 column 0"},
  };
  // Through the reading of the whole text, whose one parse the envelope
  // pass shares.
  for (const Bad& b : bad) EXPECT_EQ(prepare_whole_document(b.text).error().text(), b.error) << b.text;
}

TEST(Envelope, TextLeadsWithTheEnvelopeThenTheDocumentFields) {
  doc::Document d;
  // Inserted as b, then a, so that the expected text shows the order comes from the hashes and not
  // from insertion.
  d.images.insert_or_assign("b", doc::ImageValue{3, 4, nullptr});
  d.images.insert_or_assign("a", doc::ImageValue{1, 2, nullptr});
  const std::string text = document_text(d).value();
  const std::string fields = doc::serialize_document(d).value();
  // substr(1) drops the opening brace of the bare fields, as the envelope has already opened the
  // object.
  EXPECT_EQ(text, R"({"format":"sketvane","version":1,"imageIndex":[{"hash":"a","width":1,"height":2},)"
                  R"({"hash":"b","width":3,"height":4}],)" +
                      fields.substr(1));
  auto prepared = prepare_document(text);
  ASSERT_TRUE(prepared.has_value());
  EXPECT_EQ(prepared->image_index, (ImageIndex{"a", "b"}));
  EXPECT_TRUE(prepared->warnings.empty());
  // The text names the images but carries none of them, so the store comes back empty and only the
  // index tells what is expected.
  EXPECT_TRUE(prepared->document.images.empty());
  EXPECT_EQ(doc::serialize_document(prepared->document).value(), fields);
}

// The writer holds its reader's limit before the entry begins: a text one
// byte past it is refused with the limit named and the archive has no such
// entry; at the limit it is written. The program's own document.json is
// held so to kArchiveDocumentLimit, which the reader holds too.
TEST(Envelope, WriterRefusesATextPastItsReadersLimit) {
  const doc::Document document("Plan");
  auto size = document_text_size(document);
  ASSERT_TRUE(size.has_value());
  ArchiveWriter refused;
  // One below the size is the largest limit that must still refuse the text.
  auto over = serialize_document(refused, "document.json", document, *size - 1);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().text(), fmt::format("document.json would be {} bytes, larger than {} bytes, the most a "
                                             "document file reads back",
                                             *size, *size - 1));
  EXPECT_FALSE(refused.has_entry("document.json"));
  EXPECT_EQ(refused.size(), 0u);

  ArchiveWriter written;
  // Starts at a value no text has, so that a size never filled in would show.
  std::uint64_t counted = 0;
  ASSERT_TRUE(serialize_document(written, "document.json", document, *size, &counted).has_value());
  EXPECT_EQ(counted, *size);
  EXPECT_TRUE(written.has_entry("document.json"));
}

}  // namespace
}  // namespace sketvane::format
