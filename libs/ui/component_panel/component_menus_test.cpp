/*
 * Drives the menus with simulated clicks and checks both the lines they show and the commands they
 * send. The fixture swaps the engine's registry for one whose handlers first note the command and
 * its arguments in sent() and then run the real handler, so tests can check the log as well as the
 * changed document. A test passes a menu body to open(), reads it through the accessibility nodes
 * with lines(), and presses an entry with click(). The log is shared by the whole process: SetUp
 * empties it, and tests empty it again between clicks.
 */
#include "ui/component_panel/component_menus.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui::component_panel {
namespace {

namespace json = base::json;
using doc::NodeId;
using doc::NodeType;

// The product's commands, those the menus send wrapped so that each run is
// noted (command and arguments) before the real handler judges it.
constexpr std::array<std::string_view, 10> kWatched{
    "component.restoreMain", "component.goToMain",     "component.pushChanges", "component.resetInstance",
    "component.detach",      "instance.swap",          "instance.setProperties", "component.editProperty",
    "instance.slotInsert",   "component.resetOverride"};
std::vector<std::pair<std::string, std::string>>& sent() {
  static std::vector<std::pair<std::string, std::string>> log;
  return log;
}
// Slot N belongs to kWatched[N]. watched<N> carries no data of its own and finds the handler to
// forward to by this index.
std::array<engine::CommandHandler, kWatched.size()>& originals() {
  static std::array<engine::CommandHandler, kWatched.size()> handlers{};
  return handlers;
}
template <std::size_t N>
engine::CommandResult watched(engine::Engine& e, const json::Value& args) {
  // Noted before the handler runs, so a command that the handler refuses is in the log as well.
  sent().emplace_back(std::string(kWatched[N]), json::to_string(args));
  return originals()[N](e, args);
}
template <std::size_t... N>
void watch_all(engine::CommandRegistry& r, std::index_sequence<N...>) {
  (([&] {
     // A copy, so the registry changes only with the add below. The lookup is dereferenced at
     // once, which means that each watched name must be registered.
     engine::CommandEntry entry = *r.find(kWatched[N]);
     // Saved before the handler is replaced; in the other order watched<N> would find itself here
     // and call itself without end.
     originals()[N] = entry.handler;
     entry.handler = watched<N>;
     r.add(entry);
   }()),
   ...);
}
const engine::CommandRegistry& watching_registry() {
  // Static because an engine holds just a pointer to it: the registry has to outlive each
  // fixture's app. Building it once also means that the handlers are wrapped a single time.
  static const engine::CommandRegistry r = [] {
    engine::CommandRegistry out = engine::build_command_registry();
    watch_all(out, std::make_index_sequence<kWatched.size()>{});
    return out;
  }();
  return r;
}

// A document of two pages with components, an instance of the first, and
// one menu body drawn in a popup that the test opens.
struct ComponentMenus : testing::AppFixture {
  std::unique_ptr<testing::KitFrames> kit;
  NodeId page_a = 1, page_b = 0;
  NodeId a1 = 0, a2 = 0, b1 = 0, set = 0, variant = 0, instance = 0;
  std::function<void()> body;
  bool open_request = false;

