#pragma once

// The starter templates: a fixed catalogue, the build that turns an entry
// into a finished document on a private engine, and the handlers of
// "template.list" and "file.newFromTemplate".

#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/paint/color.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/templates/kit.hpp"

namespace sketvane::engine {

enum class TemplateKind : std::uint8_t { App, Website, Kit, Media };

// "app", "website", "kit" or "media".
std::string_view template_kind_name(TemplateKind kind);

using TemplateBuilder = KitDone (*)(TemplateKit&);

struct TemplateEntry {
  std::string_view id;
  std::string_view name;
  std::string_view description;
  std::string_view size;
  TemplateBuilder builder = nullptr;
  TemplateKind kind = TemplateKind::App;
};

// The eight entries, in the order every listing shows them.
std::span<const TemplateEntry> template_catalogue();
// The entry whose id equals the text byte for byte, or none.
const TemplateEntry* find_template(std::string_view id);
// {"id", "name", "description", "kind", "size"}.
base::json::Value template_entry_to_value(const TemplateEntry& entry);

// Builds the entry's document on a private engine that takes its services
// and command table from `like` (none: a bare engine). Every page gets the
// colour as its background, the first page is current and nothing is left
// pending. The builder's first error comes back unchanged.
[[nodiscard]] std::expected<doc::Document, CommandError> build_template(const TemplateEntry& entry,
                                                                        const doc::Color& page_color,
                                                                        const Engine* like = nullptr);

// The page colour of a new template document: #1E1E1E while the dark
// appearance is set, else #F5F5F5.
doc::Color template_page_color(const Engine& engine);

// The handlers of the two registry entries.
[[nodiscard]] CommandResult template_list(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult new_from_template(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine
