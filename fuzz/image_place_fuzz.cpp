// Image placement and frame creation, whose arguments come from scripts,
// plugins and agents: an input that is a JSON object runs as the arguments
// of "image.place", "frame.create" and "frame.swapOrientation" (without a
// "path": the target reads no files); any other input is taken as image
// bytes, placed as base64 and as the raw "data" text, and stored as the
// colour picker stores a chosen image. Every layer made must have a finite
// size and position; a placed image is always the only one selected, and a
// new frame is unless its "select" reads as false (as the command reads it:
// "0" and "false" are false too).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.hpp"
#include "base/json/reader.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/image_place_p.hpp"
#include "engine/cmd/stored_image.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

engine::Engine small_engine() {
  doc::Document d("Fuzz");
  const doc::NodeId frame =
      doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "F", 0, 0, 100, 50).value_or(0);
  (void)doc::insert_new_node(d, frame, doc::NodeKind::of_type(doc::NodeType::Group), "G", 10, 10, 20, 20);
  (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 300, 0, 10, 30);
  d.changed.clear();
  engine::Engine e;
  engine::add_tab(e, engine::open_document(std::move(d)));
  return e;
}

void run(engine::Engine& e, std::string_view command, const json::Value& args, bool selects = true) {
  auto r = engine::execute_command(e, command, args);
  const engine::OpenDoc* tab = e.active_tab();
  if (!tab) return;
  for (const auto& [id, ref] : tab->document->nodes()) {
    SKETVANE_FUZZ_CHECK(ref->transform.is_finite());
    SKETVANE_FUZZ_CHECK(std::isfinite(ref->width) && std::isfinite(ref->height));
  }
  if (!r || !r->is_object()) return;
  const json::Value* id = r->find("id");
  if (!id) return;
  SKETVANE_FUZZ_CHECK(tab->document->node(id->as_u64()) != nullptr);
  if (!selects) return;
  SKETVANE_FUZZ_CHECK(tab->selection.size() == 1 && tab->selection[0] == id->as_u64());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)engine::image_place_detail::data_bytes(text, 4096);
  engine::Engine e = small_engine();
  auto args = json::parse(text);
  if (args && args->is_object()) {
    json::Value safe = *args;
    safe.mut_object().erase("path");
    run(e, "image.place", safe);
    run(e, "frame.create", safe, engine::arg_bool_opt(safe, "select") != false);
    run(e, "frame.swapOrientation", safe);
    return 0;
  }
  run(e, "image.place", json::Value(json::Object{{"data", json::Value(sketvane::base::base64_encode(
                                                              std::span<const std::uint8_t>(data, size)))}}));
  run(e, "image.place", json::Value(json::Object{{"data", json::Value(text)}}));
  // Stored bytes are stored once, under their key.
  const std::size_t before = e.active_tab()->document->images.size();
  const std::vector<std::uint8_t> bytes(data, data + size);
  (void)engine::store_image_bytes(e, bytes);
  (void)engine::store_image_bytes(e, bytes);
  SKETVANE_FUZZ_CHECK(e.active_tab()->document->images.size() <= before + 1);
  return 0;
}
