// Small layout facts of the real editor, probed in its pictures in the light
// and the dark theme: frame names read against the page they stand on, the
// title bar's tooltips leave the window's buttons in view, a narrow field
// shows its whole hint, the component description's hint stays in its box,
// a comment's footer keeps clear of its message, the right panel's header
// lights only the tab it shows, zoom to fit keeps the fitted frame and its
// size badge above the floating toolbar, and the plugins window keeps its
// place between its tabs and stands off the canvas by its shadow. Pointer
// and keys come as real input.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"
#include "sketvane/settled_picture_test_support.hpp"
#include "ui/theme.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// The two themes, as the "view.theme…" commands name them.
constexpr std::array<const char*, 2> kThemes{"Light", "Dark"};

const ui::UiTokens& tokens_of(const std::string& theme) {
  return theme == "Dark" ? ui::dark_tokens() : ui::light_tokens();
}

// The pixel at a window point; black outside the picture.
ui::Rgba pixel_at(const Image& picture, int x, int y) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return ui::rgba(0, 0, 0);
  const std::size_t at = (std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 3;
  return ui::rgba(picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]);
}

// Relative luminance and the contrast ratio of two colours, as readability
// guidelines define them.
double luminance(ui::Rgba c) {
  const auto linear = [](int channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c & 0xFF) + 0.7152 * linear(c >> 8 & 0xFF) + 0.0722 * linear(c >> 16 & 0xFF);
}
double contrast(ui::Rgba a, ui::Rgba b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool near(ui::Rgba a, ui::Rgba b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  }
  return true;
}

// The rows (top to bottom) of a picture's rectangle that hold a pixel
// other than `ground`; each run of such rows is one line of ink.
std::vector<std::array<int, 2>> ink_lines(const Image& picture, int x0, int x1, int y0, int y1, ui::Rgba ground) {
  std::vector<std::array<int, 2>> lines;
  for (int y = y0; y < y1; ++y) {
    bool ink = false;
    for (int x = x0; x < x1 && !ink; ++x) ink = !near(pixel_at(picture, x, y), ground, 24);
    if (!ink) continue;
    if (!lines.empty() && lines.back()[1] == y - 1) {
      lines.back()[1] = y;
    } else {
      lines.push_back({y, y});
    }
  }
  return lines;
}

// The leftmost and rightmost columns of a rectangle that hold ink.
std::optional<std::array<int, 2>> ink_columns(const Image& picture, const Box& box, ui::Rgba ground) {
  std::optional<std::array<int, 2>> span;
  for (int y = int(box.b[1]) + 1; y < int(box.b[3]) - 1; ++y) {
    for (int x = int(box.b[0]) + 1; x < int(box.b[2]) - 1; ++x) {
      if (near(pixel_at(picture, x, y), ground, 24)) continue;
      if (!span) span = std::array<int, 2>{x, x};
      (*span)[0] = std::min((*span)[0], x);
      (*span)[1] = std::max((*span)[1], x);
    }
  }
  return span;
}

class ThemeLayoutWindowTest : public RealInputWindowTest {
 protected:
  // A new file in the theme with the frame "Card" at (100, 100), 300 × 200.
  std::string card_in(const std::string& theme) {
    new_file();
    exec("view.theme" + theme);
    return make("frame", 100, 100, 300, 200, R"(,"name":"Card")");
  }

  // The picture once two screenshots running agree.
  Image settled(const std::string& name) {
    return settled_picture([&] { return screenshot(name); });
  }

  // A new file in the theme with nothing selected and the pointer at rest:
  // the canvas that a window's shadow falls on, as it shows without one.
  Image empty_canvas_in(const std::string& theme) {
    new_file();
    exec("view.theme" + theme);
    exec("select.none");
    rest_pointer();
    return settled("empty_canvas_" + theme);
  }
};

