/*
 * Turns a set of node ids into the alignment, position, rotation and constraint rows, and turns
 * clicks and edits there into commands or property writes on the same ids. The values come from a
 * fold: PositionStep is fed one layer at a time, keeps a common value or none per property, and
 * its result() packs them into PositionFacts. One drawing overload works the facts out from the
 * document and passes them to the other, which draws from them alone. The facts must therefore
 * belong to the ids they travel with.
 */
#include "ui/right/alignment_section.hpp"

#include <imgui.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/geometry.hpp"
#include "ui/editor_app.hpp"
#include "ui/layout_panel/layout_rows_p.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

double hundredths(double v) { return std::round(v * 100.0) / 100.0; }

// The first value when every later one equals it; NaN never does.
template <class T>
class Common {
 public:
  // Once same_ is false nothing sets it back, since the first branch runs a single time: 1, 2, 1
  // stays without a common value. T needs no more than operator== and a default constructor.
  void add(const T& v) {
    if (!seen_) {
      seen_ = true;
      first_ = v;
      same_ = true;
    } else if (!(v == first_)) {
      same_ = false;
    }
  }
  // Empty both before the first add and after a disagreement, so a caller can't tell no layers
  // from differing layers by this alone.
  std::optional<T> value() const { return seen_ && same_ ? std::optional<T>(first_) : std::nullopt; }

 private:
  bool seen_ = false;
  bool same_ = false;
  T first_{};
};

// Decides which parents let a child have constraint rows. A layer whose direct parent is a group
// or a section gets none, even if a frame lies further up.
bool is_container(const doc::Node& node) {
  return node.is(doc::NodeType::Frame) || node.is(doc::NodeType::Component) ||
         node.is(doc::NodeType::ComponentSet) || node.is(doc::NodeType::Instance);
}

// Pairs the enumerator with the spelling written to the document. The order must match
// kHorizontalNames, because constraint_menu takes the label and the value from the two arrays with
// the same index.
constexpr std::array<std::pair<doc::HConstraint, std::string_view>, 5> kHorizontal = {{
    {doc::HConstraint::Left, "left"},
    {doc::HConstraint::Right, "right"},
    {doc::HConstraint::LeftRight, "leftRight"},
    {doc::HConstraint::Center, "center"},
    {doc::HConstraint::Scale, "scale"},
}};
constexpr std::array<std::pair<doc::VConstraint, std::string_view>, 5> kVertical = {{
    {doc::VConstraint::Top, "top"},
    {doc::VConstraint::Bottom, "bottom"},
    {doc::VConstraint::TopBottom, "topBottom"},
    {doc::VConstraint::Center, "center"},
    {doc::VConstraint::Scale, "scale"},
}};
// name_of indexes these two lists with the enumerator's numeric value, so their order must follow
// the enum's own as well as the tables above.
constexpr std::array<std::string_view, 5> kHorizontalNames = {"Left", "Right", "LeftRight", "Center", "Scale"};
constexpr std::array<std::string_view, 5> kVerticalNames = {"Top", "Bottom", "TopBottom", "Center", "Scale"};

// Ids 4 and 7 give {"ids":[4,7]}, in the order received; an empty span gives an empty list.
json::Value ids_args(std::span<const doc::NodeId> ids) {
  json::Array list;
  list.reserve(ids.size());
  for (const doc::NodeId id : ids) list.emplace_back(id);
  return json::Value(json::Object{{"ids", json::Value(std::move(list))}});
}

// The command's result is dropped, so a command that fails leaves no sign at this level.
void run_on(EditorApp& app, std::string_view command, std::span<const doc::NodeId> ids) {
  (void)app.run_command(command, ids_args(ids));
}

// Both views are borrowed, so their text must outlive the command_segments call: the tip is copied
// into an option, the command is read straight from here on a click.
struct Segment {
  Icon icon;
  std::string_view command;
  std::string_view tip;
};

