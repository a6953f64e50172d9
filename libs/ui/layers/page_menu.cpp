/*
 * Draws three entries for one page: renaming only stores the page's id and current name in the
 * app's UI state, while duplicating and deleting run their command at once.
 */
#include "ui/layers/page_menu.hpp"

#include <imgui.h>

#include "base/json/value.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace json = base::json;

void page_menu(EditorApp& app, const PageMenuTarget& target) {
  // Duplicate and delete take the same arguments, so one object serves both.
  const json::Value id_args(json::Object{{"id", json::Value(std::uint64_t{target.page})}});
  if (menu_item(tr("Rename page"))) {
    app.ui.renaming_page = PageRename{.id = target.page, .text = target.name};
    ImGui::CloseCurrentPopup();
  }
  if (menu_item(tr("Duplicate page"))) {
    (void)app.run_command("page.duplicate", id_args);
    ImGui::CloseCurrentPopup();
  }
  if (menu_item(tr("Delete page"))) {
    (void)app.run_command("page.delete", id_args);
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace sketvane::ui
