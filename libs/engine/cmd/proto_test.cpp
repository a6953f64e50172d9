// The prototype commands through the dispatcher, and the readers and rules
// they share.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/variables/expr_json.hpp"
#include "doc/variables/variable_default.hpp"
#include "engine/cmd/proto_p.hpp"
#include "engine/cmd/proto_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/undo.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using doc::Action;
using doc::Expr;
using json::Array;
using json::Object;
using json::Value;

// A text that doesn't parse is reported as a failure of the running test, and the test goes on
// with a default `Value`. `ASSERT_TRUE` can't be used here, because it returns without a value and
// this function must return one.
Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : Value();
}

// Any success folds to "ok" and drops the returned value, so one `EXPECT_EQ` can check both
// outcomes and prints the error text when a command fails unexpectedly.
std::string error_of(const CommandResult& r) { return r ? std::string("ok") : r.error().to_string(); }

// The reference points into the document the active tab holds at the time of the call, so take it
// after the last command that edits. The tab and the node must exist: neither is checked before it
// is dereferenced.
const std::vector<doc::Interaction>& interactions_of(const Engine& e, NodeId id) {
  return e.active_tab()->document->node(id)->rare().interactions;
}

// Each case gets an engine of its own, so no case sees the edits of an earlier one. The
// `ASSERT_FALSE` is there because a case file that loads as an empty list would otherwise pass
// without checking anything.
TEST(ProtoInteractionCommands, Table) {
  const auto cases = testing::load_command_cases("engine/proto_interactions.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::proto_engine());
}

// The same loop as for interactions, over the rows for single actions. Expected ids and indexes in
// the rows are those of the fixture document, so a change to the fixture has to be carried into
// the case files too.
TEST(ProtoActionCommands, Table) {
  const auto cases = testing::load_command_cases("engine/proto_actions.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::proto_engine());
}

// The flow rows also start from a fresh fixture document, which has no flows; a row that needs one
// has to create it itself.
TEST(ProtoFlowCommands, Table) {
  const auto cases = testing::load_command_cases("engine/proto_flows.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::proto_engine());
}

// The presentation commands queue exactly one request on success and none
// on failure, and never touch the document or the undo list.
TEST(ProtoPresentCommands, QueueOneRequestAndChangeNoDocument) {
  // One row is one command on a fresh engine. `answer` and `request` are compared as exact text,
  // so key order and spacing in the JSON count.
  struct Case {
    std::string_view command;
    std::string_view args;
    std::string_view setup;  // a command run first ("" for none) with `setup_args`
    std::string_view setup_args;
    std::string_view answer;   // the result, or the error text
    std::string_view request;  // "name json", or "" for none
  };
  // Expected starts follow from the fixture tree: 4 is a rectangle inside frame 2, so the answer
  // is 2, and "0:7" reads as node 7, whose frame is 3. Node 1 is the page and 99 doesn't exist,
  // and both get the same error. In the option rows a null `scale` is left out of the request,
  // while one value of the wrong type refuses the whole call, even next to a valid `inspect`.
  const Case cases[] = {
      {"proto.present", R"({"start": 4})", "", "", R"({"start":2})", R"(present {"start":2})"},
      {"proto.preview", R"({"start": "0:7"})", "", "", R"({"start":3})", R"(preview {"start":3})"},
      {"proto.present", R"({"start": 1})", "", "",
       "invalid parameters for `proto.present`: `start` isn't a frame or inside one", ""},
      {"proto.present", R"({"start": 99})", "", "",
       "invalid parameters for `proto.present`: `start` isn't a frame or inside one", ""},
      // A start of another form counts as absent: the selection decides.
      {"proto.present", R"({"start": null})", "select.set", R"({"ids": [7]})", R"({"start":3})",
       R"(present {"start":3})"},
      {"proto.present", R"({"start": -1})", "select.set", R"({"ids": [7]})", R"({"start":3})",
       R"(present {"start":3})"},
      // Then the first flow, then the first frame.
      {"proto.present", "{}", "proto.flow.add", R"({"start": 3})", R"({"start":3})",
       R"(present {"start":3})"},
      {"proto.preview", "{}", "", "", R"({"start":2})", R"(preview {"start":2})"},
      {"proto.closePreview", "{}", "", "", R"({"ok":true})", "preview.close {}"},
      {"proto.presentOptions", R"({"scale": null, "inspect": true})", "", "", R"({"ok":true})",
       R"(present.options {"inspect":true})"},
      {"proto.presentOptions", R"({"scale": "fitWidth", "deviceFrame": false, "hotspotHints": true})", "", "",
       R"({"ok":true})", R"(present.options {"deviceFrame":false,"hotspotHints":true,"scale":"fitWidth"})"},
      {"proto.presentOptions", R"({"scale": "Fit"})", "", "",
       "invalid parameters for `proto.presentOptions`: scale: fit|fitWidth|fill|actual", ""},
      {"proto.presentOptions", R"({"deviceFrame": "yes"})", "", "",
       "invalid parameters for `proto.presentOptions`: deviceFrame: true|false", ""},
      {"proto.presentOptions", R"({"inspect": true, "hotspotHints": 1})", "", "",
       "invalid parameters for `proto.presentOptions`: hotspotHints: true|false", ""},
      {"proto.presentOptions", "{}", "", "",
       "invalid parameters for `proto.presentOptions`: nothing to set: scale, deviceFrame, hotspotHints or "
       "inspect",
       ""},
  };
  // The setup command must succeed, or the row would test the wrong starting state; for example,
  // without the selection of node 7 the `null` start would fall through to frame 2 instead of 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::string(c.args));
    Engine e = testing::proto_engine();
    if (!c.setup.empty()) {
      ASSERT_EQ(error_of(execute_command(e, c.setup, parse(c.setup_args))), "ok");
    }
    // Anything the setup queued is dropped here, so that the count below covers the tested command
    // alone.
    e.ui_requests.clear();
    // Both snapshots are taken after the setup, since a setup such as `proto.flow.add` edits the
    // document itself. Taken earlier, they would blame that edit on the presentation command.
    const DocHandle before = e.active_tab()->document;
    const std::size_t undo = e.active_tab()->undo.size();
    const CommandResult r = execute_command(e, c.command, parse(c.args));
    // A success is compared by its JSON and a failure by its message, which is why the table needs
    // just one column for both.
    EXPECT_EQ(r ? json::to_string(*r) : r.error().to_string(), c.answer);
    EXPECT_TRUE(e.active_tab()->document.same_record(before)) << "the document handle is kept";
    EXPECT_EQ(e.active_tab()->undo.size(), undo);
    if (c.request.empty()) {
      EXPECT_TRUE(e.ui_requests.empty());
    } else {
      // This has to be an `ASSERT`: the next line indexes the first request, which must not happen
      // on an empty list.
      ASSERT_EQ(e.ui_requests.size(), 1u);
      EXPECT_EQ(e.ui_requests[0].name + " " + json::to_string(e.ui_requests[0].arguments), c.request);
    }
  }
}

// Covers two different refusals: an engine with no document at all, and an open document that
// holds no frame, where selection, flows and first frame all give nothing.
TEST(ProtoPresentCommands, NeedAFrameOrADocument) {
  Engine none;
  EXPECT_EQ(error_of(execute_command(none, "proto.present", parse("{}"))), "no open document");
  EXPECT_EQ(error_of(execute_command(none, "proto.closePreview", parse("{}"))), "ok") << "needs no document";
  // Two commands ran but one request is queued: the refused `proto.present` added none, and
  // `proto.closePreview` added its own.
  EXPECT_EQ(none.ui_requests.size(), 1u);
  doc::Document empty("Empty");
  Engine e = Engine::from_document(std::move(empty));
  EXPECT_EQ(error_of(execute_command(e, "proto.present", parse("{}"))),
            "invalid parameters for `proto.present`: no frame to present");
  EXPECT_TRUE(e.ui_requests.empty());
}

// One argument object serves all the commands, though it doesn't suit each of them:
// `proto.evaluate` would ask for `expression` or `expr` if a document were open. Getting "no open
// document" shows that this check comes before the arguments are judged.
TEST(ProtoCommands, NeedAnOpenDocument) {
  for (const char* id : {"proto.interaction.add", "proto.interaction.set", "proto.action.add", "proto.action.set",
                         "proto.conditional.addBlock", "proto.evaluate"}) {
    Engine e;
    EXPECT_EQ(error_of(execute_command(e, id, parse(R"({"id": 2, "index": 0, "path": [0]})"))), "no open document")
        << id;
  }
}

// ---- the readers

TEST(ProtoArgs, JsonDepthCountsFromTheArgumentObject) {
  // Walks the limit from both sides: 64 levels are accepted and 65 refused.
  const doc::Variables vars = testing::proto_variables();
  // `levels` arrays inside the argument object: the innermost is at that depth.
  const auto nested = [](std::size_t levels) {
    // The value starts as one empty array, so the loop begins at 1: `nested(1)` gives {"a": []}
    // and `nested(3)` gives {"a": [[[]]]}. Zero levels can't be built and would give the same as
    // one.
    Value v{Array{}};
    for (std::size_t i = 1; i < levels; ++i) {
      Array outer;
      outer.push_back(std::move(v));
      v = Value(std::move(outer));
    }
    Object args;
    args.insert("a", std::move(v));
    return Value(std::move(args));
  };
  EXPECT_TRUE(proto::expand_expression_args("t", vars, nested(64)).has_value());
  auto deep = proto::expand_expression_args("t", vars, nested(65));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().to_string(), "invalid parameters for `t`: actions are nested too deeply");
  // Far deeper input ends the walk at the same place.
  EXPECT_FALSE(proto::expand_expression_args("t", vars, nested(100000)).has_value());
}

// How `expression` is rewritten depends on the object that holds it. In a `setVariable` action the
// parsed form goes to `expr`, in a block it goes to `condition`, and there the expression must
// also be a boolean.
TEST(ProtoArgs, ExpressionTextsBecomeExpressionJson) {
  const doc::Variables vars = testing::proto_variables();
  auto set = proto::expand_expression_args(
      "t", vars, parse(R"({"action": {"expression": "count + 1", "type": "setVariable", "variable": "count"}})"));
  ASSERT_TRUE(set.has_value()) << set.error().to_string();
  const Value& action = *set->find("action");
  // The text key is gone after the rewrite, with `value` present as null and `expr` holding the
  // tree. Names inside the expression are already ids at this point, so `count + 1` becomes an Add
  // of "VariableID:1" and 1, while the `variable` key beside it keeps its name.
  EXPECT_EQ(action.find("expression"), nullptr);
  EXPECT_EQ(*action.find("variable"), Value("count")) << "the handlers resolve the name later";
  EXPECT_TRUE(action.find("value")->is_null());
  EXPECT_EQ(json::from_value<Expr>(*action.find("expr")).value(),
            Expr::op(doc::ExprOp::Add, {Expr::alias("VariableID:1"), Expr::number(1)}));

  // `count >= 3` compares and so gives a boolean, which a block accepts. The `actions` list next
  // to it has to survive the rewrite.
  auto block = proto::expand_expression_args("t", vars, parse(R"({"b": {"expression": "count >= 3", "actions": []}})"));
  ASSERT_TRUE(block.has_value());
  EXPECT_NE(block->find("b")->find("condition"), nullptr);
  EXPECT_NE(block->find("b")->find("actions"), nullptr);

  // `count + 1` parses without trouble but gives a number, so it is refused for its type, not its
  // syntax. An object without the action's `type` is enough to be treated as a block.
  auto number = proto::expand_expression_args("t", vars, parse(R"({"b": {"expression": "count + 1"}})"));
  ASSERT_FALSE(number.has_value());
  EXPECT_EQ(number.error().to_string(), "invalid parameters for `t`: A condition must be true or false, not a number");
  // A text that doesn't parse is named by the text, in an action as in a
  // block.
  const std::pair<std::string_view, std::string_view> unreadable[] = {
      {R"({"action": {"expression": "count + +", "type": "setVariable", "variable": "count"}})",
       "invalid parameters for `t`: `count + +`: Unexpected +"},
      {R"({"b": {"expression": "flag and", "actions": []}})",
       "invalid parameters for `t`: `flag and`: Something is missing at the end"},
  };
  for (const auto& [args, message] : unreadable) {
    auto got = proto::expand_expression_args("t", vars, parse(args));
    ASSERT_FALSE(got.has_value()) << args;
    EXPECT_EQ(got.error().to_string(), message) << args;
  }
  // A number under `expression` is no text: left alone here.
  auto left = proto::expand_expression_args("t", vars, parse(R"({"b": {"expression": 5}})"));
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(*left->find("b")->find("expression"), Value(5));
}

// `condition_from_json` answers in two layers: the outer one says whether the arguments could be
// read, the inner one whether they hold a condition at all. With neither key present the call
// succeeds and the inner layer is empty.
TEST(ProtoArgs, ConditionsFromTextOrJson) {
  Engine e = testing::proto_engine();
  const auto condition = [&](std::string_view args) { return proto::condition_from_json(e, "t", parse(args)); };
  auto none = condition("{}");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(*none);
  // A number under `expression` is read as its text here.
  auto number = condition(R"({"expression": 5})");
  ASSERT_FALSE(number.has_value());
  EXPECT_EQ(number.error().to_string(), "invalid parameters for `t`: A condition must be true or false, not a number");
  // The text wins over the JSON; JSON naming by name is stored by id.
  auto text = condition(R"({"expression": "flag", "condition": {"value": {"type": "number", "value": 1}}})");
  // Both layers are tested before the double dereference below; `&&` stops at the first if the
  // call failed.
  ASSERT_TRUE(text.has_value() && *text);
  EXPECT_EQ(**text, Expr::alias("VariableID:2"));
  auto by_name = condition(R"({"condition": {"value": {"type": "alias", "value": "flag"}}})");
  ASSERT_TRUE(by_name.has_value() && *by_name);
  EXPECT_EQ(**by_name, Expr::alias("VariableID:2"));
  auto bad = condition(R"({"expression": "flag and"})");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().to_string(), "invalid parameters for `t`: `flag and`: Something is missing at the end");
  // `accent` is a known variable and parses, so the refusal comes from its type, and the message
  // names that type.
  auto colour = condition(R"({"expression": "accent"})");
  ASSERT_FALSE(colour.has_value());
  EXPECT_EQ(colour.error().to_string(), "invalid parameters for `t`: A condition must be true or false, not a colour");
}

