#pragma once

// A small document for the text commands' and text properties' tests.
//
// Page 1 (id 1):
//   2  text "Greeting"   "Hello world" (11 characters), auto width
//   3  rectangle "Box"
//   4  frame "Card"      holding
//     5  text "Lines"    "ab\ncd\nef" (three paragraphs), fixed size 100 x 40
//   6  text "Mixed"      "Bold start": characters 0..3 "Bold"
//   7  text "Slanted"    "Lean", style "Italic"
//   8  text "Wide"       "a€b" (three characters, five bytes)
// The selection is empty.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::testing {

inline doc::Document text_document() {
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d("Text");
  auto add = [&](NodeId parent, NodeType type, std::string_view name) -> doc::Node& {
    auto id = doc::insert_new_node(d, parent, NodeKind::of_type(type), name, 0, 0, 10, 10);
    EXPECT_TRUE(id.has_value());
    return *d.get_node_mut(id.value_or(0));
  };
  auto add_text = [&](NodeId parent, std::string_view name, std::string_view chars) -> doc::TextData& {
    auto& text = *add(parent, NodeType::Text, name).as<NodeKind::Text>();
    text.characters = std::string(chars);
    return text;
  };
  add_text(1, "Greeting", "Hello world");
  add(1, NodeType::Rectangle, "Box");
  add(1, NodeType::Frame, "Card");
  doc::TextData& lines = add_text(4, "Lines", "ab\ncd\nef");
  lines.auto_resize = doc::TextAutoResize::None;
  d.get_node_mut(5)->width = 100;
  d.get_node_mut(5)->height = 40;
  doc::TextData& mixed = add_text(1, "Mixed", "Bold start");
  doc::TextStyle bold = mixed.style;
  bold.font_style = "Bold";
  mixed.runs = {{0, 4, bold}};
  add_text(1, "Slanted", "Lean").style.font_style = "Italic";
  add_text(1, "Wide", "a\u20ACb");
  d.changed.clear();
  return d;
}

inline Engine text_engine() { return engine_with(text_document()); }

}  // namespace sketvane::engine::testing
