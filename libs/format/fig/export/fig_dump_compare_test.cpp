// Small documents exported and read back by the independent reader
// (tests/tools/fig_dump.py): each names a record and the fields it must
// hold, as a JSON snippet in the reader's form (enums as {"enum": NAME},
// GUIDs as {"sessionID", "localID"}). Objects in a snippet list only the
// fields that matter; arrays list every element.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "doc/tree/tree.hpp"
#include "doc/variables/style.hpp"
#include "format/fig/export/fig_archive.hpp"
#include "format/fig/export/fig_export_test_support.hpp"
#include "format/format_test_support.hpp"

namespace sketvane::format {
namespace {

using doc::NodeId;
using doc::NodeType;
using namespace testing;
namespace json = base::json;

// Whether `have` holds everything `want` lists; `where` names the first
// difference.
bool holds(const json::Value& have, const json::Value& want, std::string& where) {
  // Objects are compared one way: fields that `have` holds beyond the snippet are ignored. The
  // comma in the returns sets `where` first and then yields false.
  if (want.is_object()) {
    if (!have.is_object()) return where = "not an object", false;
    for (const auto& m : want.as_object()) {
      const json::Value* got = have.find(m.key.view());
      if (!got) return where = "no " + m.key.str(), false;
      // The path is put together while the recursion unwinds, each level adding its own key in
      // front. A missing lineType in the first line of a text reads "textData/lines/0/no
      // lineType".
      if (!holds(*got, m.value, where)) return where = m.key.str() + "/" + where, false;
    }
    return true;
  }
  if (want.is_array()) {
    // Lengths must agree, so a snippet with [] demands an empty array, and a left-out or surplus
    // element is a failure. Inside the elements the looser rule for objects applies again.
    if (!have.is_array() || have.as_array().size() != want.as_array().size())
      return where = "array length " + json::to_string(have), false;
    for (std::size_t i = 0; i < want.as_array().size(); ++i)
      if (!holds(have.as_array()[i], want.as_array()[i], where)) return where = std::to_string(i) + "/" + where, false;
    return true;
  }
  if (want.is_number()) {
    const auto a = have.number_as_f64();
    const double b = want.number_as_f64().value();
    // The tolerance is 1e-6 up to a magnitude of 1 and grows with the expected value beyond that,
    // to 2e-4 for 200. This lets 0.1 match a value that went through a 32-bit float, while whole
    // numbers below a million, such as localIDs, still have to be equal.
    if (!a || std::abs(*a - b) > 1e-6 * std::max(1.0, std::abs(b))) return where = json::to_string(have), false;
    return true;
  }
  // Strings, booleans and null must be equal.
  if (!(have == want)) return where = json::to_string(have), false;
  return true;
}

// `build` receives a fresh document, and `what` goes into the failure messages. The snippets find
// their records by name, so a builder has to give a distinct name to each layer it wants checked.
struct Case {
  const char* what;
  std::function<void(doc::Document&)> build;
  // (record name, snippet) pairs.
  std::vector<std::pair<std::string, std::string>> records;
};

// Sets nothing but the font style, so the override row of a bold run is expected to hold just the
// "Bold" style.
doc::TextStyle bold() {
  doc::TextStyle s;
  s.font_style = "bold";
  return s;
}

// Builds an instance by hand: a copy of the component's node with an Instance kind, then a copy of
// each direct child. Deeper levels aren't copied, so the component's children should be leaves, as
// they are in the cases here. The copy keeps the component's name, and callers rename it so that
// its record can be found.
NodeId instance_of(doc::Document& d, NodeId component, NodeId parent) {
  doc::Node record = *d.node(component);
  record.id = d.next_id;
  // The copied list names the component's own children; the instance gets its own in the loop
  // below.
  record.children = {};
  record.parent = std::nullopt;
  record.kind = doc::NodeKind{doc::kinds::Instance{component, {}}};
  const NodeId id = doc::insert_node(d, std::move(record), parent).value();
  for (NodeId child : d.node(component)->children) {
    doc::Node copy = *d.node(child);
    copy.id = d.next_id;
    copy.parent = std::nullopt;
    // Ties the copy to the component's layer it came from. The expected overrides name that layer
    // in their guidPath, not the copy.
    copy.cold_mut().source = child;
    (void)doc::insert_node(d, std::move(copy), id).value();
  }
  return id;
}

doc::Interaction interaction(doc::Trigger trigger, std::vector<doc::Action> actions) {
  doc::Interaction i;
  i.trigger = std::move(trigger);
  i.actions = std::move(actions);
  return i;
}

// The localIDs in the snippets follow from the order in which a case adds things. In session 1 the
// page is 1 and layers count on from 2, followed by the internal canvas, the variable sets and the
// variables. Session 2 numbers grid tracks, modes and property definitions from 1. Adding a layer
// in the middle of a case therefore shifts the numbers its snippets must expect.
const std::vector<Case>& cases() {
  using A = doc::Action;
  using T = doc::Trigger;
  static const std::vector<Case> all = {
      {"a text with two runs, an emoji and a numbered list",
       [](doc::Document& d) {
         const NodeId id = add_layer(d, 1, NodeType::Text, 100, 40);
         auto* text = mut(d, id).as<doc::kinds::Text>();
         // The emoji is four bytes here, one character for the runs and two UTF-16 units in the
         // file. The text has 10 characters and 11 units, hence the 11 style ids in the snippet.
         text->characters = "Hi \xF0\x9F\x98\x80\nthere";
         // Runs count characters and leave out their end: 6 to 8 covers "he" of "there". Behind
         // the emoji this moves by one, so the ones in characterStyleIDs stand at 7 and 8. Both
         // runs have the same style and share styleID 1, with a single row in the override table.
         text->runs = {{0, 2, bold()}, {6, 8, bold()}};
         // The line break makes two list lines, and only the first is marked as starting the list.
         text->list = doc::ListStyle::Numbered;
         mut(d, id).name = "Text";
       },
       {{"Text", R"({"type": {"enum": "TEXT"}, "fontName": {"family": "Inter", "style": "Regular"},
           "textData": {"characters": "Hi \ud83d\ude00\nthere",
             "characterStyleIDs": [1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0],
             "styleOverrideTable": [{"styleID": 1, "fontName": {"style": "Bold"}}],
             "lines": [{"lineType": {"enum": "ORDERED_LIST"}, "indentationLevel": 1, "isFirstLineOfList": true},
                       {"lineType": {"enum": "ORDERED_LIST"}, "indentationLevel": 1, "isFirstLineOfList": false}]}})"}}},
      {"a vertical hug frame",
       [](doc::Document& d) {
         const NodeId id = add_layer(d, 1, NodeType::Frame, 100, 40);
         mut(d, id).name = "Stack";
         doc::AutoLayout l;
         l.mode = doc::LayoutMode::Vertical;
         l.gap = 8;
         // Four different values in the order top, right, bottom, left, so that a mixed-up side
         // shows: the left 4 has to arrive as stackHorizontalPadding and the top 1 as
         // stackVerticalPadding.
         l.padding = {1, 2, 3, 4};
         mut(d, id).layout = l;
         doc::ChildLayout own;
         // Height is the main axis of a vertical stack, so hugging it makes the primary sizing
         // RESIZE_TO_FIT, while the untouched width leaves the counter sizing FIXED.
         own.sizing_v = doc::Sizing::Hug;
         mut(d, id).child_layout = own;
         const NodeId child = add_layer(d, id, NodeType::Rectangle);
         mut(d, child).name = "Row";
         doc::ChildLayout fill;
         // Width is the cross axis here, so filling it is expected as a STRETCH alignment of the
         // child itself.
         fill.sizing_h = doc::Sizing::Fill;
         // Only the height has a limit; the snippet expects 0 for the width in the shared maxSize.
         fill.max_h = 200;
         mut(d, child).child_layout = fill;
       },
       {{"Stack", R"({"stackMode": {"enum": "VERTICAL"}, "stackSpacing": 8, "stackHorizontalPadding": 4,
           "stackVerticalPadding": 1, "stackPaddingRight": 2, "stackPaddingBottom": 3,
           "stackPrimarySizing": {"enum": "RESIZE_TO_FIT"}, "stackCounterSizing": {"enum": "FIXED"}})"},
        {"Row", R"({"stackChildAlignSelf": {"enum": "STRETCH"}, "maxSize": {"value": {"x": 0, "y": 200}}})"}}},
      {"a grid frame and an instance of its component",
       [](doc::Document& d) {
         const NodeId component = add_layer(d, 1, NodeType::Component, 90, 60);
         mut(d, component).name = "Grid";
         doc::AutoLayout l;
         l.mode = doc::LayoutMode::Grid;
         // Columns are numbered before rows: three columns take the ids 1 to 3 and two rows 4 and
         // 5.
         l.grid_columns = 3;
         l.grid_rows = 2;
         mut(d, component).layout = l;
         const NodeId cell = add_layer(d, component, NodeType::Rectangle);
         doc::ChildLayout at;
         // Cell positions count from zero, so column 2 is the third track with id 3, and row 1 the
         // second row with id 5.
         at.grid_column = 2;
         at.grid_row = 1;
         mut(d, cell).child_layout = at;
         mut(d, cell).name = "Cell";
         // The instance is expected to repeat the component's track ids and not to get new ones.
         // Its new name is the one difference from the component, and it appears as an override on
         // the component's own guid.
         const NodeId copy = instance_of(d, component, 1);
         mut(d, copy).name = "Copy";
       },
       {{"Grid", R"({"type": {"enum": "SYMBOL"},
           "gridColumns": {"entries": [{"id": {"sessionID": 2, "localID": 1}, "position": "!!!!"},
                                       {"id": {"sessionID": 2, "localID": 2}, "position": "!!!\""},
                                       {"id": {"sessionID": 2, "localID": 3}, "position": "!!!#"}]},
           "gridRows": {"entries": [{"id": {"sessionID": 2, "localID": 4}}, {"id": {"sessionID": 2, "localID": 5}}]}})"},
        {"Cell", R"({"gridColumnAnchor": {"sessionID": 2, "localID": 3}, "gridRowAnchor": {"sessionID": 2, "localID": 5}})"},
        {"Copy", R"({"type": {"enum": "INSTANCE"},
           "gridColumns": {"entries": [{"id": {"localID": 1}}, {"id": {"localID": 2}}, {"id": {"localID": 3}}]},
           "symbolData": {"symbolID": {"sessionID": 1, "localID": 2},
                          "symbolOverrides": [{"guidPath": {"guids": [{"sessionID": 1, "localID": 2}]}, "name": "Copy"}],
                          "uniformScaleFactor": 1}})"}}},
      {"an interaction for every action and trigger kind",
       [](doc::Document& d) {
         // A gets localID 3's partner number 2 and B gets 3, which is the transitionNodeID the
         // first action must show.
         const NodeId a = add_layer(d, 1, NodeType::Frame);
         mut(d, a).name = "A";
         const NodeId b = add_layer(d, 1, NodeType::Frame);
         mut(d, b).name = "B";
         doc::Interaction slide =
             interaction(T{T::OnClick{}}, {A{A::Navigate{b, true}}, A{A::Back{}}, A{A::ScrollTo{b, std::nullopt}}});
         // Sliding in towards the left means entering from the right, hence SLIDE_FROM_RIGHT.
         slide.transition = doc::Transition{doc::Transition::SlideIn{doc::Direction::Left}};
         // Milliseconds here, seconds in the file: 500 becomes 0.5, and the delay of 1500 below
         // becomes 1.5.
         slide.duration_ms = 500;
         slide.easing = doc::Easing{doc::Easing::CustomBezier{0.25, 0.1, 0.25, 1}};
         // Eleven interactions go in and ten are expected. Setting a variable, setting a mode and
         // the conditional have no counterpart in the snippet: MouseLeave has nothing else and
         // disappears whole, while MouseDown and MouseUp keep their Back action. The overlay's
         // position, backdrop and closing rule are expected on the target B, and only its offset
         // stays with the action. The shortcut "ctrl+shift+k" arrives as the key codes 16, 17 and
         // 75, shift before ctrl.
         mut(d, a).rare_mut().interactions = {
             slide,
             interaction(T{T::OnHover{}},
                         {A{A::OpenOverlay{b, doc::OverlayPosition::Manual, true, doc::Color{0, 0, 0, 0.5f},
                                           geom::Point{10, 20}}}}),
             interaction(T{T::OnPress{}}, {A{A::SwapOverlay{b}}, A{A::CloseOverlay{}}}),
             interaction(T{T::OnDrag{}}, {A{A::OpenUrl{"https://example.com/"}}}),
             interaction(T{T::MouseEnter{}}, {A{A::ChangeTo{b}}}),
             interaction(T{T::MouseLeave{}}, {A{A::SetVariable{"v", std::nullopt, std::nullopt}}}),
             interaction(T{T::MouseDown{}}, {A{A::SetVariableMode{"c", "m"}}, A{A::Back{}}}),
             interaction(T{T::MouseUp{}}, {A{A::Conditional{}}, A{A::Back{}}}),
             interaction(T{T::AfterDelay{1500}}, {A{A::Back{}}}),
             interaction(T{T::KeyPress{"ctrl+shift+k"}}, {A{A::Back{}}}),
             interaction(T{T::KeyPress{"Gamepad B"}}, {A{A::Back{}}}),
         };
       },
       {{"A", R"({"prototypeInteractions": [
           {"event": {"interactionType": {"enum": "ON_CLICK"}},
            "actions": [{"transitionNodeID": {"sessionID": 1, "localID": 3}, "connectionType": {"enum": "INTERNAL_NODE"},
                         "navigationType": {"enum": "NAVIGATE"}, "transitionType": {"enum": "SLIDE_FROM_RIGHT"},
                         "transitionDuration": 0.5, "easingType": {"enum": "CUSTOM_CUBIC"},
                         "easingFunction": [0.25, 0.1, 0.25, 1], "transitionPreserveScroll": true},
                        {"connectionType": {"enum": "BACK"}},
                        {"navigationType": {"enum": "SCROLL_TO"}}]},
           {"event": {"interactionType": {"enum": "ON_HOVER"}},
            "actions": [{"navigationType": {"enum": "OVERLAY"}, "overlayRelativePosition": {"x": 10, "y": 20}}]},
           {"event": {"interactionType": {"enum": "ON_PRESS"}},
            "actions": [{"navigationType": {"enum": "SWAP"}}, {"connectionType": {"enum": "CLOSE"}}]},
           {"event": {"interactionType": {"enum": "DRAG"}},
            "actions": [{"connectionType": {"enum": "URL"}, "connectionURL": "https://example.com/"}]},
           {"event": {"interactionType": {"enum": "MOUSE_IN"}}, "actions": [{"navigationType": {"enum": "SWAP_STATE"}}]},
           {"event": {"interactionType": {"enum": "MOUSE_DOWN"}}, "actions": [{"connectionType": {"enum": "BACK"}}]},
           {"event": {"interactionType": {"enum": "MOUSE_UP"}}, "actions": [{"connectionType": {"enum": "BACK"}}]},
           {"event": {"interactionType": {"enum": "AFTER_TIMEOUT"}, "transitionTimeout": 1.5},
            "actions": [{"connectionType": {"enum": "BACK"}}]},
           {"event": {"interactionType": {"enum": "ON_KEY_DOWN"},
                      "keyTrigger": {"keyCodes": [16, 17, 75], "triggerDevice": {"enum": "KEYBOARD"}}},
            "actions": [{"connectionType": {"enum": "BACK"}}]},
           {"event": {"interactionType": {"enum": "ON_KEY_DOWN"},
                      "keyTrigger": {"keyCodes": [1], "triggerDevice": {"enum": "UNKNOWN_CONTROLLER"}}},
            "actions": [{"connectionType": {"enum": "BACK"}}]}]})"},
        {"B", R"({"overlayPositionType": {"enum": "MANUAL"},
           "overlayBackgroundInteraction": {"enum": "CLOSE_ON_CLICK_OUTSIDE"},
           "overlayBackgroundAppearance": {"backgroundType": {"enum": "SOLID_COLOR"},
                                           "backgroundColor": {"r": 0, "g": 0, "b": 0, "a": 0.5}}})"}}},
      {"a component with text, boolean and instance-swap properties and a layer bound to them",
       [](doc::Document& d) {
         // The icon comes first and gets localID 2, which is what the swap property's default must
         // point at. It has to be a written layer, since a swap definition without a numbered
         // default is left out.
         const NodeId icon = add_layer(d, 1, NodeType::Component, 10, 10);
         mut(d, icon).name = "Icon";
         const NodeId button = add_layer(d, 1, NodeType::Component, 80, 30);
         mut(d, button).name = "Button";
         auto* c = mut(d, button).as<doc::kinds::Component>();
         // Added as Label, Show, Glyph but expected in name order, so Glyph gets definition 1,
         // Label 2 and Show 3.
         c->props["Label"] = doc::TextProp{"OK"};
         c->props["Show"] = doc::BooleanProp{true};
         c->props["Glyph"] = doc::InstanceSwapProp{icon, {}};
         const NodeId label = add_layer(d, button, NodeType::Text);
         mut(d, label).name = "Label";
         // The text refers to its properties by name, and the expected entries point at
         // definitions 2 and 3. The layer shares the name "Label" with a property, which is
         // harmless because the lookup goes through records only.
         mut(d, label).rare_mut().prop_refs = {{"characters", "Label"}, {"visible", "Show"}};
       },
       {{"Button", R"({"componentPropDefs": [
           {"id": {"sessionID": 2, "localID": 1}, "name": "Glyph", "initialValue": {"guidValue": {"sessionID": 1, "localID": 2}},
            "type": {"enum": "INSTANCE_SWAP"}},
           {"id": {"sessionID": 2, "localID": 2}, "name": "Label", "initialValue": {"textValue": {"characters": "OK"}},
            "type": {"enum": "TEXT"}},
           {"id": {"sessionID": 2, "localID": 3}, "name": "Show", "initialValue": {"boolValue": true},
            "type": {"enum": "BOOL"}}]})"},
        {"Label", R"({"parameterConsumptionMap": {"entries": [
           {"variableData": {"value": {"propRefValue": {"defId": {"sessionID": 2, "localID": 2}}},
                             "dataType": {"enum": "PROP_REF"}, "resolvedDataType": {"enum": "TEXT_DATA"}},
            "variableField": {"enum": "TEXT_DATA"}},
           {"variableData": {"value": {"propRefValue": {"defId": {"sessionID": 2, "localID": 3}}},
                             "resolvedDataType": {"enum": "BOOLEAN"}},
            "variableField": {"enum": "VISIBLE"}}]}})"}}},
      {"a collection with two modes, scopes and an alias",
       [](doc::Document& d) {
         // The modes are numbered in list order: "l" becomes 1 and "k" becomes 2 in session 2.
         // There are no layers in this case, so the internal canvas is 2, the set 3 and the
         // variables 4 and 5.
         d.variables.collections.mut().push_back({"c", "Theme", {{"l", "Light"}, {"k", "Dark"}}, std::nullopt});
         doc::Variable base;
         base.id = "v1";
         base.name = "base";
         base.collection = "c";
         base.resolved_type = doc::VariableType::Number;
         base.values = {{"l", {doc::VariableValue::Number{4}}}, {"k", {doc::VariableValue::Number{8}}}};
         // The first scope keeps its name in the file, while STROKE_COLOR is expected as STROKE.
         base.scopes = std::vector<std::string>{"CORNER_RADIUS", "STROKE_COLOR"};
         doc::Variable alias;
         alias.id = "v2";
         alias.name = "radius";
         alias.collection = "c";
         alias.resolved_type = doc::VariableType::Number;
         // A value for one mode only. As arrays compare by length, the snippet also checks that no
         // entry is made up for the other mode. The alias must name "base" by its guid, localID 4.
         alias.values = {{"l", {doc::VariableValue::Alias{"v1"}}}};
         d.variables.variables.push_back(base);
         d.variables.variables.push_back(alias);
       },
       {{"Internal Only Canvas", R"({"type": {"enum": "CANVAS"}, "visible": false, "internalOnly": true,
           "guid": {"sessionID": 1, "localID": 2}, "parentIndex": {"guid": {"sessionID": 0, "localID": 0}, "position": "!!!\""}})"},
        {"Theme", R"({"type": {"enum": "VARIABLE_SET"}, "guid": {"sessionID": 1, "localID": 3},
           "parentIndex": {"guid": {"sessionID": 1, "localID": 2}, "position": "!!!\""}, "sortPosition": "!!!\"",
           "variableSetModes": [{"id": {"sessionID": 2, "localID": 1}, "name": "Light", "sortPosition": "!!!!"},
                                {"id": {"sessionID": 2, "localID": 2}, "name": "Dark", "sortPosition": "!!!\""}]})"},
        {"base", R"({"type": {"enum": "VARIABLE"}, "variableSetID": {"guid": {"sessionID": 1, "localID": 3}},
           "variableResolvedType": {"enum": "FLOAT"},
           "variableDataValues": {"entries": [
             {"modeID": {"sessionID": 2, "localID": 1}, "variableData": {"value": {"floatValue": 4}, "dataType": {"enum": "FLOAT"}}},
             {"modeID": {"sessionID": 2, "localID": 2}, "variableData": {"value": {"floatValue": 8}}}]},
           "variableScopes": [{"enum": "CORNER_RADIUS"}, {"enum": "STROKE"}]})"},
        {"radius", R"({"variableDataValues": {"entries": [
             {"modeID": {"sessionID": 2, "localID": 1},
              "variableData": {"value": {"alias": {"guid": {"sessionID": 1, "localID": 4}}},
                               "dataType": {"enum": "ALIAS"}, "resolvedDataType": {"enum": "FLOAT"}}}]}})"}}},
      {"explicit modes on a page and a frame",
       [](doc::Document& d) {
         d.variables.collections.mut().push_back({"c", "Theme", {{"l", "Light"}, {"k", "Dark"}}, std::nullopt});
         // The page picks the second mode and the frame below the first, so the two records must
         // differ in their mode id, 2 against 1. The frame takes localID 2 and the internal canvas
         // 3, which makes the set 4.
         mut(d, 1).rare_mut().var_modes = {{"c", "k"}};
         mut(d, 1).name = "Page";
         const NodeId frame = add_layer(d, 1, NodeType::Frame);
         mut(d, frame).name = "Frame";
         mut(d, frame).rare_mut().var_modes = {{"c", "l"}};
       },
       {{"Page", R"({"variableModeBySetMap": {"entries": [
           {"variableSetID": {"guid": {"sessionID": 1, "localID": 4}}, "variableModeID": {"sessionID": 2, "localID": 2}}]}})"},
        {"Frame", R"({"variableModeBySetMap": {"entries": [
           {"variableSetID": {"guid": {"sessionID": 1, "localID": 4}}, "variableModeID": {"sessionID": 2, "localID": 1}}]}})"}}},
      {"a scaled instance with overrides",
       [](doc::Document& d) {
         const NodeId card = add_layer(d, 1, NodeType::Component, 100, 50);
         mut(d, card).name = "Card";
         // Sizes and strokes are set before the instance is made, because instance_of copies the
         // nodes as they are at that moment.
         mut(d, card).stroke.mut().weight = 1;
         const NodeId dot = add_layer(d, card, NodeType::Ellipse, 10, 10);
         mut(d, dot).name = "Dot";
         mut(d, dot).stroke.mut().weight = 1;
         const NodeId big = instance_of(d, card, 1);
         mut(d, big).name = "Big";
         // Size and stroke weight are doubled on the instance and on its child alike, so the whole
         // is expected as a uniform scale factor of 2. The child's scaled size and stroke then
         // appear as derived data and not among its overrides.
         mut(d, big).width = 200;
         mut(d, big).height = 100;
         mut(d, big).stroke.mut().weight = 2;
         // The copy of the dot, the instance's only child.
         const NodeId inner = d.node(big)->children.front();
         mut(d, inner).width = 20;
         mut(d, inner).height = 20;
         mut(d, inner).stroke.mut().weight = 2;
         // The one change on the child that scaling doesn't explain, so it has to appear as an
         // override.
         mut(d, inner).opacity = 0.5f;
       },
       {{"Big", R"({"type": {"enum": "INSTANCE"}, "symbolData": {
           "symbolID": {"sessionID": 1, "localID": 2},
           "symbolOverrides": [
             {"guidPath": {"guids": [{"sessionID": 1, "localID": 2}]}, "size": {"x": 200, "y": 100}},
             {"guidPath": {"guids": [{"sessionID": 1, "localID": 3}]}, "opacity": 0.5}],
           "uniformScaleFactor": 2},
           "derivedSymbolData": [{"guidPath": {"guids": [{"sessionID": 1, "localID": 3}]}, "size": {"x": 20, "y": 20},
                                  "strokeWeight": 2}]})"}}},
      {"a shape with a stroke wider on one side",
       [](doc::Document& d) {
         const NodeId id = add_layer(d, 1, NodeType::Rectangle, 40, 20);
         mut(d, id).name = "Swoosh";
         // With no fill of its own, the one fill in the expected record has to come from the
         // stroke.
         mut(d, id).fills = std::vector<doc::Paint>{};
         mut(d, id).strokes = std::vector<doc::Paint>{doc::Paint{doc::SolidPaint{{0, 0, 0, 1}}}};
         doc::StrokeProps& s = mut(d, id).stroke.mut();
         s.weight = 4;
         // A stroke of varying width is expected as a filled vector: the stroke's black becomes
         // the fill, the stroke paints are empty and the stroke is kept in the plugin data. The
         // written weight is 1, not the 4 set above.
         s.width_profile = doc::WidthProfile{{{0, 1, 0.5}, {1, 1, 0.5}}};
       },
       {{"Swoosh", R"({"type": {"enum": "VECTOR"}, "strokeWeight": 1, "strokePaints": [],
           "fillPaints": [{"type": {"enum": "SOLID"}, "color": {"r": 0, "g": 0, "b": 0, "a": 1}}],
           "pluginData": [{"pluginID": "sketvane", "key": "stroke"}]})"}}},
  };
  return all;
}