TEST(ProtoArgs, DefaultCondition) {
  // `count` stands first in the list, yet the default is built on `flag`: a boolean is preferred
  // to an earlier number. The comparison uses the variable's Light value, so the condition holds
  // at first, here `flag == true`.
  doc::Variables vars = testing::proto_variables();
  EXPECT_EQ(proto::default_condition(vars),
            Expr::op(doc::ExprOp::Equals, {Expr::alias("VariableID:2"), Expr::boolean(true)}));
  // With no boolean left, the condition compares `accent` with its own Light value, red. With no
  // variables at all it falls back to the literal true, so there is always something to store.
  vars.variables = {vars.variables[2]};  // only the colour accent
  EXPECT_EQ(proto::default_condition(vars),
            Expr::op(doc::ExprOp::Equals, {Expr::alias("VariableID:3"), Expr::color({1, 0, 0, 1})}));
  EXPECT_EQ(proto::default_condition(doc::Variables{}), Expr::boolean(true));
}

TEST(ProtoArgs, VariableValueOrDefault) {
  doc::Variables vars = testing::proto_variables();
  // A boolean without a value in the default mode, and a number holding text.
  vars.variables[1].values.clear();
  // The first entry is the one for Light, the default mode. `count` keeps its number type but now
  // holds text there, so the stored value can't be used as it is.
  vars.variables[0].values.begin()->second = {doc::VariableValue::String{"x"}};
  // The replacement follows the variable's declared type: true for the boolean with no values, 0
  // for the number that holds text. `label` was left alone and gives its Light value "Hi".
  EXPECT_EQ(doc::variable_value_or_default(vars, vars.variables[1]), doc::VariableValue{doc::VariableValue::Boolean{true}});
  EXPECT_EQ(doc::variable_value_or_default(vars, vars.variables[0]), doc::VariableValue{doc::VariableValue::Number{0}});
  EXPECT_EQ(doc::variable_value_or_default(vars, vars.variables[3]), doc::VariableValue{doc::VariableValue::String{"Hi"}});
}

