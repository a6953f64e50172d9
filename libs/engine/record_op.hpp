#pragma once

// The record operations of the change history, as far as the engine reads
// them: the change list that "collab.diff" measures and the branch review
// lists. Only the types and their texts are here; diffing documents into
// operations and applying them belong to the change-history layer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/node_field.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::engine {

// A document-level field that one operation sets. The index is the field's
// byte in the compact encoding.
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

// The key of one document entry, in variant order.
struct EntryKey {
  struct Style {
    std::string id;
  };
  struct Comment {
    std::uint64_t id = 0;
  };
  struct Collection {
    std::string id;
  };
  struct Variable {
    std::string id;
  };
  struct DevSnapshot {
    doc::NodeId id = 0;
  };
  struct Image {
    std::string hash;
  };
  std::variant<Style, Comment, Collection, Variable, DevSnapshot, Image> value;
};

// One operation on one record of a shared document, in variant order.
struct RecordOp {
  struct Create {
    doc::NodeId id = 0;
    base::json::Value kind;
    std::optional<doc::NodeId> parent;
    std::string position;
    std::vector<std::pair<doc::NodeField, base::json::Value>> props;
  };
  struct Set {
    doc::NodeId id = 0;
    doc::NodeField prop = doc::NodeField::Parent;
    base::json::Value value;
  };
  struct Delete {
    doc::NodeId id = 0;
  };
  struct SetDoc {
    DocField prop = DocField::Name;
    base::json::Value value;
  };
  struct Put {
    EntryKey entry;
    base::json::Value value;
  };
  struct Remove {
    EntryKey entry;
  };
  std::variant<Create, Set, Delete, SetDoc, Put, Remove> value;
};

// The change history's error, in variant order; its text is what callers
// show.
struct CollabError {
  struct NoSuchNode {
    doc::NodeId id = 0;
  };
  struct Other {
    std::string text;
  };
  struct Encode {
    std::string detail;
  };
  struct Decode {
    std::string detail;
  };
  struct Protocol {
    std::string detail;
  };
  std::variant<NoSuchNode, Other, Encode, Decode, Protocol> value;

  std::string to_string() const;
};

}  // namespace sketvane::engine
