/*
 * Runs WebAssembly plugins in an interpreter, with fuel and size limits on what they do.
 * check_module vets a binary, load_plugin makes an instance of it, and run_plugin calls its
 * sketvane_run. A host function that needs the PluginHost stores a HostRequest in the State and
 * suspends; run_plugin's loop then answers it and resumes the plugin. Texts for the plugin, its
 * input included, wait in state.reply until it fetches them with reply_read. A precise failure
 * waits in state.failure until to_plugin_error picks it up.
 */
#include "plugin/sandbox.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "base/control_chars.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "plugin/sandbox_p.hpp"

namespace sketvane::plugin {
namespace {

using wasm::HostReturn;
using wasm::Instance;
using wasm::ValType;

constexpr std::string_view kOutsideRun = "a host function was called outside sketvane_run";
// Lengths return to the plugin as an i32; this is the largest one that isn't negative there.
constexpr std::uint64_t kMaxReplyResult = 2'147'483'647;

// One host function's name and shape. The place of a row matters too: host_functions joins row and
// function by index.
struct HostEntry {
  std::string_view name;
  std::size_t params;
  bool result;
};

// The host function table: every parameter and result is an i32.
constexpr HostEntry kHostTable[] = {
    {"call", 4, true},        {"selection", 0, true},    {"reply_len", 0, true},      {"reply_read", 2, true},
    {"log", 2, false},        {"notify", 2, false},      {"set_output", 2, false},    {"ui_show", 2, true},
    {"widget_render", 2, true}, {"ui_close", 0, false},  {"setting_get", 2, true},    {"setting_set", 4, true},
    {"setting_delete", 2, false},
};

// Used both to check a plugin's imports and to bind the functions, so the signature accepted is
// the one provided.
wasm::FuncType host_type(const HostEntry& e) {
  wasm::FuncType t;
  t.params.assign(e.params, ValType::I32);
  if (e.result) t.results.push_back(ValType::I32);
  return t;
}

// A HostReturn carries just a text. The failure's kind is kept in the state, where to_plugin_error
// finds it once the interpreter has stopped.
HostReturn store_host_error(State& state, PluginError failure) {
  std::string text = failure.text();
  state.failure = std::move(failure);
  return HostReturn{HostReturn::Kind::Error, std::move(text)};
}

// Runs first in each host function. The call's fixed price is taken before it is counted, and the
// counter stops at its maximum instead of wrapping to 0. With a limit of 3 calls the fourth raises
// the count to 4 and is refused.
std::optional<HostReturn> guard_host_call(Instance& in, State& state) {
  if (!in.take_fuel(state.limits.host_call_fuel)) return store_host_error(state, {PluginError::OutOfFuel{}});
  if (state.out.host_calls != UINT32_MAX) ++state.out.host_calls;
  if (state.out.host_calls > state.limits.host_calls)
    return store_host_error(state,
                            {PluginError::OverLimit{fmt::format("more than {} host calls", state.limits.host_calls)}});
  return std::nullopt;
}

// Arguments arrive in 64-bit slots, of which an i32 uses the low half.
std::uint32_t u32(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

// Copies a string out of the plugin's memory, so the text stays as it was read while the plugin is
// suspended or changes that memory. The length limit comes before the fuel, and both before the
// copy, so an absurd length costs no allocation.
std::expected<std::string, HostReturn> read_guest_string(Instance& in, State& state, std::uint64_t ptr,
                                                         std::uint64_t len) {
  if (len > state.limits.message_bytes)
    return std::unexpected(
        store_host_error(state, {PluginError::OverLimit{fmt::format("a {}-byte string is too long", len)}}));
  if (!in.take_fuel(len)) return std::unexpected(store_host_error(state, {PluginError::OutOfFuel{}}));
  auto memory = in.exported_memory();
  if (!memory) return std::unexpected(store_host_error(state, {PluginError::Invalid{"no memory"}}));
  // Callers pass 32-bit values, so the 64-bit sum can't wrap. In a memory of 65,536 bytes, ptr
  // 65,530 with len 10 ends at 65,540 and is refused; len 6 just fits.
  if (ptr + len > memory->size())
    return std::unexpected(
        store_host_error(state, {PluginError::Crashed{std::string(wasm::trap_text(wasm::Trap::MemoryOutOfBounds))}}));
  std::string text(reinterpret_cast<const char*>(memory->data() + ptr), len);
  if (!base::utf8::is_valid(text))
    return std::unexpected(store_host_error(state, {PluginError::Crashed{"a string isn't valid UTF-8"}}));
  return text;
}

// Makes bytes the reply, or a message in their place when they are over the limit. The length
// returned is that of the text stored, so it fits what reply_read will hand out.
std::uint64_t check_result_size(State& state, std::string bytes) {
  if (bytes.size() > state.limits.message_bytes)
    state.reply = fmt::format("the result is larger than {} bytes", state.limits.message_bytes);
  else
    state.reply = std::move(bytes);
  return std::min<std::uint64_t>(state.reply.size(), kMaxReplyResult);
}

// Parks the request for run_plugin's loop, the one place that answers a suspended call. Outside a
// run, as in a start function, nobody would resume the plugin, so the call fails instead.
HostReturn request(State& state, HostRequest req) {
  state.pending = std::move(req);
  if (!state.in_run) return HostReturn{HostReturn::Kind::Error, std::string(kOutsideRun)};
  return HostReturn{HostReturn::Kind::Suspend, {}};
}

// True for an empty text as well. The cast is needed because isspace is undefined for negative
// char values.
bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// Control characters removed, then at most 200 characters kept.
std::string clean_notification(std::string_view text) {
  std::string out;
  std::size_t chars = 0;
  // Counts code points, not bytes, and steps by whole ones, so the cut never splits a character. A
  // removed control character doesn't use up any of the 200.
  for (std::size_t pos = 0; pos < text.size() && chars < 200;) {
    const auto d = base::utf8::decode(text, pos);
    if (!base::is_control(d.code_point)) {
      out.append(text.substr(pos, d.length));
      ++chars;
    }
    pos += d.length;
  }
  return out;
}

// Both macros return from the host function they stand in, and they expect its locals to be called
// in and state.
#define SV_GUARD()                                      \
  if (auto refused = guard_host_call(in, state)) return *refused
// Declares two variables named after var, so one function can read several strings. It expands to
// several statements and can't be the body of an if without braces.
#define SV_READ(var, ptr, len)                          \
  auto var##_read = read_guest_string(in, state, (ptr), (len)); \
  if (!var##_read) return var##_read.error();           \
  std::string var = std::move(*var##_read)

}  // namespace

// Builds the imports for one plugin. The functions keep a plain pointer to st, which must stay at
// its address for as long as the instance can call them. Functions that touch just the state
// finish at once; those that need the host end in request().
std::vector<wasm::HostImport> host_functions(State& st) {
  State* s = &st;
  using Args = std::span<const std::uint64_t>;
  using Results = std::span<std::uint64_t>;
  std::vector<wasm::HostFunction> fns = {
      // call
      [s](Instance& in, Args a, Results) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        SV_READ(command, u32(a[0]), u32(a[1]));
        SV_READ(params, u32(a[2]), u32(a[3]));
        // A plugin may leave the parameters out; the host then sees an empty object.
        if (blank(params)) params = "{}";
        return request(state, {HostRequest::Call{std::move(command), std::move(params)}});
      },
      // selection
      [s](Instance& in, Args, Results) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        return request(state, {HostRequest::Selection{}});
      },
      // reply_len
      [s](Instance& in, Args, Results r) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        // At the start of a run the reply is the run's input, so input and answers are read the
        // same way.
        r[0] = std::min<std::uint64_t>(state.reply.size(), kMaxReplyResult);
        return {};
      },
      // reply_read
      [s](Instance& in, Args a, Results r) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        const std::uint64_t ptr = u32(a[0]);
        // Copies no more than the plugin's buffer holds: of a 300-byte reply, a buffer of 100 gets
        // the first 100 bytes and the result is 100. The reply isn't used up, and a second read
        // starts at its beginning again.
        const std::uint64_t n = std::min<std::uint64_t>(state.reply.size(), u32(a[1]));
        if (!in.take_fuel(n)) return store_host_error(state, {PluginError::OutOfFuel{}});
        auto memory = in.exported_memory();
        if (!memory) return store_host_error(state, {PluginError::Invalid{"no memory"}});
        if (ptr + n > memory->size())
          return store_host_error(state,
                                  {PluginError::Crashed{std::string(wasm::trap_text(wasm::Trap::MemoryOutOfBounds))}});
        // memcpy must not be given a null pointer even for zero bytes, and an empty memory may
        // have no data.
        if (n) std::memcpy(memory->data() + ptr, state.reply.data(), n);
        r[0] = std::min(n, kMaxReplyResult);
        return {};
      },
      // log
      [s](Instance& in, Args a, Results) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        const std::uint64_t len = u32(a[1]);
        const Limits& l = state.limits;
        // The log limits are checked before the line is read, so a refused line is neither copied
        // nor paid for by the byte.
        if (len > l.log_line_bytes)
          return store_host_error(state, {PluginError::OverLimit{fmt::format(
                                             "a {}-byte log line is too long (limit: {} bytes)", len, l.log_line_bytes)}});
        // The list grows when the request is answered. The plugin is suspended until then, so the
        // size is up to date here.
        if (state.out.logs.size() >= l.log_lines)
          return store_host_error(state, {PluginError::OverLimit{fmt::format("more than {} log lines", l.log_lines)}});
        // The first test catches a sum that wraps. With a limit of 1,000 bytes and 990 used, a
        // line of 20 would make 1,010 and is refused.
        if (state.log_bytes + len < state.log_bytes || state.log_bytes + len > l.log_bytes)
          return store_host_error(state, {PluginError::OverLimit{fmt::format("more than {} log bytes", l.log_bytes)}});
        SV_READ(line, u32(a[0]), len);
        state.log_bytes += len;
        return request(state, {HostRequest::Log{std::move(line)}});
      },
      // notify
      [s](Instance& in, Args a, Results) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        SV_READ(text, u32(a[0]), u32(a[1]));
        return request(state, {HostRequest::Notify{clean_notification(text)}});
      },
      // set_output
      [s](Instance& in, Args a, Results) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        SV_READ(text, u32(a[0]), u32(a[1]));
        // A later call replaces the text. If the run ends with a status other than 0, this text
        // becomes the error message.
        state.out.output = std::move(text);
        return {};
      },
      // ui_show: a refused panel is the reply, and an earlier one stays.
      [s](Instance& in, Args a, Results r) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        SV_READ(text, u32(a[0]), u32(a[1]));
        auto panel = engine::check_panel(text);
        if (!panel) {
          check_result_size(state, std::move(panel.error()));
          r[0] = 1;
          return {};
        }
        state.out.panel = engine::PanelShown{std::move(*panel)};
        r[0] = 0;
        return {};
      },
      // widget_render
      [s](Instance& in, Args a, Results r) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        SV_READ(text, u32(a[0]), u32(a[1]));
        // A refused widget works like a refused panel: the reason becomes the reply, the result is
        // 1, and the widget set earlier in the run is kept.
        auto widget = engine::check_widget(text);
        if (!widget) {
          check_result_size(state, std::move(widget.error()));
          r[0] = 1;
          return {};
        }
        state.out.widget = std::move(*widget);
        r[0] = 0;
        return {};
      },
      // ui_close
      [s](Instance& in, Args, Results) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        // Replaces a panel shown earlier in the same run; the last of the show and close calls
        // decides.
        state.out.panel = engine::PanelClosed{};
        return {};
      },
      // setting_get
      [s](Instance& in, Args a, Results) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        SV_READ(key, u32(a[0]), u32(a[1]));
        // The result isn't set here. answer() supplies it when the call resumes: 0 with the value
        // as the reply, 1 when there is none.
        return request(state, {HostRequest::SettingGet{std::move(key)}});
      },
      // setting_set
      [s](Instance& in, Args a, Results) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        SV_READ(key, u32(a[0]), u32(a[1]));
        SV_READ(value, u32(a[2]), u32(a[3]));
        return request(state, {HostRequest::SettingSet{std::move(key), std::move(value)}});
      },
      // setting_delete
      [s](Instance& in, Args a, Results) -> HostReturn {
        State& state = *s;
        SV_GUARD();
        SV_READ(key, u32(a[0]), u32(a[1]));
        return request(state, {HostRequest::SettingDelete{std::move(key)}});
      },
  };
  std::vector<wasm::HostImport> hosts;
  // Row i of the table gets function i. The list above must follow the table's order and length,
  // since fns[i] has no bounds check.
  for (std::size_t i = 0; i < std::size(kHostTable); ++i)
    hosts.push_back(wasm::HostImport{"sketvane", std::string(kHostTable[i].name), host_type(kHostTable[i]),
                                     std::move(fns[i])});
  return hosts;
}

