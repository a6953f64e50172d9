/*
 * Works out what several layers have in common and applies a picked font family to a text style.
 * The export list is compared by a small step class that serves both the direct call and the fold
 * fed layer by layer, so the two give the same answer. It keeps a pointer into the first layer's
 * record instead of a copy.
 */
#include "ui/right/common_values.hpp"

#include <algorithm>

#include "engine/json/arg_writers.hpp"
#include "text/family_faces.hpp"
#include "ui/typography/ascii_case.hpp"

namespace sketvane::ui {

// The result refers into the node's own record, so it must not be used after the node is gone or
// changed.
const std::optional<std::string>& style_ref_in_slot(StyleSlot slot, const doc::Node& node) {
  const doc::StyleRefs& refs = node.rare().styles;
  switch (slot) {
    case StyleSlot::Stroke: return refs.stroke;
    case StyleSlot::Effect: return refs.effect;
    case StyleSlot::Grid: return refs.grid;
    case StyleSlot::Text: return refs.text;
    default: return refs.fill;
  }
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
    // A missing layer neither sets the list nor makes it mixed; once two lists differ, no later
    // layer can undo that.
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
  // Points into a node, so the document must outlive the fold and its copies.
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
  // With the faces "Thin" and "Black" there is no regular one, so the style becomes "Thin". The
  // list is not empty here, which front() relies on.
  auto regular = std::find_if(faces.begin(), faces.end(),
                              [](const std::string& face) { return ascii_iequals(face, "regular"); });
  text_style.font_style = regular != faces.end() ? *regular : faces.front();
  // A new face drops the weight, italic and slant its old face was set to.
  engine::pick_font_family(family, text_style);
}

void apply_font_family(std::string_view family, doc::TextStyle& text_style) {
  const std::vector<std::string> faces = text::family_faces(family);
  apply_font_family(family, faces, text_style);
}

}  // namespace sketvane::ui
