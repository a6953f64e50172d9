/*
 * Pins down, with small JSON texts, what the readers make of good, odd and oversized input. A test
 * parses a text, hands the Value to a reader and compares the result with fixed values, so the
 * tables also record the defaults and clamps. Readers that need an import context get one created
 * inside the test and shared by that test's calls. Its warnings, missing-image count and
 * placeholder pictures add up, so an expected total depends on the calls made before it, and
 * adding or moving a call can change a later total. No context passes from one test to another.
 */
#include "format/rest/rest_readers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "format/format_test_support.hpp"
#include "format/image_store.hpp"

namespace sketvane::format {
namespace {

// A text that does not parse fails the test but does not stop it: the caller goes on with a
// default Value, and the failure message shows the text.
Value parse(std::string_view text) {
  auto v = base::json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : Value();
}

// The "g" format keeps six significant digits, which hides float rounding: an alpha stored as the
// float nearest 0.1 still prints as "0.1". Expected colours can therefore be written as short
// decimals.
std::string color_text(const doc::Color& c) { return fmt::format("{:g},{:g},{:g},{:g}", c.r, c.g, c.b, c.a); }

TEST(RestValueReaders, NamesColoursAndMatrices) {
  EXPECT_EQ(blend_mode_from_name("LINEAR_BURN"), doc::BlendMode::PlusDarker);
  EXPECT_EQ(blend_mode_from_name("LINEAR_DODGE"), doc::BlendMode::PlusLighter);
  // Names must match exactly: lower case or a trailing space gives none rather than a near match.
  EXPECT_EQ(blend_mode_from_name("normal"), std::nullopt);
  EXPECT_EQ(blend_mode_from_name("NORMAL "), std::nullopt);

  // A missing r, g or b rejects the whole colour, while an alpha that is no number only falls back
  // to 1. Out-of-range components are pulled in, so b 2 becomes 1 and a -1 becomes 0.
  const std::pair<std::string_view, std::string_view> colours[] = {
      {R"({"r": 1, "g": 0.5, "b": 2})", "1,0.5,1,1"},
      {R"({"r": 1, "g": 0})", "none"},
      {R"({"r": 1, "g": 0, "b": 0, "a": "0.5"})", "1,0,0,1"},
      {R"({"r": -3, "g": 1e308, "b": 0, "a": -1})", "0,1,0,0"},
  };
  for (const auto& [text, want] : colours) {
    const auto c = rest_color(parse(text));
    EXPECT_EQ(c ? color_text(*c) : "none", want) << text;
  }

  // The limits are inclusive: 1000000 and 10000000 pass, twice as much is refused rather than
  // clamped. A short row, a missing row or a text in place of a number also gives none.
  const std::pair<std::string_view, bool> matrices[] = {
      {"[[1, 0, 5], [0, 1, 7]]", true},
      {"[[1, 0], [0, 1, 7]]", false},
      {"[[2000000, 0, 0], [0, 1, 0]]", false},
      {"[[1000000, 0, 0], [0, -1000000, 0]]", true},
      {"[[1, 0, 20000000], [0, 1, 0]]", false},
      {"[[1, 0, 10000000], [0, 1, -10000000]]", true},
      {"[[1, 0, \"5\"], [0, 1, 7]]", false},
      {"[[1, 0, 5]]", false},
  };
  for (const auto& [text, ok] : matrices) EXPECT_EQ(rest_transform(parse(text)).has_value(), ok) << text;
  // The outer array may hold extra elements; the 9 is ignored. The file stores rows and Transform
  // takes columns, so rows 1 2 5 and 3 4 7 become a=1, b=3, c=2, d=4, e=5, f=7.
  EXPECT_EQ(rest_transform(parse("[[1, 2, 5], [3, 4, 7], 9]")), (geom::Transform{1, 3, 2, 4, 5, 7}));

  EXPECT_EQ(first_200_chars(std::string(300, 'a')).size(), 200u);
  // 200 characters whose last is three bytes, then one more: exactly that
  // one more is dropped.
  const std::string text = std::string(199, 'a') + "\u20ac" + "b";
  // The limit counts characters, not bytes: the kept text is 199 + 3 = 202 bytes long, and the
  // euro sign is not split.
  EXPECT_EQ(first_200_chars(text), std::string(199, 'a') + "\u20ac");
  EXPECT_EQ(finite_number_field(nullptr, "x"), std::nullopt);
  // A number written as text is not converted, so "12" gives none, while the JSON integer 7
  // arrives as the double 7.0.
  const Value numbers = parse(R"({"s": "12", "i": 7})");
  EXPECT_EQ(finite_number_field(&numbers, "s"), std::nullopt);
  EXPECT_EQ(finite_number_field(&numbers, "i"), 7.0);
}

TEST(RestValueReaders, GradientsBlursNoiseAndShadowsAreClamped) {
  // A paint object and the three handles expected from it; the handles are points in the same
  // order as the file's list: start, end, width.
  struct Case {
    std::string_view paint;
    geom::Point from, to, width;
  };
  // With only two handles the width is the start plus the start-to-end vector turned a quarter:
  // from (0, 0) to (1, 0) gives (0, 1). One unreadable handle, here an x given as text, discards
  // the whole list for the default line. Coordinates are clamped to -1000..1000, so 1e300 becomes
  // 1000.
  const Case gradients[] = {
      {"{}", {0.5, 0}, {0.5, 1}, {-0.5, 0}},
      {R"({"gradientHandlePositions": [{"x": 0, "y": 0}, {"x": 1, "y": 0}]})", {0, 0}, {1, 0}, {0, 1}},
      {R"({"gradientHandlePositions": [{"x": 0, "y": 0}, {"x": "1", "y": 0}]})", {0.5, 0}, {0.5, 1}, {-0.5, 0}},
      {R"({"gradientHandlePositions": [{"x": -5000, "y": 1e300}, {"x": 1000, "y": -1000}, {"x": 2e9, "y": 3}]})",
       {-1000, 1000}, {1000, -1000}, {1000, 3}},
  };
  for (const Case& c : gradients) {
    const doc::Gradient g = rest_gradient(doc::GradientKind::Linear, parse(c.paint));
    EXPECT_EQ(g.from, c.from) << c.paint;
    EXPECT_EQ(g.to, c.to) << c.paint;
    EXPECT_EQ(g.width, c.width) << c.paint;
    // None of these paints has stops, so a default pair is filled in and the gradient can still be
    // drawn.
    EXPECT_EQ(g.stops.size(), 2u) << c.paint;
  }
  EXPECT_EQ(rest_gradient(doc::GradientKind::Radial, parse("{}")).from, (geom::Point{0.5, 0.5}));
  // The first stop has no position and is dropped. One readable stop is enough to keep the default
  // pair out, hence a list of one, with 1.5 clamped to 1.
  const auto stops = rest_gradient(doc::GradientKind::Linear,
                                   parse(R"({"gradientStops": [{"color": {"r": 1, "g": 0, "b": 0}},
                                     {"position": 1.5, "color": {"r": 0, "g": 1, "b": 0, "a": 0.5}}]})"))
                         .stops;
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].position, 1.0f);
  EXPECT_EQ(stops[0].color.a, 0.5f);

  // The start offset lacks y, so the whole point falls back to (0.5, 0) instead of mixing the
  // given x with a default y. Both radii are capped at 10000.
  const doc::Blur blur = rest_blur(parse(R"({"blurType": "PROGRESSIVE", "startOffset": {"x": 0.2},
      "endOffset": {"x": 0.3, "y": 0.9}, "startRadius": 20000})"),
                                   50000);
  EXPECT_EQ(blur.blur_type, doc::BlurType::Progressive);
  EXPECT_EQ(blur.start, (geom::Point{0.5, 0}));
  EXPECT_EQ(blur.end, (geom::Point{0.3, 0.9}));
  EXPECT_EQ(blur.radius, 10000);
  EXPECT_EQ(blur.start_radius, 10000);
  // NaN needs its own case because it compares false with both ends of a range; the radius must
  // come out as 0.
  EXPECT_EQ(rest_blur(parse("{}"), NAN).radius, 0);

  // The vector wins over "noiseSize", and two equal components collapse to one size: (4, 4) gives
  // 4 with no second value, while (4, 6) keeps both.
  EXPECT_EQ(rest_noise_size(parse(R"({"noiseSize": 3, "noiseSizeVector": {"x": 4, "y": 4}})"), 0.5),
            (std::pair<double, std::optional<double>>{4, std::nullopt}));
  EXPECT_EQ(rest_noise_size(parse(R"({"noiseSizeVector": {"x": 4, "y": 6}})"), 0.5),
            (std::pair<double, std::optional<double>>{4, 6}));
  EXPECT_EQ(rest_noise_size(parse("{}"), 0.5), (std::pair<double, std::optional<double>>{0.5, std::nullopt}));

  // An offset without y counts as no offset, and a blend mode meant for layers, PASS_THROUGH,
  // becomes Normal. The colour defaults to black at a quarter alpha.
  const doc::Shadow plain = rest_shadow(parse(R"({"offset": {"x": 3}, "blendMode": "PASS_THROUGH"})"), 7);
  EXPECT_EQ(color_text(plain.color), "0,0,0,0.25");
  EXPECT_EQ(plain.offset, (geom::Point{0, 0}));
  EXPECT_EQ(plain.radius, 7);
  EXPECT_EQ(plain.blend, doc::BlendMode::Normal);
  EXPECT_FALSE(plain.show_behind);
  // Offset and spread are clamped on both sides, so -5e9 becomes -1e6 and keeps its sign.
  const doc::Shadow far = rest_shadow(
      parse(R"({"offset": {"x": 3e9, "y": -3e9}, "spread": -5e9, "blendMode": "MULTIPLY", "showShadowBehindNode": true})"),
      0);
  EXPECT_EQ(far.offset, (geom::Point{1e6, -1e6}));
  EXPECT_EQ(far.spread, -1e6);
  EXPECT_EQ(far.blend, doc::BlendMode::Multiply);
  EXPECT_TRUE(far.show_behind);
}