TEST(ProtoArgs, RemapRewritesWhatItFinds) {
  doc::Variables vars = testing::proto_variables();
  // A variable named like another's id: the first entry whose id or name matches wins.
  vars.variables.edit()[3].name = "VariableID:1";
  // Entry 0 has the id "VariableID:1" and entry 3 now has it as its name. Both operands must end
  // as entry 0: the first by its id, the second by its name `count`. A search that preferred names
  // would give "VariableID:4" for the first.
  Expr e = Expr::op(doc::ExprOp::Add, {Expr::alias("VariableID:1"), Expr::alias("count")});
  proto::remap_expression_ids(vars, e);
  EXPECT_EQ(e, Expr::op(doc::ExprOp::Add, {Expr::alias("VariableID:1"), Expr::alias("VariableID:1")}));
  // The variable and the mode are resolved separately, so `accent` still becomes an id although
  // Theme has no mode called Dusk.
  Expr in_mode = Expr::in_mode("accent", "Dusk");
  proto::remap_expression_ids(vars, in_mode);
  EXPECT_EQ(in_mode, Expr::in_mode("VariableID:3", "Dusk")) << "an unknown mode stays as written";
  Expr dark = Expr::in_mode("accent", "Dark");
  proto::remap_expression_ids(vars, dark);
  EXPECT_EQ(dark, Expr::in_mode("VariableID:3", "VariableCollectionId:1/mode2"));
  // A reference to a collection is resolved by name as well. The string "Dark" on the other side
  // is plain text and not a mode reference.
  Expr mode = Expr::op(doc::ExprOp::Equals, {Expr::mode("Theme"), Expr::string("Dark")});
  proto::remap_expression_ids(vars, mode);
  EXPECT_EQ(std::get<Expr::Op>(mode.value).args[0], Expr::mode("VariableCollectionId:1"));
  // Operations past the depth bound are left as they are, however deep.
  Expr deep = Expr::alias("count");
  // Builds 200 nested negations around one name, well past the depth bound, so the name at the
  // bottom is out of reach for the rewrite.
  for (int i = 0; i < 200; ++i) deep = Expr::op(doc::ExprOp::Negate, {std::move(deep)});
  proto::remap_expression_ids(vars, deep);
  // Steps down through the same 200 operations by pointer to reach the innermost operand, which
  // must still read `count` and not "VariableID:1".
  const Expr* at = &deep;
  for (int i = 0; i < 200; ++i) at = &std::get<Expr::Op>(at->value).args[0];
  EXPECT_EQ(*at, Expr::alias("count"));
}

