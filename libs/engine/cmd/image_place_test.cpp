/*
 * Runs the image placement handler through the command dispatcher, calls its two byte readers
 * directly, and exercises the image store used without a command. Pictures are made in memory,
 * turned into base64 or written to a scratch folder, and passed as arguments; the answer, the
 * document, the selection and the undo count are then compared. Command cases start on a new copy
 * of the structure fixture, which is why a placed layer can be expected at id 13. Where a message
 * comes from a lower layer, the expected text is asked of that layer instead of being copied here.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/json/reader.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/image_place_p.hpp"
#include "engine/cmd/stored_image.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "format/container.hpp"
#include "format/image_store.hpp"
#include "render/image/image_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace rt = render::testing;
using base::json::Object;
using base::json::Value;

// The parse result is dereferenced unchecked, so `text` must be valid JSON; callers here pass
// literals.
Value json_of(std::string_view text) { return *base::json::parse(text); }

// A PNG that is only its header: the image store reads no more than that
// for the pixel size, so a 4000 x 3000 picture costs a few bytes.
rt::Bytes header_png(std::uint32_t w, std::uint32_t h) {
  // The eight signature bytes that open every PNG; without them the bytes would not be recognised
  // as one.
  rt::Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // IHDR begins with width and height as big-endian 32-bit numbers, which are the fields the size
  // is read from.
  rt::Bytes ihdr = rt::be32_values({w, h});
  // Bit depth 8 and colour type 6 (RGBA), then zero for compression, filter and interlace. With
  // the two sizes this makes the 13 bytes that an IHDR chunk must have.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  // No IDAT chunk stands between the two, so there are no pixels to decode: the result can be
  // hashed and measured but not drawn.
  for (const auto& c : {rt::png_chunk("IHDR", ihdr), rt::png_chunk("IEND", {})}) out.insert(out.end(), c.begin(), c.end());
  return out;
}

std::string b64(const rt::Bytes& bytes) { return base::base64_encode(bytes); }
// Also dereferenced unchecked, so it is meant for bytes that do get a hash, such as the pictures
// made in these tests.
std::string hash_of(const rt::Bytes& bytes) { return *format::image_hash(bytes); }

// Needs an open tab, an existing node and at least one fill. std::get throws if the first fill is
// not an image, which fails the test. The reference points into the tab's document, so read it
// before running another command.
const doc::ImagePaint& paint_of(const Engine& e, NodeId id) {
  return std::get<doc::ImagePaint>(e.active_tab()->document->node(id)->fills[0].kind);
}

// A scratch folder removed with the test.
struct TempDir {
  // The process id keeps test processes running side by side apart, and the test name keeps tests
  // of one process apart. GoogleTest has no current test outside a running one, so a TempDir must
  // be created inside a test body.
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("sketvane-image-place-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempDir() { std::filesystem::create_directories(path); }
  // remove_all deletes a symbolic link itself and not its target, so the link and the pipe made in
  // these tests go away with the folder.
  ~TempDir() { std::filesystem::remove_all(path); }
  // The stream is a temporary, so it is flushed and closed at the end of its statement. The caller
  // can link to, resize or read the file as soon as it has the path.
  std::string write(const std::string& name, const rt::Bytes& bytes) const {
    std::ofstream(path / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    return (path / name).string();
  }
};

testing::CommandCase place(std::string where, Value args) {
  return {.where = std::move(where), .id = "image.place", .args = std::move(args)};
}

// Puts `data` beside whatever else a case wants to pass, so a case spells out only the arguments
// it is about.
Value data_args(std::string data, Object more = {}) {
  more.insert("data", Value(std::move(data)));
  return Value(std::move(more));
}

// The full answer expected for a picture without a colour profile, hence the null `imageProfile`.
// The default id is the first one free in the fixture.
Value placed(std::string_view hash, double w, double h, NodeId id = 13) {
  return Value(Object{{"height", testing::table_detail::number(h)},
                      {"id", Value(id)},
                      {"image", Value(hash)},
                      {"imageProfile", Value()},
                      {"width", testing::table_detail::number(w)}});
}

// Sizes, data forms and parents through the dispatcher on the structure
// fixture (page 1: frame 2, its group 4 at (40, 40), rectangle 7; new ids
// from 13).
TEST(ImagePlaceCommand, Table) {
  // The longer side, 4000, is above 1000, so the natural size is scaled by 1000 / 4000: 1000 x
  // 750.
  const rt::Bytes big = header_png(4000, 3000);
  const std::string big_hash = hash_of(big);
  // Both sides are below 1000, so this one keeps its 200 x 100 and shows that small pictures are
  // not enlarged.
  const rt::Bytes jpeg = rt::encode_jpeg(200, 100, rt::fill_rgba(200, 100, 200, 40, 40, 255));
  const std::string jpeg_hash = hash_of(jpeg);
  // Position 8 is inside the text, so trimming can't remove the line break, and it falls between
  // two groups of four characters. Even there the decoder has to refuse it.
  const std::string broken = b64(big).insert(8, "\n");
  const std::string not_image = b64(rt::Bytes{'h', 'e', 'l', 'l', 'o'});
  doc::Document scratch("Doc");
  // The store's own refusal for the same five bytes. The case below then checks that the command
  // passes this reason on behind its own prefix.
  const std::string refused = format::add_image(scratch, {'h', 'e', 'l', 'l', 'o'}).error().text();

  // Takes a copy of the case, lets each field function change it from left to right, and returns
  // it. A case can thus be written as one expression inside the list.
  auto with = [](testing::CommandCase c, auto&&... fields) {
    (fields(c), ...);
    return c;
  };
  // The returned function keeps its own copy of the value, because the parameter is gone by the
  // time `with` calls it. The helpers below do the same.
  auto result = [](Value v) { return [v](testing::CommandCase& c) { c.result = v; }; };
  auto error = [](std::string e) { return [e](testing::CommandCase& c) { c.error = e; }; };
  // Checks are appended, so a case may have many; `result`, `error` and `holds` assign, so the
  // last one given would win.
  auto check = [](std::string path, Value v) {
    return [path, v](testing::CommandCase& c) { c.checks.emplace_back(path, v); };
  };
  auto holds = [](std::function<void(const Engine&)> f) { return [f](testing::CommandCase& c) { c.predicate = f; }; };

  // Sizes follow from the 4000 x 3000 picture. A width of 500 gives a height of 500 x 3000 / 4000
  // = 375, but a height of 300 alone leaves the width at 1000, so the proportions are not kept.
  // "300px" reads as 300, while "wide" reads as no width and falls back to 1000 x 750. In the
  // group case the layer keeps x = 10 and its world position is 40 + 10 = 50.
  const std::vector<testing::CommandCase> cases = {
      // The longer side shrinks to 1000; the layer is a rectangle named
      // Image with one image fill, appended to the page and selected.
      with(place("4000x3000", data_args(b64(big))), result(placed(big_hash, 1000, 750)),
           check("nodes.13.type", "rectangle"), check("nodes.13.name", "Image"), check("nodes.13.fills", json_of(R"(["image"])")),
           check("nodes.13.parent", Value(1)), check("nodes.13.x", Value(0)), check("nodes.13.y", Value(0)),
           check("nodes.1.children", json_of("[2, 7, 8, 9, 10, 13]")), check("selection", json_of("[13]")),
           check("undo", Value(1)),
           holds([](const Engine& e) {
             const doc::ImagePaint& p = paint_of(e, 13);
             // No mode was passed, so this is the default; "stretch" further down also ends up as
             // Fill.
             EXPECT_EQ(p.scale_mode, doc::ScaleMode::Fill);
             EXPECT_EQ(p.scale, 1);
             EXPECT_EQ(p.rotation, 0);
             // paint_of looks only at the first fill, so the count has to be checked separately.
             EXPECT_EQ(e.active_tab()->document->node(13)->fills.size(), 1u);
           })),
      with(place("width 500", data_args(b64(big), {{"width", Value(500)}})), result(placed(big_hash, 500, 375))),
      with(place("height 300", data_args(b64(big), {{"height", Value("300px")}})), result(placed(big_hash, 1000, 300))),
      with(place("width not a number", data_args(b64(big), {{"width", Value("wide")}})),
           result(placed(big_hash, 1000, 750))),
      // Never enlarged; position, name and mode word in any case.
      with(place("jpeg", data_args(b64(jpeg), {{"x", Value(10)}, {"y", Value("20")}, {"name", Value("Photo")},
                                                 {"mode", Value("FIT")}})),
           result(placed(jpeg_hash, 200, 100)), check("nodes.13.name", "Photo"), check("nodes.13.x", Value(10)),
           check("nodes.13.y", Value(20)),
           holds([](const Engine& e) { EXPECT_EQ(paint_of(e, 13).scale_mode, doc::ScaleMode::Fit); })),
      with(place("mode tile", data_args(b64(jpeg), {{"mode", Value("tile")}})), result(placed(jpeg_hash, 200, 100)),
           holds([](const Engine& e) { EXPECT_EQ(paint_of(e, 13).scale_mode, doc::ScaleMode::Tile); })),
      with(place("mode stretch", data_args(b64(jpeg), {{"mode", Value("stretch")}})),
           result(placed(jpeg_hash, 200, 100)),
           holds([](const Engine& e) { EXPECT_EQ(paint_of(e, 13).scale_mode, doc::ScaleMode::Fill); })),
      // A data URL, and blanks around the text, give the same image.
      with(place("data url", data_args("data:image/png;base64," + b64(big))), result(placed(big_hash, 1000, 750))),
      with(place("blanks around", data_args(" \n" + b64(big) + "\r\n ")), result(placed(big_hash, 1000, 750))),
      with(place("line break inside", data_args(broken)),
           error("invalid parameters for `image.place`: `data`: " + base::base64_decode(broken).error())),
      with(place("not an image", data_args(not_image)), error("invalid parameters for `image.place`: " + refused)),
      // data wins; the path is not looked at.
      with(place("data and path", data_args(b64(jpeg), {{"path", Value("/no/such/file.png")}})),
           result(placed(jpeg_hash, 200, 100))),
      with(place("neither", Value(Object{{"x", Value(1)}})),
           error("invalid parameters for `image.place`: pass `data` (base64) or `path`")),
      // Parents: one that can't hold children, one that doesn't exist, a
      // text that is no id (the page), and a group whose coordinates count.
      with(place("parent rectangle", data_args(b64(jpeg), {{"parent", Value(7)}})), error("7 can't contain children")),
      with(place("parent missing", data_args(b64(jpeg), {{"parent", Value(99)}})), error("no such node 99")),
      with(place("parent text", data_args(b64(jpeg), {{"parent", Value("abc")}})), result(placed(jpeg_hash, 200, 100)),
           check("nodes.13.parent", Value(1))),
      with(place("parent group", data_args(b64(jpeg), {{"parent", Value("4")}, {"x", Value(10)}})),
           result(placed(jpeg_hash, 200, 100)), check("nodes.13.parent", Value(4)), check("nodes.13.x", Value(10)),
           holds([](const Engine& e) { EXPECT_EQ(doc::world_bounds(*e.active_tab()->document, 13)->x0, 50); })),
      // 3000 x 1e308 / 4000 overflows: refused rather than an endless layer.
      with(place("height overflows", data_args(b64(big), {{"width", Value("1e308")}})),
           error("invalid parameters for `image.place`: the layer's size would not be a finite number")),
      // Always selected.
      with(place("select false", data_args(b64(jpeg), {{"select", Value(false)}})), result(placed(jpeg_hash, 200, 100)),
           check("selection", json_of("[13]"))),
  };
  // A new engine per case keeps the next id at 13 and the undo count at 1, whatever ran before.
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

TEST(ImagePlaceCommand, SameBytesTwiceShareOneImage) {
  // One engine takes both placements here, so the second layer gets id 14.
  Engine e = testing::structure_engine();
  const rt::Bytes webp = rt::encode_webp(30, 20, rt::fill_rgba(30, 20, 0, 0, 255, 255));
  const Value args = data_args(b64(webp));
  auto a = execute_command(e, "image.place", args);
  auto b = execute_command(e, "image.place", args);
  // ASSERT and not EXPECT, since the lines below dereference both answers and would have nothing
  // to read after a failure.
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a->find("id"), *b->find("id"));
  EXPECT_EQ(*a->find("image"), *b->find("image"));
  EXPECT_EQ(paint_of(e, 13).image, paint_of(e, 14).image);
  // Two layers but one stored picture: equal bytes give an equal key, and the document keeps one
  // entry for it.
  EXPECT_EQ(e.active_tab()->document->images.size(), 1u);
}

// An embedded colour profile is named in the result.
TEST(ImagePlaceCommand, ReportsEmbeddedProfile) {
  Engine e = testing::structure_engine();
  const rt::Bytes icc = rt::make_icc(rt::TestProfile::DisplayP3, "Test P3");
  const rt::Bytes webp = rt::encode_webp(4, 4, rt::fill_rgba(4, 4, 0, 0, 255, 255), icc);
  auto r = execute_command(e, "image.place", data_args(b64(webp)));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // Only the kind is checked: a string where pictures without a profile answer null. The wording
  // of the name is left open.
  EXPECT_TRUE(r->find("imageProfile")->is_string());
}

// "file.placeImage" shares the handler, and its errors name "image.place".
TEST(ImagePlaceCommand, FilePlaceImageSharesTheHandler) {
  testing::CommandCase ok{.where = "file.placeImage", .id = "file.placeImage", .args = data_args(b64(header_png(8, 4)))};
  ok.result = placed(hash_of(header_png(8, 4)), 8, 4);
  ok.checks = {{"selection", json_of("[13]")}, {"undo", Value(1)}};
  testing::run_command_case(ok, testing::structure_engine());
  testing::CommandCase neither{.where = "file.placeImage neither", .id = "file.placeImage", .args = Value(Object{})};
  neither.error = "invalid parameters for `image.place`: pass `data` (base64) or `path`";
  testing::run_command_case(neither, testing::structure_engine());
}

// The picture is a valid one, so the missing document is the reason left for the refusal.
TEST(ImagePlaceCommand, NeedsAnOpenDocument) {
  Engine e;
  auto r = execute_command(e, "image.place", data_args(b64(header_png(2, 2))));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), CommandError::no_open_document().to_string());
}

// Files: a regular file is read whole; anything else, and anything larger
// than one image may be, is refused before it is read.
TEST(ImagePlaceCommand, ReadsOnlyRegularFilesWithinTheCap) {
  TempDir dir;
  const rt::Bytes png = rt::encode_png(3, 2, rt::fill_rgba(3, 2, 1, 2, 3, 255));
  const std::string good = dir.write("a.png", png);
  const std::string link = (dir.path / "link.png").string();
  // The link points at the file that is accepted under its own path, so its refusal can only come
  // from its being a link.
  ASSERT_EQ(::symlink(good.c_str(), link.c_str()), 0);
  const std::string fifo = (dir.path / "pipe").string();
  // Opening a pipe for reading normally waits for a writer, and none exists here. A reader that
  // opened it the plain way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = dir.write("huge.png", png);
  // One byte over the limit, the smallest size to be refused. The file still begins with a valid
  // PNG, so nothing but its size can be the reason.
  std::filesystem::resize_file(huge, format::kImageLimit + 1);  // sparse: no disk used
  const std::string missing = (dir.path / "none.png").string();
  const std::string cap = fmt::format("the image is larger than {} bytes, the most one image may have",
                                      format::kImageLimit);

  testing::CommandCase ok = place("regular file", Value(Object{{"path", Value(good)}}));
  ok.result = placed(hash_of(png), 3, 2);
  testing::run_command_case(ok, testing::structure_engine());

  // Each path is paired with its full message. ELOOP is what the system reports when told not to
  // follow a link and the path is one.
  const std::pair<std::string, std::string> refused[] = {
      {link, link + ": " + std::strerror(ELOOP)},
      {fifo, fifo + ": not a regular file"},
      {dir.path.string(), dir.path.string() + ": not a regular file"},
      {huge, huge + ": " + cap},
      {missing, missing + ": " + std::strerror(ENOENT)},
  };
  for (const auto& [path, message] : refused) {
    testing::CommandCase c = place(path, Value(Object{{"path", Value(path)}}));
    c.error = CommandError::failed(message).to_string();
    testing::run_command_case(c, testing::structure_engine());
  }
}

// The same cap for base64, judged from the text's length before decoding.
TEST(ImagePlaceCommand, CapsBase64Data) {
  // Twelve bytes become 16 characters without padding, so the limit of 12 is met exactly and must
  // still pass.
  const std::string twelve = b64(rt::Bytes(12, 7));
  EXPECT_TRUE(image_place_detail::data_bytes(twelve, 12).has_value());
  // Eleven bytes also take 16 characters. Counting 16 / 4 x 3 = 12 without subtracting the padding
  // would wrongly refuse them at a limit of 11.
  const std::string eleven = b64(rt::Bytes(11, 7));  // one "=" of padding
  EXPECT_TRUE(image_place_detail::data_bytes(eleven, 11).has_value());
  // The same two texts with the limit one byte lower, so the boundary is tested from both sides.
  for (const auto& [text, limit] : {std::pair{twelve, 11}, std::pair{eleven, 10}}) {
    auto r = image_place_detail::data_bytes(text, limit);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(),
              fmt::format("invalid parameters for `image.place`: `data`: the image is larger than {} bytes, the "
                          "most one image may have",
                          limit));
  }
  // The file reader keeps to a cap below the real one as well.
  TempDir dir;
  const std::string path = dir.write("f", rt::Bytes(20, 1));
  // The limit is inclusive: 20 bytes pass at 20 and are refused at 19.
  EXPECT_TRUE(image_place_detail::file_bytes(path, 20).has_value());
  EXPECT_FALSE(image_place_detail::file_bytes(path, 19).has_value());
}

// The colour picker's image store keeps the bytes once under their key and
// adds no layer; a file that is no image, none at all, a tab in a version
// preview or no open document leave everything as it was. It is no command:
// the registry has no entry for it.
TEST(StoredImage, StoresBytesOnceAndNothingElse) {
  TempDir dir;
  const rt::Bytes png = rt::encode_png(3, 2, rt::fill_rgba(3, 2, 1, 2, 3, 255));
  const std::string good = dir.write("a.png", png);
  // The name ends in .png but the content is plain text, so the refusal has to come from the
  // bytes.
  const std::string text = dir.write("notes.png", rt::Bytes{'h', 'e', 'l', 'l', 'o'});
  doc::Document scratch("Doc");
  const std::string refused = format::add_image(scratch, {'h', 'e', 'l', 'l', 'o'}).error().text();
  const std::string missing = (dir.path / "none.png").string();

  Engine e = testing::structure_engine();
  // Taken before any call; it serves to show that refusals change nothing and, at the end, that no
  // node was added.
  const DocHandle before = e.active_tab()->document;
  const struct {
    std::string where, path, error;
  } refusals[] = {
      {"no image", text, CommandError::failed(refused).to_string()},
      {"missing", missing, CommandError::failed(missing + ": " + std::strerror(ENOENT)).to_string()},
      {"a folder", dir.path.string(),
       CommandError::failed(dir.path.string() + ": not a regular file").to_string()},
  };
  // All refusals run on one engine, so the handle must still match after the last of them.
  for (const auto& c : refusals) {
    auto r = store_image_file(e, c.path);
    ASSERT_FALSE(r.has_value()) << c.where;
    EXPECT_EQ(r.error().to_string(), c.error) << c.where;
    EXPECT_TRUE(e.active_tab()->document.same_record(before)) << c.where;
  }

  auto stored = store_image_file(e, good);
  ASSERT_TRUE(stored.has_value()) << stored.error().to_string();
  EXPECT_EQ(stored->image, hash_of(png));
  EXPECT_EQ(stored->width, 3u);
  EXPECT_EQ(stored->height, 2u);
  // The same picture again, this time as bytes instead of a path; both ways must lead to the same
  // key.
  auto again = store_image_bytes(e, png);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->image, stored->image);
  const doc::Document& d = *e.active_tab()->document;
  EXPECT_EQ(d.images.size(), 1u) << "the same picture is stored once";
  EXPECT_EQ(d.nodes().size(), before->nodes().size()) << "no layer";
  EXPECT_EQ(find_command("image.add"), nullptr);

  // A version preview shows an old document: nothing is stored into it.
  Engine previewing = testing::structure_engine();
  OpenDoc* tab = previewing.active_tab();
  // The preview is given the tab's own document, so the preview state alone is what makes the
  // store refuse.
  enter_version_preview(*tab, "v1", "Version 1", 100, tab->document);
  auto in_preview = store_image_bytes(previewing, png);
  ASSERT_FALSE(in_preview.has_value());
  EXPECT_EQ(in_preview.error().to_string(),
            CommandError::not_available("Add image", std::string(kVersionPreviewReason)).to_string());
  // The fixture starts without images, so an empty list means that nothing was stored.
  EXPECT_TRUE(previewing.active_tab()->document->images.empty());

  Engine empty;
  EXPECT_EQ(store_image_bytes(empty, png).error().to_string(), CommandError::no_open_document().to_string());
}

}  // namespace
}  // namespace sketvane::engine