TEST(FigDumpComparison, TheIndependentReaderSeesTheExpectedFields) {
  // The reader is a Python script and needs these tools; without them the test is skipped, not
  // failed.
  if (!have_tool("python3") || !have_tool("unzip") || !have_tool("zipinfo"))
    GTEST_SKIP() << "python3, unzip or zipinfo not installed";
  const std::string tool = std::string(SKETVANE_TEST_DATA_DIR) + "/../tools/fig_dump.py";
  const std::string table = std::string(SKETVANE_TEST_DATA_DIR) + "/fig/builtin_schema.table";
  for (const Case& c : cases()) {
    doc::Document d("Doc");
    c.build(d);
    const auto archive = export_fig(d, std::nullopt);
    // Ends the test at the first export that fails, so the cases after it don't run.
    ASSERT_TRUE(archive) << c.what << ": " << archive.error().text();
    // One directory for each case, which has to live until both tool runs have read the file.
    const TempDir dir;
    const auto file = dir.write("a.fig", archive->bytes);
    // First the archive is checked against the schema table. A failure here is recorded but
    // doesn't stop the case, so the dump below can still show which field is wrong.
    const ToolRun check = run_tool("python3 '" + tool + "' --check '" + file.string() + "' --table '" + table + "'");
    EXPECT_EQ(check.status, 0) << c.what << ": " << check.output;
    const ToolRun dumped = run_tool("python3 '" + tool + "' '" + file.string() + "'");
    // This one must stop the test, since the output is parsed as JSON right after.
    ASSERT_EQ(dumped.status, 0) << c.what << ": " << dumped.output;
    const json::Value out = json::parse(dumped.output).value();
    const json::Value& records = *out.find("message")->find("nodeChanges");
    for (const auto& [name, snippet] : c.records) {
      const json::Value* record = nullptr;
      // The scan doesn't stop at a match, so with two records of the same name the last one
      // counts.
      for (const json::Value& r : records.as_array())
        if (const json::Value* n = r.find("name"); n && n->if_string() == name) record = &r;
      ASSERT_NE(record, nullptr) << c.what << ": no record " << name;
      // Filled when the comparison fails, with the path to the first difference; the message
      // prints the whole record after it.
      std::string where;
      EXPECT_TRUE(holds(*record, json::parse(snippet).value(), where))
          << c.what << ", " << name << ": " << where << "\n" << json::to_string(*record);
    }
  }
}

}  // namespace
}  // namespace sketvane::format
