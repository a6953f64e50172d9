#pragma once

// The annotation categories editor of the Inspect tab (shown with nothing
// selected): the canvas's annotation filter, one row per category with its
// colour, its name edited in place and a delete button, and a header
// button that adds a category. Also the category menus the annotations of
// a layer use.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "ui/dev_mode/dev_mode_state.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

// The name of the next category added: "Category N" with the first N from
// 1 that names no category yet (by id or name), empty when all n + 1 do.
std::string new_category_name(std::span<const doc::AnnotationCategory> categories);

// What the filter field shows: "All categories", "No category", or the
// shown category's name; "All categories" for a category no longer shown.
std::string annotation_filter_label(const CanvasAnnotationFilter& filter,
                                    std::span<const doc::AnnotationCategory> categories);

// A category filter whose category is not among the shown ones, back to
// all; true when it changed.
bool reset_stale_filter(CanvasAnnotationFilter& filter, std::span<const doc::AnnotationCategory> categories);

// Whether the canvas shows an annotation of this category (none: without one).
bool filter_shows(const CanvasAnnotationFilter& filter, const std::optional<doc::AnnotationCategory>& category);

// A menu row: a check mark or four spaces and the name, a dot of the
// category's colour at the right; true when clicked.
bool category_menu_row(const doc::AnnotationCategory& category, bool marked);

// The filter's popup list; may change `filter`.
void canvas_annotation_filter_menu(CanvasAnnotationFilter& filter, std::span<const doc::AnnotationCategory> categories);

// An annotation's category list: JSON null for "No category", the id of
// the category chosen; none while nothing is chosen.
std::optional<base::json::Value> annotation_category_menu(const std::optional<std::string>& current,
                                                          std::span<const doc::AnnotationCategory> categories);

void annotation_categories_editor(EditorApp& app);

}  // namespace sketvane::ui::dev_mode
