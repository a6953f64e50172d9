#pragma once

// The interpreter: one instance of a validated module with its memory,
// tables and globals, run over the code the decoder emitted. The value stack
// and the call frames live on the heap, so no WebAssembly call ever
// recurses on the host's stack; a host function can suspend the running call
// and the caller resumes it later with the host function's results.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/wasm_module_p.hpp"

namespace sketvane::plugin::wasm {

enum class Trap : std::uint8_t {
  Unreachable,
  MemoryOutOfBounds,
  TableOutOfBounds,
  UninitializedElement,
  DivideByZero,
  IntegerOverflow,
  InvalidConversion,
  CallStackExhausted,
  IndirectCallTypeMismatch,
  OutOfSystemMemory,
  OutOfFuel,
};

std::string_view trap_text(Trap trap);

// How a call ended (or paused).
struct Outcome {
  enum class Kind : std::uint8_t { Finished, Trapped, HostError, Suspended };
  Kind kind = Kind::Finished;
  Trap trap = Trap::Unreachable;     // Trapped
  std::string text;                  // HostError
  std::vector<std::uint64_t> results;  // Finished
};

// What the store lets one instance hold. A growth past a limit gives -1
// without a trap; a module that declares more than the limits at
// instantiation is refused with a text that says "limit".
struct StoreLimits {
  std::uint64_t memory_bytes = 64ull << 20;
  std::uint32_t table_elements = 100'000;
  std::uint32_t tables = 4;
  std::uint32_t memories = 1;
  // Stack bounds: calls past either trap with "call stack exhausted".
  std::uint32_t max_call_depth = 20'000;
  std::uint32_t max_stack_slots = 1u << 20;
  // What the host may allocate for the instance in all (memory, tables,
  // value stack); past it, or when an allocation fails, a run traps with
  // "out of system memory" instead of taking the host down.
  std::uint64_t system_bytes = UINT64_MAX;
};

class Instance;

// A host function's answer: done (results written), suspend (the call
// pauses and `Instance::resume` continues it with the results), or an error
// that ends the call with its text.
struct HostReturn {
  enum class Kind : std::uint8_t { Done, Suspend, Error };
  Kind kind = Kind::Done;
  std::string error;
};

using HostFunction =
    std::function<HostReturn(Instance&, std::span<const std::uint64_t> args, std::span<std::uint64_t> results)>;

struct HostImport {
  std::string module;
  std::string name;
  FuncType type;
  HostFunction function;
};

// Why instantiation failed: a trap while placing element or data segments,
// or an error with its text (a missing import, a store limit).
struct InstantiateError {
  std::optional<Trap> trap;
  std::string text;
};

class Instance {
 public:
  // Resolves the imports, checks the store limits, builds memory, tables
  // and globals and places the active segments. The start function is not
  // run: `start_function()` names it for the caller to call with fuel.
  [[nodiscard]] static std::expected<std::unique_ptr<Instance>, InstantiateError> instantiate(
      std::shared_ptr<const Module> module, std::vector<HostImport> hosts, const StoreLimits& limits);

  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const Module& module() const { return *module_; }
  std::optional<std::uint32_t> start_function() const { return module_->start; }
  std::optional<std::uint32_t> exported_function(std::string_view name) const;

  std::uint64_t fuel() const { return fuel_; }
  void set_fuel(std::uint64_t fuel) { fuel_ = fuel; }
  // Takes `amount` fuel; false, taking nothing, when there is less.
  bool take_fuel(std::uint64_t amount) {
    if (fuel_ < amount) return false;
    fuel_ -= amount;
    return true;
  }

  // The memory exported as "memory", if the module exports one.
  std::optional<std::span<std::uint8_t>> exported_memory();

  // Starts a call. A previous call that was suspended is abandoned.
  Outcome call(std::uint32_t func, std::span<const std::uint64_t> args);
  // Continues the suspended call; the values become the host function's
  // results.
  Outcome resume(std::span<const std::uint64_t> results);
  bool suspended() const { return suspended_; }
  // True while the interpreter loop runs (a host function is then on top
  // of plugin code).
  bool running() const { return running_; }

 private:
  Instance() = default;
  Outcome run();
  Outcome run_loop();
  bool reserve_stack(std::size_t slots);
  bool account(std::uint64_t more_bytes);
  std::optional<Trap> enter(std::uint32_t func, std::uint64_t*& sp);

  struct Frame {
    std::uint32_t func = 0;  // index among the defined functions
    std::uint32_t pc = 0;
    std::uint32_t base = 0;
    std::uint32_t ops_base = 0;
  };

  struct Table {
    ValType elem = ValType::FuncRef;
    std::uint64_t max = 0;
    std::vector<std::uint64_t> items;  // 0 is null, a function reference is index + 1
  };

  std::shared_ptr<const Module> module_;
  std::vector<HostImport> hosts_;  // in the order of the module's function imports
  StoreLimits limits_;
  std::uint64_t fuel_ = 0;
  std::uint64_t allocated_ = 0;

  std::vector<std::uint8_t> memory_;
  std::uint64_t memory_max_pages_ = 0;
  bool has_memory_ = false;
  std::vector<Table> tables_;
  std::vector<std::uint64_t> globals_;
  std::vector<std::vector<std::uint64_t>> elem_values_;
  std::vector<bool> data_dropped_;

  std::vector<std::uint64_t> stack_;
  std::size_t sp_ = 0;
  std::vector<Frame> frames_;
  bool suspended_ = false;
  bool running_ = false;
  std::uint32_t pending_results_ = 0;
  std::vector<std::uint64_t> host_args_;
  std::vector<std::uint64_t> host_results_;
};

}  // namespace sketvane::plugin::wasm