TEST(ProtoArgs, ActionReferencesAndOverlayOffsets) {
  const doc::Variables vars = testing::proto_variables();
  // The name appears twice, as the target and inside the expression, and both must become ids;
  // resolving just one would leave the action half tied to a name that can change.
  Action set{Action::SetVariable{"count", std::nullopt, Expr::alias("count")}};
  proto::resolve_action_references(vars, set);
  EXPECT_EQ(set, (Action{Action::SetVariable{"VariableID:1", std::nullopt, Expr::alias("VariableID:1")}}));
  Action missing{Action::SetVariable{"nobody", std::nullopt, std::nullopt}};
  proto::resolve_action_references(vars, missing);
  EXPECT_EQ(std::get<Action::SetVariable>(missing.value).variable, "nobody");
  Action mode{Action::SetVariableMode{"Theme", "Dark"}};
  proto::resolve_action_references(vars, mode);
  EXPECT_EQ(mode, (Action{Action::SetVariableMode{"VariableCollectionId:1", "VariableCollectionId:1/mode2"}}));
  // A mode is looked up within its collection. Theme does have a Dark, but as the collection
  // "Nope" isn't found, the mode name stays as written too.
  Action unknown{Action::SetVariableMode{"Nope", "Dark"}};
  proto::resolve_action_references(vars, unknown);
  EXPECT_EQ(unknown, (Action{Action::SetVariableMode{"Nope", "Dark"}}));

  const double inf = std::numeric_limits<double>::infinity();
  // `kept` is the offset expected after clamping. Each axis is limited to ±100000 by itself, so
  // (250000, -5) becomes (100000, -5). An infinite or NaN axis drops the whole offset, even when
  // the other is a plain 5, and a position other than Manual keeps none.
  const struct {
    doc::OverlayPosition position;
    std::optional<geom::Point> offset, kept;
  } cases[] = {
      {doc::OverlayPosition::Manual, geom::Point{250000, -5}, geom::Point{100000, -5}},
      {doc::OverlayPosition::Manual, geom::Point{-300000, 300000}, geom::Point{-100000, 100000}},
      {doc::OverlayPosition::Manual, geom::Point{inf, 5}, std::nullopt},
      {doc::OverlayPosition::Manual, geom::Point{std::nan(""), 5}, std::nullopt},
      {doc::OverlayPosition::Center, geom::Point{20, 30}, std::nullopt},
      {doc::OverlayPosition::BottomRight, geom::Point{20, 30}, std::nullopt},
  };
  for (const auto& c : cases) {
    Action a{Action::OpenOverlay{.dest = 3, .position = c.position, .offset = c.offset}};
    proto::clamp_overlay_offset(a);
    EXPECT_EQ(std::get<Action::OpenOverlay>(a.value).offset, c.kept);
  }
}

