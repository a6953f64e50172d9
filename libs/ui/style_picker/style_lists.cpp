/*
 * Derives what the picker shows from the document, the loaded libraries and the selection, without
 * changing any of them. picker_sections filters styles by slot and query, and group_styles splits
 * a list of styles into folders. The shared style of a selection is found by a fold over its
 * layers or, for text, over its text styles, and then feeds current_choice and style_row_label.
 * Sections and groups hold plain pointers into the documents, so those must outlive the result and
 * keep their styles in place.
 */
#include "ui/style_picker/style_lists.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "doc/values/value_text.hpp"
#include "ui/right/common_values.hpp"

namespace sketvane::ui {

namespace {

bool local_copy_in(std::span<const doc::ImportedRecord> records, std::string_view id) {
  return std::any_of(records.begin(), records.end(), [&](const doc::ImportedRecord& r) { return r.local == id; });
}

// A style the manifest doesn't list counts as unpublished.
bool manifest_publishes(const doc::LibraryManifest& manifest, std::string_view id) {
  return std::any_of(manifest.styles.begin(), manifest.styles.end(),
                     [&](const doc::LibraryStyle& s) { return s.id == id && s.published; });
}

}  // namespace

std::string_view style_slot_field(StyleSlot slot) {
  switch (slot) {
    case StyleSlot::Fill: return "fill";
    case StyleSlot::Stroke: return "stroke";
    case StyleSlot::Effect: return "effect";
    case StyleSlot::Grid: return "grid";
    case StyleSlot::Text: return "text";
  }
  // Reached only by a value outside the enumerators; leaving out a default lets the compiler warn
  // about a slot not handled above.
  return "fill";
}

// Only Fill departs from its field name; Stroke stays "stroke".
std::string_view style_slot_create_type(StyleSlot slot) {
  return slot == StyleSlot::Fill ? std::string_view("paint") : style_slot_field(slot);
}

std::string_view style_slot_base_name(StyleSlot slot) {
  switch (slot) {
    case StyleSlot::Effect: return "Effect";
    case StyleSlot::Grid: return "Grid";
    case StyleSlot::Text: return "Text";
    default: return "Color";
  }
}

std::optional<StyleSlot> parse_style_slot(std::string_view text) {
  // The inverse of style_slot_field by exact comparison, so "Fill" with a capital finds nothing. A
  // new slot must also be in kStyleSlots to be parsed.
  for (const StyleSlot slot : kStyleSlots)
    if (style_slot_field(slot) == text) return slot;
  return std::nullopt;
}

std::string style_folder(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {};
  // Only the ends of the whole path are trimmed: "Brand /Primary" gives "Brand", the same folder
  // as "Brand/Primary". A name such as "/Blue" gives an empty folder, just like a name without a
  // slash.
  return std::string(base::utf8::trim_white_space(name.substr(0, slash)));
}

std::string style_display_name(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  // A name ending in "/" has an empty last part and so an empty display name.
  const std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return std::string(base::utf8::trim_white_space(leaf));
}

std::string folder_label(std::string_view folder) {
  std::string out;
  // Going byte by byte works for UTF-8, where the "/" byte never occurs inside a longer character.
  // "Brand/Blue" becomes "Brand / Blue".
  for (const char c : folder) {
    if (c == '/') {
      out += " / ";
    } else {
      out += c;
    }
  }
  return out;
}

std::string style_folder_key(const std::optional<std::string>& library, std::string_view folder) {
  if (!library) return std::string(folder);
  return *library + "/" + std::string(folder);
}

bool style_fits(const doc::Style& style, StyleSlot slot) {
  switch (slot) {
    case StyleSlot::Fill:
    case StyleSlot::Stroke: return std::holds_alternative<doc::StyleKind::Paint>(style.kind.value);
    case StyleSlot::Effect: return std::holds_alternative<doc::StyleKind::Effect>(style.kind.value);
    case StyleSlot::Grid: return std::holds_alternative<doc::StyleKind::Grid>(style.kind.value);
    case StyleSlot::Text: return std::holds_alternative<doc::StyleKind::Text>(style.kind.value);
  }
  return false;
}

bool is_library_copy(const doc::Document& document, std::string_view style_id) {
  return local_copy_in(document.libraries->styles, style_id);
}

std::string style_query(std::string_view typed) {
  return base::utf8::to_lower(base::utf8::trim_white_space(typed));
}

bool style_matches(const doc::Style& style, std::string_view query) {
  // Only the name is lowered here, so the query must already have been through style_query; a
  // capital left in it would prevent a match. The full path is searched, so a folder name finds
  // the styles inside it.
  return query.empty() || base::utf8::to_lower(style.name).find(query) != std::string::npos;
}

std::vector<StyleGroup> group_styles(std::span<const doc::Style* const> styles) {
  std::vector<StyleGroup> groups;
  for (const doc::Style* style : styles) {
    std::string folder = style_folder(style->name);
    // Folders are compared after trimming, so "Brand /Third" joins the group of "Brand/Primary".
    auto it = std::find_if(groups.begin(), groups.end(), [&](const StyleGroup& g) { return g.folder == folder; });
    if (it == groups.end()) {
      groups.push_back({std::move(folder), {}});
      // push_back may move the groups, so the iterator is taken afresh.
      it = groups.end() - 1;
    }
    it->styles.push_back(style);
  }
  // The stable form keeps the other folders in order of first occurrence: "Brand", "", "Other"
  // becomes "", "Brand", "Other".
  std::stable_partition(groups.begin(), groups.end(), [](const StyleGroup& g) { return g.folder.empty(); });
  return groups;
}

std::vector<StyleSection> picker_sections(const doc::Document& document, std::span<const UsableLibrary> libraries,
                                          StyleSlot slot, std::string_view query) {
  // Starts with one section without a library, which is what lets the loop below use front() even
  // when no style fits.
  std::vector<StyleSection> sections(1);
  for (const doc::Style& style : document.styles) {
    // Local copies are left out here because their originals are listed under the library.
    if (is_library_copy(document, style.id) || !style_fits(style, slot) || !style_matches(style, query)) continue;
    sections.front().styles.push_back(&style);
  }
  for (const UsableLibrary& library : libraries) {
    StyleSection section{.library = library.link};
    for (const doc::Style& style : library.library->document->styles) {
      if (!manifest_publishes(library.library->manifest, style.id) || !style_fits(style, slot) ||
          !style_matches(style, query))
        continue;
      section.styles.push_back(&style);
    }
    if (!section.styles.empty()) sections.push_back(std::move(section));
  }
  return sections;
}

std::vector<VariableGroup> color_variable_groups(const doc::Document& document,
                                                 std::span<const UsableLibrary> libraries, std::string_view query) {
  const CandidateFilter filter{.type = PickerType::Color, .search = std::string(query)};
  return variable_groups(document, libraries, filter, nullptr);
}

std::string_view empty_styles_message(const doc::Document& document, StyleSlot slot) {
  // The query plays no part: an own style of this kind means the search hid it, not that there is
  // none yet.
  const bool own = std::any_of(document.styles.begin(), document.styles.end(), [&](const doc::Style& s) {
    return style_fits(s, slot) && !is_library_copy(document, s.id);
  });
  if (own) return "No matching styles";
  if (slot == StyleSlot::Text) return "No text styles yet. Click + to create one from the selected text.";
  return "No styles yet. Click + to create one from the selection.";
}

SharedStyle shared_style_of_layers(const doc::Document& document, std::span<const doc::NodeId> ids, StyleSlot slot) {
  return shared_style_of_layers(selected_records(document, ids), slot);
}

namespace {

// The style layer by layer: the first existing layer's, until another differs.
class SharedStyleStep {
 public:
  explicit SharedStyleStep(StyleSlot slot = StyleSlot::Fill) : slot_(slot) {}
  void add(const SelectedLayer& layer) {
    const doc::Node* node = layer.node;
    // A second, different value settles the answer for good, so later layers are skipped.
    if (!node || mixed_) return;
    const std::optional<std::string>& ref = style_ref_in_slot(slot_, *node);
    if (!candidate_) {
      // The pointer has three states: null before any layer, pointing to an empty optional for a
      // layer without a style, or pointing to an id. It refers into the node, which must stay in
      // place until result() is read.
      candidate_ = &ref;
    } else if (*candidate_ != ref) {
      mixed_ = true;
    }
  }
  bool mixed() const { return mixed_; }
  SharedStyle result() const {
    // Having seen no layer is reported as Mixed, not None.
    if (!candidate_ || mixed_) return {SharedStyle::Mixed{}};
    if (!*candidate_) return {SharedStyle::None{}};
    return {SharedStyle::Id{**candidate_}};
  }

