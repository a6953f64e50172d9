/*
 * Checks the prototype import from single expressions up to whole files. Most tests are tables of
 * JSON text with the expected result and the expected notes, run one row at a time on a new
 * PrototypeState. Results are mostly compared as written JSON, so the tests also depend on how the
 * document types are serialised. The last test goes through import_design instead, because links
 * and flows need real layers and pages.
 */
#include "format/rest/proto/rest_prototype.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/tree/tree.hpp"
#include "doc/variables/expr_json.hpp"
#include "format/rest/rest_design_test_support.hpp"
#include "format/rest/variables_json.hpp"

namespace sketvane::format {
namespace {

using base::json::Value;
using doc::Expr;
using doc::ExprOp;
using testing::import_design;
using testing::layer_named;
using testing::rest_design_file;
using testing::rest_layer;

// A text that doesn't parse records a failure and gives a default value, so the test runs on and
// shows the text.
Value parse(std::string_view text) {
  auto v = base::json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : Value();
}

// A value that can't be written becomes "?", which matches no expected text and so fails the
// comparison.
template <class T>
std::string json_of(const T& value) {
  auto v = base::json::to_value(value);
  return v ? base::json::to_string(*v) : "?";
}

// A state that read the theme's variables and knows the layers "A" (5),
// "B" (6) and the overlay "O" (7).
struct PrototypeState {
  // Holds pointers into this struct once the constructor ran, so a PrototypeState must not be
  // copied or moved.
  RestImportContext state;
  // Each setting differs from what an overlay without an entry gets, so a test can tell that the
  // layer was read.
  Value overlay =
      parse(R"({"id": "O", "overlayPositionType": "MANUAL", "overlayBackgroundInteraction": "NONE",
                            "overlayBackground": {"type": "SOLID_COLOR", "color": {"r": 0, "g": 0, "b": 0, "a": 0.5}}})");
  Value meta = parse(testing::kThemeMeta);
  PrototypeState() {
    // Assigned before the variables are mapped, because they are stored in this document and a
    // later assignment would discard them.
    state.document = doc::Document{std::string("D")};
    map_rest_variables(state, meta);
    // No nodes stand behind these ids. That is enough here, since mapping an action only looks ids
    // up.
    state.layer_ids = {{"A", 5}, {"B", 6}, {"O", 7}};
    // Only "O" has an entry, so an overlay action on "A" shows the defaults.
    state.overlay_ids = {{"O", &overlay}};
  }
};

// The doubled braces are fmt escapes for literal ones.
std::string alias(std::string_view id) {
  return fmt::format(R"({{"type": "VARIABLE_ALIAS", "id": "{}"}})", id);
}
std::string number(double v) { return fmt::format(R"({{"resolvedType": "FLOAT", "value": {}}})", v); }
// `args` is pasted in as it is: several arguments have to be joined with commas by the caller, and
// an empty text gives an empty list.
std::string call(std::string_view function, std::string_view args) {
  return fmt::format(R"({{"value": {{"expressionFunction": "{}", "expressionArguments": [{}]}}}})", function,
                     args);
}

// Each row gives a value object, the expected expression or none, and the exact notes. Rows that
// fail with an empty list pin that the expression itself counts nothing.
TEST(RestExpressions, FunctionsLiteralsVariablesAndModes) {
  struct Case {
    std::string what;
    std::string object;
    std::optional<Expr> want;
    std::vector<std::string> warnings;
  };
  // One more than the 64 arguments a call may have.
  std::string args65;
  for (int i = 0; i < 65; ++i) args65 += (i ? ", " : "") + number(1);
  // Puts the literal inside `depth` calls, so it is mapped at exactly that depth. NOT around a
  // number works because mapping doesn't check the types of operands.
  const auto nested = [](int depth) {
    std::string text = number(1);
    for (int i = 0; i < depth; ++i) text = call("NOT", text);
    return text;
  };
  // The 33-level row and the 65-argument row sit one past their limits. The row with an unknown
  // type name shows that "FLOAT" under "type" isn't used once "resolvedType" is a string; the
  // number comes from the kind of the value.
  const Case cases[] = {
      {"addition",
       call("ADDITION", number(2) + ", " + number(3)),
       Expr::op(ExprOp::Add, {Expr::number(2), Expr::number(3)}),
       {}},
      {"not of one", call("NOT", R"({"value": true})"), Expr::op(ExprOp::Not, {Expr::boolean(true)}), {}},
      {"not of none", call("NOT", ""), std::nullopt, {}},
      {"65 arguments", call("ADDITION", args65), std::nullopt, {}},
      {"a text is no number", R"({"resolvedType": "FLOAT", "value": "12"})", std::nullopt, {}},
      {"the kind of an untyped value", R"({"value": "x"})", Expr::string("x"), {}},
      {"an unknown type name",
       R"({"resolvedType": "VARIABLE_ALIAS", "type": "FLOAT", "value": 3})",
       Expr::number(3),
       {}},
      {"an alias without id",
       R"({"resolvedType": "FLOAT", "value": {"type": "VARIABLE_ALIAS", "id": ""}})",
       std::nullopt,
       {}},
      {"a colour",
       R"({"resolvedType": "COLOR", "value": {"r": 1, "g": 0, "b": 0}})",
       Expr::color(doc::Color{1, 0, 0, 1}),
       {}},
      {"a variable", fmt::format(R"({{"value": {}}})", alias("VN")), Expr::alias("VN"), {}},
      {"a library variable",
       fmt::format(R"({{"value": {}}})", alias("LIB")),
       std::nullopt,
       {"prototype expressions on variables that aren't in the variables JSON were skipped"}},
      {"an unsupported function",
       call("MODULO", number(1)),
       std::nullopt,
       {"prototype expressions with unsupported functions were skipped"}},
      {"a failing argument fails all",
       call("ADDITION", number(1) + R"(, {"value": null})"),
       std::nullopt,
       {}},
      {"a mode lookup",
       call("VAR_MODE_LOOKUP", fmt::format(R"({{"value": {}}}, {{"value": "D"}})", alias("VN"))),
       Expr::in_mode("VN", "D"),
       {}},
      {"a mode of no collection of the variable",
       call("VAR_MODE_LOOKUP", fmt::format(R"({{"value": {}}}, {{"value": "Q"}})", alias("VN"))),
       std::nullopt,
       {"variable mode lookups in prototype expressions that aren't a variable and one of its modes were "
        "skipped"}},
      {"a lookup of one argument",
       call("VAR_MODE_LOOKUP", fmt::format(R"({{"value": {}}})", alias("VN"))),
       std::nullopt,
       {"variable mode lookups in prototype expressions that aren't a variable and one of its modes were "
        "skipped"}},
      {"32 levels", nested(32), std::nullopt, {}},
      {"33 levels", nested(33), std::nullopt, {}},
  };
  for (const Case& c : cases) {
    // A new state for each row keeps the notes of one row out of the next.
    PrototypeState s;
    const Value object = parse(c.object);
    const auto got = map_rest_expression(s.state, object, 0);
    // The row's expected value is none only to fill the table, so just the presence of a result is
    // tested. The text has to stay equal to the row's name, or the row would be compared with none
    // and fail.
    if (c.what == "32 levels") {
      // The innermost literal sits at depth 32 and is still read.
      EXPECT_TRUE(got.has_value()) << c.what;
    } else {
      EXPECT_EQ(got, c.want) << c.what << ": " << (got ? json_of(*got) : "none");
    }
    // Compares the whole list in order, so an extra note fails as much as a missing one.
    EXPECT_EQ(s.state.warnings.texts(), c.warnings) << c.what;
  }
}

// Each row maps several actions onto one list, which also shows that a dropped action doesn't stop
// those after it.
TEST(RestActions, EveryKindWithItsNotes) {
  struct Case {
    std::string what;
    // The elements of an array without its brackets, which the loop adds.
    std::string actions;
    std::string want;
    std::vector<std::string> warnings;
  };
  // Longer than the limit of 4096 characters, so the expected URL is cut.
  const std::string long_url(5000, 'u');
  // The expected JSON holds only the actions that were kept, in their order. In the variables row
  // the alias to "LIB" counts two notes, one from the expression and one from the action. In the
  // unknown kinds row a missing type and the type "JUMP" share a note, hence its count of two. In
  // the conditionals row the third block with "JUMP" counts nothing, because reading stops at the
  // block before it, whose condition is null.
  const Case cases[] = {
      {"back, close and a URL kept as written",
       R"({"type": "BACK"}, {"type": "CLOSE"}, {"type": "URL", "url": "file:///etc/passwd"}, {"type": "URL", "url": "   "})",
       R"([{"type":"back"},{"type":"closeOverlay"},{"type":"openUrl","url":"file:///etc/passwd"}])",
       {}},
      {"navigations",
       R"({"type": "NODE", "destinationId": "A", "preserveScrollPosition": true},
                         {"type": "NODE", "destinationId": "A", "navigation": "NAVIGATE", "preserveScrollPosition": "yes"},
                         {"type": "NODE", "destinationId": "B", "navigation": "SWAP"},
                         {"type": "NODE", "destinationId": "B", "navigation": "SCROLL_TO"},
                         {"type": "NODE", "destinationId": "B", "navigation": "CHANGE_TO"},
                         {"type": "NODE", "destinationId": "B", "navigation": "TELEPORT"},
                         {"type": "NODE", "destinationId": "Z"})",
       R"([{"dest":5,"preserve_scroll":true,"type":"navigate"},{"dest":5,"type":"navigate"},)"
       R"({"dest":6,"type":"swapOverlay"},{"dest":6,"type":"scrollTo"},{"dest":6,"type":"changeTo"}])",
       {"prototype navigations of unknown types were skipped",
        "prototype actions without a destination in the file were skipped"}},
      {"overlays",
       R"({"type": "NODE", "destinationId": "O", "navigation": "OVERLAY",
                       "overlayRelativePosition": {"x": 250000, "y": -3}},
                      {"type": "NODE", "destinationId": "A", "navigation": "OVERLAY",
                       "overlayRelativePosition": {"x": 1, "y": 1}})",
       R"([{"background":{"a":0.5,"b":0.0,"g":0.0,"r":0.0},"close_on_outside":false,"dest":7,)"
       R"("offset":[100000.0,-3.0],"position":"manual","type":"openOverlay"},)"
       R"({"background":null,"close_on_outside":true,"dest":5,"position":"center","type":"openOverlay"}])",
       {}},
      {"variables",
       R"({"type": "SET_VARIABLE", "variableId": "VC", "variableValue": {"resolvedType": "COLOR",
                          "value": {"r": 1, "g": 0, "b": 0, "a": 0.5}}},
                       {"type": "SET_VARIABLE", "variableId": "VN", "variableValue": {"value": {"expressionFunction": "ADDITION",
                          "expressionArguments": [{"value": {"type": "VARIABLE_ALIAS", "id": "VN"}}, {"value": 1}]}}},
                       {"type": "SET_VARIABLE", "variableId": "VN", "variableValue": {"value": {"type": "VARIABLE_ALIAS", "id": "LIB"}}},
                       {"type": "SET_VARIABLE", "variableId": "VN", "variableValue": {"value": "three"}},
                       {"type": "SET_VARIABLE", "variableId": "VN"},
                       {"type": "SET_VARIABLE", "variableId": "LIB", "variableValue": {"value": 1}},
                       {"type": "SET_VARIABLE_MODE", "variableCollectionId": "C", "variableModeId": "D"},
                       {"type": "SET_VARIABLE_MODE", "variableCollectionId": "C", "variableModeId": "Q"})",
       R"([{"type":"setVariable","value":{"type":"color","value":{"a":0.5,"b":0.0,"g":0.0,"r":1.0}},"variable":"VC"},)"
       R"({"expr":{"op":{"args":[{"value":{"type":"alias","value":"VN"}},{"value":{"type":"number","value":1.0}}],)"
       R"("op":"add"}},"type":"setVariable","value":null,"variable":"VN"},)"
       R"({"collection":"C","mode":"D","type":"setVariableMode"}])",
       {"prototype expressions on variables that aren't in the variables JSON were skipped",
        "set-variable actions with values that can't be evaluated were skipped",
        "set-variable actions with values that don't fit the variable were skipped",
        "set-variable actions without a value were skipped",
        "set-variable actions on variables that aren't in the variables JSON were skipped",
        "set-variable-mode actions on collections or modes that aren't in the variables JSON were skipped"}},
      {"unknown kinds",
       R"({"type": "UPDATE_MEDIA_RUNTIME"}, {"type": "JUMP"}, {"kind": 1})",
       "[]",
       {"video actions are not supported and were skipped",
        "prototype actions of unknown types were skipped (\u00d72)"}},
      {"conditionals",
       fmt::format(R"(
         {{"type": "CONDITIONAL", "conditionalBlocks": [{{"actions": [{{"type": "BACK"}}, {{"type": "CLOSE"}}]}}]}},
         {{"type": "CONDITIONAL", "conditionalBlocks": [{{"condition": {0}, "actions": []}}, {{"actions": []}}]}},
         {{"type": "CONDITIONAL", "conditionalBlocks": [{{"condition": {0}, "actions": [{{"type": "BACK"}}]}},
                                                      {{"condition": null, "actions": [{{"type": "CLOSE"}}]}},
                                                      {{"actions": [{{"type": "JUMP"}}]}}]}},
         {{"type": "CONDITIONAL", "conditionalBlocks": [{{"condition": {{"value": {{"type": "VARIABLE_ALIAS", "id": "LIB"}}}},
                                                        "actions": [{{"type": "BACK"}}]}}]}})",
                   R"({"value": {"type": "VARIABLE_ALIAS", "id": "VB"}})"),
       R"([{"type":"back"},{"type":"closeOverlay"},{"blocks":[{"actions":[{"type":"back"}],)"
       R"("condition":{"value":{"type":"alias","value":"VB"}}},{"actions":[{"type":"closeOverlay"}]}],)"
       R"("type":"conditional"}])",
       {"prototype expressions on variables that aren't in the variables JSON were skipped",
        "conditional prototype actions with conditions that can't be evaluated were skipped"}},
      {"a long URL",
       fmt::format(R"({{"type": "URL", "url": "{}"}})", long_url),
       fmt::format(R"([{{"type":"openUrl","url":"{}"}}])", std::string(4096, 'u')),
       {}},
  };
  for (const Case& c : cases) {
    PrototypeState s;
    const Value actions = parse("[" + c.actions + "]");
    std::vector<doc::Action> list;
    // Needed for the call but not compared here; the transitions are tested with whole
    // interactions.
    const Value* slot = nullptr;
    // Starts at depth 0, as rest_interaction does for the actions of a layer.
    for (const Value& action : actions.as_array()) map_rest_action(s.state, action, list, slot, 0);
    EXPECT_EQ(json_of(list), c.want) << c.what;
    EXPECT_EQ(s.state.warnings.texts(), c.warnings) << c.what;
  }
}

