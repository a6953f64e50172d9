/*
 * Describes how a layer's export settings map to JSON and instantiates the codecs that the header
 * declares extern. The size is a choice of three one-field structs told apart by the `by` key, the
 * format is a list of names, and the setting record ties these together with the print options and
 * five flags. Defaults fill in absent keys on reading, and conditions on single fields decide what
 * is left out on writing.
 */
#include "doc/values/export_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<ExportByScale>) {
  namespace j = base::json;
  return j::struct_variant<ExportByScale>("ExportSize::Scale", j::field("value", &ExportByScale::value));
}
constexpr auto json_describe(base::json::Tag<ExportByWidth>) {
  namespace j = base::json;
  return j::struct_variant<ExportByWidth>("ExportSize::Width", j::field("value", &ExportByWidth::value));
}
constexpr auto json_describe(base::json::Tag<ExportByHeight>) {
  namespace j = base::json;
  return j::struct_variant<ExportByHeight>("ExportSize::Height", j::field("value", &ExportByHeight::value));
}

// {"by": "scale" | "width" | "height", "value": number}; also ["width", 512].
constexpr auto json_describe(base::json::Tag<ExportSize>) {
  namespace j = base::json;
  // The strings here are the accepted values of `by`, and errors about an unknown variant list
  // them in this order.
  return j::internally_tagged<ExportSize>("ExportSize", "by", j::fields<ExportByScale>("scale"),
                                          j::fields<ExportByWidth>("width"), j::fields<ExportByHeight>("height"));
}

constexpr auto json_describe(base::json::Tag<ExportFormat>) {
  // No enumerators are passed, only names, so the order of the names has to follow the order of
  // the enum.
  return base::json::enumeration<ExportFormat>("ExportFormat", "png", "jpg", "svg", "pdf", "webp");
}

constexpr auto json_describe(base::json::Tag<PrintSettings>) {
  namespace j = base::json;
  // The field order is also the order of the array form: [3,true,false,true] means bleed 3, crop
  // marks on, bleed marks off, cmyk on.
  return j::record<PrintSettings>("PrintSettings", j::field("bleed", &PrintSettings::bleed),
                                  j::field("cropMarks", &PrintSettings::crop_marks),
                                  j::field("bleedMarks", &PrintSettings::bleed_marks),
                                  j::field("cmyk", &PrintSettings::cmyk))
      .with_defaults();
}

namespace {

// "print" is left out when it holds nothing: a bleed equal to 0 (-0 included,
// a NaN not) and no flag set.
constexpr bool print_settings_unset(const PrintSettings& p) {
  // A NaN bleed compares unequal to 0, so `print` is kept and the writer gets to refuse the
  // number; dropping it here would hide the bad value.
  return p.bleed == 0 && !p.crop_marks && !p.bleed_marks && !p.cmyk;
}

}  // namespace

constexpr auto json_describe(base::json::Tag<ExportSetting>) {
  namespace j = base::json;
  // `size`, `suffix` and `format` have no omit condition and are always written. The flags are
  // compared with their own defaults, not with false: `contentsOnly` defaults to true and so
  // appears only when false. Inserting a field anywhere but at the end shifts the positions of the
  // array form.
  return j::record<ExportSetting>(
             "ExportSetting", j::field("size", &ExportSetting::size), j::field("suffix", &ExportSetting::suffix),
             j::field("format", &ExportSetting::format),
             j::field("print", &ExportSetting::print).omit_if(&print_settings_unset),
             j::field("contentsOnly", &ExportSetting::contents_only).omit_if_default(),
             j::field("includeBoundingBox", &ExportSetting::include_bounding_box).omit_if_default(),
             j::field("svgOutlineText", &ExportSetting::svg_outline_text).omit_if_default(),
             j::field("svgIdAttribute", &ExportSetting::svg_id_attribute).omit_if_default(),
             j::field("svgSimplifyStroke", &ExportSetting::svg_simplify_stroke).omit_if_default())
      .with_defaults();
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// These stand after all the descriptions because each description's auto return type must be
// deduced before a codec can use it.
template struct RecordCodec<doc::ExportByScale>;
template struct RecordCodec<doc::ExportByWidth>;
template struct RecordCodec<doc::ExportByHeight>;
template struct TaggedCodec<doc::ExportSize>;
template struct EnumCodec<doc::ExportFormat>;
template struct RecordCodec<doc::PrintSettings>;
template struct RecordCodec<doc::ExportSetting>;

}  // namespace sketvane::base::json
