#include "engine/collab/collab_ops.hpp"

#include <unordered_set>

#include "base/overloaded.hpp"
#include "engine/collab/join_codes.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

Value parsed_code(const std::optional<std::string>& code) {
  if (!code) return Value();
  auto parsed = parse_join_code(*code);
  if (!parsed) return Value();
  if (auto* server = std::get_if<ServerJoinCode>(&*parsed)) return Value(server->code);
  return Value(encode_local_join_code(std::get<LocalInvite>(*parsed)));
}

}  // namespace

std::string server_address_key(std::string_view address) {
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
  std::optional<std::string> code = std::exchange(state.pending_join_code, std::nullopt);
  if (!code) return;
  auto normalised = normalize_join_code(*code);
  if (normalised && normalised->size() == kServerJoinCodeLength) state.pending_join_code = std::move(*normalised);
}

Value share_state_json(const std::optional<ShareRecord>& share) {
  const ShareLink* view = share && share->view ? &*share->view : nullptr;
  return Value(Object{
      {"share", share.has_value()},
      {"code", share ? parsed_code(share->code) : Value()},
      {"viewCode", view ? parsed_code(view->code) : Value()},
      {"editLink", share ? Value(share->link) : Value()},
      {"viewLink", view ? Value(view->link) : Value()},
  });
}

ShareRecord share_record_for_link(std::string_view link) {
  ShareRecord record{.link = std::string(link), .code = std::nullopt, .view = std::nullopt};
  if (auto invite = parse_invite_query(link)) record.code = encode_local_join_code(*invite);
  return record;
}

std::string_view connection_status_text(const LiveConnectionState& state) {
  return std::visit(base::Overloaded{
                        [](const LiveNotLive&) { return std::string_view("off"); },
                        [](const LiveJoining&) { return std::string_view("connecting"); },
                        [](const LiveConnected&) { return std::string_view("live"); },
                        [](const LiveReconnecting&) { return std::string_view("reconnecting"); },
                        [](const LiveFailed&) { return std::string_view("failed"); },
                    },
                    state);
}

Value open_file_result(const OpenFileResult& r) {
  return Value(Object{
      {"session", r.session},
      {"status", std::string(connection_status_text(r.status))},
      {"document", r.document ? Value(static_cast<std::uint64_t>(*r.document)) : Value()},
      {"alreadyOpen", r.already_open},
      {"file", r.file},
      {"server", r.server},
      {"name", r.name},
  });
}

std::expected<std::uint64_t, CommandError> arg_whole_required(const Value& args, std::string_view name) {
  const Value* v = args.is_object() ? args.as_object().find(name) : nullptr;
  if (v && v->kind() == base::json::Kind::U64) return v->as_u64();
  if (v && v->kind() == base::json::Kind::I64 && v->as_i64() >= 0) return static_cast<std::uint64_t>(v->as_i64());
  return std::unexpected(
      CommandError::invalid_params_with("collab.recoverFile", "`" + std::string(name) + "` must be a whole number"));
}

std::string unique_branch_id(std::span<const BranchRecord> branches, std::uint64_t now_ms,
                             std::span<const std::string> also_taken) {
  std::unordered_set<std::string_view> taken;
  for (const BranchRecord& b : branches) taken.insert(b.id);
  for (const std::string& id : also_taken) taken.insert(id);
  std::uint64_t n = now_ms;
  while (taken.contains(std::to_string(n))) ++n;
  return std::to_string(n);
}

}  // namespace sketvane::engine