TEST(RestValueReaders, DeviceNamesBySize) {
  // Height matters as well as width: 1024 wide is a tablet at 1366 high but a desktop at 1500. A
  // zero side or no size at all gives "None".
  const std::pair<std::optional<std::pair<double, double>>, std::string_view> cases[] = {
      {{{390, 844}}, "iPhone 16"},   {{{430, 932}}, "iPhone 16 Pro Max"}, {{{744, 1133}}, "iPad mini"},
      {{{1024, 1366}}, "iPad mini"}, {{{1024, 1500}}, "Desktop"},         {{{1440, 1024}}, "Desktop"},
      {{{0, 500}}, "None"},          {std::nullopt, "None"},
  };
  for (const auto& [size, want] : cases) EXPECT_EQ(device_name_for_size(size), want);
}

TEST(RestPaints, SolidAndImagePaintsAreReadWithTheirClamps) {
  // One context serves the whole test, so the image counts checked near the end include the
  // references read in the rotation, scale and stretch cases.
  RestImportContext context;
  const auto paint = [&](std::string_view text) { return rest_paint(context, parse(text)); };
  const auto half = paint(R"({"type": "SOLID", "opacity": 0.5, "color": {"r": 1, "g": 0, "b": 0, "a": 0.5}})");
  ASSERT_TRUE(half);
  // The colour's alpha moves into the paint's opacity: 0.5 * 0.5 = 0.25, and the colour itself
  // becomes opaque. Keeping the alpha in both places would apply it twice.
  EXPECT_EQ(half->opacity, 0.25f);
  EXPECT_EQ(std::get<doc::SolidPaint>(half->kind).color.a, 1.0f);
  EXPECT_EQ(color_text(std::get<doc::SolidPaint>(paint(R"({"type": "SOLID"})")->kind).color), "0,0,0,1");
  for (const auto& [opacity, want] : std::vector<std::pair<std::string_view, float>>{{"1", 1}, {"2", 1}, {"-1", 0}})
    EXPECT_EQ(paint(fmt::format(R"({{"type": "SOLID", "opacity": {}}})", opacity))->opacity, want) << opacity;
  EXPECT_EQ(paint(R"({"type": "SOLID", "blendMode": "PASS_THROUGH"})")->blend, doc::BlendMode::Normal);
  // A type that is no text gives no paint.
  EXPECT_FALSE(paint(R"({"type": 5})"));

  // Degrees are rounded to the nearest quarter turn and wrapped into 0..3: 45 goes up to 1 and 44
  // down to 0, and -90 is -1, which wraps to 3. For 1e9 the division gives about 11111111.1, and
  // 11111111 modulo 4 is 3.
  const std::pair<std::string_view, int> rotations[] = {{"90", 1},  {"-90", 3}, {"45", 1},  {"44", 0},
                                                        {"180", 2}, {"270", 3}, {"-180", 2}, {"1e9", 3}};
  for (const auto& [rotation, want] : rotations) {
    const auto p = paint(fmt::format(R"({{"type": "IMAGE", "imageRef": "r", "rotation": {}}})", rotation));
    EXPECT_EQ(std::get<doc::ImagePaint>(p->kind).rotation, want) << rotation;
  }
  // Zero and negative factors fall back to 1 instead of being clamped to a tiny scale; large ones
  // stop at 1000.
  const std::pair<std::string_view, double> scales[] = {{"0", 1}, {"5000", 1000}, {"-2", 1}, {"2.5", 2.5}};
  for (const auto& [scale, want] : scales) {
    const auto p = paint(fmt::format(R"({{"type": "IMAGE", "imageRef": "r", "scalingFactor": {}}})", scale));
    EXPECT_EQ(std::get<doc::ImagePaint>(p->kind).scale, want) << scale;
  }
  // The transform is readable, but its first row is all zero, so it has no inverse and no crop is
  // stored although the mode stays Crop. Filter values are clamped one by one: 3 becomes 1, and
  // the text given for "shadows" leaves that filter at 0.
  const auto stretch = std::get<doc::ImagePaint>(
      paint(R"({"type": "IMAGE", "scaleMode": "STRETCH", "imageTransform": [[0, 0, 0], [0, 1, 0]],
                "filters": {"exposure": 3, "tint": -0.5, "shadows": "x"}})")
          ->kind);
  EXPECT_EQ(stretch.scale_mode, doc::ScaleMode::Crop);
  EXPECT_FALSE(stretch.crop);
  EXPECT_EQ(stretch.filters.exposure, 1);
  EXPECT_EQ(stretch.filters.tint, -0.5f);
  EXPECT_EQ(stretch.filters.shadows, 0);

  // Missing images: one grey 64 x 64 placeholder per name, each name
  // counted once; its key is an image key, so the document still saves.
  const auto image_of = [&](std::string_view ref) {
    return std::get<doc::ImagePaint>(paint(fmt::format(R"({{"type": "IMAGE", "imageRef": "{}"}})", ref))->kind).image;
  };
  EXPECT_EQ(context.missing_images, 2u);  // "r" and the empty reference
  // A paint without "imageRef" behaves like one with an empty reference, so it reuses the
  // placeholder already made for the stretch case.
  EXPECT_EQ(std::get<doc::ImagePaint>(paint(R"({"type": "IMAGE"})")->kind).image, stretch.image);
  const std::string r = image_of("r");
  EXPECT_NE(r, stretch.image);
  // Both references share their first 200 characters, so they get the same placeholder picture.
  EXPECT_EQ(image_of(std::string(300, 'q')), image_of(std::string(200, 'q') + "z"));
  // The count goes by the full reference and the pictures by the cut name. The two long references
  // raise the count from 2 to 4 but add a single picture, so there are three: for "r", for the
  // empty reference and for the long name.
  EXPECT_EQ(context.missing_images, 4u);
  EXPECT_EQ(context.document.images.size(), 3u);
  for (const auto& [key, image] : context.document.images) {
    EXPECT_TRUE(is_image_hash(key)) << key;
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 64u);
  }
}