// A frame's name is drawn in a grey that reads on the page's background,
// light or dark, in either theme.
TEST_F(ThemeLayoutWindowTest, FrameNamesReadOnThePageInBothThemes) {
  struct Case {
    const char* theme;
    const char* page;  // the page background; none keeps the default
  };
  for (const Case& c : {Case{"Light", nullptr}, Case{"Dark", nullptr}, Case{"Light", "#1E1E1E"},
                        Case{"Dark", "#1E1E1E"}}) {
    SCOPED_TRACE(std::string(c.theme) + " " + (c.page ? c.page : "default page"));
    card_in(c.theme);
    if (c.page) exec("page.setBackground", std::string(R"({"color":")") + c.page + "\"}");
    exec("select.none");
    rest_pointer();
    const Image picture = settled(std::string("frame_name_") + c.theme);
    ASSERT_GT(picture.width, 0);
    // The name stands in the 16 points above the frame's top-left corner.
    const std::array<float, 2> corner = on_screen(100, 100);
    const int x0 = int(corner[0]), y0 = int(corner[1]) - 16;
    const ui::Rgba page = pixel_at(picture, x0 + 60, y0 - 10);
    double best = 1;
    for (int y = y0; y < y0 + 14; ++y) {
      for (int x = x0; x < x0 + 30; ++x) best = std::max(best, contrast(pixel_at(picture, x, y), page));
    }
    // The grey the light theme gives names on its own page reaches 3.4:
    // its 11-point strokes are thinner than a pixel and never show their
    // full colour. The dark theme's grey on a light page stayed under 2.
    EXPECT_GE(best, 3.0) << "the name hardly shows on its page";
  }
}

// Hovering a button of the title bar shows its tooltip below the bar: the
// window's other buttons stay as they were drawn without it.
TEST_F(ThemeLayoutWindowTest, TitleBarTooltipsLeaveTheWindowButtonsInView) {
  for (const std::string theme : kThemes) {
    for (const char* button : {"Toggle light/dark theme", "Minimize", "Maximize"}) {
      SCOPED_TRACE(theme + " " + button);
      card_in(theme);
      rest_pointer();
      const Widget hovered = wait_steady("button", button);
      const std::vector<Box> controls = {*find("button", "Minimize"), *find("button", "Maximize"),
                                         *find("button", "Close window")};
      const Image before = settled("title_bar_before");
      hand().move(hovered.centre());
      // The tooltip comes after the toolkit's delay: frames until the band
      // below the bar changes.
      const Box below{{hovered.bounds[0] - 300, hovered.bounds[3] + 1, float(kScreenWidth), hovered.bounds[3] + 40}};
      Image with_tip;
      bool shown = false;
      for (int i = 0; i < kPanelFrames && !shown; ++i) {
        with_tip = screenshot("title_bar_tooltip");
        for (int y = int(below.b[1]); y < int(below.b[3]) && !shown; ++y) {
          for (int x = std::max(0, int(below.b[0])); x < int(below.b[2]) && !shown; ++x) {
            shown = pixel_at(with_tip, x, y) != pixel_at(before, x, y);
          }
        }
      }
      ASSERT_TRUE(shown) << "no tooltip showed below the title bar";
      for (const Box& control : controls) {
        if (control.holds(hovered.centre())) continue;
        int covered = 0;
        for (int y = int(control.b[1]); y < int(control.b[3]); ++y) {
          for (int x = int(control.b[0]); x < int(control.b[2]); ++x) {
            covered += pixel_at(with_tip, x, y) != pixel_at(before, x, y);
          }
        }
        EXPECT_EQ(covered, 0) << "the tooltip covers a window button at x " << control.b[0];
      }
      hand().move({700, 500});
    }
  }
}

