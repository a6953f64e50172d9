/*
 * Fills the body of the right panel by tool and tab. For the design tab the selection is condensed
 * into a summary, the summary and the editor's state become an ordered list of section names, and
 * a loop draws one section for each name. SummaryFold gathers facts layer by layer, and the last
 * fold and summary stay in widget memory: an unchanged document and selection reuse the summary,
 * and a selection extended at its end takes in just the added layers. Kept facts hold for a single
 * document record.
 */
#include "ui/right/design_tab.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <memory>

#include "engine/components/instance_scope.hpp"
#include "ui/component_panel/description_edit.hpp"
#include "ui/dev_mode/annotations_section.hpp"
#include "ui/component_panel/frame_presets_panel.hpp"
#include "ui/control/ui_settings.hpp"
#include "ui/dev_mode/inspect_panel.hpp"
#include "ui/comments/comments_panel.hpp"
#include "ui/editor_app.hpp"
#include "ui/export_panel/export_section.hpp"
#include "ui/layout_panel/layout_section.hpp"
#include "ui/prototype/proto_panel.hpp"
#include "ui/right/effect_edits.hpp"
#include "ui/right/effects_section.hpp"
#include "ui/right/layout_grid_section.hpp"
#include "ui/right/page_settings.hpp"
#include "ui/section_panel/section_status_rows.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/right/variable_modes.hpp"
#include "ui/scale_panel/scale_section.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/font_preview/font_preview.hpp"
#include "ui/typography/typography_section.hpp"
#include "ui/vector_panel/vector_edit_section.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace {

// Decides, when it holds for the whole selection, whether the "Variable modes" and "Layout grid"
// sections are listed.
bool is_container(const doc::Node& node) {
  return node.is(doc::NodeType::Frame) || node.is(doc::NodeType::Component) ||
         node.is(doc::NodeType::ComponentSet) || node.is(doc::NodeType::Instance);
}

// The summary's facts that are made layer by layer. The rest (the status
// rows, the arc, star and polygon fields, the stroke weights and the export
// files) are asked of the whole selection when the summary is made: they
// stop at the first layer of another kind, or read only the layers with
// export settings, which the fold keeps.
class SummaryFold {
 public:
  SummaryFold()
      : kinds_(kinds_fold()),
        position_(position_fold()),
        exports_(exports_fold()),
        layout_(layout_fold()),
        appearance_(appearance_fold()),
        fills_(paints_fold(true)),
        strokes_(paints_fold(false)),
        effects_(shared_effects_fold()) {
    // styles_[i] belongs to kStyleSlots[i]; the copy and keep_section_facts rely on the same
    // pairing.
    for (std::size_t i = 0; i < kStyleSlots.size(); ++i) styles_[i] = shared_style_fold(kStyleSlots[i]);
  }
  // Each fold is held by a unique_ptr and must be copied through copy(), so a new member has to be
  // added here by hand, or a grown selection would go on without what was gathered for it. The
  // copy lets the kept fold stay unchanged while the new one takes in more layers.
  SummaryFold(const SummaryFold& other)
      : kinds_(other.kinds_->copy()),
        position_(other.position_->copy()),
        exports_(other.exports_->copy()),
        layout_(other.layout_->copy()),
        appearance_(other.appearance_->copy()),
        fills_(other.fills_->copy()),
        strokes_(other.strokes_->copy()),
        effects_(other.effects_->copy()),
        exported_(other.exported_),
        count_(other.count_),
        locked_(other.locked_),
        any_text_(other.any_text_),
        all_containers_(other.all_containers_) {
    for (std::size_t i = 0; i < kStyleSlots.size(); ++i) styles_[i] = other.styles_[i]->copy();
  }
  SummaryFold& operator=(const SummaryFold&) = delete;

