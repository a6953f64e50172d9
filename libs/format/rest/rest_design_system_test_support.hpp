/*
 * Builds one JSON document as text, from small pieces up: helpers give boxes, aliases, paints and
 * radii, these go into button variants and frames, and the last function sets those into pages.
 * Pieces meet only through literal ids, so an id changed in one place must change wherever it is
 * named, in the variables, layers, interactions and style tables alike. In the strings given to
 * fmt::format a doubled brace prints one brace and a numbered field may be used repeatedly; text
 * passed in as an argument is not scanned again, so its braces stay single. Nothing here parses or
 * checks the result.
 */
#pragma once

// Writes a REST API file JSON shaped like a design-system file, for the
// command scripts, the agent session and the fuzz corpora: a Type × State
// button set with text, boolean and instance-swap properties, icons to swap,
// instances with property values and overrides, shared styles from layers
// and from "styleDefinitions", a Theme collection with Light and Dark modes
// and a Scale collection, aliases, bindings on fills, strokes, radii, text
// and gradient stops, every trigger and action kind, conditional blocks and
// two flows. Made here, by code, never copied from anywhere.

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace sketvane::format::testing {

// The variables of the file, as the local variables response holds them
// under "meta". `primary` is the Light value of Theme/Primary, so that two
// files can share every id and differ in colour.
inline std::string rest_design_system_meta(std::string_view primary = R"({"r": 1, "g": 0, "b": 0, "a": 1})") {
  // `primary` goes in as it stands, so it must be a complete JSON value. The set holds edge cases
  // on purpose of its shape: Border, Loop A and Loop B have a value for mode 1:0 but none for 1:1,
  // though their collection has both; Loop A and Loop B alias each other, so following them never
  // reaches a colour; Primary has an iOS code syntax of blanks only. "variableOrder" names just
  // two of the ten variables, Surface before Primary, the reverse of their order above.
  return fmt::format(R"({{
  "variableCollections": {{
    "VariableCollectionId:1:1": {{"id": "VariableCollectionId:1:1", "name": "Theme", "defaultModeId": "1:0",
      "modes": [{{"modeId": "1:0", "name": "Light"}}, {{"modeId": "1:1", "name": "Dark"}}]}},
    "VariableCollectionId:1:2": {{"id": "VariableCollectionId:1:2", "name": "Scale", "defaultModeId": "2:0",
      "modes": [{{"modeId": "2:0", "name": "Base"}}]}}}},
  "variables": {{
    "VariableID:1:10": {{"id": "VariableID:1:10", "name": "Primary", "resolvedType": "COLOR",
      "variableCollectionId": "VariableCollectionId:1:1", "scopes": ["ALL_FILLS"],
      "codeSyntax": {{"WEB": "--primary", "iOS": "  "}},
      "valuesByMode": {{"1:0": {0}, "1:1": {{"r": 0.4, "g": 0, "b": 0, "a": 1}}}}}},
    "VariableID:1:11": {{"id": "VariableID:1:11", "name": "Surface", "resolvedType": "COLOR",
      "variableCollectionId": "VariableCollectionId:1:1", "description": "Behind everything",
      "valuesByMode": {{"1:0": {{"r": 1, "g": 1, "b": 1, "a": 1}}, "1:1": {{"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}}}}}},
    "VariableID:1:12": {{"id": "VariableID:1:12", "name": "Border", "resolvedType": "COLOR",
      "variableCollectionId": "VariableCollectionId:1:1",
      "valuesByMode": {{"1:0": {{"type": "VARIABLE_ALIAS", "id": "VariableID:1:10"}}}}}},
    "VariableID:1:13": {{"id": "VariableID:1:13", "name": "Loop A", "resolvedType": "COLOR",
      "variableCollectionId": "VariableCollectionId:1:1",
      "valuesByMode": {{"1:0": {{"type": "VARIABLE_ALIAS", "id": "VariableID:1:14"}}}}}},
    "VariableID:1:14": {{"id": "VariableID:1:14", "name": "Loop B", "resolvedType": "COLOR",
      "variableCollectionId": "VariableCollectionId:1:1",
      "valuesByMode": {{"1:0": {{"type": "VARIABLE_ALIAS", "id": "VariableID:1:13"}}}}}},
    "VariableID:2:10": {{"id": "VariableID:2:10", "name": "Radius", "resolvedType": "FLOAT",
      "variableCollectionId": "VariableCollectionId:1:2", "scopes": ["CORNER_RADIUS"], "valuesByMode": {{"2:0": 8}}}},
    "VariableID:2:11": {{"id": "VariableID:2:11", "name": "Body size", "resolvedType": "FLOAT",
      "variableCollectionId": "VariableCollectionId:1:2", "scopes": ["FONT_SIZE"], "valuesByMode": {{"2:0": 16}}}},
    "VariableID:2:12": {{"id": "VariableID:2:12", "name": "Cart label", "resolvedType": "STRING",
      "variableCollectionId": "VariableCollectionId:1:2", "valuesByMode": {{"2:0": "Your cart"}}}},
    "VariableID:2:13": {{"id": "VariableID:2:13", "name": "Signed in", "resolvedType": "BOOLEAN",
      "variableCollectionId": "VariableCollectionId:1:2", "valuesByMode": {{"2:0": false}}}},
    "VariableID:2:14": {{"id": "VariableID:2:14", "name": "Count", "resolvedType": "FLOAT",
      "variableCollectionId": "VariableCollectionId:1:2", "valuesByMode": {{"2:0": 0}}}}}},
  "variableOrder": ["VariableID:1:11", "VariableID:1:10"]}})",
                     primary);
}

// The local variables response form of the same variables.
inline std::string rest_design_system_variables() {
  // The meta is built with its default `primary`, so these variables match a file made with the
  // default colour, not one made with another.
  return fmt::format(R"({{"status": 200, "error": false, "meta": {}}})", rest_design_system_meta());
}

namespace detail {

// Gives two object members without braces around them, so the caller puts it inside an object and
// adds the commas. The position is absolute, not relative to the parent: the label of a variant at
// x = 140 is given x = 152. Width and height are written twice, for the box and for "size".
inline std::string box(double x, double y, double w, double h) {
  return fmt::format(
      R"("absoluteBoundingBox": {{"x": {}, "y": {}, "width": {}, "height": {}}}, "size": {{"x": {}, "y": {}}})",
      x, y, w, h, w, h);
}

// The id is written without JSON escaping, so it must hold no quote or backslash; ids such as
// "VariableID:1:10" do not.
inline std::string alias(std::string_view id) {
  return fmt::format(R"({{"type": "VARIABLE_ALIAS", "id": "{}"}})", id);
}

inline std::string solid(double r, double g, double b, std::string_view bound = "") {
  // Without a variable the "boundVariables" member is left out altogether, rather than written
  // with an empty id.
  if (bound.empty())
    return fmt::format(R"({{"type": "SOLID", "color": {{"r": {}, "g": {}, "b": {}, "a": 1}}}})", r, g, b);
  // The literal colour stays beside the binding, and the two need not agree: a caller may pass
  // white with a variable whose value is red.
  return fmt::format(
      R"({{"type": "SOLID", "color": {{"r": {}, "g": {}, "b": {}, "a": 1}}, "boundVariables": {{"color": {}}}}})",
      r, g, b, alias(bound));
}

// Four members without braces, one for each corner and all bound to the same variable. They are
// meant for the inside of a "boundVariables" object, where a caller may add further members after
// a comma.
inline std::string radii(std::string_view variable) {
  return fmt::format(
      R"("topLeftRadius": {0}, "topRightRadius": {0}, "bottomLeftRadius": {0}, "bottomRightRadius": {0})",
      alias(variable));
}

// One variant of the button set.
inline std::string button_variant(std::string_view id, std::string_view type, std::string_view state,
                                  double x, std::string_view label_id, std::string_view icon_id) {
  // An exact match: any other type text takes the Secondary colours. The type changes only the
  // literal fill, red for Primary and white otherwise, while both are bound to VariableID:1:10.
  // `state` goes only into the name.
  const bool primary = type == "Primary";
  // The name must spell "Type=…, State=…" with the options that the set's property definitions
  // list, and the "Label#1:0", "Show icon#1:1" and "Icon#1:2" references must equal the
  // definitions' keys. The fill's binding is written both in the paint and in the layer's
  // "boundVariables"; the stroke's only in the latter. The icon is an instance of 2:1, so its
  // child's id joins the instance's id and the component child's: icon 1:7 gives "I1:7;2:3". Field
  // 14 serves both, as the shape fills the icon's box.
  return fmt::format(
      R"({{"id": "{0}", "type": "COMPONENT", "name": "Type={1}, State={2}", {3}, "cornerRadius": 8,
      "layoutMode": "HORIZONTAL", "itemSpacing": 8, "paddingLeft": 12, "paddingRight": 12, "paddingTop": 8, "paddingBottom": 8,
      "fills": [{4}], "styles": {{"fill": "S:1:fill"}},
      "strokes": [{5}], "strokeWeight": 1,
      "boundVariables": {{{6}, "fills": [{7}], "strokes": [{8}]}},
      "children": [
        {{"id": "{9}", "type": "TEXT", "name": "Label", {10}, "characters": "Button",
          "style": {{"fontFamily": "Inter", "fontStyle": "Medium", "fontSize": 16,
                    "boundVariables": {{"fontSize": {11}}}}},
          "styles": {{"text": "S:1:text"}},
          "componentPropertyReferences": {{"characters": "Label#1:0"}},
          "fills": [{12}]}},
        {{"id": "{13}", "type": "INSTANCE", "name": "Icon", "componentId": "2:1", {14},
          "componentPropertyReferences": {{"visible": "Show icon#1:1", "mainComponent": "Icon#1:2"}},
          "children": [{{"id": "I{13};2:3", "type": "ELLIPSE", "name": "Shape", {14}, "fills": [{15}]}}]}}]}})",
      id, type, state, box(x, 0, 120, 40),
      solid(primary ? 1 : 1, primary ? 0 : 1, primary ? 0 : 1, "VariableID:1:10"), solid(0, 0, 0),
      radii("VariableID:2:10"), alias("VariableID:1:10"), alias("VariableID:1:12"), label_id,
      box(x + 12, 8, 60, 24), alias("VariableID:2:11"), solid(1, 1, 1), icon_id, box(x + 80, 10, 20, 20),
      solid(1, 0.8, 0));
}

// Every trigger kind with every action kind among them.
inline std::string cart_interactions() {
  // This text is returned without formatting, hence the single braces. It is one member without
  // braces around it, for the inside of a layer object. Destinations 3:1, 3:3 and 1:3 are layers
  // of the file built below. The key-down action sets VariableID:2:14 to itself plus 1, so its
  // starting 0 becomes 1, the first whole number that meets the "greater than 0" test of the first
  // conditional block. The last block has no "condition", and so stands as the else branch.
  return R"("interactions": [
        {"trigger": {"type": "ON_HOVER"}, "actions": [{"type": "NODE", "destinationId": "3:3", "navigation": "OVERLAY",
          "overlayRelativePosition": {"x": 20, "y": 40},
          "transition": {"type": "MOVE_IN", "direction": "BOTTOM", "duration": 250, "easing": {"type": "EASE_IN_AND_OUT"}}}]},
        {"trigger": {"type": "ON_PRESS"}, "actions": [{"type": "NODE", "destinationId": "3:3", "navigation": "SWAP"}]},
        {"trigger": {"type": "ON_DRAG"}, "actions": [{"type": "NODE", "destinationId": "3:1", "navigation": "SCROLL_TO"}]},
        {"trigger": {"type": "MOUSE_ENTER", "delay": 150}, "actions": [{"type": "NODE", "destinationId": "1:3", "navigation": "CHANGE_TO"}]},
        {"trigger": {"type": "MOUSE_LEAVE"}, "actions": [{"type": "CLOSE"}]},
        {"trigger": {"type": "MOUSE_DOWN"}, "actions": [{"type": "BACK"}]},
        {"trigger": {"type": "MOUSE_UP"}, "actions": [{"type": "URL", "url": "file:///etc/hosts"}]},
        {"trigger": {"type": "AFTER_TIMEOUT", "timeout": 800}, "actions": [{"type": "SET_VARIABLE_MODE",
          "variableCollectionId": "VariableCollectionId:1:1", "variableModeId": "1:1"}]},
        {"trigger": {"type": "ON_KEY_DOWN", "device": "KEYBOARD", "keyCodes": [17, 83]}, "actions": [{"type": "SET_VARIABLE",
          "variableId": "VariableID:2:14", "variableValue": {"resolvedType": "FLOAT", "value": {"expressionFunction": "ADDITION",
          "expressionArguments": [{"value": {"type": "VARIABLE_ALIAS", "id": "VariableID:2:14"}}, {"resolvedType": "FLOAT", "value": 1}]}}}]},
        {"trigger": {"type": "ON_KEY_UP", "device": "XBOX_ONE", "keyCodes": [0]}, "actions": [{"type": "SET_VARIABLE",
          "variableId": "VariableID:2:13", "variableValue": {"resolvedType": "BOOLEAN", "value": true}}]},
        {"trigger": {"type": "ON_CLICK"}, "actions": [{"type": "CONDITIONAL", "conditionalBlocks": [
          {"condition": {"value": {"expressionFunction": "GREATER_THAN", "expressionArguments": [
             {"value": {"type": "VARIABLE_ALIAS", "id": "VariableID:2:14"}}, {"resolvedType": "FLOAT", "value": 0}]}},
           "actions": [{"type": "NODE", "destinationId": "3:1", "transition": {"type": "DISSOLVE", "duration": 300}}]},
          {"condition": {"value": {"expressionFunction": "VAR_MODE_LOOKUP", "expressionArguments": [
             {"value": {"type": "VARIABLE_ALIAS", "id": "VariableID:2:13"}}, {"value": "2:0"}]}},
           "actions": [{"type": "SET_VARIABLE", "variableId": "VariableID:1:10",
                        "variableValue": {"resolvedType": "COLOR", "value": {"r": 0, "g": 0.5, "b": 1, "a": 1}}}]},
          {"actions": [{"type": "UPDATE_MEDIA_RUNTIME"}, {"type": "BACK"}]}]}]},
        {"trigger": {"type": "ON_MEDIA_HIT"}, "actions": [{"type": "BACK"}]}])";
}

}  // namespace detail

