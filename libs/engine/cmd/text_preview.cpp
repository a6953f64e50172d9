// Text previews: one of a few styling commands run on the active document
// without an undo step, with the document from before kept so that the
// preview can be put back, or replaced by the real command.

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "engine/cmd/text_p.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {

bool preview_active(const Engine& engine) {
  // The kept document is itself the mark of a running preview, so a preview whose command changed
  // nothing does not count as active.
  const OpenDoc* tab = engine.active_tab();
  return tab && tab->preview.text_preview_base;
}

namespace text_cmd {

using base::json::Value;

namespace {

constexpr std::string_view kPreview = "text.preview";
constexpr std::array<std::string_view, 4> kPreviewable = {"style.apply", "library.applyStyle",
                                                          "text.setVariations", "text.style"};

const CommandEntry* lookup(const Engine& engine, std::string_view id) {
  // An engine with its own command table is asked there only; the general lookup serves engines
  // without one.
  return engine.commands ? engine.commands->find(id) : find_command(id);
}

}  // namespace

std::expected<void, CommandError> run_text_preview(Engine& engine, std::string_view id, const Value& params) {
  // The list is checked before the lookup, so a command outside it gets this message whether it
  // exists or not.
  if (std::find(kPreviewable.begin(), kPreviewable.end(), id) == kPreviewable.end())
    return std::unexpected(CommandError::invalid_params_with(
        kPreview, fmt::format("`{}` can't be previewed (one of: {})", base::quote_input(id),
                              fmt::join(kPreviewable, ", "))));
  const CommandEntry* entry = lookup(engine, id);
  if (!entry || !entry->handler) return std::unexpected(CommandError::unknown_command(std::string(id)));
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  // A preview always starts from the document as it was before any preview.
  end_preview(engine);
  OpenDoc* tab = engine.active_tab();
  if (tab->preview.version_preview)
    return std::unexpected(
        CommandError::not_available(std::string(kPreview), std::string(kVersionPreviewReason)));

  // Taken after end_preview, so a second preview does not build on the first one's result. The
  // handler may change the document, selection and session, and these copies are what they are put
  // back from.
  const BeforeState before{tab->id, tab->document, tab->selection, tab->page};
  const std::optional<TextEditSession> session = tab->edit.text_edit;
  const CommandHandler handler = entry->handler;
  CommandResult r = call_handler_guarded(id, [&] { return handler(engine, params); });
  if (r) {
    // The rules are checked on the outcome, once the handler has run. A breach becomes an error in
    // `r` and takes the same way back as a failed command.
    if (auto rules = check_edit_rules(engine, id, id, before); !rules)
      r = std::unexpected(std::move(rules.error()));
  }
  // The tab is found again by id, because the handler may have closed it or made another one
  // active. If it is gone there is nothing to restore, and only the handler's own result counts.
  tab = engine.tab_by_id(before.id);
  if (!tab) return r ? std::expected<void, CommandError>() : std::unexpected(std::move(r.error()));
  // Selection and session go back on success as well as on failure; the document goes back only on
  // failure.
  tab->selection = before.selection;
  tab->edit.text_edit = session;
  if (!r) {
    tab->document = before.document;
    return std::unexpected(std::move(r.error()));
  }
  // An unchanged document needs no way back, so no base is kept and the change counter stays put.
  if (tab->document.same_record(before.document)) return {};
  (void)pathops::commit_document(tab->document.make_mut(), *before.document, engine.services().commit);
  tab->preview.text_preview_base = before.document;
  ++tab->change_counter;
  return {};
}

CommandResult text_preview(Engine& engine, const Value& args) {
  auto command = arg_str_required(kPreview, args, "command");
  if (!command) return std::unexpected(command.error());
  const Value* params = arg_value(args, "params");
  if (auto r = run_text_preview(engine, *command, params ? *params : Value(json::Object())); !r)
    return std::unexpected(std::move(r.error()));
  json::Object out;
  // Can be false after a successful run, when the command left the document as it was.
  out.insert("previewing", Value(preview_active(engine)));
  return Value(std::move(out));
}

CommandResult text_end_preview(Engine& engine, const Value&) {
  json::Object out;
  out.insert("ended", Value(end_preview(engine)));
  return Value(std::move(out));
}

}  // namespace text_cmd
}  // namespace sketvane::engine
