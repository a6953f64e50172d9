// The view, tool, panel and window commands and the measurements, driven by
// scripts from agents and the control channel: a JSON array of [command,
// arguments] steps run through the dispatcher on a document with frames on
// two pages. After
// every step the view must stay one the canvas can draw (finite centre,
// zoom within 0.02..256, viewport within 10..20000), the current page must
// be one of the document's, the selection must lie on it, the document
// itself must be untouched, and a failed command must have queued no
// request for the interface.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "command_script.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

constexpr std::size_t kMaxSteps = 64;

doc::Document script_document() {
  using doc::NodeType;
  fuzz_script::ScriptDocument d;
  const doc::NodeId frame = d.add(1, NodeType::Frame, 0, 0, 100, 100);
  d.add(frame, NodeType::Rectangle, 10, 10, 20, 20);
  const doc::NodeId section = d.add(1, NodeType::Section, 0, 300, 400, 300);
  d.add(section, NodeType::Frame, 20, 20, 50, 50);
  d.add(1, NodeType::Component, 500, 0, 50, 0);
  d.add(1, NodeType::Ellipse, -900, -900, 10, 10);
  const doc::NodeId page = doc::add_page(d.document, "Two").value_or(0);
  d.add(page, NodeType::Line, 0, 0, 40, 0);
  doc::add_page(d.document, "Empty").value_or(0);
  return d.finish();
}

// "tool.place" draws a layer as a pointer gesture would, so it is not one.
bool is_view_command(std::string_view id) {
  if (id == "tool.place") return false;
  return id.starts_with("view.") || id.starts_with("measure.") || id.starts_with("tool.") || id.starts_with("window.") ||
         id.starts_with("app.") || id.starts_with("help.") || id == "libraries.open" || id == "edit.pickColor";
}

void check_tab(const engine::Engine& e, const engine::DocHandle& initial) {
  const engine::OpenDoc* tab = e.active_tab();
  SKETVANE_FUZZ_CHECK(tab != nullptr);
  const engine::ViewState& v = tab->view;
  SKETVANE_FUZZ_CHECK(std::isfinite(v.center_x) && std::isfinite(v.center_y));
  SKETVANE_FUZZ_CHECK(v.zoom >= 0.02 && v.zoom <= 256);
  SKETVANE_FUZZ_CHECK(v.view_width >= 10 && v.view_width <= 20000);
  SKETVANE_FUZZ_CHECK(v.view_height >= 10 && v.view_height <= 20000);
  SKETVANE_FUZZ_CHECK(v.pixel_scale == 1 || v.pixel_scale == 2);
  const doc::Document& d = *tab->document;
  SKETVANE_FUZZ_CHECK(tab->page && std::count(d.pages.begin(), d.pages.end(), *tab->page) == 1);
  for (doc::NodeId id : tab->selection) SKETVANE_FUZZ_CHECK(doc::page_of(d, id) == tab->page);
  SKETVANE_FUZZ_CHECK(tab->document.same_record(initial));
  SKETVANE_FUZZ_CHECK(tab->undo.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = fuzz_script::parse_script(data, size);
  if (!script) return 0;
  engine::Engine e = fuzz_script::engine_with(script_document());
  const engine::DocHandle initial = e.active_tab()->document;
  fuzz_script::for_each_step(*script, kMaxSteps, [&](const std::string& id, const json::Value& args) {
    if (!is_view_command(id)) return;
    const std::size_t queued = e.ui_requests.size();
    auto r = engine::execute_command(e, id, args);
    if (!r) SKETVANE_FUZZ_CHECK(e.ui_requests.size() == queued);
    if (r && id.starts_with("measure.")) SKETVANE_FUZZ_CHECK(r->find("lines") && r->find("lines")->is_array());
    check_tab(e, initial);
  });
  return 0;
}
