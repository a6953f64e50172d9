// Commands that edit the export settings a layer carries: append one (the
// next scale step when none is given), edit one in place, remove one.

#include <array>
#include <cmath>
#include <expected>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"
#include "doc/values/value_text.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/cmd/list_items_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/export/export_args.hpp"

namespace sketvane::engine::edit_cmd {

CommandResult export_add(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "export.add";
  std::optional<doc::ExportSetting> given;
  if (const Value* v = arg_value(args, "setting")) {
    // Any other shape would quietly read as the default setting.
    if (!v->is_object())
      return std::unexpected(CommandError::invalid_params(kCommand, "`setting` must be an object"));
    auto read = parse_export_setting(kCommand, doc::ExportSetting{}, *v);
    if (!read) return std::unexpected(read.error());
    given = std::move(*read);
  }
  return edit_each_target(engine, args, kCommand, [&](doc::Node& n) -> std::expected<void, CommandError> {
    std::optional<doc::ExportSetting> last;
    if (!n.rare().exports.empty()) last = n.rare().exports.back();
    n.rare_mut().exports.push_back(given ? *given : doc::next_export_setting(last));
    return {};
  });
}

CommandResult export_update(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "export.update";
  auto number = arg_number_required(kCommand, args, "index");
  if (!number) return std::unexpected(number.error());
  const std::uint64_t index = list_index_from_number(*number);
  if (auto check = parse_export_setting(kCommand, doc::ExportSetting{}, args); !check)
    return std::unexpected(check.error());
  return edit_each_target(engine, args, kCommand, [&](doc::Node& n) -> std::expected<void, CommandError> {
    // A layer without a setting at the index is passed over, so a short
    // list on one layer never blocks the edit on the others.
    if (index >= n.rare().exports.size()) return {};
    auto next = parse_export_setting(kCommand, n.rare().exports[index], args);
    if (!next) return std::unexpected(next.error());
    n.rare_mut().exports[index] = std::move(*next);
    return {};
  });
}

CommandResult export_remove(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "export.remove";
  auto number = arg_number_required(kCommand, args, "index");
  if (!number) return std::unexpected(number.error());
  const std::uint64_t index = list_index_from_number(*number);
  return edit_each_target(engine, args, kCommand, [&](doc::Node& n) -> std::expected<void, CommandError> {
    if (index >= n.rare().exports.size()) return {};
    auto& list = n.rare_mut().exports;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return {};
  });
}

}  // namespace sketvane::engine::edit_cmd