// Goes from cheap to costly: size, first bytes, full decoding, then imports and exports. Nothing
// of the plugin runs here. A module that passes has the memory and the entry point that the rest
// of the code counts on.
std::expected<std::shared_ptr<const wasm::Module>, PluginError> check_module(std::span<const std::uint8_t> module,
                                                                             std::uint64_t max_bytes) {
  auto invalid = [](std::string detail) { return std::unexpected(PluginError{PluginError::Invalid{std::move(detail)}}); };
  if (module.size() > max_bytes) return invalid(fmt::format("larger than {} MB", max_bytes / 1'048'576));
  static constexpr std::uint8_t kMagic[] = {0x00, 0x61, 0x73, 0x6D};
  // The size test comes first so that memcmp never reads past a shorter input.
  if (module.size() < 4 || std::memcmp(module.data(), kMagic, 4) != 0) return invalid("not a WebAssembly binary");
  auto decoded = wasm::decode_module(module);
  if (!decoded) return invalid(std::move(decoded.error()));
  // Unknown imports are turned down here, before an instance is made, so the message can name the
  // import. An import from any other module leaves entry null.
  for (const wasm::Import& imp : decoded->imports) {
    const HostEntry* entry = nullptr;
    if (imp.module == "sketvane")
      for (const HostEntry& e : kHostTable)
        if (e.name == imp.name) entry = &e;
    if (!entry)
      return invalid(fmt::format(
          "it imports `{}.{}`, which tallowbay UI doesn't provide (plugins get no file system, network or clock)",
          base::quote_input(imp.module), base::quote_input(imp.name)));
    // The kind is tested first, so the type is looked up for functions alone.
    if (imp.kind != wasm::ExternKind::Func || !(decoded->types[imp.type_index] == host_type(*entry)))
      return invalid(fmt::format("`{}.{}` is imported with the wrong signature", imp.module, imp.name));
  }
  // Host functions reach the plugin's strings through this export.
  const wasm::Export* memory = decoded->find_export("memory");
  if (!memory || memory->kind != wasm::ExternKind::Memory) return invalid("it doesn't export its `memory`");
  const wasm::Export* run = decoded->find_export("sketvane_run");
  const wasm::FuncType run_type{{ValType::I32}, {ValType::I32}};
  if (!run || run->kind != wasm::ExternKind::Func || !(decoded->func_type(run->index) == run_type))
    return invalid("it doesn't export `sketvane_run(input_len: i32) -> i32`");
  return std::make_shared<const wasm::Module>(std::move(*decoded));
}