// Tests both sides of the depth limit: the outermost conditional has depth 0, so 16 levels end at
// depth 15 and 17 levels end at depth 16.
TEST(RestActions, ConditionalsNestFifteenLevelsBelowTheTop) {
  // Wraps one action in `levels` conditionals, from the inside out. The condition keeps each level
  // a conditional of its own; without it a lone block would be replaced by its actions.
  const auto nested = [](int levels) {
    std::string text = R"({"type": "BACK"})";
    for (int i = 0; i < levels; ++i)
      text = fmt::format(R"({{"type": "CONDITIONAL", "conditionalBlocks": [{{"condition": {{"value": true}},
                                                                             "actions": [{}]}}]}})",
                         text);
    return text;
  };
  for (const int levels : {16, 17}) {
    PrototypeState s;
    const Value action = parse(nested(levels));
    std::vector<doc::Action> list;
    const Value* slot = nullptr;
    map_rest_action(s.state, action, list, slot, 0);
    // The 17th level is dropped, which leaves the block around it without actions. That
    // conditional is dropped in turn, and so on outwards until the list is empty.
    EXPECT_EQ(list.size(), levels == 16 ? 1u : 0u) << levels;
    // Counted once, at the level that was too deep; the emptied conditionals around it add
    // nothing.
    EXPECT_EQ(s.state.warnings.count("conditional prototype actions nested too deeply were skipped"),
              levels == 16 ? 0u : 1u)
        << levels;
  }
}