// The export row's suffix field is narrow in the panel's default width; its
// hint "Suffix" still shows as a whole word: its ink is nearly as wide as
// in a wide panel (a hint smaller by at most 8/11) and ends inside the
// field, where a cut hint showed its first letters only.
TEST_F(ThemeLayoutWindowTest, TheNarrowSuffixFieldShowsItsWholeHint) {
  for (const std::string theme : kThemes) {
    SCOPED_TRACE(theme);
    const ui::UiTokens& tokens = tokens_of(theme);
    new_file();
    exec("view.theme" + theme);
    // A slice: its few sections leave the Export rows in view.
    const std::string slice = make("slice", 100, 100, 300, 200, R"(,"name":"Cut")");
    select({slice});
    exec("export.add", R"({"ids":[)" + slice + "]}");
    rest_pointer();
    const auto hint_ink = [&](const std::string& name) {
      const Widget field = wait_steady("button", "Suffix");
      const Box box{field.bounds};
      EXPECT_LT(box.b[3], kScreenHeight) << "the field is out of view";
      const std::optional<std::array<int, 2>> ink = ink_columns(settled(name), box, tokens.bg_field);
      EXPECT_TRUE(ink) << "no hint in the field";
      if (ink) {
        EXPECT_LT(ink->at(1), int(box.b[2]) - 2) << "the hint runs to the field's edge";
      }
      return ink ? ink->at(1) - ink->at(0) + 1 : 0;
    };
    const int narrow = hint_ink("suffix_narrow");
    // The right panel dragged wider by its edge.
    const Widget design = wait_steady("button", "Design", 1);
    const float edge = design.bounds[0] - 9;
    hand().drag({edge, 500}, {edge - 200, 500});
    const int wide = hint_ink("suffix_wide");
    EXPECT_GT(wide, 0);
    EXPECT_GE(narrow * 11, wide * 8) << "narrow " << narrow << ", wide " << wide;
    hand().drag({edge - 200, 500}, {edge, 500});
  }
}

// The component description's hint wraps inside its box: nothing of it
// shows in the gap between the box and the panel's scroll bar.
TEST_F(ThemeLayoutWindowTest, TheDescriptionHintStaysInItsBox) {
  for (const std::string theme : kThemes) {
    SCOPED_TRACE(theme);
    const ui::UiTokens& tokens = tokens_of(theme);
    const std::string card = card_in(theme);
    exec("component.create", R"({"ids":[)" + card + "]}");
    select({card});
    rest_pointer();
    const Widget area = wait_steady("button", "Describe how and when to use this component");
    const Image picture = settled("description_" + theme);
    // The box stands 16 points in from the panel's right edge, the last
    // few of which the scroll bar may take.
    const int y0 = int(area.bounds[1]) + 2, y1 = int(area.bounds[3]) - 2;
    const int box_right = int(area.bounds[2]);
    int stray = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = box_right + 1; x < box_right + 8; ++x) stray += pixel_at(picture, x, y) != tokens.panel_fill();
    }
    EXPECT_EQ(stray, 0) << "the hint runs past its box";
    // The hint wrapped onto a second line inside the box.
    const std::vector<std::array<int, 2>> lines =
        ink_lines(picture, int(area.bounds[0]) + 8, box_right - 4, y0, y1, tokens.bg_field);
    EXPECT_GE(lines.size(), 2u);
  }
}

// A thread's footer (the frame it lies in) keeps clear of its message: the
// row's ink is three lines apart — author, message, footer — with blank
// rows between the message and the footer.
TEST_F(ThemeLayoutWindowTest, ACommentsFooterKeepsClearOfItsMessage) {
  for (const std::string theme : kThemes) {
    SCOPED_TRACE(theme);
    const ui::UiTokens& tokens = tokens_of(theme);
    card_in(theme);
    exec("select.none");
    exec("comment.add", R"({"x":150,"y":150,"text":"Tighten the heading"})");
    rest_pointer();
    hand().key("C");
    const Widget row = wait_steady("listItem", "Tighten the heading");
    const Image picture = settled("comment_row_" + theme);
    // The text column, left of the time; the author's name, the message and
    // the footer all start 48 points in.
    const std::vector<std::array<int, 2>> lines =
        ink_lines(picture, int(row.bounds[0]) + 46, int(row.bounds[0]) + 160, int(row.bounds[1]) + 2,
                  int(row.bounds[3]) - 2, tokens.panel_fill());
    ASSERT_EQ(lines.size(), 3u) << "the message and the footer touch";
    EXPECT_GE(lines[2][0] - lines[1][1] - 1, 3) << "message ends at " << lines[1][1] << ", footer starts at "
                                                << lines[2][0];
    hand().key("V");
  }
}

