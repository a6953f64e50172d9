// "template.list" and "file.newFromTemplate", driven by scripts from agents
// and the control channel: a JSON array of [command, arguments] steps. The
// list answers every argument object; the first tab and its history must stay as they were; every success opens
// exactly one new, active tab without a path or history whose name is at
// most 200 characters; every failure opens nothing; only a run without a
// template asks the interface for anything.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/utf8.hpp"
#include "command_script.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

// Each build runs some hundred commands; a few steps are enough.
constexpr std::size_t kMaxSteps = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = fuzz_script::parse_script(data, size);
  if (!script) return 0;
  fuzz_script::ScriptDocument d;
  d.add(1, doc::NodeType::Rectangle, 0, 0, 10, 10);
  engine::Engine e = fuzz_script::engine_with(d.finish());
  const engine::DocHandle first = e.tabs[0].document;
  fuzz_script::for_each_step(*script, kMaxSteps, [&](const std::string& id, const json::Value& args) {
    if (id != "template.list" && id != "file.newFromTemplate") return;
    const std::size_t tabs = e.tabs.size();
    const std::size_t queued = e.ui_requests.size();
    auto r = engine::execute_command(e, id, args);
    SKETVANE_FUZZ_CHECK(e.tabs[0].document.same_record(first));
    SKETVANE_FUZZ_CHECK(e.tabs[0].undo.empty());
    if (id == "template.list") {
      // Any arguments are ignored; only a shape that is no argument object
      // at all is refused, by the dispatcher, as for every command.
      if (args.is_null() || args.is_object())
        SKETVANE_FUZZ_CHECK(r.has_value() && r->is_array() && r->as_array().size() == 8);
      SKETVANE_FUZZ_CHECK(e.tabs.size() == tabs && e.ui_requests.size() == queued);
      return;
    }
    if (!r || r->find("templates")) {
      SKETVANE_FUZZ_CHECK(e.tabs.size() == tabs);
      SKETVANE_FUZZ_CHECK(e.ui_requests.size() == queued + (r ? 1 : 0));
      return;
    }
    SKETVANE_FUZZ_CHECK(e.tabs.size() == tabs + 1 && e.active == tabs);
    const engine::OpenDoc& tab = e.tabs.back();
    SKETVANE_FUZZ_CHECK(!tab.path && tab.undo.empty() && tab.redo.empty());
    SKETVANE_FUZZ_CHECK(!tab.document->name.empty());
    SKETVANE_FUZZ_CHECK(sketvane::base::utf8::char_count(tab.document->name) <= 200);
    SKETVANE_FUZZ_CHECK(e.ui_requests.size() == queued);
  });
  return 0;
}
