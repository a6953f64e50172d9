#pragma once

// The vocabulary of the change history: a shared document seen as keyed
// records (each layer with its fields, the document-level fields, and the
// entries of its keyed lists), the operations on them, the keys under which
// branch review groups changes, the document with the position key of every
// layer, and the history's error.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "base/persistent_map.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node_field.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::collab {

using doc::NodeField;
using doc::NodeId;

// "parent", "position", "name", ... "devResources": the field's variant name
// with its first letter lower-cased.
std::string_view node_field_name(NodeField field);

// A document-level field that one operation sets. The index is the field's
// byte in the compact encoding. The list fields carry a whole list, the
// order fields the order of that list's ids.
enum class DocField : std::uint8_t {
  Name,
  CurrentPage,
  DocumentColors,
  ColorProfile,
  ImagePresets,
  AnnotationCategories,
  Libraries,
  Styles,
  StyleOrder,
  Comments,
  CommentOrder,
  Collections,
  CollectionOrder,
  Variables,
  VariableOrder,
};
inline constexpr std::size_t kDocFieldCount = 15;
// "name", "currentPage", ... "variableOrder".
std::string_view doc_field_name(DocField field);

// The key of one document entry, in variant order. Ordered by variant, then
// payload (texts byte by byte, a prefix first; numbers unsigned).
struct EntryKey {
  struct Style {
    std::string id;
    friend auto operator<=>(const Style&, const Style&) = default;
  };
  struct Comment {
    std::uint64_t id = 0;
    friend auto operator<=>(const Comment&, const Comment&) = default;
  };
  struct Collection {
    std::string id;
    friend auto operator<=>(const Collection&, const Collection&) = default;
  };
  struct Variable {
    std::string id;
    friend auto operator<=>(const Variable&, const Variable&) = default;
  };
  struct DevSnapshot {
    NodeId id = 0;
    friend auto operator<=>(const DevSnapshot&, const DevSnapshot&) = default;
  };
  struct Image {
    std::string hash;
    friend auto operator<=>(const Image&, const Image&) = default;
  };
  std::variant<Style, Comment, Collection, Variable, DevSnapshot, Image> value;

  friend auto operator<=>(const EntryKey&, const EntryKey&) = default;
};

// One operation on one record of a shared document, in variant order (the
// index is the variant's byte on the wire). Values travel as JSON values;
// two operations are equal when variant and every field are equal, `props`
// element by element in order.
struct RecordOp {
  // A new layer: its kind value, its parent (none for a page), its position
  // key among its siblings (empty when none is known) and the fields in
  // which it differs from a fresh layer of its kind, in field order.
  struct Create {
    NodeId id = 0;
    base::json::Value kind;
    std::optional<NodeId> parent;
    std::string position;
    std::vector<std::pair<NodeField, base::json::Value>> props;
    friend bool operator==(const Create&, const Create&) = default;
  };
  // One field of one layer; `Parent` carries the parent id or null,
  // `Position` the key text.
  struct Set {
    NodeId id = 0;
    NodeField prop = NodeField::Parent;
    base::json::Value value;
    friend bool operator==(const Set&, const Set&) = default;
  };
  // The layer and its subtree go.
  struct Delete {
    NodeId id = 0;
    friend bool operator==(const Delete&, const Delete&) = default;
  };
  struct SetDoc {
    DocField prop = DocField::Name;
    base::json::Value value;
    friend bool operator==(const SetDoc&, const SetDoc&) = default;
  };
  // Inserts or replaces one document entry.
  struct Put {
    EntryKey entry;
    base::json::Value value;
    friend bool operator==(const Put&, const Put&) = default;
  };
  struct Remove {
    EntryKey entry;
    friend bool operator==(const Remove&, const Remove&) = default;
  };
  std::variant<Create, Set, Delete, SetDoc, Put, Remove> value;

  friend bool operator==(const RecordOp&, const RecordOp&) = default;
};

// The key of one record as branch review groups and shows changes. Ordered
// by variant (Field, Layer, Doc, Entry), then payload: ids unsigned, then
// the field's index; entry keys as EntryKey orders them.
struct RecordKey {
  struct Field {
    NodeId id = 0;
    NodeField field = NodeField::Parent;
    friend auto operator<=>(const Field&, const Field&) = default;
  };
  struct Layer {
    NodeId id = 0;
    friend auto operator<=>(const Layer&, const Layer&) = default;
  };
  struct Doc {
    DocField field = DocField::Name;
    friend auto operator<=>(const Doc&, const Doc&) = default;
  };
  struct Entry {
    EntryKey entry;
    friend auto operator<=>(const Entry&, const Entry&) = default;
  };
  std::variant<Field, Layer, Doc, Entry> value;

  friend auto operator<=>(const RecordKey&, const RecordKey&) = default;

  // "12/fills", "12/layer", "doc/currentPage", "comment/3", "style/S:1" ...
  // Nothing is escaped; no operation reads a text back into a key.
  std::string to_string() const;
};

// The change history's error, in variant order; its text is what callers
// show.
struct CollabError {
  struct NoSuchNode {
    NodeId id = 0;
    friend bool operator==(const NoSuchNode&, const NoSuchNode&) = default;
  };
  struct Other {
    std::string text;
    friend bool operator==(const Other&, const Other&) = default;
  };
  struct Encode {
    std::string detail;
    friend bool operator==(const Encode&, const Encode&) = default;
  };
  struct Decode {
    std::string detail;
    friend bool operator==(const Decode&, const Decode&) = default;
  };
  struct Protocol {
    std::string detail;
    friend bool operator==(const Protocol&, const Protocol&) = default;
  };
  std::variant<NoSuchNode, Other, Encode, Decode, Protocol> value;

  friend bool operator==(const CollabError&, const CollabError&) = default;

  std::string to_string() const;
};

// The position key of every layer among its siblings (pages among the
// pages), by id.
using PositionKeys = base::PersistentMap<NodeId, std::string>;

// A document with the position key of every page and child: the form in
// which the history, the hub, the diff and branch code hold documents.
struct KeyedDocument {
  doc::Document document;
  PositionKeys position_keys;
};

// Gives the document its position keys: the pages, then every layer's
// children in ascending id order of the layer, keyed afresh; a parentless
// layer outside the page list gets "a0". The in-memory set of changed ids is
// emptied (it is no part of the record form).
KeyedDocument keyed_document(doc::Document document);

// Keys one list of siblings afresh, the i-th id with the i-th key of a run
// between two open bounds (a0, a1, ...), replacing earlier keys.
void key_children(PositionKeys& position_keys, std::span<const NodeId> ids);

// The value of the first "name=value" pair of that name in a query of
// "&"-separated pairs; pairs without "=" are skipped; nothing is decoded.
std::optional<std::string> query_param(std::string_view query, std::string_view name);

// The access of a live-session link.
enum class Access : std::uint8_t { Edit, View };

// "edit" or "view", white space around and ASCII case ignored; none for
// anything else.
std::optional<Access> parse_access(std::string_view text);

}  // namespace sketvane::collab