// The header's tabs light the one the panel shows: Design or Prototype
// each alone; none while the Comment tool shows the comments instead, and
// none in dev mode, which neither tab is. A lit tab is filled with the
// hover colour, an unlit one shows the panel's fill.
TEST_F(ThemeLayoutWindowTest, TheHeaderLightsOnlyTheTabShown) {
  for (const std::string theme : kThemes) {
    const ui::UiTokens& tokens = tokens_of(theme);
    card_in(theme);
    rest_pointer();
    struct Case {
      const char* name;
      const char* right_tab;
      bool comment_tool;
      bool design_lit;
      bool prototype_lit;
    };
    for (const Case& c : {Case{"Design", "design", false, true, false},
                          Case{"Prototype", "prototype", false, false, true},
                          Case{"comments over Prototype", "prototype", true, false, false},
                          Case{"comments over Design", "design", true, false, false},
                          Case{"Inspect", "inspect", false, false, false}}) {
      SCOPED_TRACE(theme + " " + c.name);
      exec("tool.set", c.comment_tool ? R"({"tool":"comment"})" : R"({"tool":"move"})");
      editor().result("ui.set", std::string(R"({"rightTab":")") + c.right_tab + "\"}");
      frames(3);
      const Image picture = settled("header_tabs");
      const json::Value nodes = a11y();
      for (const auto& [label, lit] : {std::pair{"Design", c.design_lit}, std::pair{"Prototype", c.prototype_lit}}) {
        // The toolbar's mode switch has segments of the same names; the
        // header's tabs are the ones in the right panel.
        std::optional<Widget> tab;
        for (int n = 0; n < 4; ++n) {
          const std::optional<Widget> found = find_in(nodes, "button", label, n);
          if (found && found->bounds[0] > kScreenWidth - 300) tab = found;
        }
        ASSERT_TRUE(tab) << label;
        EXPECT_EQ(json::to_string(member(tab->node, "toggled")), lit ? "true" : "false") << label;
        EXPECT_EQ(pixel_at(picture, int(tab->bounds[0]) + 3, int(tab->centre()[1])),
                  lit ? tokens.hover_fill() : tokens.panel_fill())
            << label;
      }
    }
    exec("tool.set", R"({"tool":"move"})");
  }
}

// Shift+1 fits a tall frame above the floating toolbar: the frame's
// outline and its size badge below it, both in the selection's colour, end
// above the toolbar's top.
TEST_F(ThemeLayoutWindowTest, ZoomToFitKeepsTheFrameAndItsBadgeAboveTheToolbar) {
  for (const std::string theme : kThemes) {
    SCOPED_TRACE(theme);
    new_file();
    exec("view.theme" + theme);
    const std::string tall = make("frame", 100, 100, 120, 600, R"(,"name":"Tall")");
    select({tall});
    rest_pointer();
    const double zoom_before = number(member(exec("view.get"), "zoom"));
    hand().key("1", {.shift = true});
    EXPECT_TRUE(wait_until([&] { return number(member(exec("view.get"), "zoom")) != zoom_before; }))
        << "Shift+1 did not zoom";
    const Widget move = wait_steady("button", "Move");
    const Image picture = settled("fit_" + theme);
    const std::array<float, 2> left_top = on_screen(100, 100), right_bottom = on_screen(220, 700);
    int lowest = -1;
    for (int y = int(left_top[1]); y < picture.height; ++y) {
      for (int x = int(left_top[0]) - 2; x <= int(right_bottom[0]) + 2; ++x) {
        if (near(pixel_at(picture, x, y), ui::light_tokens().accent_color(), 16)) lowest = y;
      }
    }
    ASSERT_GT(lowest, int(right_bottom[1])) << "no size badge below the frame";
    // The bar stands 8 points around its buttons.
    EXPECT_LT(lowest, int(move.bounds[1]) - 8) << "the frame or its badge runs under the toolbar";
  }
}

