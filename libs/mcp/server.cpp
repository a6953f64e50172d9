/*
 * Answers MCP requests as JSON-RPC, one message or batch per line. serve() reads a line and hands
 * it to handle_line(), which parses it and passes each message to handle_message(); requests go on
 * through dispatch_request() to run_method(). Failures come back up as RpcError values and turn
 * into error responses in handle_message(), so a bad request costs one reply, while a failed read
 * or write ends serve(). The handlers share the backend held by McpServer and call its step()
 * before a tool call or a resource read.
 */
#include "mcp/server.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "mcp/prompts.hpp"
#include "mcp/resources.hpp"
#include "mcp/tools.hpp"

namespace sketvane::mcp {

// Sent to the agent by initialize, with the backend's description added at the end. It names
// tools, commands' parameters and resource URIs, so renaming one of those means changing this text
// too.
const std::string_view INSTRUCTIONS =
    "tallowbay UI is an interface design tool: pages hold frames, groups, shapes, text, components and instances, "
    "with auto layout, styles, variables and prototyping. Coordinates are page units (1 unit = 1 px at 100% zoom), "
    "x right and y DOWN. create_node and set_properties take x/y RELATIVE TO THE PARENT (the page when there is no "
    "parent, so page coordinates); inspect_document reports both x/y relative to the parent frame (groups don't "
    "count) and absoluteBounds in page coordinates. Children of an auto-layout frame are positioned by the layout "
    "(set layout, gap, padding, mainAlign, crossAlign, sizingH/sizingV instead). Every menu item, panel action and "
    "shortcut is a command: find ids and params with list_commands (use a filter) and run them with run_command, or "
    "several as one undo step with batch. Commands act on `ids` when given, else on the selection; new layers become "
    "the selection. Colours are \"#RRGGBB\" or \"#RRGGBBAA\". Verify your work: inspect_document / get_node return "
    "the layer tree as JSON (check sizes, fills, layout, overrides), and screenshot returns a PNG of the page or of "
    "given layers to look at. undo/redo step through history. Resources: sketvane://document, sketvane://node/{id}, "
    "sketvane://command/{id}. prompts/list has workflows.";

namespace {

// Accepted in silence. Any other notification is ignored as well, but leaves a debug line in the
// log.
constexpr std::string_view kNotifications[] = {"notifications/initialized", "notifications/cancelled",
                                               "notifications/progress", "notifications/roots/list_changed"};

json::Value empty_object() { return json::Value(json::Object{}); }

// Gives null both when params is no object and when the member is absent, so callers need one
// check. The pointer leads into params and is valid only as long as that is.
const json::Value* member(const json::Value& params, std::string_view name) {
  return params.is_object() ? params.find(name) : nullptr;
}

json::Value initialize_result(McpServer& server, const json::Value& params) {
  // The default stands when the client names no version, one that isn't a string, or one that
  // isn't supported. The handshake then goes on with the default, and it is for the client to
  // accept it or not.
  std::string_view version = DEFAULT_PROTOCOL_VERSION;
  if (const json::Value* asked = member(params, "protocolVersion"); asked && asked->is_string()) {
    const std::string_view text = asked->as_string();
    if (std::ranges::find(SUPPORTED_PROTOCOL_VERSIONS, text) != std::end(SUPPORTED_PROTOCOL_VERSIONS)) {
      version = text;
    }
  }
  // Each false tells the client not to wait for change notices or subscribe to resources.
  json::Value capabilities(json::Object{
      {"prompts", json::Value(json::Object{{"listChanged", json::Value(false)}})},
      {"resources", json::Value(json::Object{{"listChanged", json::Value(false)}, {"subscribe", json::Value(false)}})},
      {"tools", json::Value(json::Object{{"listChanged", json::Value(false)}})}});
  json::Value info(json::Object{{"name", json::Value(SERVER_NAME)},
                                {"title", json::Value(SERVER_TITLE)},
                                {"version", json::Value(SERVER_VERSION)}});
  std::string instructions(INSTRUCTIONS);
  // Starts with a space because INSTRUCTIONS ends right after its last full stop.
  instructions += " Backend: ";
  instructions += server.backend().describe();
  instructions += ".";
  return json::Value(json::Object{{"capabilities", std::move(capabilities)},
                                  {"instructions", json::Value(instructions)},
                                  {"protocolVersion", json::Value(version)},
                                  {"serverInfo", std::move(info)}});
}

// The checks run from name to arguments to known tool, and the backend is touched only once all
// have passed.
std::expected<json::Value, RpcError> tools_call(McpServer& server, const json::Value& params) {
  const json::Value* name = member(params, "name");
  if (!name || !name->is_string()) return std::unexpected(RpcError{-32602, "missing tool `name` (a string)"});
  // Stays null when the request gives no arguments; an explicit null is passed on in the same way.
  json::Value arguments;
  if (const json::Value* given = member(params, "arguments")) {
    if (!given->is_null() && !given->is_object()) {
      return std::unexpected(RpcError{-32602, "`arguments` must be an object"});
    }
    arguments = *given;
  }
  if (!tools::is_tool_name(name->as_string())) {
    return std::unexpected(RpcError{-32602, "unknown tool `" + std::string(name->as_string()) + "`"});
  }
  server.backend().step();
  // Whatever tools::call returns goes back as a result. Only a malformed request or an unknown
  // tool becomes a protocol error here.
  return tools::tool_result_json(tools::call(server.backend(), name->as_string(), arguments));
}

std::expected<json::Value, RpcError> prompts_get(const json::Value& params) {
  const json::Value* name = member(params, "name");
  if (!name || !name->is_string()) return std::unexpected(RpcError{-32602, "missing prompt `name` (a string)"});
  const json::Value* given = member(params, "arguments");
  // The shape of the arguments is left to prompts::get, whose failure text becomes the message:
  // "[]" gives "`arguments` must be an object of strings".
  auto prompt = prompts::get(name->as_string(), given ? *given : json::Value());
  if (!prompt) return std::unexpected(RpcError{-32602, std::move(prompt.error())});
  return std::move(*prompt);
}

std::expected<json::Value, RpcError> resources_read(McpServer& server, const json::Value& params) {
  const json::Value* uri = member(params, "uri");
  if (!uri || !uri->is_string()) return std::unexpected(RpcError{-32602, "missing `uri` (a string)"});
  server.backend().step();
  auto value = resources::read_resource(server.backend(), uri->as_string());
  if (!value) {
    // A backend failure is reported as -32603 and anything else as -32002, so a client can tell a
    // broken connection from a wrong URI.
    if (const auto* backend = std::get_if<resources::Backend>(&value.error())) {
      return std::unexpected(RpcError{-32603, backend->text});
    }
    return std::unexpected(RpcError{-32002, "resource not found: " + std::string(uri->as_string())});
  }
  // The resource travels as JSON text inside a JSON string. Its line breaks are escaped when the
  // reply is written out, so the pretty form doesn't break the rule of one message per line.
  json::Value content(json::Object{{"mimeType", json::Value("application/json")},
                                   {"text", json::Value(json::to_pretty_string(*value, "  "))},
                                   {"uri", *uri}});
  return json::Value(json::Object{{"contents", json::Value(json::Array{std::move(content)})}});
}

// Names are matched exactly and in any order of calls: nothing here requires initialize to have
// come first.
std::expected<json::Value, RpcError> run_method(McpServer& server, std::string_view method,
                                                const json::Value& params) {
  if (method == "initialize") return initialize_result(server, params);
  // Both are merely acknowledged with an empty result; the params are not read.
  if (method == "ping" || method == "logging/setLevel") return empty_object();
  // tools::list() gives the bare list, so it is wrapped here. The prompt and resource lists come
  // already wrapped.
  if (method == "tools/list") return json::Value(json::Object{{"tools", json::Value(tools::list())}});
  if (method == "tools/call") return tools_call(server, params);
  if (method == "prompts/list") return prompts::list();
  if (method == "prompts/get") return prompts_get(params);
  if (method == "resources/list") return resources::list_resources();
  if (method == "resources/templates/list") return resources::list_resource_templates();
  if (method == "resources/read") return resources_read(server, params);
  return std::unexpected(RpcError{-32601, "method not found: " + std::string(method)});
}

// The id is null because an oversized message is never parsed, so its id isn't known.
json::Value too_large() { return error_response(json::Value(), -32600, "message too large"); }

// A write may take only part of the text, so the loop goes on with the rest: of 100 bytes with 60
// taken, the next round offers 40. An interrupted write is simply repeated.
std::expected<void, std::string> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::string(std::strerror(errno)));
    // Without this a zero would leave the text as long as before and the loop would never end.
    if (n == 0) return std::unexpected(std::string("write returned zero"));
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Reads a descriptor through one reused chunk buffer.
class FdLineSource final : public server::LineSource {
 public:
  explicit FdLineSource(int fd) : fd_(fd), chunk_(std::size_t{1} << 16) {}

