/*
 * Runs sync_url_protocol against a fake registrar, first over a table of preferences and starting
 * states, then with a registrar that fails, where the logged text is compared. In both, the
 * preference must come out as it went in.
 */
#include "engine/collab/url_protocol_sync.hpp"

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <vector>

#include "base/log.hpp"
#include "platform/url_protocol.hpp"

namespace sketvane::engine {
namespace {

// Keeps its state in plain fields that a test sets beforehand and reads afterwards. With `failure`
// set, a call is still recorded but `registered` stays as it was.
struct FakeRegistrar : platform::UrlProtocolRegistrar {
  bool registered = false;
  bool is_installed = true;
  std::optional<std::string> failure;
  std::vector<bool> calls;

  bool is_registered() const override { return registered; }
  bool installed() const override { return is_installed; }
  std::expected<void, std::string> set_registered(bool on) override {
    calls.push_back(on);
    if (failure) return std::unexpected(*failure);
    registered = on;
    return {};
  }
};

TEST(SyncUrlProtocol, BringsTheRegistrationInLineWithThePreference) {
  struct Case {
    std::optional<bool> pref;
    bool installed, registered;
    std::vector<bool> calls;
  };
  // `calls` holds the values set_registered must receive, in order; an empty list means the
  // registrar may be asked but not told to change.
  const std::vector<Case> cases = {
      {std::nullopt, true, false, {true}},  // first start of an installed copy
      {std::nullopt, false, false, {}},     // a build folder never registers itself
      {std::nullopt, true, true, {}},       // an existing registration is left alone
      {std::nullopt, false, true, {}},
      {false, true, true, {false}},  // registered by another copy, declined here
      {false, false, false, {}},
      {true, false, false, {true}},  // the user's choice holds in a build folder too
      {true, true, true, {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Engine e;
    auto r = std::make_shared<FakeRegistrar>();
    r->is_installed = cases[i].installed;
    r->registered = cases[i].registered;
    e.url_protocol = r;
    e.prefs.invite_links = cases[i].pref;
    sync_url_protocol(e);
    EXPECT_EQ(r->calls, cases[i].calls) << i;
    // Registering without a decision must not be stored as a decision: an unset preference stays
    // unset.
    EXPECT_EQ(e.prefs.invite_links, cases[i].pref) << i;
  }
  Engine none;
  sync_url_protocol(none);  // no registrar: nothing to do
}

TEST(SyncUrlProtocol, AFailureIsLoggedAsAWarning) {
  std::ostringstream out;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
  // Level, logger name and message only: without a time the output can be compared as a whole.
  sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%l %n: %v"));
  base::detail::init_logging_with_sink("warn", sink);

  Engine e;
  auto r = std::make_shared<FakeRegistrar>();
  r->failure = "permission denied";
  e.url_protocol = r;
  e.prefs.invite_links = true;
  sync_url_protocol(e);
  // The sink writes to the local `out`, so logging is set up anew before that stream goes away.
  base::init_logging();
  EXPECT_EQ(out.str(), "warning sketvane_engine::invite_links: invite links: permission denied\n");
  EXPECT_EQ(e.prefs.invite_links, true);
}

}  // namespace
}  // namespace sketvane::engine