  void SetUp() override {
    AppFixture::SetUp();
    // Possible only after AppFixture::SetUp, which provides the app.
    app->engine.commands = &watching_registry();
    sent().clear();
    kit = std::make_unique<testing::KitFrames>();
    doc::Document& d = app->engine.active_tab()->document.make_mut();
    d.get_node_mut(page_a)->name = "A";
    page_b = *doc::add_page(d, "B");
    auto add = [&](NodeType type, NodeId parent, std::string_view name) {
      return *doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), name, 0, 0, 40, 40);
    };
    a1 = add(NodeType::Component, page_a, "A1");
    b1 = add(NodeType::Component, page_b, "B1");
    a2 = add(NodeType::Component, page_a, "A2");
    set = add(NodeType::ComponentSet, page_b, "Buttons");
    variant = add(NodeType::Component, set, "Size=Small");
    doc::NodeKind kind = doc::NodeKind::of_type(NodeType::Instance);
    // The instance gets its component before it is inserted, so it refers to A1 from the start;
    // SwapList later checks that this reference has moved to B1.
    std::get<doc::NodeKind::Instance>(kind.value).component = a1;
    instance = *doc::insert_new_node(d, page_a, std::move(kind), "A1", 100, 0, 40, 40);
  }
  void TearDown() override {
    kit.reset();
    AppFixture::TearDown();
  }
  const doc::Document& document() const { return *app->engine.active_tab()->document; }

  // One fixed id for opening, drawing and asking whether the popup is open. The three must agree,
  // and passing the id directly makes it independent of the window that is current at the time.
  static constexpr ImGuiID kPopup = 0x5eed;
  std::function<void()> draw() {
    return [this] {
      WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
      a11y_begin_frame(memory, false);
      if (open_request) ImGui::OpenPopupEx(kPopup);
      // The request holds for one frame. If it stayed set, the popup would reopen right after a
      // click closed it, and the checks that a menu closes would fail.
      open_request = false;
      ImGui::SetNextWindowPos({20, 20});
      if (ImGui::BeginPopupEx(kPopup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar)) {
        // Runs only while the popup is open, so a closed menu adds no lines.
        body();
        ImGui::EndPopup();
      }
    };
  }
  // The closure is kept and runs again in later frames, from nodes() and click(). Whatever it
  // captures by reference has to live until the next open() replaces it or no more frames are
  // drawn.
  void open(std::function<void()> menu) {
    body = std::move(menu);
    open_request = true;
    // Two frames, because ImGui measures a popup that sizes itself while it is still hidden and
    // shows it in the next one.
    kit->frames(2, draw());
  }
  bool is_open() { return ImGui::IsPopupOpen(kPopup, ImGuiPopupFlags_None); }
  std::vector<A11yNode> nodes() {
    // A new frame is drawn first, so the nodes show the state after the latest click, including a
    // popup that has closed since.
    kit->frame(draw());
    return a11y_nodes(widget_memory(ImGui::GetCurrentContext()));
  }
  // The menu's lines in order: entries as their labels, captions in [].
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes()) {
      if (n.role == A11yRole::Heading) out.push_back("[" + n.label + "]");
      if (n.role == A11yRole::MenuItem) out.push_back(n.label);
    }
    return out;
  }
  // Takes the first node whose label matches exactly, tick included, and presses the middle of its
  // bounds: x from 20 to 220 gives 120. A label that is not there fails the test instead of
  // passing silently.
  void click(std::string_view label) {
    for (const A11yNode& n : nodes()) {
      if (n.label != label) continue;
      kit->click((n.bounds.min_x + n.bounds.max_x) / 2, (n.bounds.min_y + n.bounds.max_y) / 2, draw());
      return;
    }
    ADD_FAILURE() << "no entry " << label;
  }
  std::string id_text(NodeId id) const { return std::to_string(id); }
};

// Which instance actions show for a missing main component and for an
// instance nested in another one, and what each sends.
TEST_F(ComponentMenus, InstanceActions) {
  using Lines = std::vector<std::string>;
  struct Case {
    bool missing, nested;
    Lines shown;
  } cases[] = {
      {false, false, {"Go to main component", "Push changes to main component", "Reset all changes", "Detach instance"}},
      {false, true, {"Go to main component", "Push changes to main component", "Reset all changes"}},
      {true, false, {"Restore main component", "Reset all changes", "Detach instance"}},
      {true, true, {"Reset all changes"}},
  };
  for (const Case& c : cases) {
    open([&] { component_menu(c.missing, *app, instance, c.nested); });
    // The two flags are printed on failure to tell the cases apart: "10" is a missing main
    // component on an instance that is not nested.
    EXPECT_EQ(lines(), c.shown) << c.missing << c.nested;
  }
  const std::string id = id_text(instance);
  const std::pair<std::string_view, std::pair<std::string, std::string>> clicks[] = {
      {"Go to main component", {"component.goToMain", R"({"id":)" + id + "}"}},
      {"Push changes to main component", {"component.pushChanges", R"({"id":)" + id + "}"}},
      {"Reset all changes", {"component.resetInstance", R"({"ids":[)" + id + "]}"}},
      {"Detach instance", {"component.detach", R"({"ids":[)" + id + "]}"}},
  };
  // The order counts, since the handlers really run: "Detach instance" comes last because it turns
  // the instance into a frame.
  for (const auto& [label, command] : clicks) {
    sent().clear();
    open([&] { component_menu(false, *app, instance, false); });
    click(label);
    ASSERT_EQ(sent().size(), 1u) << label;
    EXPECT_EQ(sent()[0], command);
    EXPECT_FALSE(is_open()) << label << " closes the menu";
  }
  EXPECT_TRUE(document().node(instance)->is(NodeType::Frame)) << "detached for real";
  // By now the layer is a frame, but the menu goes by the flags and the id it is given, so the
  // entry still shows. Just the command sent is checked here, not its effect.
  open([&] { component_menu(true, *app, instance, false); });
  sent().clear();
  click("Restore main component");
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0], (std::pair<std::string, std::string>{"component.restoreMain", R"({"id":)" + id + "}"}));
  // The shortcut text of "Detach instance" is shown at its right.
  open([&] { component_menu(false, *app, instance, false); });
  for (const A11yNode& n : nodes()) {
    if (n.label == "Detach instance") { EXPECT_TRUE(n.shortcut && !n.shortcut->empty()); }
    if (n.label == "Reset all changes") { EXPECT_FALSE(n.shortcut && !n.shortcut->empty()); }
  }
}

