// The Templates page and the template cards the Recents page also shows:
// a search box, a kind picker and cards with pictures rendered on the UI
// thread, at most one a frame and only for cards in view.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "doc/tree/geometry.hpp"
#include "engine/templates/catalogue.hpp"
#include "render/render.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/editor_app.hpp"
#include "ui/home/home_draw_p.hpp"
#include "ui/home/home_pages_p.hpp"
#include "ui/home/recents_reader.hpp"
#include "ui/home/recents_rows.hpp"
#include "ui/home/search_box.hpp"
#include "ui/icons.hpp"
#include "ui/render_worker.hpp"
#include "ui/translate.hpp"
#include "ui/text_faces.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace home_draw;

namespace {

// template_columns has the same 248 and 20 written into its formula, so a change to the width or
// gap here must be made there too, or rows will no longer fit.
constexpr float kCardW = 248.0f, kCardH = 234.0f, kGap = 20.0f;

// The size is in texture pixels. The struct does not free its texture; TemplateThumbs does.
struct TemplateThumb {
  std::uint64_t texture = 0;
  std::uint32_t width = 0, height = 0;
  Rgba background = 0;
};
// Kept in the cache like a picture, so a template that cannot be drawn is not built again in each
// frame.
struct ThumbFailed {};
using ThumbEntry = std::variant<TemplateThumb, ThumbFailed>;

// The thumbnails of the templates, per id and theme, for the life of the
// toolkit context.
struct TemplateThumbs {
  std::unique_ptr<ThumbnailTextures> textures = gl_thumbnail_textures();
  std::map<std::pair<std::string, bool>, ThumbEntry> entries;
  // Members are destroyed only after this body has run, so the texture owner is still there to
  // release each handle. Failed entries have nothing to release.
  ~TemplateThumbs() {
    for (auto& [key, entry] : entries) {
      if (auto* thumb = std::get_if<TemplateThumb>(&entry)) textures->destroy(thumb->texture);
    }
  }
};

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// Creates the cache on first use. The reference stays valid after the local pointer goes because
// the widget memory holds a share of the same object.
TemplateThumbs& thumbs() {
  const WidgetId id = widget_id("home_template_thumbs");
  auto cache = memory().get<std::shared_ptr<TemplateThumbs>>(id).value_or(nullptr);
  if (!cache) {
    cache = std::make_shared<TemplateThumbs>();
    memory().store(id, cache);
  }
  return *cache;
}

// Builds the template as a document and renders the top-level nodes of its first page. Any step
// that yields nothing returns ThumbFailed, and the texture is created only after the last of these
// checks, so no early return leaves one behind.
ThumbEntry build_thumb(EditorApp& app, const engine::TemplateEntry& entry, bool dark) {
  // The same grey is the page colour given to the template and the backdrop drawn behind the
  // picture on the card.
  const float bg = dark ? 30.0f / 255.0f : 245.0f / 255.0f;
  const doc::Color page{bg, bg, bg, 1.0f};
  auto document = engine::build_template(entry, page, &app.engine);
  if (!document || document->pages.empty()) return ThumbFailed{};
  const doc::Node* first = document->node(document->pages.front());
  if (!first) return ThumbFailed{};
  std::optional<geom::Bounds> region;
  std::vector<doc::NodeId> ids;
  for (doc::NodeId child : first->children) {
    region = geom::unite(region, doc::render_bounds(*document, child));
    ids.push_back(child);
  }
  // The width and height are divisors below, so an empty region must stop here.
  if (!region || region->width() <= 0 || region->height() <= 0) return ThumbFailed{};
  const double w = region->width();
  // Crops a tall page from the bottom, to at most one and a half times the height that fills the
  // 226 by 126 box at full width. A region 1440 wide keeps its top 1204 or so.
  region->y1 = std::min(region->y1, region->y0 + w * 126.0 / 226.0 * 1.5);
  const double h = region->height();
  // Fits the region into the box in screen pixels, but never above its own size. For 1440 by 900
  // at 2 pixels per point, the smaller ratio 0.14 gives a scale of 0.28, about 403 by 252 pixels.
  const double scale = std::min(1.0, std::min(226.0 / w, 126.0 / h) * pixels_per_point());
  auto pixels = render::render_pixmap(*document, ids, *region, scale, 0.0, &canvas_text_services());
  if (!pixels || pixels->width == 0 || pixels->height == 0) return ThumbFailed{};
  const ColorImage image = screen_image(*pixels, document->color_profile, false);
  TemplateThumbs& cache = thumbs();
  TemplateThumb thumb;
  thumb.texture = cache.textures->create(image);
  thumb.width = image.width;
  thumb.height = image.height;
  thumb.background = color_from_rgba(bg, bg, bg, 1.0f);
  return thumb;
}

// One card; true when activated.
bool template_card(EditorApp& app, const UiTokens& t, const engine::TemplateEntry& entry, bool dark, bool& built) {
  // Read before allocate takes the space, since the visibility test needs the card's place first.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect card{at.x, at.y, at.x + kCardW, at.y + kCardH};
  TemplateThumbs& cache = thumbs();
  const auto key = std::make_pair(std::string(entry.id), dark);
  // A failed entry counts as present too. The dark flag is part of the key, so a theme change
  // builds a second set and keeps the first.
  if (!cache.entries.contains(key) && visible(card)) {
    // The flag is shared by all cards of the grid. Once one has been built, the next card without
    // a picture asks for another frame instead, so the rest fill in without waiting for input.
    if (built) {
      if (app.frame_repaint) app.frame_repaint(0.0);
    } else {
      cache.entries[key] = build_thumb(app, entry, dark);
      built = true;
    }
  }
  allocate(kCardW, kCardH);
  const ItemResponse r = sense_area(card, widget_id("home_template", entry.id));
  const std::string name(tr(entry.name));
  const std::string description(tr(entry.description));
  describe_button(memory(), r, name);
  if (r.hovered) show_tooltip(name + ": " + description);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  fill(dl, card, r.hovered ? t.bg_hover : t.bg, 8);
  stroke(dl, card, t.border, 8, 1);
  if (r.has_focus) stroke(dl, card, t.focus, 8, 2);
  const Rect area{card.min_x + 1, card.min_y + 1, card.min_x + 247, card.min_y + 147};
  const auto found = cache.entries.find(key);
  // Null both for a picture not built yet and for one that failed; either way the card shows the
  // icon below.
  const TemplateThumb* thumb = found == cache.entries.end() ? nullptr : std::get_if<TemplateThumb>(&found->second);
  if (thumb) {
    fill(dl, area, thumb->background, 7, ImDrawFlags_RoundCornersTop);
    const float box_w = 226, box_h = 126;
    // Scales the texture from pixels to points within the box: 403 by 252 at 2 pixels per point is
    // halved to 201.5 by 126. A picture smaller than the box is enlarged, as 100 by 50 becomes 226
    // by 113.
    const float s = std::min(box_w / std::max<float>(static_cast<float>(thumb->width), 1),
                             box_h / std::max<float>(static_cast<float>(thumb->height), 1));
    const float pw = static_cast<float>(thumb->width) * s, ph = static_cast<float>(thumb->height) * s;
    const float cx = (area.min_x + area.max_x) / 2, cy = (area.min_y + area.max_y) / 2;
    dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(thumb->texture)),
                 v(cx - pw / 2, cy - ph / 2), v(cx + pw / 2, cy + ph / 2));
  } else {
    fill(dl, area, t.bg_field, 7, ImDrawFlags_RoundCornersTop);
    const float cx = (area.min_x + area.max_x) / 2, cy = (area.min_y + area.max_y) / 2;
    paint_icon(dl, {cx - 10, cy - 10, cx + 10, cy + 10}, Icon::Frame, t.icon_secondary, pixels_per_point());
  }
  dl->AddLine(v(card.min_x + 1, card.min_y + 147), v(card.min_x + 247, card.min_y + 147), t.border, 1.0f);
  const KitFont name_font = semibold_font(12.0f);
  text_left(dl, name_font, card.min_x + 14, card.min_y + 167, t.text, fit_label(name, 220, name_font));
  const KitFont desc_font = ui_font(11.0f);
  if (!description.empty()) {
    dl->AddText(face(desc_font), desc_font.size, v(card.min_x + 14, card.min_y + 178), t.text_secondary,
                description.data(), description.data() + description.size(), 220);
  }
  const KitFont meta_font = ui_font(10.0f);
  // The label function returns an English key, so it still has to go through the translation; the
  // size text is shown as it is.
  const std::string meta = std::string(tr(template_kind_label(entry.kind))) + " · " + std::string(entry.size);
  text_left(dl, meta_font, card.min_x + 14, card.max_y - 15, t.text_tertiary, fit_label(meta, 220, meta_font));
  return r.clicked;
}

}  // namespace

