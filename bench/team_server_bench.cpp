// Team servers and guests over loopback: one request's whole exchange with
// a server (connect, upgrade, hello, the server's answer about itself,
// close), plain and over TLS through a terminating front the process
// trusts; and a guest's resume through a relay in front of a real hub: the
// time from a cut connection to the Welcome of the resumed one, with the
// first back-off shortened to 1 ms (the default waits half a second).

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "collab_net/hub_test_support.hpp"
#include "collab_net/relay_test_support.hpp"
#include "collab_net/team_server_client.hpp"
#include "collab_net/team_server_test_support.hpp"
#include "collab_net/tls_test_support.hpp"
// The stand-in team server checks published plugins with the sandbox; the
// include also links it here.
#include "plugin/sandbox.hpp"

namespace {

using namespace sketvane;
using namespace sketvane::collab_net;
namespace cnt = sketvane::collab_net::testing;
using namespace std::chrono_literals;

// The authority the process trusts for secure connections: written to a
// file named by SKETVANE_CA_FILE before the first one.
const cnt::TestCert& trusted_authority() {
  static const std::unique_ptr<cnt::TestCert> ca = [] {
    auto cert = cnt::make_test_cert({.common_name = "bench authority", .names = "", .not_before = -3600, .not_after = 3600, .authority = true});
    const std::string path = "/tmp/sketvane-bench-authority-" + std::to_string(::getpid()) + ".pem";
    cnt::write_file(path, cert->pem());
    ::setenv("SKETVANE_CA_FILE", path.c_str(), 1);
    return cert;
  }();
  return *ca;
}

void BM_TeamServerRoundTrip(benchmark::State& state) {
  const bool secure = state.range(0) == 1;
  cnt::FakeTeamServer server;
  std::unique_ptr<cnt::TestCert> leaf;
  std::unique_ptr<cnt::TlsTestFront> front;
  std::string address = server.sockets().url();
  if (secure) {
    leaf = cnt::make_test_cert({.names = "IP:127.0.0.1"}, &trusted_authority());
    front = std::make_unique<cnt::TlsTestFront>(*leaf, server.port());
    address = "wss://127.0.0.1:" + std::to_string(front->port()) + "/";
  }
  const engine::ServerRequest ask{engine::ServerRequest::Ask{.server = address, .file = {}, .owner = {}, .request = {}}};
  for (auto _ : state) {
    auto reply = run_server_request(ask, {});
    if (!reply) {
      state.SkipWithError(reply.error().c_str());
      break;
    }
  }
  state.SetLabel(secure ? "tls" : "plain");
}
BENCHMARK(BM_TeamServerRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ResumeAfterACut(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable woken;
  std::uint64_t wakes = 0;
  auto wake = [&] {
    {
      std::lock_guard lock(mutex);
      ++wakes;
    }
    woken.notify_all();
  };
  TeamServerClient net(NetLimits{}, wake, {}, [](GuestConfig config) {
    config.reconnect.first_backoff = 1ms;
    config.reconnect.backoff_cap = 1ms;
    config.reconnect.max_attempts = 1'000'000;
    return config;
  });
  auto hosted = net.host(1, cnt::test_host_request("Bench"));
  if (!hosted) return state.SkipWithError(hosted.error().c_str());
  Invite invite = parse_invite_link(hosted->invite_link).value();
  cnt::TestRelay relay(cnt::port_of(invite.server.address));
  invite.server.address = relay.address();
  if (!net.join(2, format_invite_link(invite), "Guest", std::nullopt)) return state.SkipWithError("no join");
  int joins = 0;
  // Takes the results after every wake-up until the count of joins is
  // reached; the lock is never held while taking them.
  const auto wait_for_join = [&](int count) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      std::uint64_t seen = 0;
      {
        std::lock_guard lock(mutex);
        seen = wakes;
      }
      for (auto& [id, event] : net.take_results())
        if (id == 2 && std::holds_alternative<engine::NetEvent::Joined>(event.value)) ++joins;
      if (joins >= count) return true;
      std::unique_lock lock(mutex);
      if (!woken.wait_until(lock, deadline, [&] { return wakes != seen; })) return false;
    }
  };
  if (!wait_for_join(1)) return state.SkipWithError("the first join never came");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    relay.cut();
    if (!wait_for_join(joins + 1)) {
      state.SkipWithError("the resume never came");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_ResumeAfterACut)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
