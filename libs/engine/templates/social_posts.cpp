/*
 * Builds one page holding the same announcement in five sizes, driven by a table of names,
 * dimensions and positions. The template sets up the theme and the page, then builds one post per
 * table row and stops at the first error. Inside a post, gaps, paddings, text and icon sizes are
 * multiples of a single unit taken from the shorter side, while the picture is a share of the
 * post's own width or height. Children are created in display order, so the order of the calls is
 * the layout.
 */
#include "engine/templates/social_posts.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/templates/icon_set.hpp"
#include "engine/templates/kit_values_p.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;
using namespace kit_values;

namespace {

// ---- the template's tables

constexpr SocialPostSize kSizes[] = {
    {"Square", 1080, 1080, 0, 0},       {"Portrait", 1080, 1350, 1200, 0}, {"Story", 1080, 1920, 2400, 0},
    {"Link preview", 1200, 630, 3600, 0}, {"Banner", 1500, 500, 3600, 750},
};

// The announcement, the same in every size; it names the invented brand,
// no real person, company or event.
constexpr std::string_view kBrand = "Brackwend Trails";
constexpr std::string_view kEyebrow = "SPRING WALK WEEK";
// The line break is part of the design, and the tests also pick the headline out of the sent
// commands by it.
constexpr std::string_view kHeadline = "Walk the ridge\ntogether";
constexpr std::string_view kBody = "Guided morning walks on the high paths, from Saturday 18 April.";
constexpr std::string_view kAction = "Save your place";
constexpr std::string_view kAddress = "brackwend.app/walks";

constexpr std::string_view kPostFill = "#174F41";
// A literal colour, passed in the same argument that elsewhere takes a style name such as "Text/On
// brand".
constexpr std::string_view kMutedOnBrand = "#CFE6DE";



// Gives, for example, "Square · 1080 × 1080"; the tests compare these layer names character by
// character.
std::string post_name(const SocialPostSize& s) {
  return std::string(s.name) + " \u00B7 " + kit_number_text(s.width) + " \u00D7 " + kit_number_text(s.height);
}

}  // namespace

// The order is significant: posts are created in it, and the tests match post i to row i.
std::span<const SocialPostSize> social_post_sizes() { return kSizes; }

// For the Banner, 500 / 18 = 27.8 gives 28. Square, Portrait and Story are all 1080 on their
// shorter side, so they share the unit 60 and the same text sizes.
double social_post_unit(const SocialPostSize& size) { return std::round(std::min(size.width, size.height) / 18); }

