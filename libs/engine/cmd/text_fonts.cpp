// OpenType features of whole text layers, variable-font axis values of
// characters, and the font listing.

#include <optional>
#include <string>
#include <vector>

#include "engine/cmd/text_p.hpp"
#include "engine/cmd/text_pattern_p.hpp"
#include "engine/core/args.hpp"
#include "engine/props/text_style_edits.hpp"
#include "engine/props/text_values.hpp"
#include "text/font_database.hpp"
#include "text/font_face.hpp"

namespace sketvane::engine::text_cmd {

using base::json::Value;

namespace {

// Edits OpenType features and variable-font axes, and answers font queries as JSON. Both edit
// handlers parse their whole settings object before touching a layer, so a bad entry fails early;
// change_texts or change_styles then picks the targets and runs a callback on each text or style.
// The font listing never uses the engine and reads the font database alone. An absent member is
// handed to the parsers as a shared null, which lives in a static so that the returned reference
// stays valid.
const Value& member_or_null(const Value& args, std::string_view name) {
  static const Value null;
  const Value* v = args.find(name);
  return v ? *v : null;
}

// Absent, null and unreadable values are all false: `replace` is never an error.
bool flag(const Value& args, std::string_view name) {
  const Value* v = arg_value(args, name);
  return v && value_as_bool(*v).value_or(false);
}

Value face_axes(const text::FontFace& face) {
  json::Array axes;
  for (const text::FontAxis& a : face.axes) {
    json::Object o;
    o.insert("default", Value::f64_or_null(a.default_));
    o.insert("hidden", Value(a.hidden));
    o.insert("max", Value::f64_or_null(a.max));
    o.insert("min", Value::f64_or_null(a.min));
    o.insert("name", Value(a.name));
    o.insert("tag", Value(a.tag));
    axes.push_back(Value(std::move(o)));
  }
  json::Array instances;
  for (const text::NamedInstance& inst : face.instances) {
    json::Object variations;
    // Coordinates belong to axes by position, and the loop stops at the shorter list. Axes wght
    // and wdth with coordinates 700 and 100 give {"wght": 700, "wdth": 100}; with 700 alone, wdth
    // is left out.
    for (std::size_t i = 0; i < face.axes.size() && i < inst.coords.size(); ++i)
      variations.insert(face.axes[i].tag, Value::f64_or_null(inst.coords[i]));
    json::Object o;
    o.insert("name", Value(inst.name));
    o.insert("variations", Value(std::move(variations)));
    instances.push_back(Value(std::move(o)));
  }
  json::Object out;
  out.insert("axes", Value(std::move(axes)));
  out.insert("family", Value(face.family));
  out.insert("instances", Value(std::move(instances)));
  return Value(std::move(out));
}

Value texts(const std::vector<std::string>& items) {
  json::Array out;
  out.reserve(items.size());
  for (const std::string& s : items) out.push_back(Value(s));
  return Value(std::move(out));
}

}  // namespace

CommandResult text_set_features(Engine& engine, const Value& args) {
  auto settings = props::parse_font_features("text.setFeatures", member_or_null(args, "features"));
  if (!settings) return std::unexpected(settings.error());
  const bool replace = flag(args, "replace");
  return change_texts(engine, args,
                      [&](doc::TextData& text, std::uint64_t, std::uint64_t) {
                        // Must run before the settings are applied, or it would wipe them too.
                        // With replace, {"liga": true} leaves liga as the layer's single entry.
                        if (replace) text.features.clear();
                        for (const props::FeatureSetting& f : *settings) {
                          // Unset removes the entry, which returns the feature to the font's
                          // default, while off is stored as an explicit false. The two must stay
                          // distinct for features a font turns on by itself.
                          if (f.state == props::FeatureSetting::State::Unset)
                            text.features.erase(f.tag);
                          else
                            text.features.insert_or_assign(f.tag,
                                                           f.state == props::FeatureSetting::State::On);
                        }
                      },
                      {.whole_layer = true});
}

CommandResult text_set_variations(Engine& engine, const Value& args) {
  auto settings = props::parse_font_variations("text.setVariations", member_or_null(args, "variations"));
  if (!settings) return std::unexpected(settings.error());
  const bool replace = flag(args, "replace");
  // The callback sees one style at a time, so replace drops the other axes of that style alone.
  return change_styles(engine, args,
                       [&](doc::TextStyle& s) { props::set_variations(s, *settings, replace); });
}

CommandResult text_fonts(Engine&, const Value& args) {
  const std::optional<std::string> family = arg_str(args, "family");
  if (!family) return texts(text::font_family_names());
  const bool features = flag(args, "features");
  const bool axes = flag(args, "axes");
  // A family without either flag lists its styles, and `style` is not read in that case.
  if (!features && !axes) return texts(text::family_style_names(*family));
  const std::string style = arg_str(args, "style").value_or("Regular");
  const text::FontFacePtr face = text::match_font(*family, style);
  // When both flags are set, features win and the axes are not returned. Without a matching face,
  // features give an empty array and axes give null.
  if (features) {
    json::Array tags;
    if (face)
      for (std::uint32_t tag : face->features) tags.push_back(Value(text::feature_tag_text(tag)));
    return Value(std::move(tags));
  }
  return face ? face_axes(*face) : Value();
}

}  // namespace sketvane::engine::text_cmd