TEST(RestPaints, ImagesComeOnlyFromTheImageSource) {
  RestImportContext context;
  std::vector<std::string> asked;
  // Three outcomes are covered: a real PNG 3 wide, bytes that are no image, and no bytes at all.
  // Each call is recorded so that the test can tell a remembered answer from a second request.
  context.image_source.image_bytes = [&](std::string_view ref) -> std::optional<std::vector<std::uint8_t>> {
    asked.emplace_back(ref);
    if (ref == "photo") return testing::make_png(3, 2, 1);
    if (ref == "junk") return std::vector<std::uint8_t>{'n', 'o'};
    return std::nullopt;
  };
  const auto image_of = [&](std::string_view ref) {
    auto p = rest_paint(context, parse(fmt::format(R"({{"type": "IMAGE", "imageRef": "{}"}})", ref)));
    return std::get<doc::ImagePaint>(p->kind).image;
  };
  const std::string photo = image_of("photo");
  EXPECT_EQ(context.document.images.at(photo).width, 3u);
  EXPECT_EQ(image_of("photo"), photo);
  const std::string junk = image_of("junk");
  EXPECT_EQ(image_of("junk"), junk);
  // Placeholders differ by reference, so two missing images do not end up as the same picture.
  EXPECT_NE(image_of("gone"), junk);
  // Each reference is asked once; the bytes that are no image count as missing.
  EXPECT_EQ(asked, (std::vector<std::string>{"photo", "junk", "gone"}));
  // "junk" and "gone" count as missing; reading "junk" a second time does not add to the total.
  EXPECT_EQ(context.missing_images, 2u);
  EXPECT_EQ(context.document.images.at(junk).width, 64u);
}

