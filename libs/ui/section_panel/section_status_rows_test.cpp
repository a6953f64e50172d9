// The design panel's status block as a designer meets it: which selections
// show it and with which rows, the marked colour swatch, the status label,
// the change note and the commands every control sends.

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/dev_mode/dev_mode_test_support.hpp"
#include "ui/section_panel/section_status_rows.hpp"

namespace sketvane::ui::section_panel {
namespace {

using dev_mode::testing::InspectFixture;
using doc::NodeId;

// Draws the status block on its own over the inspect fixture, so a test reads its nodes and the
// commands its controls send. Changes made through set go by exec instead of a control, and the
// exact logs expected below hold only the control's own commands.
struct StatusRows : InspectFixture {
  // The lambda reads the selection as it runs, so select first and call this again after a change,
  // before looking at nodes.
  void show_rows() {
    show([this] {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
      section_status_row(*app, app->engine.active_tab()->selection);
      ImGui::PopStyleVar();
    });
  }
  // Only x varies; every section starts at y 0 and measures 200 by 200, so sections 300 apart do
  // not overlap. The extra text is spliced into the JSON and has to bring its own leading comma,
  // as in ",\"parent\":3".
  NodeId section(double x, std::string_view name, std::string_view extra = "") {
    return make("section", x, 0, 200, 200, name, extra);
  }
  // Ids 3 and 7 give "3,7", with no space: the expected arguments are compared as whole strings,
  // so a space would fail them.
  static std::string ids_text(std::initializer_list<NodeId> ids) {
    std::string out;
    for (NodeId id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
  }
  // The props are pasted in unchecked and must be a complete JSON object, braces included.
  void set(std::initializer_list<NodeId> ids, std::string_view props) {
    exec("node.set", "{\"ids\":[" + ids_text(ids) + "],\"props\":" + std::string(props) + "}");
  }
  // Marks the layer ready for dev and changes a layer inside it (which
  // selects that layer).
  void mark_changed(NodeId layer) {
    set({layer}, R"({"devStatus":"readyForDev"})");
    // The parent is what ties the later rename to the outer layer, whose flag is checked below.
    const NodeId inner = make("rectangle", 10, 10, 20, 20, "Dot", ",\"parent\":" + std::to_string(layer));
    set({inner}, R"({"name":"Dot 2"})");
    // A failed assertion here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(document().node(layer)->rare().dev_changed);
  }
  // What the block shows: its captions and controls by label, top to bottom.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes()) out.push_back(n.label);
    return out;
  }
  // Exact match on the whole label, so "Status" is not found in "No status".
  static bool contains(const std::vector<std::string>& all, std::string_view label) {
    return std::find(all.begin(), all.end(), label) != all.end();
  }
};

TEST_F(StatusRows, TheBlockIsAllOrNothing) {
  const NodeId a = section(0, "A");
  const NodeId b = section(300, "B");
  const NodeId top = make("frame", 600, 0, 100, 100, "Top");
  const NodeId nested = make("frame", 10, 10, 20, 20, "Nested", ",\"parent\":" + std::to_string(top));
  const NodeId in_section = make("frame", 10, 10, 40, 40, "Inside", ",\"parent\":" + std::to_string(a));
  const NodeId rect = make("rectangle", 900, 0, 10, 10, "Rect");
  const NodeId component = exec_id("component.create", "{\"ids\":[" + std::to_string(rect) + "]}");
  const NodeId instance = exec_id("instance.create", "{\"component\":" + std::to_string(component) + ",\"x\":1200}");
  const NodeId g1 = make("rectangle", 1400, 0, 10, 10, "G1");
  const NodeId group = exec_id("object.group", "{\"ids\":[" + std::to_string(g1) + "]}");
  struct Case {
    const char* what;
    std::vector<NodeId> ids;
    // The first flag covers the rows any layer with a handoff status gets, the second those that
    // need a selection of sections only: hiding contents and the swatches, for which "Blue" stands
    // in.
    bool rows, section_rows;
  };
  const Case cases[] = {
      {"two sections", {a, b}, true, true},
      {"a section and a top-level frame", {a, top}, true, false},
      {"a frame in a section", {in_section}, true, false},
      {"a top-level component", {component}, true, false},
      {"a frame inside a frame", {nested}, false, false},
      {"a section with a frame inside a frame", {a, nested}, false, false},
      {"an instance", {instance}, false, false},
      {"a group", {group}, false, false},
      {"a section and a missing id", {a, 99999}, false, false},
  };
  for (const Case& c : cases) {
    // Set directly: the selection command refuses a missing id, a
    // collaborator's delete does not.
    app->engine.active_tab()->selection = c.ids;
    show_rows();
    const std::vector<std::string> labels = shown();
    EXPECT_EQ(contains(labels, "Status"), c.rows) << c.what;
    EXPECT_EQ(contains(labels, "Resize to fit"), c.rows) << c.what;
    EXPECT_EQ(contains(labels, "Hide contents"), c.section_rows) << c.what;
    EXPECT_EQ(contains(labels, "Blue"), c.section_rows) << c.what;
    // An empty list rules out a half-drawn block: one layer that fails the test, like the nested
    // frame next to section A, takes every row away, not just the colour rows.
    if (!c.rows) { EXPECT_TRUE(labels.empty()) << c.what; }
  }
}

// Needs no fixture, since the swatch test works on plain values. The digits carry no "#", the
// preset does, and letter case must not matter. Mixed and absent colours have no digits and so
// mark nothing.
TEST(SectionColor, TheCommonSolidFirstFillMarksItsSwatch) {
  using C = CommonSectionColor;
  struct Case {
    const char* what;
    C common;
    std::string_view preset;
    bool marked;
  };
  const Case cases[] = {
      {"same digits", C{false, "DCEBFF"}, "#DCEBFF", true},
      {"lower-case digits", C{false, "dcebff"}, "#DCEBFF", true},
      {"several leading #", C{false, "DCEBFF"}, "##DCEBFF", true},
      {"another colour", C{false, "DCEBFE"}, "#DCEBFF", false},
      {"mixed", C{true, std::nullopt}, "#DCEBFF", false},
      {"no solid first fill", C{false, std::nullopt}, "#DCEBFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(swatch_marked(c.common, c.preset), c.marked) << c.what;
}

TEST_F(StatusRows, SwatchesFollowTheFirstFillAndSetTheFill) {
  const NodeId a = section(0, "A");
  const NodeId b = section(300, "B");
  const NodeId c = section(600, "C");
  set({a}, R"({"fills":[{"type":"solid","color":"#dcebff","opacity":0.3}]})");
  set({b}, R"({"fills":["#DCEBFF80"]})");
  set({c}, R"({"fills":[{"type":"gradient","kind":"linear","from":[0,0],"to":[1,1],"width":[0,1],"stops":[{"position":0,"color":[1,0,0,1]},{"position":1,"color":[0,0,1,1]}]},"#DCEBFF"]})");
  // Section a has lower-case digits and an opacity of 0.3, section b an alpha of 80 in its string.
  // Both must come down to "DCEBFF", in upper case, and so count as the same colour.
  EXPECT_EQ(common_section_color(document(), std::vector<NodeId>{a, b}), (CommonSectionColor{false, "DCEBFF"}));
  // The solid colour is second in the list behind a gradient. Only the first fill counts, so the
  // answer is no colour rather than "DCEBFF".
  EXPECT_EQ(common_section_color(document(), std::vector<NodeId>{c}), (CommonSectionColor{false, std::nullopt}));
  // A layer with a colour and one without differ, which makes the result mixed and not the colour
  // of the first.
  EXPECT_TRUE(common_section_color(document(), std::vector<NodeId>{a, c}).mixed);
  EXPECT_TRUE(common_section_color(document(), std::vector<NodeId>{99999}).mixed);
  // An id without a layer is passed over as long as another one is found; alone, as in the line
  // before, it gives mixed.
  EXPECT_EQ(common_section_color(document(), std::vector<NodeId>{99999, a}), (CommonSectionColor{false, "DCEBFF"}));

  select({a, b});
  show_rows();
  std::vector<A11yNode> all = nodes();
  const A11yNode* blue = find(all, A11yRole::Button, "Blue");
  ASSERT_TRUE(blue);
  EXPECT_EQ(blue->selected, true);
  EXPECT_EQ(find(all, A11yRole::Button, "Gray")->selected, false);
  select({a, c});
  show_rows();
  all = nodes();
  EXPECT_EQ(find(all, A11yRole::Button, "Blue")->selected, false);

  select({c});
  show_rows();
  // The choice replaces the whole fill list: both the gradient and the solid below it give way to
  // the single preset colour. Comparing the full log also shows that one click sends one command.
  ASSERT_TRUE(click("Green"));
  EXPECT_EQ(sent(), (std::vector<std::pair<std::string, std::string>>{
                        {"node.set", "{\"ids\":[" + ids_text({c}) + "],\"props\":{\"fills\":[\"#DDF5E3\"]}}"}}));
}

TEST_F(StatusRows, TheStatusLabelAndItsChoices) {
  const NodeId a = section(0, "A");
  const NodeId b = section(300, "B");
  const NodeId done = section(600, "Done");
  set({done}, R"({"devStatus":"completed"})");
  struct Case {
    const char* what;
    std::vector<NodeId> ids;
    std::string_view label;
  };
  // Having nothing to read, through a missing id or an empty list, gives "Mixed" and not "No
  // status".
  const std::vector<Case> before = {{"no status", {a}, "No status"}, {"completed", {done}, "Completed"},
                                    {"none and completed", {a, done}, "Mixed"}, {"no layer", {99999}, "Mixed"},
                                    {"no ids", {}, "Mixed"}};
  for (const Case& c : before) EXPECT_EQ(dev_status_label_of(document(), c.ids), c.label) << c.what;
  set({a, b}, R"({"devStatus":"readyForDev"})");
  EXPECT_EQ(dev_status_label_of(document(), std::vector<NodeId>{a, b}), "Ready for dev");
  // Only a gets a change; b stays ready for dev, so the two labels differ from here on.
  mark_changed(a);
  EXPECT_EQ(dev_status_label_of(document(), std::vector<NodeId>{a}), "Changed");
  EXPECT_EQ(dev_status_label_of(document(), std::vector<NodeId>{a, b}), "Mixed");

  // One changed layer is enough for the resolve row.
  select({a, b});
  // The selection had to be set again just before this, because the helper left the inner dot
  // selected.
  show_rows();
  EXPECT_EQ(value_of(A11yRole::ComboBox, "Status"), "Mixed");
  EXPECT_TRUE(has(A11yRole::Button, "Resolve"));
  // The list offers the three statuses; "Changed" and "Mixed" are only labels.
  ASSERT_TRUE(click("Status"));
  EXPECT_EQ(labels(A11yRole::MenuItem), (std::vector<std::string>{"No status", "Ready for dev", "Completed"}));
  ASSERT_TRUE(click("Completed"));
  // The status goes to both selected ids, though only one of them had changed.
  EXPECT_EQ(sent(), (std::vector<std::pair<std::string, std::string>>{
                        {"node.set", "{\"ids\":[" + ids_text({a, b}) + "],\"props\":{\"devStatus\":\"completed\"}}"}}));
  EXPECT_TRUE(labels(A11yRole::MenuItem).empty()) << "the list closed";
}

TEST_F(StatusRows, ResolvingSendsTheTrimmedReasonOrNone) {
  const NodeId a = section(0, "A");
  mark_changed(a);
  select({a});
  show_rows();
  struct Case {
    const char* what;
    std::string_view typed;
    std::string args;
  };
  // A reason of nothing but spaces leaves the member out altogether rather than sending an empty
  // string.
  const Case cases[] = {
      {"only spaces", "   ", "{\"ids\":[" + ids_text({a}) + "]}"},
      {"spaces around", "  Moved the logo ", "{\"ids\":[" + ids_text({a}) + "],\"reason\":\"Moved the logo\"}"},
  };
  for (const Case& c : cases) {
    // Clears the log so that the last entry checked below can only come from this case.
    forget_sent();
    type_into("Why it changed", c.typed);
    const auto log = sent();
    ASSERT_FALSE(log.empty()) << c.what;
    EXPECT_EQ(log.back(), (std::pair<std::string, std::string>{"dev.resolveChange", c.args})) << c.what;
    // The first resolve succeeded; change the section again for the next.
    mark_changed(a);
    // Back to the section: marking the change has selected the dot, for which the block would not
    // show.
    select({a});
    show_rows();
  }
  // Read after one more change has been made, so the note must outlast that change as well as have
  // been stored without its outer spaces.
  EXPECT_EQ(document().node(a)->rare().dev_note, "Moved the logo");
}

TEST_F(StatusRows, TheLastChangeNoteShowsOnlyWhenEveryNoteIsTheSame) {
  const NodeId a = section(0, "A");
  const NodeId b = section(300, "B");
  // Written straight into the nodes, with no command, so the two notes can differ by exactly one
  // trailing space.
  edit().get_node_mut(a)->rare_mut().dev_note = "Logo moved";
  edit().get_node_mut(b)->rare_mut().dev_note = "Logo moved ";
  EXPECT_EQ(common_change_note(document(), std::vector<NodeId>{a, b}), std::nullopt);
  // The missing id has no note to disagree with, so the other layer's note still counts as common.
  EXPECT_EQ(common_change_note(document(), std::vector<NodeId>{99999, a}), "Logo moved");
  EXPECT_EQ(common_change_note(document(), std::vector<NodeId>{}), std::nullopt);
  select({a, b});
  show_rows();
  EXPECT_FALSE(has(A11yRole::Status, "Last change: Logo moved"));
  edit().get_node_mut(b)->rare_mut().dev_note = "Logo moved";
  // The document was changed behind the panel's back, so the block is drawn again before it is
  // read.
  show_rows();
  bool found = false;
  // Goes by the label alone, whatever role the node has.
  for (const A11yNode& n : nodes()) found = found || n.label == "Last change: Logo moved";
  EXPECT_TRUE(found);
}

TEST_F(StatusRows, HideContentsAndResizeSendTheirCommands) {
  const NodeId a = section(0, "A");
  const NodeId b = section(300, "B");
  select({a, b});
  show_rows();
  ASSERT_TRUE(click("Hide contents"));
  // New sections show their contents, so the first click asks for hidden true. One command covers
  // both sections.
  EXPECT_EQ(sent(), (std::vector<std::pair<std::string, std::string>>{
                        {"section.toggleContents", "{\"hidden\":true,\"ids\":[" + ids_text({a, b}) + "]}"}}));
  ASSERT_TRUE(document().node(a)->as<doc::kinds::Section>()->contents_hidden);
  // Drawn again so the control reads the new state; its label stays "Hide contents", but the next
  // click sends hidden false.
  show_rows();
  ASSERT_TRUE(click("Hide contents"));
  EXPECT_EQ(sent().back(), (std::pair<std::string, std::string>{
                               "section.toggleContents", "{\"hidden\":false,\"ids\":[" + ids_text({a, b}) + "]}"}));
  show_rows();
  ASSERT_TRUE(click("Resize to fit"));
  EXPECT_EQ(sent().back(),
            (std::pair<std::string, std::string>{"object.resizeToFit", "{\"ids\":[" + ids_text({a, b}) + "]}"}));
}

}  // namespace
}  // namespace sketvane::ui::section_panel
