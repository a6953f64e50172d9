#pragma once

// The document's local components, the list that the component menus
// offer: component sets and the components that are neither variants (their
// set stands for them) nor inside an instance, in document order. It is
// kept in the UI memory for the active tab and its change counter; after an
// edit that touches no component, set, instance or structure (a drag, a
// colour) the list of the document before is kept as it was.

#include <cstdint>
#include <memory>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/component_panel/component_menus.hpp"

namespace sketvane::ui {
class EditorApp;
class WidgetMemory;
}  // namespace sketvane::ui

namespace sketvane::ui::component_panel {

using LocalComponent = ComponentCandidate;
using LocalComponentList = std::shared_ptr<const std::vector<LocalComponent>>;

// The list built from scratch: every page in order, every layer depth first.
std::vector<LocalComponent> build_local_components(const doc::Document& document);

// Whether the list built for `before` still holds for `after`: no layer
// that is (or was) a component, a set or an instance changed, none was
// added or removed, no child list or slot mark changed and the pages are
// the same.
bool local_components_unchanged(const doc::Document& before, const doc::Document& after);

// The cached list for the active tab (an empty one without a tab).
LocalComponentList local_components(EditorApp& app, WidgetMemory& memory);

}  // namespace sketvane::ui::component_panel
