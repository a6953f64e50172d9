/*
 * Draws the playground of a component, component set or instance and hands back the code for the
 * values being tried. The tried values are kept in the window's state; together with the layer,
 * tab, change counter and language they form the key of a cache with one entry. When the key
 * changes, compute() builds a scratch document and takes the picture, the property list and the
 * code from it. The rows are drawn from that entry and report a change instead of storing it. The
 * change is applied after everything is drawn, so the next frame misses the cache and shows it.
 */
#include "ui/dev_mode/playground.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/playground.hpp"
#include "engine/components/component_properties.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/export_panel/layer_thumbnail.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/section_panel/row_cursor.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/tab_menu.hpp"

namespace sketvane::ui::dev_mode {

namespace json = base::json;

namespace {

// The size asked of layer_thumbnail. preview_box then shrinks the picture to fit a box 136 high
// but does not enlarge it.
constexpr std::uint32_t kPreviewPixels = 416;
constexpr float kPreviewHeight = 136.0f;

using Change = std::optional<std::pair<std::string, json::Value>>;

// The tried values as one string, so the cache can tell with a single comparison whether any of
// them changed.
std::string values_text(const PlaygroundState& state) {
  json::Object object;
  for (const auto& [name, value] : state.values) object.insert(name, value);
  return json::to_string(json::Value(std::move(object)));
}

json::Value values_json(const PlaygroundState& state) {
  json::Object object;
  for (const auto& [name, value] : state.values) object.insert(name, value);
  return json::Value(std::move(object));
}

// Builds what one frame draws, and may empty state.values on the way, so a caller must not rely on
// values read before the call. The answer is empty only if the component gives no preview even
// with its defaults.
std::optional<PlaygroundEntry> compute(EditorApp& app, PlaygroundState& state, const doc::Document& document,
                                       doc::NodeId layer, std::uint8_t language) {
  auto preview = engine::playground_preview(document, layer, values_json(state));
  if (!preview) {
    // Values the component no longer takes: start again from its defaults.
    state.values.clear();
    preview = engine::playground_preview(document, layer, values_json(state));
  }
  if (!preview) return std::nullopt;
  PlaygroundEntry entry;
  // A missing picture is no failure: the entry then goes on without a preview and still has its
  // properties and code.
  if (const auto image = export_panel::layer_thumbnail(preview->document, preview->instance, kPreviewPixels)) {
    auto texture = std::make_shared<DevTexture>();
    // This call has to come before the owner is copied, because it creates the texture store on
    // first use. Copied earlier, the owner could be null and the destructor would not free the
    // texture.
    ThumbnailTextures& textures = dev_textures(app);
    texture->owner = app.ui.dev_mode.textures;
    texture->id = textures.create(*image);
    texture->width = image->width;
    texture->height = image->height;
    entry.preview = std::move(texture);
  }
  // Read from the scratch document and its instance, so the rows show the tried values and not
  // those of the open file.
  const json::Value answer = engine::component_properties_json(preview->document, preview->instance);
  const json::Value* properties = answer.is_object() ? answer.find("properties") : nullptr;
  if (properties && properties->is_array()) {
    for (const json::Value& item : properties->as_array()) entry.properties.push_back(item);
  }
  // The language is capped before the cast: a stored 9 is taken as 5.
  entry.code = engine::generate_code(preview->document, preview->instance,
                                     static_cast<engine::CodeLanguage>(std::min<std::uint8_t>(language, 5)));
  return entry;
}

void preview_box(const PlaygroundEntry& entry, const UiTokens& tokens) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  // Reserves the space in the layout; everything after it is drawn at absolute positions inside
  // that space.
  ImGui::Dummy({width, kPreviewHeight});
  const Rect box{at.x + kSideInset, at.y, at.x + width - kSideInset, at.y + kPreviewHeight};
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled({box.min_x, box.min_y}, {box.max_x, box.max_y}, token_colour(tokens, 12), 6.0f);
  A11yNode node;
  node.id = widget_id("playground_preview");
  node.role = A11yRole::Status;
  node.bounds = box;
  node.label = std::string(tr("Playground preview"));
  // Without a picture the empty box is still announced, just with no value. The test for zero
  // sizes also protects the divisions below.
  if (!entry.preview || entry.preview->width == 0 || entry.preview->height == 0) {
    a11y_publish(memory(), std::move(node));
    return;
  }
  const float w = static_cast<float>(entry.preview->width), h = static_cast<float>(entry.preview->height);
  const float aw = box.max_x - box.min_x, ah = box.max_y - box.min_y;
  // Keeps a margin of 8 on each side and takes the tighter of the two scales. A 400 by 300 picture
  // in a box of 240 by 136 gets the smaller of 0.56 and 0.4, so it is drawn 160 by 120. The upper
  // bound stops small pictures from being enlarged, the lower one covers a box narrower than its
  // margins.
  const float s = std::clamp(std::min((aw - 16.0f) / w, (ah - 16.0f) / h), 0.0f, 1.0f);
  const float cx = (box.min_x + box.max_x) / 2, cy = (box.min_y + box.max_y) / 2;
  const ImVec2 min{cx - w * s / 2, cy - h * s / 2}, max{cx + w * s / 2, cy + h * s / 2};
  dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(entry.preview->id)), min, max);
  node.value = std::to_string(entry.preview->width) + "x" + std::to_string(entry.preview->height);
  a11y_publish(memory(), std::move(node));
}

