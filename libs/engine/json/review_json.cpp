/*
 * Writes the records of inspection and branch review as JSON. Each `json_describe` lists a
 * record's members, and the public functions run `j::to_value` over them, with `shown_record` as
 * the last step for records. Fields that need a different writer, such as layer changes and change
 * words, are routed through the two small adapters by `with_codec`. The rest turns a camel-case
 * field name into the label shown for a document-level property.
 */
#include "engine/json/review_json.hpp"

#include "base/json/typed.hpp"
#include "base/utf8.hpp"
#include "doc/values/unit_enums_json.hpp"
#include "engine/json/shown_p.hpp"

namespace sketvane::engine {

namespace j = base::json;

namespace {

// The change records' own writers, for the fields that hold them.
j::Value layer_changes_value(const std::vector<LayerChange>& changes) {
  return layer_changes_to_value(changes);
}
// Gives document changes the capitalised word, so "Added" here stands beside "added" in a layer
// change of the same review side.
j::Value review_change_value(const ChangeKind& kind) { return j::Value(review_change_word(kind)); }

}  // namespace

constexpr auto json_describe(j::Tag<InspectRow>) {
  using R = InspectRow;
  return j::record<R>("InspectRow", j::field("label", &R::label), j::field("value", &R::value),
                      j::field("color", &R::color).omit_if_none(),
                      j::field("token", &R::token).omit_if_none());
}

constexpr auto json_describe(j::Tag<InspectSection>) {
  return j::record<InspectSection>("InspectSection", j::field("title", &InspectSection::title),
                                   j::field("rows", &InspectSection::rows));
}

constexpr auto json_describe(j::Tag<AssetKind>) {
  // Only words are given, without enumerators, so their order carries the mapping and must follow
  // the enum. The same holds for `ConflictSide` below.
  return j::enumeration<AssetKind>("AssetKind", "export", "icon", "image");
}

constexpr auto json_describe(j::Tag<InspectAsset>) {
  using A = InspectAsset;
  return j::record<A>("InspectAsset", j::field("id", &A::id), j::field("name", &A::name),
                      j::field("kind", &A::kind), j::field("exports", &A::exports));
}

constexpr auto json_describe(j::Tag<ReadyForDevItem>) {
  using R = ReadyForDevItem;
  return j::record<R>("ReadyForDevItem", j::field("id", &R::id), j::field("name", &R::name),
                      j::field("page", &R::page), j::field("status", &R::status));
}

constexpr auto json_describe(j::Tag<DocumentChange>) {
  using D = DocumentChange;
  return j::record<D>("DocumentChange", j::field("what", &D::what),
                      j::field("change", &D::change).with_codec<ShownBy<ChangeKind, &review_change_value>>());
}

constexpr auto json_describe(j::Tag<ReviewSide>) {
  using S = ReviewSide;
  return j::record<S>(
      "ReviewSide",
      j::field("layers", &S::layers).with_codec<ShownBy<std::vector<LayerChange>, &layer_changes_value>>(),
      j::field("document", &S::document), j::field("truncated", &S::truncated));
}

constexpr auto json_describe(j::Tag<ConflictSide>) {
  return j::enumeration<ConflictSide>("ConflictSide", "branch", "main");
}

constexpr auto json_describe(j::Tag<BranchConflict>) {
  using C = BranchConflict;
  // "id" and "deletedBy" are left out independently: a document-level conflict has no id, and an
  // edit on both sides has no deleting side.
  return j::record<C>("BranchConflict", j::field("key", &C::key), j::field("id", &C::id).omit_if_none(),
                      j::field("name", &C::name), j::field("property", &C::property),
                      j::field("branch", &C::branch), j::field("main", &C::main),
                      j::field("deletedBy", &C::deleted_by).omit_if_none());
}

std::string_view review_change_word(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Added: return "Added";
    case ChangeKind::Removed: return "Removed";
    // Leaves the switch for the return below, so a value outside the enumerators also reads
    // "Changed" and every path returns a word.
    case ChangeKind::Changed: break;
  }
  return "Changed";
}

j::Value inspect_section_to_value(const InspectSection& section) {
  return shown_record(j::to_value(section));
}
j::Value inspect_asset_to_value(const InspectAsset& asset) { return shown_record(j::to_value(asset)); }
j::Value ready_for_dev_item_to_value(const ReadyForDevItem& item) { return shown_record(j::to_value(item)); }
j::Value branch_status_to_value(BranchState state) { return j::Value(std::string(format::branch_state_name(state))); }
j::Value review_side_to_value(const ReviewSide& side) { return shown_record(j::to_value(side)); }
j::Value branch_conflict_to_value(const BranchConflict& conflict) {
  return shown_record(j::to_value(conflict));
}

std::string doc_field_label(collab::DocField field) { return doc_field_label(collab::doc_field_name(field)); }

// Walks the name one code point at a time. "documentColors" is copied up to "C", which becomes "
// c", giving "document colors". Every capital gets its own blank, also at the start or in a run:
// "ABc" gives " a bc".
std::string doc_field_label(std::string_view json_name) {
  std::string out;
  // Room for a few added blanks; a longer result simply grows the string.
  out.reserve(json_name.size() + 4);
  std::size_t pos = 0;
  while (pos < json_name.size()) {
    const auto d = base::utf8::decode(json_name, pos);
    // A zero length would leave `pos` where it is and the loop would never end.
    if (d.length == 0) break;
    const std::string_view piece = json_name.substr(pos, d.length);
    // Validity is checked first, so undecodable bytes take the other branch and are copied
    // unchanged.
    if (d.valid && base::utf8::is_uppercase(d.code_point)) {
      out.push_back(' ');
      out += base::utf8::to_lower(piece);
    } else {
      out.append(piece);
    }
    pos += d.length;
  }
  return out;
}

}  // namespace sketvane::engine
