#include "doc/tree/document_json.hpp"

#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/parts.hpp"
#include "base/json/reader.hpp"
#include "base/json/typed.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/paint/paint_json_preset.hpp"
#include "doc/tree/layer_reader_p.hpp"
#include "doc/tree/library_json.hpp"
#include "doc/tree/node_json.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/values/comment_json.hpp"
#include "doc/values/dev_json.hpp"
#include "doc/values/dev_snapshot_json.hpp"
#include "doc/variables/style_json.hpp"
#include "doc/variables/variable_json.hpp"

namespace sketvane::doc {
namespace {

namespace j = base::json;

// The record as the reader fills it, field for field in key order; moved
// into a Document once the whole record has read.
struct DocumentRecord {
  std::string name;
  std::vector<NodeId> pages;
  NodeMap nodes;
  NodeId next_id = 0;
  std::vector<Style> styles;
  Variables variables;
  std::optional<NodeId> current_page;
  std::vector<Color> document_colors;
  std::vector<Comment> comments;
  base::Cow<Libraries> libraries;
  ColorProfile color_profile = ColorProfile::Srgb;
  std::vector<ImagePreset> image_presets;
  std::optional<std::vector<AnnotationCategory>> annotation_categories;
  std::map<NodeId, std::shared_ptr<const DevSnapshot>> dev_snapshots;
};

constexpr auto json_describe(j::Tag<DocumentRecord>) {
  using R = DocumentRecord;
  return j::record<R>(
      "Document", j::field("name", &R::name), j::field("pages", &R::pages), j::field("nodes", &R::nodes),
      j::field("next_id", &R::next_id), j::field("styles", &R::styles).defaulted(),
      j::field("variables", &R::variables).defaulted(),
      j::field("current_page", &R::current_page).defaulted(),
      j::field("document_colors", &R::document_colors).defaulted(),
      j::field("comments", &R::comments).defaulted(), j::field("libraries", &R::libraries).defaulted(),
      j::field("color_profile", &R::color_profile).defaulted(),
      j::field("image_presets", &R::image_presets).defaulted(),
      j::field("annotation_categories", &R::annotation_categories).defaulted(),
      j::field("dev_snapshots", &R::dev_snapshots).defaulted());
}

void fill_document(DocumentRecord&& rec, Document& out) {
  Document doc(std::move(rec.name));
  doc.pages = std::move(rec.pages);
  doc.replace_nodes(std::move(rec.nodes));
  doc.next_id = rec.next_id;
  doc.styles = std::move(rec.styles);
  doc.variables = std::move(rec.variables);
  doc.current_page = rec.current_page;
  doc.document_colors = std::move(rec.document_colors);
  doc.comments = std::move(rec.comments);
  doc.libraries = std::move(rec.libraries);
  doc.color_profile = rec.color_profile;
  doc.image_presets = std::move(rec.image_presets);
  doc.annotation_categories = std::move(rec.annotation_categories);
  doc.dev_snapshots = std::move(rec.dev_snapshots);
  out = std::move(doc);
}

template <class N>
bool read_document(const N& n, Document& out, j::ReadContext& ctx) {
  DocumentRecord rec;
  if (!j::Codec<DocumentRecord>::read(n, rec, ctx)) return false;
  fill_document(std::move(rec), out);
  return true;
}

// Hands each of the fourteen fields that are to be written to `put(key,
// value)`, in key order, by the rules of omission in the header.
template <class Put>
void each_written_field(const Document& doc, Put&& put) {
  put("name", doc.name);
  put("pages", doc.pages);
  put("nodes", doc.nodes());
  put("next_id", doc.next_id);
  put("styles", doc.styles.get());
  put("variables", doc.variables);
  put("current_page", doc.current_page);
  put("document_colors", doc.document_colors);
  put("comments", doc.comments.get());
  if (!doc.libraries->is_empty()) put("libraries", doc.libraries);
  if (doc.color_profile != ColorProfile::Srgb) put("color_profile", doc.color_profile);
  if (!doc.image_presets.empty()) put("image_presets", doc.image_presets);
  if (doc.annotation_categories) put("annotation_categories", *doc.annotation_categories);
  if (!doc.dev_snapshots.empty()) put("dev_snapshots", doc.dev_snapshots);
}

// ---- the node map

std::size_t key_end(const j::Member&) { return j::ReadContext::npos; }
std::size_t key_end(const j::ContentEntry& e) { return e.key_end; }

// A member name of the node map: the id in decimal digits. A negative or
// too large number is refused like an integer field; anything else with the
// text for a key that is not a number.
template <class E>
bool read_node_key(const E& e, NodeId& out, j::ReadContext& ctx) {
  const std::string_view key = e.key;
  const char* b = key.data();
  const char* end = b + key.size();
  if (auto r = std::from_chars(b, end, out); !key.empty() && r.ec == std::errc() && r.ptr == end) return true;
  std::int64_t negative = 0;
  if (auto r = std::from_chars(b, end, negative); !key.empty() && r.ec == std::errc() && r.ptr == end) {
    return ctx.fail_at(key_end(e), j::msg::invalid_value(j::msg::found_i64(negative), "u64"));
  }
  return ctx.fail_at(key_end(e), "invalid value: expected key to be a number in quotes");
}

template <class N>
bool read_nodes(const N& n, NodeMap& out, j::ReadContext& ctx) {
  if (n.kind() != j::Kind::Object) return j::fail_type(ctx, n, "a map");
  j::DepthGuard g(ctx, &n);
  if (!j::enter(g, n)) return false;
  const auto members = n.as_object();
  std::vector<std::pair<NodeId, NodeRef>> entries;
  entries.reserve(members.size());
  for (const auto& e : members) {
    NodeId id = 0;
    if (!read_node_key(e, id, ctx)) return false;
    // Read straight into the shared record: a record read aside and moved
    // in would be built twice.
    NodeRef& node = entries.emplace_back(id, NodeRef()).second;
    if (!j::Codec<Node>::read(e.value, node.make_mut(), ctx)) return false;
  }
  // A written map's ids ascend, and such a map is built in one pass; a
  // repeated id keeps the later record.
  out = NodeMap::from_sorted(std::move(entries));
  return true;
}

// ---- the file preview's nodes

template <class N>
bool read_preview_background(const N& n, std::optional<j::Value>& out, j::ReadContext& ctx) {
  if (n.kind() == j::Kind::Null) {
    out.reset();
    return true;
  }
  j::Value v;
  if (!j::Codec<j::Value>::read(n, v, ctx)) return false;
  out = std::move(v);
  return true;
}

template <class N>
bool read_preview_node(const N& n, std::optional<j::Value>& out, j::ReadContext& ctx) {
  if (n.kind() != j::Kind::Object && n.kind() != j::Kind::Array) return j::fail_type(ctx, n, "struct Node");
  j::DepthGuard g(ctx, &n);
  if (!j::enter(g, n)) return false;
  std::optional<j::Value> background;
  if (n.kind() == j::Kind::Array) {
    const auto& elems = n.as_array();
    if (elems.size() > 1) return j::fail_surplus(ctx, n, 1);
    if (!elems.empty() && !read_preview_background(elems[0], background, ctx)) return false;
    out = std::move(background);
    return true;
  }
  bool seen = false;
  for (const auto& e : n.as_object()) {
    if (std::string_view(e.key) != "background") continue;
    if (seen) return ctx.fail_at(key_end(e), j::msg::duplicate_field("background"));
    seen = true;
    if (!read_preview_background(e.value, background, ctx)) return false;
  }
  out = std::move(background);
  return true;
}

template <class N>
bool read_preview_nodes(const N& n, PreviewNodes& out, j::ReadContext& ctx) {
  if (n.kind() != j::Kind::Object) return j::fail_type(ctx, n, "a map");
  j::DepthGuard g(ctx, &n);
  if (!j::enter(g, n)) return false;
  PreviewNodes nodes;
  for (const auto& e : n.as_object()) {
    std::optional<j::Value> background;
    if (!read_preview_node(e.value, background, ctx)) return false;
    nodes.insert_or_assign(std::string(std::string_view(e.key)), std::move(background));
  }
  out = std::move(nodes);
  return true;
}

// The decimal text of an id, for a member name.
struct IdText {
  explicit IdText(NodeId id)
      : size(static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, id).ptr - digits)) {}
  std::string_view view() const { return {digits, size}; }
  char digits[20];
  std::size_t size;
};

}  // namespace