// The plugins window keeps its place between its two views: its tabs stand
// where they stood, to the point, whichever is shown.
TEST_F(ThemeLayoutWindowTest, ThePluginsWindowKeepsItsPlaceBetweenItsTabs) {
  for (const std::string theme : kThemes) {
    SCOPED_TRACE(theme);
    card_in(theme);
    rest_pointer();
    editor().result("ui.set", R"({"pluginsWindow":true})");
    const std::array<float, 4> installed = wait_steady("listItem", "Installed").bounds;
    const std::array<float, 4> browse = wait_steady("listItem", "Browse").bounds;
    hand().click(wait_steady("listItem", "Browse").centre());
    EXPECT_TRUE(wait_until([&] {
      const std::optional<Widget> tab = find_in(a11y(), "listItem", "Browse");
      return tab && json::to_string(member(tab->node, "selected")) == "true";
    }));
    EXPECT_EQ(wait_steady("listItem", "Installed").bounds, installed);
    EXPECT_EQ(wait_steady("listItem", "Browse").bounds, browse);
    hand().click(wait_steady("listItem", "Installed").centre());
    EXPECT_TRUE(wait_until([&] {
      const std::optional<Widget> tab = find_in(a11y(), "listItem", "Installed");
      return tab && json::to_string(member(tab->node, "selected")) == "true";
    }));
    EXPECT_EQ(wait_steady("listItem", "Browse").bounds, browse);
    editor().result("ui.set", R"({"pluginsWindow":false})");
  }
}

// How much darker `a` is than `b`: the least of its channels' differences.
int darker_by(ui::Rgba a, ui::Rgba b) {
  int least = 255;
  for (int shift : {0, 8, 16}) least = std::min(least, int(b >> shift & 0xFF) - int(a >> shift & 0xFF));
  return least;
}

// The last row from `from` down that shows `fill` in column `x`, before 40
// rows running look as they did without the window: the bottom row of a
// window that covers the row `from`. -1 when there is none.
int bottom_of_window(const Image& with, const Image& without, int x, int from, ui::Rgba fill) {
  int bottom = -1, unchanged = 0;
  for (int y = from; y < kScreenHeight && unchanged < 40; ++y) {
    if (near(pixel_at(with, x, y), fill, 2)) bottom = y;
    unchanged = pixel_at(with, x, y) == pixel_at(without, x, y) ? unchanged + 1 : 0;
  }
  return bottom;
}