// Compares whole interactions, so each row also pins the values used when the input gives no
// transition: instant, 300 ms and ease out.
TEST(RestInteractions, TriggersKeysDelaysAndTransitions) {
  struct Case {
    std::string interaction;
    std::string want;  // the interaction's JSON, or "none"
    std::vector<std::string> warnings;
  };
  // The shortest supported action. It carries no transition, so rows with it show only what the
  // trigger does.
  const std::string back = R"("actions": [{"type": "BACK"}])";
  // Joins a trigger with the default actions, or with `rest` in their place. The last placeholder
  // is filled with an empty text.
  const auto with = [&](std::string_view trigger, std::string_view rest = "") {
    return fmt::format(R"({{"trigger": {}, {}{}}})", trigger, rest.empty() ? back : rest, "");
  };
  // Left open after "transition": the row adds the transition object and then the brace that
  // closes the action.
  const std::string navigate = R"({"type": "NODE", "destinationId": "A", "transition": )";
  // The first two rows have no usable trigger and count no note. The timeout of 100000 is cut to
  // 60000, and the delay of 250 on a click is absent from the expected JSON because clicks don't
  // take one. The key rows cover modifiers before and after the main key, a modifier alone, and
  // gamepad codes: 3 names a button, while 2.5 isn't a whole number.
  const Case cases[] = {
      {R"({"actions": [{"type": "BACK"}]})", "none", {}},
      {R"({"trigger": 3, "actions": [{"type": "BACK"}]})", "none", {}},
      {with(R"({"type": "AFTER_TIMEOUT", "timeout": 100000})"),
       R"({"actions":[{"type":"back"}],"duration_ms":300,"easing":"easeOut","transition":{"type":"instant"},"trigger":{"ms":60000,"type":"afterDelay"}})",
       {}},
      {with(R"({"type": "MOUSE_ENTER", "timeout": 400})"),
       R"({"actions":[{"type":"back"}],"delay_ms":400,"duration_ms":300,"easing":"easeOut","transition":{"type":"instant"},"trigger":{"type":"mouseEnter"}})",
       {}},
      {with(R"({"type": "ON_CLICK", "delay": 250})"),
       R"({"actions":[{"type":"back"}],"duration_ms":300,"easing":"easeOut","transition":{"type":"instant"},"trigger":{"type":"onClick"}})",
       {}},
      {with(R"({"type": "ON_KEY_DOWN", "keyCodes": [17, 16, 65]})"),
       R"({"actions":[{"type":"back"}],"duration_ms":300,"easing":"easeOut","transition":{"type":"instant"},"trigger":{"key":"Ctrl+Shift+A","type":"keyPress"}})",
       {}},
      {with(R"({"type": "ON_KEY_UP", "keyCodes": [65, 17]})"),
       R"({"actions":[{"type":"back"}],"duration_ms":300,"easing":"easeOut","transition":{"type":"instant"},"trigger":{"key":"Ctrl+A","type":"keyPress"}})",
       {"key up triggers import as key presses"}},
      {with(R"({"type": "ON_KEY_DOWN", "keyCodes": [16]})"),
       "none",
       {"key triggers without a supported key were skipped"}},
      {with(R"({"type": "ON_KEY_DOWN", "device": "XBOX_ONE", "keyCodes": [3]})"),
       R"({"actions":[{"type":"back"}],"duration_ms":300,"easing":"easeOut","transition":{"type":"instant"},"trigger":{"key":"Gamepad Y","type":"keyPress"}})",
       {}},
      {with(R"({"type": "ON_KEY_DOWN", "device": "XBOX_ONE", "keyCodes": [2.5]})"),
       "none",
       {"gamepad triggers without exactly one known controller button were skipped"}},
      {with(R"({"type": "ON_MEDIA_END"})"), "none", {"video triggers are not supported and were skipped"}},
      {with(R"({"type": "ON_WINK"})"), "none", {"prototype triggers of unknown types were skipped"}},
      {with(R"({"type": "ON_CLICK"})", R"("actions": [{"type": "JUMP"}])"),
       "none",
       {"prototype actions of unknown types were skipped",
        "prototype interactions without supported actions were skipped"}},
      // The first navigation that was kept gives the transition.
      {with(R"({"type": "ON_CLICK"})",
            fmt::format(
                R"("actions": [{{"type": "NODE", "destinationId": "Z", "transition": {{"type": "PUSH"}}}},
                                       {}{{"type": "SLIDE_IN", "easing": {{"type": "EASE_IN"}}}}}},
                                       {}{{"type": "DISSOLVE", "duration": 100}}}}])",
                navigate, navigate)),

       R"({"actions":[{"dest":5,"type":"navigate"},{"dest":5,"type":"navigate"}],"duration_ms":300,"easing":"easeIn","transition":{"direction":"left","type":"slideIn"},"trigger":{"type":"onClick"}})",
       {"prototype actions without a destination in the file were skipped"}},
      {with(R"({"type": "ON_HOVER"})",
            fmt::format(R"("actions": [{}{{"type": "WARP", "duration": 70000, "direction": "TOP"}}}}])",
                        navigate)),

       R"({"actions":[{"dest":5,"type":"navigate"}],"duration_ms":60000,"easing":"easeOut","transition":{"type":"instant"},"trigger":{"type":"onHover"}})",
       {"prototype transitions of unknown types play instantly"}},
  };
  for (const Case& c : cases) {
    PrototypeState s;
    const Value value = parse(c.interaction);
    const auto got = rest_interaction(s.state, value);
    // Dropped interactions become the text "none", so both outcomes fit one comparison.
    const std::string text = got ? json_of(*got) : "none";
    EXPECT_EQ(text, c.want) << c.interaction;
    EXPECT_EQ(s.state.warnings.texts(), c.warnings) << c.interaction;
  }
}

