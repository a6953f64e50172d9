/*
 * Turns an online file into text for a list row and into a JSON object that carries the same text
 * as its detail. Both forms start from online_file_row, so the shown line and the JSON detail
 * can't drift apart.
 */
#include "ui/home/online_rows.hpp"

#include <fmt/format.h>

#include "engine/json/live_session_json.hpp"
#include "engine/online/online_files.hpp"
#include "ui/home/recents_rows.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// The padding keeps the width fixed: the first second of 1970 gives 1970-01-01.
std::string utc_date(std::uint64_t seconds) {
  const CivilDate date = utc_civil_date(seconds);
  return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

}  // namespace

std::string server_address_text(std::string_view address) { return engine::server_address_text(address); }

std::string online_file_row(const engine::OnlineFile& file) {
  const std::string server = server_address_text(file.server);
  // Gone is tested first, so the sharing state and date don't appear in that line.
  if (file.state == engine::OnlineState::Gone) {
    return tr_fill("{server} · No longer on the server", {{"server", server}});
  }
  return tr_fill("{server} · {shared} · Opened {date}",
                 {{"server", server},
                  {"shared", std::string(tr(file.shared ? "Shared" : "Not shared"))},
                  {"date", utc_date(file.opened)}});
}

json::Value online_file_json(const engine::OnlineFile& file) {
  // The shared flag is reported even for a gone file, whose detail line leaves it out.
  return json::Value(json::Object{{"detail", json::Value(online_file_row(file))},
                                  {"file", json::Value(file.file)},
                                  {"hasOwnerToken", json::Value(true)},
                                  {"name", json::Value(file.name)},
                                  {"shared", json::Value(file.shared.has_value())},
                                  {"state", engine::online_status_to_value(file.state)}});
}

}  // namespace sketvane::ui
