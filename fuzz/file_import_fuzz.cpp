// Importing files and exporting layers, whose bytes and arguments come from
// dropped files, scripts, plugins and agents. An input that is a JSON object
// runs as the arguments of the export commands (without "path" or "dir":
// the target writes no files); every input is also imported as a design file
// and as an image from Base64 data. Whatever happens, every page's children
// must exist and name that page as their parent, and a successful import
// adds exactly the pages it reports.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/base64.hpp"
#include "base/json/reader.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/export/export_args.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

engine::Engine small_engine() {
  doc::Document d("Fuzz");
  const doc::NodeId frame =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "F/a: b", 0, 0, 40, 20)
          .value_or(0);
  (void)doc::insert_new_node(d, frame, doc::NodeKind::of_type(doc::NodeType::Star), "S", 2, 2, 10, 10);
  const doc::NodeId rect =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 50, 0, 10, 30)
          .value_or(0);
  if (doc::Node* n = d.get_node_mut(rect)) n->rare_mut().exports.push_back(doc::ExportSetting{});
  d.changed.clear();
  return engine::Engine::from_document(std::move(d));
}

void check_tree(const engine::Engine& e) {
  const engine::OpenDoc* tab = e.active_tab();
  if (!tab) return;
  const doc::Document& d = *tab->document;
  for (doc::NodeId page : d.pages) {
    const doc::Node* p = d.node(page);
    SKETVANE_FUZZ_CHECK(p != nullptr);
    for (doc::NodeId child : p->children) {
      const doc::Node* c = d.node(child);
      SKETVANE_FUZZ_CHECK(c != nullptr && c->parent == page);
    }
  }
}

void import_as(std::string_view base64, std::string_view name) {
  engine::Engine e = small_engine();
  const std::size_t before = e.active_tab()->document->pages.size();
  auto r = engine::execute_command(
      e, "file.import",
      json::Value(json::Object{{"data", json::Value(base64)}, {"name", json::Value(name)}}));
  check_tree(e);
  if (!r || !r->is_object()) return;
  if (const json::Value* pages = r->find("pages"); pages && pages->is_array())
    SKETVANE_FUZZ_CHECK(e.active_tab()->document->pages.size() == before + pages->as_array().size());
}

}  // namespace

// The export arguments with the picture kept small: a scale above 4, or a
// width or height above 256 pixels, of the fixture's layers runs to millions
// of pixels, a minute and more under the sanitizers (the encoder's threads
// share the fuzzer's coverage counters), and reaches no code a small
// picture does not. Sizes the reader refuses stay as they are.
json::Value small_export(json::Value args) {
  if (const json::Value* scale = args.find("scale")) {
    const std::optional<double> value = scale->number_as_f64();
    if (value && !(*value <= 4)) args.mut_object().insert("scale", json::Value(4));
  }
  const auto size = engine::parse_export_size("file.export", args);
  if (size && *size) {
    const bool large = std::visit(
        [](const auto& s) {
          using Size = std::decay_t<decltype(s)>;
          return std::is_same_v<Size, doc::ExportByScale> ? !(s.value <= 4) : !(s.value <= 256);
        },
        **size);
    if (large) args.mut_object().insert("size", json::Value(4));
  }
  return args;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto args = json::parse(text);
  if (args && args->is_object()) {
    json::Value safe = small_export(*args);
    safe.mut_object().erase("path");
    safe.mut_object().erase("dir");
    engine::Engine e = small_engine();
    for (std::string_view command :
         {"file.export", "file.exportLayers", "file.exportFramesPdf", "file.exportSvg"}) {
      (void)engine::execute_command(e, command, safe);
      check_tree(e);
    }
  }
  const std::string base64 = sketvane::base::base64_encode(std::span<const std::uint8_t>(data, size));
  import_as(base64, "in.sketvane");
  import_as(base64, "in.json");
  import_as(base64, "in.png");
  return 0;
}
