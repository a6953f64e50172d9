// The comment commands, driven by scripts from agents, peers and the
// control channel: a JSON array of [command, arguments] steps run through
// the dispatcher on a document with frames, a group, a layer scaled to zero
// width and two pages, with layer edits and undo mixed in so that pins are
// re-anchored. After every step each thread's stored point must be finite, thread ids must be unique, and a failed step
// must have changed no thread. Every commit re-anchors both ways, through
// the engine's step (which skips threads it knows are settled) and through
// the plain pass over every thread, and the two must agree.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "command_script.hpp"
#include "doc/tree/tree.hpp"
#include "engine/comments/comments.hpp"
#include "engine/core/comment_install.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"
#include "pathops/commit.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;
namespace pathops = sketvane::pathops;

namespace {

constexpr std::size_t kMaxSteps = 64;

doc::Document script_document() {
  using doc::NodeType;
  fuzz_script::ScriptDocument d;
  const doc::NodeId frame = d.add(1, NodeType::Frame, 0, 0, 200, 200);
  const doc::NodeId inner = d.add(frame, NodeType::Frame, 50, 50, 100, 100);
  d.add(inner, NodeType::Rectangle, 10, 10, 20, 20);
  const doc::NodeId flat = d.add(frame, NodeType::Frame, 150, 0, 40, 40);
  d.add(flat, NodeType::Rectangle, 5, 5, 5, 5);
  const doc::NodeId group = d.add(1, NodeType::Group, 400, 0, 50, 50);
  d.add(group, NodeType::Frame, 0, 0, 50, 50);
  d.add(1, NodeType::Section, 0, 400, 300, 200);
  const doc::NodeId page = doc::add_page(d.document, "Two").value_or(0);
  d.add(page, NodeType::Frame, 0, 0, 80, 80);
  // Scaled to zero width: its transform has no inverse.
  if (doc::Node* n = d.document.get_node_mut(flat)) n->transform.a = 0;
  return d.finish();
}

// The comment commands and the edits that move, reparent and delete the
// layers pins are attached to.
bool is_comment_step(std::string_view id) {
  return id.starts_with("comment.") || id == "transform.move" || id == "object.moveToPage" ||
         id == "edit.delete" || id == "edit.undo" || id == "edit.redo" || id == "command.batch" ||
         id == "object.group" || id == "transform.scale" || id == "page.select";
}

void check_threads(const engine::Engine& e) {
  const engine::OpenDoc* tab = e.active_tab();
  SKETVANE_FUZZ_CHECK(tab != nullptr);
  const doc::Document& d = *tab->document;
  std::set<std::uint64_t> ids;
  for (const doc::Comment& c : d.comments) {
    SKETVANE_FUZZ_CHECK(std::isfinite(c.x) && std::isfinite(c.y));
    SKETVANE_FUZZ_CHECK(ids.insert(c.id).second);
  }
  const engine::ViewState& v = tab->view;
  SKETVANE_FUZZ_CHECK(std::isfinite(v.center_x) && std::isfinite(v.center_y));
  SKETVANE_FUZZ_CHECK(v.zoom >= 0.02 && v.zoom <= 256);
}

// An engine whose commits check the step they re-anchor with against the
// plain pass.
engine::Engine checked_engine(doc::Document document) {
  pathops::CommitSteps settled;
  engine::install_comment_steps(settled);
  engine::EngineServices services;
  services.commit.reanchor_comments = [step = settled.reanchor_comments](doc::Document& d,
                                                                         const doc::Document& before) {
    doc::Document plain = d;
    engine::reanchor_comments(plain, before);
    step(d, before);
    SKETVANE_FUZZ_CHECK(d.comments.get() == plain.comments.get());
  };
  return engine::Engine::from_document(std::move(document), std::move(services));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = fuzz_script::parse_script(data, size);
  if (!script) return 0;
  engine::Engine e = checked_engine(script_document());
  fuzz_script::for_each_step(*script, kMaxSteps, [&](const std::string& id, const json::Value& args) {
    if (!is_comment_step(id)) return;
    const std::vector<doc::Comment> before = e.active_tab()->document->comments;
    auto r = engine::execute_command(e, id, args);
    if (!r) SKETVANE_FUZZ_CHECK(e.active_tab()->document->comments.get() == before);
    check_threads(e);
  });
  return 0;
}