// Gaps in the numbering aren't filled: with "Flow 2" and "Flow 3" taken the answer is "Flow 4",
// although "Flow 1" is free. Names that aren't of the numbered form still matter, as "Flow 2 " and
// "Start" lead to "Flow 3".
TEST(ProtoArgs, DefaultFlowName) {
  const auto named = [](std::vector<std::string> names) {
    std::vector<doc::Flow> flows;
    for (auto& n : names) flows.push_back({.name = std::move(n)});
    return flows;
  };
  EXPECT_EQ(proto::default_flow_name({}), "Flow 1");
  EXPECT_EQ(proto::default_flow_name(named({"Flow 2", "Flow 3"})), "Flow 4");
  EXPECT_EQ(proto::default_flow_name(named({"Flow 1"})), "Flow 2");
  EXPECT_EQ(proto::default_flow_name(named({"Flow 3", "Flow 2", "x"})), "Flow 4");
  EXPECT_EQ(proto::default_flow_name(named({"Flow 2 ", "Start"})), "Flow 3");
}

// A path alternates action and block indexes and must end on an action, so its length is odd: [0]
// and [0, 1, 2] have the right shape, [0, 0] doesn't.
TEST(ProtoArgs, ActionPaths) {
  const auto read = [](std::string_view args) { return proto::arg_action_path("t", parse(args)); };
  const std::string shape = "invalid parameters for `t`: `path` must be [action] or [action, block, action, …]";
  const std::string list = "invalid parameters for `t`: `path` must be a list of indexes";
  const std::string whole = "invalid parameters for `t`: `path` holds whole numbers ≥ 0";
  // The loop brings the list to 33 entries, the longest path accepted: 16 steps of action and
  // block, then the final action. `p35` has to be made before `p33` gets its closing bracket, or
  // the two extra entries would land outside the list.
  std::string p33 = "[0";
  for (int i = 1; i < 33; ++i) p33 += ",0";
  const std::string p35 = p33 + ",0,0]";
  p33 += "]";
  const struct {
    std::string args;
    std::string error;  // empty: read
  } cases[] = {
      {R"({"path": []})", shape},         {R"({"path": [0, 0]})", shape},
      {R"({"path": )" + p35 + "}", shape}, {R"({"path": )" + p33 + "}", ""},
      {R"({"path": "0"})", list},         {R"({"path": {"a": 1}})", list},
      {R"({"path": [1.5]})", whole},      {R"({"path": [-1]})", whole},
      {R"({"path": [1000000]})", whole},  {R"({"path": [999999]})", ""},
      {R"({"path": ["2"]})", ""},         {R"({"path": [true]})", ""},
      {R"({"path": [1e300]})", whole},
  };
  // The rows also fix the upper bound of an index: 999999 is read and 1000000 is refused, with the
  // message that otherwise speaks of whole numbers. A numeric string is accepted, but a string in
  // place of the list is not.
  for (const auto& c : cases) {
    auto r = read(c.args);
    EXPECT_EQ(r ? std::string() : r.error().to_string(), c.error) << c.args;
  }
  EXPECT_EQ(read(R"({"path": ["2"]})").value(), proto::ActionPath{2});
  // A null path and an absent one both succeed with no path, which callers must tell apart from an
  // error.
  EXPECT_FALSE(read(R"({"path": null})").value());
  EXPECT_FALSE(read("{}").value());
}

