#pragma once

// Reading back the records the .fig writers build, for their tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/node.hpp"
#include "doc/tree/tree.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format::testing {

inline const FigValue* field(const FigValue& object, std::string_view name) {
  const FigObject* fields = object.as_object();
  if (!fields) return nullptr;
  for (const FigEntry& e : *fields)
    if (e.name == name) return &e.value;
  return nullptr;
}

inline const FigValue* field(const FigObject& fields, std::string_view name) {
  for (const FigEntry& e : fields)
    if (e.name == name) return &e.value;
  return nullptr;
}

inline std::vector<std::string> field_names(const FigObject& fields) {
  std::vector<std::string> out;
  for (const FigEntry& e : fields) out.emplace_back(e.name);
  return out;
}

inline std::string enum_of(const FigValue* v) {
  if (!v) return "(none)";
  const auto* e = std::get_if<FigEnum>(&v->kind);
  return e ? std::string(e->name) : "(not an enum)";
}

inline float float_of(const FigValue* v) {
  const auto* f = v ? std::get_if<float>(&v->kind) : nullptr;
  return f ? *f : -12345.0f;
}

inline doc::NodeId add_layer(doc::Document& d, doc::NodeId parent, doc::NodeType type, double w = 10,
                             double h = 10) {
  return doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", 0, 0, w, h).value();
}

}  // namespace sketvane::format::testing
