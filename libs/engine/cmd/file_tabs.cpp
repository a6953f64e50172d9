// Moving between tabs, listing them, the home screen, and the colour
// profile of the active file.

#include "doc/paint/color_profile.hpp"
#include "engine/cmd/file_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::file_cmd {

namespace {

using base::json::Array;
using base::json::Object;

std::string_view profile_name(doc::ColorProfile p) { return p == doc::ColorProfile::DisplayP3 ? "displayP3" : "srgb"; }

Value profile_result(doc::ColorProfile p, bool changed) {
  return Value(Object{{"profile", profile_name(p)}, {"changed", changed}});
}

// Moves the active tab by the offset, wrapping around at both ends. With three tabs and the first
// one active, -1 gives (-1 % 3 + 3) % 3 = 2, the last tab.
CommandResult cycle_tab(Engine& engine, std::ptrdiff_t offset) {
  if (engine.tabs.empty()) return std::unexpected(CommandError::no_open_document());
  // Signed, because the sum below can be negative. The early return above keeps `n` from being
  // zero in the remainder.
  const auto n = static_cast<std::ptrdiff_t>(engine.tabs.size());
  const auto current = static_cast<std::ptrdiff_t>(std::min(engine.active, engine.tabs.size() - 1));
  engine.active = static_cast<std::size_t>(((current + offset) % n + n) % n);
  return Value(Object{{"index", static_cast<std::uint64_t>(engine.active)}});
}

}  // namespace

CommandResult file_color_profile(Engine& engine, const Value& args) {
  constexpr std::string_view kId = "file.colorProfile";
  const auto text = arg_str(args, "profile");
  // Without a profile this is a query that also asks for the dialog. The request is left even when
  // no document is open and the call ends in an error.
  if (!text) {
    request_ui(engine, "dialog.colorProfile", Value(Object{}));
    const OpenDoc* tab = engine.active_tab();
    if (!tab) return std::unexpected(CommandError::no_open_document());
    return profile_result(tab->document->color_profile, false);
  }
  const auto profile = doc::parse_color_profile(*text);
  if (!profile) return std::unexpected(CommandError::invalid_params(kId, "profile: srgb or displayP3"));
  // Colours are converted unless the caller passes `convert` as false.
  const bool convert = arg_bool_opt(args, "convert").value_or(true);
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Choosing the profile already in use returns before the document is taken for editing.
  if (tab->document->color_profile == *profile) return profile_result(*profile, false);
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  return profile_result(*profile, (*d)->set_color_profile(*profile, convert));
}

CommandResult doc_switch(Engine& engine, const Value& args) {
  auto index = arg_number_required("doc.switch", args, "index");
  if (!index) return std::unexpected(std::move(index.error()));
  // Fractions are cut and negative numbers become 0, so 1.9 selects tab 1 and -1 the first tab.
  // Only an index past the end is refused.
  const std::size_t i = tab_index_from(*index);
  if (i >= engine.tabs.size()) return std::unexpected(CommandError::invalid_params("doc.switch", "no such document"));
  engine.active = i;
  return ok_result();
}

CommandResult doc_next_tab(Engine& engine, const Value&) { return cycle_tab(engine, 1); }

CommandResult doc_previous_tab(Engine& engine, const Value&) { return cycle_tab(engine, -1); }

// Lists the tabs in tab order, so `index` can be passed straight to `doc_switch`. A tab that has
// no path reports null.
CommandResult doc_list(Engine& engine, const Value&) {
  Array out;
  for (std::size_t i = 0; i < engine.tabs.size(); ++i) {
    const OpenDoc& t = engine.tabs[i];
    out.push_back(Value(Object{{"index", static_cast<std::uint64_t>(i)},
                               {"name", t.document->name},
                               {"path", t.path ? Value(*t.path) : Value()},
                               {"dirty", t.unsaved()},
                               {"active", i == engine.active}}));
  }
  return Value(std::move(out));
}

// Leaves only a request for the interface: the tabs and the active index stay as they are, and no
// open document is needed.
CommandResult doc_home(Engine& engine, const Value&) {
  request_ui(engine, "home", Value(Object{}));
  return ok_result();
}

}  // namespace sketvane::engine::file_cmd
