#include "doc/tree/errors.hpp"

#include "base/overloaded.hpp"

#include <fmt/format.h>

namespace sketvane::doc {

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

std::string CommandError::to_string() const {
  return std::visit(
      base::Overloaded{
          [](const UnknownCommand& e) { return fmt::format("unknown command `{}`", e.id); },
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
  if (const auto* missing = std::get_if<DocError::NoSuchNode>(&e.value)) {
    return CommandError::no_such_node(missing->id);
  }
  return CommandError::failed(e.fmt());
}

}  // namespace sketvane::doc
