#pragma once

// A Design tab section drawn frame by frame in a panel 248 points wide
// over a real engine, driven by clicks and typing at the widgets it
// describes to assistive technology.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui::testing {

struct SectionFrames : AppFixture {
  std::unique_ptr<ToolkitFrames> toolkit;
  std::vector<doc::NodeId> ids;
  // Draws the section under test for `ids`.
  std::function<void()> body;

  // The members are defined in section_frames_test_support.cpp, compiled
  // once for the UI test program instead of in every file that uses the
  // fixture.
  void SetUp() override;
  void TearDown() override;

  doc::NodeId make(std::string_view type, double w = 100, double h = 80,
                   std::optional<doc::NodeId> parent = std::nullopt);
  void run(std::string_view command, std::string_view args);
  // "node.set" of the props (JSON text) on one layer.
  void set(doc::NodeId id, std::string_view props);
  const doc::Document& document() const;
  const doc::Node& node(doc::NodeId id) const;
  std::size_t undo_count() const;
  std::size_t logged() const;
  // The commands run since `from`, as "id args".
  std::vector<std::string> commands_since(std::size_t from) const;

  std::function<void()> draw();
  std::vector<A11yNode> nodes();
  // The first widget whose label starts with `label` (tooltips carry
  // shortcuts after the label).
  std::optional<A11yNode> find(std::string_view label, std::optional<A11yRole> role = std::nullopt);
  bool has(std::string_view label);
  std::vector<std::string> labels(A11yRole role);
  void click(std::string_view label, std::optional<A11yRole> role = std::nullopt);
  // Opens the dropdown described by `caption` and chooses `entry`.
  void choose(std::string_view caption, std::string_view entry);
  // Clicks the field, types the text and presses Enter.
  void type(std::string_view label, std::string_view text);
};

}  // namespace sketvane::ui::testing