TEST(RestPaints, UnsupportedKindsAreCountedOnce) {
  RestImportContext context;
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(rest_paint(context, parse(R"({"type": "VIDEO"})")));
  EXPECT_FALSE(rest_effect(context, parse(R"({"type": "MOTION_BLUR"})")));
  // Texts come out in the order they were first raised, with the repeat count appended only when a
  // text was raised more than once.
  EXPECT_EQ(context.warnings.texts(),
            (std::vector<std::string>{"VIDEO paints are not supported and were skipped (\u00d710)",
                                      "MOTION_BLUR effects are not supported and were skipped"}));
  // 300 elements of which the first ten are unreadable: the 256-element cap.
  std::string list = "[";
  for (int i = 0; i < 300; ++i) list += i < 10 ? R"({"type": 1},)" : R"({"type": "SOLID"},)";
  // Overwrites the last comma, so the list closes as valid JSON.
  list.back() = ']';
  const Value paints = parse(list);
  // The cap applies to elements looked at, not to paints accepted: 256 - 10 = 246. Counting
  // accepted paints would give 256 here.
  EXPECT_EQ(read_rest_paint_list(paints.as_array(), context).size(), 246u);
}

TEST(RestEffects, EveryKindWithItsDefaultsAndClamps) {
  RestImportContext context;
  // Dereferences without a check, so use it only with objects that must give an effect; the cases
  // expecting none call rest_effect directly.
  const auto effect = [&](std::string_view text) { return *rest_effect(context, parse(text)); };
  // A depth of 0 is raised to 1, the light angle is capped at 3600, and the absent frost takes its
  // default of 4.
  const doc::Glass glass = std::get<doc::Glass>(effect(R"({"type": "GLASS", "depth": 0, "lightAngle": 5000})").kind);
  EXPECT_EQ(glass.depth, 1);
  EXPECT_EQ(glass.light_angle, 3600);
  EXPECT_EQ(glass.frost, 4);
  EXPECT_EQ(std::get<doc::Texture>(effect(R"({"type": "TEXTURE"})").kind).radius, 4);
  EXPECT_EQ(std::get<doc::LayerBlur>(effect(R"({"type": "LAYER_BLUR"})").kind).radius, 0);
  EXPECT_EQ(std::get<doc::BackgroundBlur>(effect(R"({"type": "BACKGROUND_BLUR", "radius": 1e7})").kind).radius, 10000);
  // Without colours in the file the duotone noise gets black and white, both at a quarter alpha,
  // so its two tones still differ.
  const doc::Noise noise = std::get<doc::Noise>(effect(R"({"type": "NOISE", "noiseType": "DUOTONE"})").kind);
  EXPECT_EQ(noise.mode, doc::NoiseMode::Duo);
  EXPECT_EQ(color_text(noise.color), "0,0,0,0.25");
  EXPECT_EQ(color_text(noise.secondary), "1,1,1,0.25");
  // Shadow radii may reach 1e6, whereas blurs stop at 10000. A hidden effect is still read and
  // keeps its visible flag.
  const doc::Effect shadow = effect(R"({"type": "DROP_SHADOW", "radius": 2e6, "visible": false})");
  EXPECT_EQ(std::get<doc::DropShadow>(shadow.kind).radius, 1e6);
  EXPECT_FALSE(shadow.visible);
  EXPECT_TRUE(std::holds_alternative<doc::InnerShadow>(effect(R"({"type": "INNER_SHADOW"})").kind));
  // An effect without a type is dropped silently, unlike a named kind that is unsupported; the
  // empty warning list below checks this.
  EXPECT_FALSE(rest_effect(context, parse(R"({"radius": 3})")));
  EXPECT_EQ(context.warnings.size(), 0u);
}

