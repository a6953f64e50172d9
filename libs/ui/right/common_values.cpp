#include "ui/right/common_values.hpp"

#include <algorithm>

#include "text/font_database.hpp"

namespace sketvane::ui {

namespace {

bool ascii_equal_folded(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

}  // namespace

std::optional<std::string> style_ref_in_slot(StyleSlot slot, const doc::Node& node) {
  const doc::StyleRefs& refs = node.rare().styles;
  switch (slot) {
    case StyleSlot::Fill:
      return refs.fill;
    case StyleSlot::Stroke:
      return refs.stroke;
    case StyleSlot::Effect:
      return refs.effect;
    case StyleSlot::Grid:
      return refs.grid;
    case StyleSlot::Text:
      return refs.text;
  }
  return std::nullopt;
}

CommonStyleRef common_style_ref(const doc::Document& document, std::span<const doc::NodeId> ids, StyleSlot slot) {
  std::optional<CommonStyleRef> first;
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) continue;
    std::optional<std::string> ref = style_ref_in_slot(slot, *node);
    if (!first) {
      first = CommonStyleRef{.mixed = false, .id = std::move(ref)};
    } else if (ref != first->id) {
      return {.mixed = true, .id = std::nullopt};
    }
  }
  return first.value_or(CommonStyleRef{.mixed = true, .id = std::nullopt});
}

std::optional<std::vector<doc::ExportSetting>> common_exports(const doc::Document& document,
                                                              std::span<const doc::NodeId> ids) {
  return common_exports(selected_records(document, ids));
}

namespace {

// The list layer by layer: the first existing layer's, until another differs.
class ExportsStep {
 public:
  void add(const SelectedLayer& layer) {
    const doc::Node* node = layer.node;
    if (!node || mixed_) return;
    const std::vector<doc::ExportSetting>& exports = node->rare().exports;
    if (!first_) {
      first_ = &exports;
    } else if (exports != *first_) {
      mixed_ = true;
    }
  }
  bool mixed() const { return mixed_; }
  std::optional<std::vector<doc::ExportSetting>> result() const {
    if (!first_ || mixed_) return std::nullopt;
    return *first_;
  }

 private:
  const std::vector<doc::ExportSetting>* first_ = nullptr;
  bool mixed_ = false;
};

}  // namespace

std::optional<std::vector<doc::ExportSetting>> common_exports(std::span<const SelectedLayer> layers) {
  return fold_layers(layers, ExportsStep{});
}

std::unique_ptr<LayerFold<std::optional<std::vector<doc::ExportSetting>>>> exports_fold() {
  return std::make_unique<FoldOf<std::optional<std::vector<doc::ExportSetting>>, ExportsStep>>();
}

void apply_font_family(std::string_view family, std::span<const std::string> faces, doc::TextStyle& text_style) {
  text_style.font_family = std::string(family);
  if (faces.empty()) return;
  if (std::find(faces.begin(), faces.end(), text_style.font_style) != faces.end()) return;
  auto regular = std::find_if(faces.begin(), faces.end(),
                              [](const std::string& face) { return ascii_equal_folded(face, "regular"); });
  text_style.font_style = regular != faces.end() ? *regular : faces.front();
  for (const std::string_view axis : {"wght", "ital", "slnt"}) {
    if (auto it = text_style.variations.find(axis); it != text_style.variations.end()) text_style.variations.erase(it);
  }
}

void apply_font_family(std::string_view family, doc::TextStyle& text_style) {
  const std::vector<std::string> faces = text::family_style_names(family);
  apply_font_family(family, faces, text_style);
}

}  // namespace sketvane::ui
