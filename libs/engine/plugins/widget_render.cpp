/*
 * Turns the JSON of a widget drawing into a `WidgetRender` whose limits have been checked. The
 * `json_describe` overloads fix the names, order and defaults of the fields for reading and
 * writing alike. `check_widget` then tests the state, the root's type and the tree of layers, and
 * stops at the first failure, so the order of the checks decides which message a plugin sees. One
 * `WidgetTotals` goes through the whole walk, which makes the layer and image limits hold for the
 * drawing and not per branch. The walk also rewrites names and colours in place, so the returned
 * record can differ from the text.
 */
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/control_chars.hpp"
#include "base/json/typed.hpp"
#include "base/utf8.hpp"
#include "doc/paint/color.hpp"
#include "engine/plugins/field_checks_p.hpp"
#include "engine/plugins/plugins.hpp"
#include "engine/plugins/records_json_p.hpp"

namespace sketvane::base::json {
// Declared before the table so that the children's list finds it.
template <>
struct Codec<engine::WidgetNode> : RecordCodec<engine::WidgetNode> {};
}  // namespace sketvane::base::json

namespace sketvane::engine {

namespace {

namespace j = base::json;

// The state: an object of any values, or null for none. Inside it a key
// given twice keeps its last value.
struct StateObject {
  static std::string expecting() { return "a JSON object"; }
  template <class N>
  static bool read(const N& n, std::optional<j::Value>& out, j::ReadContext& ctx) {
    if (n.kind() == j::Kind::Null) {
      out.reset();
      return true;
    }
    if (n.kind() != j::Kind::Object) return j::fail_type(ctx, n, expecting());
    // A `Value` is copied as it is, while a node of another source has to be converted first. `if
    // constexpr` keeps the branch that does not fit from being compiled for that source.
    if constexpr (std::is_same_v<N, j::Value>) {
      out = n;
    } else {
      out = n.to_value();
    }
    return true;
  }
  // Writing needs no test for an object, since reading has made it, so the plain optional codec
  // does the work.
  static std::expected<j::Value, j::Error> to_value(const std::optional<j::Value>& v) {
    return j::Codec<std::optional<j::Value>>::to_value(v);
  }
  static void write_text(const std::optional<j::Value>& v, j::TextWriter& w) {
    j::Codec<std::optional<j::Value>>::write_text(v, w);
  }
};

}  // namespace

// The words are paired with the enumerators by position, and `type_name` indexes its own list the
// same way. A new or moved enumerator has to be changed in both places.
constexpr auto json_describe(j::Tag<WidgetNodeType>) {
  return j::enumeration<WidgetNodeType>("WidgetNodeType", "frame", "text", "rectangle", "ellipse", "image");
}
constexpr auto json_describe(j::Tag<WidgetLayout>) {
  return j::enumeration<WidgetLayout>("WidgetLayout", "horizontal", "vertical");
}
constexpr auto json_describe(j::Tag<WidgetAlign>) {
  return j::enumeration<WidgetAlign>("WidgetAlign", "min", "center", "max");
}

constexpr auto json_describe(j::Tag<WidgetNode>) {
  using N = WidgetNode;
  // The order here is also the order of the array form, where `["frame","r","",1]` gives type,
  // name, target and x. A field added in the middle would shift the meaning of those after it, so
  // the order is part of the format.
  return j::record<N>("WidgetNode", j::field("type", &N::type).omit_if_default(),
                      j::field("name", &N::name).omit_if_empty(), j::field("target", &N::target).omit_if_empty(),
                      j::field("x", &N::x).omit_if_none(), j::field("y", &N::y).omit_if_none(),
                      j::field("width", &N::width).omit_if_none(), j::field("height", &N::height).omit_if_none(),
                      j::field("fill", &N::fill).omit_if_none(), j::field("stroke", &N::stroke).omit_if_none(),
                      j::field("strokeWeight", &N::stroke_weight).omit_if_none(),
                      j::field("radius", &N::radius).omit_if_none(), j::field("opacity", &N::opacity).omit_if_none(),
                      j::field("layout", &N::layout).omit_if_none(), j::field("gap", &N::gap).omit_if_none(),
                      j::field("padding", &N::padding).omit_if_none(), j::field("align", &N::align).omit_if_none(),
                      j::field("justify", &N::justify).omit_if_none(), j::field("text", &N::text).omit_if_empty(),
                      j::field("size", &N::size).omit_if_none(), j::field("color", &N::color).omit_if_none(),
                      j::field("bold", &N::bold).omit_if_false(), j::field("data", &N::data).omit_if_empty(),
                      j::field("children", &N::children).omit_if_empty())
      .with_defaults();
}

constexpr auto json_describe(j::Tag<WidgetRender>) {
  // `root` has no default, so a drawing without it fails to read, while a missing or null `state`
  // means none.
  return j::record<WidgetRender>("WidgetRender",
                                 j::field("state", &WidgetRender::state).with_codec<StateObject>().omit_if_none(),
                                 j::field("root", &WidgetRender::root));
}

}  // namespace sketvane::engine

