/*
 * Builds the rows that choose a variable mode per collection for the selected layers, and turns a
 * menu choice into a command. The section borrows the loaded libraries, merges their published
 * collections with the document's own into one list, works out each row's texts and choice, and
 * draws a dropdown per row whose menu runs the command. Entries hold pointers and string views
 * into the document and the libraries, so they are rebuilt on each draw and must not be kept
 * beyond it.
 */
#include "ui/right/variable_modes.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/variable_ui/variable_candidates.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// With a single mode there is nothing to choose, so such a collection gets no row.
bool has_modes(const doc::Collection& c) { return c.modes.size() >= 2; }

// The document's collection whose id or name is `key`.
const doc::Collection* own_collection(const doc::Document& document, std::string_view key) {
  // Layers and import records may refer to a collection by either one, so both are tried; the
  // first match in document order wins.
  for (const doc::Collection& c : document.variables.collections) {
    if (c.id == key || c.name == key) return &c;
  }
  return nullptr;
}

std::string_view link_name(const doc::Document& document, std::string_view library) {
  for (const doc::LibraryLink& link : document.libraries->enabled) {
    if (link.id == library) return link.name;
  }
  // A library without an enabled link still needs a caption, so its id takes the name's place.
  return library;
}

std::string_view mode_name(const doc::Collection& c, std::string_view id) {
  for (const doc::Mode& m : c.modes) {
    if (m.id == id) return m.name;
  }
  return {};
}

// Reduces the layers' own modes for one collection to a single choice: A and A give A; A and B, or
// A and none, give Mixed; none at all gives a default ModeChoice. Modes inherited from a parent do
// not count here.
ModeChoice choice_of(const doc::Document& document, std::span<const doc::NodeId> ids,
                     const std::optional<std::string_view>& local) {
  std::optional<std::string> common;
  bool any_without = false;
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    // An id that no longer names a node is skipped and does not make the choice Mixed.
    if (!node) continue;
    const auto& modes = node->rare().var_modes;
    // Without a local id the document has no key under which a layer could hold a mode, so each
    // layer counts as having none.
    const auto it = local ? modes.find(*local) : modes.end();
    if (it == modes.end()) {
      // Both orders must be caught: here a layer without a mode follows one that has it, and
      // `any_without` below covers the reverse.
      if (common) return {ModeChoice::Kind::Mixed, {}};
      any_without = true;
      continue;
    }
    if (any_without || (common && *common != it->second)) return {ModeChoice::Kind::Mixed, {}};
    common = it->second;
  }
  if (!common) return {};
  return {ModeChoice::Kind::Mode, *common};
}

json::Value id_array(std::span<const doc::NodeId> ids) {
  json::Array list;
  list.reserve(ids.size());
  for (const doc::NodeId id : ids) list.emplace_back(id);
  return json::Value(std::move(list));
}

}  // namespace

std::vector<ModeCollectionEntry> variable_mode_collections(const doc::Document& document,
                                                           std::span<const LoadedLibrary> libraries) {
  const std::vector<doc::ImportedRecord>& imports = document.libraries->collections;
  std::vector<ModeCollectionEntry> out;
  // 1. The document's own collections; a library copy, known by its id or
  // its name, is listed at its library's place instead.
  for (const doc::Collection& c : document.variables.collections) {
    const bool copy = std::any_of(imports.begin(), imports.end(),
                                  [&](const doc::ImportedRecord& r) { return r.local == c.id || r.local == c.name; });
    if (copy || !has_modes(c)) continue;
    // An own collection has no library id or key, which later gives it no caption and sends its
    // changes to "variable.setMode".
    out.push_back({&c, std::nullopt, {}, std::nullopt, std::string_view(c.id)});
  }
  // 2. The published collections of each loaded library.
  for (const LoadedLibrary& library : libraries) {
    if (!library.manifest || !library.document || library.manifest->collections.empty()) continue;
    const std::string_view library_id = library.manifest->id;
    const std::string_view name = link_name(document, library_id);
    for (const doc::Collection& c : library.document->variables.collections) {
      const auto listed = std::find_if(library.manifest->collections.begin(), library.manifest->collections.end(),
                                       [&](const doc::LibraryCollection& e) { return e.id == c.id; });
      // The manifest decides what is offered: a collection that is in the library's document but
      // unlisted or unpublished is passed over.
      if (listed == library.manifest->collections.end() || !listed->published) continue;
      const auto record = std::find_if(imports.begin(), imports.end(), [&](const doc::ImportedRecord& r) {
        return r.library == library_id && r.key == c.id;
      });
      // The library's original is shown until the document has a copy. From then on the copy is
      // used, because the modes set on layers refer to the copy's ids.
      const doc::Collection* target = &c;
      std::optional<std::string_view> local;
      if (record != imports.end()) {
        // Kept even when the copy itself cannot be found, since layers may still hold a mode under
        // this id.
        local = record->local;
        if (const doc::Collection* copy = own_collection(document, record->local)) target = copy;
      }
      if (!has_modes(*target)) continue;
      // The key is the collection's id in the library, not that of the copy, so a later command
      // can name the original.
      out.push_back({target, library_id, name, std::string_view(c.id), local});
    }
  }
  // 3. Imported copies whose library is not loaded.
  for (const doc::ImportedRecord& r : imports) {
    // Compared by local id against everything listed so far, including this loop's own additions,
    // so two records for one copy give one row. A copy whose loaded library no longer publishes
    // the collection was passed over in step 2 and is also picked up here.
    const bool listed = std::any_of(out.begin(), out.end(), [&](const ModeCollectionEntry& e) {
      return e.local_id && *e.local_id == r.local;
    });
    if (listed) continue;
    const doc::Collection* copy = own_collection(document, r.local);
    if (!copy || !has_modes(*copy)) continue;
    // The missing library key is what makes variable_mode_command address the local copy instead
    // of the library.
    out.push_back({copy, std::string_view(r.library), link_name(document, r.library), std::nullopt,
                   std::string_view(r.local)});
  }
  return out;
}