KitResult social_post(TemplateKit& kit, NodeId page, const SocialPostSize& s) {
  const double u = social_post_unit(s);
  // True for the Link preview (1200 > 945) and the Banner (1500 > 750); the Square stays vertical,
  // as 1080 is below 1620.
  const bool landscape = s.width > 1.5 * s.height;
  // Fixed sizing keeps the exact post dimensions whatever the text needs, and clipping cuts off
  // what runs over. Gap and padding are 0 so that the picture reaches the edges; the margin
  // belongs to "Words".
  auto post = kit_stack(kit, "frame", page, post_name(s), landscape ? "horizontal" : "vertical", 0, Value(0),
                        Value(Object{{"fill", Value(kPostFill)},
                                     {"clip", Value(true)},
                                     {"sizingH", "fixed"},
                                     {"sizingV", "fixed"},
                                     {"width", number(s.width)},
                                     {"height", number(s.height)},
                                     {"x", number(s.x)},
                                     {"y", number(s.y)}}));
  if (!post) return post;
  // Fills what the picture leaves, 1080 - 324 = 756 high in the Square, and spreads logo, message
  // and action over that height.
  auto words = kit_stack(kit, "frame", *post, "Words", "vertical", u, number(u * 1.2),
                         Value(Object{{"sizingH", "fill"}, {"sizingV", "fill"}, {"mainAlign", "spaceBetween"}}));
  if (!words) return words;

  auto logo = kit_stack(kit, "frame", *words, "Logo", "horizontal", u * 0.3, Value(0),
                        Value(Object{{"crossAlign", "center"}}));
  if (!logo) return logo;
  if (auto icon = kit_icon(kit, "frame", *logo, starter_icon("Mountain"), 0, 0, std::round(u * 0.9), "Brand/Accent"); !icon)
    return std::unexpected(std::move(icon.error()));
  if (auto t = kit_text_with_font(kit, *logo, kBrand, {u * 0.62, u * 0.9}, "Semi Bold", "Text/On brand", empty()); !t)
    return t;

  auto message = kit_stack(kit, "frame", *words, "Message", "vertical", u * 0.5, Value(0),
                           Value(Object{{"sizingH", "fill"}}));
  if (!message) return message;
  // Headline and body take the full width, wrap, and grow in height with their lines.
  const Value grows(Object{{"sizingH", "fill"}, {"textAutoResize", "height"}});
  if (auto t = kit_text_with_font(kit, *message, kEyebrow, {u * 0.5, u * 0.7}, "Semi Bold", "Brand/Accent",
                                  Value(Object{{"letterSpacing", "8%"}}));
      !t)
    return t;
  if (auto t = kit_text_with_font(kit, *message, kHeadline, {u * 1.8, u * 1.8 * 1.08}, "Bold", "Text/On brand", grows);
      !t)
    return t;
  if (auto t = kit_text_with_font(kit, *message, kBody, {u * 0.6, u * 0.9}, "Regular", kMutedOnBrand, grows); !t)
    return t;

  auto action = kit_stack(kit, "frame", *words, "Action", "horizontal", u * 0.6, Value(0),
                          Value(Object{{"crossAlign", "center"}}));
  if (!action) return action;
  // The radius is far more than half the button's height, about 1.6 units or 96 in the Square, so
  // the ends are fully round.
  auto button = kit_stack(kit, "frame", *action, "Button", "horizontal", 0,
                          Value(Array{number(u * 0.4), number(u * 0.8), number(u * 0.4), number(u * 0.8)}),
                          Value(Object{{"fill", "Brand/Accent"}, {"cornerRadius", Value(999)}}));
  if (!button) return button;
  if (auto t = kit_text_with_font(kit, *button, kAction, {u * 0.55, u * 0.8}, "Semi Bold", "Text/Primary", empty()); !t)
    return t;
  if (auto t = kit_text_with_font(kit, *action, kAddress, {u * 0.5, u * 0.8}, "Medium", kMutedOnBrand, empty()); !t)
    return t;

  // Created after "Words", so it lands to the right in a landscape post and below in the others.
  // The Link preview gets 1200 * 0.4 = 480 of width; the Story gets 1920 * 0.36 = 691.2, rounded
  // to 691, of height; the Square, not being taller than wide, uses 0.3 and gets 324.
  KitResult picture = landscape ? kit_picture(kit, *post, "Picture", s.width * 0.4, s.height,
                                              Value(Object{{"sizingV", "fill"}}))
                                : kit_picture(kit, *post, "Picture", s.width,
                                              std::round(s.height * (s.height > s.width ? 0.36 : 0.3)),
                                              Value(Object{{"sizingH", "fill"}}));
  if (!picture) return picture;
  return post;
}

KitDone template_social_posts(TemplateKit& kit) {
  // The theme comes first because the posts refer to its styles by name.
  if (auto done = kit_starter_theme(kit); !done) return done;
  if (auto done = kit_rename_page(kit, "Posts"); !done) return done;
  const OpenDoc* tab = kit.engine.active_tab();
  if (!tab || !tab->page) return fail(CommandError::no_open_document());
  const NodeId page = *tab->page;
  for (const SocialPostSize& s : kSizes) {
    if (auto post = social_post(kit, page, s); !post) return fail(std::move(post.error()));
  }
  return {};
}

}  // namespace sketvane::engine
