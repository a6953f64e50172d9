// What a team server sends back, and the texts that name servers and
// sessions. The first byte picks the reader:
// - 0: a library answer in its wire form; a decoded answer encodes to the
//   same bytes, and its text in a message stays short whatever it holds;
// - 1: a join code, an invite link, a server address and its comparison key;
//   a server address, file invite, local link or join code that reads
//   writes each of its forms so that they read back to it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "collab/wire_codec.hpp"
#include "collab_net/server_address.hpp"
#include "engine/collab/collab_ops.hpp"
#include "engine/collab/join_codes.hpp"
#include "engine/core/library_texts.hpp"
#include "fuzz_check.hpp"

namespace collab = sketvane::collab;
namespace engine = sketvane::engine;
namespace net = sketvane::collab_net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    auto answer = collab::decode_library_answer(rest);
    if (!answer) return 0;
    std::vector<std::uint8_t> again;
    collab::encode_library_answer(*answer, again);
    SKETVANE_FUZZ_CHECK(again.size() <= rest.size());
    auto back = collab::decode_library_answer(again);
    SKETVANE_FUZZ_CHECK(back.has_value() && *back == *answer);
    // The shortest form is written: re-reading the written bytes changes
    // nothing, and a message never quotes megabytes of answer.
    SKETVANE_FUZZ_CHECK(engine::unexpected_answer_message(*answer).size() < 64 * 1024);
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  if (auto code = engine::normalize_join_code(text)) {
    SKETVANE_FUZZ_CHECK(!code->empty() && code->size() <= text.size());
    auto again = engine::normalize_join_code(*code);
    SKETVANE_FUZZ_CHECK(again.has_value() && *again == *code);
    // A code of either length, shown in groups, is typed back as itself.
    if (code->size() == engine::kServerJoinCodeLength || code->size() == engine::kLocalJoinCodeLength) {
      auto shown = engine::normalize_join_code(engine::format_join_code(*code));
      SKETVANE_FUZZ_CHECK(shown.has_value() && *shown == *code);
    }
  }
  if (auto parsed = engine::parse_join_code(text)) {
    if (auto* local = std::get_if<engine::LocalInvite>(&*parsed)) {
      auto round = engine::parse_join_code(engine::encode_local_join_code(*local));
      SKETVANE_FUZZ_CHECK(round.has_value() && std::get<engine::LocalInvite>(*round) == *local);
    }
  }
  if (auto invite = engine::parse_invite_query(text)) {
    SKETVANE_FUZZ_CHECK(invite->port != 0);
    // Any link the strict reader takes is one the host could have written.
    SKETVANE_FUZZ_CHECK(engine::parse_invite_query(engine::invite_link_for_host(*invite)) == invite);
    auto general = net::parse_file_invite_link(engine::invite_link_for_host(*invite));
    SKETVANE_FUZZ_CHECK(general.has_value() && general->file == "local");
  }
  const std::string key = engine::server_address_key(text);
  SKETVANE_FUZZ_CHECK(key.size() <= text.size());
  // A parsed address writes a URL that reads back to it, and names itself
  // in messages without its query (where a key would be).
  if (auto server = net::parse_server_address(text)) {
    auto again = net::parse_server_address(net::url_form(*server));
    SKETVANE_FUZZ_CHECK(again.has_value() && again->address == server->address && again->path == server->path &&
                        again->secure == server->secure);
    SKETVANE_FUZZ_CHECK(net::address_text(*server).find('?') == std::string::npos);
  }
  if (auto invite = net::parse_invite_link(text); invite && !invite->code) {
    auto again = net::parse_invite_link(net::format_invite_link(*invite));
    SKETVANE_FUZZ_CHECK(again.has_value() && *again == *invite);
    auto direct = net::parse_invite_link(net::format_ws_invite_link(*invite));
    SKETVANE_FUZZ_CHECK(direct.has_value() && *direct == *invite);
  }
  (void)net::is_loopback_address(text);
  (void)engine::share_record_for_link(text);
  return 0;
}
