// "image.adjust", "image.savePreset", "image.deletePreset" and
// "image.presets": the seven tonal adjustments of layers' image paints, set
// from a built-in or saved preset, from explicit values, or both, and the
// named presets the document keeps.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/paint/gradient_json.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/json/engine_values_json.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

// Counts the presets of one document. The limit is checked just where a new name would be added,
// so a list of 500 refuses a new preset but still takes new values for an old one. The refusal in
// save_image_preset spells the number out in its text, so the two change together.
constexpr std::size_t kPresetLimit = 500;
// Counted in decoded characters, not bytes: a hundred three-byte characters make a name of 300
// bytes.
constexpr std::size_t kPresetNameLimit = 100;

struct BuiltIn {
  std::string_view id;
  std::string_view label;
};
// Each id must be one that doc::ImageFilters::preset knows, since list_image_presets dereferences
// its result without a check. The order here is the order of the listing.
constexpr std::array<BuiltIn, 7> kBuiltIn = {{{"vivid", "Vivid"},
                                              {"muted", "Muted"},
                                              {"warm", "Warm"},
                                              {"cool", "Cool"},
                                              {"blackAndWhite", "Black & white"},
                                              {"fade", "Fade"},
                                              {"reset", "Reset"}}};

// The keys that get clamped. Each must also be known to field(), whose result is dereferenced
// without a null check in that pass; a key added to field() alone could be set but would skip the
// clamping.
constexpr std::array<std::string_view, 7> kKeys = {"exposure",   "contrast",   "saturation", "temperature",
                                                   "tint",       "highlights", "shadows"};

// The pointer leads into `f` itself, so it lasts no longer than that object. Keys match exactly:
// "exposure" is found, while "Exposure" gives null, which apply_image_adjustments reports as an
// unknown adjustment.
float* field(doc::ImageFilters& f, std::string_view key) {
  if (key == "exposure") return &f.exposure;
  if (key == "contrast") return &f.contrast;
  if (key == "saturation") return &f.saturation;
  if (key == "temperature") return &f.temperature;
  if (key == "tint") return &f.tint;
  if (key == "highlights") return &f.highlights;
  if (key == "shadows") return &f.shadows;
  return nullptr;
}

// The built-in presets' adjustments, in the form a saved preset's take.
Value filters_value(const doc::ImageFilters& f) {
  auto written = base::json::to_value(f);
  return written ? std::move(*written) : Value();
}

// Lays the given values over `base` and returns the result. `base` is a copy, so a refusal halfway
// through leaves the caller's filters as they were. Keys that aren't given keep the base's value:
// over a tint of 0.25, {"exposure": 2} gives exposure 1 and tint 0.25.
std::expected<doc::ImageFilters, CommandError> apply_image_adjustments(std::string_view command,
                                                                       doc::ImageFilters base, const Value& given) {
  if (!given.is_object()) return std::unexpected(CommandError::invalid_params(command, "filters: an object of adjustments"));
  for (const auto& [key, value] : given.as_object()) {
    // The value is checked before the key, so {"grain": "coarse"} is refused for not being a
    // number, though "grain" is no adjustment either.
    const std::optional<double> number = value_as_number(value);
    if (!number) return std::unexpected(CommandError::invalid_params_with(command, "filters." + std::string(key) + ": a number"));
    float* slot = field(base, key);
    if (!slot)
      return std::unexpected(
          CommandError::invalid_params_with(command, "unknown adjustment `" + base::quote_input(key) + "`"));
    *slot = static_cast<float>(*number);
  }
  // Runs over the whole set, not just the given keys, so values that came in with the base end up
  // within -1..1 too. The finiteness test comes first because NaN fails both comparisons of a
  // clamp and would pass through it; an infinity becomes 0 as well, not the nearer bound.
  for (const std::string_view key : kKeys) {
    float& v = *field(base, key);
    v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
  }
  return base;
}

// True for the fill list, false for the stroke list.
std::expected<bool, CommandError> image_target_arg(std::string_view command, const Value& args) {
  const std::optional<std::string> t = arg_str(args, "target");
  if (!t || *t == "fill" || *t == "fills") return true;
  if (*t == "stroke" || *t == "strokes") return false;
  return std::unexpected(CommandError::invalid_params(command, "target: fill|stroke"));
}