  // Keeps the facts that the sections keep themselves where they look for
  // them, so that they do not walk the selection again.
  void keep_section_facts(WidgetMemory& memory, const engine::DocHandle& document,
                          const std::shared_ptr<const std::vector<doc::NodeId>>& ids) const {
    // The sections receive copies, so their folds and this one share no state. The keys must be
    // the ones the sections look under, and the shared id list is handed on without copying it.
    for (std::size_t i = 0; i < kStyleSlots.size(); ++i) {
      (void)keep_fold_facts<SharedStyle>(memory, layers_style_key(kStyleSlots[i]), document, ids, styles_[i]->copy());
    }
    (void)keep_fold_facts<SharedEffects>(memory, shared_effects_key(), document, ids, effects_->copy());
  }

  // How many layers were taken in.
  std::size_t taken() const { return count_; }

  // The layers go through every fact a run at a time, so that a run's
  // records are read from memory once for all of them.
  void add(std::span<const SelectedLayer> layers) {
    // 600 layers are taken in runs of 256, 256 and 88. An empty span does nothing, so adding no
    // layers is allowed.
    for (std::size_t at = 0; at < layers.size(); at += kRun) {
      const std::span<const SelectedLayer> run = layers.subspan(at, std::min(kRun, layers.size() - at));
      kinds_->add(run);
      position_->add(run);
      exports_->add(run);
      layout_->add(run);
      appearance_->add(run);
      fills_->add(run);
      strokes_->add(run);
      for (const std::unique_ptr<LayerFold<SharedStyle>>& style : styles_) style->add(run);
      effects_->add(run);
      add_own(run);
    }
  }

  // The summary of `ids`, whose layers (`layers`) are those taken.
  SelectionSummary result(const doc::Document& document, std::span<const doc::NodeId> ids,
                          std::span<const SelectedLayer> layers) const {
    // The folds answer from what they gathered, while the status rows, arc, points and stroke
    // weights are read from the arguments; both must describe the same selection, or the summary
    // would mix two of them.
    SelectionSummary out;
    out.kinds = kinds_->result(document, ids);
    out.locked = locked_;
    out.position = position_->result(document, ids);
    out.exports = exports_->result(document, ids);
    out.export_files = engine::plan_export_files(document, exported_);
    // all_containers_ starts as true, so the count is needed to make an empty selection answer
    // false.
    out.all_containers = count_ > 0 && all_containers_;
    out.any_text = any_text_;
    out.status_rows = section_panel::all_carry_dev_status(layers);
    out.arc = arc_fields(layers);
    // The star and polygon fields are looked up only without arc fields, so a summary never
    // carries both.
    if (!out.arc) out.points = point_fields(layers);
    out.layout = layout_->result(document, ids);
    out.appearance = appearance_->result(document, ids);
    out.fills = fills_->result(document, ids);
    out.strokes = strokes_->result(document, ids);
    // Weights are read only when the layers agree on their strokes and have at least one;
    // otherwise the field keeps its default.
    if (!out.strokes.mixed && !out.strokes.paints.empty()) out.stroke_weight = stroke_weight_values(document, ids);
    return out;
  }

 private:
  static constexpr std::size_t kRun = 256;

  void add_own(std::span<const SelectedLayer> layers) {
    for (const SelectedLayer& layer : layers) {
      // Counted before the check for a missing node, because taken() serves as an offset into the
      // layer list, which holds missing layers too.
      ++count_;
      locked_ = locked_ || layer.inside_instance;
      const doc::Node* node = layer.node;
      // A layer that no longer exists counts as no container, so one stale id hides the container
      // sections.
      if (!node || !is_container(*node)) all_containers_ = false;
      if (!node) continue;
      any_text_ = any_text_ || node->is(doc::NodeType::Text);
      // Only the layers with export settings are planned.
      if (!node->rare().exports.empty()) exported_.push_back(layer.id);
    }
  }

