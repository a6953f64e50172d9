#pragma once

// The small base document that the branch tests edit on either side, and a
// one-line text of a conflict for comparing tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "collab/branch_changes.hpp"
#include "collab/test_support_p.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::collab::testing {

inline constexpr NodeId kPage = 1;
inline constexpr NodeId kFrame = 40;
inline constexpr NodeId kInner = 41;   // in the frame
inline constexpr NodeId kShape = 42;   // on the page, filled red
inline constexpr NodeId kSecond = 43;  // in the frame, after kInner
inline constexpr NodeId kOtherPage = 44;

inline doc::Paint solid(float r, float g, float b) {
  return doc::Paint{doc::SolidPaint{doc::Color{r, g, b, 1}}};
}
inline const doc::Paint kRed = solid(1, 0, 0);
inline const doc::Paint kDarkRed = solid(0.5f, 0, 0);
inline const doc::Paint kGreen = solid(0, 1, 0);
inline const doc::Paint kBlue = solid(0, 0, 1);

// Page 1 holding frame 40 (with rectangles 41 and 43) and rectangle 42,
// filled red (the others have no fills); page 44 after it.
inline doc::Document branch_base() {
  doc::Document d;
  d.next_id = kFrame;
  EXPECT_EQ(add(d, kPage, doc::NodeType::Frame, "Frame"), kFrame);
  EXPECT_EQ(add(d, kFrame, doc::NodeType::Rectangle, "Inner"), kInner);
  EXPECT_EQ(add(d, kPage, doc::NodeType::Rectangle, "Shape"), kShape);
  EXPECT_EQ(add(d, kFrame, doc::NodeType::Rectangle, "Second"), kSecond);
  EXPECT_EQ(testing::add_page(d, "Other"), kOtherPage);
  for (NodeId id : {kFrame, kInner, kSecond}) edit(d, id).fills = {};
  edit(d, kShape).fills = {kRed};
  d.current_page = kPage;
  d.changed.clear();
  return d;
}

using Edit = std::function<void(doc::Document&)>;

inline doc::Document edited(const doc::Document& base, const Edit& edit) {
  doc::Document d = base;
  if (edit) edit(d);
  d.changed.clear();
  return d;
}

// "42/fills b=[0] m=[0]", with " deleted by branch|main" for a deletion.
inline std::string conflict_text(const ChangeConflict& c) {
  std::string out = fmt::format("{} b=[{}] m=[{}]", c.key.to_string(), fmt::join(c.branch_ops, ", "),
                                fmt::join(c.main_ops, ", "));
  if (c.deleted_by) out += c.deleted_by == MergeSide::Branch ? " deleted by branch" : " deleted by main";
  return out;
}

inline std::vector<std::string> conflicts_text(const BranchChanges& changes) {
  std::vector<std::string> out;
  for (const auto& c : changes.conflicts) out.push_back(conflict_text(c));
  return out;
}

inline std::shared_ptr<const std::vector<std::uint8_t>> image_bytes(std::uint8_t fill) {
  return std::make_shared<const std::vector<std::uint8_t>>(4, fill);
}

}  // namespace sketvane::collab::testing
