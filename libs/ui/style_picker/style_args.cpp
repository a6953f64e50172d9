/*
 * Builds the JSON argument objects for style commands from a choice, a slot, node ids or list
 * rows. The functions keep no state and take everything from their parameters. The words for slots
 * come from style_slot_field and style_slot_create_type, so a renamed slot word changes several
 * commands at once. style_edit_args alone among the builders can decline, so its caller has to
 * handle an empty result.
 */
#include "ui/style_picker/style_args.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

json::Value id_list(std::span<const doc::NodeId> ids) {
  json::Array list;
  list.reserve(ids.size());
  for (const doc::NodeId id : ids) list.emplace_back(id);
  return json::Value(std::move(list));
}

// An empty selection becomes JSON null, so "from" is present either way.
json::Value first_id(std::span<const doc::NodeId> ids) {
  return ids.empty() ? json::Value() : json::Value(ids.front());
}

}  // namespace

StyleCommand apply_style_args(const StyleChoice& choice, std::span<const doc::NodeId> ids, StyleSlot slot) {
  json::Object args;
  std::string id = "style.apply";
  if (choice.library) {
    id = "library.applyStyle";
    args.insert("library", json::Value(*choice.library));
  }
  args.insert("style", json::Value(choice.id));
  args.insert("ids", id_list(ids));
  // Fills and strokes both take paint styles, so the style alone can't tell which one is meant.
  if (slot == StyleSlot::Fill || slot == StyleSlot::Stroke) args.insert("target", json::Value(style_slot_field(slot)));
  return {std::move(id), json::Value(std::move(args))};
}

std::string new_style_name(std::string_view base, const doc::Document& document) {
  // Ends after at most one round more than there are styles. Gaps are filled: with "Color 1" and
  // "Color 3" taken, the result is "Color 2".
  for (std::size_t n = 1;; ++n) {
    std::string name = std::string(base) + " " + std::to_string(n);
    const bool taken = std::any_of(document.styles.begin(), document.styles.end(),
                                   [&](const doc::Style& s) { return s.name == name; });
    if (!taken) return name;
  }
}

std::optional<std::string> created_style_id(const json::Value& result) {
  const json::Value* id = result.is_object() ? result.find("id") : nullptr;
  if (!id) return std::nullopt;
  if (const std::optional<std::string_view> text = id->if_string()) return std::string(*text);
  return std::nullopt;
}

json::Value create_style_args(StyleSlot slot, std::string_view name, std::span<const doc::NodeId> ids) {
  return json::Value(json::Object{{"type", json::Value(style_slot_create_type(slot))},
                                  {"name", json::Value(name)},
                                  {"from", first_id(ids)}});
}

json::Value detach_style_args(std::span<const doc::NodeId> ids, StyleSlot slot) {
  return json::Value(json::Object{{"ids", id_list(ids)}, {"which", json::Value(style_slot_field(slot))}});
}

json::Value update_from_selection_args(std::string_view style, std::span<const doc::NodeId> ids) {
  return json::Value(json::Object{{"style", json::Value(style)}, {"from", first_id(ids)}});
}

std::optional<json::Value> style_edit_args(std::span<const doc::Style> styles, const StyleEditorState& editor) {
  const doc::Style* style = doc::style_by_name(styles, editor.style);
  if (!style) return std::nullopt;
  json::Object args{{"style", json::Value(editor.style)}};
  bool changed = false;
  const std::string_view name = base::utf8::trim_white_space(editor.name);
  // A blank name counts as no edit, whereas an emptied description is written as "".
  if (!name.empty() && name != style->name) {
    args.insert("name", json::Value(name));
    changed = true;
  }
  if (editor.description != style->description) {
    args.insert("description", json::Value(editor.description));
    changed = true;
  }
  if (!changed) return std::nullopt;
  return json::Value(std::move(args));
}

json::Value local_style_move_args(std::span<const LocalStyleRow> rows, std::size_t from, std::size_t gap) {
  json::Object args;
  json::Array moved;
  // A row index past the end leaves "styles" an empty array.
  if (from < rows.size()) moved.emplace_back(rows[from].id);
  args.insert("styles", json::Value(std::move(moved)));
  std::string folder;
  // The test for gap > 0 comes first because gap is unsigned and 0 - 1 would wrap. With folders
  // "", "", "Brand", gap 2 gives "" and gap 3 gives "Brand".
  if (gap > 0 && gap - 1 < rows.size()) {
    folder = rows[gap - 1].folder;
  } else if (gap == 0 && !rows.empty()) {
    folder = rows.front().folder;
  }
  args.insert("folder", json::Value(folder));
  if (gap < rows.size()) args.insert("before", json::Value(rows[gap].id));
  return json::Value(std::move(args));
}

}  // namespace sketvane::ui