// A stored failure wins, as it is more exact than the trap or text that followed it: a host call
// refused for want of fuel arrives as a text, yet is reported as OutOfFuel. It is moved out, so it
// can't be reported twice.
PluginError to_plugin_error(State& state, std::optional<wasm::Trap> trap, std::string_view text, bool loading) {
  if (state.failure) {
    PluginError stored = std::move(*state.failure);
    state.failure.reset();
    return stored;
  }
  if (trap) {
    if (*trap == wasm::Trap::OutOfFuel) return {PluginError::OutOfFuel{}};
    return {PluginError::Crashed{std::string(wasm::trap_text(*trap))}};
  }
  if (!loading) return {PluginError::Crashed{std::string(text)}};
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // While loading, the wording decides the kind: a text with "limit" in any letter case means
  // OutOfMemory, other texts mean Invalid. Changing the interpreter's messages can thus change the
  // error reported.
  if (lower.find("limit") != std::string::npos) return {PluginError::OutOfMemory{}};
  return {PluginError::Invalid{std::string(text)}};
}

namespace {

// For outcomes that end a call without a result. A suspension counts here when there is no request
// to answer, and is reported as a host call outside a run.
PluginError outcome_error(State& state, const wasm::Outcome& o, bool loading) {
  if (o.kind == wasm::Outcome::Kind::Trapped) return to_plugin_error(state, o.trap, {}, loading);
  if (o.kind == wasm::Outcome::Kind::Suspended) return to_plugin_error(state, std::nullopt, kOutsideRun, loading);
  return to_plugin_error(state, std::nullopt, o.text, loading);
}

// Leaves the reply alone, because run_plugin has already put the input there when it calls this.
// Fuel is set apart from it too.
void reset_run(State& state) {
  state.out = RunOutput{};
  state.failure.reset();
  state.pending.reset();
  state.log_bytes = 0;
}

// What a command called through `call` costs beyond the call itself: each
// layer it made, changed or removed, and each byte of its reply. Saturates.
std::uint64_t call_work_fuel(const Limits& limits, std::uint64_t layers, std::uint64_t reply_bytes) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Dividing avoids the overflow it tests for. If the maximum were 100, with 10 per layer and a
  // 25-byte reply, (100 - 25) / 10 allows 7 layers: 7 cost 95, while 8 would cost 105 and give the
  // maximum. A layer price of 0 skips the division.
  if (limits.layer_fuel && layers > (kMax - reply_bytes) / limits.layer_fuel) return kMax;
  return layers * limits.layer_fuel + reply_bytes;
}