// Captions follow the pages as the candidates go: A, B, A for interleaved
// pages, an empty one for a candidate on no page after one on a page; the
// variant's set is current too, and the current entries do nothing.
TEST_F(ComponentMenus, SwapList) {
  // An id that no layer has, so the walk to a page stops at its first step and the candidate
  // counts as being on no page.
  constexpr NodeId kGone = 9999;
  const std::vector<ComponentCandidate> candidates{
      {a1, "A1"}, {b1, "B1"}, {a2, "A2"}, {set, "Buttons"}, {kGone, "Gone"}, {variant, "Size=Small"}};
  open([&] {
    // document() is called anew in each frame, so after the swap the list is drawn from the
    // changed document.
    swap_instance_menu(candidates, document(), light_tokens().text_secondary, set, variant, *app, instance);
  });
  EXPECT_EQ(lines(), (std::vector<std::string>{"[A]", "A1", "[B]", "B1", "[A]", "A2", "[B]", "✓ Buttons", "[]",
                                               "Gone", "[B]", "✓ Size=Small"}));
  click("✓ Buttons");
  click("✓ Size=Small");
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(is_open()) << "the current entries leave the list open";
  click("B1");
  ASSERT_EQ(sent().size(), 1u);
  // The expected text has "component" before "ids" although the menu builds them the other way
  // round. The comparison is with the text the JSON writer produces, so an added argument has to
  // go where the writer puts it.
  EXPECT_EQ(sent()[0], (std::pair<std::string, std::string>{
                           "instance.swap", R"({"component":)" + id_text(b1) + R"(,"ids":[)" + id_text(instance) + "]}"}));
  EXPECT_FALSE(is_open());
  // Shows that the real handler ran behind the log: the instance now refers to B1.
  EXPECT_EQ(std::get<doc::NodeKind::Instance>(document().node(instance)->kind->value).component, b1);
  // A walk that never reaches a page gives none.
  EXPECT_EQ(page_holding(document(), kGone), std::nullopt);
  // Two parent links up: from the variant to its set, and from the set to page B.
  EXPECT_EQ(page_holding(document(), variant), page_b);
  EXPECT_EQ(page_holding(document(), page_a), page_a);
}

// Text values set the property and close; in an instance-swap property's
// menu the current component closes without a command.
TEST_F(ComponentMenus, PropertyValues) {
  const std::vector<std::string> values{"Small", "Large"};
  open([&] { property_value_menu(values, *app, instance, "Size"); });
  EXPECT_EQ(lines(), (std::vector<std::string>{"Small", "Large"}));
  click("Large");
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].second, R"({"ids":[)" + id_text(instance) + R"(],"properties":{"Size":"Large"}})");
  EXPECT_FALSE(is_open());

  const std::vector<ComponentCandidate> candidates{{a1, "A1"}, {a2, "A2"}};
  sent().clear();
  open([&] { swap_property_entries(candidates, a2, *app, instance, "Icon"); });
  EXPECT_EQ(lines(), (std::vector<std::string>{"A1", "✓ A2"}));
  click("✓ A2");
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(is_open()) << "the marked entry still closes the menu";
  // Opened again because the click on the marked entry closed the menu.
  open([&] { swap_property_entries(candidates, a2, *app, instance, "Icon"); });
  click("A1");
  ASSERT_EQ(sent().size(), 1u);
  // The component's id is a bare number here, while the text value "Large" above is in quotes.
  EXPECT_EQ(sent()[0].second,
            R"({"ids":[)" + id_text(instance) + R"(],"properties":{"Icon":)" + id_text(a1) + "}}");
}

