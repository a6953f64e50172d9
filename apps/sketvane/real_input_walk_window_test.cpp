// A designer's whole errand with a real mouse and keyboard, through the X
// server: a sign-in screen drawn and typed, made a component, connected to
// a second screen and played in the player, a comment, dev mode on and
// off, a named and described version and a new file from a template. The document is read back after
// each step, so a step that seems to work but leaves the wrong document
// fails where it happens.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputWalkTest : public RealInputWindowTest {
 protected:
  // A point of empty canvas, away from everything the walk draws.
  std::array<float, 2> empty_canvas() { return on_screen(700, 650); }

  // Chooses a tool by its key with the pointer over the canvas.
  void choose(std::string_view key, const std::string& tool_name) {
    hand().move(empty_canvas());
    hand().key(key);
    ASSERT_EQ(wait_text([&] { return tool(); }, "\"" + tool_name + "\""), "\"" + tool_name + "\"");
  }

  // The one layer selected once it is not one of `known`; "" when none came.
  std::string new_selection(const std::vector<std::string>& known) {
    std::string id;
    const bool came = wait_until([&] {
      const std::vector<std::string> ids = selected_ids();
      id = ids.size() == 1 && std::find(known.begin(), known.end(), ids[0]) == known.end() ? ids[0] : "";
      return !id.empty();
    });
    EXPECT_TRUE(came) << "a new layer is selected: " << selection();
    return id;
  }

  // Draws with the tool's key and a drag between two page points; the new
  // layer's id.
  std::string draw(std::string_view key, const std::string& tool_name, std::array<double, 2> from,
                   std::array<double, 2> to, const std::vector<std::string>& known) {
    choose(key, tool_name);
    if (HasFatalFailure()) return "";
    hand().drag(on_screen(from[0], from[1]), on_screen(to[0], to[1]));
    return new_selection(known);
  }

  std::vector<std::string> children(const std::string& id) {
    std::vector<std::string> out;
    const json::Value kids = prop(id, "children");
    if (!kids.is_array()) return out;
    for (const json::Value& k : kids.as_array()) out.push_back(json::to_string(k.is_object() ? member(k, "id") : k));
    return out;
  }
  std::string type_of(const std::string& id) { return json::to_string(prop(id, "type")); }

  std::string presenting() { return json::to_string(member(inspect(), "presenting")); }

  // The screen rectangle of the layer's hotspot in the player.
  std::optional<Box> hotspot(const std::string& id) {
    std::optional<Box> found;
    wait_until([&] {
      const json::Value list = member(presenter(), "hotspots");
      if (!list.is_array()) return false;
      for (const json::Value& h : list.as_array()) {
        if (json::to_string(member(h, "id")) != id) continue;
        const auto& r = member(h, "rect").as_array();
        found = Box{{float(number(r[0])), float(number(r[1])), float(number(r[2])), float(number(r[3]))}};
      }
      return found.has_value();
    });
    EXPECT_TRUE(found) << "no hotspot for " << id << ": " << json::to_string(presenter());
    return found;
  }
};