// Runs full imports, so it also covers the queueing of layers and starting points that the other
// tests skip.
TEST(RestPrototypeLinks, SingleLinksInteractionsAndFlows) {
  struct Case {
    std::string keys;
    std::string want;
  };
  // "#T" stands for the id of layer "T", which is known only after the import. The duration of 0.7
  // loses its fraction and so behaves like none, as does the text "slow".
  const Case cases[] = {
      {R"("interactions": [], "transitionNodeID": "T")",
       R"([{"actions":[{"dest":#T,"type":"navigate"}],"duration_ms":300,"easing":"easeOut",)"
       R"("transition":{"type":"instant"},"trigger":{"type":"onClick"}}])"},
      {R"("transitionNodeID": "T", "transitionDuration": 450, "transitionEasing": "EASE_IN")",
       R"([{"actions":[{"dest":#T,"type":"navigate"}],"duration_ms":450,"easing":"easeIn",)"
       R"("transition":{"type":"dissolve"},"trigger":{"type":"onClick"}}])"},
      {R"("transitionNodeID": "T", "transitionDuration": 90000)",
       R"([{"actions":[{"dest":#T,"type":"navigate"}],"duration_ms":60000,"easing":"easeOut",)"
       R"("transition":{"type":"dissolve"},"trigger":{"type":"onClick"}}])"},
      {R"("transitionNodeID": "T", "transitionDuration": 0.7)",
       R"([{"actions":[{"dest":#T,"type":"navigate"}],"duration_ms":300,"easing":"easeOut",)"
       R"("transition":{"type":"instant"},"trigger":{"type":"onClick"}}])"},
      {R"("transitionNodeID": "T", "transitionDuration": "slow")",
       R"([{"actions":[{"dest":#T,"type":"navigate"}],"duration_ms":300,"easing":"easeOut",)"
       R"("transition":{"type":"instant"},"trigger":{"type":"onClick"}}])"},
      {R"("transitionNodeID": "nowhere")", "[]"},
      // Interactions that give nothing leave none, with no fallback to the link.
      {R"("interactions": [{"trigger": {"type": "ON_WINK"}}], "transitionNodeID": "T")", "[]"},
  };
  for (const Case& c : cases) {
    // "L" carries the keys of the row and "T" is what its link points to.
    const RestImport imported =
        import_design(rest_design_file(rest_layer("T", "FRAME") + ", " + rest_layer("L", "FRAME", c.keys)));
    const doc::Node* node = layer_named(imported.document, "L");
    // Ends the test here on a missing layer, because the node is dereferenced below.
    ASSERT_NE(node, nullptr);
    std::string want = c.want;
    // Rows that expect an empty list have no placeholder and stay as they are.
    if (const auto at = want.find("#T"); at != std::string::npos)
      want.replace(at, 2, std::to_string(layer_named(imported.document, "T")->id));
    EXPECT_EQ(json_of(node->rare().interactions), want) << c.keys;
  }

  // A flow whose start lies on another page than the page that lists it is dropped.
  const RestImport flows = import_design(R"({"document": {"type": "DOCUMENT", "children": [
      {"type": "CANVAS", "name": "One", "flowStartingPoints": [{"nodeId": "B", "name": "Elsewhere"}, {"nodeId": "A", "name": "Here"}],
       "children": [{"id": "A", "type": "FRAME", "name": "A", "absoluteBoundingBox": {"x": 0, "y": 0, "width": 1, "height": 1}}]},
      {"type": "CANVAS", "name": "Two", "prototypeStartNodeID": "B",
       "children": [{"id": "B", "type": "FRAME", "name": "B", "absoluteBoundingBox": {"x": 0, "y": 0, "width": 1, "height": 1}}]}]}})");
  // Takes a page by its position in the document and gives its flow names in stored order.
  const auto flow_names = [&](std::size_t page) {
    std::vector<std::string> out;
    for (const doc::Flow& f :
         flows.document.node(flows.document.pages[page])->as<doc::NodeKind::Page>()->flows)
      out.push_back(f.name);
    return out;
  };
  // "Elsewhere" starts at "B", which lies on the second page, so only "Here" is left.
  EXPECT_EQ(flow_names(0), (std::vector<std::string>{"Here"}));
  // This page gives only a start node and no name, and its flow comes out as "Flow 1".
  EXPECT_EQ(flow_names(1), (std::vector<std::string>{"Flow 1"}));
}

}  // namespace
}  // namespace sketvane::format
