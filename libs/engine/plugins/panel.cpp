/*
 * Reads a panel from JSON text, normalises it in place and writes it back. The byte limit comes
 * first, then the typed read, then the field checks, and the first failure ends the run with a
 * message.
 */
#include <set>

#include <fmt/format.h>

#include "base/json/typed.hpp"
#include "engine/json/manifest_json.hpp"
#include "engine/plugins/field_checks_p.hpp"
#include "engine/plugins/plugins.hpp"
#include "engine/plugins/records_json_p.hpp"

namespace sketvane::engine {

constexpr auto json_describe(base::json::Tag<Panel>) {
  namespace j = base::json;
  // Empty members are optional on reading and left out on writing, so `{}` stays `{}`.
  return j::record<Panel>("Panel", j::field("title", &Panel::title).defaulted().omit_if_empty(),
                          j::field("controls", &Panel::controls).defaulted().omit_if_empty());
}

namespace {

constexpr std::size_t kTitleMaxChars = 64;
constexpr std::size_t kControlsMax = 64;
constexpr std::string_view kPrefix = "panel: ";

using Failure = std::unexpected<std::string>;

std::expected<void, std::string> check_fields(Panel& panel) {
  auto title = check_text_field("title", panel.title, kTitleMaxChars);
  if (!title) return Failure(std::move(title.error()));
  panel.title = std::move(*title);
  // Counted before the controls are checked, so a panel with too many reports that even if its
  // first control is invalid.
  if (panel.controls.size() > kControlsMax) return Failure(fmt::format("more than {} controls", kControlsMax));
  for (Param& control : panel.controls) {
    if (auto ok = check_param(control); !ok) return ok;
  }
  // Holds views into the controls' own names, so the controls must not change while it lives.
  std::set<std::string_view> names;
  for (const Param& control : panel.controls) {
    // Notes may have no name, so empty names don't clash.
    if (!control.name.empty() && !names.insert(control.name).second) {
      return Failure(fmt::format("two controls are called `{}`", control.name));
    }
  }
  return {};
}

}  // namespace

std::expected<Panel, std::string> check_panel(std::string_view text) {
  if (text.size() > kPanelMaxBytes) return Failure("the panel is larger than 64 KB");
  auto panel = plugin_checks::read_record<Panel>(text, kPrefix);
  if (!panel) return panel;
  // `check_fields` leaves the prefix off its messages; `read_record` is handed it above.
  if (auto ok = check_fields(*panel); !ok) return Failure(std::string(kPrefix) + ok.error());
  return panel;
}

std::string plugin_checks::panel_to_json(const Panel& panel) {
  // Every member has a JSON form: writing cannot fail.
  auto text = base::json::to_text(panel);
  return text ? std::move(*text) : std::string();
}

}  // namespace sketvane::engine
