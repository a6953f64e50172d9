#pragma once

// A decoded and validated WebAssembly module, with every function body
// already turned into the interpreter's code: branch targets, the values a
// branch carries and the stack height it unwinds to, and local slots are
// resolved once here, so running a module never looks at its bytes again.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sketvane::plugin::wasm {

enum class ValType : std::uint8_t {
  I32 = 0x7F,
  I64 = 0x7E,
  F32 = 0x7D,
  F64 = 0x7C,
  FuncRef = 0x70,
  ExternRef = 0x6F,
  Unknown = 0,  // the validator's bottom type in unreachable code
};

inline bool is_ref(ValType t) { return t == ValType::FuncRef || t == ValType::ExternRef; }

enum class ExternKind : std::uint8_t { Func = 0, Table = 1, Memory = 2, Global = 3 };

struct FuncType {
  std::vector<ValType> params;
  std::vector<ValType> results;
  bool operator==(const FuncType&) const = default;
};

struct SizeLimits {
  std::uint64_t min = 0;
  std::optional<std::uint64_t> max;
};

struct TableType {
  ValType elem = ValType::FuncRef;
  SizeLimits limits;
};

struct GlobalType {
  ValType type = ValType::I32;
  bool mutable_ = false;
};

// A constant expression: one value, or the value of a global read at
// instantiation, or a function reference.
struct ConstExpr {
  enum class Kind : std::uint8_t { Value, GlobalGet, RefFunc, RefNull } kind = Kind::Value;
  std::uint64_t value = 0;  // the bits, or the global or function index
};

struct Import {
  std::string module;
  std::string name;
  ExternKind kind = ExternKind::Func;
  std::uint32_t type_index = 0;  // functions
  TableType table;
  SizeLimits memory;
  GlobalType global;
};

struct Export {
  std::string name;
  ExternKind kind = ExternKind::Func;
  std::uint32_t index = 0;
};

struct Global {
  GlobalType type;
  ConstExpr init;
};

struct ElemSegment {
  enum class Mode : std::uint8_t { Passive, Active, Declarative } mode = Mode::Passive;
  std::uint32_t table = 0;
  ConstExpr offset;
  ValType type = ValType::FuncRef;
  std::vector<ConstExpr> items;
};

struct DataSegment {
  bool active = false;
  ConstExpr offset;
  std::vector<std::uint8_t> bytes;
};

// One instruction of the interpreter's code. `op` is the WebAssembly opcode
// for plain instructions, 0x100 + the sub-opcode for the 0xFC group, and an
// `Op` value for the control instructions the validator rewrote.
struct Instr {
  std::uint16_t op = 0;
  std::uint32_t a = 0;
  std::uint64_t b = 0;
};

enum Op : std::uint16_t {
  kOpPrefixFC = 0x100,  // 0x100..0x111: saturating conversions and bulk memory
  kOpBr = 0x200,        // a: target pc; b: (arity << 32) | height
  kOpBrIf,              // as kOpBr, taken when the popped i32 is not zero
  kOpBrUnless,          // as kOpBr, taken when it is zero (if without a taken branch)
  kOpBrTable,           // a: entries; the next a + 1 instructions are kOpBr targets
  kOpJump,              // a: target pc, nothing moves
  kOpReturn,
  kOpCall,              // a: function index
  kOpCallIndirect,      // a: canonical type id; b: table index
  kOpSelect,
  kOpDrop,
  kOpLocalGet,          // a: local slot
  kOpLocalSet,
  kOpLocalTee,
  kOpGlobalGet,         // a: global index
  kOpGlobalSet,
  kOpConst,             // b: the bits
  kOpRefIsNull,
  kOpRefFunc,           // a: function index
  kOpTableGet,          // a: table index
  kOpTableSet,
  kOpUnreachable,
  kOpNop,
};

struct Function {
  std::uint32_t type_index = 0;
  std::uint32_t param_count = 0;
  std::uint32_t local_count = 0;       // declared locals beyond the parameters
  std::uint32_t max_stack_height = 0;  // operand slots beyond the locals
  std::vector<Instr> code;
};

struct Module {
  std::vector<FuncType> types;
  // For each type, the index of the first type equal to it: call_indirect
  // compares these, so structurally equal types match.
  std::vector<std::uint32_t> canonical_type;
  std::vector<Import> imports;
  std::uint32_t imported_funcs = 0;
  std::uint32_t imported_tables = 0;
  std::uint32_t imported_memories = 0;
  std::uint32_t imported_globals = 0;
  // Type index of every function, imported ones first.
  std::vector<std::uint32_t> func_types;
  std::vector<TableType> tables;       // imported ones first
  std::vector<SizeLimits> memories;    // imported ones first
  std::vector<GlobalType> global_types;  // imported ones first
  std::vector<Global> globals;         // defined ones only
  std::vector<Export> exports;
  std::optional<std::uint32_t> start;
  std::vector<ElemSegment> elems;
  std::vector<DataSegment> datas;
  std::vector<Function> functions;  // defined ones only

  const FuncType& func_type(std::uint32_t func_index) const { return types[func_types[func_index]]; }
  const Export* find_export(std::string_view name) const {
    for (const Export& e : exports)
      if (e.name == name) return &e;
    return nullptr;
  }
};

// Bounds the validator keeps so that no module makes the host reserve
// without limit (all within what compilers emit by far).
struct DecodeCaps {
  std::uint32_t max_locals = 50'000;           // per function, parameters included
  std::uint32_t max_operand_height = 100'000;  // per function
  std::uint32_t max_control_depth = 10'000;    // nested blocks per function
};

// Decodes and validates in one pass. The error is a short English
// description of the first problem found, with its byte offset.
[[nodiscard]] std::expected<Module, std::string> decode_module(std::span<const std::uint8_t> bytes,
                                                               const DecodeCaps& caps = {});

}  // namespace sketvane::plugin::wasm
