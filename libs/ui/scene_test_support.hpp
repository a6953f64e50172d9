#pragma once

// Screenshot tests of widgets and panels: a real window on an Xvfb server of
// the test's own, the editor's fonts and theme, a few frames drawn with the
// caller's function, and the picture read back from OpenGL and compared with
// a reference PNG under tests/data/ui/. Frames are driven, not timed: the
// clock advances 1/60 s per frame and input is whatever the caller feeds the
// toolkit before each frame, so a scene draws the same on every run.
//
// SKETVANE_UPDATE_UI_REFERENCES=1 writes the references instead of comparing
// (look at them before committing).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ImGuiIO;
struct ImGuiContext;

namespace sketvane::ui::testing {

struct ScenePicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows from the top
};

// Called before each frame with the frame's number (0, 1, ...): set
// io.MousePos, io.MouseDown[], io.KeysDown[], io.AddInputCharacter(...),
// modifier flags. The toolkit acts on a click in the frame after it saw the
// press, so a click needs a press frame and a release frame.
using SceneInput = std::function<void(ImGuiIO& io, int frame)>;

class SceneWindow {
 public:
  // Starts the process's Xvfb server on first use, opens a window of
  // width × height points with an OpenGL 3.3 context and a toolkit context
  // of its own with the editor's fonts and the light or dark theme.
  static std::expected<std::unique_ptr<SceneWindow>, std::string> open(int width, int height, bool dark = false);
  ~SceneWindow();
  SceneWindow(const SceneWindow&) = delete;
  SceneWindow& operator=(const SceneWindow&) = delete;

  // Draws `frames` frames, each between the toolkit's new frame and its
  // render, calling `draw` with the frame number (the whole window is free
  // to draw in: ImGui::GetForegroundDrawList(), or a window of your own
  // placed at (0, 0)); returns the last frame's picture. The background is
  // the theme's canvas grey.
  ScenePicture draw(const std::function<void(int frame)>& draw, int frames = 3, const SceneInput& input = {});

  // The toolkit context of this window (current while drawing).
  ImGuiContext* context() const;
  bool dark() const { return dark_; }

 private:
  SceneWindow() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool dark_ = false;
};

// The picture against tests/data/ui/<name>.png: a pixel differs when one of
// its channels is off by more than `channel_tolerance`; none when at most
// `differing_share` of the pixels differ, else a text saying how much
// differed (and the actual picture is written beside the test as
// <name>-actual.png). With SKETVANE_UPDATE_UI_REFERENCES set, writes the
// reference and answers none.
std::optional<std::string> compare_with_reference(const ScenePicture& picture, std::string_view name,
                                                  int channel_tolerance = 8, double differing_share = 0.005);

// Reads and writes the RGB PNGs the references are kept in.
std::optional<ScenePicture> read_png(const std::filesystem::path& path);
bool write_png(const std::filesystem::path& path, const ScenePicture& picture);

// The share of pixels outside the tolerance (1 when the sizes differ).
double differing_share(const ScenePicture& a, const ScenePicture& b, int channel_tolerance);

// The folder of reference pictures: tests/data/ui of the source tree.
std::filesystem::path reference_folder();

}  // namespace sketvane::ui::testing
