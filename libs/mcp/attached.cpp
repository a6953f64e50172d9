#include "mcp/attached.hpp"

#include "base/json/reader.hpp"
#include "base/utf8.hpp"

namespace sketvane::mcp {

using json::Object;
using json::Value;

std::expected<std::unique_ptr<AttachedBackend>, std::string> AttachedBackend::connect(
    std::string address, const platform::Environment& env, AttachedTimeouts timeouts) {
  std::unique_ptr<AttachedBackend> backend(new AttachedBackend(std::move(address), env, timeouts));
  auto connected = backend->reconnect();
  if (!connected) return std::unexpected(connected.error());
  return backend;
}

std::expected<void, std::string> AttachedBackend::reconnect() {
  connection_.reset();
  auto client = platform::ControlClient::connect_within(address_, timeouts_.connect, timeouts_.io, env_);
  if (!client) return std::unexpected(client.error());
  connection_.emplace(std::move(*client));
  return {};
}

CallResult AttachedBackend::call(std::string_view method, Value params) {
  const std::uint64_t id = next_id_++;
  const Value request(Object{{"id", Value(id)}, {"method", Value(method)}, {"params", std::move(params)}});
  // A closed connection, or one with a line already waiting that is no
  // answer to this request, is replaced before anything is sent.
  if (!connection_ || !connection_->usable()) {
    if (auto connected = reconnect(); !connected) {
      return std::unexpected("tallowbay UI app at " + address_ + " is not reachable: " + connected.error() +
                             " (request was not sent; start it with `sketvane --control PORT`)");
    }
  }
  auto line = connection_->exchange(request);
  std::string transport;
  if (!line) {
    transport = line.error().closed ? "control channel closed" : line.error().text;
  } else if (!base::utf8::is_valid(*line)) {
    transport = "the reply is not valid UTF-8";
  }
  if (!transport.empty()) {
    connection_.reset();
    return std::unexpected("tallowbay UI control call `" + std::string(method) + "` at " + address_ +
                           " failed: " + transport +
                           "; the operation may have completed. Inspect the document before retrying.");
  }
  auto reply = json::parse(base::utf8::trim_white_space(*line));
  if (!reply) return std::unexpected("bad reply from the app: " + reply.error().to_string());
  const Value* ok = reply->is_object() ? reply->find("ok") : nullptr;
  if (ok && ok->is_bool() && ok->as_bool()) {
    const Value* result = reply->find("result");
    return result ? *result : Value();
  }
  const Value* error = reply->is_object() ? reply->find("error") : nullptr;
  if (error && error->is_string()) return std::unexpected(std::string(error->as_string()));
  return std::unexpected(std::string("unknown error"));
}

}  // namespace sketvane::mcp
