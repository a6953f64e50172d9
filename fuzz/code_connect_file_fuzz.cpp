// The code connection file ("sketvane.connect.json") as a repository hands
// it over: any bytes read by codeConnect.import into a document of
// components, component sets and instances. An import either fails and
// changes nothing, or links at most one link per entry and owner of its name
// with at most 50 warnings; what it stored is written back by
// codeConnect.export as a file that a fresh copy of the document reads again
// with every entry linked, no warnings, and the same text out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/cmd/component_test_fixture.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace engine = sketvane::engine;

namespace {

std::string export_text(engine::Engine& e) {
  auto r = engine::execute_command(e, "codeConnect.export", json::Value(json::Object{}));
  SKETVANE_FUZZ_CHECK(r.has_value());
  const json::Value* text = r ? r->find("text") : nullptr;
  SKETVANE_FUZZ_CHECK(text && text->is_string());
  return text && text->is_string() ? std::string(text->as_string()) : std::string();
}

json::Value import_args(std::string_view text) {
  return json::Value(json::Object{{"json", json::Value(text)}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > engine::kCodeConnectFileLimit) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::Engine e = engine::Engine::from_document(engine::testing::component_document());
  const auto before = e.active_tab()->document;
  const std::size_t owners = engine::named_code_owners(*before).size();
  auto r = engine::execute_command(e, "codeConnect.import", import_args(text));
  if (!r) {
    SKETVANE_FUZZ_CHECK(e.active_tab()->document.same_record(before));
    return 0;
  }
  const json::Value* linked = r->find("linked");
  const json::Value* warnings = r->find("warnings");
  SKETVANE_FUZZ_CHECK(linked && linked->kind() == json::Kind::U64);
  SKETVANE_FUZZ_CHECK(warnings && warnings->is_array() && warnings->as_array().size() <= engine::kCodeConnectMaxWarnings);
  if (!linked || !warnings) return 0;
  SKETVANE_FUZZ_CHECK(linked->as_u64() <= engine::kCodeConnectMaxLinks * owners);
  if (linked->as_u64() == 0) SKETVANE_FUZZ_CHECK(e.active_tab()->document.same_record(before));

  const std::string written = export_text(e);
  SKETVANE_FUZZ_CHECK(written.ends_with('\n'));
  engine::Engine fresh = engine::Engine::from_document(engine::testing::component_document());
  auto again = engine::execute_command(fresh, "codeConnect.import", import_args(written));
  SKETVANE_FUZZ_CHECK(again.has_value());
  if (!again) return 0;
  SKETVANE_FUZZ_CHECK(again->find("warnings")->as_array().empty());
  SKETVANE_FUZZ_CHECK(export_text(fresh) == written);
  return 0;
}
