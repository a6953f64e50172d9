#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "doc/paint/color.hpp"

namespace sketvane::doc {

// One mode of a collection, such as light or dark.
struct Mode {
  std::string id;
  std::string name;

  friend bool operator==(const Mode&, const Mode&) = default;
};

// A group of variables that share a set of modes.
struct Collection {
  // "VariableCollectionId:" and a number when made here; lookups accept any text.
  std::string id;
  std::string name;
  // The first mode is the default, which layers on Auto follow.
  std::vector<Mode> modes;
  // The collection this one extends, inheriting its variables.
  std::optional<std::string> extends;

  friend bool operator==(const Collection&, const Collection&) = default;
};

// The type of a variable's values, and of an expression's result.
enum class VariableType : std::uint8_t { Color, Number, String, Boolean };

// A value of a variable in one mode: a plain value, or an alias that stands
// for another variable's value.
struct VariableValue {
  struct Color {
    doc::Color value;
    friend bool operator==(const Color&, const Color&) = default;
  };
  struct Number {
    double value = 0;
    friend bool operator==(const Number&, const Number&) = default;
  };
  struct String {
    std::string value;
    friend bool operator==(const String&, const String&) = default;
  };
  struct Boolean {
    bool value = false;
    friend bool operator==(const Boolean&, const Boolean&) = default;
  };
  struct Alias {
    // The other variable's id (its name is accepted too).
    std::string id;
    friend bool operator==(const Alias&, const Alias&) = default;
  };

  std::variant<Color, Number, String, Boolean, Alias> value;

  // The short text of a value: a number rounded to two decimals (none when
  // whole), the text itself, "true"/"false", six hex digits of a colour
  // without alpha, or "→ " and the alias's stored text.
  static std::string display(const VariableValue& value);

  // Same variant and equal payloads; a NaN never equals itself.
  friend bool operator==(const VariableValue&, const VariableValue&) = default;
};

// Mode id -> value, ordered by the bytes of the mode id.
using VariableValues = std::map<std::string, VariableValue, std::less<>>;

// The modes in effect somewhere: collection id -> mode id.
using ModeSelection = std::map<std::string, std::string, std::less<>>;

struct Variable {
  // "VariableID:" and a number when made here; lookups accept any text.
  std::string id;
  std::string name;
  // The id of the variable's collection (resolution accepts its name too).
  std::string collection;
  VariableType resolved_type = VariableType::Color;
  VariableValues values;
  std::string description;
  // Absent: offered for every supported property; empty: hidden from pickers.
  std::optional<std::vector<std::string>> scopes;
  // Left out when the file is published as a library.
  bool hidden_from_publishing = false;
  // For a variable an extending collection inherits: the variable it inherits from.
  std::optional<std::string> extends;
  // The modes in which such an inherited variable holds its own value.
  std::set<std::string, std::less<>> overrides;
  // Platform ("WEB", "iOS", "ANDROID") -> the name code uses.
  std::map<std::string, std::string, std::less<>> code_syntax;

  // Whether the variable may be offered for the property scope.
  bool allows_scope(std::string_view scope) const;

  friend bool operator==(const Variable&, const Variable&) = default;
};

// The document's variables and their collections. Lookups scan the lists in
// order and take the first match.
struct Variables {
  std::vector<Collection> collections;
  std::vector<Variable> variables;

  friend bool operator==(const Variables&, const Variables&) = default;
};

// The first variable whose id or name is the key (both tested on each
// variable before the next). Null when none.
const Variable* variable_by_id(const Variables& variables, std::string_view key);

// The first collection whose id or name is the key. Null when none.
const Collection* collection_by_id_or_name(std::span<const Collection> collections, std::string_view key);

// The first mode with the key as its id, else the first with it as its name.
const Mode* mode_by_name(const Collection& collection, std::string_view key);

// The mode the selection picks for the collection when the collection has
// it, else the collection's first mode; null when it has no modes.
const Mode* mode_for_collection(const Collection& collection, const ModeSelection& selection);

// The plain value of a variable under a mode selection, following aliases
// (up to 31 of them; longer chains and cycles give none). Never an alias.
std::optional<VariableValue> find_variable(const Variables& variables, std::string_view key,
                                           const ModeSelection& selection);

}  // namespace sketvane::doc