TEST(RestLayoutGrids, PatternsDefaultsAndCounts) {
  EXPECT_FALSE(rest_layout_grid(parse("{}")));
  // Pattern names are case-sensitive, and an unknown one gives no grid.
  EXPECT_FALSE(rest_layout_grid(parse(R"({"pattern": "columns"})")));
  const doc::LayoutGrid grid = *rest_layout_grid(parse(R"({"pattern": "GRID"})"));
  EXPECT_EQ(grid.kind, doc::GridKind::Grid);
  EXPECT_EQ(grid.size, 10);
  EXPECT_EQ(grid.count, 0u);
  EXPECT_EQ(grid.gutter, 20);
  EXPECT_EQ(grid.offset, 0);
  EXPECT_EQ(grid.align, doc::GridAlign::Stretch);
  EXPECT_EQ(color_text(grid.color), "1,0,0,0.1");
  EXPECT_TRUE(grid.visible);
  // The default colour depends on the pattern: red for GRID, blue for ROWS.
  EXPECT_EQ(color_text(rest_layout_grid(parse(R"({"pattern": "ROWS"})"))->color), "0,0.4,1,0.1");
  EXPECT_EQ(rest_layout_grid(parse(R"({"pattern": "ROWS", "color": {"r": 0, "g": 0, "b": 0, "a": 0.3}})"))->color.a,
            0.3f);
  // Fractions are cut, so 12.7 gives 12. A value above 1000 is not clamped but becomes 0: 1000
  // passes, 1000.5 does not. A count written as text also gives 0.
  const std::pair<std::string_view, std::uint32_t> counts[] = {{"12.7", 12}, {"1000", 1000}, {"1000.5", 0},
                                                               {"-1", 0},    {"0", 0},       {"\"4\"", 0}};
  for (const auto& [count, want] : counts)
    EXPECT_EQ(rest_layout_grid(parse(fmt::format(R"({{"pattern": "COLUMNS", "count": {}}})", count)))->count, want)
        << count;
  // Negative sizes become 0, but a gutter of the wrong type takes the default 20, so a bad value
  // and a missing one are treated alike there.
  const doc::LayoutGrid odd = *rest_layout_grid(
      parse(R"({"pattern": "COLUMNS", "sectionSize": -5, "gutterSize": "8", "offset": -3, "alignment": "CENTER"})"));
  EXPECT_EQ(odd.size, 0);
  EXPECT_EQ(odd.gutter, 20);
  EXPECT_EQ(odd.offset, 0);
  EXPECT_EQ(odd.align, doc::GridAlign::Center);

  // Several REST fields can share a group under another name, as "textAlignVertical" does with
  // "textStyle". The match is exact, so "Fills" has no group.
  const std::pair<std::string_view, std::optional<std::string_view>> groups[] = {
      {"strokeWeight", "strokes"}, {"reactions", "interactions"}, {"fills", "fills"},
      {"textAlignVertical", "textStyle"}, {"Fills", std::nullopt}, {"componentProperties", std::nullopt}};
  for (const auto& [field, want] : groups) EXPECT_EQ(override_field_group(field), want) << field;
}

TEST(RestGeometry, PathsRulesAndLimits) {
  RestImportContext context;
  // The doubled braces are the format library's escape for literal ones; the geometry text is put
  // in as the value of "fillGeometry".
  const auto read = [&](std::string_view geometry) {
    return read_rest_geometry(context, parse(fmt::format(R"({{"fillGeometry": {}}})", geometry)), "fillGeometry");
  };
  const auto one = read(R"([{"path": "M0 0L10 0Z", "windingRule": "EVENODD"}])");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->winding, doc::Winding::EvenOdd);
  // Size counts path commands: move, line and close make 3.
  EXPECT_EQ(one->path.size(), 3u);
  // Both entries are joined, 3 + 3 = 6 commands, and the second entry's EVENODD is ignored because
  // the first one accepted sets the rule.
  const auto two = read(R"([{"path": "M0 0L1 0Z", "windingRule": "NONZERO"}, {"path": "M5 5L6 6Z", "windingRule": "EVENODD"}])");
  EXPECT_EQ(two->winding, doc::Winding::NonZero);
  EXPECT_EQ(two->path.size(), 6u);
  // Three of four entries are skipped: one reaches past the coordinate limit, one is no text and
  // one ends in an incomplete command. Only the last gives commands, and the warning counts 2
  // because an entry that is no text is passed over silently.
  const auto far = read(R"([{"path": "M0 0L20000000 0Z"}, {"path": 5}, {"path": "M0 0 L"}, {"path": "M1 1L2 2"}])");
  EXPECT_EQ(far->path.size(), 2u);
  EXPECT_EQ(context.warnings.texts(),
            (std::vector<std::string>{"invalid or oversized vector path data was skipped (\u00d72)"}));
  EXPECT_FALSE(read("[]"));
  EXPECT_FALSE(read(R"([{"path": ""}])"));
}

