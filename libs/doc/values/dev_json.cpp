#include "doc/values/dev_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

// Every key may be absent, also from the end of an array; null reads as no
// category.
constexpr auto json_describe(base::json::Tag<Annotation>) {
  namespace j = base::json;
  return j::record<Annotation>("Annotation", j::field("label", &Annotation::label).omit_if_empty(),
                               j::field("properties", &Annotation::properties).omit_if_empty(),
                               j::field("category", &Annotation::category).omit_if_none())
      .with_defaults();
}

// The colour is written as {"r","g","b","a"} and read from any colour form.
constexpr auto json_describe(base::json::Tag<AnnotationCategory>) {
  namespace j = base::json;
  return j::record<AnnotationCategory>("AnnotationCategory", j::field("id", &AnnotationCategory::id),
                                       j::field("name", &AnnotationCategory::name),
                                       j::field("color", &AnnotationCategory::color));
}

// An array of one or two values fails at "name" (position 2): "import_path"
// before it has a default.
constexpr auto json_describe(base::json::Tag<CodeLink>) {
  namespace j = base::json;
  return j::record<CodeLink>("CodeLink", j::field("language", &CodeLink::language),
                             j::field("import_path", &CodeLink::import_path).defaulted().omit_if_empty(),
                             j::field("name", &CodeLink::name), j::field("template", &CodeLink::template_text));
}

constexpr auto json_describe(base::json::Tag<DevResource>) {
  namespace j = base::json;
  return j::record<DevResource>("DevResource", j::field("url", &DevResource::url),
                                j::field("name", &DevResource::name));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct RecordCodec<doc::Annotation>;
template struct RecordCodec<doc::AnnotationCategory>;
template struct RecordCodec<doc::CodeLink>;
template struct RecordCodec<doc::DevResource>;

}  // namespace sketvane::base::json
