/*
 * Reduces two document versions to a list of record operations, working through the plain document
 * fields, four keyed lists, the dev snapshots and the images, in that order. Every helper appends
 * to one shared `ops` vector and takes the values it writes from the after document, so an
 * operation carries a final value and not a delta. The lists go through one template driven by a
 * small description of each list. The first value that fails to encode ends the walk, and its
 * error is passed up unchanged.
 */
#include "collab/entry_diff.hpp"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/json/typed_codec.hpp"
#include "collab/field_compare.hpp"
#include "collab/field_value.hpp"
#include "doc/values/comment_json.hpp"
#include "doc/values/dev_snapshot_json.hpp"
#include "doc/variables/style_json.hpp"
#include "doc/variables/variable_json.hpp"

namespace sketvane::collab {

namespace j = base::json;

namespace {

using Result = std::expected<void, CollabError>;

// Encodes the field as it stands in `after`. The push comes after the error check, so a failed
// read appends nothing.
Result set_doc(const doc::Document& after, DocField field, std::vector<RecordOp>& ops) {
  auto value = doc_field_value(after, field);
  if (!value) return std::unexpected(std::move(value.error()));
  ops.push_back(RecordOp{RecordOp::SetDoc{field, std::move(*value)}});
  return {};
}

// Wraps the codec's error as the text of a CollabError::Encode, so callers can pass every failure
// on in one error type.
template <class T>
std::expected<j::Value, CollabError> encode(const T& v) {
  auto value = j::to_value(v);
  if (!value) return std::unexpected(CollabError{CollabError::Encode{value.error().to_string()}});
  return std::move(*value);
}

// How one keyed list is diffed: its records' id, entry key and fields.
template <class T, class Id>
struct KeyedList {
  // The spans only borrow the documents' lists, so both documents must stay alive and unchanged
  // while a KeyedList is in use.
  std::span<const T> before;
  std::span<const T> after;
  Id (*id)(const T&);
  EntryKey (*key)(const Id&);
  // Sent with the full list when ids repeat. `order_field` is sent when entries can be handled one
  // by one but end up in another order.
  DocField whole_field;
  DocField order_field;
};

template <class Id>
struct IdHash {
  std::size_t operator()(const Id& id) const { return std::hash<Id>{}(id); }
};

// The set's insert reports false for an id already present, so the scan stops at the first repeat:
// S:1, S:1, S:9 ends at the second element. An empty list has no repeats.
template <class T, class Id>
bool has_repeats(std::span<const T> list, Id (*id)(const T&)) {
  std::unordered_set<Id, IdHash<Id>> seen;
  seen.reserve(list.size());
  for (const T& item : list) {
    if (!seen.insert(id(item)).second) return true;
  }
  return false;
}

// Example: before is [S:1, S:2], after is [S:3, S:2 renamed]. S:3 and S:2 are put and S:1 is
// removed, which leaves [S:2, S:3]. That is not the after order, so the order field follows.
template <class T, class Id>
Result diff_list(const doc::Document& after_doc, const KeyedList<T, Id>& list, std::vector<RecordOp>& ops) {
  // Equal lists leave here, before the sets and maps below are built. A list holding a NaN never
  // compares equal and goes on to the entry by entry pass.
  if (lists_eq(list.before, list.after)) return {};
  // An entry key names an entry by its id alone, so two entries with one id could not be told
  // apart by Put or Remove. A repeat on either side therefore sends the whole list.
  if (has_repeats(list.before, list.id) || has_repeats(list.after, list.id)) {
    return set_doc(after_doc, list.whole_field, ops);
  }
  // Holds pointers into the before span, which stay valid because nothing here changes that list.
  std::unordered_map<Id, const T*, IdHash<Id>> before_by_id;
  before_by_id.reserve(list.before.size());
  for (const T& item : list.before) before_by_id.emplace(list.id(item), &item);
  std::unordered_set<Id, IdHash<Id>> after_ids;
  after_ids.reserve(list.after.size());
  for (const T& item : list.after) after_ids.insert(list.id(item));

  for (const T& item : list.after) {
    const auto it = before_by_id.find(list.id(item));
    // The match is by id and value, not by index, so an entry that only moved gives no Put; its
    // move shows up in the order check further down.
    if (it != before_by_id.end() && *it->second == item) continue;
    auto value = encode(item);
    if (!value) return std::unexpected(std::move(value.error()));
    ops.push_back(RecordOp{RecordOp::Put{list.key(list.id(item)), std::move(*value)}});
  }
  // Removes come after all the Puts, and the order field last, because the order check assumes
  // both have been applied.
  for (const T& item : list.before) {
    if (!after_ids.contains(list.id(item)))
      ops.push_back(RecordOp{RecordOp::Remove{list.key(list.id(item))}});
  }

  // The order the Puts and Removes leave: kept entries in their old order,
  // then the new ones in the after order.
  std::vector<Id> expected;
  // Ids are unique by now, so kept entries plus new ones add up to exactly the after list's
  // length.
  expected.reserve(list.after.size());
  for (const T& item : list.before) {
    if (after_ids.contains(list.id(item))) expected.push_back(list.id(item));
  }
  for (const T& item : list.after) {
    if (!before_by_id.contains(list.id(item))) expected.push_back(list.id(item));
  }
  // The size test also keeps `list.after[i]` within bounds in the loop that follows.
  bool same_order = expected.size() == list.after.size();
  // Example: S:0 inserted before S:1 and S:2 gives an expected order of S:1, S:2, S:0, which
  // already fails at index 0. Added at the end instead, it matches and no order operation is
  // needed.
  for (std::size_t i = 0; same_order && i < expected.size(); ++i)
    same_order = expected[i] == list.id(list.after[i]);
  if (!same_order) return set_doc(after_doc, list.order_field, ops);
  return {};
}

// Tries pointers before contents, at the snapshot and then at each layer. Two null snapshots are
// equal, one null is not. Layers are paired by index, so a reordering counts as a change.
bool snapshots_eq(const std::shared_ptr<const doc::DevSnapshot>& a,
                  const std::shared_ptr<const doc::DevSnapshot>& b) {
  if (a == b) return true;
  if (!a || !b || a->nodes.size() != b->nodes.size()) return false;
  for (std::size_t i = 0; i < a->nodes.size(); ++i) {
    const auto& x = a->nodes[i];
    const auto& y = b->nodes[i];
    // A layer shared by both snapshots is skipped without a look inside, so it counts as equal
    // even if it holds a NaN.
    if (x == y) continue;
    if (!x || !y || node_differs(*x, *y)) return false;
  }
  return true;
}

// Compares the cheap dimensions first and the byte contents only when the two buffers are separate
// objects.
bool images_eq(const doc::ImageValue& a, const doc::ImageValue& b) {
  if (a.width != b.width || a.height != b.height) return false;
  if (a.bytes == b.bytes) return true;
  // With at least one buffer absent, the images are equal only if neither has any bytes: a null
  // buffer matches an empty one but not one holding 3 bytes.
  if (!a.bytes || !b.bytes) return (a.bytes ? a.bytes->empty() : true) && (b.bytes ? b.bytes->empty() : true);
  return *a.bytes == *b.bytes;
}

// Puts of the after map's new and changed entries, then Removes of the
// before map's entries that are gone, each in ascending key order.
template <class Map, class Eq, class Write, class Key>
Result diff_map(const Map& before, const Map& after, Eq eq, Write write, Key key,
                std::vector<RecordOp>& ops) {
  for (const auto& [k, v] : after) {
    const auto it = before.find(k);
    if (it != before.end() && eq(it->second, v)) continue;
    auto value = write(v);
    if (!value) return std::unexpected(std::move(value.error()));
    ops.push_back(RecordOp{RecordOp::Put{key(k), std::move(*value)}});
  }
  for (const auto& [k, v] : before) {
    if (!after.contains(k)) ops.push_back(RecordOp{RecordOp::Remove{key(k)}});
  }
  return {};
}

// As diff_map, for the image store: a persistent map, whose diff visits only
// the entries the two stores do not share, so an edit beside a store of many
// images costs nothing for them.
Result diff_images(const doc::ImageMap& before, const doc::ImageMap& after, std::vector<RecordOp>& ops) {
  // The walk can meet removed and changed entries in any mix, so removed hashes wait here until
  // all the Puts are appended.
  std::vector<std::string> removed;
  // Starts out as success. The callback can only return a bool, so it leaves an encoding error
  // here for the check after the walk.
  Result result;
  before.diff(after, [&](const std::string& hash, const doc::ImageValue* was, const doc::ImageValue* now) {
    if (!now) {
      removed.push_back(hash);
      return true;
    }
    // `was` is null for a new image. An entry can be visited because it was rewritten and still
    // hold equal contents, and then nothing is written.
    if (was && images_eq(*was, *now)) return true;
    auto value = image_entry_value(*now);
    if (!value) {
      result = std::unexpected(std::move(value.error()));
      return false;
    }
    ops.push_back(RecordOp{RecordOp::Put{EntryKey{EntryKey::Image{hash}}, std::move(*value)}});
    return true;
  });
  if (!result) return result;
  for (std::string& hash : removed) ops.push_back(RecordOp{RecordOp::Remove{EntryKey{EntryKey::Image{std::move(hash)}}}});
  return {};
}

std::string style_id(const doc::Style& s) { return s.id; }
std::uint64_t comment_id(const doc::Comment& c) { return c.id; }
std::string collection_id(const doc::Collection& c) { return c.id; }
std::string variable_id(const doc::Variable& v) { return v.id; }

}  // namespace

Result diff_document_entries(const doc::Document& before, const doc::Document& after,
                             std::vector<RecordOp>& ops) {
  // The position in this array is cast to a DocField below, so the entries must follow the
  // enumerators' order from zero. Inserting or moving one alone would send the wrong field.
  const bool fields_differ[] = {
      before.name != after.name,
      before.current_page != after.current_page,
      !lists_eq<doc::Color>(before.document_colors, after.document_colors),
      before.color_profile != after.color_profile,
      !lists_eq<doc::ImagePreset>(before.image_presets, after.image_presets),
      !(before.annotation_categories == after.annotation_categories),
      !(before.libraries.get() == after.libraries.get()),
  };
  for (std::size_t i = 0; i < std::size(fields_differ); ++i) {
    if (!fields_differ[i]) continue;
    if (auto r = set_doc(after, static_cast<DocField>(i), ops); !r) return r;
  }

  // The key lambdas capture nothing, which lets them convert to the plain function pointers
  // KeyedList holds.
  const KeyedList<doc::Style, std::string> styles{
      before.styles,    after.styles,
      style_id,         [](const std::string& id) { return EntryKey{EntryKey::Style{id}}; },
      DocField::Styles, DocField::StyleOrder};
  if (auto r = diff_list(after, styles, ops); !r) return r;
  const KeyedList<doc::Comment, std::uint64_t> comments{
      before.comments,    after.comments,
      comment_id,         [](const std::uint64_t& id) { return EntryKey{EntryKey::Comment{id}}; },
      DocField::Comments, DocField::CommentOrder};
  if (auto r = diff_list(after, comments, ops); !r) return r;
  const KeyedList<doc::Collection, std::string> collections{
      before.variables.collections,
      after.variables.collections,
      collection_id,
      [](const std::string& id) { return EntryKey{EntryKey::Collection{id}}; },
      DocField::Collections,
      DocField::CollectionOrder};
  if (auto r = diff_list(after, collections, ops); !r) return r;
  const KeyedList<doc::Variable, std::string> variables{
      before.variables.variables,
      after.variables.variables,
      variable_id,
      [](const std::string& id) { return EntryKey{EntryKey::Variable{id}}; },
      DocField::Variables,
      DocField::VariableOrder};
  if (auto r = diff_list(after, variables, ops); !r) return r;

  // Snapshots are compared by content, so one rebuilt with equal layers gives no operation.
  if (auto r = diff_map(
          before.dev_snapshots, after.dev_snapshots, snapshots_eq,
          [](const std::shared_ptr<const doc::DevSnapshot>& s) { return encode(s); },
          [](const NodeId& id) { return EntryKey{EntryKey::DevSnapshot{id}}; }, ops);
      !r) {
    return r;
  }
  return diff_images(before.images, after.images, ops);
}

}  // namespace sketvane::collab