// ---- behaviour that needs more than a table row

TEST(ProtoActionCommands, ListsAndBlocksAreBounded) {
  // One engine is used throughout, so the steps build on each other and their order matters.
  Engine e = testing::proto_engine();
  Array many;
  for (int i = 0; i < 200; ++i) many.push_back(parse(R"({"type": "back"})"));
  // Replaces Card's two actions by exactly 200, the largest list allowed, so that the next single
  // add is the one that goes over.
  ASSERT_TRUE(execute_command(e, "proto.interaction.set",
                              Value(Object{{"id", Value(5)}, {"index", Value(0)}, {"actions", Value(many)}})));
  EXPECT_EQ(error_of(execute_command(e, "proto.action.add",
                                     parse(R"({"id": 5, "index": 0, "path": [3], "action": {"type": "back"}})"))),
            "invalid parameters for `proto.action.add`: at most 200 actions in a list");

  // A conditional of 51 blocks is refused; one of 49 takes one more block, then no more.
  const auto conditional = [](int blocks) {
    Array list;
    for (int i = 0; i < blocks; ++i) list.push_back(parse(R"({"expression": "flag", "actions": []})"));
    return Value(Object{{"type", Value("conditional")}, {"blocks", Value(std::move(list))}});
  };
  EXPECT_EQ(error_of(execute_command(e, "proto.action.add",
                                     Value(Object{{"id", Value(4)}, {"index", Value(0)}, {"action", conditional(51)}}))),
            "invalid parameters for `proto.action.add`: at most 50 blocks");
  // Path [1] is the fixture's two-block conditional in Button's click. The refused add before this
  // left the list as it was, so the index still holds.
  ASSERT_EQ(error_of(execute_command(e, "proto.action.set",
                                     Value(Object{{"id", Value(4)},
                                                  {"index", Value(0)},
                                                  {"path", parse("[1]")},
                                                  {"action", conditional(49)}}))),
            "ok");
  EXPECT_EQ(error_of(execute_command(e, "proto.conditional.addBlock", parse(R"({"id": 4, "index": 0, "path": [1]})"))),
            "ok");
  // Reads the stored document instead of trusting the "ok": 49 blocks plus the added one make 50.
  EXPECT_EQ(std::get<Action::Conditional>(interactions_of(e, 4)[0].actions[1].value).blocks.size(), 50u);
  EXPECT_EQ(error_of(execute_command(e, "proto.conditional.addBlock", parse(R"({"id": 4, "index": 0, "path": [1]})"))),
            "invalid parameters for `proto.conditional.addBlock`: at most 50 blocks");
}