  // Gives a line with its '\n', or without one when the limit or the end of input comes first; an
  // empty line means the end. Bytes after the newline wait in the chunk: with "ab\ncd\n" read at
  // once, the first call gives "ab\n" and leaves pos_ at 3, and the second gives "cd\n" without
  // reading again.
  std::expected<void, std::string> read_line(std::string& line, std::size_t limit) override {
    line.clear();
    while (line.size() < limit) {
      if (pos_ == end_) {
        // Once the end is seen the descriptor isn't read again. A last line without '\n' is handed
        // out first, and the call after that returns empty.
        if (ended_) return {};
        const ssize_t n = ::read(fd_, chunk_.data(), chunk_.size());
        if (n < 0 && errno == EINTR) continue;
        // A descriptor that is not open counts as the end of input, not as a failure.
        if (n < 0 && errno == EBADF) {
          ended_ = true;
          return {};
        }
        if (n < 0) return std::unexpected(std::string(std::strerror(errno)));
        if (n == 0) {
          ended_ = true;
          return {};
        }
        pos_ = 0;
        end_ = static_cast<std::size_t>(n);
      }
      // Caps the step by what is buffered and by what the limit still allows: with a limit of 10,
      // 8 bytes held and 50 waiting, it is 2. A newline beyond that is not looked for.
      const std::size_t room = std::min(end_ - pos_, limit - line.size());
      const char* start = chunk_.data() + pos_;
      const void* nl = std::memchr(start, '\n', room);
      // The + 1 keeps the '\n' in the line, which is how the caller tells a blank line from the
      // end of input.
      const std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1 : room;
      line.append(start, take);
      pos_ += take;
      if (nl) return {};
    }
    return {};
  }