TEST_F(RealInputWalkTest, SignInComponentPrototypeCommentDevModeVersionAndTemplate) {
  new_file();
  const fs::path file = scratch_.path / "Sign-in.sketvane";
  exec("file.save", R"({"path":")" + file.string() + R"("})");

  // The sign-in screen: a frame, a title typed in place, two inputs and a
  // button.
  const std::string screen = draw("f", "frame", {100, 100}, {400, 500}, {});
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(type_of(screen), R"("FRAME")");
  choose("t", "text");
  hand().click(on_screen(130, 130));
  const std::string title = new_selection({screen});
  ASSERT_FALSE(title.empty());
  hand().type("Sign in");
  EXPECT_EQ(wait_text([&] { return json::to_string(prop(title, "characters")); }, R"("Sign in")"), R"("Sign in")");
  hand().click(empty_canvas());
  EXPECT_TRUE(wait_until([&] { return selected_ids().empty(); })) << "a click on empty canvas ends the typing";
  std::vector<std::string> known{screen, title};
  for (const double top : {200.0, 260.0, 340.0}) {
    SCOPED_TRACE("rectangle at " + std::to_string(top));
    const std::string id = draw("r", "rectangle", {130, top}, {370, top + 40}, known);
    ASSERT_FALSE(id.empty());
    known.push_back(id);
  }
  const std::string button = known.back();
  EXPECT_TRUE(wait_until([&] { return children(screen) == std::vector<std::string>(known.begin() + 1, known.end()); }))
      << "the title, the inputs and the button are in the screen: " << json::to_string(prop(screen, "children"));

  // The screen the button leads to, beside the first.
  const std::string home = draw("f", "frame", {500, 100}, {800, 500}, known);
  ASSERT_FALSE(home.empty());
  EXPECT_TRUE(children(home).empty());

  // A component made of the sign-in screen: a click on its name, drawn
  // just above its top-left corner, selects it, and the shortcut turns it
  // into a component.
  choose("v", "move");
  std::array<float, 2> name = on_screen(112, 100);
  name[1] -= 9;
  hand().click(name);
  EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{screen}; })) << selection();
  hand().move(empty_canvas());
  hand().key("k", {.ctrl = true, .alt = true});
  EXPECT_EQ(wait_text([&] { return type_of(screen); }, R"("COMPONENT")"), R"("COMPONENT")");
  EXPECT_EQ(children(screen).size(), 4u) << "the component keeps its layers";

  // A connection from the component to the home screen, dragged from its
  // handle on the Prototype tab.
  hand().move(empty_canvas());
  hand().click(wait_steady("button", "Prototype").centre());
  EXPECT_EQ(wait_text([&] { return json::to_string(member(inspect(), "rightTab")); }, R"("Prototype")"),
            R"("Prototype")");
  const std::array<float, 2> edge = on_screen(400, 300);
  hand().drag({edge[0] + 11, edge[1]}, on_screen(650, 300));
  std::string interactions;
  EXPECT_TRUE(wait_until([&] {
    interactions = json::to_string(prop(screen, "interactions"));
    return interactions.find(R"("dest":)" + home) != std::string::npos;
  })) << interactions;
  hand().key("Escape");

  // Played: the player opens on the component, and a click on it goes to
  // the home screen; Escape ends the playing.
  hand().move(empty_canvas());
  hand().click(wait_steady("button", "Present").centre());
  ASSERT_EQ(wait_text([&] { return presenting(); }, "true"), "true");
  EXPECT_EQ(wait_text([&] { return json::to_string(member(presenter(), "current")); }, screen), screen);
  const std::optional<Box> spot = hotspot(screen);
  ASSERT_TRUE(spot);
  hand().click(spot->centre());
  EXPECT_EQ(wait_text([&] { return json::to_string(member(presenter(), "current")); }, home), home);
  hand().key("Escape");
  ASSERT_EQ(wait_text([&] { return presenting(); }, "false"), "false");

  // A comment on the canvas.
  choose("c", "comment");
  hand().click(on_screen(600, 600));
  (void)wait_steady("button", "Add a comment");
  hand().type("Check the spacing");
  hand().key("Return");
  std::string threads;
  EXPECT_TRUE(wait_until([&] {
    threads = json::to_string(member(exec("comment.list", R"({"filter":"all"})"), "comments"));
    return threads.find(R"("text":"Check the spacing")") != std::string::npos;
  })) << threads;
  hand().key("Escape");
  choose("v", "move");

  // Dev mode shows the Inspect tab.
  hand().key("d", {.shift = true});
  EXPECT_EQ(wait_text([&] { return json::to_string(member(inspect(), "rightTab")); }, R"("Inspect")"),
            R"("Inspect")");
  hand().key("d", {.shift = true});
  EXPECT_EQ(wait_text([&] { return json::to_string(member(inspect(), "rightTab")); }, R"("Design")"),
            R"("Design")")
      << "dev mode off again";

  // A named version, from the version history's form.
  (void)editor_->result("ui.menu.invoke", R"({"id":"file.versionHistory"})");
  hand().move(empty_canvas());
  hand().click(wait_steady("button", "Save version").centre());
  hand().click(wait_steady("button", "Title").centre());
  hand().type("Sign-in v1");
  hand().key("Tab");
  hand().type("Form and home flow");
  hand().click(wait_steady("button", "Save").centre());
  json::Value versions;
  EXPECT_TRUE(wait_until([&] {
    versions = exec("version.list");
    return versions.is_array() && versions.as_array().size() == 1;
  })) << json::to_string(versions);
  if (versions.is_array() && !versions.as_array().empty()) {
    EXPECT_EQ(json::to_string(member(versions.as_array()[0], "name")), R"("Sign-in v1")");
    EXPECT_EQ(json::to_string(member(versions.as_array()[0], "description")), R"("Form and home flow")");
  }

  // A new file from a template, from the home screen's Templates page.
  (void)editor_->result("ui.set", R"({"home":true})");
  hand().move({700, 700});
  hand().click(wait_steady("button", "Templates").centre());
  hand().click(wait_steady("button", "Dashboard").centre());
  EXPECT_EQ(wait_text([&] { return json::to_string(member(status(), "document")); }, R"("Dashboard")"),
            R"("Dashboard")");
  EXPECT_EQ(json::to_string(member(status(), "documents")), "2") << "the sign-in file stays open";
}

}  // namespace
}  // namespace sketvane::app
