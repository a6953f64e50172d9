#pragma once

// What the tests of the Assets view share, whether the tiles are the file's
// own components or a library's: showing the view, reading back the
// instances a tile made, and dragging a tile onto the canvas as a hand does.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app::testing {

class AssetsPanelTest : public PanelWindowTest {
 protected:
  // Shows the Assets view with the pointer away from the panel.
  void open_assets() {
    editor().result("ui.set", R"({"leftTab":"assets"})");
    input(R"({"move":[900,600]})");
    frames(4);
  }

  json::Value node(std::uint64_t id) { return editor().result("node.get", R"({"id":)" + std::to_string(id) + "}"); }
  std::vector<std::uint64_t> children(std::uint64_t id) {
    std::vector<std::uint64_t> out;
    const json::Value list = member(node(id), "children");
    if (list.is_array())
      for (const json::Value& child : list.as_array()) out.push_back(member(child, "id").as_u64());
    return out;
  }
  // The layer's children that are instances.
  std::vector<std::uint64_t> instances_in(std::uint64_t parent) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t id : children(parent))
      if (member(node(id), "type").if_string() == std::optional<std::string_view>("INSTANCE")) out.push_back(id);
    return out;
  }

  // Whether the component's tile shows its picture rather than the icon.
  bool shows_picture(std::string_view name) {
    const std::optional<Widget> tile = find_in(a11y(), "button", name);
    return tile && member(tile->node, "value").if_string() == std::optional<std::string_view>("picture");
  }

  // Presses at `from` and moves to `to` one step a frame, `mods` held on
  // the way; the button stays down.
  void drag_without_release(std::array<float, 2> from, std::array<float, 2> to, const std::string& mods = "") {
    press_and_move(from, to, 10, 1, mods);
    frames(3);
  }
  // The same, then the release there.
  void drag(std::array<float, 2> from, std::array<float, 2> to, const std::string& mods = "") {
    drag_without_release(from, to, mods);
    input(R"({"up":)" + at(to) + mods + "}");
    frames(4);
  }
};

}  // namespace sketvane::app::testing
