/*
 * Turns error values into the sentences people read, and builds the command errors. Both error
 * types wrap a variant, and their texts come from visiting it with one lambda for each kind, so a
 * kind added without a text fails to compile. Tree errors cross over in `command_error_from`,
 * which hands a finished text on as `Failed`; `to_string` then returns that text untouched.
 */
#include "doc/tree/errors.hpp"

#include "base/overloaded.hpp"
#include "base/quote_input.hpp"

#include <fmt/format.h>

namespace sketvane::doc {

// Has no kind of its own: the text is stored in `Other`, so callers can tell this error from
// another `Other` only by its words.
DocError DocError::already_exists(NodeId id) { return other(fmt::format("node {} already exists", id)); }

std::string DocError::fmt() const {
  return std::visit(
      base::Overloaded{
          [](const NoSuchNode& e) { return fmt::format("no such node {}", e.id); },
          [](const CantContainChildren& e) { return fmt::format("{} can't contain children", e.id); },
          [](const WouldCreateCycle& e) {
            return fmt::format("moving {} into {} would create a cycle", e.node, e.parent);
          },
          [](const Other& e) { return e.text; },
      },
      value);
}

// A default variant holds its first alternative, here `UnknownCommand` with an empty id; moving
// another kind to the front of `Kinds` would change what a default error means.
CommandError::CommandError() = default;
CommandError::CommandError(const CommandError&) = default;
CommandError::CommandError(CommandError&&) noexcept = default;
CommandError& CommandError::operator=(const CommandError&) = default;
CommandError& CommandError::operator=(CommandError&&) noexcept = default;
CommandError::~CommandError() = default;

CommandError CommandError::unknown_command(std::string id) { return {UnknownCommand{std::move(id)}}; }
CommandError CommandError::not_available(std::string id, std::string reason) {
  return {NotAvailable{std::move(id), std::move(reason)}};
}
// Copies both views into the error, so it can outlive the caller's buffers.
CommandError CommandError::invalid_params(std::string_view id, std::string_view detail) {
  return {InvalidParams{std::string(id), std::string(detail)}};
}
// Takes the detail by value, which lets a text just built by the caller be moved in instead of
// copied.
CommandError CommandError::invalid_params_with(std::string_view id, std::string detail) {
  return {InvalidParams{std::string(id), std::move(detail)}};
}
CommandError CommandError::no_open_document() { return {NoOpenDocument{}}; }
CommandError CommandError::no_such_node(NodeId id) { return {NoSuchNode{id}}; }
CommandError CommandError::failed(std::string message) { return {Failed{std::move(message)}}; }
CommandError CommandError::waiting_for_server() { return {WaitingForServer{}}; }
CommandError CommandError::internal(std::string id, std::string detail) {
  return {Internal{std::move(id), std::move(detail)}};
}

std::string CommandError::to_string() const {
  return std::visit(
      base::Overloaded{
          // The id of an unknown command is whatever was asked for: quoted
          // as all outside input in a message is.
          [](const UnknownCommand& e) { return fmt::format("unknown command `{}`", base::quote_input(e.id)); },
          [](const NotAvailable& e) {
            return fmt::format("command `{}` is not available right now: {}", e.id, e.reason);
          },
          [](const InvalidParams& e) { return fmt::format("invalid parameters for `{}`: {}", e.id, e.detail); },
          [](const NoOpenDocument&) { return std::string("no open document"); },
          [](const NoSuchNode& e) { return fmt::format("no such node {}", e.id); },
          [](const Failed& e) { return e.message; },
          [](const WaitingForServer&) { return std::string("waiting for the server"); },
          [](const Internal& e) {
            return fmt::format(
                "internal error in `{}`: {} (the document was left as it was before; please report this bug)",
                e.id, e.detail);
          },
      },
      value);
}

CommandError command_error_from(const DocError& e) {
  // `get_if` gives null for another kind, so nothing throws on a mismatch.
  if (const auto* missing = std::get_if<DocError::NoSuchNode>(&e.value)) {
    return CommandError::no_such_node(missing->id);
  }
  return CommandError::failed(e.fmt());
}

}  // namespace sketvane::doc