  std::unique_ptr<LayerFold<SelectionKinds>> kinds_;
  std::unique_ptr<LayerFold<PositionFacts>> position_;
  std::unique_ptr<LayerFold<std::optional<std::vector<doc::ExportSetting>>>> exports_;
  std::unique_ptr<LayerFold<LayoutFacts>> layout_;
  std::unique_ptr<LayerFold<AppearanceValues>> appearance_;
  std::unique_ptr<LayerFold<CommonPaints>> fills_;
  std::unique_ptr<LayerFold<CommonPaints>> strokes_;
  // For the style rows of the Fill, Stroke, Effects and Layout grid
  // sections and the Effects section's list, which keep them themselves.
  static constexpr std::array<StyleSlot, 4> kStyleSlots = {StyleSlot::Fill, StyleSlot::Stroke, StyleSlot::Effect,
                                                           StyleSlot::Grid};
  std::array<std::unique_ptr<LayerFold<SharedStyle>>, kStyleSlots.size()> styles_;
  std::unique_ptr<LayerFold<SharedEffects>> effects_;
  std::vector<doc::NodeId> exported_;
  std::size_t count_ = 0;
  bool locked_ = false;
  bool any_text_ = false;
  bool all_containers_ = true;
};

// The last summary of this window, with the snapshot and selection it was
// made from and the fold that made it.
struct SummaryCache {
  // Held along with the fold because a fold can keep pointers into the document's nodes, as the
  // one for export lists does.
  engine::DocHandle document;
  std::shared_ptr<const std::vector<doc::NodeId>> ids;  // shared with the sections' kept facts
  // Const, because growing the selection works on a copy and must leave this one as it was.
  std::shared_ptr<const SummaryFold> fold;
  std::shared_ptr<const SelectionSummary> summary;
};

// Stands in the plan in place of a section name, so no section may be called this.
constexpr std::string_view kSeparator = "|";
constexpr std::string_view kHeader = "Selection";

}  // namespace

// Needs no layer records and no widget memory: each helper gets the document and ids and finds its
// own facts. A field added to the summary has to be filled both here and in SummaryFold::result.
SelectionSummary summarize_selection(const doc::Document& document, std::span<const doc::NodeId> ids) {
  SelectionSummary out;
  out.kinds = selection_kinds(document, ids);
  out.locked = position_locked(document, ids);
  out.position = position_facts(document, ids);
  out.exports = common_exports(document, ids);
  // Gets all the ids, where the fold passes only the layers that have export settings.
  out.export_files = engine::plan_export_files(document, ids);
  out.all_containers = !ids.empty();
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node || !is_container(*node)) out.all_containers = false;
    if (!node) continue;
    out.any_text = out.any_text || node->is(doc::NodeType::Text);
  }
  out.status_rows = section_panel::all_carry_dev_status(document, ids);
  out.arc = arc_fields(document, ids);
  if (!out.arc) out.points = point_fields(document, ids);
  out.layout = layout_facts(document, ids);
  out.appearance = appearance_values(document, ids);
  out.fills = common_paints(document, ids, true);
  out.strokes = common_paints(document, ids, false);
  if (!out.strokes.mixed && !out.strokes.paints.empty()) out.stroke_weight = stroke_weight_values(document, ids);
  return out;
}

SelectionSummary summarize_selection(const doc::Document& document, std::span<const doc::NodeId> ids,
                                     std::span<const SelectedLayer> layers) {
  // A fold for this one call, dropped afterwards; nothing is kept for later frames.
  SummaryFold fold;
  fold.add(layers);
  return fold.result(document, ids, layers);
}

std::shared_ptr<const SelectionSummary> cached_selection_summary(const engine::DocHandle& document,
                                                                 const std::vector<doc::NodeId>& ids) {
  // The summary is kept in the memory of the current ImGui context, so a context must be current.
  return cached_selection_summary(widget_memory(ImGui::GetCurrentContext()), document, ids);
}