// A segmented group of three, none selected, each segment running its
// command over the ids.
void command_segments(EditorApp& app, std::span<const doc::NodeId> ids, std::string_view key,
                      const std::array<Segment, 3>& segments, float width) {
  std::vector<SegmentOption> options;
  for (const Segment& s : segments) options.push_back({s.icon, std::string(s.tip)});
  // The begin and end form is used because a string_view need not end in a zero byte. The key
  // keeps the ids of the several groups in this section apart.
  ImGui::PushID(key.data(), key.data() + key.size());
  const std::optional<std::size_t> clicked = segmented(options, false, 0, width / 3.0f);
  ImGui::PopID();
  if (clicked && *clicked < segments.size()) run_on(app, segments[*clicked].command, ids);
}

// With an empty label, shortcut_text yields two leading bytes and then the key; substr(2) leaves
// the key. A command without a shortcut gives an empty view. Should shortcut_text change what it
// puts before the key, this offset has to change with it.
std::string_view shortcut_of(std::string_view command) {
  const std::optional<std::string_view> key = shortcut_for_command(command);
  if (!key) return {};
  return shortcut_text("", *key).substr(2);
}

void distribute_menu(EditorApp& app, const std::vector<doc::NodeId>& ids) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> entries = {{
      {"Distribute horizontal spacing", "distribute.horizontal"},
      {"Distribute vertical spacing", "distribute.vertical"},
      {"Tidy up", "arrange.tidy"},
  }};
  for (const auto& [label, command] : entries) {
    if (menu_item(command_label(false, command, label), shortcut_of(command))) {
      run_on(app, command, ids);
      // Acts on the popup being drawn, so this menu has to run inside a show_popup callback.
      ImGui::CloseCurrentPopup();
    }
  }
}

// A template because the two tables hold different enum types. The object sent names a single
// axis, such as {"horizontal":"leftRight"}, which leaves the other axis of each layer as it was.
template <class Table>
void constraint_menu(EditorApp& app, const std::vector<doc::NodeId>& ids, std::string_view axis,
                     const Table& table, const std::array<std::string_view, 5>& names) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Skips to the next entry rather than leaving the loop, so the remaining entries are still
    // drawn in the frame where one is chosen.
    if (!layout_rows::menu_entry(tr(constraint_label(names[i])))) continue;
    json::Object one;
    one.insert(axis, json::Value(table[i].second));
    set_node_prop(app, ids, "constraints", json::Value(std::move(one)));
  }
}

void horizontal_constraint_menu(EditorApp& app, const std::vector<doc::NodeId>& ids) {
  constraint_menu(app, ids, "horizontal", kHorizontal, kHorizontalNames);
}

void vertical_constraint_menu(EditorApp& app, const std::vector<doc::NodeId>& ids) {
  constraint_menu(app, ids, "vertical", kVertical, kVerticalNames);
}

// Gives English text that callers pass through tr. A value of 2 picks names[2], "LeftRight", which
// reads "Left & right"; a number past the list falls back to "Mixed" instead of reading out of
// bounds.
template <class E>
std::string_view name_of(std::optional<E> value, const std::array<std::string_view, 5>& names) {
  if (!value) return "Mixed";
  const auto i = static_cast<std::size_t>(*value);
  return i < names.size() ? constraint_label(names[i]) : "Mixed";
}

}  // namespace

// An unchanged name is returned as a view of the caller's own characters, so it lives no longer
// than they do. The menu entries and the closed drop-downs both use this, which keeps their
// wording alike.
std::string_view constraint_label(std::string_view name) {
  if (name == "LeftRight") return "Left & right";
  if (name == "TopBottom") return "Top & bottom";
  return name;
}

PositionFacts position_facts(const doc::Document& document, std::span<const doc::NodeId> ids) {
  return position_facts(selected_layers_one_by_one(document, ids));
}

