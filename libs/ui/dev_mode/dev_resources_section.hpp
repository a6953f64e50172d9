#pragma once

// The Inspect tab's Dev resources section: the inspected layer's links for
// developers, its own first and then those inherited from its main
// component and that component's set. Own links can be renamed, changed
// and removed; a field adds one. A click on a link opens it in the browser
// once the link check accepts it, whatever way it reached the document.

#include "doc/tree/document.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

inline constexpr float kDevResourceRowHeight = 36.0f;

// Whether the section offers to add a link: not inside an instance and
// fewer than 32 own links.
bool can_add_dev_resource(const doc::Document& document, doc::NodeId id);

// Opens the link through the host once `check_link` accepts it; a refused
// link becomes the notice.
void open_dev_resource(EditorApp& app, std::string_view url);

void dev_resources_section(EditorApp& app, const doc::Document& document, doc::NodeId id);

}  // namespace sketvane::ui::dev_mode
