/*
 * Builds small documents for tests and turns operations into short lines of text that can be
 * compared. The builders wrap the document's own insert functions and report a failure through the
 * running test; the text helpers rest on the record key and field names, so expected lines use the
 * same words as the library.
 */
#pragma once

// Small document builders shared by the change history's tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "base/overloaded.hpp"
#include "collab/record.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab::testing {

// Uses EXPECT because ASSERT returns without a value and can't stand in a function that returns
// one. On failure the id is 0 and the test runs on.
inline NodeId add(doc::Document& d, NodeId parent, doc::NodeType type = doc::NodeType::Rectangle,
                  std::string_view name = "") {
  auto id = doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), name, 0, 0, 10, 10);
  EXPECT_TRUE(id.has_value());
  return id.value_or(0);
}

inline NodeId add_page(doc::Document& d, std::string_view name = "Page") {
  auto id = doc::add_page(d, name);
  EXPECT_TRUE(id.has_value());
  return id.value_or(0);
}

inline doc::Node& edit(doc::Document& d, NodeId id) {
  auto n = d.node_mut(id);
  EXPECT_TRUE(n.has_value());
  return **n;
}

// Layers other than pages (every record with a parent), ascending by id.
inline std::vector<NodeId> layer_ids(const doc::Document& d) {
  std::vector<NodeId> out;
  // The ascending order comes from the map's own walk; nothing is sorted here.
  d.nodes().for_each([&](const NodeId& id, const doc::NodeRef& n) {
    if (n->parent) out.push_back(id);
  });
  return out;
}

inline std::string text(const base::json::Value& v) { return base::json::to_string(v); }

// One line per operation: "set 5 name \"x\"", "create 7 ...", ...
inline std::string entry_text(const EntryKey& e) { return RecordKey{RecordKey::Entry{e}}.to_string(); }

inline std::string op_text(const RecordOp& op) {
  return std::visit(
      base::Overloaded{
          [](const RecordOp::Create& c) {
            // Each field brings its own leading space, so a create without fields ends right after
            // its position. A page shows `parent=-`.
            std::string props;
            for (const auto& [f, v] : c.props) props += fmt::format(" {}={}", node_field_name(f), text(v));
            return fmt::format("create {} {} parent={} at={}{}", c.id, text(c.kind),
                               c.parent ? std::to_string(*c.parent) : "-", c.position, props);
          },
          [](const RecordOp::Set& s) {
            return fmt::format("set {} {} {}", s.id, node_field_name(s.prop), text(s.value));
          },
          [](const RecordOp::Delete& d) { return fmt::format("delete {}", d.id); },
          [](const RecordOp::SetDoc& s) {
            return fmt::format("setDoc {} {}", doc_field_name(s.prop), text(s.value));
          },
          [](const RecordOp::Put& p) { return fmt::format("put {} {}", entry_text(p.entry), text(p.value)); },
          [](const RecordOp::Remove& r) { return fmt::format("remove {}", entry_text(r.entry)); },
      },
      op.value);
}

// Keeps the order of the operations, so comparing two lists also compares their sequence.
inline std::vector<std::string> ops_text(const std::vector<RecordOp>& ops) {
  std::vector<std::string> out;
  for (const auto& op : ops) out.push_back(op_text(op));
  return out;
}

}  // namespace sketvane::collab::testing