 private:
  int fd_;
  std::vector<char> chunk_;
  // The unread bytes of chunk_ lie from pos_ up to, but not including, end_. When the two are
  // equal, the next round reads again.
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace

json::Value success_response(json::Value id, json::Value result) {
  return json::Value(
      json::Object{{"id", std::move(id)}, {"jsonrpc", json::Value("2.0")}, {"result", std::move(result)}});
}

// Callers pass a null id when the request's own id is unknown or of a wrong type.
json::Value error_response(json::Value id, std::int64_t code, std::string_view message) {
  json::Value error(json::Object{{"code", json::Value(code)}, {"message", json::Value(message)}});
  return json::Value(json::Object{{"error", std::move(error)}, {"id", std::move(id)}, {"jsonrpc", json::Value("2.0")}});
}

// An empty text becomes "panic". For "tools/call" and "bad" the message is "internal error in
// `tools/call`: bad (please report this bug)".
RpcError panic_error(std::string_view method, std::string_view text) {
  return RpcError{-32603, "internal error in `" + std::string(method) + "`: " + std::string(text.empty() ? "panic" : text) +
                              " (please report this bug)"};
}

// Exceptions stop here and become an error for this one request, so the loop in serve() carries on
// with the next line.
std::expected<json::Value, RpcError> dispatch_request(McpServer& server, std::string_view method,
                                                      const json::Value& params) {
  try {
    return run_method(server, method, params);
  } catch (const std::exception& e) {
    return std::unexpected(panic_error(method, e.what()));
  } catch (...) {
    return std::unexpected(panic_error(method, ""));
  }
}

void handle_notification(McpServer&, std::string_view method) {
  if (std::ranges::find(kNotifications, method) != std::end(kNotifications)) return;
  base::logger("sketvane_mcp::server")->debug("ignoring notification {}", method);
}

namespace server {

// An empty result means that nothing may be sent back: the message was a notification or itself a
// response.
std::optional<json::Value> handle_message(McpServer& server, const json::Value& message) {
  if (!message.is_object()) return error_response(json::Value(), -32600, "message must be a JSON object");
  const json::Value* id = message.find("id");
  const json::Value* method = message.find("method");
  if (!method || !method->is_string()) {
    // No method, but a result or an error: this is a response from the client, and a response is
    // not answered.
    if (message.find("result") || message.find("error")) return std::nullopt;
    // An id of a valid type is echoed even though the message is malformed, so that the client can
    // match the error to its request.
    json::Value echoed = id && (id->is_string() || id->is_number()) ? *id : json::Value();
    return error_response(std::move(echoed), -32600, "missing `method` (a string)");
  }
  const json::Value* given = message.find("params");
  const json::Value params = given ? *given : json::Value();
  // Only an absent id makes a notification. An explicit null gets past this point and is refused
  // below, so {"id":null,"method":"ping"} is answered with -32600.
  if (!id) {
    handle_notification(server, method->as_string());
    return std::nullopt;
  }
  if (!id->is_string() && !id->is_number()) {
    return error_response(json::Value(), -32600, "`id` must be a string or number");
  }
  // Absent and null params are equal from here on. An array is refused, because the handlers look
  // members up by name.
  if (!params.is_null() && !params.is_object()) return error_response(*id, -32602, "`params` must be an object");
  auto outcome = dispatch_request(server, method->as_string(), params);
  if (!outcome) return error_response(*id, outcome.error().code, outcome.error().message);
  return success_response(*id, std::move(*outcome));
}

std::optional<std::string> handle_line(McpServer& server, std::string_view text) {
  // serve() has already checked the size, but this function can also be called on its own.
  if (text.size() > MAX_MESSAGE_BYTES) return json::to_string(too_large());
  const std::string_view trimmed = base::utf8::trim_white_space(text);
  // A blank line is passed over without an answer.
  if (trimmed.empty()) return std::nullopt;
  auto parsed = json::parse(trimmed);
  if (!parsed) {
    return json::to_string(error_response(json::Value(), -32700, "parse error: " + parsed.error().to_string()));
  }
  if (!parsed->is_array()) {
    auto answer = handle_message(server, *parsed);
    if (!answer) return std::nullopt;
    return json::to_string(*answer);
  }
  // A view into the parsed value, which has to stay alive until the loop is done.
  const json::ArrayView batch = parsed->as_array();
  if (batch.empty()) return json::to_string(error_response(json::Value(), -32600, "empty batch"));
  json::Array answers;
  for (std::size_t i = 0; i < batch.size() && i < MAX_BATCH; ++i) {
    // Notifications add nothing, so there can be fewer answers than messages; those that are added
    // keep the order of the batch.
    if (auto answer = handle_message(server, batch[i])) answers.push_back(std::move(*answer));
  }
  // A batch of nothing but notifications gets no reply at all, not an empty array.
  if (answers.empty()) return std::nullopt;
  return json::to_string(json::Value(std::move(answers)));
}

// Succeeds when the input ends and also after refusing an oversized message; it fails only when
// reading or writing does.
std::expected<void, std::string> serve(McpServer& server, LineSource& in, int out_fd) {
  std::string line;
  // Kept outside the loop so that its storage can be reused and outlives the text that lossy()
  // hands to handle_line().
  std::string scratch;
  for (;;) {
    // The extra byte makes room for the newline, so a message of exactly MAX_MESSAGE_BYTES still
    // fits. A line that fills the limit without a newline is one byte too long and is caught
    // below.
    auto got = in.read_line(line, MAX_MESSAGE_BYTES + 1);
    if (!got) return std::unexpected(got.error());
    // A blank line still holds its '\n', so empty can only mean the end of input.
    if (line.empty()) return {};
    std::string_view text = line;
    if (text.ends_with('\n')) text.remove_suffix(1);
    if (text.size() > MAX_MESSAGE_BYTES) {
      std::string answer = json::to_string(too_large());
      answer += '\n';
      auto wrote = write_all(out_fd, answer);
      if (!wrote) return std::unexpected(wrote.error());
      // The rest of the long line is still unread and would be taken for new messages, so the
      // session ends here.
      return {};
    }
    auto answer = handle_line(server, base::utf8::lossy(text, scratch));
    // Nothing is written for notifications and blank lines, not even a newline.
    if (!answer) continue;
    *answer += '\n';
    auto wrote = write_all(out_fd, *answer);
    if (!wrote) return std::unexpected(wrote.error());
  }
}

// The descriptors are borrowed and stay open. Input is read ahead in chunks, so bytes after the
// last handled line may already be gone from in_fd when this returns.
std::expected<void, std::string> serve_stdio(McpServer& server, int in_fd, int out_fd) {
  FdLineSource in(in_fd);
  return serve(server, in, out_fd);
}

}  // namespace server

}  // namespace sketvane::mcp