// Answers the pending request through the host; the values resume the call.
// None when the answer could not be paid for: the failure is in the state.
std::optional<std::vector<std::uint64_t>> answer(Instance& in, State& state, HostRequest req, PluginHost& host) {
  // One overload per kind of request. The number of values returned must match the function's
  // entry in kHostTable: one where it has a result, none for log, notify and setting_delete.
  struct Visitor {
    Instance& in;
    State& state;
    PluginHost& host;
    std::optional<std::vector<std::uint64_t>> operator()(HostRequest::Call& c) {
      auto [status, text] = host.host_call(c.command, c.params);
      // The work is paid for once it is done; a run that cannot pay ends
      // out of fuel, and the engine rolls the run's changes back.
      if (!in.take_fuel(call_work_fuel(state.limits, host.host_call_layers(), text.size()))) {
        state.failure = PluginError{PluginError::OutOfFuel{}};
        return std::nullopt;
      }
      check_result_size(state, std::move(text));
      // The host's status is 64 bits wide; the plugin sees the low 32.
      return std::vector<std::uint64_t>{static_cast<std::uint32_t>(status)};
    }
    std::vector<std::uint64_t> operator()(HostRequest::Selection&) {
      // The result is the reply's length, not a status.
      return {check_result_size(state, host.host_selection())};
    }
    std::vector<std::uint64_t> operator()(HostRequest::Log& l) {
      // The host gets the line before it is moved into the run's log.
      host.host_log(l.line);
      state.out.logs.push_back(std::move(l.line));
      return {};
    }
    std::vector<std::uint64_t> operator()(HostRequest::Notify& n) {
      host.host_notify(n.text);
      return {};
    }
    std::vector<std::uint64_t> operator()(HostRequest::SettingGet& g) {
      auto value = host.host_setting_get(g.key);
      if (!value) {
        // Clears the answer of an earlier call, which the plugin could otherwise take for the
        // value. A setting stored as an empty text also has length 0, so the status tells the two
        // apart.
        state.reply.clear();
        return {1};
      }
      check_result_size(state, std::move(*value));
      return {0};
    }
    std::vector<std::uint64_t> operator()(HostRequest::SettingSet& set) {
      auto refused = host.host_setting_set(set.key, std::string_view(set.value));
      if (!refused) return {0};
      // The reason for the refusal becomes the reply. When the value is stored, the earlier reply
      // stays.
      check_result_size(state, std::move(*refused));
      return {1};
    }
    // The function has no result in the table, so a refusal by the host isn't passed on.
    std::vector<std::uint64_t> operator()(HostRequest::SettingDelete& d) {
      (void)host.host_setting_set(d.key, std::nullopt);
      return {};
    }
  };
  // std::visit needs the same return type for each kind; the lambda's declared type turns the
  // plain vectors into optionals.
  return std::visit(
      [&](auto& r) -> std::optional<std::vector<std::uint64_t>> { return Visitor{in, state, host}(r); }, req.kind);
}

}  // namespace

