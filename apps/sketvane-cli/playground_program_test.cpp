// The component playground through the real program: the PNG that
// `component.playground` writes is a valid file (pngcheck) with the very
// pixels the program's single-layer export draws for the same component.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>

#include "base/test_paths.hpp"
#include "cli_test_program.hpp"
#include "render/image/decode.hpp"

namespace sketvane::cli {
namespace {

class PlaygroundProgram : public testing::ScratchTest {
 protected:
  // The shell's exit status decides, so a missing pngcheck counts as a failure as well; the quotes
  // keep a path with spaces in one piece.
  bool pngcheck(std::string_view name) {
    return std::system(("pngcheck -q '" + path(name) + "' > /dev/null 2>&1").c_str()) == 0;
  }
  std::optional<render::DecodedImage> decoded(std::string_view name) {
    // `bytes` has a name because the span only points into it and must not outlive it.
    const std::string bytes = testing::read_file(path(name));
    return render::decode_image(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), doc::ColorProfile::Srgb);
  }
};

TEST_F(PlaygroundProgram, PreviewLooksLikeTheExportedComponent) {
  std::filesystem::copy_file(std::string(test_paths::data_dir()) + "/components/instances.json", path("c.json"));
  // The path in the command is relative, and the test looks for the picture in the scratch folder,
  // as it does for `component.png`.
  std::ofstream(path("try.jsonl"))
      << R"({"command": "component.playground", "params": {"id": 13, "path": "try.png", "scale": 3}})" << "\n";
  const auto tried = run({"run", "try.jsonl", "--in", "c.json"});
  ASSERT_EQ(tried.status, 0) << tried.err;
  ASSERT_TRUE(pngcheck("try.png"));
  const auto exported = run({"export", "c.json", "--node", "13", "--scale", "3", "-o", "component.png"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  ASSERT_TRUE(pngcheck("component.png"));

  const auto a = decoded("try.png");
  const auto b = decoded("component.png");
  ASSERT_TRUE(a && b);
  // At scale 3, 300 pixels stand for a width of 100; the fixed number also catches both pictures
  // having the same wrong width.
  EXPECT_EQ(a->pixmap.width, 300u);
  EXPECT_EQ(a->pixmap.width, b->pixmap.width);
  EXPECT_EQ(a->pixmap.height, b->pixmap.height);
  // Both ends are passed for each picture, so std::equal also fails when the pixel counts differ.
  EXPECT_TRUE(std::equal(a->pixmap.pixels.begin(), a->pixmap.pixels.end(), b->pixmap.pixels.begin(), b->pixmap.pixels.end()));
}

}  // namespace
}  // namespace sketvane::cli
