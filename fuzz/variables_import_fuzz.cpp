// A variables JSON from outside, as "variable.import" takes it: the bytes
// are the JSON text merged into a small file with a collection of its own.
// The import either fails with a text and leaves the file as it was, or
// leaves every variable in a collection of the file with a value for each
// of its collection's modes and every alias naming a variable; what the file
// then exports must import again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"

namespace engine = sketvane::engine;
namespace json = sketvane::base::json;
namespace doc = sketvane::doc;

namespace {

engine::Engine small_file() {
  doc::Document d("Variables");
  doc::Collection theme{"VariableCollectionId:1", "Theme", {{"VariableCollectionId:1/mode1", "Light"}}, std::nullopt};
  d.variables.collections.mut().push_back(theme);
  doc::Variable brand;
  brand.id = "VariableID:1";
  brand.name = "brand";
  brand.collection = theme.id;
  brand.values.emplace(theme.modes[0].id, doc::VariableValue{doc::VariableValue::Color{{1, 0, 0, 1}}});
  d.variables.variables.push_back(brand);
  return engine::Engine::from_document(std::move(d));
}

void check_variables(const doc::Variables& variables) {
  for (const doc::Variable& v : variables.variables) {
    const doc::Collection* c = doc::collection_by_id_or_name(variables.collections, v.collection);
    SKETVANE_FUZZ_CHECK(c != nullptr);
    for (const doc::Mode& m : c->modes) SKETVANE_FUZZ_CHECK(v.values.contains(m.id));
    for (const auto& [mode, value] : v.values) {
      if (const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value))
        SKETVANE_FUZZ_CHECK(doc::variable_by_id(variables, alias->id) != nullptr);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // Text that does not start with "{" would be read as a path.
  if (text.empty() || text.front() != '{') text.insert(text.begin(), '{');
  engine::Engine e = small_file();
  const doc::Variables before = e.active_tab()->document->variables;
  auto r = engine::execute_command(e, "variable.import", json::Value(json::Object{{"variables", json::Value(text)}}));
  if (!r) {
    SKETVANE_FUZZ_CHECK(!r.error().to_string().empty());
    SKETVANE_FUZZ_CHECK(e.active_tab()->document->variables == before);
    return 0;
  }
  for (const char* key : {"collections", "updated", "variables", "warnings"}) SKETVANE_FUZZ_CHECK(r->find(key));
  check_variables(e.active_tab()->document->variables);

  auto exported = engine::execute_command(e, "variable.export", json::Value(json::Object{}));
  SKETVANE_FUZZ_CHECK(exported.has_value());
  engine::Engine again = small_file();
  auto back = engine::execute_command(again, "variable.import",
                                      json::Value(json::Object{{"variables", *exported->find("text")}}));
  SKETVANE_FUZZ_CHECK(back.has_value());
  check_variables(again.active_tab()->document->variables);
  return 0;
}
