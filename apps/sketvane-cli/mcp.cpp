#include "mcp.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "base/quote_input.hpp"
#include "files.hpp"
#include "mcp/attached.hpp"
#include "mcp/headless.hpp"
#include "mcp/server.hpp"

namespace sketvane::cli {

namespace {

std::unique_ptr<mcp::McpBackend> headless_backend() {
  return std::make_unique<mcp::HeadlessBackend>(files::untitled_engine());
}

}  // namespace

std::expected<std::string, Usage> attach_address(std::string_view value) {
  if (value.find(':') != std::string_view::npos) return std::string(value);
  std::string_view digits = value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  unsigned long port = 0;
  bool ok = !digits.empty();
  for (char c : digits) {
    if (c < '0' || c > '9') {
      ok = false;
      break;
    }
    port = port * 10 + static_cast<unsigned long>(c - '0');
    if (port > 65535) {
      ok = false;
      break;
    }
  }
  if (!ok) return std::unexpected(Usage{"--attach needs a port number, got `" + base::quote_input(value) + "`"});
  return "127.0.0.1:" + std::to_string(port);
}

CliOutcome run_mcp(const std::optional<std::string>& attach, std::FILE* err) {
  std::unique_ptr<mcp::McpBackend> backend;
  if (attach) {
    auto address = attach_address(*attach);
    if (!address) return address.error();
    auto attached = mcp::AttachedBackend::connect(*address);
    if (!attached) {
      return Failed{"can't reach the tallowbay UI app at " + *address + ": " + attached.error() +
                    " (start it with `sketvane --control PORT`)"};
    }
    backend = std::move(*attached);
  } else {
    backend = headless_backend();
  }

  // Protocol lines go to a private copy of standard output; standard output
  // itself then points at standard error, so that nothing else in the
  // process (a library's message, a stray print) can break the stream.
  std::fflush(stdout);
  const int protocol_out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (protocol_out < 0) return Failed{"stdio: can't take standard output"};
  (void)::dup2(STDERR_FILENO, STDOUT_FILENO);
  // A client that goes away is an output failure, not a signal.
  std::signal(SIGPIPE, SIG_IGN);

  std::fprintf(err, "sketvane MCP server (%s) on stdio\n", backend->describe().c_str());
  std::fflush(err);
  mcp::McpServer server(std::move(backend));
  auto served = mcp::server::serve_stdio(server, STDIN_FILENO, protocol_out);
  ::close(protocol_out);
  if (!served) return Failed{"stdio: " + served.error()};
  return Done{0};
}

}  // namespace sketvane::cli