namespace {

// The facts layer by layer.
class PositionStep {
 public:
  // A missing node is counted and clears all_exist_, which later hides the layout toggle and the
  // constraints. It adds nothing to the common values, so X can still show what the remaining
  // layers agree on.
  void add(const SelectedLayer& layer) {
    ++count_;
    const doc::Node* node = layer.node;
    if (!node) {
      all_exist_ = false;
      return;
    }
    const geom::Transform& t = layer.frame_relative;
    // A raw value equal to the previous layer's would round to a number already added, so rounding
    // it again could not change the outcome.
    if (x_raw_.changed(t.e)) x_.add(hundredths(t.e));
    if (y_raw_.changed(t.f)) y_.add(hundredths(t.f));
    if (turn_raw_.changed({node->transform.a, node->transform.b})) rotation_.add(shown_rotation(*node));
    absolute_.add(node->child_layout->absolute);
    constraints_pair_.add({node->constraints.horizontal, node->constraints.vertical});
    const doc::Node* parent = layer.parent;
    const bool parent_layout = parent && parent->layout.has_value();
    in_layout_ = in_layout_ && parent_layout;
    // The parent must be a container, and if it lays out its children the layer must be absolute,
    // since the flow places the others. A child in the flow gives false here and true once it is
    // made absolute. One failing layer clears the flag for the whole selection.
    constraints_ = constraints_ && parent && is_container(*parent) && (!parent_layout || node->child_layout->absolute);
  }

  PositionFacts result() const {
    PositionFacts out;
    // The flags start as true and are only ever cleared, so without the count an empty selection
    // would claim to be in an auto layout and to have constraints.
    const bool all_exist = count_ > 0 && all_exist_;
    out.x = x_.value();
    out.y = y_.value();
    out.rotation = rotation_.value();
    out.in_auto_layout = all_exist && in_layout_;
    // With no common value the field keeps its default, Mixed.
    if (const std::optional<bool> a = absolute_.value()) {
      out.absolute = *a ? PositionFacts::Absolute::All : PositionFacts::Absolute::None;
    }
    out.constraints_shown = all_exist && constraints_;
    if (const auto pair = constraints_pair_.value()) {
      out.horizontal = pair->first;
      out.vertical = pair->second;
    }
    return out;
  }

 private:
  Common<double> x_, y_, rotation_;
  ChangedRaw<double> x_raw_, y_raw_;
  ChangedRaw<std::pair<double, double>> turn_raw_;  // what the rotation is worked out from
  Common<bool> absolute_;
  // Held as one pair, so horizontal and vertical are both set or both empty in the result.
  Common<std::pair<doc::HConstraint, doc::VConstraint>> constraints_pair_;
  std::size_t count_ = 0;
  bool all_exist_ = true;
  bool in_layout_ = true;
  bool constraints_ = true;
};

}  // namespace

PositionFacts position_facts(std::span<const SelectedLayer> layers) { return fold_layers(layers, PositionStep{}); }

// Hands the caller a fold to feed over time. It uses the same step as the span overload above, so
// both ways follow one set of rules.
std::unique_ptr<LayerFold<PositionFacts>> position_fold() {
  return std::make_unique<FoldOf<PositionFacts, PositionStep>>();
}

void alignment_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  alignment_section(app, ids, position_facts(document, ids));
}

