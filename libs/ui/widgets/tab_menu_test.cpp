#include "ui/widgets/tab_menu.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "base/json/reader.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui {
namespace {

TEST(VariantOptionsTest, OnlyStringOptionsInOrder) {
  struct Case {
    std::string_view definition;
    std::vector<std::string_view> options;
  };
  const Case cases[] = {
      {R"({"options":["Small","Large"]})", {"Small", "Large"}},
      {R"({"options":[1,"A",true,null,{"x":"B"},["C"],"",false,"D"]})", {"A", "", "D"}},
      {R"({"type":"VARIANT"})", {}},
      {R"({"options":"Small"})", {}},
      {R"({"options":{"0":"Small"}})", {}},
      {R"(["Small"])", {}},
      {R"("options")", {}},
  };
  for (const Case& c : cases) {
    auto value = base::json::parse(c.definition);
    ASSERT_TRUE(value) << c.definition;
    EXPECT_EQ(variant_options(*value), c.options) << c.definition;
  }
}

TEST(TabMenuScene, ChoicesLandInTheHostsSlot) {
  auto window = testing::SceneWindow::open(240, 120);
  ASSERT_TRUE(window) << window.error();
  auto definition = base::json::parse(R"({"options":["Small",2,"Large"]})");
  ASSERT_TRUE(definition);
  std::optional<VariantChoice> pending = VariantChoice{"Size", "Old"};
  std::optional<TabWindowRequest> request;
  // "Large" is the second variant entry (y 26 to 52), clicked first; the
  // tab menu's row follows at y 52 to 80.
  (*window)->draw(
      [&](int) {
        testing::begin_scene_area(240, 120);
        variant_options_menu(*definition, pending, "Size");
        tab_context_menu(light_tokens(), request, 3);
        testing::end_scene_area();
      },
      7, [](ImGuiIO& io, int frame) {
        io.MousePos = frame < 3 ? ImVec2{40, 40} : ImVec2{40, 66};
        io.MouseDown[0] = frame == 1 || frame == 4;
      });
  ASSERT_TRUE(pending);
  EXPECT_EQ(*pending, (VariantChoice{"Size", "Large"}));
  EXPECT_EQ(request, (TabWindowRequest{3, 0, 0, 0}));
}

}  // namespace
}  // namespace sketvane::ui