std::vector<VariableModeRow> variable_mode_rows(const doc::Document& document, std::span<const LoadedLibrary> libraries,
                                                std::span<const doc::NodeId> ids) {
  std::vector<VariableModeRow> rows;
  const std::vector<ModeCollectionEntry> entries = variable_mode_collections(document, libraries);
  if (entries.empty()) return rows;
  // What applies at the first selected layer's parent, worked out once.
  std::optional<doc::ModeSelection> inherited;
  if (!ids.empty()) {
    if (const doc::Node* first = document.node(ids.front()); first && first->parent) {
      // Taken from the parent and not from the layer, because "Auto" must name the mode that would
      // apply without the layer's own setting. A first layer without a parent leaves this empty.
      inherited = doc::effective_modes(document, *first->parent);
    }
  }
  const ModeCollectionEntry* previous = nullptr;
  for (const ModeCollectionEntry& entry : entries) {
    VariableModeRow row;
    row.entry = entry;
    const doc::Collection& c = *entry.collection;
    // The caption appears once per run of rows from one library: own, A, A, B gives no, yes, no,
    // yes. This relies on the entries of a library standing next to each other.
    row.caption = entry.library_id && !(previous && previous->library_id == entry.library_id &&
                                        previous->library_name == entry.library_name);
    // Points into `entries`, which must not change during the loop; an own collection resets it.
    previous = entry.library_id ? &entry : nullptr;
    row.choice = choice_of(document, ids, entry.local_id);
    // A collection's first mode is its default and stays when nothing is inherited. With modes
    // Light and Dark the row reads "Auto (Light)", or "Auto (Dark)" if the parent resolves to
    // Dark.
    std::string_view inherited_mode = c.modes.empty() ? std::string_view() : std::string_view(c.modes.front().id);
    if (inherited && entry.local_id) {
      if (const auto it = inherited->find(*entry.local_id); it != inherited->end()) inherited_mode = it->second;
    }
    row.auto_text = tr_fill("Auto ({mode})", {{"mode", std::string(mode_name(c, inherited_mode))}});
    row.hover_text = entry.library_id
                         ? tr_fill("{name} (from {library})", {{"name", c.name}, {"library", std::string(entry.library_name)}})
                         : c.name;
    switch (row.choice.kind) {
      case ModeChoice::Kind::Auto: row.shown = row.auto_text; break;
      case ModeChoice::Kind::Mixed: row.shown = std::string(tr("Mixed")); break;
      case ModeChoice::Kind::Mode: row.shown = std::string(mode_name(c, row.choice.mode)); break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<LoadedLibrary> loaded_libraries(const EditorApp& app, const doc::Document& document) {
  // The cache keeps the libraries alive while the frame borrows them.
  std::vector<LoadedLibrary> out;
  for (const UsableLibrary& usable : usable_libraries(document, app.engine.library_cache))
    out.push_back({&usable.library->manifest, usable.library->document.get()});
  return out;
}

std::optional<ModeCommand> variable_mode_command(const ModeCollectionEntry& entry, std::span<const doc::NodeId> ids,
                                                 const std::optional<std::string>& mode) {
  // Choosing a mode of a library collection goes through the library even when a copy exists.
  // Going back to "Auto" does not, as it only clears a local setting.
  if (entry.library_id && entry.library_key && mode) {
    return ModeCommand{"library.setVariableMode",
                       json::Value(json::Object{{"library", json::Value(*entry.library_id)},
                                                {"collection", json::Value(*entry.library_key)},
                                                {"ids", id_array(ids)},
                                                {"mode", json::Value(*mode)}})};
  }
  // "Auto" on a collection that was never imported: no layer can hold a mode for it, so there is
  // nothing to clear and no command.
  if (!entry.local_id) return std::nullopt;
  return ModeCommand{"variable.setMode", json::Value(json::Object{{"ids", id_array(ids)},
                                                                  {"collection", json::Value(*entry.local_id)},
                                                                  {"mode", mode ? json::Value(*mode) : json::Value()}})};
}

void variable_mode_menu(EditorApp& app, const VariableModeRow& row, std::span<const doc::NodeId> ids) {
  // Two levels are needed: the outer one is empty while nothing was clicked, the inner one is null
  // for "Auto". The emplace without arguments therefore means "Auto", not "no choice".
  std::optional<std::optional<std::string>> chosen;
  if (check_menu_item(row.choice.kind == ModeChoice::Kind::Auto, row.auto_text)) chosen.emplace();
  for (const doc::Mode& m : row.entry.collection->modes) {
    const bool ticked = row.choice.kind == ModeChoice::Kind::Mode && row.choice.mode == m.id;
    // Names may repeat within a collection, so the items are told apart by mode id.
    ImGui::PushID(m.id.c_str());
    if (check_menu_item(ticked, m.name)) chosen.emplace(m.id);
    ImGui::PopID();
  }
  if (!chosen) return;
  if (const std::optional<ModeCommand> command = variable_mode_command(row.entry, ids, *chosen)) {
    (void)app.run_command(command->command, command->args);
  }
  // Reached after any choice, even one that yields no command, so that the menu does not stay
  // open.
  ImGui::CloseCurrentPopup();
}

void variable_modes_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  const std::vector<LoadedLibrary> libraries = loaded_libraries(app, document);
  const std::vector<VariableModeRow> rows = variable_mode_rows(document, libraries, ids);
  // Leaves before the header, so a document without a choice of modes shows no empty section.
  if (rows.empty()) return;
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  section_header(tr("Variable modes"), false, {});
  const float w = right::standard_field_width();
  // The two shares add up to two standard fields, so the row keeps the panel's width: with w = 100
  // the label gets 70 and the dropdown 130.
  const float label_width = std::round(w * 0.7f);
  const float menu_width = std::round(w * 1.3f);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const VariableModeRow& row = rows[i];
    const doc::Collection& c = *row.entry.collection;
    if (row.caption) list_row(row.entry.library_name, std::nullopt);
    // The row's index keeps IDs apart for collections from different libraries that share a name,
    // and ties each popup to its own dropdown.
    ImGui::PushID(static_cast<int>(i));
    right::PropertyRow property_row;
    property_row.next(label_width);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The cell starts 4 points above the cursor and is 24 high, which gives the hover area more
    // height than the 11-point text.
    const Rect cell{at.x, at.y - 4.0f, at.x + label_width, at.y + 20.0f};
    const std::string name = fit_label(c.name, label_width, KitFont{nullptr, 11.0f});
    ImGui::GetWindowDrawList()->AddText(face_for_size(nullptr, 11.0f), 11.0f,
                                        {cell.min_x, std::floor(cell.min_y + 6.5f)}, tokens.text,
                                        name.c_str());
    // The tooltip is added only where it tells more than the row does: when the name was cut, or
    // to say which library it comes from.
    if (name != c.name || row.entry.library_id) {
      const ItemResponse hover = sense_area(cell, widget_id("var_mode_name", c.id));
      if (hover.hovered) show_tooltip(row.hover_text);
    }
    property_row.next(menu_width);
    const ItemResponse field = dropdown(row.shown, menu_width);
    // Described with the full collection name, so a screen reader hears it even where the label
    // was cut.
    describe_combo(memory, field, c.name, row.shown, is_popup_open(field));
    PopupSettings popup = popup_below(field);
    popup.min_width = 180.0f;
    show_popup(popup, [&] { variable_mode_menu(app, row, ids); });
    ImGui::PopID();
  }
  right::vertical_space(8.0f);
  separator();
}

}  // namespace sketvane::ui
