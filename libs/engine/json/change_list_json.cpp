/*
 * Builds JSON values from record operations and from layer changes. An operation or entry key is a
 * variant, and std::visit turns the alternative it holds into an object with a single key naming
 * that alternative, so a reader can choose the form from the key alone. Operations that touch an
 * entry nest the entry key's object inside their own. The list functions call the single-item
 * converter for each element in turn, so the order of the input is kept.
 */
#include "engine/json/change_list_json_p.hpp"

#include <utility>
#include <variant>

#include "base/overloaded.hpp"
#include "doc/tree/node_field_json.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;

namespace {

// The key is copied into a string of its own and the inner value is moved in, so nothing in the
// result refers back to the arguments.
Value single_key(std::string_view key, Value inner) {
  Object o;
  o.insert(std::string(key), std::move(inner));
  return Value(std::move(o));
}

}  // namespace

// The number follows the order of the enumerators: inserting or moving one in NodeField changes
// the bytes of those after it.
std::uint8_t node_field_byte(doc::NodeField field) { return static_cast<std::uint8_t>(field); }

// Uses the field's name, so this form does not shift when the enumerators are renumbered.
Value node_field_to_value(doc::NodeField field) { return Value(collab::node_field_name(field)); }

Value doc_field_name_to_value(collab::DocField field) { return Value(collab::doc_field_name(field)); }

// There is no catch-all lambda, so a new alternative in EntryKey fails to compile until it gets a
// key here.
Value entry_key_to_value(const collab::EntryKey& entry) {
  return std::visit(base::Overloaded{
                        [](const collab::EntryKey::Style& e) { return single_key("style", Value(e.id)); },
                        [](const collab::EntryKey::Comment& e) { return single_key("comment", Value(e.id)); },
                        [](const collab::EntryKey::Collection& e) { return single_key("collection", Value(e.id)); },
                        [](const collab::EntryKey::Variable& e) { return single_key("variable", Value(e.id)); },
                        [](const collab::EntryKey::DevSnapshot& e) { return single_key("devSnapshot", Value(e.id)); },
                        [](const collab::EntryKey::Image& e) { return single_key("image", Value(e.hash)); },
                    },
                    entry.value);
}

Value record_op_to_value(const collab::RecordOp& op) {
  return std::visit(
      base::Overloaded{
          [](const collab::RecordOp::Create& c) {
            // The properties become an array of pairs, not an object, because an object would sort
            // them by key. The array keeps the order held in the operation.
            Array props;
            props.reserve(c.props.size());
            for (const auto& [field, value] : c.props) props.push_back(doc::prop_value_pair_to_value(field, value));
            // A missing parent is written as an explicit null, so "parent" is present in every
            // create.
            return single_key("create", Value(Object{{"id", c.id},
                                                     {"kind", Value(c.kind)},
                                                     {"parent", c.parent ? Value(*c.parent) : Value(nullptr)},
                                                     {"position", c.position},
                                                     {"props", Value(std::move(props))}}));
          },
          [](const collab::RecordOp::Set& s) {
            return single_key("set", Value(Object{{"id", s.id},
                                                  {"prop", node_field_to_value(s.prop)},
                                                  {"value", Value(s.value)}}));
          },
          [](const collab::RecordOp::Delete& d) { return single_key("delete", Value(Object{{"id", d.id}})); },
          [](const collab::RecordOp::SetDoc& s) {
            // Shares the "prop" key with "set" but takes its name from the document's fields, and
            // has no "id" because the target is the document itself.
            return single_key("setDoc",
                              Value(Object{{"prop", doc_field_name_to_value(s.prop)}, {"value", Value(s.value)}}));
          },
          [](const collab::RecordOp::Put& p) {
            // The value is passed on as it stands, even null. Putting null therefore differs from
            // "remove", which has no "value" key.
            return single_key("put", Value(Object{{"entry", entry_key_to_value(p.entry)}, {"value", Value(p.value)}}));
          },
          [](const collab::RecordOp::Remove& r) {
            return single_key("remove", Value(Object{{"entry", entry_key_to_value(r.entry)}}));
          },
      },
      op.value);
}

// An empty span gives an empty array.
Value record_ops_to_value(std::span<const collab::RecordOp> ops) {
  Array out;
  out.reserve(ops.size());
  for (const collab::RecordOp& op : ops) out.push_back(record_op_to_value(op));
  return Value(std::move(out));
}

std::string_view change_kind_name(ChangeKind kind) {
  // Without a default case, compilers that check switches over enums can point out a missing
  // enumerator.
  switch (kind) {
    case ChangeKind::Added: return "added";
    case ChangeKind::Removed: return "removed";
    case ChangeKind::Changed: return "changed";
  }
  // Reached only by a number outside the enumerators; the name is then an empty view.
  return {};
}

Value change_kind_to_value(ChangeKind kind) { return Value(change_kind_name(kind)); }

// All five texts are written even when empty, so a reader can count on the keys.
Value property_change_to_value(const PropertyChange& c) {
  return Value(Object{{"section", c.section},
                      {"property", c.property},
                      {"before", c.before},
                      {"after", c.after},
                      {"text", c.text}});
}

Value layer_change_to_value(const LayerChange& c) {
  // The order of the members here does not show in the output, where "change" comes first and
  // "type" last.
  Object o{{"id", c.id},
           {"name", c.name},
           {"type", c.type},
           {"change", change_kind_to_value(c.change)},
           {"depth", c.depth},
           {"layers", c.layers}};
  // A layer with no property changes has no "properties" key at all, so readers must take its
  // absence as an empty list.
  if (!c.properties.empty()) {
    Array props;
    props.reserve(c.properties.size());
    for (const PropertyChange& p : c.properties) props.push_back(property_change_to_value(p));
    o.insert("properties", Value(std::move(props)));
  }
  return Value(std::move(o));
}

Value layer_changes_to_value(std::span<const LayerChange> changes) {
  Array out;
  out.reserve(changes.size());
  for (const LayerChange& c : changes) out.push_back(layer_change_to_value(c));
  return Value(std::move(out));
}

}  // namespace sketvane::engine
