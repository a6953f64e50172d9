#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "doc/tree/node_id.hpp"

namespace sketvane::doc {

// The error of the tree operations. Its texts reach people unchanged through
// the command error's `Failed` variant.
struct DocError {
  struct NoSuchNode { NodeId id; };
  struct CantContainChildren { NodeId id; };
  struct WouldCreateCycle { NodeId node; NodeId parent; };
  struct Other { std::string text; };
  std::variant<NoSuchNode, CantContainChildren, WouldCreateCycle, Other> value;

  static DocError no_such_node(NodeId id) { return {NoSuchNode{id}}; }
  static DocError cant_contain_children(NodeId id) { return {CantContainChildren{id}}; }
  static DocError would_create_cycle(NodeId node, NodeId parent) { return {WouldCreateCycle{node, parent}}; }
  static DocError other(std::string text) { return {Other{std::move(text)}}; }
  // "node " + id + " already exists": a new record under an id in use.
  static DocError already_exists(NodeId id);

  std::string fmt() const;
  friend bool operator==(const DocError&, const DocError&) = default;
};

inline bool operator==(const DocError::NoSuchNode& a, const DocError::NoSuchNode& b) { return a.id == b.id; }
inline bool operator==(const DocError::CantContainChildren& a, const DocError::CantContainChildren& b) { return a.id == b.id; }
inline bool operator==(const DocError::WouldCreateCycle& a, const DocError::WouldCreateCycle& b) {
  return a.node == b.node && a.parent == b.parent;
}
inline bool operator==(const DocError::Other& a, const DocError::Other& b) { return a.text == b.text; }

// The error every command returns. It lives here, below the engine, because
// the document model builds parameter errors and converts its tree errors.
struct CommandError {
  struct UnknownCommand { std::string id; };
  struct NotAvailable { std::string id; std::string reason; };
  struct InvalidParams { std::string id; std::string detail; };
  struct NoOpenDocument {};
  struct NoSuchNode { NodeId id; };
  struct Failed { std::string message; };
  struct WaitingForServer {};
  struct Internal { std::string id; std::string detail; };
  using Kinds = std::variant<UnknownCommand, NotAvailable, InvalidParams, NoOpenDocument, NoSuchNode, Failed,
                             WaitingForServer, Internal>;
  Kinds value;

  // An unknown command with no id.
  CommandError();
  // The error of the kind given: `CommandError{CommandError::Failed{"..."}}`.
  template <class K>
    requires std::is_constructible_v<Kinds, K&&>
  CommandError(K&& kind) : value(std::forward<K>(kind)) {}
  // Out of line, as the factories are: copying, moving or destroying an
  // error visits every kind, which is costly to compile into each of the
  // many files that return one.
  CommandError(const CommandError&);
  CommandError(CommandError&&) noexcept;
  CommandError& operator=(const CommandError&);
  CommandError& operator=(CommandError&&) noexcept;
  ~CommandError();

  static CommandError unknown_command(std::string id);
  static CommandError not_available(std::string id, std::string reason);
  static CommandError invalid_params(std::string_view id, std::string_view detail);
  static CommandError invalid_params_with(std::string_view id, std::string detail);
  static CommandError no_open_document();
  static CommandError no_such_node(NodeId id);
  static CommandError failed(std::string message);
  static CommandError waiting_for_server();
  static CommandError internal(std::string id, std::string detail);

  // The text shown to people and returned by the control server.
  std::string to_string() const;
  // Errors compare by variant only.
  bool same_variant(const CommandError& other) const { return value.index() == other.value.index(); }
};

// A tree error as a command error: a missing node stays a missing node, every
// other error becomes `Failed` with its own text.
CommandError command_error_from(const DocError& e);

}  // namespace sketvane::doc