// A conditional placed deep in a tree must keep the tree writable: the
// document's JSON forms hold at most 31 conditional levels.
TEST(ProtoActionCommands, DeepTreesStayWritable) {
  Engine e = testing::proto_engine();
  // 16 conditionals, each the only action of the one block of the last; the
  // innermost block is empty.
  std::string tree = R"({"type": "conditional", "blocks": [{}]})";
  // The loop wraps the tree 15 times around the first conditional, which makes 16 levels.
  for (int i = 1; i < 16; ++i) tree = R"({"type": "conditional", "blocks": [{"actions": [)" + tree + "]}]}";
  ASSERT_EQ(error_of(execute_command(e, "proto.interaction.set",
                                     parse(R"({"id": 5, "index": 0, "actions": [)" + tree + "]}"))),
            "ok");
  // The innermost block's list, 16 conditionals down.
  std::string path = "[0";
  // Each level adds a block and an action index, so the path has 1 + 15 * 2 + 2 = 33 entries, just
  // what the path reader still accepts.
  for (int i = 1; i < 16; ++i) path += ", 0, 0";
  path += ", 0, 0]";
  const auto add = [&](const std::string& action) {
    return error_of(execute_command(
        e, "proto.action.add", parse(R"({"id": 5, "index": 0, "path": )" + path + R"(, "action": )" + action + "}")));
  };
  // The tree is fine by itself, as the command above stored it. Placed under 16 levels it would
  // reach 16 + 16 = 32, one more than 31, so the check has to count the levels above the insertion
  // point as well as those inside the new action.
  EXPECT_EQ(add(tree), "invalid parameters for `proto.action.add`: conditional actions nested more than 31 levels deep");
  // A plain action adds no conditional level, so the same spot still takes it.
  EXPECT_EQ(add(R"({"type": "back"})"), "ok");
  // Converting the stored interactions to JSON is the real proof that the tree stayed within the
  // writable depth.
  EXPECT_TRUE(json::to_value(interactions_of(e, 5)).has_value());
}