// The parsed layer is destroyed when this returns, so the checks that follow rely on the TextData
// holding its own data.
doc::TextData text_of(RestImportContext& context, std::string_view layer) {
  return map_rest_text(context, parse(layer));
}

TEST(RestText, TypeStylesAndParagraphs) {
  RestImportContext context;
  const doc::TextData plain = text_of(context, R"({"characters": "Hi"})");
  EXPECT_EQ(plain.style.font_family, "Inter");
  EXPECT_EQ(plain.style.font_style, "Regular");
  EXPECT_EQ(plain.style.font_size, 12);
  EXPECT_EQ(plain.align_h, doc::TextAlignH::Left);
  EXPECT_EQ(plain.auto_resize, doc::TextAutoResize::None);
  EXPECT_TRUE(plain.runs.empty());

  // A named style wins over the weight, but a blank one counts as absent: two spaces with weight
  // 300 give "Light". Weights between or beyond the named ones still get a name, as 349.9 gives
  // Light and 1e9 gives Black.
  const std::pair<std::string_view, std::string_view> font_styles[] = {
      {R"({"fontWeight": 700})", "Bold"},
      {R"({"fontWeight": 700, "italic": true})", "Bold Italic"},
      {R"({"italic": true})", "Italic"},
      {R"({"fontWeight": 349.9})", "Light"},
      {R"({"fontStyle": "  ", "fontWeight": 300})", "Light"},
      {R"({"fontStyle": "Condensed", "fontWeight": 900})", "Condensed"},
      {R"({"fontWeight": 1e9})", "Black"},
  };
  for (const auto& [style, want] : font_styles)
    EXPECT_EQ(rest_text_style(context, parse(style), doc::TextStyle{}).font_style, want) << style;

  const doc::TextStyle base;
  const auto style = [&](std::string_view text) { return rest_text_style(context, parse(text), base); };
  // The unit decides which key is read. FONT_SIZE_% needs the percentage and leaves the base
  // untouched without it, even when a pixel height is present, and INTRINSIC_% means auto whatever
  // the pixels say.
  EXPECT_EQ(style(R"({"lineHeightUnit": "FONT_SIZE_%", "lineHeightPercentFontSize": 150})").line_height,
            (doc::LineHeight{doc::LineHeight::Percent{150}}));
  EXPECT_EQ(style(R"({"lineHeightUnit": "FONT_SIZE_%", "lineHeightPx": 20})").line_height, base.line_height);
  EXPECT_EQ(style(R"({"lineHeightUnit": "INTRINSIC_%", "lineHeightPx": 20})").line_height,
            (doc::LineHeight{doc::LineHeight::Auto{}}));
  EXPECT_EQ(style(R"({"lineHeightUnit": "PIXELS", "lineHeightPx": -3})").line_height,
            (doc::LineHeight{doc::LineHeight::Pixels{0}}));
  // Zero spacing is stored as 0 percent, other values as pixels limited to 10000.
  EXPECT_EQ(style(R"({"letterSpacing": 0})").letter_spacing, (doc::LetterSpacing{doc::LetterSpacing::Percent{0}}));
  EXPECT_EQ(style(R"({"letterSpacing": 20000})").letter_spacing,
            (doc::LetterSpacing{doc::LetterSpacing::Pixels{10000}}));
  EXPECT_EQ(style(R"({"fontSize": 1e9})").font_size, 10000);
  // A size of 0 is not clamped to some minimum; the style keeps 12.
  EXPECT_EQ(style(R"({"fontSize": 0})").font_size, 12);
  // A link to a node is not stored as a URL, while a hyperlink without a type is accepted if it
  // has one.
  EXPECT_EQ(style(R"({"hyperlink": {"type": "NODE", "url": "x"}})").link, std::nullopt);
  EXPECT_EQ(style(R"({"hyperlink": {"url": "https://a"}})").link, "https://a");
  EXPECT_EQ(style(R"({"textDecorationStyle": "SOLID"})").decoration_look, std::nullopt);
  EXPECT_EQ(style(R"({"textDecorationStyle": "WAVY"})").decoration_look->style, doc::DecorationStyle::Wavy);

  // A type style object and the paragraph values expected from it.
  struct Paragraph {
    std::string_view style;
    doc::TextAutoResize resize;
    std::uint32_t max_lines;
    double paragraph_spacing;
    double list_spacing;
  };
  // Truncation at the end overrides the HEIGHT resize mode. Line limits are cut to whole numbers,
  // so 0.5 gives 0 and 3.9 gives 3, and stop at 10000. Paragraph spacing may reach 1e6, but list
  // spacing only 10000.
  const Paragraph paragraphs[] = {
      {R"({"textAutoResize": "HEIGHT", "textTruncation": "ENDING", "maxLines": 0.5})", doc::TextAutoResize::Truncate,
       0, 0, 0},
      {R"({"maxLines": 1e9, "paragraphSpacing": -5, "listSpacing": 50000})", doc::TextAutoResize::None, 10000, 0,
       10000},
      {R"({"textAutoResize": "WIDTH_AND_HEIGHT", "maxLines": 3.9, "paragraphSpacing": 2e9})",
       doc::TextAutoResize::WidthAndHeight, 3, 1e6, 0},
  };
  for (const Paragraph& p : paragraphs) {
    const doc::TextData t = text_of(context, fmt::format(R"({{"characters": "a", "style": {}}})", p.style));
    EXPECT_EQ(t.auto_resize, p.resize) << p.style;
    EXPECT_EQ(t.max_lines, p.max_lines) << p.style;
    EXPECT_EQ(t.paragraph_spacing, p.paragraph_spacing) << p.style;
    EXPECT_EQ(t.list_spacing, p.list_spacing) << p.style;
  }
  // Feature tags are lower-cased and the number 0 counts as off. "ss01x" has five characters, not
  // the four of an OpenType tag, and is dropped.
  const doc::TextData flags =
      text_of(context, R"({"style": {"openTypeFlags": {"LIGA": 0, "Kern": true, "ss01x": true}}})");
  EXPECT_EQ(flags.features, (std::map<std::string, bool, std::less<>>{{"kern", true}, {"liga", false}}));
  EXPECT_EQ(context.warnings.size(), 0u);
}

TEST(RestText, RunsFollowUtf16OverridesAndListsCollapse) {
  RestImportContext context;
  // Overrides have one entry per UTF-16 unit, while runs count characters. The emoji takes two
  // units, so entries 0, 1, 1, 2 cover a, emoji, b and give runs 1..2 and 2..3. Using the entry
  // index directly would shift the second run to 3..4.
  const doc::TextData runs = text_of(context, R"({"characters": "a\ud83d\ude00b",
      "characterStyleOverrides": [0, 1, 1, 2],
      "styleOverrideTable": {"1": {"fontWeight": 700}, "2": {"fontSize": 30}}})");
  ASSERT_EQ(runs.runs.size(), 2u);
  EXPECT_EQ(runs.runs[0].start, 1u);
  EXPECT_EQ(runs.runs[0].end, 2u);
  EXPECT_EQ(runs.runs[0].style.font_style, "Bold");
  EXPECT_EQ(runs.runs[1].start, 2u);
  EXPECT_EQ(runs.runs[1].end, 3u);
  EXPECT_EQ(runs.runs[1].style.font_size, 30);

  // Entry 3 is not in the table and is counted at both places where it is used. Entry 1 exists but
  // sets the size the text already has, so it makes no run either.
  const doc::TextData missing = text_of(context, R"({"characters": "abcd", "characterStyleOverrides": [3, 0, 3, 1],
      "styleOverrideTable": {"1": {"fontSize": 12}}})");
  EXPECT_TRUE(missing.runs.empty());
  EXPECT_EQ(context.warnings.texts(),
            (std::vector<std::string>{"text style overrides refer to missing table entries (\u00d72)"}));

  // In the raw string the \n stays a JSON escape, so the parser turns it into the line break that
  // separates the two paragraphs.
  const auto lists = [&](std::string_view types, std::string_view indents) {
    return text_of(context, fmt::format(R"({{"characters": "one\ntwo", "lineTypes": {}, "lineIndentations": {}}})",
                                        types, indents));
  };
  // Paragraphs that agree in list type and indent collapse to one list style for the whole text,
  // leaving the paragraph list empty.
  const doc::TextData collapsed = lists(R"(["UNORDERED", "UNORDERED"])", "[0, 0]");
  EXPECT_EQ(collapsed.list, doc::ListStyle::Bulleted);
  EXPECT_TRUE(collapsed.paragraphs.empty());
  // Differing indents prevent the collapse, and 12 is limited to 8.
  const doc::TextData kept = lists(R"(["UNORDERED", "UNORDERED"])", "[0, 12]");
  ASSERT_EQ(kept.paragraphs.size(), 2u);
  EXPECT_EQ(kept.paragraphs[1].indent, 8u);
  // A paragraph outside any list loses its indent, so the 3 becomes 0.
  const doc::TextData none = lists(R"(["ORDERED", "NONE"])", "[1, 3]");
  ASSERT_EQ(none.paragraphs.size(), 2u);
  EXPECT_EQ(none.paragraphs[1].indent, 0u);

  // A fresh context keeps the table warning raised above out of the exact list compared below.
  RestImportContext long_context;
  // One character over the limit of 1,048,576. Plain ASCII makes bytes and characters equal, so
  // size() can check the cut.
  const std::string text(1'048'577, 'x');
  const doc::TextData cut = text_of(long_context, fmt::format(R"({{"characters": "{}"}})", text));
  EXPECT_EQ(cut.characters.size(), 1'048'576u);
  EXPECT_EQ(long_context.warnings.texts(),
            (std::vector<std::string>{"very long text was cut to 1,048,576 characters"}));
}