const Value* present(const Value& args, std::string_view key) { return arg_value(args, key); }

// Reads through get(), so a list can be looked at before anything asks for its mutable form.
const std::vector<doc::Paint>& paints(const doc::Node& node, bool fill) {
  return fill ? node.fills.get() : node.strokes.get();
}

// Settles the arguments and the preset first, then asks for the mutable document and walks the
// layers. `filters` is checked only when an image paint is reached, so layers without one are
// refused for that reason even if `filters` is malformed too.
CommandResult adjust_image(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "image.adjust";
  auto ids = target_ids(kCommand, engine, args);
  if (!ids) return std::unexpected(ids.error());
  auto fill = image_target_arg(kCommand, args);
  if (!fill) return std::unexpected(fill.error());
  std::optional<std::uint64_t> index;
  // An index that arg_count rejects refuses the command here, whereas save_image_preset treats an
  // unusable index as none given.
  if (present(args, "index")) {
    auto i = arg_count(kCommand, args, "index");
    if (!i) return std::unexpected(i.error());
    index = *i;
  }
  const std::optional<std::string> preset = arg_str(args, "preset");
  const Value* filters = present(args, "filters");
  std::optional<doc::ImageFilters> base;
  if (preset) {
    const OpenDoc* tab = engine.active_tab();
    if (!tab) return std::unexpected(CommandError::no_open_document());
    // Saved presets are searched before the built-in ones and by exact name, so a saved "vivid"
    // hides the built-in of that name in this document.
    for (const doc::ImagePreset& p : tab->document->image_presets) {
      if (p.name == *preset) {
        base = p.filters;
        break;
      }
    }
    // This lookup is looser than the one above: "Black & White" finds the built-in whose id is
    // blackAndWhite.
    if (!base) base = doc::ImageFilters::preset(*preset);
    if (!base)
      return std::unexpected(CommandError::invalid_params_with(
          kCommand, "no preset named `" + base::quote_input(*preset) + "`"));
  }
  if (!preset && !filters) return std::unexpected(CommandError::invalid_params(kCommand, "pass `preset` or `filters`"));
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  std::uint64_t changed = 0;
  for (const NodeId id : *ids) {
    const doc::Node* before = (*d)->node(id);
    if (!before) return std::unexpected(CommandError::no_such_node(id));
    const std::vector<doc::Paint>& list = paints(*before, *fill);
    // Decided on the read-only node, so a layer without image paints is passed over before
    // node_mut is called for it. Such a layer is no error as long as another one changes.
    if (std::none_of(list.begin(), list.end(),
                     [](const doc::Paint& p) { return std::holds_alternative<doc::ImagePaint>(p.kind); }))
      continue;
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    doc::Node& node = **n;
    std::vector<doc::Paint>& edited = *fill ? node.fills.mut() : node.strokes.mut();
    bool any = false;
    for (std::size_t i = 0; i < edited.size(); ++i) {
      auto* image = std::get_if<doc::ImagePaint>(&edited[i].kind);
      // `index` is a position in the whole paint list, not among the image paints. In a list of
      // image, solid, image, index 2 is the second image and index 1 matches nothing.
      if (!image || (index && *index != i)) continue;
      // A preset replaces all seven values of the paint; without one, the paint's own values are
      // the base. A paint with tint 0.25 given {"exposure": 0.5} keeps its tint, but with a preset
      // whose tint is 0 it loses it.
      doc::ImageFilters next = base.value_or(image->filters);
      if (filters) {
        auto applied = apply_image_adjustments(kCommand, next, *filters);
        if (!applied) return std::unexpected(applied.error());
        next = *applied;
      }
      image->filters = next;
      // Counts paints, not layers, and counts a paint even if its new values equal the old ones.
      ++changed;
      any = true;
    }
    if (any) {
      auto& styles = node.rare().styles;
      // Only the link of the edited list is dropped, and only when a paint in it was set. Presence
      // is tested through rare() first, so rare_mut() is called just when there is a link to
      // remove.
      if (*fill ? styles.fill.has_value() : styles.stroke.has_value()) {
        auto& s = node.rare_mut().styles;
        (*fill ? s.fill : s.stroke).reset();
      }
    }
  }
  // Changing nothing is a refusal, not a success with a count of 0.
  if (changed == 0) {
    return std::unexpected(CommandError::invalid_params(
        kCommand, index ? "no image paint at that index" : "the layers have no image paints"));
  }
  return Value(Object{{"changed", Value(changed)}});
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
// The code points with Unicode's White_Space property. Zero-width space (U+200B) isn't among them,
// so it stays in a name.
bool is_blank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Trimmed of white space, without control characters, at most 100
// characters.
std::string clean_name(std::string_view name) {
  // Keeps each character beside its own bytes, so the tests work on code points while the output
  // copies the input's bytes without encoding them again.
  std::vector<std::pair<char32_t, std::string_view>> chars;
  for (std::size_t pos = 0; pos < name.size();) {
    const base::utf8::Decoded d = base::utf8::decode(name, pos);
    // A length of 0 would leave `pos` where it is and loop forever; whatever follows that point is
    // dropped.
    if (d.length == 0) break;
    chars.emplace_back(d.code_point, name.substr(pos, d.length));
    pos += d.length;
  }
  std::size_t first = 0, last = chars.size();
  while (first < last && is_blank(chars[first].first)) ++first;
  while (last > first && is_blank(chars[last - 1].first)) --last;
  std::string out;
  std::size_t count = 0;
  // Control characters are skipped without counting towards the limit. "  Sunny\n" was already
  // trimmed to "Sunny" at both ends, while a tab or newline between two letters is removed here.
  for (std::size_t i = first; i < last && count < kPresetNameLimit; ++i) {
    if (is_control(chars[i].first)) continue;
    out += chars[i].second;
    ++count;
  }
  return out;
}

// Takes the values from `filters` if given, otherwise from the first matching image paint, and
// stores them under the cleaned name. The same cleaned name goes into the result, so a caller
// learns what to ask for later.
CommandResult save_image_preset(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "image.savePreset";
  auto raw = arg_str_required(kCommand, args, "name");
  if (!raw) return std::unexpected(raw.error());
  const std::string name = clean_name(*raw);
  if (name.empty()) return std::unexpected(CommandError::invalid_params(kCommand, "`name` is empty"));
  doc::ImageFilters saved;
  if (const Value* given = present(args, "filters")) {
    // Starts from default filters, not from a layer, so {"tint": 0.2} saves 0 for the other six
    // adjustments.
    auto applied = apply_image_adjustments(kCommand, doc::ImageFilters{}, *given);
    if (!applied) return std::unexpected(applied.error());
    saved = *applied;
  } else {
    auto fill = image_target_arg(kCommand, args);
    if (!fill) return std::unexpected(fill.error());
    std::optional<std::uint64_t> index;
    if (const Value* v = present(args, "index")) {
      if (const std::optional<double> n = value_as_number(*v); n && std::isfinite(*n) && *n >= 0) {
        // The cap keeps the conversion in range, since casting a double too large for 64 bits is
        // undefined. A fraction is cut off, so 1.9 means position 1; a negative or non-finite
        // number leaves `index` unset.
        index = static_cast<std::uint64_t>(std::min(*n, 1e18));
      }
    }
    const OpenDoc* tab = engine.active_tab();
    if (!tab) return std::unexpected(CommandError::no_open_document());
    std::optional<doc::ImageFilters> found;
    for (const NodeId id : arg_ids(engine, args)) {
      const doc::Node* node = tab->document->node(id);
      // An id without a node is passed over here, while adjust_image refuses it.
      if (!node) continue;
      const std::vector<doc::Paint>& list = paints(*node, *fill);
      for (std::size_t i = 0; i < list.size() && !found; ++i) {
        const auto* image = std::get_if<doc::ImagePaint>(&list[i].kind);
        if (image && (!index || *index == i)) found = image->filters;
        // Stops at the asked position even when it holds no image paint; the next layer is then
        // tried at that same position.
        if (index && *index == i) break;
      }
      if (found) break;
    }
    if (!found) {
      return std::unexpected(
          CommandError::invalid_params(kCommand, "pass `filters`, or select a layer with an image paint"));
    }
    saved = *found;
  }
  // When `filters` was given, nothing has looked for an open document yet, and the next line
  // dereferences the tab.
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  const auto& existing = engine.active_tab()->document->image_presets;
  const bool replaces = std::any_of(existing.begin(), existing.end(),
                                    [&](const doc::ImagePreset& p) { return p.name == name; });
  // Checked on the read-only list, before the mutable document is requested, so a full list is
  // refused without touching it.
  if (!replaces && existing.size() >= kPresetLimit) {
    return std::unexpected(CommandError::invalid_params(kCommand, "a file keeps at most 500 presets"));
  }
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  std::vector<doc::ImagePreset>& list = (*d)->image_presets;
  const auto same = std::find_if(list.begin(), list.end(), [&](const doc::ImagePreset& p) { return p.name == name; });
  if (same != list.end()) {
    // Overwriting in place keeps the preset's position in the list.
    same->filters = saved;
  } else {
    list.push_back({name, saved});
  }
  return image_preset_to_value_in_engine(doc::ImagePreset{name, saved});
}

// The name is compared as given, without clean_name, and case counts: "sunny" doesn't delete
// "Sunny". Built-in presets aren't in the list, so deleting "vivid" works only when one was saved
// under that name, and afterwards the name means the built-in again.
CommandResult delete_image_preset(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "image.deletePreset";
  auto name = arg_str_required(kCommand, args, "name");
  if (!name) return std::unexpected(name.error());
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  const auto& existing = engine.active_tab()->document->image_presets;
  if (std::none_of(existing.begin(), existing.end(), [&](const doc::ImagePreset& p) { return p.name == *name; })) {
    return std::unexpected(
        CommandError::invalid_params_with(kCommand, "no preset named `" + base::quote_input(*name) + "`"));
  }
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  std::erase_if((*d)->image_presets, [&](const doc::ImagePreset& p) { return p.name == *name; });
  return ok_result();
}

// Needs an open document even for the built-in presets, since both lists come back in one result.
CommandResult list_image_presets(Engine& engine, const Value&) {
  base::json::Array built_in;
  for (const BuiltIn& b : kBuiltIn) {
    built_in.emplace_back(Object{{"filters", filters_value(*doc::ImageFilters::preset(b.id))},
                                 {"id", Value(b.id)},
                                 {"label", Value(b.label)}});
  }
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  base::json::Array saved;
  for (const doc::ImagePreset& p : tab->document->image_presets) {
    saved.push_back(image_preset_to_value_in_engine(p));
  }
  return Value(Object{{"builtIn", Value(std::move(built_in))}, {"saved", Value(std::move(saved))}});
}

}  // namespace

