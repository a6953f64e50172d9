/*
 * Each builder moves its by-value arguments into a default-constructed record, so a field without
 * a parameter keeps the default its own type gives it. None of them validates ids or adds the
 * record to a document; the test does that with the returned object.
 */
#pragma once

// Styles, collections and variables for the tests of style and variable
// resolution, built field by field.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "doc/variables/style.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::engine::testing {

using BoundMap = std::map<std::string, std::string, std::less<>>;

inline doc::Style make_style(std::string id, std::string name, doc::StyleKind kind = {},
                             BoundMap bound = {}) {
  doc::Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.kind = std::move(kind);
  s.bound = std::move(bound);
  return s;
}

inline doc::Collection make_collection(std::string id, std::string name, std::vector<doc::Mode> modes = {}) {
  doc::Collection c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.modes = std::move(modes);
  return c;
}

// `values` has no default, so a variable without values needs an explicit empty argument.
inline doc::Variable make_variable(std::string id, std::string name, std::string collection,
                                   doc::VariableValues values) {
  doc::Variable v;
  v.id = std::move(id);
  v.name = std::move(name);
  v.collection = std::move(collection);
  v.values = std::move(values);
  return v;
}

}  // namespace sketvane::engine::testing
