// Mentions in a comment reply under a real keyboard: "@" and the start of a
// name offer the people of the document's comments below the reply box,
// Tab and Enter take the highlighted one rather than posting, the arrow
// keys move through the list, Escape hides it while the box keeps the text,
// and the posted reply holds each mention as an at sign, the name and a
// space.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputCommentsTest : public RealInputWindowTest {
 protected:
  json::Value thread() {
    const json::Value all = member(exec("comment.list", R"({"filter":"all","page":"all"})"), "comments");
    return all.is_array() && !all.as_array().empty() ? all.as_array()[0] : json::Value();
  }
  std::size_t replies() {
    const json::Value r = member(thread(), "replies");
    return r.is_array() ? r.as_array().size() : 0;
  }
  // The names the reply box offers now, top to bottom.
  std::vector<std::string> offered() {
    std::vector<std::string> out;
    const json::Value names = member(member(inspect(), "comments"), "mentions");
    if (names.is_array())
      for (const json::Value& n : names.as_array()) out.emplace_back(n.if_string().value_or("?"));
    return out;
  }
};

TEST_F(RealInputCommentsTest, MentionsAreTakenFromTheListWithTheKeyboard) {
  new_file();
  const json::Value added =
      exec("comment.add", R"({"x":200,"y":200,"text":"Check the grid","author":"Grace Hopper"})");
  const std::string id = json::to_string(member(added, "id"));
  ASSERT_NE(id, "null") << json::to_string(added);
  exec("comment.reply", R"({"id":)" + id + R"(,"text":"Agreed","author":"Alan Turing"})");
  const json::Value listed = member(exec("comment.people"), "people");
  ASSERT_TRUE(listed.is_array() && listed.as_array().size() == 2) << json::to_string(listed);
  const std::vector<std::string> people{std::string(listed.as_array()[0].as_string()),
                                        std::string(listed.as_array()[1].as_string())};

  // The Comment tool by its key, then a click on the thread's pin (its
  // square stands above and right of the thread's point).
  hand().move(on_screen(600, 500));
  hand().key("c");
  ASSERT_EQ(wait_text([&] { return tool(); }, R"("comment")"), R"("comment")");
  const std::array<float, 2> point = on_screen(200, 200);
  hand().click({point[0] + 14, point[1] - 14});
  ASSERT_EQ(wait_text([&] { return json::to_string(member(member(inspect(), "comments"), "open")); }, id), id);
  // The reply box takes the keyboard as it shows; the hand rests on it.
  const Widget box = wait_steady("button", "Reply");
  hand().move(box.centre());

  // "@gr" offers Grace Hopper alone; Tab takes her and does not post.
  hand().type("Ping @gr");
  ASSERT_TRUE(wait_until([&] { return offered() == std::vector<std::string>{"Grace Hopper"}; }))
      << json::to_string(member(inspect(), "comments")) << ", the tool " << tool();
  hand().key("Tab");
  ASSERT_TRUE(wait_until([&] { return offered().empty(); })) << "taking a name closes the list";
  EXPECT_EQ(replies(), 1u) << "Tab took the name and posted nothing";

  // A bare "@" offers both; Escape hides the list and keeps the text.
  hand().type("and @");
  ASSERT_TRUE(wait_until([&] { return offered().size() == 2; }));
  hand().key("Escape");
  ASSERT_TRUE(wait_until([&] { return offered().empty(); })) << "Escape hides the list";
  EXPECT_FALSE(member(member(inspect(), "comments"), "open").is_null()) << "and leaves the thread open";
  // An at sign in another place brings a new list; Up from the first row
  // highlights the last, which Enter takes without posting.
  hand().key("BackSpace");
  hand().type("or @");
  ASSERT_TRUE(wait_until([&] { return offered().size() == 2; }));
  hand().key("Up");
  hand().key("Return");
  ASSERT_TRUE(wait_until([&] { return offered().empty(); }));
  EXPECT_EQ(replies(), 1u) << "Enter took the name and posted nothing";

  hand().type("thanks");
  hand().key("Return");
  ASSERT_TRUE(wait_until([&] { return replies() == 2; })) << json::to_string(thread());
  const json::Value posted = member(thread(), "replies").as_array()[1];
  EXPECT_EQ(json::to_string(member(posted, "text")),
            json::to_string(json::Value("Ping @Grace Hopper and or @" + people[1] + " thanks")))
      << json::to_string(posted);
}

}  // namespace
}  // namespace sketvane::app
