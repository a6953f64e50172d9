#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/tree/shared_field.hpp"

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

class ExprNameIndex;

// A list of variables, read like a vector, that keeps with it the index of
// its names and ids by which expressions refer to its variables. The index
// is built by the first reader that asks for it (any thread may; the first
// one built is the one kept), shared by copies, which hold the same names,
// and dropped by every non-const access, which may change them; the next
// reader builds it again. The variables themselves are shared by copies
// too, until one of them is changed: the first non-const access of a shared
// list copies it. Holds the same rule as a vector's iterators: a reference
// or iterator taken through non-const access is not used to change the list
// once the list has been read again or copied.
class VariableList {
 public:
  using value_type = Variable;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = Variable&;
  using const_reference = const Variable&;
  using pointer = Variable*;
  using const_pointer = const Variable*;
  using iterator = std::vector<Variable>::iterator;
  using const_iterator = std::vector<Variable>::const_iterator;

  VariableList() = default;
  // What copies, moves, compares or destroys the variables is out of line:
  // it walks every value type a variable holds, which is costly to compile
  // into each file that sees a document.
  VariableList(std::vector<Variable> items);  // NOLINT: a list converts freely
  VariableList(std::initializer_list<Variable> items);
  VariableList(const VariableList& o);
  VariableList(VariableList&& o) noexcept;
  VariableList& operator=(const VariableList& o);
  VariableList& operator=(VariableList&& o) noexcept;
  VariableList& operator=(std::vector<Variable> items);
  VariableList& operator=(std::initializer_list<Variable> items);
  ~VariableList();

  // Reading.
  const std::vector<Variable>& items() const { return items_.get(); }
  operator const std::vector<Variable>&() const { return items_.get(); }  // NOLINT: reads as the vector
  bool empty() const { return items_.empty(); }
  size_type size() const { return items_.size(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const_iterator cbegin() const { return items_.begin(); }
  const_iterator cend() const { return items_.end(); }
  const Variable& operator[](size_type i) const { return items_[i]; }
  const Variable& at(size_type i) const { return items_.get().at(i); }
  const Variable& front() const { return items_.front(); }
  const Variable& back() const { return items_.back(); }
  const Variable* data() const { return items_.data(); }

  // Changing: each drops the index first.
  std::vector<Variable>& edit();
  iterator begin() { return edit().begin(); }
  iterator end() { return edit().end(); }
  Variable& operator[](size_type i) { return edit()[i]; }
  Variable& at(size_type i) { return edit().at(i); }
  Variable& front() { return edit().front(); }
  Variable& back() { return edit().back(); }
  Variable* data() { return edit().data(); }
  void push_back(const Variable& v);
  void push_back(Variable&& v);
  template <class... A>
  Variable& emplace_back(A&&... args) {
    return edit().emplace_back(std::forward<A>(args)...);
  }
  template <class... A>
  iterator insert(const_iterator at, A&&... args) {
    const auto offset = at - items_.begin();
    std::vector<Variable>& items = edit();
    return items.insert(items.cbegin() + offset, std::forward<A>(args)...);
  }
  iterator erase(const_iterator at);
  iterator erase(const_iterator first, const_iterator last);
  void pop_back();
  void clear();
  void resize(size_type n);
  void reserve(size_type n);  // moves items, changes no name

  // Whether both hold the very same shared variables: copies of one list
  // that neither changed since.
  bool same_items(const VariableList& o) const { return items_.same_record(o.items_); }

  // The index of the names and ids (see expr_names.hpp), built on first use.
  std::shared_ptr<const ExprNameIndex> expr_name_index() const;

  friend bool operator==(const VariableList& a, const VariableList& b);
  friend bool operator==(const VariableList& a, const std::vector<Variable>& b);

 private:
  SharedList<Variable> items_;
  mutable std::atomic<std::shared_ptr<const ExprNameIndex>> index_;
};

// The document's variables and their collections. Lookups scan the lists in
// order and take the first match, except the expression parser's, which
// looks names up in the variables' index.
struct Variables {
  SharedList<Collection> collections;
  VariableList variables;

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
