#pragma once

// The variable bindings that an import collects while it reads one layer:
// the bound property's name, owned, and the variable's id, a view into the
// parsed input that stays valid while that input lives.

#include <string>
#include <string_view>
#include <vector>

namespace sketvane::doc {

struct VariableBinding {
  std::string property;
  std::string_view variable_id;
  friend bool operator==(const VariableBinding&, const VariableBinding&) = default;
};

// Appends one binding at the end of the list; the property name is copied.
inline void push_variable_binding(std::vector<VariableBinding>& bindings, std::string_view property,
                                  std::string_view variable_id) {
  bindings.push_back(VariableBinding{std::string(property), variable_id});
}

}  // namespace sketvane::doc
