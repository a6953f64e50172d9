// Pictures through the desktop's clipboard in the real editor: Shift+Ctrl+C
// puts the selection on the X clipboard as a PNG that another program reads
// with xclip, and Ctrl+V pastes a PNG that another program put there as an
// image layer centred on the view. Keys go through the X server (XTEST);
// the document is read back through the control protocol.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "render/image/decode.hpp"
#include "sketvane/real_input_test_support.hpp"
#include "ui/menus/clipboard.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputClipboardPicturesTest : public RealInputWindowTest {
 protected:
  void SetUp() override {
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
    RealInputWindowTest::SetUp();
  }

  std::string clipboard_png() { return clipboard("image/png"); }

  // Another program offers the file's bytes as the clipboard's PNG (xclip
  // stays behind to offer them, as a picture viewer would).
  void offer_png(const fs::path& file) {
    const std::string command = "DISPLAY='" + xvfb_.display() +
                                "' xclip -selection clipboard -t image/png -i '" + file.string() +
                                "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Another program offers the file's bytes as the clipboard's text, as
  // they are, whether they are UTF-8 or not.
  void offer_text(const fs::path& file) {
    const std::string command = "DISPLAY='" + xvfb_.display() +
                                "' xclip -selection clipboard -t UTF8_STRING -i '" + file.string() +
                                "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
};

TEST_F(RealInputClipboardPicturesTest, CopyAsPngReachesOtherProgramsAndTheirPicturesPaste) {
  new_file();
  const std::string red = make("rectangle", 100, 100, 40, 20, R"(,"name":"Red")");
  set_props(red, R"({"fills":["#FF0000"]})");
  select({red});
  hand().move(on_screen(400, 420));

  // Shift+Ctrl+C: the selection at twice its size, as PNG.
  hand().key("C", {.shift = true, .ctrl = true});
  expect_notice("Copied as PNG");
  std::string png;
  ASSERT_TRUE(poll_until([&] { return !(png = clipboard_png()).empty(); })) << "no PNG on the clipboard";
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  const auto copied = render::decode_straight_rgba(bytes, 16384, 1u << 26);
  ASSERT_TRUE(copied) << "the clipboard's PNG does not read";
  EXPECT_EQ(copied->width, 80u);
  EXPECT_EQ(copied->height, 40u);
  const std::size_t middle = (20u * 80u + 40u) * 4u;
  EXPECT_EQ((std::array<int, 4>{copied->rgba[middle], copied->rgba[middle + 1], copied->rgba[middle + 2],
                                copied->rgba[middle + 3]}),
            (std::array<int, 4>{255, 0, 0, 255}));

  // A 30 × 10 picture that another program put on the clipboard pastes
  // with Ctrl+V as an image layer centred on the view's centre (400, 300).
  const ui::ClipboardImage blue{30, 10, [] {
                                  std::vector<std::uint8_t> px;
                                  for (int i = 0; i < 30 * 10; ++i) px.insert(px.end(), {0, 0, 255, 255});
                                  return px;
                                }()};
  const auto blue_png = ui::clipboard_image_png(blue);
  ASSERT_TRUE(blue_png);
  const fs::path file = scratch_.path / "blue.png";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(blue_png->data()), static_cast<std::streamsize>(blue_png->size()));
  offer_png(file);
  ASSERT_TRUE(poll_until([&] { return clipboard_png().size() == blue_png->size(); }))
      << "xclip did not offer it";
  hand().key("V", {.ctrl = true});
  std::vector<std::string> ids;
  ASSERT_TRUE(wait_until([&] {
    ids = selected_ids();
    return ids.size() == 1 && ids[0] != red;
  })) << "the paste selected nothing new";
  EXPECT_EQ(json::to_string(member(node(ids[0]), "name")), R"("Pasted image")");
  EXPECT_EQ(box(ids[0]), (std::array<double, 4>{385, 295, 30, 10}));
}

// Text that the editor itself put on the clipboard, not as a copy of
// layers, pastes as a text layer: asked for a picture, the editor's own
// window answers that it has none.
TEST_F(RealInputClipboardPicturesTest, TextTheEditorCopiedPastesAsText) {
  new_file();
  const std::string hello = make_text("Hello there", 100, 100);
  select({hello});
  hand().move(on_screen(400, 420));
  editor_->result("ui.menu.invoke", R"({"id":"edit.copyAsText"})");
  EXPECT_EQ(wait_clipboard([](const std::string& s) { return s == "Hello there"; }), "Hello there");
  EXPECT_EQ(clipboard_png(), "");
  hand().key("V", {.ctrl = true});
  std::vector<std::string> ids;
  ASSERT_TRUE(wait_until([&] {
    ids = selected_ids();
    return ids.size() == 1 && ids[0] != hello;
  })) << "the paste selected nothing new";
  EXPECT_EQ(json::to_string(member(node(ids[0]), "characters")), R"("Hello there")");
}

// Text with bytes that are not UTF-8, put on the clipboard by another
// program, pastes with Ctrl+V as a text layer holding U+FFFD in their place;
// saved, the file opens again with the same text.
TEST_F(RealInputClipboardPicturesTest, TextThatIsNotUtf8PastesMendedAndTheFileOpensAgain) {
  new_file();
  const std::string bytes = "ok \xff\xfe bad \xed\xa0\x80";
  const fs::path file = scratch_.path / "bad.txt";
  std::ofstream(file, std::ios::binary) << bytes;
  offer_text(file);
  ASSERT_TRUE(poll_until([&] { return clipboard() == bytes; })) << "xclip did not offer it";
  hand().move(on_screen(400, 420));
  hand().key("V", {.ctrl = true});
  std::vector<std::string> ids;
  ASSERT_TRUE(wait_until([&] {
    ids = selected_ids();
    return ids.size() == 1;
  })) << "the paste selected nothing";
  const std::string mended = "\"ok \uFFFD\uFFFD bad \uFFFD\uFFFD\uFFFD\"";
  EXPECT_EQ(json::to_string(member(node(ids[0]), "characters")), mended);

  const fs::path saved = scratch_.path / "pasted.sketvane";
  (void)editor_->result("engine.execute",
                        R"({"command":"file.save","params":{"path":")" + saved.string() + R"("}})");
  fs::copy_file(saved, scratch_.path / "again.sketvane");
  (void)editor_->result("engine.execute", R"({"command":"file.open","params":{"path":")" +
                                              (scratch_.path / "again.sketvane").string() + R"("}})");
  EXPECT_EQ(json::to_string(member(node(ids[0]), "characters")), mended);
}

}  // namespace
}  // namespace sketvane::app
