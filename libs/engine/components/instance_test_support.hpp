#pragma once

// The instance fixtures under tests/data/instances, read for the tests of
// the instance rules.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "doc/tree/document_json.hpp"
#include "doc/tree/normalize.hpp"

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

}  // namespace sketvane::engine::fixtures