// The same check that load_plugin makes, with the decoded module thrown away. No instance is made,
// so a failing start function or too large a memory shows up at loading, not here.
std::expected<void, PluginError> validate_module(std::span<const std::uint8_t> module, const Limits& limits) {
  auto checked = check_module(module, limits.module_bytes);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return {};
}

std::expected<std::unique_ptr<LoadedPlugin>, PluginError> load_plugin(std::span<const std::uint8_t> module,
                                                                      const Limits& limits) {
  auto checked = check_module(module, limits.module_bytes);
  if (!checked) return std::unexpected(std::move(checked.error()));
  auto plugin = std::make_unique<SandboxPlugin>();
  // On the heap and filled in before the instance is made: the host functions keep its address,
  // which stays the same when the plugin object changes hands.
  plugin->state = std::make_unique<State>();
  State& state = *plugin->state;
  state.limits = limits;
  state.store_limits.memory_bytes = limits.memory_bytes;
  auto instance = Instance::instantiate(std::move(*checked), host_functions(state), state.store_limits);
  if (!instance) return std::unexpected(to_plugin_error(state, instance.error().trap, instance.error().text, true));
  plugin->instance = std::move(*instance);
  Instance& in = *plugin->instance;
  // The start function gets a full run's fuel. run_plugin sets the fuel anew, so what is spent
  // here doesn't shorten the first run.
  in.set_fuel(limits.fuel);
  // The start function runs with in_run not set by this code, so a call that needs the host fails
  // the load. What it leaves in the run's output is dropped by the first reset_run.
  if (auto start = in.start_function()) {
    wasm::Outcome o = in.call(*start, {});
    if (o.kind != wasm::Outcome::Kind::Finished) return std::unexpected(outcome_error(state, o, true));
  }
  auto run = in.exported_function("sketvane_run");
  if (!run) return std::unexpected(PluginError{PluginError::Invalid{"no function sketvane_run"}});
  plugin->run_function = *run;
  return plugin;
}

