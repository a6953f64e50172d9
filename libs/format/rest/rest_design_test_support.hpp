#pragma once

// Small REST file JSON of a design system for the tests of bindings,
// styles, components and the prototype: one page of layers written by the
// test, beside a "meta" with a Theme collection (Light and Dark) whose
// variables cover the four types. Made here, by code.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "doc/tree/document.hpp"
#include "format/rest/rest_import.hpp"

namespace sketvane::format::testing {

// Collection "C" (modes "L" Light, default, and "D" Dark) with the colour
// variables "VC" and "VC2", the numbers "VN" and "VN2", the boolean "VB" and
// the string "VS".
inline constexpr std::string_view kThemeMeta = R"({
  "variableCollections": {"C": {"id": "C", "name": "Theme", "defaultModeId": "L",
                                "modes": [{"modeId": "L", "name": "Light"}, {"modeId": "D", "name": "Dark"}]}},
  "variables": {
    "VC": {"id": "VC", "name": "Primary", "resolvedType": "COLOR", "variableCollectionId": "C",
           "valuesByMode": {"L": {"r": 1, "g": 0, "b": 0, "a": 1}, "D": {"r": 0.5, "g": 0, "b": 0, "a": 1}}},
    "VC2": {"id": "VC2", "name": "Accent", "resolvedType": "COLOR", "variableCollectionId": "C",
            "valuesByMode": {"L": {"r": 0, "g": 0, "b": 1, "a": 1}}},
    "VN": {"id": "VN", "name": "Radius", "resolvedType": "FLOAT", "variableCollectionId": "C",
           "valuesByMode": {"L": 4, "D": 8}},
    "VN2": {"id": "VN2", "name": "Gap", "resolvedType": "FLOAT", "variableCollectionId": "C",
            "valuesByMode": {"L": 12}},
    "VB": {"id": "VB", "name": "Shown", "resolvedType": "BOOLEAN", "variableCollectionId": "C",
           "valuesByMode": {"L": true}},
    "VS": {"id": "VS", "name": "Label", "resolvedType": "STRING", "variableCollectionId": "C",
           "valuesByMode": {"L": "Hi"}}}})";

// A layer of the type with an id, a name and a box; `rest` adds keys.
inline std::string rest_layer(std::string_view id, std::string_view type, std::string_view rest = "") {
  return fmt::format(R"({{"id": "{0}", "type": "{1}", "name": "{0}",
    "absoluteBoundingBox": {{"x": 0, "y": 0, "width": 10, "height": 10}}{2}{3}}})",
                     id, type, rest.empty() ? "" : ", ", rest);
}

// A whole-file response of one page holding the layers, with the theme's
// meta unless `meta` is false; `root` adds top-level keys.
inline std::string rest_design_file(std::string_view layers, bool meta = true, std::string_view root = "") {
  return fmt::format(R"({{"name": "Design", "document": {{"type": "DOCUMENT", "children": [
    {{"id": "0:1", "type": "CANVAS", "name": "Page", "children": [{}]}}]}}{}{}{}{}}})",
                     layers, meta ? R"(, "meta": )" : "", meta ? kThemeMeta : "", root.empty() ? "" : ", ",
                     root);
}

inline RestImport import_design(std::string_view text, const base::json::Value* variables = nullptr) {
  auto value = base::json::parse(text);
  EXPECT_TRUE(value.has_value()) << text.substr(0, 300);
  if (!value) return RestImport{doc::Document(), {}};
  auto imported = map_rest_document(*value, variables, {});
  EXPECT_TRUE(imported.has_value());
  return imported ? std::move(*imported) : RestImport{doc::Document(), {}};
}

inline const doc::Node* layer_named(const doc::Document& d, std::string_view name) {
  for (const auto& [id, ref] : d.nodes())
    if (ref->name == name) return &ref.get();
  return nullptr;
}

// "key=value" for each entry, joined by ", ".
template <class Map>
std::string entries_text(const Map& map) {
  std::string out;
  for (const auto& [key, value] : map)
    out += (out.empty() ? "" : ", ") + std::string(key) + "=" + std::string(value);
  return out;
}

}  // namespace sketvane::format::testing