void text_row(std::string_view name, const json::Value& value, doc::NodeId layer, const UiTokens& tokens,
              Change& change) {
  section_panel::RowCursor row(32.0f);
  row.place(16.0f);
  (void)small_label(name, tokens.text_secondary);
  row.advance();
  const std::string current(value.if_string().value_or(std::string_view()));
  row.place(24.0f);
  const float width = std::max(row.right() - kSideInset - row.x(), 60.0f);
  // The id holds the layer as well as the name, so a text being typed does not carry over to a
  // property of the same name on another layer.
  if (auto edited = plain_text_field(item_id("playground_text", std::to_string(layer) + "/" + std::string(name)),
                                     current, width, name)) {
    // An unchanged text is not reported. It would otherwise count as a tried value and bring up
    // the Reset button.
    if (*edited == current) return;
    // The limit counts characters but substr counts bytes, so the cut is converted first and
    // cannot split a character: 10,001 letters of two bytes each are cut at byte 20,000. A shorter
    // text has no such position and is kept whole.
    const std::size_t cut = base::utf8::char_to_byte(*edited, kPlaygroundTextLimit).value_or(edited->size());
    change = std::pair{std::string(name), json::Value(edited->substr(0, cut))};
  }
}

void variant_row(std::string_view name, const json::Value& value, const json::Value& property,
                 const UiTokens& tokens, doc::NodeId layer, Change& change) {
  section_panel::RowCursor row(32.0f);
  row.place(16.0f);
  (void)small_label(name, tokens.text_secondary);
  row.advance();
  row.place(24.0f);
  const float width = std::max(row.right() - kSideInset - row.x(), 60.0f);
  const std::string_view shown = value.if_string().value_or(std::string_view());
  const WidgetId id = item_id("playground_variant", std::to_string(layer) + "/" + std::string(name));
  // The mask keeps the low 31 bits, so the id fits an int and is not negative.
  ImGui::PushID(static_cast<int>(id & 0x7fffffff));
  const ItemResponse field = dropdown(shown, width);
  describe_combo(memory(), field, name, shown, is_popup_open(field));
  std::optional<VariantChoice> pending;
  // The menu only notes the choice in pending; it becomes the frame's change once the popup is
  // done.
  show_popup(popup_below(field), [&] { variant_options_menu(property, pending, name); });
  ImGui::PopID();
  if (pending) change = std::pair{std::move(pending->first), json::Value(pending->second)};
}

void boolean_row(std::string_view name, const json::Value& value, Change& change) {
  // A value that is missing or not a boolean counts as unchecked, so the first click on it gives
  // true.
  const bool checked = value.is_bool() && value.as_bool();
  section_panel::RowCursor row(28.0f);
  row.place(24.0f);
  if (check_row(checked, name)) change = std::pair{std::string(name), json::Value(!checked)};
}

}  // namespace

