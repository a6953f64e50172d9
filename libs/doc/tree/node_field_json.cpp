#include "doc/tree/node_field_json.hpp"

namespace sketvane::doc {

base::json::Value prop_value_pair_to_value(NodeField field, const base::json::Value& value) {
  const auto& names = base::json::describe_v<NodeField>.names;
  const auto index = static_cast<std::size_t>(field);
  // Every enumerator has a name; a value cast from outside the range gets the
  // empty name rather than a read past the table.
  const std::string_view name = index < names.size() ? names[index] : std::string_view();
  return base::json::Value(base::json::Array{base::json::Value(name), value});
}

}  // namespace sketvane::doc
