#pragma once

// The JSON forms of the dev-mode hand-off records: a layer's annotations,
// code links and dev resources, and the document's annotation categories.
// One table per record serves the change history's values and the document
// file's text. Keys match exactly (no aliases); unknown keys are skipped.
//
//   Annotation          {"label", "properties", "category"}: nothing required,
//                       each left out when empty or none, so a bare one is {}.
//   AnnotationCategory  {"id", "name", "color"}: all required, all written.
//   CodeLink            {"language", "import_path", "name", "template"}: all
//                       but "import_path" required; it is left out when empty.
//   DevResource         {"url", "name"}: both required, "url" first.
//
// Each is also read from an array of its values in that key order. A layer's
// dev status is a unit enum (doc/values/unit_enums_json.hpp).

#include "base/json/typed_codec.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/tree/document_library.hpp"
#include "doc/values/component_records.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::Annotation> : RecordCodec<doc::Annotation> {};
template <>
struct Codec<doc::AnnotationCategory> : RecordCodec<doc::AnnotationCategory> {};
template <>
struct Codec<doc::CodeLink> : RecordCodec<doc::CodeLink> {};
template <>
struct Codec<doc::DevResource> : RecordCodec<doc::DevResource> {};

extern template struct RecordCodec<doc::Annotation>;
extern template struct RecordCodec<doc::AnnotationCategory>;
extern template struct RecordCodec<doc::CodeLink>;
extern template struct RecordCodec<doc::DevResource>;

}  // namespace sketvane::base::json