// The whole file; without `with_meta` the variables must come beside it.
inline std::string rest_design_system_file(bool with_meta = true,
                                           std::string_view primary = R"({"r": 1, "g": 0, "b": 0, "a": 1})") {
  using namespace detail;
  // The four variants are each type with each state. They are 120 wide and start 140 apart,
  // leaving gaps of 20: the last runs from 420 to 540 within the set's 560. Label and icon ids run
  // on in pairs, from 1:6 and 1:7 to 1:12 and 1:13, so no two variants share one. The swap default
  // 2:1 is an icon that comes after the set in the page, so it refers forward.
  const std::string set = fmt::format(
      R"({{"id": "1:1", "type": "COMPONENT_SET", "name": "Button", {0}, "fills": [],
    "componentPropertyDefinitions": {{
      "Label#1:0": {{"type": "TEXT", "defaultValue": "Button"}},
      "Show icon#1:1": {{"type": "BOOLEAN", "defaultValue": true}},
      "Icon#1:2": {{"type": "INSTANCE_SWAP", "defaultValue": "2:1", "preferredValues": []}},
      "Type": {{"type": "VARIANT", "defaultValue": "Primary", "variantOptions": ["Primary", "Secondary"]}},
      "State": {{"type": "VARIANT", "defaultValue": "Default", "variantOptions": ["Default", "Hover"]}}}},
    "children": [{1}, {2}, {3}, {4}]}})",
      box(0, 0, 560, 40), button_variant("1:2", "Primary", "Default", 0, "1:6", "1:7"),
      button_variant("1:3", "Primary", "Hover", 140, "1:8", "1:9"),
      button_variant("1:4", "Secondary", "Default", 280, "1:10", "1:11"),
      button_variant("1:5", "Secondary", "Hover", 420, "1:12", "1:13"));
  // Two sibling objects joined by a comma, without an array around them, so that they fit straight
  // into the page's "children" list. Their shapes differ in type, ellipse and rectangle, so a
  // swapped icon can be told from the default one by more than its colour. The child ids 2:3 and
  // 2:4 recur at the end of the instance children's ids.
  const std::string icons = fmt::format(
      R"({{"id": "2:1", "type": "COMPONENT", "name": "Icon/Star", {0}, "fills": [],
      "children": [{{"id": "2:3", "type": "ELLIPSE", "name": "Shape", {0}, "fills": [{2}]}}]}},
    {{"id": "2:2", "type": "COMPONENT", "name": "Icon/Heart", {1}, "fills": [],
      "children": [{{"id": "2:4", "type": "RECTANGLE", "name": "Shape", {1}, "fills": [{3}]}}]}})",
      box(0, 100, 20, 20), box(40, 100, 20, 20), solid(1, 0.8, 0), solid(1, 0.2, 0.4));
  // The instance departs from its component 1:2 in several ways: the text is "Buy" at size 18
  // instead of "Button" at 16, and the icon is 2:2, hidden. Its "Show icon" value is the string
  // "false", not a JSON boolean, and "State" is not given. One override names 3:11, the banner
  // beside the instance rather than a layer inside it. The click is told twice with different
  // durations, 300 in the "transition…" members and 400 in "interactions". The banner's fill is
  // bound to VariableID:1:14, one of the two variables that alias each other.
  const std::string home = fmt::format(
      R"({{"id": "3:1", "type": "FRAME", "name": "Home", {0},
      "fills": [{{"type": "GRADIENT_LINEAR", "gradientHandlePositions": [{{"x": 0, "y": 0}}, {{"x": 0, "y": 1}}, {{"x": 1, "y": 0}}],
                  "gradientStops": [{{"position": 0, "color": {{"r": 1, "g": 1, "b": 1, "a": 1}},
                                      "boundVariables": {{"color": {1}}}}},
                                    {{"position": 1, "color": {{"r": 0.9, "g": 0.9, "b": 0.9, "a": 1}}}}]}}],
      "strokes": [{2}], "strokeWeight": 2, "boundVariables": {{"strokes": [{3}], "strokeWeight": {4}}},
      "children": [
        {{"id": "3:10", "type": "INSTANCE", "name": "Buy button", "componentId": "1:2", {5},
          "fills": [{6}], "cornerRadius": 8,
          "componentProperties": {{"Label#1:0": {{"type": "TEXT", "value": "Buy"}},
                                  "Show icon#1:1": {{"type": "BOOLEAN", "value": "false"}},
                                  "Icon#1:2": {{"type": "INSTANCE_SWAP", "value": "2:2"}},
                                  "Type": {{"type": "VARIANT", "value": "Primary"}}}},
          "overrides": [{{"id": "I3:10;1:6", "overriddenFields": ["characters", "fontSize"]}},
                        {{"id": "3:11", "overriddenFields": ["fills"]}}],
          "transitionNodeID": "3:2", "transitionDuration": 300, "transitionEasing": "EASE_OUT",
          "interactions": [{{"trigger": {{"type": "ON_CLICK"}}, "actions": [{{"type": "NODE", "destinationId": "3:2",
            "navigation": "NAVIGATE", "preserveScrollPosition": true, "transition": {{"type": "SMART_ANIMATE", "duration": 400,
            "easing": {{"type": "CUSTOM_CUBIC_BEZIER", "easingFunctionCubicBezier": {{"x1": 0.3, "y1": 0, "x2": 0.2, "y2": 1}}}}}}}}]}}],
          "children": [
            {{"id": "I3:10;1:6", "type": "TEXT", "name": "Label", {7}, "characters": "Buy",
              "style": {{"fontFamily": "Inter", "fontStyle": "Medium", "fontSize": 18}}, "fills": [{8}]}},
            {{"id": "I3:10;1:7", "type": "INSTANCE", "name": "Icon", "componentId": "2:2", "visible": false, {9},
              "children": [{{"id": "I3:10;1:7;2:4", "type": "RECTANGLE", "name": "Shape", {9}, "fills": [{10}]}}]}}]}},
        {{"id": "3:11", "type": "RECTANGLE", "name": "Banner", {11}, "fills": [{12}], "cornerRadius": 4,
          "styles": {{"effect": "S:1:shadow"}}, "effects": [{{"type": "DROP_SHADOW", "radius": 6, "offset": {{"x": 0, "y": 2}},
            "color": {{"r": 0, "g": 0, "b": 0, "a": 0.25}}, "boundVariables": {{"radius": {4}}}}}],
          "boundVariables": {{"rectangleCornerRadii": {{"RECTANGLE_TOP_LEFT_CORNER_RADIUS": {4},
            "RECTANGLE_TOP_RIGHT_CORNER_RADIUS": {4}, "RECTANGLE_BOTTOM_LEFT_CORNER_RADIUS": {4},
            "RECTANGLE_BOTTOM_RIGHT_CORNER_RADIUS": {4}}}, "visible": {13}}}}}]}})",
      box(0, 300, 375, 600), alias("VariableID:1:11"), solid(0, 0, 0), alias("VariableID:1:12"),
      alias("VariableID:2:10"), box(20, 340, 120, 40), solid(1, 0, 0, "VariableID:1:10"),
      box(32, 348, 60, 24), solid(1, 1, 1), box(100, 350, 20, 20), solid(1, 0.2, 0.4), box(20, 400, 335, 120),
      solid(0.2, 0.4, 1, "VariableID:1:14"), alias("VariableID:2:13"));
  // Again two siblings without an array. The Cart frame picks mode 1:1, Dark, for the Theme
  // collection, so its literals and bindings disagree: the fill says white, while Surface is 0.1
  // grey in that mode. Likewise the heading's characters are "Cart", but the bound variable holds
  // "Your cart". Sheet, 3:3, is the layer that the Cart's hover action opens as an overlay.
  const std::string cart = fmt::format(
      R"({{"id": "3:2", "type": "FRAME", "name": "Cart", {0}, "fills": [{1}],
      "explicitVariableModes": {{"VariableCollectionId:1:1": "1:1"}}, {2},
      "children": [
        {{"id": "3:20", "type": "TEXT", "name": "Heading", {3}, "characters": "Cart",
          "style": {{"fontFamily": "Inter", "fontStyle": "Bold", "fontSize": 24}}, "styles": {{"text": "S:1:text"}},
          "boundVariables": {{"characters": {4}}}, "fills": [{5}]}}]}},
    {{"id": "3:3", "type": "FRAME", "name": "Sheet", {6}, "fills": [{7}],
      "overlayPositionType": "MANUAL", "overlayBackgroundInteraction": "CLOSE_ON_CLICK_OUTSIDE",
      "overlayBackground": {{"type": "SOLID_COLOR", "color": {{"r": 0, "g": 0, "b": 0, "a": 0.4}}}}}})",
      box(400, 300, 375, 600), solid(1, 1, 1, "VariableID:1:11"), cart_interactions(), box(420, 320, 200, 32),
      alias("VariableID:2:12"), solid(0, 0, 0), box(800, 300, 375, 300), solid(1, 1, 1));
  // Fields 5 and 6 are either both filled, adding a comma, the "meta" key and its object after
  // "styleDefinitions", or both empty, so the JSON stays valid either way; without the meta,
  // `primary` has no effect. The styles cover different sources: fill and text are named by
  // layers, shadow by a layer and a definition, grid only by a definition, and S:1:old by neither.
  // "components" has entries for 1:2 and the two icons, but not for the variants 1:3 to 1:5. The
  // second page lists two starting points, 3:1 and 3:2.
  return fmt::format(
      R"({{"name": "Design system", "lastModified": "2026-01-01T00:00:00Z", "version": "1",
  "document": {{"id": "0:0", "type": "DOCUMENT", "children": [
    {{"id": "0:1", "type": "CANVAS", "name": "Components", "backgroundColor": {{"r": 0.96, "g": 0.96, "b": 0.96, "a": 1}},
      "children": [{0}, {1}]}},
    {{"id": "0:2", "type": "CANVAS", "name": "Screens", "backgroundColor": {{"r": 1, "g": 1, "b": 1, "a": 1}},
      "flowStartingPoints": [{{"nodeId": "3:1", "name": "Shopping"}}, {{"nodeId": "3:2", "name": "Checkout"}}],
      "children": [{2}, {3}]}}]}},
  "components": {{"1:2": {{"name": "Type=Primary, State=Default", "description": "Main call to action"}},
                  "2:1": {{"name": "Icon/Star"}}, "2:2": {{"name": "Icon/Heart"}}}},
  "componentSets": {{"1:1": {{"name": "Button", "description": "Buttons of every type and state"}}}},
  "styles": {{"S:1:fill": {{"name": "Brand/Primary", "styleType": "FILL", "description": "The brand colour"}},
              "S:1:text": {{"name": "Type/Label", "styleType": "TEXT"}},
              "S:1:shadow": {{"name": "Elevation/1", "styleType": "EFFECT"}},
              "S:1:grid": {{"name": "Grid/8", "styleType": "GRID"}},
              "S:1:old": {{"name": "Retired", "styleType": "FILL"}}}},
  "styleDefinitions": [
    {{"id": "S:1:shadow", "name": "Elevation/1", "styleType": "EFFECT", "description": "Cards",
      "node": {{"effects": [{{"type": "DROP_SHADOW", "radius": 6, "offset": {{"x": 0, "y": 2}},
                            "color": {{"r": 0, "g": 0, "b": 0, "a": 0.25}}, "boundVariables": {{"radius": {4}}}}}]}}}},
    {{"id": "S:1:grid", "name": "Grid/8", "styleType": "GRID",
      "node": {{"layoutGrids": [{{"pattern": "GRID", "sectionSize": 8}}]}}}}]{5}{6}}})",
      set, icons, home, cart, alias("VariableID:2:10"), with_meta ? R"(, "meta": )" : "",
      with_meta ? rest_design_system_meta(primary) : std::string());
}

}  // namespace sketvane::format::testing