// Below the bottom edge of the window that covers the row `from`, in three
// columns about the screen's centre, the canvas is darker than without the
// window, most at the edge and less and less away from it, and as it was
// from `clear` rows below the edge on. A `clear` of 0 says that the shadow
// runs off the screen, among what the editor draws at its bottom: only the
// edge is looked at.
void expect_shadow_below(const Image& with, const Image& without, int from, const std::string& theme, int clear) {
  ASSERT_EQ(with.width, without.width);
  for (int x : {kScreenWidth / 2 - 120, kScreenWidth / 2, kScreenWidth / 2 + 120}) {
    SCOPED_TRACE(x);
    const int bottom = bottom_of_window(with, without, x, from, tokens_of(theme).panel_fill());
    ASSERT_GE(bottom, from) << "no window at row " << from;
    const auto shade = [&](int below) {
      return darker_by(pixel_at(with, x, bottom + below), pixel_at(without, x, bottom + below));
    };
    int near_edge = 0;
    for (int below = 3; below <= 6; ++below) near_edge = std::max(near_edge, shade(below));
    EXPECT_GE(near_edge, 3) << "no shadow under the window's bottom edge at row " << bottom;
    if (clear == 0) continue;
    EXPECT_GE(shade(5), shade(15)) << "the shadow does not fade away from the edge";
    EXPECT_GE(shade(15), shade(25)) << "the shadow does not fade away from the edge";
    for (int below = clear; below <= clear + 8; ++below) {
      EXPECT_LE(std::abs(shade(below)), 1) << "the shadow reaches " << below << " rows below the window";
    }
  }
}

// A floating window stands off the canvas by its shadow: below the plugins
// window's bottom edge the canvas is darker than it is without the window,
// most at the edge, fading out within the shadow's reach (8 points down,
// half of the 24 points of blur beyond), in either theme and in both of the
// window's views.
TEST_F(ThemeLayoutWindowTest, ThePluginsWindowCastsItsShadowOnTheCanvas) {
  for (const std::string theme : kThemes) {
    SCOPED_TRACE(theme);
    const Image without = empty_canvas_in(theme);
    ASSERT_GT(without.width, 0);
    editor().result("ui.set", R"({"pluginsWindow":true})");
    const auto expect_shadow = [&](const std::string& view) {
      SCOPED_TRACE(view);
      (void)wait_steady("listItem", view);
      const Image with = settled("plugins_shadow_" + view + "_" + theme);
      expect_shadow_below(with, without, kScreenHeight / 2, theme, 32);
    };
    expect_shadow("Installed");
    hand().click(wait_steady("listItem", "Browse").centre());
    EXPECT_TRUE(wait_until([&] {
      const std::optional<Widget> tab = find_in(a11y(), "listItem", "Browse");
      return tab && json::to_string(member(tab->node, "selected")) == "true";
    }));
    rest_pointer();
    expect_shadow("Browse");
    editor().result("ui.set", R"({"pluginsWindow":false})");
  }
}

// The keyboard shortcuts window, 16 points above the window's bottom, and
// the dialog that asks about unsaved changes when the window is closed with
// them have the themed frame of the other dialogs, and with it their
// shadow on the canvas; Escape closes the dialog and leaves the file open.
TEST_F(ThemeLayoutWindowTest, TheShortcutsWindowAndTheUnsavedChangesDialogCastTheirShadows) {
  for (const std::string theme : kThemes) {
    SCOPED_TRACE(theme);
    const Image without = empty_canvas_in(theme);
    ASSERT_GT(without.width, 0);
    {
      SCOPED_TRACE("Keyboard shortcuts");
      exec("help.shortcuts");
      // From inside the window's bottom margin; the screen ends 16 points
      // below the window, inside the shadow's reach.
      expect_shadow_below(settled("shortcuts_shadow_" + theme), without, kScreenHeight - 30, theme, 0);
      exec("help.shortcuts");
    }
    {
      SCOPED_TRACE("Unsaved changes");
      make("rectangle", 2000, 2000, 10, 10);
      exec("select.none");
      hand().click(wait_steady("button", "Close window").centre());
      (void)wait_steady("button", "Cancel");
      rest_pointer();
      expect_shadow_below(settled("unsaved_shadow_" + theme), without, kScreenHeight / 2, theme, 32);
      hand().key("Escape");
      EXPECT_TRUE(wait_until([&] { return !find("button", "Cancel"); })) << "Escape leaves the dialog open";
      EXPECT_EQ(open_file_count(editor()), 1u);
    }
    exec("file.close", R"({"force":true})");
  }
}

}  // namespace
}  // namespace sketvane::app
