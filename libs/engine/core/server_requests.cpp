/*
 * Replays a command until its server requests are answered. `run_waiting_command` sets
 * `engine.request_context` for one execution; inside it, `start_server_request` hands out a stored
 * answer or records the request it spawned. A run that spawned one is queued in
 * `engine.waiting_commands`, and `resume_waiting_command` finds it by job id, adds the reply and
 * runs it again. With no context set, requests run in place through `NetServices::run_request`.
 * The `NetServices` members at the end unwrap such direct replies or supply default behaviour.
 */
#include "engine/core/server_requests.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "base/overloaded.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/library_fetch.hpp"

namespace sketvane::engine {

namespace {

// `Ask`, `Publish` and `Share` all get the last message, and so would a kind added to the variant
// later.
std::string_view no_services_message(const ServerRequest& request) {
  if (std::holds_alternative<ServerRequest::PluginDirectory>(request.value)) return kNoPluginDirectories;
  if (std::holds_alternative<ServerRequest::Library>(request.value)) return kNoTeamLibraries;
  return kNoPublishing;
}

// The answer of the request's own kind, or why there is none.
template <class Answer>
std::expected<Answer, std::string> answer_of(ServerReply reply) {
  // A failed reply keeps its own text; a successful one holding another alternative becomes a
  // failure with a fixed text.
  if (!reply) return std::unexpected(std::move(reply.error()));
  auto* answer = std::get_if<Answer>(&reply->value);
  if (!answer) return std::unexpected(std::string(kServerAnsweredSomethingElse));
  return std::move(*answer);
}

std::expected<ServerAnswer, CommandError> from_reply(ServerReply reply) {
  if (!reply) return std::unexpected(CommandError::failed(std::move(reply.error())));
  return std::move(*reply);
}

// Looks tabs up by id, since an index goes stale when tabs close between runs.
std::optional<std::size_t> tab_index(const Engine& engine, TabId id) {
  for (std::size_t i = 0; i < engine.tabs.size(); ++i)
    if (engine.tabs[i].id == id) return i;
  return std::nullopt;
}

}  // namespace

// Decides whether a stored answer fits a request made by a later run. Fields not compared here may
// change between runs without the answer being lost.
bool same_request(const ServerRequest& stored, const ServerRequest& wanted) {
  // Must come first: the `std::get` calls below throw when `wanted` holds a different alternative.
  if (stored.kind() != wanted.kind()) return false;
  return std::visit(
      base::Overloaded{
          [&](const ServerRequest::PluginDirectory& a) {
            const auto& b = std::get<ServerRequest::PluginDirectory>(wanted.value);
            return a.server == b.server && a.request.value.index() == b.request.value.index();
          },
          [&](const ServerRequest::Library& a) {
            const auto& b = std::get<ServerRequest::Library>(wanted.value);
            // Only the operation's alternative counts, not its contents, so a fetch with known
            // version 1 matches one with version 2.
            return a.link == b.link && a.operation.index() == b.operation.index();
          },
          [&](const ServerRequest::Ask& a) {
            const auto& b = std::get<ServerRequest::Ask>(wanted.value);
            return a.server == b.server && a.file == b.file && a.request == b.request;
          },
          [&](const ServerRequest::Publish& a) {
            const auto& b = std::get<ServerRequest::Publish>(wanted.value);
            return a.server == b.server && a.key == b.key && a.name == b.name;
          },
          [&](const ServerRequest::Share& a) {
            const auto& b = std::get<ServerRequest::Share>(wanted.value);
            // `drop` is compared element by element, so the same entries in another order count as
            // a different request.
            return a.server == b.server && a.file == b.file && a.drop == b.drop && a.make_links == b.make_links;
          },
      },
      stored.value);
}

std::expected<ServerAnswer, CommandError> start_server_request(Engine& engine, ServerRequest request) {
  NetServices* net = engine.services().net.get();
  if (!net) return std::unexpected(CommandError::failed(std::string(no_services_message(request))));
  // Outside a waiting run nothing could resume the command, so the caller blocks for the answer
  // here.
  if (!engine.request_context) return from_reply(net->run_request(std::move(request)));

  RequestContext& run = *engine.request_context;
  const std::size_t n = std::min(run.answers.size(), run.used.size());
  // Takes the first unused match. Two equal requests in one run get separate answers: the first
  // takes index 0, the second skips it as used and takes index 1.
  for (std::size_t i = 0; i < n; ++i) {
    if (run.used[i] || !same_request(run.answers[i].first, request)) continue;
    run.used[i] = true;
    // Passes a copy and leaves the stored answer in place, because the next run starts over and
    // needs it again if this one has to wait.
    return from_reply(run.answers[i].second);
  }
  // One request in flight per run: a second one waits for the next run.
  if (run.started) return std::unexpected(CommandError::waiting_for_server());
  // Spawns a copy: the request is still needed, either as `started`, to be paired with its reply
  // later, or to run in place when the spawn is declined.
  if (net->spawn_request(run.job_id, request)) {
    run.started = std::move(request);
    return std::unexpected(CommandError::waiting_for_server());
  }
  return from_reply(net->run_request(std::move(request)));
}

std::optional<CommandResult> start_waiting_command(Engine& engine, std::string_view command,
                                                   base::json::Value params) {
  clear_background_results(engine.waiting_commands, command);
  // A new id per start keeps a late reply to the dropped run away from this one. Runs after a
  // resume keep their id.
  engine.job_counter += 1;
  const OpenDoc* tab = engine.active_tab();
  WaitingCommand job{.tab = tab ? std::optional<TabId>(tab->id) : std::nullopt,
                     .command = std::string(command),
                     .answers = {},
                     .pending = std::nullopt,
                     .params = std::move(params),
                     .job_id = engine.job_counter};
  return run_waiting_command(engine, std::move(job));
}

std::optional<CommandResult> run_waiting_command(Engine& engine, WaitingCommand job) {
  const OpenDoc* before = engine.active_tab();
  const std::optional<TabId> previous = before ? std::optional<TabId>(before->id) : std::nullopt;
  // A closed tab gives an index one past the end, so the command sees no active tab rather than
  // whichever tab took its place. A job started without a tab leaves `active` alone.
  if (job.tab) engine.active = tab_index(engine, *job.tab).value_or(engine.tabs.size());

  RequestContext context;
  // All flags start cleared, since each run makes its requests again from the first.
  context.used.assign(job.answers.size(), false);
  context.answers = std::move(job.answers);
  context.job_id = job.job_id;
  engine.request_context = std::move(context);

  CommandResult outcome = execute_command(engine, job.command, job.params);

  RequestContext after = std::move(*engine.request_context);
  engine.request_context.reset();
  // Searched again by id because the command may have changed the tab list. If it closed that tab,
  // `active` stays as the command left it.
  if (previous)
    if (auto i = tab_index(engine, *previous)) engine.active = *i;

  // The spawned request decides, not the outcome: once one is out, whatever the handler returned
  // is discarded and the job queued.
  if (!after.started) return outcome;
  job.answers = std::move(after.answers);
  job.pending = std::move(after.started);
  engine.waiting_commands.push_back(std::move(job));
  return std::nullopt;
}

// False while a resumed job is executing, because it leaves the list before it runs.
bool is_command_waiting(const Engine& engine, std::string_view command) {
  return std::ranges::any_of(engine.waiting_commands, [&](const WaitingCommand& w) { return w.command == command; });
}

void clear_background_results(std::vector<WaitingCommand>& list, std::string_view command) {
  std::erase_if(list, [&](const WaitingCommand& w) { return w.command == command; });
}

std::optional<CommandResult> resume_waiting_command(Engine& engine, std::uint64_t job_id, ServerReply reply) {
  auto it = std::ranges::find_if(engine.waiting_commands, [&](const WaitingCommand& w) { return w.job_id == job_id; });
  if (it == engine.waiting_commands.end()) return std::nullopt;
  // Moved out and erased before the run, which may append to this same vector and invalidate `it`.
  WaitingCommand job = std::move(*it);
  engine.waiting_commands.erase(it);
  if (job.pending) job.answers.emplace_back(std::move(*job.pending), std::move(reply));
  // A moved-from optional still holds a value, so it has to be cleared explicitly.
  job.pending.reset();
  return run_waiting_command(engine, std::move(job));
}

// Default for services that cannot publish: fails at once and ignores its arguments.
std::expected<void, std::string> NetServices::publish(SessionId, PublishRequest) {
  return std::unexpected(std::string(kNoPublishing));
}

std::expected<AskReply, std::string> NetServices::ask_server(ServerRequest::Ask request) {
  auto answer = answer_of<ServerAnswer::Asked>(run_request({std::move(request)}));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return std::move(answer->reply);
}

std::expected<collab::PluginAnswer, std::string> NetServices::plugin_directory_request(
    ServerRequest::PluginDirectory request) {
  auto answer = answer_of<ServerAnswer::Plugins>(run_request({std::move(request)}));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return std::move(answer->answer);
}

std::expected<collab::LibraryAnswer, std::string> NetServices::library_request(std::string link,
                                                                               LibraryOperation operation) {
  auto answer = answer_of<ServerAnswer::Library>(
      run_request({ServerRequest::Library{.link = std::move(link), .operation = std::move(operation)}}));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return std::move(answer->answer);
}

std::expected<PublishReply, std::string> NetServices::publish_to_server(ServerRequest::Publish request) {
  auto answer = answer_of<ServerAnswer::Published>(run_request({std::move(request)}));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return std::move(answer->reply);
}

// A success may still carry no links; that is distinct from the error case.
std::expected<std::optional<ShareLinks>, std::string> NetServices::share_on_server(ServerRequest::Share request) {
  auto answer = answer_of<ServerAnswer::Shared>(run_request({std::move(request)}));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return std::move(answer->links);
}

std::expected<SessionRecord, std::string> NetServices::host(SessionId, HostRequest) {
  return std::unexpected(std::string("this program can't host live sessions"));
}

std::expected<void, std::string> NetServices::join(SessionId, std::string, std::string,
                                                   std::optional<collab::ResumeRecord>) {
  return std::unexpected(std::string("this program can't join live sessions"));
}

// By default presence and session messages are dropped silently, as neither call can report a
// failure.
void NetServices::send_presence(SessionId, const collab::Presence&) {}
void NetServices::send_to_session(SessionId, collab::ClientMessage) {}

}  // namespace sketvane::engine
