// Images through the real program: every way an image enters a document
// leaves a document that saves and reopens with all its images, and document
// JSON keeps its images (beside it) through a round trip.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "cli_test_program.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/values/image_key.hpp"
#include "format/container.hpp"
#include "render/encode/image_encode.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A PNG of one colour.
Bytes png(std::uint32_t width, std::uint32_t height, std::uint8_t red) {
  auto buffer = render::PixelBuffer::make(width, height);
  EXPECT_TRUE(buffer.has_value());
  if (!buffer) return {};
  for (std::size_t i = 0; i < buffer->pixels.size(); i += 4) {
    buffer->pixels[i] = red;
    buffer->pixels[i + 3] = 255;
  }
  auto bytes = render::encode_png(*buffer);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(Bytes{});
}

std::string data_url(const Bytes& bytes) { return "data:image/png;base64," + base::base64_encode(bytes); }

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Each key with its bytes and pixel size.
std::map<std::string, std::tuple<Bytes, std::uint32_t, std::uint32_t>> contents(const doc::Document& d) {
  std::map<std::string, std::tuple<Bytes, std::uint32_t, std::uint32_t>> out;
  for (const auto& [key, image] : d.images)
    out.emplace(key, std::tuple(image.bytes ? *image.bytes : Bytes{}, image.width, image.height));
  return out;
}

class ImagesProgram : public testing::ScratchTest {
 protected:
  void write(std::string_view name, std::string_view bytes) { std::ofstream(path(name), std::ios::binary) << bytes; }