// Each id repeats the name its handler puts in its error messages, so renaming a command means
// changing both places.
void register_image_adjust_commands(CommandRegistry& r) {
  r.add({.id = "image.adjust",
         .label = "Adjust image",
         .params_help = "{ids?, target? (fill|stroke, default fill), index? (default every image paint), preset? "
                        "(vivid|muted|warm|cool|blackAndWhite|fade|reset, or the name of a preset saved in the "
                        "file), filters? ({exposure, contrast, saturation, temperature, tint, highlights, shadows}: "
                        "each -1..1, applied over the preset)}  sets the adjustments of the layers' image paints; "
                        "returns {changed}",
         .handler = adjust_image,
         .edits_document = true});
  r.add({.id = "image.savePreset",
         .label = "Save image preset",
         .params_help = "{name, filters? (default the adjustments of the first image paint of `ids`/the "
                        "selection), ids?, target?, index?}  saved in the file; a preset with the same name is "
                        "replaced",
         .handler = save_image_preset,
         .edits_document = true});
  r.add({.id = "image.deletePreset",
         .label = "Delete image preset",
         .params_help = "{name}",
         .handler = delete_image_preset,
         .edits_document = true});
  // Not marked as editing the document: the handler only reads through active_tab().
  r.add({.id = "image.presets",
         .label = "Image presets",
         .params_help = "{} → {builtIn: [{id, label, filters}], saved: [{name, filters}]}",
         .handler = list_image_presets});
}

}  // namespace sketvane::engine