// Runs the plugin once, with as many suspensions as it asks for. The instance is kept between
// runs, so what the plugin left in its memory is still there next time.
std::expected<RunOutput, PluginError> run_plugin(LoadedPlugin& loaded, std::span<const std::uint8_t> input,
                                                 PluginHost& host) {
  auto& plugin = static_cast<SandboxPlugin&>(loaded);
  State& state = *plugin.state;
  Instance& in = *plugin.instance;
  // The length is handed over as an i32, hence the fixed bound beside the configured one.
  if (input.size() > 2'147'483'647 || input.size() > state.limits.message_bytes)
    return std::unexpected(PluginError{PluginError::OverLimit{"the input is too large"}});
  // The plugin is told the length alone and fetches the input with reply_read.
  state.reply.assign(reinterpret_cast<const char*>(input.data()), input.size());
  // A run that trapped returns without tidying up, so its output, failure and pending request are
  // cleared here.
  reset_run(state);
  in.set_fuel(state.limits.fuel);
  state.in_run = true;
  // Clears the flag on each way out of the function, an exception from the host included.
  struct LeaveRun {
    State& state;
    ~LeaveRun() { state.in_run = false; }
  } leave{state};
  const std::uint64_t arg = input.size();
  wasm::Outcome o = in.call(plugin.run_function, std::span<const std::uint64_t>(&arg, 1));
  for (;;) {
    switch (o.kind) {
      case wasm::Outcome::Kind::Finished: {
        // check_module made sure that there is one result. As a signed number, a plugin's -1 is
        // shown as -1 and not as 4294967295.
        const auto status = static_cast<std::int32_t>(o.results.at(0));
        // Moved out first, because reset_run replaces state.out.
        RunOutput out = std::move(state.out);
        reset_run(state);
        out.fuel_used = state.limits.fuel - in.fuel();
        if (status == 0) return out;
        // On failure the plugin's own output explains it; without one, status 3 gives "the plugin
        // failed (status 3)". The logs, panel and widget of the run are not returned.
        if (!blank(out.output)) return std::unexpected(PluginError{PluginError::Failed{std::move(out.output)}});
        return std::unexpected(PluginError{PluginError::Failed{fmt::format("the plugin failed (status {})", status)}});
      }
      case wasm::Outcome::Kind::Trapped:
      case wasm::Outcome::Kind::HostError: return std::unexpected(outcome_error(state, o, false));
      case wasm::Outcome::Kind::Suspended: {
        if (!state.pending) return std::unexpected(outcome_error(state, o, false));
        // Taken out before the plugin resumes, since its next host call may store a request of its
        // own.
        HostRequest req = std::move(*state.pending);
        state.pending.reset();
        // The host is called from this loop while the interpreter is suspended, so no plugin code
        // is on the stack.
        const std::optional<std::vector<std::uint64_t>> results = answer(in, state, std::move(req), host);
        // answer() has left the failure in the state, so no trap or text is needed.
        if (!results) return std::unexpected(to_plugin_error(state, std::nullopt, {}, false));
        o = in.resume(*results);
        break;
      }
    }
  }
}

// Bundles the three entry points as plain function values for the engine. They hold no state; what
// belongs to a plugin lives in its LoadedPlugin.
std::shared_ptr<const engine::PluginSandbox> plugin_sandbox() {
  return std::make_shared<const engine::PluginSandbox>(engine::PluginSandbox{
      .validate_module = [](std::span<const std::uint8_t> m, const Limits& l) { return validate_module(m, l); },
      .load_plugin = [](std::span<const std::uint8_t> m, const Limits& l) { return load_plugin(m, l); },
      .run_plugin = [](LoadedPlugin& p, std::span<const std::uint8_t> input,
                       PluginHost& host) { return run_plugin(p, input, host); },
  });
}

}  // namespace sketvane::plugin