  // The file as the program's own reader opens it, with no warnings.
  format::OpenedFile reopen(std::string_view name) {
    const std::string text = testing::read_file(path(name));
    auto opened = format::read_document_file(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_TRUE(opened.has_value()) << name << ": " << (opened ? "" : opened.error().text());
    if (!opened) return format::OpenedFile{doc::Document("unreadable"), {}, {}, {}};
    EXPECT_EQ(opened->warnings, std::vector<std::string>{}) << name;
    return std::move(*opened);
  }

  // Document JSON written by the program from a file with one image, which
  // goes into the "images" folder beside it; the image's key, or empty.
  std::string write_json_with_one_image(std::string_view name) {
    doc::Document design("One image");
    const Bytes photo = png(3, 2, 10);
    const std::string key = doc::image_key(photo).value();
    design.images.insert_or_assign(key, doc::ImageValue{3, 2, std::make_shared<const std::vector<std::uint8_t>>(photo)});
    write("a.sketvane", text_of(format::write_document_file(design, std::nullopt, {}, {}).value()));
    if (run({"convert", "a.sketvane", std::string(name)}).status != 0) return {};
    return key;
  }

  // Every image the layers and styles paint with is in the store, under its
  // bytes' own key.
  static void expect_every_image_kept(const doc::Document& d, std::size_t count) {
    EXPECT_EQ(d.images.size(), count);
    for (const std::string& ref : d.image_refs()) EXPECT_TRUE(d.images.contains(ref)) << ref;
    for (const auto& [key, image] : d.images) {
      ASSERT_TRUE(image.bytes);
      EXPECT_EQ(key, doc::image_key(*image.bytes).value());
    }
  }
};

TEST_F(ImagesProgram, EveryImporterMakesADocumentThatSavesAndReopens) {
  const Bytes photo = png(8, 6, 200);
  const Bytes tile = png(40, 40, 90);
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
      "<pattern id='dots' width='10' height='10' patternUnits='userSpaceOnUse'>"
      "<circle cx='5' cy='5' r='3' fill='red'/></pattern>"
      "<pattern id='pic' width='40' height='40' patternUnits='userSpaceOnUse'>"
      "<image width='40' height='40' href='" + data_url(tile) + "'/></pattern>"
      "<image x='0' y='0' width='8' height='6' href='" + data_url(photo) + "'/>"
      "<rect x='0' y='50' width='40' height='40' fill='url(#pic)'/>"
      "<rect x='50' y='50' width='20' height='20' fill='url(#dots)'/></svg>";
  write("img.svg", svg);

  // An SVG with an embedded image, an image pattern and a drawn pattern
  // (rendered into a tile).
  auto converted = run({"convert", "img.svg", "img.sketvane"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  const format::OpenedFile from_svg = reopen("img.sketvane");
  expect_every_image_kept(from_svg.document, 3);
  EXPECT_TRUE(from_svg.document.images.contains(doc::image_key(photo).value()));
  EXPECT_TRUE(from_svg.document.images.contains(doc::image_key(tile).value()));
  EXPECT_EQ(*from_svg.document.images.at(doc::image_key(photo).value()).bytes, photo);

  // An image file opened as a document.
  write("logo.png", text_of(photo));
  ASSERT_EQ(run({"convert", "logo.png", "logo.sketvane"}).status, 0);
  expect_every_image_kept(reopen("logo.sketvane").document, 1);

  // Placed and pasted images, and a pasted SVG, as the editor sends them.
  write("paste.jsonl",
        "{\"command\":\"image.place\",\"params\":{\"data\":\"" + base::base64_encode(tile) + "\",\"x\":0,\"y\":0}}\n"
        "{\"command\":\"file.import\",\"params\":{\"data\":\"" + base::base64_encode(photo) +
            "\",\"name\":\"Pasted image.png\",\"x\":100,\"y\":0}}\n"
        "{\"command\":\"file.import\",\"params\":{\"data\":\"" +
            base::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size())) +
            "\",\"name\":\"Pasted SVG.svg\",\"x\":0,\"y\":200,\"center\":true}}\n");
  auto pasted = run({"run", "paste.jsonl", "--out", "pasted.sketvane"});
  ASSERT_EQ(pasted.status, 0) << pasted.out << pasted.err;
  const format::OpenedFile from_paste = reopen("pasted.sketvane");
  expect_every_image_kept(from_paste.document, 3);

  // What was saved opens and saves again.
  ASSERT_EQ(run({"convert", "pasted.sketvane", "again.sketvane"}).status, 0);
  EXPECT_EQ(contents(reopen("again.sketvane").document), contents(from_paste.document));
}

// A design with images (in layers and in paint styles), variables and
// styles goes to document JSON and back with all of them.
TEST_F(ImagesProgram, DocumentJsonRoundTripKeepsImagesVariablesAndStyles) {
  doc::Document design = doc::generate_document({.seed = 7, .layers = 60});
  const Bytes photo = png(3, 2, 10);
  design.images.insert_or_assign(doc::image_key(photo).value(), doc::ImageValue{3, 2, std::make_shared<const std::vector<std::uint8_t>>(photo)});
  ASSERT_GE(design.images.size(), 2u);
  ASSERT_FALSE(design.styles.empty());
  ASSERT_FALSE(design.variables.variables.items().empty());
  auto archive = format::write_document_file(design, std::nullopt, {}, {});
  ASSERT_TRUE(archive.has_value()) << archive.error().text();
  write("a.sketvane", text_of(*archive));
  const format::OpenedFile original = reopen("a.sketvane");

  for (const auto& [from, to] : {std::pair{"a.sketvane", "out/b.json"}, std::pair{"out/b.json", "c.sketvane"}}) {
    auto ran = run({"convert", from, to});
    ASSERT_EQ(ran.status, 0) << from << " -> " << to << ": " << ran.err;
    EXPECT_EQ(ran.err, "");
  }
  // The images sit beside the JSON, one file per key.
  for (const auto& [key, image] : original.document.images)
    EXPECT_EQ(testing::read_file(path("out/images/" + key)), text_of(*image.bytes)) << key;

  const format::OpenedFile back = reopen("c.sketvane");
  EXPECT_EQ(contents(back.document), contents(original.document));
  EXPECT_EQ(back.document.variables, original.document.variables);
  EXPECT_EQ(back.document.styles, original.document.styles);
  auto info = run({"info", "c.sketvane"});
  EXPECT_NE(info.out.find(fmt::format("{} images)", original.document.images.size())), std::string::npos)
      << info.out;

  // Writing the JSON again over the same folder keeps what is there.
  ASSERT_EQ(run({"convert", "c.sketvane", "out/b.json"}).status, 0);
  ASSERT_EQ(run({"convert", "out/b.json", "d.sketvane"}).status, 0);
  EXPECT_EQ(contents(reopen("d.sketvane").document), contents(original.document));
}

// Images that are not beside the JSON any more are named, not dropped
// without a word.
TEST_F(ImagesProgram, JsonWhoseImagesAreMissingSaysSo) {
  const std::string key = write_json_with_one_image("b.json");
  ASSERT_FALSE(key.empty());
  ASSERT_TRUE(fs::remove(path("images/" + key)));

  auto info = run({"info", "b.json"});
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.err, "note: image " + key +
                          " is used by the file but its data is missing: it is left out, and saving this file "
                          "again drops it\n");
}