void write_document_fields(const Document& doc, base::json::TextWriter& w) {
  // Whatever is written must read back.
  w.limit_depth(static_cast<std::size_t>(j::kDepthBudget - 1));
  each_written_field(doc, [&w](std::string_view key, const auto& v) {
    w.key(key);
    j::Codec<std::remove_cvref_t<decltype(v)>>::write_text(v, w);
  });
}

std::expected<std::string, base::json::Error> serialize_document(const Document& doc) {
  j::TextWriter w;
  j::Codec<Document>::write_text(doc, w);
  return std::move(w).finish();
}

std::expected<std::string, base::json::Error> serialize_document_pretty(const Document& doc,
                                                                        std::string_view indent) {
  j::TextWriter w(indent);
  j::Codec<Document>::write_text(doc, w);
  return std::move(w).finish();
}

std::expected<Document, base::json::Error> deserialize_document(std::string_view text) {
  if (auto parts = deserialize_document_parts(text)) return std::move(parts->document);
  auto content = j::parse_content(text);
  if (!content) return std::unexpected(std::move(content.error()));
  return deserialize_document(*content, text);
}

std::expected<Document, base::json::Error> deserialize_document(const base::json::Content& parsed,
                                                                std::string_view text) {
  return j::from_parsed_text<Document>(parsed, text);
}

