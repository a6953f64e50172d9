#pragma once

// A fixture for the Inspect tab's tests: an editor application with a
// clipboard and a browser that only note what they are given, a document
// built with the engine's own commands, the tab (or one of its blocks)
// drawn in a toolkit context without a window, and its accessibility nodes.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/component_panel/section_test_support.hpp"
#include "ui/editor_app.hpp"
#include "ui/menus/clipboard.hpp"

namespace sketvane::ui::dev_mode::testing {

namespace json = base::json;
using doc::NodeId;

struct NotingClipboard : SystemClipboard {
  std::shared_ptr<std::vector<std::string>> copies = std::make_shared<std::vector<std::string>>();
  std::optional<std::string> text() override { return copies->empty() ? std::nullopt : std::optional(copies->back()); }
  bool set_text(std::string_view text) override {
    copies->emplace_back(text);
    return true;
  }
  std::optional<ClipboardImage> image() override { return std::nullopt; }
  bool set_image(const ClipboardImage&) override { return false; }
};

// Textures that only count what they hold: the kit's frames have no
// OpenGL context.
struct CountingTextures : ThumbnailTextures {
  std::shared_ptr<std::vector<std::uint64_t>> live = std::make_shared<std::vector<std::uint64_t>>();
  std::shared_ptr<std::vector<std::pair<std::uint32_t, std::uint32_t>>> sizes =
      std::make_shared<std::vector<std::pair<std::uint32_t, std::uint32_t>>>();
  std::uint64_t next = 1;
  std::uint64_t create(const ColorImage& image) override {
    live->push_back(next);
    sizes->emplace_back(image.width, image.height);
    return next++;
  }
  void destroy(std::uint64_t texture) override { std::erase(*live, texture); }
};

struct InspectFixture : component_panel::testing::SectionFixture {
  std::shared_ptr<std::vector<std::string>> copies;
  std::shared_ptr<std::vector<std::string>> opened = std::make_shared<std::vector<std::string>>();

  void SetUp() override {
    SectionFixture::SetUp();
    auto clipboard = std::make_unique<NotingClipboard>();
    copies = clipboard->copies;
    app->clipboard = std::move(clipboard);
    app->host.open_url = [list = opened](std::string_view url) { list->emplace_back(url); };
    // The code is there in the frame that asks for it, however busy the
    // machine; the test of the thread sets its own budget.
    app->code_text_cache.frame_budget = std::chrono::hours(1);
    app->ui.dev_mode.compare_frame_budget = std::chrono::hours(1);
    auto made = std::make_shared<CountingTextures>();
    textures = made.get();
    app->ui.dev_mode.textures = std::move(made);
  }
  CountingTextures* textures = nullptr;

  NodeId make(std::string_view type, double x, double y, double w, double h, std::string_view name,
              std::string_view extra = "") {
    return exec_id("node.create", std::string(R"({"type":")") + std::string(type) + R"(","x":)" + std::to_string(x) +
                                      R"(,"y":)" + std::to_string(y) + R"(,"width":)" + std::to_string(w) +
                                      R"(,"height":)" + std::to_string(h) + R"(,"name":")" + std::string(name) +
                                      "\"" + std::string(extra) + "}");
  }
  void select(std::vector<NodeId> ids) {
    std::string list;
    for (NodeId id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    exec("select.set", "{\"ids\":[" + list + "]}");
  }
  std::string notice() const { return app->notice ? app->notice->text : std::string(); }

  // The labels of the frame's nodes with the role, top to bottom.
  std::vector<std::string> labels(A11yRole role) {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes())
      if (n.role == role) out.push_back(n.label);
    return out;
  }
  // The value of the first node with the role and label.
  std::optional<std::string> value_of(A11yRole role, std::string_view label) {
    const std::vector<A11yNode> all = nodes();
    const A11yNode* n = find(all, role, label);
    return n ? n->value : std::nullopt;
  }
  const A11yNode* node_with(A11yRole role, std::string_view label, int n = 0) {
    static std::vector<A11yNode> all;
    all = nodes();
    return find(all, role, label, n);
  }
  bool click_node(A11yRole role, std::string_view label, int n = 0) {
    const A11yNode* node = node_with(role, label, n);
    if (!node) {
      ADD_FAILURE() << "no " << label;
      return false;
    }
    const A11yNode copy = *node;
    kit->click((copy.bounds.min_x + copy.bounds.max_x) / 2, (copy.bounds.min_y + copy.bounds.max_y) / 2, draw());
    kit->frames(2, draw());
    return true;
  }
  // Clicks a text area, replaces its text and clicks away so that it
  // gives up the keyboard.
  void type_in_area(std::string_view label, std::string_view text, int n = 0) {
    if (!click_node(A11yRole::Button, label, n)) return;
    kit->io().KeyCtrl = true;
    kit->press_key(ImGuiKey_A, draw());
    kit->io().KeyCtrl = false;
    for (int k = 0; k < 40; ++k) kit->press_key(ImGuiKey_Delete, draw());
    for (int k = 0; k < 40; ++k) kit->press_key(ImGuiKey_Backspace, draw());
    if (!text.empty()) kit->type(text, draw());
    kit->click(790, 590, draw());
    kit->frames(2, draw());
  }
  // Clicks a combo box by its label and then the menu entry.
  void choose(std::string_view combo, std::string_view entry) {
    ASSERT_TRUE(click(combo)) << combo;
    ASSERT_TRUE(click(entry)) << entry;
  }
};

}  // namespace sketvane::ui::dev_mode::testing
