// What the sharing dialogs read of typed text and of a server's answer: the
// key of a server address, the Port field's text and the server's
// information. None may crash; a kept port reads back as itself, the share
// arguments carry a port only on the local network, and a key is found
// only after the address's first "?".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "fuzz_check.hpp"
#include "ui/live/start_sharing.hpp"
#include "ui/online/publish_dialog.hpp"
#include "ui/online/server_info.hpp"

namespace ui = sketvane::ui;
namespace json = sketvane::base::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const bool has_key = ui::address_has_key(text);
  if (has_key) SKETVANE_FUZZ_CHECK(text.find("key=", text.find('?')) != std::string_view::npos);
  if (text.find('?') == std::string_view::npos) SKETVANE_FUZZ_CHECK(!has_key);

  const std::string kept = ui::port_text_kept(text);
  if (!kept.empty()) {
    SKETVANE_FUZZ_CHECK(kept.size() <= 5);
    SKETVANE_FUZZ_CHECK(ui::port_text_kept(kept) == kept);
    SKETVANE_FUZZ_CHECK(ui::parse_port_text(kept) == ui::parse_port_text(text));
  }
  const std::string local = json::to_string(ui::start_sharing_args(true, size % 2 == 0, text));
  SKETVANE_FUZZ_CHECK((local.find("\"port\"") != std::string::npos) == !kept.empty());
  SKETVANE_FUZZ_CHECK(json::to_string(ui::start_sharing_args(false, true, text)) == R"({"via":"online"})");

  if (auto answer = json::parse(text)) {
    const bool open = ui::server_answer_open(*answer);
    const ui::PublishStatus status = ui::publish_status(false, false, &*answer);
    SKETVANE_FUZZ_CHECK(status.notes == open);
    if (const json::Value* idle = answer->is_object() ? answer->find("idleDays") : nullptr) {
      if (const std::optional<double> x = idle->number_as_f64()) SKETVANE_FUZZ_CHECK(ui::idle_days_shown(*x) >= 1);
    }
  }
  return 0;
}
