/*
 * Reduces the selected text layers, or the styles under the target, to the one value each control
 * can show, and turns typed entries back into values to store. An empty optional stands for Mixed
 * throughout: the commons functions produce it, the unit and text functions translate it, and the
 * entry functions decide which operations still make sense without a common value. The functions
 * keep no state and change no document, so their results depend on the arguments alone, apart from
 * the translated word for Mixed. A NaN never counts as a common value, and accepted entries are
 * clamped to their range before they are returned.
 */
#include "ui/typography/typography_values.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry_outline.hpp"
#include "doc/values/value_text.hpp"
#include "ui/translate.hpp"
#include "ui/typography/numeric_entry.hpp"

namespace sketvane::ui {

namespace {

// Null both for an id the document does not have and for a node of another kind, so callers need a
// single check.
const doc::kinds::Text* text_of(const doc::Document& document, doc::NodeId id) {
  const doc::Node* node = document.node(id);
  return node ? node->as<doc::kinds::Text>() : nullptr;
}

// Equal units, and for pixels and percent exactly equal values.
bool same_line_height(const doc::LineHeight& a, const doc::LineHeight& b) {
  // The units are compared first: the `std::get` calls below throw if `b` holds another
  // alternative than `a`.
  if (a.value.index() != b.value.index()) return false;
  if (const auto* p = std::get_if<doc::LineHeight::Pixels>(&a.value)) {
    return p->value == std::get<doc::LineHeight::Pixels>(b.value).value;
  }
  if (const auto* p = std::get_if<doc::LineHeight::Percent>(&a.value)) {
    return p->value == std::get<doc::LineHeight::Percent>(b.value).value;
  }
  // Both are auto here, and auto has no number that could differ.
  return true;
}

// Works for either unit because both alternatives name their number `value`. The unit is lost, so
// compare it separately.
double letter_spacing_number(const doc::LetterSpacing& s) {
  return std::visit([](const auto& v) { return v.value; }, s.value);
}

bool same_letter_spacing(const doc::LetterSpacing& a, const doc::LetterSpacing& b) {
  return a.value.index() == b.value.index() && letter_spacing_number(a) == letter_spacing_number(b);
}

// Compares every style with the first one and stops at the first difference. A single style is
// never compared with anything, so a lone NaN comes through as common; `font_commons` removes it
// afterwards.
template <class T, class Get, class Eq>
std::optional<T> common_of(std::span<const doc::TextStyle> styles, Get get, Eq eq) {
  if (styles.empty()) return std::nullopt;
  const T first = get(styles.front());
  for (const doc::TextStyle& s : styles.subspan(1)) {
    if (!eq(first, get(s))) return std::nullopt;
  }
  return first;
}

}  // namespace

FontCommons font_commons(std::span<const doc::TextStyle> styles) {
  FontCommons out;
  auto same = [](const auto& a, const auto& b) { return a == b; };
  out.family = common_of<std::string>(styles, [](const doc::TextStyle& s) { return s.font_family; }, same);
  out.style = common_of<std::string>(styles, [](const doc::TextStyle& s) { return s.font_style; }, same);
  // == on doubles: a NaN never matches, so it makes the field mixed.
  out.size = common_of<double>(styles, [](const doc::TextStyle& s) { return s.font_size; }, same);
  // With one style no comparison has taken place, so a NaN size has to be removed here.
  if (out.size && std::isnan(*out.size)) out.size.reset();
  out.line_height = common_of<doc::LineHeight>(
      styles, [](const doc::TextStyle& s) { return s.line_height; }, same_line_height);
  // A lone NaN value matches nothing either.
  if (out.line_height && !same_line_height(*out.line_height, *out.line_height)) out.line_height.reset();
  out.letter_spacing = common_of<doc::LetterSpacing>(
      styles, [](const doc::TextStyle& s) { return s.letter_spacing; }, same_letter_spacing);
  // Comparing the value with itself fails just for a NaN, which clears the field as for the line
  // height.
  if (out.letter_spacing && !same_letter_spacing(*out.letter_spacing, *out.letter_spacing)) out.letter_spacing.reset();
  return out;
}

LineHeightUnit line_height_unit(const std::optional<doc::LineHeight>& common) {
  if (!common) return LineHeightUnit::Mixed;
  // The cases follow the order of the alternatives in the variant: auto, pixels, percent.
  // Reordering them there would silently change the units here.
  switch (common->value.index()) {
    case 0:
      return LineHeightUnit::Auto;
    case 1:
      return LineHeightUnit::Pixels;
    default:
      return LineHeightUnit::Percent;
  }
}

// Gives 0 for Mixed and for auto alike, so read it together with `line_height_unit`.
double line_height_value(const std::optional<doc::LineHeight>& common) {
  if (!common) return 0;
  if (const auto* p = std::get_if<doc::LineHeight::Pixels>(&common->value)) return p->value;
  if (const auto* p = std::get_if<doc::LineHeight::Percent>(&common->value)) return p->value;
  return 0;
}

LetterSpacingUnit letter_spacing_unit(const std::optional<doc::LetterSpacing>& common) {
  if (!common) return LetterSpacingUnit::Mixed;
  return common->value.index() == 0 ? LetterSpacingUnit::Pixels : LetterSpacingUnit::Percent;
}

double letter_spacing_value(const std::optional<doc::LetterSpacing>& common) {
  return common ? letter_spacing_number(*common) : 0;
}

std::string line_height_text(const std::optional<doc::LineHeight>& common) {
  return common ? doc::format_line_height(*common) : std::string(tr("Mixed"));
}

std::string letter_spacing_text(const std::optional<doc::LetterSpacing>& common) {
  return common ? doc::format_letter_spacing(*common) : std::string(tr("Mixed"));
}

std::vector<doc::NodeId> text_layer_ids(const doc::Document& document, std::span<const doc::NodeId> selection) {
  std::vector<doc::NodeId> out;
  // Keeps the selection's order and any repeated id.
  for (const doc::NodeId id : selection) {
    if (text_of(document, id)) out.push_back(id);
  }
  return out;
}

TextLayerCommons text_layer_commons(const doc::Document& document, std::span<const doc::NodeId> text_layers) {
  TextLayerCommons out;
  bool first = true;
  bool spacing_same = true, resize_same = true, align_same = true;
  for (const doc::NodeId id : text_layers) {
    const doc::kinds::Text* text = text_of(document, id);
    // Ids that are not text layers are skipped and do not make the settings mixed.
    if (!text) continue;
    // The first text layer fills in every setting; the later ones are compared with it.
    if (first) {
      out.paragraph_spacing = text->paragraph_spacing;
      out.auto_resize = text->auto_resize;
      out.align_h = text->align_h;
      out.align_v = text->align_v;
      first = false;
      continue;
    }
    // The optionals are dereferenced in each later round, so a difference is noted in a flag and
    // the reset waits until the loop is over.
    spacing_same = spacing_same && *out.paragraph_spacing == text->paragraph_spacing;
    resize_same = resize_same && *out.auto_resize == text->auto_resize;
    align_same = align_same && *out.align_h == text->align_h && *out.align_v == text->align_v;
  }
  // Without any text layer the flags stay true and the optionals were never filled, so the result
  // is empty as well. The NaN test covers a single layer, which is compared with nothing.
  if (!spacing_same || (out.paragraph_spacing && std::isnan(*out.paragraph_spacing))) out.paragraph_spacing.reset();
  if (!resize_same) out.auto_resize.reset();
  // One differing half clears both: top left and bottom left have no common alignment, although
  // both are left.
  if (!align_same) {
    out.align_h.reset();
    out.align_v.reset();
  }
  return out;
}

std::string paragraph_spacing_text(std::optional<double> common) {
  if (!common) return std::string(tr("Mixed"));
  return hundredths_text(*common);
}

std::optional<double> paragraph_spacing_entry(std::string_view text, std::optional<double> common) {
  const NumericEntry entry = parse_numeric_entry(text, true);
  std::optional<double> v;
  switch (entry.op) {
    case NumericOp::Rejected:
      return std::nullopt;
    case NumericOp::Set:
      v = entry.operand;
      break;
    case NumericOp::Add:
      // On Mixed the operand becomes the value: "+4" gives 4, while with a common 8 it gives 12.
      v = common ? *common + entry.operand : entry.operand;
      break;
    case NumericOp::Multiply:
      if (!common) return std::nullopt;
      v = *common * entry.operand;
      break;
    case NumericOp::Divide:
      // Zero is ruled out before the division, so "/0" changes nothing.
      if (!common || entry.operand == 0) return std::nullopt;
      v = *common / entry.operand;
      break;
  }
  // Every case that gets here has set `v`. An infinite result is dropped before the clamp, which
  // would otherwise turn it into 10000.
  if (!std::isfinite(*v)) return std::nullopt;
  return std::clamp(*v, 0.0, 10000.0);
}

std::optional<double> font_size_of(const FieldResponse& response) {
  double v = 0;
  if (const auto* edit = std::get_if<FieldEdit>(&response)) {
    v = edit->value;
  } else if (const auto* op = std::get_if<FieldArithmetic>(&response)) {
    // Arithmetic is reported when the sizes differ, so there is no base to multiply or divide; a
    // sum falls back to its operand.
    if (op->op != ArithOp::Add) return std::nullopt;
    v = op->value;
  } else {
    return std::nullopt;
  }
  // A clamp would let a NaN through, since every comparison with it is false. Infinities do get
  // clamped, to 1 or 5000.
  if (std::isnan(v)) return std::nullopt;
  return std::clamp(v, 1.0, 5000.0);
}

std::optional<std::vector<PathPlace>> path_places(const doc::Document& document,
                                                  std::span<const doc::NodeId> text_layers) {
  std::vector<PathPlace> out;
  for (const doc::NodeId id : text_layers) {
    const doc::kinds::Text* text = text_of(document, id);
    // One layer off a path empties the whole answer, so a caller never gets places for just some
    // of the layers.
    if (!text || !text->path) return std::nullopt;
    // The finite test comes first because clamping cannot repair a NaN. A start of 1.2 becomes 1,
    // an infinite one 0.
    const double start = std::isfinite(text->path->start) ? std::clamp(text->path->start, 0.0, 1.0) : 0.0;
    out.push_back({start, text->path->flip});
  }
  if (out.empty()) return std::nullopt;
  return out;
}

bool offers_text_on_path(const doc::Document& document, std::span<const doc::NodeId> selection) {
  if (selection.size() != 2) return false;
  const bool first_text = text_of(document, selection[0]) != nullptr;
  const bool second_text = text_of(document, selection[1]) != nullptr;
  // Equal flags mean two texts or no text at all. A missing id counts as not being text and is
  // caught by the null check below.
  if (first_text == second_text) return false;
  const doc::Node* other = document.node(first_text ? selection[1] : selection[0]);
  return other && doc::shape_path(*other).has_value();
}

}  // namespace sketvane::ui
