// Popovers in their place under a real mouse: the variable picker opened
// from a field low in the properties stands beside the field, inside the
// window, and never over the field or under the pointer that opened it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputPopoversTest : public RealInputWindowTest {
 protected:
  // The boxes of the rows the open variable picker lists.
  std::vector<Box> picker_rows(std::string_view prefix) {
    std::vector<Box> out;
    const json::Value nodes = a11y();
    for (const json::Value& n : nodes.as_array()) {
      const json::Value label = member(n, "label");
      if (json::to_string(member(n, "role")) == R"("menuItem")" && label.is_string() &&
          label.as_string().starts_with(prefix))
        out.push_back(bounds_of(n));
    }
    return out;
  }
  // The "Apply variable" button inside the field.
  std::optional<Widget> variable_button_of(const Widget& field) {
    const json::Value nodes = a11y();
    for (int n = 0;; ++n) {
      const std::optional<Widget> b = find_in(nodes, "button", "Apply variable", n);
      if (!b) return std::nullopt;
      const Box field_box{field.bounds};
      if (field_box.holds(b->centre())) return b;
    }
  }
};

bool overlaps(const Box& a, const Box& b) {
  return a.b[0] < b.b[2] && b.b[0] < a.b[2] && a.b[1] < b.b[3] && b.b[1] < a.b[3];
}

// Fourteen number variables make a picker taller than the room under the
// line height field: it opens above the field instead of sliding over it.
TEST_F(RealInputPopoversTest, TheVariablePickerStandsBesideTheFieldThatOpenedIt) {
  new_file();
  exec("variable.createCollection", R"({"name":"Theme","modes":["Light"]})");
  for (int k = 0; k < 14; ++k)
    exec("variable.create",
         R"({"collection":"Theme","type":"number","value":4,"name":"space)" + std::to_string(k) + "\"}");
  select({make_text("Hello", 100, 100)});
  const Widget field = wait_steady("button", "Line height");
  hand().move(field.centre());
  std::optional<Widget> button;
  ASSERT_TRUE(wait_until([&] { return (button = variable_button_of(field)).has_value(); }));
  hand().click(button->centre());
  const Widget first = wait_steady("menuItem", "space0");
  const std::vector<Box> rows = picker_rows("space");
  ASSERT_FALSE(rows.empty());
  const Box field_box{field.bounds};
  for (const Box& row : rows) {
    EXPECT_FALSE(overlaps(row, field_box)) << "a row at " << at(row.centre()) << " covers the field at "
                                           << at(field_box.centre());
    EXPECT_FALSE(row.holds(button->centre())) << "a row lies under the pointer that opened the picker";
    EXPECT_TRUE(row.b[0] >= 0 && row.b[2] <= kScreenWidth && row.b[1] >= 0 && row.b[3] <= kScreenHeight)
        << "a row at " << at(row.centre()) << " runs out of the window";
  }
  EXPECT_LT(first.bounds[1], field.bounds[1]) << "with no room below, the picker opens above the field";
  hand().key("Escape");
}

}  // namespace
}  // namespace sketvane::app