void alignment_section(EditorApp& app, std::span<const doc::NodeId> ids, const PositionFacts& facts) {
  // The menu functions take a vector and their callbacks capture this one by reference, so it has
  // to live until the drawing is done.
  const std::vector<doc::NodeId> list(ids.begin(), ids.end());
  const std::string_view mixed = tr("Mixed");
  const float fw = right::standard_field_width();

  list_row(tr("Alignment"), std::nullopt);
  {
    right::PropertyRow row;
    row.next(fw);
    command_segments(app, ids, "align_h",
                     {{{Icon::AlignLeft, "align.left", label_with_shortcut(tr("Align left"), "align.left")},
                       {Icon::AlignHCenter, "align.hcenter",
                        label_with_shortcut(tr("Align horizontal centers"), "align.hcenter")},
                       {Icon::AlignRight, "align.right", label_with_shortcut(tr("Align right"), "align.right")}}},
                     fw);
    row.next(fw);
    command_segments(app, ids, "align_v",
                     {{{Icon::AlignTop, "align.top", label_with_shortcut(tr("Align top"), "align.top")},
                       {Icon::AlignVCenter, "align.vcenter",
                        label_with_shortcut(tr("Align vertical centers"), "align.vcenter")},
                       {Icon::AlignBottom, "align.bottom", label_with_shortcut(tr("Align bottom"), "align.bottom")}}},
                     fw);
    // Two layers have a single gap between them, so there is no spacing to even out below three.
    if (ids.size() >= 3) {
      row.next(24.0f);
      // Read after row.next has moved the cursor, because icon_button_at takes a rectangle in
      // screen coordinates.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const Rect rect{at.x, at.y, at.x + 24.0f, at.y + 24.0f};
      const WidgetId id = widget_id("pos_distribute");
      const bool clicked = icon_button_at(rect, id, Icon::DistributeH, tr("Distribute and tidy"));
      // icon_button_at reports no more than a click, while popup_below wants a whole response, so
      // one is put together by hand. show_popup is called in every frame that has the button, not
      // just on the click, or an open menu would vanish in the next frame.
      ItemResponse response;
      response.id = id;
      response.rect = rect;
      response.clicked = clicked;
      show_popup(popup_below(response), [&] { distribute_menu(app, list); });
    }
  }

  list_row(tr("Position"), std::nullopt);
  {
    right::PropertyRow row;
    row.next(fw);
    const ScrubResult x = scrub_field(widget_id("pos_x"), LeadText{"X"}, facts.x, "", fw, 1.0, NotBindable{}, mixed);
    // Sends the edit and not a finished number, so adding 10 to layers at 0 and 30 can give 10 and
    // 40.
    commit_field_edit(app, ids, "x", node_set_args_plain, x.change);
    row.next(fw);
    const ScrubResult y = scrub_field(widget_id("pos_y"), LeadText{"Y"}, facts.y, "", fw, 1.0, NotBindable{}, mixed);
    commit_field_edit(app, ids, "y", node_set_args_plain, y.change);
    if (facts.in_auto_layout) {
      row.next(24.0f);
      // A mixed selection counts as not all absolute: the first click writes true to all the
      // layers, the next one false.
      const bool all = facts.absolute == PositionFacts::Absolute::All;
      const std::string_view tip = all ? tr("Use auto layout") : tr("Ignore auto layout (absolute position)");
      if (layout_rows::toggle_icon(widget_id("pos_absolute"), Icon::AbsolutePosition, tip, all)) {
        set_node_prop(app, ids, "absolute", json::Value(!all));
      }
    }
  }

  list_row(tr("Rotation"), std::nullopt);
  {
    right::PropertyRow row;
    row.next(fw);
    const ScrubResult r = scrub_field(widget_id("pos_rot"), LeadIcon{Icon::CornerRadius, std::string(tr("Rotation"))},
                                      facts.rotation, "\xC2\xB0", fw, 1.0, NotBindable{}, mixed);
    commit_field_edit(app, ids, "rotation", node_set_args_plain, r.change);
    row.next(fw);
    command_segments(app, ids, "rotate_flip",
                     {{{Icon::Rotate, "object.rotateRight", tr("Rotate 90\xC2\xB0 right")},
                       {Icon::FlipH, "object.flipH", label_with_shortcut(tr("Flip horizontal"), "object.flipH")},
                       {Icon::FlipV, "object.flipV", label_with_shortcut(tr("Flip vertical"), "object.flipV")}}},
                     fw);
  }

  if (facts.constraints_shown) {
    list_row(tr("Constraints"), std::nullopt);
    right::PropertyRow row;
    row.next(fw);
    // Both optionals come from the common pair, so if layers differ on one axis both drop-downs
    // read as mixed.
    const std::string_view h = facts.horizontal ? tr(name_of(facts.horizontal, kHorizontalNames)) : mixed;
    layout_rows::menu_dropdown("pos_constraint_h", tr("Horizontal constraint"), h, fw, DropdownNone{},
                               [&] { horizontal_constraint_menu(app, list); });
    row.next(fw);
    const std::string_view v = facts.vertical ? tr(name_of(facts.vertical, kVerticalNames)) : mixed;
    layout_rows::menu_dropdown("pos_constraint_v", tr("Vertical constraint"), v, fw, DropdownNone{},
                               [&] { vertical_constraint_menu(app, list); });
  }
}

}  // namespace sketvane::ui