// Lays the cards out row by row and acts on a click after the last one is drawn.
void template_grid(EditorApp& app, const UiTokens& t, std::span<const engine::TemplateEntry* const> entries) {
  const int columns = template_columns(ImGui::GetContentRegionAvail().x);
  const bool dark = t.dark;
  bool built = false;
  const engine::TemplateEntry* chosen = nullptr;
  // The step is never 0, because template_columns returns at least 1.
  for (std::size_t start = 0; start < entries.size(); start += static_cast<std::size_t>(columns)) {
    const std::size_t end = std::min(entries.size(), start + static_cast<std::size_t>(columns));
    for (std::size_t i = start; i < end; ++i) {
      // Each card but the first of its row continues the line.
      if (i > start) ImGui::SameLine();
      if (template_card(app, t, *entries[i], dark, built)) chosen = entries[i];
    }
    space(kGap);
  }
  // The command runs only now, so the whole grid is drawn before the application state can change
  // under it.
  if (!chosen) return;
  // The home screen is released only when the command reports success; otherwise the user stays on
  // it. The new file's name is the translated template name.
  if (app.run_command("file.newFromTemplate", json::Value(json::Object{{"template", json::Value(std::string(chosen->id))},
                                                                      {"name", json::Value(std::string(tr(chosen->name)))}}))) {
    app.ui.home_forced = false;
  }
}