 private:
  StyleSlot slot_;
  const std::optional<std::string>* candidate_ = nullptr;
  bool mixed_ = false;
};

}  // namespace

SharedStyle shared_style_of_layers(std::span<const SelectedLayer> layers, StyleSlot slot) {
  return fold_layers(layers, SharedStyleStep(slot));
}

// Uses the same step as the span overload, so both ways of folding agree.
std::unique_ptr<LayerFold<SharedStyle>> shared_style_fold(StyleSlot slot) {
  return std::make_unique<FoldOf<SharedStyle, SharedStyleStep>>(SharedStyleStep(slot));
}

SharedStyle shared_style_of_selection(const doc::Document& document, std::span<const doc::NodeId> ids, StyleSlot slot,
                                      const EditedTextRange& edited) {
  if (slot != StyleSlot::Text) return shared_style_of_layers(document, ids, slot);
  // One text can hold several styles, so the text slot compares the styles in effect instead of
  // one reference per layer.
  const std::vector<doc::TextStyle> styles = distinct_text_styles(document, ids, edited);
  if (styles.empty()) return {SharedStyle::None{}};
  // An absent id takes part in the comparison, so styled text beside unstyled text is Mixed.
  for (const doc::TextStyle& s : styles)
    if (s.style_id != styles.front().style_id) return {SharedStyle::Mixed{}};
  if (!styles.front().style_id) return {SharedStyle::None{}};
  return {SharedStyle::Id{*styles.front().style_id}};
}

std::optional<StyleChoice> current_choice(const doc::Document& document, const SharedStyle& shared) {
  const auto* id = std::get_if<SharedStyle::Id>(&shared.value);
  if (!id) return std::nullopt;
  // Undoes the import: a layer using local copy "S:9" of "L:1" from "lib1" gives the choice "L:1"
  // in "lib1", the pair apply_style_args takes.
  for (const doc::ImportedRecord& record : document.libraries->styles)
    if (record.local == id->id) return StyleChoice{record.key, record.library};
  return StyleChoice{id->id, std::nullopt};
}

std::optional<StyleLabel> style_row_label(const doc::Document& document, const SharedStyle& shared, StyleSlot slot) {
  if (std::holds_alternative<SharedStyle::None>(shared.value)) return std::nullopt;
  if (std::holds_alternative<SharedStyle::Mixed>(shared.value)) {
    if (slot != StyleSlot::Text) return std::nullopt;
    return StyleLabel{.text = "Mixed", .mixed = true};
  }
  // std::get can't throw here, since None and Mixed have returned above.
  const std::string& ref = std::get<SharedStyle::Id>(shared.value).id;
  if (const doc::Style* style = doc::style_by_name(document.styles, ref)) return StyleLabel{.text = style->name};
  return StyleLabel{.text = "Missing style", .missing = true};
}

std::optional<StyleEditorState> editor_state_of_style(std::span<const doc::Style> styles, std::string_view key) {
  const doc::Style* style = doc::style_by_name(styles, key);
  if (!style) return std::nullopt;
  // Stores the style's id even when the key was a name, so the editor still finds the style after
  // a rename.
  return StyleEditorState{style->id, style->name, style->description, false};
}

StylePickerState new_style_picker(std::span<const doc::NodeId> ids, StyleSlot slot, std::optional<float> pointer_y) {
  StylePickerState state;
  state.ids.assign(ids.begin(), ids.end());
  // Not limited to the screen here; style_picker_origin does that.
  state.top = pointer_y ? *pointer_y - 12.0f : kStylePickerDefaultTop;
  state.slot = slot;
  return state;
}

StylePickerState style_picker_for_request(const doc::Document* document, std::span<const doc::NodeId> selection,
                                          StyleSlot slot, std::optional<std::string_view> style) {
  StylePickerState state = new_style_picker(selection, slot, std::nullopt);
  if (document && style) state.editor = editor_state_of_style(document->styles, *style);
  return state;
}

Point style_picker_origin(const Rect& screen, float right_panel_width, bool color_picker_open, float requested_top) {
  // On a screen 1440 wide with a panel of 240 this gives 928, or 668 with the colour picker open.
  float x = screen.max_x - right_panel_width - 240.0f - 32.0f;
  if (color_picker_open) x -= 260.0f;
  const float low = screen.min_y + 48.0f;
  // std::clamp needs its lower bound not above its upper one, which the inner max ensures. On a
  // screen 300 high, 300 - 460 is negative, so both bounds become 48.
  return {x, std::clamp(requested_top, low, std::max(screen.max_y - 460.0f, low))};
}

std::string text_style_size_label(const doc::TextStyle& style) {
  return doc::display_number(style.font_size) + "/" + doc::format_line_height(style.line_height);
}

std::size_t grid_columns(const doc::Style& first) {
  // The first style decides for the whole grid. 238 / 60 is cut to 3 and 238 / 30 to 7.
  const float pitch = std::holds_alternative<doc::StyleKind::Text>(first.kind.value) ? 60.0f : 30.0f;
  return std::max<std::size_t>(1, static_cast<std::size_t>(238.0f / pitch));
}

}  // namespace sketvane::ui