TEST(ImportWarnings, DistinctTextsAreCappedAndRepeatsCounted) {
  ImportWarnings warnings;
  // Only the first 200 distinct texts are stored. Repeats of stored texts still count after the
  // cap is reached, as w0 and w199 show, while w200 is neither added nor counted.
  for (int i = 0; i < 250; ++i) warnings.bump(fmt::format("w{}", i));
  warnings.bump("w0");
  warnings.bump("w199");
  warnings.bump("w200");
  const auto texts = warnings.texts();
  ASSERT_EQ(texts.size(), 200u);
  EXPECT_EQ(texts.front(), "w0 (\u00d72)");
  EXPECT_EQ(texts.back(), "w199 (\u00d72)");
  EXPECT_EQ(warnings.count("w200"), 0u);
}

}  // namespace
}  // namespace sketvane::format

namespace sketvane::format {
namespace {

// An export setting as "format size suffix" text.
std::string setting_text(const doc::ExportSetting& s) {
  // Indexed by the enum's numeric value, so the order must match doc's export formats; a new
  // format needs an entry here or the lookup reads past the end.
  const char* formats[] = {"png", "jpg", "svg", "pdf", "webp"};
  std::string size;
  // A setting holds one kind of size, so just one of these three tests fills the text.
  if (const auto* scale = std::get_if<doc::ExportByScale>(&s.size)) size = fmt::format("scale {}", scale->value);
  if (const auto* w = std::get_if<doc::ExportByWidth>(&s.size)) size = fmt::format("width {}", w->value);
  if (const auto* h = std::get_if<doc::ExportByHeight>(&s.size)) size = fmt::format("height {}", h->value);
  return fmt::format("{} {} \"{}\"", formats[static_cast<int>(s.format)], size, s.suffix);
}

TEST(RestExportSettings, EverySettingIsKeptWithinWhatTheDocumentHolds) {
  struct Case {
    std::string_view json;
    std::string_view setting;
  };
  // An unusable part falls back on its own and never drops the setting: even the bare number 5
  // gives a PNG at scale 1. Formats ignore case and leading dots, so "..Svg" is svg, but
  // constraint types are case-sensitive: "width" is read as a scale of 30. Scales stop at 64 and
  // widths at 1000000; zero, negative and missing values become 1.
  const Case cases[] = {
      {R"({"format": "JPEG", "suffix": "@2x", "constraint": {"type": "SCALE", "value": 2}})", R"(jpg scale 2 "@2x")"},
      {R"({"format": "PNG", "constraint": {"type": "WIDTH", "value": 2400}})", R"(png width 2400 "")"},
      {R"({"constraint": {"type": "SCALE", "value": 100}})", R"(png scale 64 "")"},
      {R"({"constraint": {"type": "SCALE", "value": 0}})", R"(png scale 1 "")"},
      {R"({"constraint": {"value": -3}})", R"(png scale 1 "")"},
      {R"({"constraint": {"type": "WIDTH", "value": 5000000}})", R"(png width 1000000 "")"},
      {R"({"constraint": {"type": "WIDTH", "value": 0}})", R"(png width 1 "")"},
      {R"({"constraint": {"type": "HEIGHT"}})", R"(png height 1 "")"},
      {R"({"constraint": {"type": "width", "value": 30}})", R"(png scale 30 "")"},
      {R"({"format": ".PNG"})", R"(png scale 1 "")"},
      {R"({"format": "tiff"})", R"(png scale 1 "")"},
      {R"({"format": "..Svg"})", R"(svg scale 1 "")"},
      {R"({"format": "pdf"})", R"(pdf scale 1 "")"},
      {R"({"format": "WEBP"})", R"(webp scale 1 "")"},
      {R"({"format": 3, "suffix": 4})", R"(png scale 1 "")"},
      {"5", R"(png scale 1 "")"},
  };
  for (const Case& c : cases) {
    // Needs a name because the one-element span below points at it.
    const Value element = parse(c.json);
    const auto settings = export_settings_from_json(std::span<const Value>(&element, 1));
    ASSERT_EQ(settings.size(), 1u) << c.json;
    EXPECT_EQ(setting_text(settings[0]), c.setting) << c.json;
    EXPECT_EQ(settings[0].print, doc::PrintSettings{}) << c.json;
    EXPECT_TRUE(settings[0].contents_only && settings[0].svg_outline_text && settings[0].svg_simplify_stroke);
    EXPECT_FALSE(settings[0].include_bounding_box || settings[0].svg_id_attribute);
  }
  const Value long_suffix = parse(fmt::format(R"({{"suffix": "{}"}})", std::string(250, 'x')));
  EXPECT_EQ(export_settings_from_json(std::span<const Value>(&long_suffix, 1))[0].suffix, std::string(200, 'x'));
  EXPECT_TRUE(export_settings_from_json({}).empty());
}

}  // namespace
}  // namespace sketvane::format