// Document text on its own lists its images in "imageIndex" without
// holding them: it opens quietly, unless an "images" folder beside a ".json"
// file (where a round trip keeps them) lacks one. A ".sketvane" file holds
// its own images and never reads a folder beside it.
TEST_F(ImagesProgram, DocumentTextAloneOpensWithoutImageNotes) {
  const std::string key = write_json_with_one_image("text.json");
  ASSERT_FALSE(key.empty());
  ASSERT_TRUE(fs::exists(path("images/" + key)));
  const std::string text = testing::read_file(path("text.json"));
  ASSERT_NE(text.find("imageIndex"), std::string::npos);
  fs::create_directories(path("bare"));
  fs::create_directories(path("empty/images"));
  write("bare/text.json", text);
  write("bare/text.sketvane", text);
  write("empty/text.sketvane", text);
  write("with.sketvane", text);  // beside the folder that holds the image

  struct Case {
    std::string file;
    std::size_t images;
  };
  for (const Case& c : {Case{"bare/text.json", 0}, Case{"bare/text.sketvane", 0}, Case{"empty/text.sketvane", 0},
                        Case{"with.sketvane", 0}, Case{"text.json", 1}}) {
    auto info = run({"info", c.file});
    EXPECT_EQ(info.status, 0) << c.file;
    EXPECT_EQ(info.err, "") << c.file;
    EXPECT_NE(info.out.find(fmt::format(", {} images)", c.images)), std::string::npos) << c.file << ": " << info.out;
  }
}

// A file holds at most doc::kMaxImages images, and the limit is met where
// an image is placed: placing one more is refused with the count, and the
// file stays one that saves and opens again. It used to take the image and
// then refuse every save ("an archive holds at most 65535 entries").
TEST_F(ImagesProgram, PlacingAnImageIntoAFullFileIsRefused) {
  doc::Document design("Full");
  for (std::size_t i = 0; i < doc::kMaxImages; ++i) {
    const std::string text = fmt::format("picture {}", i);
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
    std::string key = doc::image_key(*bytes).value();
    design.images.insert_or_assign(std::move(key), doc::ImageValue{1, 1, std::move(bytes)});
  }
  auto archive = format::write_document_file(design, std::nullopt, {}, {});
  ASSERT_TRUE(archive.has_value()) << archive.error().text();
  write("full.sketvane", text_of(*archive));
  // One more is past what a file holds.
  design.images.insert_or_assign(doc::image_key(png(1, 1, 1)).value(),
                                 doc::ImageValue{1, 1, std::make_shared<const std::vector<std::uint8_t>>(png(1, 1, 1))});
  auto over = format::write_document_file(design, std::nullopt, {}, {});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().text(), doc::too_many_images_text());

  write("place.jsonl", "{\"command\":\"image.place\",\"params\":{\"data\":\"" + base::base64_encode(png(4, 4, 9)) +
                           "\",\"x\":0,\"y\":0}}\n");
  auto placed = run({"run", "place.jsonl", "--in", "full.sketvane", "--out", "after.sketvane"});
  EXPECT_EQ(placed.status, 1) << placed.out << placed.err;
  EXPECT_NE(placed.out.find("invalid parameters for `image.place`: a file holds at most 65000 images"),
            std::string::npos)
      << placed.out << placed.err;
}

}  // namespace
}  // namespace sketvane::cli