std::optional<DocumentParts> deserialize_document_parts(std::string_view text) {
  j::PiecedText whole(text);
  return deserialize_document_parts(whole);
}

std::optional<DocumentParts> deserialize_document_parts(j::PiecedText& text) {
  // Everything before the map of layers is kept for the rest of the record.
  std::optional<std::size_t> start;
  while (!(start = j::root_member_object(text.window(), "nodes"))) {
    if (!text.more()) return std::nullopt;
  }
  DocumentParts out;
  out.rest_text.append(text.window().substr(0, *start)).append("{}");
  text.consume(*start);

  // Each node stands two levels down in the whole text (the root object,
  // then the map), and is read with the budget it would have there.
  constexpr int kLevelsDown = 2;
  // The layers go into the map in batches, in file order. A written map's
  // ids ascend, and a batch of ascending ids is set with about one walk
  // down the map per leaf, each leaf filled before the next; no list of all
  // the layers is held beside the map (it would stay behind as free memory
  // the size of the list).
  constexpr std::size_t kBatch = 256;
  NodeMap nodes;
  std::vector<std::pair<NodeId, NodeRef>> batch;
  batch.reserve(kBatch);
  TreeCheck tree;
  RepeatedFields repeats;
  for (bool first = true;;) {
    const std::string_view window = text.window();
    j::ObjectCursor members = first ? j::ObjectCursor(window, 0) : j::ObjectCursor::after_value(window, 0);
    std::string_view key;
    std::string_view from_value;
    if (!members.next(key, from_value)) {
      if (members.ok()) {
        text.consume(members.end());
        break;
      }
      // The member, or the end of the map, has not all arrived yet.
      if (!text.more()) return std::nullopt;
      continue;
    }
    const std::size_t value_at = static_cast<std::size_t>(from_value.data() - window.data());
    // A layer is an object: it reads only once its closing brace has come,
    // so it is parsed where it stands, with no scan for its end first. Any
    // other value is no layer, and the whole text says why.
    if (from_value.front() != '{') return std::nullopt;
    NodeId id = 0;
    const char* key_end = key.data() + key.size();
    if (key.empty() || key.front() < '0' || key.front() > '9') return std::nullopt;
    if (auto r = std::from_chars(key.data(), key_end, id); r.ec != std::errc() || r.ptr != key_end) return std::nullopt;
    std::size_t used = 0;
    NodeRef ref;
    // A plain layer in a padded window is read from its text; what that
    // leaves, the quick reading parses, and what the quick one gives up on,
    // the plain one reads and judges.
    bool read = false;
    if (text.padded()) {
      if (auto n = read_layer_text(from_value, ref.make_mut(), repeats)) {
        used = *n;
        read = true;
      } else {
        ref = NodeRef();
      }
    }
    if (!read) {
      std::optional<j::Content> quick;
      if (text.padded()) quick = j::parse_padded_content_prefix(from_value, kLevelsDown, used, repeats.known());
      std::expected<j::Content, j::Error> content = quick ? std::expected<j::Content, j::Error>(std::move(*quick))
                                                          : j::parse_content_prefix(from_value, kLevelsDown, used);
      if (!content) {
        // Either the layer has not all arrived (then more comes and it is
        // read again from its start, once per piece at most), or it is
        // malformed.
        if (j::detail::value_end(window, value_at) != std::string_view::npos || !text.more()) return std::nullopt;
        continue;
      }
      j::ReadContext ctx;
      ctx.from_text = true;
      ctx.depth = j::kDepthBudget - kLevelsDown;
      if (!read_layer_in_place(*content, from_value, ref.make_mut(), ctx, repeats)) return std::nullopt;
    }
    // A repeated id keeps the later record, as in read_nodes (and leaves
    // the tree to be checked rule by rule).
    tree.add(id, *ref);
    batch.emplace_back(id, std::move(ref));
    if (batch.size() == kBatch) {
      nodes.set_each(std::move(batch));
      batch.clear();
    }
    text.consume(value_at + used);
    first = false;
  }
  while (text.more()) {
  }
  out.rest_text.append(text.window());
  auto rest = j::parse_content(out.rest_text);
  if (!rest) return std::nullopt;
  j::ReadContext ctx;
  ctx.from_text = true;
  DocumentRecord rec;
  if (!j::Codec<DocumentRecord>::read(*rest, rec, ctx) || !rec.nodes.empty()) return std::nullopt;
  nodes.set_each(std::move(batch));
  rec.nodes = std::move(nodes);
  fill_document(std::move(rec), out.document);
  out.rest = std::move(*rest);
  out.tree_sound = tree.sound(out.document.pages, out.document.libraries->store);
  return out;
}

