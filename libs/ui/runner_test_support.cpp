// The bodies of the command runner's test application, compiled once for
// the UI test program rather than in every test file that uses the fixture.

#include "ui/runner_test_support.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/server_requests.hpp"

namespace sketvane::ui::testing {

// An immediate request gets the fixed body "now", whatever it asks for, so a test can tell this
// path from one answered through answer_last.
engine::ServerReply FakeNet::run_request(engine::ServerRequest) {
  return engine::ServerAnswer{engine::ServerAnswer::Json{Value("now")}};
}
bool FakeNet::spawn_request(std::uint64_t job, engine::ServerRequest r) {
  spawned.emplace_back(job, std::move(r));
  return true;
}
void FakeNet::fetch_team_libraries(std::vector<engine::TeamLibraryFetch>) {}
void FakeNet::stop_session(engine::SessionId) {}
// Empties the queue as it hands the events over, so each answer is delivered once.
engine::NetResults FakeNet::take_results() { return engine::shared_results(std::exchange(queue, {})); }

// Needs at least one spawned request. The request stays in `spawned`, so a second call answers the
// same job again.
void FakeNet::answer_last(std::string body, std::optional<std::string> error) {
  const std::uint64_t job = spawned.back().first;
  if (error) {
    queue.push_back(engine::NetEvent{engine::NetEvent::Answer{std::unexpected(*error), job}});
  } else {
    queue.push_back(
        engine::NetEvent{engine::NetEvent::Answer{engine::ServerAnswer{engine::ServerAnswer::Json{Value(body)}}, job}});
  }
}

// One set of counts for the whole test program, because the handlers are plain functions with no
// fixture to reach. Nothing here resets them, so a test has to set them before it counts.
PreviewCounts& preview_counts() {
  static PreviewCounts counts;
  return counts;
}

engine::CommandResult cmd_queue(engine::Engine& e, const Value& args) {
  if (const Value* list = args.find("requests")) {
    // An entry of one element, [name], gets an empty object as its arguments.
    for (const Value& r : list->as_array()) {
      engine::request_ui(e, r.as_array()[0].as_string(), r.as_array().size() > 1 ? r.as_array()[1] : Value(Object{}));
    }
  }
  // Checked after the requests are queued and before the notice is set, so a call with both "fail"
  // and "notice" leaves the notice alone.
  if (const Value* fail = args.find("fail")) return std::unexpected(doc::CommandError::failed(std::string(fail->as_string())));
  if (const Value* notice = args.find("notice")) e.notice = std::string(notice->as_string());
  return engine::ok_result();
}

engine::CommandResult cmd_ask(engine::Engine& e, const Value&) {
  auto answer = engine::start_server_request(
      e, {engine::ServerRequest::PluginDirectory{.server = "wss://one/", .request = {}}});
  // Without an answer the command ends here with the error, so the UI request below is made only
  // in a run that has one.
  if (!answer) return std::unexpected(answer.error());
  engine::request_ui(e, "panel.prototype", Value(Object{}));
  return Value(std::get<engine::ServerAnswer::Json>(answer->value).body);
}

engine::CommandResult cmd_preview(engine::Engine&, const Value&) {
  // Counted before the failure check, so failed previews are included.
  ++preview_counts().previews;
  if (preview_counts().fail_previews) return std::unexpected(doc::CommandError::failed("no preview"));
  return engine::ok_result();
}
engine::CommandResult cmd_end_preview(engine::Engine&, const Value&) {
  ++preview_counts().ends;
  return engine::ok_result();
}

// Built on first use and kept until the program ends. Engines hold a pointer to it, so it must
// outlive them.
const engine::CommandRegistry& test_registry() {
  static const engine::CommandRegistry r = [] {
    engine::CommandRegistry r = engine::build_command_registry();
    r.add({.id = "test.queue", .label = "Queue", .handler = cmd_queue});
    r.add({.id = "test.ask", .label = "Ask", .handler = cmd_ask});
    return r;
  }();
  return r;
}

const engine::CommandRegistry& counting_preview_registry() {
  static const engine::CommandRegistry r = [] {
    engine::CommandRegistry r = engine::build_command_registry();
    r.add({.id = "text.preview", .label = "Preview", .handler = cmd_preview});
    r.add({.id = "text.endPreview", .label = "End preview", .handler = cmd_end_preview});
    return r;
  }();
  return r;
}

void AppFixture::SetUp() {
  // The sink writes into the fixture's own `log`, so TearDown has to set logging up again before
  // that stream is destroyed.
  base::detail::init_logging_with_sink("warn", std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  app = make_app(doc::Document("Plan"));
}
void AppFixture::TearDown() { base::init_logging("warn", "never"); }

std::unique_ptr<EditorApp> AppFixture::make_app(std::optional<doc::Document> document) {
  engine::EngineServices services;
  services.net = net;
  services.plugins = plugins;
  engine::Engine e = document ? engine::Engine::from_document(std::move(*document), std::move(services))
                              : engine::Engine(std::move(services));
  e.commands = &test_registry();
  HostHooks hooks;
  // The hook keeps a pointer to the fixture, so the application must not outlive it.
  hooks.save_prefs = [this](const engine::Prefs&) { ++prefs_saved; };
  hooks.dialogs.open_file = [](std::string_view, std::span<const std::string>) -> DialogAnswer {
    return std::optional<std::string>();
  };
  return std::make_unique<EditorApp>(std::move(e), std::move(hooks));
}

std::optional<Value> AppFixture::queue(std::vector<std::pair<std::string, Value>> requests,
                                       std::optional<std::string> fail) {
  Array list;
  // The arguments are moved out of `requests`, which is this function's own copy. One request "a"
  // with no arguments becomes {"requests": [["a", {}]]}.
  for (auto& [name, args] : requests) list.push_back(Value(Array{Value(name), std::move(args)}));
  Object args{{"requests", Value(std::move(list))}};
  if (fail) args.insert("fail", Value(*fail));
  return app->run_command("test.queue", Value(std::move(args)));
}
std::optional<Value> AppFixture::queue_one(std::string name, Value args) {
  return queue({{std::move(name), std::move(args)}});
}

std::string AppFixture::notice_text() const { return app->notice ? app->notice->text : std::string("<none>"); }

}  // namespace sketvane::ui::testing
