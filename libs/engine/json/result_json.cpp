/*
 * Turns the entries collected by commands into JSON. Each record has a `json_describe` that names
 * its members, `j::to_value` builds the value from it, and `shown_record` makes the final pass.
 * Dev resources and region parts are described directly, while colours and annotation properties
 * are first copied into a local form whose members match the written shape. The list writers only
 * append, so what `out` already holds stays in front.
 */
#include "engine/json/result_json.hpp"

#include "base/json/typed.hpp"
#include "engine/json/shown_p.hpp"

namespace sketvane::engine {

namespace j = base::json;

namespace {

// The written shapes of the entries that are not written field for field.
struct DocumentColorForm {
  std::string color;
  std::uint64_t count = 0;
};

// Flattens the optional value of an entry: its text, token and colour become siblings of
// "property" and "label".
struct AnnotationPropertyForm {
  std::string property;
  std::string label;
  std::optional<std::string> value;
  std::optional<std::string> token;
  std::optional<std::string> color;
};

constexpr auto json_describe(j::Tag<DocumentColorForm>) {
  return j::record<DocumentColorForm>("DocumentColorEntry", j::field("color", &DocumentColorForm::color),
                                      j::field("count", &DocumentColorForm::count));
}

constexpr auto json_describe(j::Tag<AnnotationPropertyForm>) {
  using A = AnnotationPropertyForm;
  // "value" has no `omit_if_none`, so a property without one is written as null, whereas "token"
  // and "color" disappear.
  return j::record<A>("AnnotationPropertyEntry", j::field("property", &A::property),
                      j::field("label", &A::label), j::field("value", &A::value),
                      j::field("token", &A::token).omit_if_none(),
                      j::field("color", &A::color).omit_if_none());
}

}  // namespace

// Stands outside the unnamed namespace because argument-dependent lookup for an engine type
// searches the engine namespace itself and would miss a function in the unnamed one.
constexpr auto json_describe(j::Tag<DevResourceEntry>) {
  using D = DevResourceEntry;
  return j::record<D>("DevResourceEntry", j::field("name", &D::name), j::field("url", &D::url),
                      j::field("index", &D::index).omit_if_none(), j::field("from", &D::from).omit_if_none());
}

constexpr auto json_describe(j::Tag<RegionPart>) {
  return j::record<RegionPart>("RegionPart", j::field("id", &RegionPart::id),
                               j::field("stroke", &RegionPart::stroke));
}

void dev_resource_entries_to_value(std::span<const DevResourceEntry> entries, j::Array& out) {
  for (const DevResourceEntry& e : entries) out.push_back(shown_record(j::to_value(e)));
}

void document_color_entries_to_value(std::span<const DocumentColorEntry> entries, std::uint64_t limit,
                                     j::Array& out) {
  std::uint64_t written = 0;
  for (const DocumentColorEntry& e : entries) {
    // Tested before writing, so a limit of 0 appends nothing. The limit counts entries written by
    // this call, not the size of `out`.
    if (written >= limit) break;
    out.push_back(shown_record(j::to_value(DocumentColorForm{e.color.to_hex_rgb(), e.count})));
    ++written;
  }
}

void annotation_property_entries_to_value(std::span<const AnnotationPropertyEntry> entries, j::Array& out) {
  for (const AnnotationPropertyEntry& e : entries) {
    AnnotationPropertyForm form{.property = e.property, .label = e.label};
    // Without a value all three optionals stay empty; with one, token and colour may still be
    // missing on their own.
    if (e.value) {
      form.value = e.value->value;
      form.token = e.value->token;
      form.color = e.value->color;
    }
    out.push_back(shown_record(j::to_value(form)));
  }
}

j::Value region_part_to_value_in_engine(const RegionPart& part) { return shown_record(j::to_value(part)); }

}  // namespace sketvane::engine
