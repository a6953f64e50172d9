// The annotation commands: notes for developers are added to layers,
// edited, removed and listed with the live values of their pinned
// properties, and the document's categories are listed, added, edited and
// deleted. Every editing command reads and checks all of its arguments
// before it takes the document, so a refusal changes nothing; each
// successful one is one undo step.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/tree/node_id.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/cmd_args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/devmode/annotations.hpp"

namespace sketvane::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// What an argument reader returns: the value, or the error that the command hands on as its own
// result. Readers of arguments that may be left out return an optional inside it, so their callers
// test twice, first for a refusal and then for a value that wasn't given.
template <class T>
using Read = std::expected<T, CommandError>;

// A category argument as given: absent (not given), none, or a category id.
using CategoryRef = std::optional<std::optional<std::string>>;

CommandError invalid(std::string_view command, std::string detail) {
  return CommandError::invalid_params_with(command, std::move(detail));
}

std::string_view trimmed(std::string_view text) { return base::utf8::trim_white_space(text); }

bool blank(std::string_view text) { return trimmed(text).empty(); }

// Cuts between characters, never inside a UTF-8 sequence. For "héllo" and a count of 2 the byte
// offset is 3, since é takes two bytes, and the result is "hé". When there is no such offset the
// text comes back whole. The result is a view into `text` and must not outlive it.
std::string_view first_chars(std::string_view text, std::size_t count) {
  if (auto end = base::utf8::char_to_byte(text, count)) return text.substr(0, *end);
  return text;
}

// Gives the category commands a copy of their own to change and then store whole. Because the copy
// starts from the effective list, the first change to a document that was using the defaults
// writes those defaults into it as well.
std::vector<doc::AnnotationCategory> effective_categories(const doc::Document& d) {
  const auto list = doc::annotation_categories_or_default(d);
  return {list.begin(), list.end()};
}

// ---- argument readers

