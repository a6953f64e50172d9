/*
 * Holds the description being typed in a single widget memory entry, stamped with the tab,
 * component and frame number. Drawing the area refreshes or clears that entry; the end-of-frame
 * check sends it once its stamp falls behind the current frame.
 */
#include "ui/component_panel/description_edit.hpp"

#include <imgui.h>

#include "ui/component_panel/component_section.hpp"
#include "ui/component_panel/section_rows_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::component_panel {

namespace json = base::json;

namespace {

struct TypedDescription {
  engine::TabId tab = 0;
  doc::NodeId component = 0;
  std::string shown;
  std::string typed;
  int frame = 0;  // the last frame that drew the area
};

WidgetId kept_id() { return widget_id("component_description_typed"); }

}  // namespace

void keep_typed_description(EditorApp& app, doc::NodeId component, std::string_view shown,
                            const std::optional<std::string>& typed) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!typed || !tab) {
    const auto kept = memory.get<TypedDescription>(kept_id());
    // The entry is shared by all components, so an area without the keyboard clears only its own
    // text. If card was being typed in and dot is drawn next, card's entry survives to be stored.
    if (kept && kept->component == component) memory.remove<TypedDescription>(kept_id());
    return;
  }
  memory.store(kept_id(), TypedDescription{tab->id, component, std::string(shown), *typed, ImGui::GetFrameCount()});
}

void store_description_left_unfinished(EditorApp& app) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const auto kept = memory.get<TypedDescription>(kept_id());
  if (!kept || kept->frame == ImGui::GetFrameCount()) return;
  // Removed before the checks below, so text is sent at most once and dropped if the tab changed.
  memory.remove<TypedDescription>(kept_id());
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || tab->id != kept->tab || kept->typed == kept->shown) return;
  store_description(app, kept->component, kept->typed);
}

void store_description(EditorApp& app, doc::NodeId component, std::string_view text) {
  send(app, "node.set",
       {{"id", json::Value(component)},
        {"props", json::Value(json::Object{{"description", json::Value(cut_description(text))}})}});
}

}  // namespace sketvane::ui::component_panel
