/*
 * Drives the shared picture code through a fake app that really writes a small file at the path it
 * is sent, so the checks cover both the calls made and the bytes returned. The fake records each
 * method with its parameters in `calls`, and the tests index that list by order, which is why it
 * is cleared or a new fake is made between cases. The last test covers the decoders, which need no
 * backend.
 */
#include "mcp/backend.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "mcp/mcp_test_support.hpp"

namespace sketvane::mcp {
namespace {

namespace fs = std::filesystem;
using json::Object;
using json::Value;
using testing::FakeBackend;

// Only the start of a PNG, 29 bytes: signature, header length and type, then big-endian width and
// height. The width bytes 0, 0, 1, 2 give 256 + 2 = 258, and the height is 3.
const Bytes kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                    0, 0, 0x01, 0x02, 0, 0, 0, 3, 8, 6, 0, 0, 0};

// An app that writes the picture where it is told and answers the
// inspection with `inspected`.
FakeBackend app_writing_pictures(std::string inspected = "{}") {
  return FakeBackend([inspected](std::string_view method, const Value& params) -> CallResult {
    if (method == "document.inspect") return *json::parse(inspected);
    const std::string path(params.find("path")->as_string());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the answer tells the server to read it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kPng.data()),
                                                static_cast<std::streamsize>(kPng.size()));
    return Value(Object{{"ok", Value(true)}});
  });
}

TEST(McpPictures, RenderSendsTheIdsOrFindsThePagesLayers) {
  FakeBackend app = app_writing_pictures(
      R"({"currentPage":5,"pages":[{"id":4,"children":[{"id":1}]},{"id":5,"children":[{"id":10},{"id":"12"},{"id":-1},7,{"id":11}]}]})");
  const doc::NodeId ids[] = {3, 1, 2};
  auto picture = app.render_layers(ids, 2);
  ASSERT_TRUE(picture.has_value()) << picture.error();
  EXPECT_EQ(*picture, kPng);
  ASSERT_EQ(app.calls.size(), 1u);
  EXPECT_EQ(app.calls[0].first, "ui.render");
  // The ids go out in the order given, not sorted.
  EXPECT_EQ(json::to_string(*app.calls[0].second.find("ids")), "[3,1,2]");
  EXPECT_EQ(json::to_string(*app.calls[0].second.find("scale")), "2.0");
  // The file was read and removed.
  EXPECT_FALSE(fs::exists(std::string(app.calls[0].second.find("path")->as_string())));

  app.calls.clear();
  // With no ids the layers have to be looked up first, hence two calls: the inspection, then the
  // render.
  ASSERT_TRUE(app.render_layers({}, std::numeric_limits<double>::infinity()).has_value());
  ASSERT_EQ(app.calls.size(), 2u);
  EXPECT_EQ(json::to_string(app.calls[0].second), R"({"depth":1})");
  // Page 5 is current, so page 4's layer 1 is absent. The text "12", the negative id and the bare
  // 7 are skipped.
  EXPECT_EQ(json::to_string(*app.calls[1].second.find("ids")), "[10,11]");
  EXPECT_TRUE(app.calls[1].second.find("scale")->is_null());

  // No page matches the current one: the first page's layers.
  FakeBackend other = app_writing_pictures(R"({"currentPage":"x","pages":[{"id":4,"children":[{"id":1}]}]})");
  ASSERT_TRUE(other.render_layers({}, -1).has_value());
  EXPECT_EQ(json::to_string(other.calls[1].second.find("ids")[0]), "[1]");
  EXPECT_EQ(json::to_string(*other.calls[1].second.find("scale")), "-1.0");

  FakeBackend empty = app_writing_pictures(R"({"currentPage":5,"pages":[{"id":5,"children":[]}]})");
  EXPECT_EQ(empty.render_layers({}, 1).error(), "the current page is empty: nothing to render");
  // The failure comes after the inspection alone; no render is requested.
  EXPECT_EQ(empty.calls.size(), 1u);
}

TEST(McpPictures, CapturesAndTheirFiles) {
  FakeBackend app = app_writing_pictures();
  ASSERT_TRUE(app.capture_window().has_value());
  ASSERT_TRUE(app.capture_window_by_id(2).has_value());
  ASSERT_EQ(app.calls.size(), 2u);
  // The plain capture sends nothing but its path, without a "window" key.
  EXPECT_EQ(app.calls[0].second.as_object().size(), 1u);
  EXPECT_EQ(app.calls[1].second.find("window")->as_u64(), 2u);
  const std::string name = fs::path(std::string(app.calls[1].second.find("path")->as_string())).filename();
  const std::string prefix = "sketvane-mcp-screenshot-" + std::to_string(::getpid()) + "-";
  // The nanoseconds between the process id and the extension differ on each run, so only both ends
  // are compared.
  EXPECT_TRUE(name.starts_with(prefix) && name.ends_with(".png")) << name;

  // A failing app: its message, and the server touches no file.
  FakeBackend refusing([](std::string_view, const Value&) -> CallResult { return std::unexpected("no window 9"); });
  EXPECT_EQ(refusing.capture_window_by_id(9).error(), "no window 9");

  // A link planted where the picture should be is not followed.
  auto folder = app.pictures().path();
  ASSERT_TRUE(folder.has_value());
  const fs::path link = *folder / "planted.png";
  fs::create_symlink("/etc/hostname", link);
  const auto read = read_picture_file(link.string());
  ASSERT_FALSE(read.has_value());
  EXPECT_TRUE(read.error().starts_with(link.string() + ": ")) << read.error();
  EXPECT_EQ(read_picture_file("/nonexistent/x.png").error(), "/nonexistent/x.png: No such file or directory");

  // The folder goes with its backend.
  fs::path gone_folder;
  {
    FakeBackend gone = app_writing_pictures();
    ASSERT_TRUE(gone.capture_window().has_value());
    // Copied out while the backend lives, because the folder can only be asked for through it.
    gone_folder = *gone.pictures().path();
    EXPECT_TRUE(fs::exists(gone_folder));
  }
  EXPECT_FALSE(fs::exists(gone_folder));
}

TEST(McpPictures, ExportDataAndPngSize) {
  const auto decoded = [](std::string_view answer) {
    auto bytes = decode_export_data(*json::parse(answer));
    return bytes ? std::string(bytes->begin(), bytes->end()) : "error: " + bytes.error();
  };
  EXPECT_EQ(decoded(R"({"data":"aGk="})"), "hi");
  EXPECT_EQ(decoded(R"({"data":" data:image/png;base64,aGk= "})"), "hi");
  EXPECT_EQ(decoded(R"({"data":5})"), "error: the export returned no data");
  EXPECT_EQ(decoded(R"([1])"), "error: the export returned no data");
  // Three characters without the closing "=" are refused. Only the server's prefix is compared, as
  // the decoder words the rest.
  EXPECT_TRUE(decoded(R"({"data":"aGk"})").starts_with("error: bad base64 from the app: "));
  EXPECT_EQ(png_size(kPng), (std::pair<std::uint32_t, std::uint32_t>{258, 3}));
  // The height ends at the 24th byte, so 23 bytes are one too few and give 0 and 0.
  EXPECT_EQ(png_size(Bytes(kPng.begin(), kPng.begin() + 23)), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}

}  // namespace
}  // namespace sketvane::mcp