void apply_playground_frame(PlaygroundState& state, bool reset,
                            std::optional<std::pair<std::string, base::json::Value>> change) {
  if (reset) state.values.clear();
  // A property tried before is overwritten, so there is one value for each name.
  if (change) state.values.insert_or_assign(std::move(change->first), std::move(change->second));
}

// Runs when the last holder of the texture lets go, be it the cached entry or the copy a frame
// draws from. A null owner means there is no store to give the id back to.
DevTexture::~DevTexture() {
  if (owner) owner->destroy(id);
}

ThumbnailTextures& dev_textures(EditorApp& app) {
  if (!app.ui.dev_mode.textures) app.ui.dev_mode.textures = gl_thumbnail_textures();
  return *app.ui.dev_mode.textures;
}

std::optional<std::string> playground_section(EditorApp& app, const engine::DocHandle& document, doc::NodeId layer,
                                              std::uint8_t language) {
  const doc::Node* node = document->node(layer);
  if (!node || !(node->is(doc::NodeType::Component) || node->is(doc::NodeType::ComponentSet) ||
                 node->is(doc::NodeType::Instance))) {
    return std::nullopt;
  }
  const UiTokens tokens = ui_tokens(memory());
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return std::nullopt;
  PlaygroundState& state = app.ui.dev_mode.playground;
  // Values belong to one layer. Dropping the entry as well releases its texture and forces a new
  // build.
  if (state.layer != layer) {
    state.values.clear();
    state.cache.entry.reset();
    state.layer = layer;
  }
  PlaygroundCache& cache = state.cache;
  const std::string key_text = values_text(state);
  const bool hit = cache.entry && cache.values_text == key_text && cache.tab_id == tab->id &&
                   cache.change_counter == tab->change_counter && cache.layer == layer && cache.language == language;
  if (!hit) {
    ++cache.builds;
    cache.entry = compute(app, state, *document, layer, language);
    // Made again instead of reusing key_text, because compute() may have cleared the values. The
    // old text would not match on the next frame and would cause a second build.
    cache.values_text = values_text(state);
    cache.tab_id = tab->id;
    cache.change_counter = tab->change_counter;
    cache.layer = layer;
    cache.language = language;
  }
  if (!cache.entry) return std::nullopt;
  // A copy: the state may change below, the entry drawn stays this frame's.
  const PlaygroundEntry entry = *cache.entry;
  separator();
  // Read before the rows are drawn, so the Reset button and the returned code belong to the
  // picture on screen and not to a change made during this frame.
  const bool trying = !state.values.empty();
  std::vector<SectionAction> actions;
  if (trying) actions.push_back({.icon = Icon::Rotate, .tooltip = std::string(tr("Reset"))});
  // Reset is the only action ever passed, so any answer from the header means Reset.
  const bool reset = section_header(tr("Playground"), false, actions).has_value();
  preview_box(entry, tokens);
  ImGui::Dummy({0.0f, 4.0f});
  Change change;
  for (const json::Value& item : entry.properties) {
    const json::Value* name = item.is_object() ? item.find("name") : nullptr;
    const json::Value* type = item.is_object() ? item.find("type") : nullptr;
    if (!name || !type || !name->is_string() || !type->is_string()) continue;
    const json::Value* found = item.find("value");
    // A property without a value becomes a null value, which the rows show as an empty text or an
    // unchecked box.
    const json::Value value = found ? *found : json::Value();
    // These views point into the local copy of the entry, which outlives the loop. A type other
    // than the three below gets no row.
    const std::string_view n = name->as_string(), t = type->as_string();
    if (t == "text") {
      text_row(n, value, layer, tokens, change);
    } else if (t == "variant") {
      variant_row(n, value, item, tokens, layer, change);
    } else if (t == "boolean") {
      boolean_row(n, value, change);
    }
  }
  hint_text(tr("What you try here changes this preview and the code below, not the file"), tokens.text_secondary);
  std::optional<std::string> result;
  if (trying) result = entry.code;
  // Comes last so that all rows of a frame are drawn from the same values.
  apply_playground_frame(state, reset, std::move(change));
  return result;
}

}  // namespace sketvane::ui::dev_mode
