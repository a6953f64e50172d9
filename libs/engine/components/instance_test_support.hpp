#pragma once

// The instance fixtures under tests/data/instances, read for the tests of
// the instance rules.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "base/test_paths.hpp"
#include "doc/tree/document_json.hpp"
#include "doc/tree/normalize.hpp"
#include "engine/components/instance_tree.hpp"

namespace sketvane::engine::fixtures {

// The fixture, checked to be a sound tree; an empty document (and a failed
// expectation) when it can't be read.
inline doc::Document load_instance_fixture(std::string_view name) {
  std::ifstream in(fmt::format("{}/instances/{}", SKETVANE_TEST_DATA_DIR, name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto doc = doc::deserialize_document(text.str());
  EXPECT_TRUE(doc.has_value()) << name << ": " << (doc ? "" : doc.error().message);
  if (!doc) return doc::Document();
  EXPECT_THAT(doc::validate_tree(*doc), ::testing::IsEmpty()) << name;
  return std::move(*doc);
}

// The fixture with one instance built and nothing recorded as changed.
// nested.json with instance 30: the card with Header 100 (Title 101, Icon
// 102, Icon 103) and the nested badge instance 104 (Dot 105, Label 106).
// slots.json with instance 20: Body 100 (the slot frame, Placeholder 101)
// and Title 102.
inline doc::Document built_instance(std::string_view name, NodeId instance) {
  doc::Document d = load_instance_fixture(name);
  build_instance_tree(d, instance);
  d.take_changed();
  return d;
}

}  // namespace sketvane::engine::fixtures
