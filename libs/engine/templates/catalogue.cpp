/*
 * Holds the fixed table of starter templates and turns a chosen entry into an open tab. The
 * new-file handler looks up the id, has the entry's builder fill a document on a kit's own engine,
 * and adds the finished document to the caller's engine only once that has succeeded. The listing
 * command and the new-file command without a choice share one listing, so they give the same
 * entries in the same order.
 */
#include "engine/templates/catalogue.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "base/utf8.hpp"
#include "engine/core/args.hpp"
#include "engine/files/deep_copy.hpp"
#include "engine/templates/dashboard.hpp"
#include "engine/templates/design_system.hpp"
#include "engine/templates/icon_set.hpp"
#include "engine/templates/landing.hpp"
#include "engine/templates/mobile.hpp"
#include "engine/templates/slides.hpp"
#include "engine/templates/social_posts.hpp"
#include "engine/templates/wireframe.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;

namespace {

constexpr std::string_view kNewFromTemplate = "file.newFromTemplate";
// Counted in characters, not bytes: a name of 250 two-byte characters keeps 200 of them, which is
// 400 bytes.
constexpr std::size_t kNameMaxChars = 200;

// The fields follow TemplateEntry, with the size before the builder and the kind last, while the
// JSON form puts the kind before the size. The id is what callers send, and the name is also the
// new document's default name.
const TemplateEntry kCatalogue[] = {
    {"mobile-app", "Mobile app", "Four screens of a trail app with components and a prototype flow",
     "390 \u00D7 844", template_mobile_app, TemplateKind::App},
    {"landing-page", "Landing page", "A responsive product page: hero, features, figures, a quote and a footer",
     "1440 wide", template_landing_page, TemplateKind::Website},
    {"dashboard", "Dashboard", "An analytics screen on a grid: figures, charts drawn from vectors and a table",
     "1440 \u00D7 960", template_dashboard, TemplateKind::App},
    {"design-system", "Design system starter", "Colour and text styles, Light and Dark variables, buttons, inputs and cards",
     "2 pages", template_design_system, TemplateKind::Kit},
    {"wireframe-kit", "Wireframe kit", "Greyscale components and two example screens to sketch a flow with",
     "390 and 1280 wide", template_wireframes, TemplateKind::Kit},
    {"social-posts", "Social post sizes", "One announcement in five common sizes: square, portrait, story, link and banner",
     "5 sizes", template_social_posts, TemplateKind::Media},
    {"slides", "Presentation slides", "A title, an agenda, a big figure, a chart and a closing slide", "1920 \u00D7 1080",
     template_slides, TemplateKind::Media},
    {"icon-set", "Icon set starter", "Icon components on a 24 px grid with keylines and a size preview",
     "24 \u00D7 24", template_icon_set, TemplateKind::Kit},
};

Value catalogue_value() {
  Array out;
  out.reserve(std::size(kCatalogue));
  for (const TemplateEntry& e : kCatalogue) out.push_back(template_entry_to_value(e));
  return Value(std::move(out));
}

// The first `max` characters of the text.
std::string_view first_chars(std::string_view text, std::size_t max) {
  // Cuts at a character boundary, so a multi-byte character is never split. With no offset to cut
  // at, the text is returned whole. The result is a view into the caller's text and must not
  // outlive it.
  if (auto cut = base::utf8::char_to_byte(text, max)) return text.substr(0, *cut);
  return text;
}

}  // namespace

std::string_view template_kind_name(TemplateKind kind) {
  switch (kind) {
    case TemplateKind::App: return "app";
    case TemplateKind::Website: return "website";
    case TemplateKind::Kit: return "kit";
    case TemplateKind::Media: return "media";
  }
  // Reached only by a value outside the enumeration.
  return "app";
}

std::span<const TemplateEntry> template_catalogue() { return kCatalogue; }

const TemplateEntry* find_template(std::string_view id) {
  // The pointer leads into the static table, so it stays valid for the whole run and callers need
  // not copy the entry.
  for (const TemplateEntry& e : kCatalogue)
    if (e.id == id) return &e;
  return nullptr;
}

