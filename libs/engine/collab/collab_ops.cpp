/*
 * Turns addresses, join codes, links and command arguments into the forms that are compared,
 * stored or sent as JSON. The functions share no state, and only the one that takes a join code
 * changes its argument. Codes are kept in normalised form and gain their display form only when
 * the share state is written out.
 */
#include "engine/collab/collab_ops.hpp"

#include <unordered_set>

#include "engine/collab/join_codes.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

// Spelled out rather than left to std::isspace, which depends on the locale and is undefined for
// negative char values.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string server_address_key(std::string_view address) {
  // Without a '?' find returns npos, and substr then keeps the whole address.
  address = address.substr(0, address.find('?'));
  while (!address.empty() && is_space(address.front())) address.remove_prefix(1);
  while (!address.empty() && is_space(address.back())) address.remove_suffix(1);
  std::string key(address);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  while (!key.empty() && key.back() == '/') key.pop_back();
  if (key.starts_with("wss://")) {
    if (key.ends_with(":443")) key.resize(key.size() - 4);
  } else if (key.ends_with(":80")) {
    key.resize(key.size() - 3);
  }
  return key;
}

bool same_server(std::string_view a, std::string_view b) { return server_address_key(a) == server_address_key(b); }

void take_join_code(CollabState& state) {
  // Emptying the field first means that every early exit leaves no pending code; only a usable one
  // is put back.
  std::optional<std::string> code = std::exchange(state.pending_join_code, std::nullopt);
  if (!code) return;
  auto normalised = normalize_join_code(*code);
  // Normalising does not check the length, so "abc-def" passes it with six characters and is
  // dropped here.
  if (normalised && normalised->size() == kServerJoinCodeLength) state.pending_join_code = std::move(*normalised);
}

// All five keys are present in every answer, with null for whatever is absent.
Value share_state_json(const std::optional<Shared>& links) {
  const auto code = [](const std::optional<std::string>& c) { return c ? Value(format_join_code(*c)) : Value(); };
  const SharedLink* view = links && links->view ? &*links->view : nullptr;
  return Value(Object{{"shared", Value(links.has_value())},
                      {"code", links ? code(links->edit.code) : Value()},
                      {"viewCode", view ? code(view->code) : Value()},
                      {"editLink", links ? Value(links->edit.link) : Value()},
                      {"viewLink", view ? Value(view->link) : Value()}});
}

ShareRecord share_record_for_link(std::string_view link) {
  ShareRecord record{.link = std::string(link), .code = std::nullopt, .view = std::nullopt};
  if (auto invite = parse_invite_query(link)) record.code = encode_local_join_code(*invite);
  return record;
}

// Index 0 is a real tab, so a file shown in no tab gives null instead of a number.
Value open_file_result(const OpenFileResult& r) {
  return Value(Object{
      {"session", r.session},
      {"status", Value(live_status_name(r.status))},
      {"document", r.document ? Value(static_cast<std::uint64_t>(*r.document)) : Value()},
      {"alreadyOpen", r.already_open},
      {"file", r.file},
      {"server", r.server},
      {"name", r.name},
  });
}

std::expected<std::uint64_t, CommandError> arg_whole_required(const Value& args, std::string_view name) {
  // Arguments that are not an object are treated like a missing member and end in the same error.
  const Value* v = args.is_object() ? args.as_object().find(name) : nullptr;
  if (v && v->kind() == base::json::Kind::U64) return v->as_u64();
  if (v && v->kind() == base::json::Kind::I64 && v->as_i64() >= 0) return static_cast<std::uint64_t>(v->as_i64());
  return std::unexpected(
      CommandError::invalid_params_with("collab.recoverFile", "`" + std::string(name) + "` must be a whole number"));
}

std::string unique_branch_id(std::span<const BranchRecord> branches, std::uint64_t now_ms,
                             std::span<const std::string> also_taken) {
  // The set holds views into the ids of both spans, which stay untouched until the function
  // returns.
  std::unordered_set<std::string_view> taken;
  for (const BranchRecord& b : branches) taken.insert(b.id);
  for (const std::string& id : also_taken) taken.insert(id);
  std::uint64_t n = now_ms;
  while (taken.contains(std::to_string(n))) ++n;
  return std::to_string(n);
}

}  // namespace sketvane::engine
