// The server file commands and what team servers send back, driven by
// scripts: a JSON array of [command, arguments] steps run through the
// dispatcher, where a step named "@published", "@links" or "@hosting"
// instead hands the newest session a publication's report built from its
// arguments, and "@answer" sets what the next server request answers.
// After every step the online files are at most 200, each with a "ws://" or
// "wss://" server without a query, a file id of 1 to 64 plain symbols and
// an owner token; kept hosting terms are a web link or empty with an
// operator of at most 120 characters; every join code kept is a server's
// nine symbols (a local share's twenty); and a refused start uses up no
// session id.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "command_script.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/live/live.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;
namespace collab = sketvane::collab;

namespace {

// Passed to for_each_step as its step limit; each step runs a tick and a full check over the files
// and sessions, so the cost of one input grows with this number.
constexpr std::size_t kMaxSteps = 48;

// Gives an empty string when the key is absent or holds something other than a string, so a report
// can be built from whatever arguments a script supplies.
std::string text(const json::Value& args, std::string_view key) {
  const json::Value* v = args.find(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}
// The same leniency for numbers: absent or non-numeric reads as 0, which makes 0 the default of
// every flag and of the answer's kind.
std::uint64_t number(const json::Value& args, std::string_view key) {
  const json::Value* v = args.find(key);
  return v && v->is_number() ? v->as_u64() : 0;
}

// Answers at once from memory, without a network. The "@" steps write answer, refuse and results
// from outside, while the engine reaches the same object through its services.
struct FuzzNet : engine::NetServices {
  engine::NetResults results;
  // Until the first "@answer" step, every server request fails with this text.
  engine::ServerReply answer = std::unexpected(std::string("offline"));
  bool refuse = false;
  bool can_host() const override { return true; }
  std::expected<engine::SessionRecord, std::string> host(engine::SessionId, engine::HostRequest) override {
    if (refuse) return std::unexpected(std::string("refused"));
    engine::SessionRecord r;
    r.invite_link = "sketvane://join?host=127.0.0.1:47900&file=local&token=local-0123456789a";
    return r;
  }
  std::expected<void, std::string> publish(engine::SessionId, engine::PublishRequest) override {
    if (refuse) return std::unexpected(std::string("refused"));
    return {};
  }
  // Returns a copy and keeps the original, so one "@answer" serves every later request until
  // another replaces it.
  engine::ServerReply run_request(engine::ServerRequest) override { return answer; }
  bool spawn_request(std::uint64_t, engine::ServerRequest) override { return false; }
  void fetch_team_libraries(std::vector<engine::TeamLibraryFetch>) override {}
  void stop_session(engine::SessionId) override {}
  // The exchange leaves an empty list behind, so each queued event is handed over once.
  engine::NetResults take_results() override { return std::exchange(results, {}); }
};

collab::HostInfo host_info(const json::Value& a) {
  return collab::HostInfo{.open = number(a, "open") != 0,
                          .operator_name = text(a, "operator"),
                          .terms = text(a, "terms"),
                          .idle_secs = number(a, "idle"),
                          .max_file_mb = number(a, "max"),
                          .expires = std::nullopt};
}

engine::ShareLinks share_links(const json::Value& a) {
  const auto link = [&](std::string_view prefix) {
    // The prefix forms the key names: "edit" reads "editId", "editLink" and "editCode".
    engine::ShareLinks::Link l{.id = text(a, std::string(prefix) + "Id"), .link = text(a, std::string(prefix) + "Link"),
                               .code = std::nullopt};
    // Presence alone sets the code. With "editCode": 5 the code becomes an empty string and not
    // nullopt, a value is_plain_code rejects if the engine ever keeps it.
    if (a.find(std::string(prefix) + "Code")) l.code = text(a, std::string(prefix) + "Code");
    return l;
  };
  return engine::ShareLinks{.edit = link("edit"), .view = link("view")};
}

// What the next request answers: kind 0 a server's error text, 1 its
// terms with a list of links, 2 a new link, 3 done, 4 share links.
engine::ServerReply answer_of(const json::Value& a) {
  using SA = collab::ServerAnswer;
  // Kinds 1 to 3 fill in the answer and share the return at the end; kind 0 and the default return
  // early and drop this reply with its host information.
  engine::AskReply reply{.host = host_info(a), .answer = std::nullopt};
  // The remainder lets any number pick a case: 9 gives 4, the share links, and a missing kind
  // gives 0, an error whose text may be empty.
  switch (number(a, "kind") % 5) {
    case 0: return std::unexpected(text(a, "error"));
    case 1: {
      SA::Links links;
      links.links.push_back(collab::LinkInfo{.id = text(a, "id"), .file = "", .access = collab::Access::View,
                                             .label = text(a, "label"), .created = number(a, "created")});
      reply.answer = SA{std::move(links)};
      break;
    }
    case 2: {
      collab::NewLink link;
      link.link.id = text(a, "id");
      link.token = text(a, "link");
      reply.answer = SA{SA::Link{std::move(link)}};
      break;
    }
    case 3: reply.answer = SA{SA::Done{}}; break;
    default: return engine::ServerAnswer{engine::ServerAnswer::Shared{share_links(a)}};
  }
  return engine::ServerAnswer{engine::ServerAnswer::Asked{std::move(reply)}};
}

// Commands outside this list are not dispatched, but their step still applies waiting results,
// ticks and checks the state.
bool is_step(std::string_view id) {
  return id == "collab.share" || id == "collab.publish" || id == "collab.serverInfo" || id == "collab.manageFile" ||
         id == "collab.report" || id == "collab.stop" || id == "collab.leave" || id == "collab.peers" ||
         id == "file.new" || id == "file.close";
}

// A server's nine symbols, or a local share's twenty.
bool is_plain_code(const std::optional<std::string>& code, std::size_t length = 9) {
  // No code at all passes. Otherwise the length must match exactly and lower case or separators
  // fail: with length 9, "ABC123XYZ" passes while "abc123xyz" and "ABC-123-X" do not.
  return !code || (code->size() == length && std::ranges::all_of(*code, [](char c) {
                     return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
                   }));
}

void check_links(const std::optional<engine::Shared>& links, std::size_t length = 9) {
  if (!links) return;
  SKETVANE_FUZZ_CHECK(is_plain_code(links->edit.code, length));
  if (links->view) SKETVANE_FUZZ_CHECK(is_plain_code(links->view->code, length));
}

void check(const engine::Engine& e) {
  SKETVANE_FUZZ_CHECK(e.prefs.online_files.size() <= 200);
  for (const engine::OnlineFile& f : e.prefs.online_files) {
    SKETVANE_FUZZ_CHECK(f.server.starts_with("ws://") || f.server.starts_with("wss://"));
    SKETVANE_FUZZ_CHECK(f.server.find('?') == std::string::npos);
    SKETVANE_FUZZ_CHECK(!f.file.empty() && f.file.size() <= 64);
    SKETVANE_FUZZ_CHECK(!f.owner.empty());
    // Counted in characters, so a name of multi-byte characters may take more than 256 bytes.
    SKETVANE_FUZZ_CHECK(sketvane::base::utf8::char_count(f.name) <= 256);
    check_links(f.shared);
  }
  for (const auto& [id, s] : e.live.sessions) {
    SKETVANE_FUZZ_CHECK(id <= e.live.last_session_id);
    // Has to come before the hosting test below, whose continue would otherwise skip the codes of
    // sessions without hosting terms.
    if (s.share) check_links(s.share->links, s.share->local ? 20 : 9);
    if (!s.hosting) continue;
    SKETVANE_FUZZ_CHECK(sketvane::base::utf8::char_count(s.hosting->operator_name) <= 120);
    const std::string& terms = s.hosting->terms;
    SKETVANE_FUZZ_CHECK(terms.empty() || terms.starts_with("http://") || terms.starts_with("https://"));
    SKETVANE_FUZZ_CHECK(terms.find(' ') == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = fuzz_script::parse_script(data, size);
  if (!script) return 0;
  // A second owner stays here because the services are moved into the engine, and later steps
  // still have to change the answers and queue events.
  auto net = std::make_shared<FuzzNet>();
  engine::EngineServices services;
  services.net = net;
  services.live = engine::live_hooks();
  // A fixed clock, so replaying an input does not depend on when it runs.
  services.unix_now_ms = [] { return std::uint64_t{1000000}; };
  engine::Engine e(std::move(services));
  engine::add_tab(e, engine::open_document(doc::Document("Fuzz")));
  fuzz_script::for_each_step(*script, kMaxSteps, [&](const std::string& id, const json::Value& args) {
    // Read before the step runs: it addresses the queued events and is the value a refused start
    // is compared with. It is used even if that session has since ended.
    const engine::SessionId newest = e.live.last_session_id;
    if (id == "@answer") {
      net->answer = answer_of(args);
      net->refuse = number(args, "refuse") != 0;
    } else if (id == "@published") {
      engine::PublishReply reply{.expires = std::nullopt,
                                 .server = text(args, "server"),
                                 .file = text(args, "file"),
                                 .name = text(args, "name"),
                                 .edit_link = text(args, "edit"),
                                 .view_link = text(args, "view"),
                                 .owner_token = std::nullopt};
      // Keeps a missing token apart from an empty one; check demands a non-empty owner on every
      // file kept.
      if (args.find("owner")) reply.owner_token = text(args, "owner");
      net->results.emplace_back(newest, engine::NetEvent{engine::NetEvent::Published{std::move(reply)}});
    } else if (id == "@links") {
      std::expected<engine::ShareLinks, std::string> links = share_links(args);
      // An "error" key of any type overrides the links, so both outcomes come from one step name.
      if (args.find("error")) links = std::unexpected(text(args, "error"));
      net->results.emplace_back(newest, engine::NetEvent{engine::NetEvent::Links{std::move(links)}});
    } else if (id == "@hosting") {
      net->results.emplace_back(newest, engine::NetEvent{engine::NetEvent::Hosting{host_info(args)}});
    } else if (is_step(id)) {
      const std::size_t sessions = e.live.sessions.size();
      auto r = engine::execute_command(e, id, args);
      // If the last id was 3 before a refused start, it must still be 3 afterwards. The session
      // count may fall but not grow.
      if (!r && (id == "collab.share" || id == "collab.publish")) {
        SKETVANE_FUZZ_CHECK(e.live.last_session_id == newest);
        SKETVANE_FUZZ_CHECK(e.live.sessions.size() <= sessions);
      }
    }
    (void)engine::apply_background_results(e);
    // Ticking and checking come after the background results, so a report queued by this step is
    // judged in the same step.
    engine::live_tick(e);
    check(e);
  });
  return 0;
}