// Takes one of three ways: the same document and ids return the kept summary, ids appended to the
// kept ones continue from a copy of its fold, and anything else starts from an empty fold.
std::shared_ptr<const SelectionSummary> cached_selection_summary(WidgetMemory& memory,
                                                                 const engine::DocHandle& document,
                                                                 const std::vector<doc::NodeId>& ids) {
  const WidgetId key = widget_id("design_tab_summary");
  std::shared_ptr<const SummaryFold> grown_from;
  // Nothing stored yet, a null cache or one without ids all count as no cache.
  if (auto cache = memory.get<std::shared_ptr<const SummaryCache>>(key); cache && *cache && (*cache)->ids) {
    const SummaryCache& kept = **cache;
    const std::vector<doc::NodeId>& kept_ids = *kept.ids;
    if (kept.document.same_record(document)) {
      // Compared in order: the same layers selected in another order are a different selection and
      // do not match.
      if (kept_ids == ids) return kept.summary;
      // A selection that only gained layers at its end: the kept fold takes
      // in the added ones.
      if (kept_ids.size() < ids.size() && std::equal(kept_ids.begin(), kept_ids.end(), ids.begin()))
        grown_from = kept.fold;
    }
  }
  // The records of the whole selection are needed even when the fold is grown, since result()
  // reads some facts from all of them.
  const std::shared_ptr<const std::vector<SelectedLayer>> layers = cached_selected_layers(memory, document, ids);
  auto fold = grown_from ? std::make_shared<SummaryFold>(*grown_from) : std::make_shared<SummaryFold>();
  // A new fold has taken none, so the offset is 0 and it gets every record; a grown one skips
  // those it already has.
  fold->add(std::span<const SelectedLayer>(*layers).subspan(fold->taken()));
  auto summary = std::make_shared<const SelectionSummary>(fold->result(*document, ids, *layers));
  auto kept_ids = std::make_shared<const std::vector<doc::NodeId>>(ids);
  // Has to come before the store below, which moves both kept_ids and fold away.
  fold->keep_section_facts(memory, document, kept_ids);
  memory.store<std::shared_ptr<const SummaryCache>>(
      key, std::make_shared<const SummaryCache>(SummaryCache{document, std::move(kept_ids), std::move(fold), summary}));
  return summary;
}

// Decides order and presence only and draws nothing. The views outlive the call because they refer
// to literals and constants; a name built at run time would dangle. design_tab picks the section
// by these names, so a new one needs a branch there.
std::vector<std::string_view> design_tab_plan(const SelectionSummary& summary, const DesignTabInput& input) {
  std::vector<std::string_view> plan;
  auto add = [&](std::string_view entry) {
    // Sections not in this build are left out in place: a separator never
    // follows another.
    if (entry == kSeparator && (plan.empty() || plan.back() == kSeparator)) return;
    plan.push_back(entry);
  };
  add(kHeader);
  add(kSeparator);
  if (input.vector_edit) {
    add("Vector edit");
    add(kSeparator);
  }
  // Vector edit wins over the scale tool when both are on.
  if (input.scale_tool && !input.vector_edit) {
    add("Scale");
    add(kSeparator);
  }
  if (!input.vector_edit) {
    if (summary.status_rows) add("Status");
    add("Position");
  }
  add(kSeparator);
  // Selected vertices or segments hide the layout section; vector edit with nothing selected still
  // shows it.
  if (!input.vector_parts_selected) {
    add("Layout");
    add(kSeparator);
  }
  if (!input.vector_edit) {
    if (summary.arc) {
      add("Arc");
      add(kSeparator);
    } else if (summary.points) {
      // Both names lead to the same section; only the title in the plan differs.
      add(summary.points->stars ? "Star" : "Polygon");
      add(kSeparator);
    }
  }
  add("Appearance");
  add(kSeparator);
  // Ends with its own separator when it has rows.
  if (summary.all_containers) add("Variable modes");
  if (summary.any_text) {
    add("Typography");
    add(kSeparator);
  }
  add("Fill");
  add(kSeparator);
  add("Stroke");
  add(kSeparator);
  add("Effects");
  add(kSeparator);
  if (summary.all_containers) {
    add("Layout grid");
    add(kSeparator);
  }
  // Last and without a separator, so the plan does not end in a line.
  add("Export");
  return plan;
}