// The owner and the excluded component are not offered; each click sends
// the whole new list and the menu stays open; off and on again moves a
// component to the end.
TEST_F(ComponentMenus, PreferredComponents) {
  std::vector<NodeId> preferred{a2, b1};
  const std::vector<ComponentCandidate> candidates{{set, "Buttons"}, {variant, "Size=Small"}, {a1, "A1"},
                                                   {a2, "A2"},       {b1, "B1"}};
  // preferred is captured by reference, so the list that a click leaves in it is what the next
  // frame draws.
  open([&] { preferred_components_menu(candidates, set, variant, preferred, *app, "Icon"); });
  EXPECT_EQ(lines(), (std::vector<std::string>{"A1", "✓ A2", "✓ B1"}));
  // ASSERT_EQ returns from this lambda alone; the test goes on and then fails at the list
  // comparison after the call.
  const auto clicked = [&](std::string_view label) {
    sent().clear();
    click(label);
    EXPECT_TRUE(is_open()) << label;
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].first, "component.editProperty");
    // The caller's list follows what was sent, as the document would.
    json::Value args = json::parse(sent()[0].second).value();
    preferred.clear();
    for (const json::Value& v : args.find("preferred")->as_array()) preferred.push_back(v.as_u64());
    EXPECT_EQ(args.find("id")->as_u64(), set);
    EXPECT_EQ(args.find("name")->as_string(), "Icon");
  };
  clicked("✓ A2");
  EXPECT_EQ(preferred, (std::vector<NodeId>{b1}));
  // The tick went with the previous click, so the entry is now found as plain "A2". The list goes
  // from {a2, b1} to {b1}, and here to {b1, a2}.
  clicked("A2");
  EXPECT_EQ(preferred, (std::vector<NodeId>{b1, a2}));
  clicked("A1");
  EXPECT_EQ(preferred, (std::vector<NodeId>{b1, a2, a1}));
  EXPECT_EQ(toggled_preferred(std::vector<NodeId>{5, 6, 5}, 5), std::vector<NodeId>{6});
}

// A slot inside a component never offers that component or itself; a
// click inserts on top and closes.
TEST_F(ComponentMenus, SlotInsert) {
  doc::Document& d = app->engine.active_tab()->document.make_mut();
  const NodeId holder = *doc::insert_new_node(d, a2, doc::NodeKind::of_type(NodeType::Frame), "Holder", 0, 0, 20, 20);
  // The chain is slot, Holder, A2, page A. A2 is two links above the slot, so the test covers more
  // than the direct parent.
  const NodeId slot = *doc::insert_new_node(d, holder, doc::NodeKind::of_type(NodeType::Frame), "Slot", 0, 0, 10, 10);
  const std::vector<ComponentCandidate> candidates{{a1, "A1"}, {a2, "A2"}, {slot, "Slot"}, {b1, "B1"}};
  EXPECT_FALSE(slot_may_take(document(), slot, a2));
  // A page is no component, but it is an ancestor: the check goes by position in the tree and does
  // not look at the type.
  EXPECT_FALSE(slot_may_take(document(), slot, page_a));
  EXPECT_TRUE(slot_may_take(document(), slot, b1));
  open([&] { slot_insert_menu(candidates, document(), slot, *app); });
  EXPECT_EQ(lines(), (std::vector<std::string>{"A1", "B1"}));
  click("B1");
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0], (std::pair<std::string, std::string>{
                           "instance.slotInsert", R"({"component":)" + id_text(b1) + R"(,"id":)" + id_text(slot) + "}"}));
  EXPECT_FALSE(is_open());
}

}  // namespace
}  // namespace sketvane::ui::component_panel