// The first of `ids`, `id` or the selection; it must be a layer of the
// active document that is not a page.
Read<NodeId> annotation_target(std::string_view command, const Engine& engine, const Value& args) {
  // Only the first id is used, so a command acts on one layer even when several are selected.
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(invalid(command, "select a layer or pass `id`"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The commands later dereference the result of node() for this layer without a test. They may do
  // so because the lookup has succeeded here and nothing edits the document in between.
  const doc::Node* n = tab->document->node(ids.front());
  if (!n) return std::unexpected(invalid(command, "no such layer"));
  if (n->is(doc::NodeType::Page)) return std::unexpected(invalid(command, "pages can't be annotated"));
  return ids.front();
}

// Checks a zero-based position against the layer's annotations before the document is taken for
// editing. A layer with 2 annotations accepts 0 and 1, while 2 is refused with "no annotation 2
// (the layer has 2)". A layer that can't be found counts as having none, so every index is
// refused.
Read<std::size_t> annotation_index(std::string_view command, const Engine& engine, const Value& args,
                                   NodeId layer) {
  auto index = arg_count(command, args, "index");
  if (!index) return std::unexpected(std::move(index.error()));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Node* n = tab->document->node(layer);
  const std::size_t count = n ? n->rare().annotations.size() : 0;
  if (*index >= count)
    return std::unexpected(invalid(command, fmt::format("no annotation {} (the layer has {})", *index, count)));
  return static_cast<std::size_t>(*index);
}

// The note from "label", else "text"; none when neither is given.
Read<std::optional<std::string>> annotation_note(std::string_view command, const Value& args) {
  const Value* v = arg_value(args, "label");
  if (!v) v = arg_value(args, "text");
  if (!v) return std::nullopt;
  if (!v->is_string()) return std::unexpected(invalid(command, "`label` must be a string"));
  // A note that is too long is cut, not refused. An empty string read here comes back as a given
  // note, not as an absent one, so an edit can clear the note of an annotation that still pins a
  // property.
  return std::string(first_chars(v->as_string(), kMaxAnnotationNoteChars));
}

// Lists the accepted ids for the error about an unknown property. It is built from the same table
// that describes the properties, so the message follows the table when that changes.
std::string property_ids() {
  std::string out;
  for (const AnnotationProperty& p : annotation_properties()) {
    if (!out.empty()) out += ", ";
    out += p.id;
  }
  return out;
}

// The ids of the named properties, each once, in the order first named.
Read<std::optional<std::vector<std::string>>> pinned_properties(std::string_view command, const Value& args) {
  const Value* v = arg_value(args, "properties");
  // Absent and empty differ: absent leaves the pinned properties of an edited annotation alone,
  // while an empty list yields an empty vector and unpins all of them.
  if (!v) return std::nullopt;
  if (!v->is_array()) return std::unexpected(invalid(command, "`properties` must be a list of property ids"));
  const auto entries = v->as_array();
  std::vector<std::string> out;
  // The limit counts entries as given, before repeats are dropped. Entries past it are not read,
  // so they can't cause an error either.
  for (std::size_t i = 0; i < entries.size() && i < kMaxPropertyEntries; ++i) {
    const Value& e = entries[i];
    // An entry that isn't a string takes the same path as an unknown id. The message therefore
    // quotes the entry as JSON, which works for a value of either kind.
    const AnnotationProperty* p = e.is_string() ? find_property(e.as_string()) : nullptr;
    if (!p)
      return std::unexpected(invalid(command, "unknown property " + base::quote_input(base::json::to_string(e)) +
                                                  "; one of: " + property_ids()));
    // Compares and stores the id from the table, not the text as typed. The list width, height,
    // width becomes width, height.
    if (std::ranges::find(out, p->id) == out.end()) out.emplace_back(p->id);
  }
  return out;
}

std::string category_names(std::span<const doc::AnnotationCategory> categories) {
  std::string out;
  for (const doc::AnnotationCategory& c : categories) {
    if (!out.empty()) out += ", ";
    out += base::quote_input(c.name);
  }
  return out;
}

// "category": absent is not given; null or a blank text is none; any other
// text names one of the effective categories by id or name.
Read<CategoryRef> category_reference(std::string_view command, const doc::Document& d, const Value& args) {
  // Looks the key up directly, because here null is an answer of its own and must be told apart
  // from a missing key.
  const Value* v = args.find("category");
  if (!v) return CategoryRef();
  // Builds the outer optional around an empty inner one, which means "given, but none". Passing
  // std::nullopt instead would make the outer one empty and mean "not given", and an edit would
  // then keep the old category.
  if (v->is_null()) return CategoryRef(std::in_place);
  if (!v->is_string()) return std::unexpected(invalid(command, "`category` must be a category id or name (null: none)"));
  const std::string_view text = trimmed(v->as_string());
  if (text.empty()) return CategoryRef(std::in_place);
  const auto categories = doc::annotation_categories_or_default(d);
  // The id is kept even when the text was a name, so renaming the category later doesn't break the
  // link.
  if (auto c = find_annotation_category(categories, text)) return CategoryRef(std::in_place, c->id);
  return std::unexpected(
      invalid(command, "no category " + base::quote_input(text) + "; one of: " + category_names(categories)));
}

// "name": trimmed, at most 64 characters, not empty, and no other
// category's name in another letter case. `skip` is the category being
// renamed.
Read<std::optional<std::string>> category_name(std::string_view command, const Value& args,
                                               std::span<const doc::AnnotationCategory> categories,
                                               std::optional<std::size_t> skip = std::nullopt) {
  const Value* v = arg_value(args, "name");
  if (!v) return std::nullopt;
  if (!v->is_string()) return std::unexpected(invalid(command, "`name` must be a string"));
  // Trimming comes before the cut, so leading spaces don't use up the limit. The cut comes before
  // the comparison below, so two long names that agree up to the limit count as the same.
  const std::string_view name = first_chars(trimmed(v->as_string()), kMaxCategoryNameChars);
  if (name.empty()) return std::unexpected(invalid(command, "a category needs a name"));
  for (std::size_t i = 0; i < categories.size(); ++i) {
    // When `skip` is empty, `i != skip` is true for each index and the whole list is checked, as
    // adding needs. On a rename the category's own entry is passed over, so "Bugs" can become
    // "bugs".
    if (i != skip && equal_ignoring_ascii_case(categories[i].name, name))
      return std::unexpected(invalid(command, "there is already a category named " + base::quote_input(name)));
  }
  return std::string(name);
}

// "color": any colour text or value, made opaque.
Read<std::optional<doc::Color>> category_color(std::string_view command, const Value& args) {
  const Value* v = arg_value(args, "color");
  if (!v) return std::nullopt;
  auto c = value_as_color(*v);
  if (!c) return std::unexpected(invalid(command, "`color` must be a colour (hex or CSS)"));
  c->a = 1;
  return c;
}

// The effective category that "id" names, by id or name.
Read<std::size_t> named_category(std::string_view command, const Value& args,
                                 std::span<const doc::AnnotationCategory> categories) {
  // The result is a position in the list passed in, not a category, so that callers can change,
  // skip or remove the entry in their own copy. It holds only until that list changes.
  auto text = arg_str_required(command, args, "id");
  if (!text) return std::unexpected(std::move(text.error()));
  if (auto i = find_annotation_category_index(categories, *text)) return *i;
  return std::unexpected(invalid(command, "no category " + base::quote_input(trimmed(*text))));
}

// Picks the first palette colour that no category has, compared in packed 8-bit form so that tiny
// differences between channel values don't count. Once all are taken, colours repeat by the number
// of categories: with a palette of 8 and 10 categories, 10 % 8 = 2 gives the third. The palette
// must not be empty, because its size is the divisor.
doc::Color unused_palette_color(std::span<const doc::AnnotationCategory> categories) {
  const auto palette = annotation_category_palette();
  for (const doc::Color& c : palette) {
    const bool used = std::ranges::any_of(categories, [&](const doc::AnnotationCategory& k) {
      return k.color.packed_rgba8() == c.packed_rgba8();
    });
    if (!used) return c;
  }
  return palette[categories.size() % palette.size()];
}

// Takes the lowest free number: with custom-1 and custom-3 in the list, the result is custom-2.
// The id of a removed category can thus come back. That is sound only because
// annotation_remove_category clears the id from the annotations that used it; otherwise they would
// join the new category.
std::string free_category_id(std::span<const doc::AnnotationCategory> categories) {
  for (std::size_t n = 1; n <= kMaxAnnotationCategories; ++n) {
    std::string id = fmt::format("custom-{}", n);
    if (std::ranges::none_of(categories, [&](const doc::AnnotationCategory& c) { return c.id == id; })) return id;
  }
  // Unreachable below the category limit, which the caller checks first.
  return fmt::format("custom-{}", categories.size() + 1);
}

// The condition that both annotation_add and annotation_edit require of their result. A note of
// white space alone doesn't count, and neither does a category without a note or a property.
bool has_note_or_property(const doc::Annotation& a) { return !blank(a.label) || !a.properties.empty(); }

// ---- categories

CommandResult annotation_categories(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  // Counts by stored id in one pass over the nodes of all pages, and matches the counts to the
  // list afterwards. An id that belongs to none of the effective categories is counted but doesn't
  // appear in the reply.
  std::map<std::string, std::uint64_t, std::less<>> counts;
  d.nodes().for_each([&](const NodeId&, const auto& record) {
    for (const doc::Annotation& a : record.get().rare().annotations)
      if (a.category) ++counts[*a.category];
  });
  Array out;
  for (const doc::AnnotationCategory& c : doc::annotation_categories_or_default(d)) {
    Value entry = category_to_json(c);
    const auto count = counts.find(c.id);
    // A category without annotations has no entry in the map, so its zero is supplied here.
    entry.mut_object().insert("count", Value(count == counts.end() ? std::uint64_t{0} : count->second));
    out.push_back(std::move(entry));
  }
  return Value(Object{{"categories", Value(std::move(out))}});
}

CommandResult annotation_add_category(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "annotation.addCategory";
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  std::vector<doc::AnnotationCategory> list = effective_categories(*tab->document);
  if (list.size() >= kMaxAnnotationCategories)
    return std::unexpected(invalid(kCommand, fmt::format("a file has at most {} categories", kMaxAnnotationCategories)));
  auto name = category_name(kCommand, args, list);
  if (!name) return std::unexpected(std::move(name.error()));
  // The reader leaves a missing name to its caller: an edit can do without one, but a new category
  // can't.
  if (!*name) return std::unexpected(invalid(kCommand, "`name` required"));
  auto color = category_color(kCommand, args);
  if (!color) return std::unexpected(std::move(color.error()));
  // Both the free id and the default colour are worked out from the list as it stands before the
  // new category is appended.
  doc::AnnotationCategory category{.id = free_category_id(list),
                                   .name = std::move(**name),
                                   .color = color->value_or(unused_palette_color(list))};
  // Copied for the reply now, because the category is moved into the list and the list into the
  // document.
  std::string id = category.id;
  list.push_back(std::move(category));
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  (*d)->annotation_categories = std::move(list);
  return Value(Object{{"id", Value(std::move(id))}});
}

// Renames or recolours a category in place. Its id and its position stay the same, so the
// annotations that refer to it need no change.
CommandResult annotation_edit_category(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "annotation.editCategory";
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  std::vector<doc::AnnotationCategory> list = effective_categories(*tab->document);
  auto index = named_category(kCommand, args, list);
  if (!index) return std::unexpected(std::move(index.error()));
  // Passing the index exempts the category from the check against its own present name.
  auto name = category_name(kCommand, args, list, *index);
  if (!name) return std::unexpected(std::move(name.error()));
  auto color = category_color(kCommand, args);
  if (!color) return std::unexpected(std::move(color.error()));
  if (!*name && !*color) return std::unexpected(invalid(kCommand, "pass `name` and/or `color`"));
  // This refers to an entry of the local copy. The document sees the change only when the whole
  // list is stored below.
  doc::AnnotationCategory& category = list[*index];
  if (*name) category.name = std::move(**name);
  if (*color) category.color = **color;
  std::string id = category.id;
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  (*d)->annotation_categories = std::move(list);
  return Value(Object{{"id", Value(std::move(id))}});
}

// Removes a category in two steps: the shortened list is stored, then the annotations that pointed
// to the category lose the reference. The annotations themselves stay, with their notes and
// properties.
CommandResult annotation_remove_category(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "annotation.removeCategory";
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  std::vector<doc::AnnotationCategory> list = effective_categories(*tab->document);
  auto index = named_category(kCommand, args, list);
  if (!index) return std::unexpected(std::move(index.error()));
  // A copy is needed, because erasing moves the later entries down and `*index` no longer leads to
  // this category.
  const std::string removed = list[*index].id;
  std::erase_if(list, [&](const doc::AnnotationCategory& c) { return c.id == removed; });
  // Comparing an optional with a string is false when the optional is empty, so annotations
  // without a category never match.
  auto in_removed = [&](const doc::Annotation& a) { return a.category == removed; };
  std::vector<NodeId> layers;
  // The layers are gathered through the read-only document first. This way nodes aren't edited
  // while they are being traversed, and only layers with a match are asked for mutable access.
  tab->document->nodes().for_each([&](const NodeId& id, const auto& record) {
    if (std::ranges::any_of(record.get().rare().annotations, in_removed)) layers.push_back(id);
  });
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  (*d)->annotation_categories = std::move(list);
  std::uint64_t uncategorized = 0;
  for (NodeId id : layers) {
    doc::Node* n = (*d)->get_node_mut(id);
    if (!n) continue;
    for (doc::Annotation& a : n->rare_mut().annotations) {
      // A layer is gathered for one match, but it can also hold annotations of other categories,
      // and those keep theirs.
      if (!in_removed(a)) continue;
      a.category.reset();
      // Counts annotations, not layers: a layer with two in the removed category adds 2.
      ++uncategorized;
    }
  }
  return Value(Object{{"id", Value(removed)}, {"uncategorized", Value(uncategorized)}});
}

// ---- annotations

CommandResult annotation_add(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "annotation.add";
  auto layer = annotation_target(kCommand, engine, args);
  if (!layer) return std::unexpected(std::move(layer.error()));
  // The target was found in the active tab, so the tab can be dereferenced here and below without
  // another test.
  auto category = category_reference(kCommand, *engine.active_tab()->document, args);
  if (!category) return std::unexpected(std::move(category.error()));
  auto note = annotation_note(kCommand, args);
  if (!note) return std::unexpected(std::move(note.error()));
  auto properties = pinned_properties(kCommand, args);
  if (!properties) return std::unexpected(std::move(properties.error()));
  // The value_or on the category turns both "not given" and "none" into no category. The
  // difference matters only to an edit, which has an old value to keep.
  doc::Annotation annotation{.label = note->value_or(""),
                             .properties = properties->value_or(std::vector<std::string>{}),
                             .category = category->value_or(std::nullopt)};
  if (!has_note_or_property(annotation))
    return std::unexpected(invalid(kCommand, "an annotation needs a note or a pinned property"));
  const doc::Node* current = engine.active_tab()->document->node(*layer);
  if (current->rare().annotations.size() >= kMaxAnnotationsPerLayer)
    return std::unexpected(
        invalid(kCommand, fmt::format("a layer has at most {} annotations", kMaxAnnotationsPerLayer)));
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  doc::Node* n = (*d)->get_node_mut(*layer);
  if (!n) return std::unexpected(CommandError::no_such_node(*layer));
  auto& list = n->rare_mut().annotations;
  list.push_back(std::move(annotation));
  // The new annotation went to the end, so its index is the new size less one: on a layer that had
  // 2, the reply says 2.
  return Value(Object{{"id", Value(*layer)}, {"index", Value(list.size() - 1)}});
}

// Changes only the parts that were given. The annotation is copied, the new parts are laid over
// the copy, the result is checked as a whole, and then it replaces the old one at the same index.
CommandResult annotation_edit(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "annotation.edit";
  auto layer = annotation_target(kCommand, engine, args);
  if (!layer) return std::unexpected(std::move(layer.error()));
  auto index = annotation_index(kCommand, engine, args, *layer);
  if (!index) return std::unexpected(std::move(index.error()));
  auto note = annotation_note(kCommand, args);
  if (!note) return std::unexpected(std::move(note.error()));
  auto properties = pinned_properties(kCommand, args);
  if (!properties) return std::unexpected(std::move(properties.error()));
  auto category = category_reference(kCommand, *engine.active_tab()->document, args);
  if (!category) return std::unexpected(std::move(category.error()));
  if (!*note && !*properties && !*category)
    return std::unexpected(invalid(kCommand, "pass `label`, `properties` and/or `category`"));
  const auto& current = engine.active_tab()->document->node(*layer)->rare().annotations;
  if (*index >= current.size()) return std::unexpected(invalid(kCommand, "no such annotation"));
  // Working on a copy lets the check below judge the merged result. An empty note is accepted
  // while properties remain pinned, and refused when that would leave nothing to show.
  doc::Annotation edited = current[*index];
  if (*note) edited.label = std::move(**note);
  if (*properties) edited.properties = std::move(**properties);
  // The outer optional says that a category was given. The inner one may be empty, and assigning
  // it then takes the category off.
  if (*category) edited.category = std::move(**category);
  if (!has_note_or_property(edited))
    return std::unexpected(invalid(kCommand, "an annotation needs a note or a pinned property"));
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  doc::Node* n = (*d)->get_node_mut(*layer);
  if (!n) return std::unexpected(CommandError::no_such_node(*layer));
  n->rare_mut().annotations[*index] = std::move(edited);
  return Value(Object{{"id", Value(*layer)}, {"index", Value(*index)}});
}

CommandResult annotation_remove(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "annotation.remove";
  auto layer = annotation_target(kCommand, engine, args);
  if (!layer) return std::unexpected(std::move(layer.error()));
  std::optional<std::size_t> index;
  // Leaving out the index means removing all the layer's annotations. A given index that is out of
  // range is refused, so a wrong number never turns into clearing the whole layer.
  if (arg_value(args, "index")) {
    auto i = annotation_index(kCommand, engine, args, *layer);
    if (!i) return std::unexpected(std::move(i.error()));
    index = *i;
  }
  // This can be true only when no index was given, since annotation_index has already refused
  // every index on a layer without annotations.
  if (engine.active_tab()->document->node(*layer)->rare().annotations.empty())
    return std::unexpected(invalid(kCommand, "the layer has no annotations"));
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  doc::Node* n = (*d)->get_node_mut(*layer);
  if (!n) return std::unexpected(CommandError::no_such_node(*layer));
  auto& list = n->rare_mut().annotations;
  if (index) {
    // Later annotations move down by one. After index 1 of three is removed, the one that was at 2
    // is at 1, so indexes from an earlier listing may no longer fit.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index));
  } else {
    list.clear();
  }
  return Value(Object{{"id", Value(*layer)}, {"remaining", Value(list.size())}});
}

// Which annotations a listing keeps: all, those without an existing
// category, or those of one category.
struct ListFilter {
  // At most one of the two fields is set by list_filter; with neither set, each annotation passes.
  bool uncategorized = false;
  // Holds the category's id, even when the caller gave its name.
  std::optional<std::string> category;
};

Read<ListFilter> list_filter(std::string_view command, const doc::Document& d, const Value& args) {
  const auto text = arg_str(args, "category");
  if (!text) return ListFilter{};
  // The word is tested before the lookup, in any letter case, so it wins over a category of that
  // name.
  if (equal_ignoring_ascii_case(*text, "none")) return ListFilter{.uncategorized = true};
  auto c = find_annotation_category(doc::annotation_categories_or_default(d), *text);
  if (!c) return std::unexpected(invalid(command, "no category " + base::quote_input(trimmed(*text))));
  return ListFilter{.category = c->id};
}

bool passes(const ListFilter& filter, const doc::Document& d, const doc::Annotation& a) {
  if (!filter.uncategorized && !filter.category) return true;
  // Resolves the category through the document instead of reading the stored id, so what counts is
  // whether the category exists and not whether an id is present.
  const auto category = annotation_category_of(d, a);
  if (filter.uncategorized) return !category;
  return category && category->id == *filter.category;
}

// The page that "page" names; none for the current page.
Read<std::optional<NodeId>> listed_page(std::string_view command, const doc::Document& d, const Value& page) {
  // Text that doesn't parse as an id, and values that are neither number nor text, leave this
  // empty, and the listing then uses the current page. An id that can be read but isn't among the
  // document's pages is refused.
  std::optional<NodeId> id;
  if (page.is_number()) {
    id = value_as_node_id(page);
  } else if (page.is_string()) {
    if (auto parsed = doc::parse_node_id(page.as_string())) id = *parsed;
  }
  if (!id) return std::nullopt;
  if (std::ranges::find(d.pages, *id) == d.pages.end())
    return std::unexpected(invalid(command, fmt::format("{} is not a page", *id)));
  return id;
}

// Chooses the layers by the first source that applies: given ids, then all pages, then a named
// page, then the tab's current page. When ids are given, `page` is not looked at.
Read<std::vector<NodeId>> listed_layers(std::string_view command, const Engine& engine, const Value& args) {
  // Dereferenced without a test, so the caller must have made sure that a tab is open, as
  // annotation_list does.
  const OpenDoc& tab = *engine.active_tab();
  const doc::Document& d = *tab.document;
  if (arg_value(args, "ids") || arg_value(args, "id")) {
    std::vector<NodeId> out;
    for (NodeId id : arg_ids(engine, args)) {
      if (out.size() >= kMaxAnnotatedLayers) break;
      // Ids without a node are passed over silently and don't count towards the limit. If none is
      // left, the result is an empty list, not an error.
      if (d.node(id)) out.push_back(id);
    }
    return out;
  }
  const Value* page = arg_value(args, "page");
  if (page && page->is_string() && equal_ignoring_ascii_case(page->as_string(), "all")) {
    std::vector<NodeId> out;
    for (NodeId p : d.pages) {
      for (NodeId id : collect_annotations(d, p)) {
        // The limit applies to all pages together. The pages are taken in document order, so
        // layers on the last ones are the first to be left out.
        if (out.size() >= kMaxAnnotatedLayers) return out;
        out.push_back(id);
      }
    }
    return out;
  }
  std::optional<NodeId> chosen;
  if (page) {
    auto named = listed_page(command, d, *page);
    if (!named) return std::unexpected(std::move(named.error()));
    chosen = *named;
  }
  if (!chosen) chosen = tab.page;
  // A tab without a current page gives an empty listing, not an error.
  if (!chosen) return std::vector<NodeId>{};
  return collect_annotations(d, *chosen);
}

CommandResult annotation_list(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "annotation.list";
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  auto filter = list_filter(kCommand, d, args);
  if (!filter) return std::unexpected(std::move(filter.error()));
  auto layers = listed_layers(kCommand, engine, args);
  if (!layers) return std::unexpected(std::move(layers.error()));
  Array out;
  for (NodeId id : *layers) {
    const doc::Node* n = d.node(id);
    if (!n) continue;
    // One listing per layer, made only when a shown annotation pins something.
    std::optional<std::vector<InspectSection>> listing;
    const auto& annotations = n->rare().annotations;
    for (std::size_t i = 0; i < annotations.size(); ++i) {
      const doc::Annotation& a = annotations[i];
      if (!passes(*filter, d, a)) continue;
      // Once made, the listing is kept for the layer's remaining annotations. A layer that has
      // only notes never builds one.
      if (!listing && !a.properties.empty()) listing = annotation_listing(d, id);
      // The index passed on is the position among all the layer's annotations, counting those the
      // filter hides. If only the third is shown its index is still 2, which is what
      // annotation.edit and annotation.remove expect.
      out.push_back(annotation_to_json(d, id, i, a, listing ? std::span<const InspectSection>(*listing)
                                                            : std::span<const InspectSection>()));
    }
  }
  return Value(Object{{"annotations", Value(std::move(out))}});
}

}  // namespace

// The six commands that change the document set edits_document. The two that only read it,
// annotation.list and annotation.categories, leave the flag at its default.
void register_annotation_commands(CommandRegistry& r) {
  // The property ids in this help text are written out by hand, while the error for an unknown
  // property builds its list from annotation_properties(). A change to that table has to be made
  // here too.
  r.add({.id = "annotation.add",
         .label = "Add annotation",
         .params_help = "{id? (default the first selected layer), label? (the note), properties?: "
                        "[width|height|top|left|rotation|opacity|cornerRadius|direction|gap|padding|alignment|"
                        "fontFamily|fontStyle|fontSize|lineHeight|letterSpacing|textAlign|fill|stroke|strokeWeight|"
                        "effects], category? (id or name)} → {id, index}  (a note, pinned properties or both)",
         .handler = annotation_add,
         .edits_document = true});
  r.add({.id = "annotation.edit",
         .label = "Edit annotation",
         .params_help = "{id?, index, label?, properties?: [..] (replaces the pinned properties), category? (id or "
                        "name; null: none)}",
         .handler = annotation_edit,
         .edits_document = true});
  r.add({.id = "annotation.remove",
         .label = "Remove annotation",
         .params_help = "{id?, index? (omit: every annotation on the layer)}",
         .handler = annotation_remove,
         .edits_document = true});
  r.add({.id = "annotation.list",
         .label = "List annotations",
         .params_help = "{ids? | id? (those layers), page? (page id, or \"all\"; default the current page), "
                        "category? (id or name, or \"none\": only those)} → {annotations: [{id, name, index, label, "
                        "category?: {id, name, color}, properties: [{property, label, value (null when the layer "
                        "has none), token?, color?}]}]}",
         .handler = annotation_list});
  r.add({.id = "annotation.categories",
         .label = "Annotation categories",
         .params_help = "{} → {categories: [{id, name, color, count (annotations in it, every page)}]}",
         .handler = annotation_categories});
  r.add({.id = "annotation.addCategory",
         .label = "Add annotation category",
         .params_help = "{name, color? (default the first unused colour)} → {id}",
         .handler = annotation_add_category,
         .edits_document = true});
  r.add({.id = "annotation.editCategory",
         .label = "Edit annotation category",
         .params_help = "{id (id or name), name?, color?}  (rename and/or recolour)",
         .handler = annotation_edit_category,
         .edits_document = true});
  r.add({.id = "annotation.removeCategory",
         .label = "Delete annotation category",
         .params_help = "{id (id or name)} → {id, uncategorized (how many annotations were in it)}  (its annotations "
                        "stay, without a category)",
         .handler = annotation_remove_category,
         .edits_document = true});
}

}  // namespace sketvane::engine