void design_tab(EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  // One snapshot and one copy of the selection for the whole frame.
  const engine::DocHandle document = tab->preview.text_preview_base.value_or(tab->document);
  const std::vector<doc::NodeId> ids = tab->selection;
  // Without a selection the tab shows the page's settings and no summary is made.
  if (ids.empty()) {
    page_settings(app, document);
    return;
  }
  // vector_parts_selected can be true only while a vector edit session exists, since the session
  // is tested before its lists are read.
  const DesignTabInput input{
      .vector_edit = tab->edit.vector_edit.has_value(),
      .vector_parts_selected = tab->edit.vector_edit && (!tab->edit.vector_edit->vertices.empty() ||
                                                         !tab->edit.vector_edit->segments.empty()),
      .scale_tool = app.engine.tool == engine::Tool::Scale};
  // Holding the pointer here keeps the summary alive through the loop, even if a section's work
  // replaces the cached one.
  const std::shared_ptr<const SelectionSummary> summary = cached_selection_summary(document, ids);
  // One copy of the vector edit session for the frame, like the snapshot.
  const std::optional<engine::VectorEditSession> session = tab->edit.vector_edit;
  for (const std::string_view entry : design_tab_plan(*summary, input)) {
    if (entry == kSeparator) {
      separator();
    } else if (entry == kHeader) {
      selection_header(app, *document, ids, summary->kinds);
    } else if (entry == "Vector edit") {
      if (session) vector_edit_section(app, *document, *session);
    } else if (entry == "Position") {
      position_section(app, ids, summary->locked, summary->position);
    } else if (entry == "Layout") {
      auto_layout_section(app, ids, summary->layout);
    } else if (entry == "Arc") {
      // The plan names "Arc" only when the summary has arc fields, which makes this dereference
      // valid; the star and polygon branch relies on the same rule for its points.
      arc_section(app, *summary->arc, ids);
    } else if (entry == "Star" || entry == "Polygon") {
      point_section(app, *summary->points, ids);
    } else if (entry == "Variable modes") {
      variable_modes_section(app, *document, ids);
    } else if (entry == "Effects") {
      effects_section(app, document, ids);
    } else if (entry == "Layout grid") {
      layout_grid_section(app, *document, ids);
    } else if (entry == "Scale") {
      scale_section(app, *document, ids);
    } else if (entry == "Appearance") {
      appearance_section(app, *document, ids, summary->appearance);
    } else if (entry == "Fill") {
      fill_stroke_section(app, *document, ids, true, summary->fills);
    } else if (entry == "Typography") {
      typography_section(app, *document, ids, family_preview_painter(app));
    } else if (entry == "Stroke") {
      // The weight goes along for strokes only. The pointer refers into the summary, which lives
      // until the loop ends.
      fill_stroke_section(app, *document, ids, false, summary->strokes, &summary->stroke_weight);
    } else if (entry == "Export") {
      export_panel::export_settings_panel(app, *document, ids, summary->exports, summary->export_files);
    } else if (entry == "Status") {
      section_panel::section_status_row(app, ids);
    } else {
      // A planned name without a branch above still gets a row, so it shows up instead of
      // vanishing silently.
      right::unavailable_section(entry);
    }
  }
}

void right_panel_body(EditorApp& app) {
  // No vertical gap between items, so the rows below must bring their own spacing. It has to be
  // popped at the end, which is why nothing here returns early.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
  // Both tools are read before anything is drawn, so the checks below agree with each other even
  // if a panel changes the tool in this frame.
  const bool comment_tool = app.engine.tool == engine::Tool::Comment;
  const bool frame_tool = app.engine.tool == engine::Tool::Frame;
  // The Comment tool shows the comments panel instead of any tab; the frame
  // tool's presets stand in for the Design tab's sections.
  if (comment_tool) comments_panel(app);
  if (!comment_tool && app.ui.right_tab == control::kRightTabDesign) {
    if (frame_tool) {
      component_panel::frame_presets_panel(app);
    } else {
      design_tab(app);
    }
  }
  if (!comment_tool && app.ui.right_tab == control::kRightTabPrototype) prototype_tab(app);
  if (!comment_tool && app.ui.right_tab == control::kRightTabInspect) dev_mode::inspect_panel(app);
  // These two calls follow the panels and depend on no tool or tab, so they also run in frames
  // that draw no section.
  component_panel::store_description_left_unfinished(app);
  dev_mode::run_annotation_left_unfinished(app);
  right::vertical_space(80.0f);
  ImGui::PopStyleVar();
}

}  // namespace sketvane::ui