void templates_section(EditorApp& app, const UiTokens& t) {
  const KitFont title_font = semibold_font(18.0f);
  const Rect title = allocate(text_width(title_font, tr("Templates")), 24);
  text_left(ImGui::GetWindowDrawList(), title_font, title.min_x, (title.min_y + title.max_y) / 2, t.text,
            tr("Templates"));
  space(24);
  // The search and the kind picker side by side.
  search_box(widget_id("home_template_search"), app.ui.template_query, 260, tr("Search templates"));
  ImGui::SameLine();
  const float picker_w = std::min(ImGui::GetContentRegionAvail().x, 124.0f * 5);
  // After "All", the labels must follow the numeric order of TemplateKind, because the picked
  // index minus 1 is cast to it.
  const std::array<std::string_view, 5> labels = {tr("All"), tr("Apps"), tr("Websites"), tr("Kits"),
                                                  tr("Social and slides")};
  // The stored filter counts from 0 without "All", so it moves up by one here and back down when a
  // segment is picked.
  const std::size_t selected = app.ui.template_kind_filter ? *app.ui.template_kind_filter + 1u : 0u;
  if (auto picked = segment_picker(labels, selected, picker_w)) {
    if (*picked == 0) {
      app.ui.template_kind_filter.reset();
    } else {
      app.ui.template_kind_filter = static_cast<std::uint8_t>(*picked - 1);
    }
  }
  space(24);
  std::optional<engine::TemplateKind> kind;
  if (app.ui.template_kind_filter) kind = static_cast<engine::TemplateKind>(*app.ui.template_kind_filter);
  // Holds pointers to the catalogue's entries instead of copies; template_grid takes them in this
  // form.
  std::vector<const engine::TemplateEntry*> matches;
  const std::string query = app.ui.template_query;
  for (const engine::TemplateEntry& e : engine::template_catalogue()) {
    if (template_matches(e, query, kind)) matches.push_back(&e);
  }
  // Everything after this block is the message for an empty result.
  if (!matches.empty()) {
    template_grid(app, t, matches);
    return;
  }
  space(24);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const KitFont head = semibold_font(13.0f);
  const Rect r1 = allocate(text_width(head, tr("No templates match your search")), 16);
  text_left(dl, head, r1.min_x, (r1.min_y + r1.max_y) / 2, t.text, tr("No templates match your search"));
  space(6);
  const KitFont body = ui_font(12.0f);
  const Rect r2 = allocate(text_width(body, tr("Try another word, or look at every kind.")), 16);
  text_left(dl, body, r2.min_x, (r2.min_y + r2.max_y) / 2, t.text_secondary,
            tr("Try another word, or look at every kind."));
  space(14);
  // The matching above has already run in this frame, so the cards come back with the next one.
  // Both the query and the kind are cleared, as either can be what hid them.
  if (button(tr("Show all templates"), false).clicked) {
    app.ui.template_query.clear();
    app.ui.template_kind_filter.reset();
  }
}

}  // namespace sketvane::ui
