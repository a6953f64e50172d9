#pragma once

// The document record in the document text: one object whose fourteen keys,
// in this order, are "name", "pages", "nodes", "next_id", "styles",
// "variables", "current_page", "document_colors", "comments", "libraries",
// "color_profile", "image_presets", "annotation_categories" and
// "dev_snapshots". The first four are required; the next five are always
// written ("current_page" as null when there is none); the last five only
// when they hold something: a libraries record that is not empty, a profile
// other than "srgb", at least one image preset, an own list of annotation
// categories (even an empty one), at least one dev snapshot.
//
// "nodes" and "dev_snapshots" are objects keyed by node id in decimal
// digits, written in ascending numeric order ("9" before "10"); a member name
// that is not a number is refused. Keys the record does not know (the file
// container's envelope among them) are skipped; a key given twice is
// refused. The record is also read from an array of its values in key order,
// of which the first four are required; the writer never produces that form.
//
// The reader checks the form only: that the pages are pages, that the
// current page is one of them or that a node's own "id" matches its member
// name is for the tree's validation (normalize.hpp).
//
// The writer fails, and produces no text, rather than write what the reader
// refuses: a number that is not finite, or arrays and objects nested more
// than 127 levels deep (deep conditional actions holding deep expressions
// can reach that).

#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/content.hpp"
#include "base/json/error.hpp"
#include "base/json/typed_codec.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::base::json {
class PiecedText;
}

namespace sketvane::doc {

// Writes the fourteen keys into an object the caller has opened (the file
// container writes its envelope keys first). Errors stay in the writer.
void write_document_fields(const Document& doc, base::json::TextWriter& w);

// The whole record as compact text, or pretty text with `indent` per level.
[[nodiscard]] std::expected<std::string, base::json::Error> serialize_document(const Document& doc);
[[nodiscard]] std::expected<std::string, base::json::Error> serialize_document_pretty(
    const Document& doc, std::string_view indent = "  ");

// Reads a whole text holding the record, node by node where it reads that
// way (see deserialize_document_parts), else from the text's tree; errors
// carry the line and column.
[[nodiscard]] std::expected<Document, base::json::Error> deserialize_document(std::string_view text);
// The record from the tree parse_content made of `text`, for a caller that
// has looked at the parsed text first (the file container, for its
// envelope) and reads it without parsing it twice.
[[nodiscard]] std::expected<Document, base::json::Error> deserialize_document(const base::json::Content& parsed,
                                                                            std::string_view text);

// The record read node by node, as the whole text reads, holding one node's
// parsed tree at a time; none when any part does not read (reading the whole
// text then gives the error and its position). Beside the document: the
// text without the nodes (their map written `{}`) and its content, which
// hold whatever else the text carries.
struct DocumentParts {
  Document document;
  std::string rest_text;
  base::json::Content rest;
  // Whether the layers form a sound tree (validate_tree finds nothing),
  // checked as they were read.
  bool tree_sound = false;
};
[[nodiscard]] std::optional<DocumentParts> deserialize_document_parts(std::string_view text);
// The same over a text that arrives in pieces, holding only what the node
// being read needs (and what follows the map of layers, which is small);
// none also when the text ends early.
[[nodiscard]] std::optional<DocumentParts> deserialize_document_parts(base::json::PiecedText& text);

// Reads the "libraries" value into a new shared record; on failure nothing
// is stored and the error is in `ctx`.
[[nodiscard]] bool deserialize_shared_libraries(const base::json::Content& input, base::Cow<Libraries>& out,
                                                base::json::ReadContext& ctx);

// The file preview's view of "nodes": for each member name, as text, the
// node's "background" kept as the JSON value it is, or none when the node has
// none or it is null. Every other key of a node is skipped, whatever it
// holds; a node may also be an array of at most one value, its background. A
// member name given twice keeps the later node.
using PreviewNodes = std::map<std::string, std::optional<base::json::Value>, std::less<>>;

// Reads the value of "nodes" for the preview ("a map"; each node "struct
// Node"); on failure the error is in `ctx`.
[[nodiscard]] bool deserialize_preview_nodes(const base::json::Content& input, PreviewNodes& out,
                                             base::json::ReadContext& ctx);

}  // namespace sketvane::doc

namespace sketvane::base::json {

// The document record; also reachable through from_text / from_content /
// from_value and to_text / to_value.
template <>
struct Codec<doc::Document> {
  // "struct Document"
  static std::string expecting();
  static bool read(const Value& n, doc::Document& out, ReadContext& ctx);
  static bool read(const Content& n, doc::Document& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::Document& doc);
  static void write_text(const doc::Document& doc, TextWriter& w);
};

// The document's node map: an object keyed by node id in decimal, each
// value read into its own shared record.
template <>
struct Codec<doc::NodeMap> {
  static std::string expecting();
  static bool read(const Value& n, doc::NodeMap& out, ReadContext& ctx);
  static bool read(const Content& n, doc::NodeMap& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::NodeMap& nodes);
  static void write_text(const doc::NodeMap& nodes, TextWriter& w);
};

// A shared libraries record: read into a new record; written as the record.
template <>
struct Codec<base::Cow<doc::Libraries>> {
  static std::string expecting();
  static bool read(const Value& n, base::Cow<doc::Libraries>& out, ReadContext& ctx);
  static bool read(const Content& n, base::Cow<doc::Libraries>& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const base::Cow<doc::Libraries>& v);
  static void write_text(const base::Cow<doc::Libraries>& v, TextWriter& w);
};

template <>
struct Codec<doc::PreviewNodes> {
  static std::string expecting() { return "a map"; }
  static bool read(const Value& n, doc::PreviewNodes& out, ReadContext& ctx);
  static bool read(const Content& n, doc::PreviewNodes& out, ReadContext& ctx);
};

}  // namespace sketvane::base::json
