/*
 * Holds a list of variables with a cached name index, and resolves a key to a plain value. Changes
 * to the contents go through edit(), which drops the index, while whole-list copies and moves
 * carry it along. Resolution finds a variable, then its collection, then a mode, and starts over
 * when the value found is an alias. The default condition for expressions is built on that same
 * resolution with no modes selected.
 */
#include "doc/variables/variable.hpp"
#include "doc/variables/variable_default.hpp"

#include <algorithm>

#include "base/overloaded.hpp"
#include "doc/values/value_text.hpp"
#include "doc/variables/expr_names.hpp"

namespace sketvane::doc {

namespace {

// Below this many variables a scan is cheaper than building an index.
constexpr std::size_t kScannedVariables = 16;

}  // namespace

VariableList::VariableList(std::vector<Variable> items) : items_(std::move(items)) {}
VariableList::VariableList(std::initializer_list<Variable> items) : items_(items) {}
// The index can be shared because it answers with places in the list, not pointers, and the copy
// has the same order.
VariableList::VariableList(const VariableList& o) : items_(o.items_), index_(o.index_.load()) {}
// Taking the index out with exchange leaves the source without one, so it cannot describe
// variables that have moved away.
VariableList::VariableList(VariableList&& o) noexcept
    : items_(std::move(o.items_)), index_(o.index_.exchange(nullptr)) {}

VariableList& VariableList::operator=(const VariableList& o) {
  if (this != &o) {
    items_ = o.items_;
    index_.store(o.index_.load());
  }
  return *this;
}

VariableList& VariableList::operator=(VariableList&& o) noexcept {
  if (this != &o) {
    items_ = std::move(o.items_);
    index_.store(o.index_.exchange(nullptr));
  }
  return *this;
}

VariableList& VariableList::operator=(std::vector<Variable> items) {
  // The assignment binds tighter than the comma, so the list is replaced first and *this is the
  // result.
  return edit() = std::move(items), *this;
}
VariableList& VariableList::operator=(std::initializer_list<Variable> items) { return edit() = items, *this; }
VariableList::~VariableList() = default;

std::vector<Variable>& VariableList::edit() {
  // Dropped before the vector is handed out; an index kept past a rename or erase would give wrong
  // places.
  index_.store(nullptr);
  return items_.mut();
}

void VariableList::push_back(const Variable& v) { edit().push_back(v); }
void VariableList::push_back(Variable&& v) { edit().push_back(std::move(v)); }

// The places are taken before the list is taken for writing, which copies
// it when it is shared.
VariableList::iterator VariableList::erase(const_iterator at) {
  // Uses items_ directly: the list's own begin() is the non-const one here, and would call edit()
  // before the subtraction.
  const auto offset = at - items_.begin();
  std::vector<Variable>& items = edit();
  return items.erase(items.cbegin() + offset);
}

VariableList::iterator VariableList::erase(const_iterator first, const_iterator last) {
  const auto from = first - items_.begin();
  const auto to = last - items_.begin();
  std::vector<Variable>& items = edit();
  return items.erase(items.cbegin() + from, items.cbegin() + to);
}

// As with a vector, the list must not be empty.
void VariableList::pop_back() { edit().pop_back(); }
void VariableList::clear() { edit().clear(); }
void VariableList::resize(size_type n) { edit().resize(n); }
// Goes around edit() to keep the index, since order and names stay as they are.
void VariableList::reserve(size_type n) { items_.mut().reserve(n); }

// The index is left out: a list that has built one equals a list that has not.
bool operator==(const VariableList& a, const VariableList& b) { return a.items_ == b.items_; }
bool operator==(const VariableList& a, const std::vector<Variable>& b) { return a.items_.get() == b; }

std::string VariableValue::display(const VariableValue& value) {
  return std::visit(base::Overloaded{
                        [](const Color& c) { return c.value.to_hex_rgb(); },
                        [](const Number& n) { return display_number(n.value); },
                        [](const String& s) { return s.value; },
                        [](const Boolean& b) { return std::string(b.value ? "true" : "false"); },
                        [](const Alias& a) { return "→ " + a.id; },
                    },
                    value.value);
}

// An empty list of scopes skips the loop and allows nothing. With only "ALL_FILLS" listed,
// "TEXT_FILL" is allowed by its ending.
bool Variable::allows_scope(std::string_view scope) const {
  if (!scopes) return true;
  for (const auto& s : *scopes) {
    if (s == scope || s == "ALL_SCOPES") return true;
    if (s == "ALL_FILLS" && scope.ends_with("_FILL")) return true;
  }
  return false;
}

// With 16 variables the list is scanned, with 17 the index is used. The result points into the
// list and is good only until the list changes.
const Variable* variable_by_id(const Variables& variables, std::string_view key) {
  const std::vector<Variable>& items = variables.variables.items();
  // A few variables are scanned; more are looked up in the index of names
  // and ids that the list keeps while it is unchanged, so that evaluating
  // an expression costs the same in a document of ten variables as in one
  // of ten thousand.
  if (items.size() > kScannedVariables) {
    const std::ptrdiff_t place = variables.variables.expr_name_index()->find(items, key);
    return place < 0 ? nullptr : &items[static_cast<std::size_t>(place)];
  }
  for (const auto& v : items) {
    if (v.id == key || v.name == key) return &v;
  }
  return nullptr;
}

const Collection* collection_by_id_or_name(std::span<const Collection> collections, std::string_view key) {
  for (const auto& c : collections) {
    if (c.id == key || c.name == key) return &c;
  }
  return nullptr;
}

// Two passes let an id win over an earlier mode's name. With modes (id "a", name "b") and (id "b",
// name "c"), the key "b" gives the second.
const Mode* mode_by_name(const Collection& collection, std::string_view key) {
  for (const auto& m : collection.modes) {
    if (m.id == key) return &m;
  }
  for (const auto& m : collection.modes) {
    if (m.name == key) return &m;
  }
  return nullptr;
}

const Mode* mode_for_collection(const Collection& collection, const ModeSelection& selection) {
  // The selection is matched by ids only. A selected mode that the collection does not have falls
  // through to the first mode.
  if (const auto it = selection.find(collection.id); it != selection.end()) {
    for (const auto& m : collection.modes) {
      if (m.id == it->second) return &m;
    }
  }
  return collection.modes.empty() ? nullptr : &collection.modes.front();
}

std::optional<VariableValue> find_variable(const Variables& variables, std::string_view key,
                                           const ModeSelection& selection) {
  // An owned copy, because each alias followed replaces it.
  std::string current(key);
  // Each pass follows one alias; the 32nd still giving an alias gives none.
  for (int pass = 0; pass < 32; ++pass) {
    const Variable* v = variable_by_id(variables, current);
    if (!v) return std::nullopt;
    const Collection* c = collection_by_id_or_name(variables.collections, v->collection);
    if (!c) return std::nullopt;
    std::string_view mode_id;
    // The selected mode counts only if this variable has a value for it; otherwise the
    // collection's first mode is tried. Whether the collection lists the selected mode is not
    // checked.
    if (const auto sel = selection.find(c->id); sel != selection.end() && v->values.contains(sel->second)) {
      mode_id = sel->second;
    } else if (!c->modes.empty()) {
      mode_id = c->modes.front().id;
    } else {
      return std::nullopt;
    }
    auto it = v->values.find(mode_id);
    if (it == v->values.end()) {
      if (v->values.empty()) return std::nullopt;
      // Reached when the default mode has no value. The map's first entry is the lowest mode id by
      // bytes, so "10:0" comes before "2:0".
      it = v->values.begin();
    }
    const auto* alias = std::get_if<VariableValue::Alias>(&it->second.value);
    if (!alias) return it->second;
    // The next pass uses the same selection, but with the collection of the variable the alias
    // names.
    current = alias->id;
  }
  return std::nullopt;
}

// Resolves the variable by its id with an empty selection, so default modes apply. The result is
// checked against the declared type because an alias may lead to a variable of another type; a
// mismatch or a failed lookup gives the type's fixed fallback.
VariableValue variable_value_or_default(const Variables& variables, const Variable& variable) {
  const std::optional<VariableValue> value = find_variable(variables, variable.id, {});
  switch (variable.resolved_type) {
    case VariableType::Number:
      if (value && std::holds_alternative<VariableValue::Number>(value->value)) return *value;
      return {VariableValue::Number{0}};
    case VariableType::String:
      if (value && std::holds_alternative<VariableValue::String>(value->value)) return *value;
      return {VariableValue::String{}};
    case VariableType::Boolean:
      if (value && std::holds_alternative<VariableValue::Boolean>(value->value)) return *value;
      return {VariableValue::Boolean{true}};
    case VariableType::Color:
      // Color shares the return after the switch, so a value outside the enum also gets a result.
      break;
  }
  if (value && std::holds_alternative<VariableValue::Color>(value->value)) return *value;
  return {VariableValue::Color{Color{0, 0, 0, 1}}};
}

// Compares a variable with its own default value. The first Boolean variable is preferred: if it
// resolves to false, the condition reads "variable equals false". With no variables the condition
// is simply true.
Expr default_condition(const Variables& variables) {
  if (variables.variables.empty()) return Expr::boolean(true);
  const auto boolean = std::find_if(variables.variables.begin(), variables.variables.end(), [](const Variable& v) {
    return v.resolved_type == VariableType::Boolean;
  });
  // front() is valid here because the empty list has already returned.
  const Variable& chosen = boolean != variables.variables.end() ? *boolean : variables.variables.front();
  return Expr::op(ExprOp::Equals,
                  {Expr::alias(chosen.id), Expr{Expr::Value{variable_value_or_default(variables, chosen)}}});
}

}  // namespace sketvane::doc