// A variable renamed after an action named it keeps the interaction working:
// what is stored is its id.
TEST(ProtoActionCommands, ReferencesSurviveARename) {
  // Both kinds of reference are covered: the target and expression of a `setVariable`, and the
  // condition of a block. They are added before the rename and read after it.
  Engine e = testing::proto_engine();
  ASSERT_EQ(error_of(execute_command(
                e, "proto.action.add",
                parse(R"({"id": 5, "index": 0, "action": {"type": "setVariable", "variable": "count", "expression": "count * 2"}})"))),
            "ok");
  ASSERT_EQ(error_of(execute_command(
                e, "proto.action.add",
                parse(R"({"id": 5, "index": 0, "action": {"type": "conditional", "blocks": [{"expression": "count > 1", "actions": []}]}})"))),
            "ok");
  ASSERT_EQ(error_of(execute_command(e, "variable.update", parse(R"({"variable": "count", "name": "total"})"))), "ok");
  // Card starts with two actions and an add without a path appends, so the new ones sit at 2 and
  // 3. The reference is taken after the rename, the last edit here; the evaluations that follow
  // leave the document alone.
  const auto& actions = interactions_of(e, 5)[0].actions;
  const auto& set = std::get<Action::SetVariable>(actions[2].value);
  EXPECT_EQ(set.variable, "VariableID:1");
  // Sends the stored expression back through the command as JSON. A failure is returned as its
  // message, so that the comparison shows why it failed.
  const auto evaluate = [&](const Expr& expr) {
    auto r = execute_command(e, "proto.evaluate", Value(Object{{"expr", json::to_value(expr).value()}}));
    return r ? *r : Value(r.error().to_string());
  };
  // The text is written from the id, so it shows the new name `total`, and the value is 2 * 2 = 4
  // with the Light value of `count`.
  EXPECT_EQ(evaluate(*set.expr),
            parse(R"({"text": "total * 2", "type": "number", "value": {"type": "number", "value": 4.0}})"));
  const auto& condition = std::get<Action::Conditional>(actions[3].value).blocks[0].condition;
  // A block may have no condition, as an else block does, so this is checked before the
  // dereference.
  ASSERT_TRUE(condition);
  EXPECT_EQ(evaluate(*condition),
            parse(R"({"text": "total > 1", "type": "boolean", "value": {"type": "boolean", "value": true}})"));
}

TEST(ProtoEvaluate, LeavesTheDocumentAsItIs) {
  Engine e = testing::proto_engine();
  const DocHandle before = e.active_tab()->document;
  // The `id` decides which mode applies. Without one `count` is 2 (Light), so `count + 1` is 3;
  // for frame 3, which is set to Dark, it is 5 + 1 = 6; node 7 takes Dark from that frame. An `id`
  // of true counts as absent, while 99 is a well-formed id with no layer and is an error. When
  // both forms are given the text wins over `expr`.
  const struct {
    const char* args;
    const char* answer;  // or the error
  } cases[] = {
      {R"({"expression": "count + 1"})", R"({"text": "count + 1", "type": "number", "value": {"type": "number", "value": 3.0}})"},
      {R"({"expression": "count + 1", "id": 3})", R"({"text": "count + 1", "type": "number", "value": {"type": "number", "value": 6.0}})"},
      {R"({"expression": "count", "id": "1:7"})", R"({"text": "count", "type": "number", "value": {"type": "number", "value": 5.0}})"},
      {R"({"expression": "count", "id": true})", R"({"text": "count", "type": "number", "value": {"type": "number", "value": 2.0}})"},
      {R"({"expression": "label", "expr": {"value": {"type": "number", "value": 1}}})", R"({"text": "label", "type": "string", "value": {"type": "string", "value": "Hi"}})"},
      {R"({"expr": {"value": {"type": "alias", "value": "flag"}}})", R"({"text": "flag", "type": "boolean", "value": {"type": "boolean", "value": true}})"},
      {R"({"expr": {"value": {"type": "alias", "value": "VariableID:2"}}})", R"({"text": "flag", "type": "boolean", "value": {"type": "boolean", "value": true}})"},
      {R"({"expression": "count", "id": 99})", "invalid parameters for `proto.evaluate`: no layer 99"},
      {R"({"expression": "count / 0"})", "invalid parameters for `proto.evaluate`: it gives no value here (a division by zero, or a number too large)"},
      {R"({"expression": "count +"})", "invalid parameters for `proto.evaluate`: `count +`: Something is missing at the end"},
      {R"({"id": 3})", "invalid parameters for `proto.evaluate`: `expression` (text) or `expr` (expression JSON) required"},
      {R"({"expr": 5})", "invalid parameters for `proto.evaluate`: `expr`: invalid type: integer `5`, expected string or map"},
  };
  // A success is compared as parsed JSON, so spacing in the table doesn't matter. If a row that
  // expects an error succeeds instead, `parse` fails on the message and reports it.
  for (const auto& c : cases) {
    auto r = execute_command(e, "proto.evaluate", parse(c.args));
    if (r) {
      EXPECT_EQ(*r, parse(c.answer)) << c.args << " gave " << json::to_string(*r);
    } else {
      EXPECT_EQ(r.error().to_string(), c.answer) << c.args;
    }
    // Checked after each row, failures included, so the row that replaced the document is named.
    EXPECT_TRUE(e.active_tab()->document.same_record(before)) << c.args;
  }
  // The engine was fresh, so one check after the loop is enough to show that no row recorded an
  // undo step.
  EXPECT_TRUE(e.active_tab()->undo.empty());
}

}  // namespace
}  // namespace sketvane::engine