Value template_entry_to_value(const TemplateEntry& entry) {
  return Value(Object{{"id", Value(entry.id)},
                      {"name", Value(entry.name)},
                      {"description", Value(entry.description)},
                      {"kind", Value(template_kind_name(entry.kind))},
                      {"size", Value(entry.size)}});
}

std::expected<doc::Document, CommandError> build_template(const TemplateEntry& entry, const doc::Color& page_color,
                                                          const Engine* like) {
  // Declared outside the block so that the kit and its engine are gone before the pages are
  // finished below.
  doc::Document document;
  {
    TemplateKit kit = make_template_kit(std::string(entry.name), like);
    if (auto built = entry.builder(kit); !built) return std::unexpected(std::move(built.error()));
    // Checked before `back()`, which needs at least one tab.
    if (kit.engine.tabs.empty()) return std::unexpected(CommandError::no_open_document());
    DocHandle handle = std::move(kit.engine.tabs.back().document);
    // The tab's saved copy, history and previews let go of the document
    // first, so that a build which nothing else holds is moved, not copied.
    kit.engine.tabs.pop_back();
    // A count of one means this handle is the only owner, so the document can be moved out. With
    // any other owner left, moving would empty the document under it, hence the copy.
    document = handle.shared().use_count() == 1 ? std::move(handle.make_mut()) : clone_document(*handle);
  }
  // Walks a copy of the page ids, so the loop does not depend on the document's own list while
  // nodes are fetched for writing. An id without a node, or with a node that is not a page, is
  // passed over.
  for (NodeId id : std::vector<NodeId>(document.pages)) {
    doc::Node* node = document.get_node_mut(id);
    if (auto* page = node ? node->as<doc::NodeKind::Page>() : nullptr) page->background = page_color;
  }
  document.current_page = document.pages.empty() ? std::nullopt : std::optional<NodeId>(document.pages.front());
  // Comes last, so that whatever the builder or the steps above recorded as changed does not stay
  // pending.
  document.changed.clear();
  return document;
}

doc::Color template_page_color(const Engine& engine) {
  // 30 is hex 1E and 245 is hex F5. Only Dark picks the dark colour; an unknown appearance gets
  // the light one.
  if (engine.dark_appearance == Appearance::Dark) return doc::Color{30.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f, 1};
  return doc::Color{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1};
}

CommandResult template_list(Engine&, const Value&) { return catalogue_value(); }

CommandResult new_from_template(Engine& engine, const Value& args) {
  // Arguments that are not an object count as no choice and lead to the listing. A `template` key
  // holding null is still a choice, and is refused below.
  const Value* chosen = args.is_object() ? args.find("template") : nullptr;
  if (!chosen) {
    request_ui(engine, "home.templates", Value(Object{}));
    return Value(Object{{"templates", catalogue_value()}});
  }
  const TemplateEntry* entry = chosen->is_string() ? find_template(chosen->as_string()) : nullptr;
  if (!entry)
    return std::unexpected(CommandError::invalid_params(kNewFromTemplate, "`template` must be an id from `template.list`"));
  // The build finishes before the engine gets a tab, so a failed build adds none.
  auto document = build_template(*entry, template_page_color(engine), &engine);
  if (!document) return std::unexpected(std::move(document.error()));
  if (std::optional<std::string> name = arg_str(args, "name")) {
    // Trimmed before the cut, so leading white space does not use up the limit. `kept` views into
    // `name`, which lives until the end of this block.
    const std::string_view kept = first_chars(base::utf8::trim_white_space(*name), kNameMaxChars);
    // A name of only white space leaves the entry's own name in place.
    if (!kept.empty()) document->name = std::string(kept);
  }
  const std::size_t index = add_tab(engine, open_document(std::move(*document)));
  return Value(Object{{"index", Value(static_cast<std::uint64_t>(index))}, {"template", Value(entry->id)}});
}

}  // namespace sketvane::engine
