// The context menus of the "Local variables" window: on a group, a
// collection of this file, a library's collection, a mode header and a
// variable row. A secondary click stores what the menu was opened on; the
// menu draws from that until an entry is chosen or it closes.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <variant>

#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/variables_panel/variables_panel_p.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui::vars {

namespace json = base::json;

namespace {

// Holds ids and a path as owned strings, like the other menu types here. A menu stays open over
// many frames, so its target is looked up again at each drawing instead of being kept as a
// pointer.
struct GroupMenu {
  std::string collection, path;
};
struct CollectionMenu {
  std::string collection;
};
struct LibraryCollectionMenu {
  std::string library, collection;
};
struct ModeMenu {
  std::string collection;
  // The mode's position when the menu was opened. mode_menu checks it against the current number
  // of modes before using it.
  std::size_t index = 0;
};
struct VariableMenu {
  std::string variable;
  // Passed on to variable_menu_entries, which leaves out "Rename" and "Delete variable" when it is
  // set.
  bool inherited = false;
};
using OpenMenu = std::variant<GroupMenu, CollectionMenu, LibraryCollectionMenu, ModeMenu, VariableMenu>;

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }
// One id serves both as the key of the stored menu and as the popup's id. There is therefore a
// single slot, and opening another menu replaces what the last one was opened on.
WidgetId menu_id() { return widget_id("vars_context_menu"); }

void open(OpenMenu menu) {
  memory().store<OpenMenu>(menu_id(), std::move(menu));
  // Opened from inside the columns' scroll areas and drawn by the window:
  // the popup goes by a fixed id, not by the opening region's.
  ImGui::OpenPopupEx(static_cast<ImGuiID>(menu_id()));
}

// Searches the file's own source, which variable_sources puts first, so the frame must have at
// least one source. Gives null for an id that is gone or belongs to a library.
const doc::Collection* local_collection(const Frame& f, std::string_view id) {
  for (const doc::Collection* c : f.sources.front().collections)
    if (c->id == id) return c;
  return nullptr;
}

// An entry; a click closes the menu after the caller's action.
bool chosen(std::string_view label) {
  const bool clicked = menu_item(label);
  // This only marks the popup as closed. The caller goes on drawing the remaining entries for the
  // rest of the frame, and EndPopup is still due.
  if (clicked) ImGui::CloseCurrentPopup();
  return clicked;
}

// An entry that runs a command, drawn disabled while this build lacks it.
bool command_entry(std::string_view label, std::string_view command) {
  // Read once, so that BeginDisabled and EndDisabled stay paired whatever happens while the entry
  // is drawn.
  const bool available = command_available(command);
  if (!available) ImGui::BeginDisabled();
  // Labels come in untranslated and are translated here. Callers can thus compare an entry's text
  // with the English words first.
  const bool clicked = chosen(tr(label));
  if (!available) ImGui::EndDisabled();
  return clicked && available;
}

void group_menu(Frame& f, const GroupMenu& m) {
  if (command_entry("Rename group", "variable.update"))
    start_rename(f.state, RenameTarget{RenameTarget::Group{m.collection, m.path}});
  if (chosen(tr("Delete group"))) {
    (void)f.app.run_command("command.batch", delete_group_batch(f.sources.front().variables, m.collection, m.path));
    // A group filter on the deleted path or below it would match nothing any more, so it is
    // dropped: with "ui/button" selected, deleting "ui" shows the whole collection again.
    f.state.group = group_after_delete(f.state.group, m.path);
  }
}

void collection_menu(Frame& f, const CollectionMenu& m) {
  if (command_entry("Rename", "variable.renameCollection"))
    start_rename(f.state, RenameTarget{RenameTarget::Collection{m.collection}});
  // The selection is not touched here; normalise_selection is what moves it to the file's first
  // collection when the selected one no longer exists.
  if (command_entry("Delete collection", "variable.deleteCollection"))
    (void)f.app.run_command("variable.deleteCollection",
                            json::Value(json::Object{{"collection", json::Value(m.collection)}}));
}

void library_collection_menu(Frame& f, const LibraryCollectionMenu& m) {
  if (command_entry("Extend collection", "library.extendCollection"))
    extend_library_collection(f.app, m.library, m.collection, f.state);
}

void mode_menu(Frame& f, const ModeMenu& m) {
  const doc::Collection* collection = local_collection(f, m.collection);
  // The collection or the mode may have gone since the menu was opened. Closing the popup here
  // keeps modes[m.index] within range.
  if (!collection || m.index >= collection->modes.size()) {
    ImGui::CloseCurrentPopup();
    return;
  }
  // A copy, so that the id and name used below stay the same whatever a command does to the
  // document.
  const doc::Mode mode = collection->modes[m.index];
  // Takes the target position among the collection's modes, counted from 0.
  const auto move_to = [&](std::size_t to) {
    (void)f.app.run_command("variable.moveMode", json::Value(json::Object{{"collection", json::Value(collection->id)},
                                                                          {"mode", json::Value(mode.id)},
                                                                          {"to", json::Value(std::uint64_t{to})}}));
  };
  // Entries are told apart by their English text, which has to match the literals in
  // mode_menu_entries exactly. An entry with no branch here is not drawn at all.
  for (const std::string_view entry : mode_menu_entries(m.index, collection->modes.size())) {
    if (entry == "Rename mode") {
      if (command_entry(entry, "variable.renameMode"))
        start_rename(f.state, RenameTarget{RenameTarget::Mode{collection->id, mode.id}});
    } else if (entry == "Duplicate mode") {
      // Goes on to the next entry rather than returning, so the rest of the menu is still drawn in
      // this frame.
      if (!chosen(tr(entry))) continue;
      // Duplicating "Dark" gives "Dark copy", or "Dark copy 2" if the collection already has a
      // mode of that name.
      const std::string name = unique_mode_name(mode.name + " copy", *collection);
      const std::optional<json::Value> result = f.app.run_command(
          "variable.addMode", json::Value(json::Object{{"collection", json::Value(collection->id)},
                                                       {"name", json::Value(name)},
                                                       {"from", json::Value(mode.id)}}));
      // The command may give no result, or one without a string id. The rename editor is then not
      // started, since there is no mode to point it at.
      const json::Value* id = result ? result->find("id") : nullptr;
      if (id && id->is_string() && command_available("variable.renameMode"))
        start_rename(f.state, RenameTarget{RenameTarget::Mode{collection->id, std::string(id->as_string())}});
    } else if (entry == "Set as default") {
      // The first mode is the default one, so making a mode the default means moving it to
      // position 0.
      if (command_entry(entry, "variable.moveMode")) move_to(0);
    } else if (entry == "Move column left") {
      // The subtraction cannot wrap below zero: the entry is offered only when the index is above
      // 0. In the same way "Move column right" needs a mode after this one.
      if (command_entry(entry, "variable.moveMode")) move_to(m.index - 1);
    } else if (entry == "Move column right") {
      if (command_entry(entry, "variable.moveMode")) move_to(m.index + 1);
    } else if (entry == "Delete mode") {
      if (command_entry(entry, "variable.removeMode"))
        (void)f.app.run_command("variable.removeMode", json::Value(json::Object{
                                                           {"collection", json::Value(collection->id)},
                                                           {"mode", json::Value(mode.id)}}));
    }
  }
}

void variable_menu(Frame& f, const VariableMenu& m) {
  // Searches all the document's variables, not the file source's list, which leaves out those that
  // belong to a library.
  const doc::Variable* variable = doc::variable_by_id(f.document->variables, m.variable);
  if (!variable) {
    ImGui::CloseCurrentPopup();
    return;
  }
  const json::Value args(json::Object{{"variable", json::Value(variable->id)}});
  for (const std::string_view entry : variable_menu_entries(*variable, m.inherited)) {
    if (entry == "Edit variable") {
      // Runs no command and only stores the id, so it is not tied to command_available as the
      // entries below are.
      if (chosen(tr(entry))) f.state.editing = variable->id;
    } else if (entry == "Rename") {
      if (command_entry(entry, "variable.update"))
        start_rename(f.state, RenameTarget{RenameTarget::Variable{variable->id}});
    } else if (entry == "Reset overrides") {
      // The arguments name no mode, while the reset button of a value cell names the one mode it
      // stands in.
      if (command_entry(entry, "variable.resetOverride")) (void)f.app.run_command("variable.resetOverride", args);
    } else if (entry == "Duplicate") {
      if (command_entry(entry, "variable.duplicate")) (void)f.app.run_command("variable.duplicate", args);
    } else if (entry == "Delete variable") {
      if (command_entry(entry, "variable.delete")) (void)f.app.run_command("variable.delete", args);
    }
  }
}

}  // namespace

void open_group_menu(const doc::Collection& collection, std::string_view path) {
  open(GroupMenu{collection.id, std::string(path)});
}
void open_collection_menu(std::string_view collection) { open(CollectionMenu{std::string(collection)}); }
void open_library_collection_menu(std::string_view library, std::string_view collection) {
  open(LibraryCollectionMenu{std::string(library), std::string(collection)});
}
void open_mode_menu(const doc::Collection& collection, std::size_t index) { open(ModeMenu{collection.id, index}); }
void open_variable_menu(const doc::Variable& variable, bool inherited) {
  open(VariableMenu{variable.id, inherited});
}

void context_menus(Frame& f) {
  ImGuiStyle& style = ImGui::GetStyle();
  // The popup's look is set by changing the global style in place. The whole style is kept here
  // and put back on both ways out, or the widgets drawn afterwards would take on the menu's look.
  const ImGuiStyle saved = style;
  menu_popup_style(style);
  const bool shown = ImGui::BeginPopupEx(static_cast<ImGuiID>(menu_id()), ImGuiWindowFlags_AlwaysAutoResize |
                                                                              ImGuiWindowFlags_NoTitleBar |
                                                                              ImGuiWindowFlags_NoSavedSettings);
  // EndPopup must be called only when BeginPopupEx returned true, so this path restores the style
  // and leaves.
  if (!shown) {
    style = saved;
    return;
  }
  // Read by value, so the menu being drawn does not change if an action stores another one
  // meanwhile.
  if (const std::optional<OpenMenu> menu = memory().get<OpenMenu>(menu_id())) {
    // The decayed type drops const and the reference, without which none of the comparisons would
    // match. A new kind of menu needs its own line here; without one the popup would open empty.
    const auto draw = [&](const auto& m) {
      using M = std::decay_t<decltype(m)>;
      if constexpr (std::is_same_v<M, GroupMenu>) group_menu(f, m);
      if constexpr (std::is_same_v<M, CollectionMenu>) collection_menu(f, m);
      if constexpr (std::is_same_v<M, LibraryCollectionMenu>) library_collection_menu(f, m);
      if constexpr (std::is_same_v<M, ModeMenu>) mode_menu(f, m);
      if constexpr (std::is_same_v<M, VariableMenu>) variable_menu(f, m);
    };
    std::visit(draw, *menu);
  }
  ImGui::EndPopup();
  style = saved;
}

}  // namespace sketvane::ui::vars