namespace sketvane::base::json {
// Explicit instantiation emits the codecs in this translation unit; it stands after the
// `json_describe` overloads that the codecs need.
template struct EnumCodec<engine::WidgetNodeType>;
template struct RecordCodec<engine::WidgetNode>;
}  // namespace sketvane::base::json

namespace sketvane::engine {

namespace {

using Failure = std::unexpected<std::string>;

constexpr std::uint64_t kLayersMax = 256;
constexpr unsigned kDepthMax = 15;  // the root at 0
constexpr std::size_t kNameMaxChars = 64;
constexpr std::size_t kTargetMaxBytes = 64;
constexpr std::size_t kStateKeyMaxChars = 128;
constexpr std::size_t kTextMaxChars = 1000;
constexpr std::size_t kColorMaxBytes = 9;
constexpr std::size_t kImageDataMaxBytes = 1'398'107;  // base64 of 1024 KB, with its padding
constexpr std::uint64_t kImagesMaxBytes = 2'097'155;
// Put before reading errors and layer errors. The messages of `check_widget_state` already contain
// it, and the one for a drawing that is too long goes without.
constexpr std::string_view kPrefix = "widget: ";

std::string_view type_name(WidgetNodeType type) {
  constexpr std::array<std::string_view, 5> kNames{"Frame", "Text", "Rectangle", "Ellipse", "Image"};
  return kNames[static_cast<std::size_t>(type)];
}

// One row of the limits table. The bounds are inclusive and are held twice, as numbers for the
// comparison and as text for the message, so both must be changed together.
struct NumberRule {
  std::string_view key;
  std::optional<double> WidgetNode::*member;
  double min;
  double max;
  std::string_view min_text;
  std::string_view max_text;
};

// Rows are tried from the top, so a node with several bad numbers is reported for the one listed
// first.
constexpr std::array<NumberRule, 10> kNumberRules{{
    {"x", &WidgetNode::x, -4000, 4000, "-4000", "4000"},
    {"y", &WidgetNode::y, -4000, 4000, "-4000", "4000"},
    {"width", &WidgetNode::width, 0, 4000, "0", "4000"},
    {"height", &WidgetNode::height, 0, 4000, "0", "4000"},
    {"gap", &WidgetNode::gap, 0, 4000, "0", "4000"},
    {"padding", &WidgetNode::padding, 0, 4000, "0", "4000"},
    {"radius", &WidgetNode::radius, 0, 4000, "0", "4000"},
    {"strokeWeight", &WidgetNode::stroke_weight, 0, 64, "0", "64"},
    {"opacity", &WidgetNode::opacity, 0, 1, "0", "1"},
    {"size", &WidgetNode::size, 1, 256, "1", "256"},
}};

std::expected<void, std::string> check_numbers(const WidgetNode& node) {
  for (const NumberRule& rule : kNumberRules) {
    const std::optional<double>& v = node.*rule.member;
    // An absent number passes, as it stands for the default used when the layer is built. For
    // `strokeWeight`, 64 passes and 64.01 fails.
    if (v && !(std::isfinite(*v) && *v >= rule.min && *v <= rule.max)) {
      return Failure(fmt::format("`{}` must be a number from {} to {}", rule.key, rule.min_text, rule.max_text));
    }
  }
  return {};
}

std::expected<void, std::string> check_colors(WidgetNode& node) {
  const std::pair<std::string_view, std::optional<std::string> WidgetNode::*> colors[] = {
      {"fill", &WidgetNode::fill}, {"stroke", &WidgetNode::stroke}, {"color", &WidgetNode::color}};
  for (const auto& [key, member] : colors) {
    std::optional<std::string>& text = node.*member;
    if (!text) continue;
    // The length is taken before any trimming: " #ff0000 " has exactly 9 bytes and still gets
    // through. Longer text is refused without being parsed.
    const std::optional<doc::Color> color =
        text->size() <= kColorMaxBytes ? doc::Color::from_hex(*text) : std::nullopt;
    if (!color) return Failure(fmt::format("`{}` must be a hex colour like #FF5A5F", key));
    *text = color->to_hex();
  }
  return {};
}

// Fields given on a kind of layer they do not apply to.
std::expected<void, std::string> check_kind_fields(const WidgetNode& node) {
  const std::string_view type = type_name(node.type);
  if (node.type != WidgetNodeType::Frame) {
    if (!node.children.empty()) return Failure(fmt::format("`children` doesn't apply to a {} layer", type));
    // Any of the five auto-layout fields is reported under the name `layout`, so `gap` on a
    // rectangle gives a message about `layout`.
    if (node.layout || node.gap || node.padding || node.align || node.justify) {
      return Failure(fmt::format("`layout` doesn't apply to a {} layer", type));
    }
  }
  // An empty text or a false `bold` cannot be told from one that was not given, so both are
  // accepted on other layers; `size` and `color` are optionals and count as soon as they hold a
  // value.
  if (node.type != WidgetNodeType::Text && (!node.text.empty() || node.size || node.color || node.bold)) {
    return Failure(fmt::format("`text` doesn't apply to a {} layer", type));
  }
  if (node.type != WidgetNodeType::Image && !node.data.empty()) {
    return Failure(fmt::format("`data` doesn't apply to a {} layer", type));
  }
  return {};
}

std::expected<void, std::string> check_text(const WidgetNode& node) {
  if (plugin_checks::char_count(node.text) > kTextMaxChars) {
    return Failure(fmt::format("a text is longer than {} characters", kTextMaxChars));
  }
  for (std::size_t at = 0; at < node.text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(node.text, at);
    // A line feed is the one control character allowed; tabs and carriage returns fail. Stepping
    // by the decoded length keeps the later bytes of a multi-byte character from being tested
    // alone.
    if (d.code_point != U'\n' && base::is_control(d.code_point)) return Failure("a text contains control characters");
    at += d.length;
  }
  return {};
}

std::expected<void, std::string> check_image(const WidgetNode& node, WidgetTotals& totals) {
  const std::size_t length = base::utf8::trim_white_space(node.data).size();
  if (length == 0 || length > kImageDataMaxBytes) {
    return Failure("an image needs `data` (base64) of at most 1024 KB");
  }
  // An estimate from the length, with padding counted as data and a last partial group dropped.
  // Two images of 1,398,100 characters add 1,048,575 each, 2,097,150 in all, and pass; two of
  // 1,398,104 reach 2,097,156 and fail.
  totals.image_bytes += length / 4 * 3;
  if (totals.image_bytes > kImagesMaxBytes) return Failure("the images are larger than 2 MB together");
  return {};
}

}  // namespace

// Expects an object, which `StateObject` ensures for a state that was read from a drawing. The key
// rules cover the top level; keys of nested objects count only towards the size.
std::expected<void, std::string> check_widget_state(const base::json::Value& state) {
  for (const base::json::Member& member : state.as_object()) {
    const std::size_t chars = plugin_checks::char_count(member.key.view());
    if (chars == 0 || chars > kStateKeyMaxChars || base::has_control(member.key.view())) {
      return Failure("widget: a state key must be 1–128 characters without control characters");
    }
  }
  if (base::json::to_string(state).size() > kWidgetStateMaxBytes) {
    return Failure("widget: the state is larger than 16 KB");
  }
  return {};
}

std::expected<void, std::string> check_widget_layer(WidgetNode& node, unsigned depth, WidgetTotals& totals) {
  // Counted before anything else is checked and with the root included, so a drawing may have 255
  // layers below its root.
  if (++totals.layers > kLayersMax) return Failure(fmt::format("more than {} layers", kLayersMax));
  // Depth starts at 0 for the root, so depths 0 to 15 are 16 levels, which is why the message adds
  // one.
  if (depth > kDepthMax) return Failure(fmt::format("layers nest more than {} deep", kDepthMax + 1));
  auto name = check_text_field("name", node.name, kNameMaxChars);
  if (!name) return Failure(std::move(name.error()));
  // The trimmed name is kept. A name of spaces becomes empty, and a layer below the root then gets
  // the default name of its type.
  node.name = std::move(*name);
  if (!node.target.empty()) {
    if (auto ok = check_identifier("target", node.target, kTargetMaxBytes); !ok) return ok;
  }
  if (auto ok = check_numbers(node); !ok) return ok;
  if (auto ok = check_colors(node); !ok) return ok;
  if (auto ok = check_kind_fields(node); !ok) return ok;
  if (auto ok = check_text(node); !ok) return ok;
  if (node.type == WidgetNodeType::Image) {
    if (auto ok = check_image(node, totals); !ok) return ok;
  }
  // A layer passes its own checks before its children are looked at, so a parent's error is
  // reported ahead of theirs.
  for (WidgetNode& child : node.children) {
    if (auto ok = check_widget_layer(child, depth + 1, totals); !ok) return ok;
  }
  return {};
}

std::expected<WidgetRender, std::string> check_widget(std::string_view text) {
  // Tested before parsing, so an oversized text costs no more than a length comparison.
  if (text.size() > kWidgetMaxBytes) return Failure("the widget is larger than 4 MB");
  auto render = plugin_checks::read_record<WidgetRender>(text, kPrefix);
  if (!render) return render;
  if (render->state) {
    if (auto ok = check_widget_state(*render->state); !ok) return Failure(std::move(ok.error()));
  }
  if (render->root.type != WidgetNodeType::Frame) return Failure("widget: the root must be a frame");
  WidgetTotals totals;
  if (auto ok = check_widget_layer(render->root, 0, totals); !ok) return Failure(std::string(kPrefix) + ok.error());
  return render;
}

std::string plugin_checks::widget_render_to_json(const WidgetRender& render) {
  // Every member has a JSON form: writing cannot fail.
  auto text = base::json::to_text(render);
  return text ? std::move(*text) : std::string();
}

}  // namespace sketvane::engine