bool deserialize_shared_libraries(const base::json::Content& input, base::Cow<Libraries>& out,
                                  base::json::ReadContext& ctx) {
  Libraries rec;
  if (!j::Codec<Libraries>::read(input, rec, ctx)) return false;
  out = base::Cow<Libraries>(std::move(rec));
  return true;
}

bool deserialize_preview_nodes(const base::json::Content& input, PreviewNodes& out,
                               base::json::ReadContext& ctx) {
  return read_preview_nodes(input, out, ctx);
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

std::string Codec<doc::Document>::expecting() { return "struct Document"; }

bool Codec<doc::Document>::read(const Value& n, doc::Document& out, ReadContext& ctx) {
  return doc::read_document(n, out, ctx);
}

bool Codec<doc::Document>::read(const Content& n, doc::Document& out, ReadContext& ctx) {
  return doc::read_document(n, out, ctx);
}

std::expected<Value, Error> Codec<doc::Document>::to_value(const doc::Document& doc) {
  Object obj;
  std::expected<void, Error> result;
  doc::each_written_field(doc, [&](std::string_view key, const auto& v) {
    if (!result) return;
    auto fv = Codec<std::remove_cvref_t<decltype(v)>>::to_value(v);
    if (!fv) {
      result = std::unexpected(std::move(fv.error()));
      return;
    }
    obj.insert(std::string(key), std::move(*fv));
  });
  if (!result) return std::unexpected(std::move(result.error()));
  return Value(std::move(obj));
}

void Codec<doc::Document>::write_text(const doc::Document& doc, TextWriter& w) {
  w.begin_object();
  doc::write_document_fields(doc, w);
  w.end_object();
}

bool Codec<doc::PreviewNodes>::read(const Value& n, doc::PreviewNodes& out, ReadContext& ctx) {
  return doc::read_preview_nodes(n, out, ctx);
}

bool Codec<doc::PreviewNodes>::read(const Content& n, doc::PreviewNodes& out, ReadContext& ctx) {
  return doc::deserialize_preview_nodes(n, out, ctx);
}

std::string Codec<doc::NodeMap>::expecting() { return "a map"; }

bool Codec<doc::NodeMap>::read(const Value& n, doc::NodeMap& out, ReadContext& ctx) {
  return doc::read_nodes(n, out, ctx);
}

bool Codec<doc::NodeMap>::read(const Content& n, doc::NodeMap& out, ReadContext& ctx) {
  return doc::read_nodes(n, out, ctx);
}

std::expected<Value, Error> Codec<doc::NodeMap>::to_value(const doc::NodeMap& nodes) {
  std::vector<Member> members;
  members.reserve(nodes.size());
  for (const auto& [id, ref] : nodes) {
    auto nv = Codec<doc::Node>::to_value(*ref);
    if (!nv) return std::unexpected(std::move(nv.error()));
    members.push_back(Member{std::string(doc::IdText(id).view()), std::move(*nv)});
  }
  return Value(Object::from_members(std::move(members)));
}

void Codec<doc::NodeMap>::write_text(const doc::NodeMap& nodes, TextWriter& w) {
  w.begin_object();
  for (const auto& [id, ref] : nodes) {
    w.key(doc::IdText(id).view());
    Codec<doc::Node>::write_text(*ref, w);
  }
  w.end_object();
}

std::string Codec<base::Cow<doc::Libraries>>::expecting() { return Codec<doc::Libraries>::expecting(); }

bool Codec<base::Cow<doc::Libraries>>::read(const Value& n, base::Cow<doc::Libraries>& out,
                                            ReadContext& ctx) {
  doc::Libraries rec;
  if (!Codec<doc::Libraries>::read(n, rec, ctx)) return false;
  out = base::Cow<doc::Libraries>(std::move(rec));
  return true;
}

bool Codec<base::Cow<doc::Libraries>>::read(const Content& n, base::Cow<doc::Libraries>& out,
                                            ReadContext& ctx) {
  return doc::deserialize_shared_libraries(n, out, ctx);
}

std::expected<Value, Error> Codec<base::Cow<doc::Libraries>>::to_value(const base::Cow<doc::Libraries>& v) {
  return Codec<doc::Libraries>::to_value(*v);
}

void Codec<base::Cow<doc::Libraries>>::write_text(const base::Cow<doc::Libraries>& v, TextWriter& w) {
  Codec<doc::Libraries>::write_text(*v, w);
}

}  // namespace sketvane::base::json
