// Record operations from peers, applied to a small document. The input is a
// JSON array of operations, each an array:
//   ["create", id, kind, parent or null, key, [[field index, value], ...]]
//   ["set", id, field index, value]        ["delete", id]
//   ["setDoc", field index, value]
//   ["put", [entry variant, key], value]  ["remove", [entry variant, key]]
// Elements that do not fit are skipped. Both modes answer or fail cleanly;
// a strict failure leaves the document the copy was taken from unchanged,
// and a strict success leaves every listed page a real page.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "collab/apply.hpp"
#include "collab/document_diff.hpp"
#include "doc/tree/tree.hpp"
#include "fuzz_check.hpp"

namespace collab = sketvane::collab;
namespace doc = sketvane::doc;
namespace j = sketvane::base::json;

namespace {

// Runs twice in a strict failure: once for the base, and once as the untouched reference that the
// base is compared with. So it must give the same ids, names and order on each call, or that
// comparison would report differences that no operation made.
collab::KeyedDocument small_document() {
  doc::Document d;
  // The frame hangs under node 1, which a new document must already hold. If the insert fails, its
  // two children are left out, since they need the frame's id as parent.
  auto frame = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "F", 0, 0, 100, 100);
  if (frame) {
    (void)doc::insert_new_node(d, *frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 1, 1, 10, 10);
    (void)doc::insert_new_node(d, *frame, doc::NodeKind::of_type(doc::NodeType::Group), "G", 2, 2, 10, 10);
  }
  (void)doc::add_page(d, "Second");
  return collab::keyed_document(std::move(d));
}

// Accepts a null pointer, so callers can pass the result of an out-of-range lookup. A string, a
// null or a number held as another kind gives none rather than being converted.
std::optional<std::uint64_t> id_of(const j::Value* v) {
  if (!v || v->kind() != j::Kind::U64) return std::nullopt;
  return v->as_u64();
}

// Only the variant can make an entry fail. A key of the wrong type falls back to empty text or 0,
// so [1, "x"] becomes Comment{0} and [0, 7] becomes Style with empty text.
std::optional<collab::EntryKey> entry_of(const j::Value* v) {
  if (!v || !v->is_array() || v->as_array().size() != 2) return std::nullopt;
  const auto variant = id_of(&v->as_array()[0]);
  const j::Value& key = v->as_array()[1];
  if (!variant) return std::nullopt;
  const std::string text(key.is_string() ? key.as_string() : std::string_view());
  const std::uint64_t number = id_of(&key).value_or(0);
  switch (*variant) {
    case 0: return collab::EntryKey{collab::EntryKey::Style{text}};
    case 1: return collab::EntryKey{collab::EntryKey::Comment{number}};
    case 2: return collab::EntryKey{collab::EntryKey::Collection{text}};
    case 3: return collab::EntryKey{collab::EntryKey::Variable{text}};
    case 4: return collab::EntryKey{collab::EntryKey::DevSnapshot{number}};
    case 5: return collab::EntryKey{collab::EntryKey::Image{text}};
    default: return std::nullopt;
  }
}

std::optional<doc::NodeField> field_of(const j::Value* v) {
  const auto i = id_of(v);
  // The bound is tested before the cast, so no value outside the enum's fields gets through.
  if (!i || *i >= doc::kNodeFieldCount) return std::nullopt;
  return static_cast<doc::NodeField>(*i);
}

// Checks shape only: the name, the exact element count, and ids and indexes. Kinds and field
// values are passed on as raw JSON, so that apply_operations is the one to judge them.
std::optional<collab::RecordOp> op_of(const j::Value& v) {
  using collab::RecordOp;
  if (!v.is_array() || v.as_array().size() == 0 || !v.as_array()[0].is_string()) return std::nullopt;
  const auto& a = v.as_array();
  const std::string_view name = a[0].as_string();
  auto at = [&](std::size_t i) -> const j::Value* { return i < a.size() ? &a[i] : nullptr; };
  if (name == "create" && a.size() == 6) {
    const auto id = id_of(at(1));
    if (!id || !a[4].is_string() || !a[5].is_array()) return std::nullopt;
    // A parent that is not an id reads the same as null, so "x" there still yields a create, with
    // no parent.
    RecordOp::Create c{*id, a[2], id_of(at(3)), std::string(a[4].as_string()), {}};
    for (const j::Value& p : a[5].as_array()) {
      // A bad property drops only itself, not the create. Repeated fields are kept in input order.
      if (!p.is_array() || p.as_array().size() != 2) continue;
      if (auto f = field_of(&p.as_array()[0])) c.props.emplace_back(*f, p.as_array()[1]);
    }
    return RecordOp{std::move(c)};
  }
  if (name == "set" && a.size() == 4) {
    const auto id = id_of(at(1));
    const auto f = field_of(at(2));
    if (!id || !f) return std::nullopt;
    return RecordOp{RecordOp::Set{*id, *f, a[3]}};
  }
  if (name == "delete" && a.size() == 2) {
    if (auto id = id_of(at(1))) return RecordOp{RecordOp::Delete{*id}};
    return std::nullopt;
  }
  if (name == "setDoc" && a.size() == 3) {
    const auto f = id_of(at(1));
    if (!f || *f >= collab::kDocFieldCount) return std::nullopt;
    return RecordOp{RecordOp::SetDoc{static_cast<collab::DocField>(*f), a[2]}};
  }
  if (name == "put" && a.size() == 3) {
    if (auto e = entry_of(at(1))) return RecordOp{RecordOp::Put{std::move(*e), a[2]}};
    return std::nullopt;
  }
  if (name == "remove" && a.size() == 2) {
    if (auto e = entry_of(at(1))) return RecordOp{RecordOp::Remove{std::move(*e)}};
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  auto parsed = j::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed || !parsed->is_array()) return 0;
  std::vector<collab::RecordOp> ops;
  for (const j::Value& v : parsed->as_array()) {
    if (auto op = op_of(v)) ops.push_back(std::move(*op));
    // Counts the operations that fit, not the elements read: 300 misfits followed by one good
    // operation still yield that one.
    if (ops.size() >= 256) break;
  }

  const collab::KeyedDocument base = small_document();
  collab::KeyedDocument lenient = base;
  auto loose = collab::apply_operations(lenient, ops, true);
  // Lenient mode must succeed whatever the operations name, unknown ids included.
  SKETVANE_FUZZ_CHECK(loose.has_value());
  SKETVANE_FUZZ_CHECK(lenient.document.changed.empty());

  collab::KeyedDocument strict = base;
  auto r = collab::apply_operations(strict, ops, false);
  if (!r) {
    SKETVANE_FUZZ_CHECK(!r.error().to_string().empty());
    // The copy's edits never reached the document it was taken from.
    auto d = collab::diff_documents(base, small_document().document);
    // Both copies came from the const base, so a difference here means an edit reached it through
    // state shared with a copy.
    SKETVANE_FUZZ_CHECK(d.has_value() && d->ops.empty());
    return 0;
  }
  // Needed on its own, because the loop below would pass on an empty page list.
  SKETVANE_FUZZ_CHECK(!strict.document.pages.empty());
  for (doc::NodeId page : strict.document.pages) {
    const doc::Node* n = strict.document.node(page);
    SKETVANE_FUZZ_CHECK(n && n->is(doc::NodeType::Page) && !n->parent);
  }
  return 0;
}
