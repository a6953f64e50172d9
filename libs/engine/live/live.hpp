#pragma once

// The engine's side of live sessions: the records it keeps of each session,
// sending local edits through the session's shared history and taking back
// only the user's own changes, applying what the network threads reported
// once per frame, and the live status that agents read. Everything here runs
// on the thread that owns the engine; the network is reached only through
// the engine's network services.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "collab/history.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

// ---- records ----------------------------------------------------------------

LiveSession* find_session(Engine& engine, SessionId id);
// The record the active tab shows (without a tab: the one started from no
// tab), or the engine's empty record.
const LiveSession& live_session(const Engine& engine);
const LiveSession* find_live_session(const Engine& engine);
// Whether the active document is synced through a session's history.
bool live_role(const Engine& engine);
// Why edits of the document are refused now, if they are.
std::optional<std::string_view> edit_block_reason_for(const Engine& engine, TabId document);

// Stores a new record. Older records of the same tab that have ended, and
// one that keeps a document when the new one does too, are stopped and
// dropped first; a join still connecting leaves the tab's session alone.
void add_live_session(Engine& engine, LiveSession session);
// Ends a session with the message: logged, stopped, the record reset to a
// failed status that keeps its id and tab, and the message as the notice.
void fail_live_session(Engine& engine, SessionId id, std::string message);
// Where the session's events go: the network services' session, none
// without them (an event is then dropped).
std::function<void(collab::ClientMessage)> session_listener(Engine& engine, SessionId id);
void emit_event(Engine& engine, SessionId id, collab::ClientMessage message);
void emit_each(Engine& engine, SessionId id, std::vector<collab::ClientMessage> messages);
// Brings the undo titles, redo count and view-only flag of the record in
// line with its history.
void mirror_history(LiveSession& session);

// ---- edit sync and live undo --------------------------------------------------

// Sends the document's local change, if any, to its session as one batch;
// nothing while the session holds its sends, during a gesture or a preview,
// and nothing at all (one pointer comparison) when the tab still shows the
// document last sent or received.
void live_sync_edit(Engine& engine, TabId document, std::optional<std::string> label);
// Takes back (or restores) the user's own last change in the active
// document's session; whether the document changed.
bool live_undo(Engine& engine, bool undo);
// The history's current document as the tab shows it. The publication of a
// library file is not among the records a live session shares, so the tab
// keeps its own: the hosting editor's library file would otherwise lose it
// with the first change that came in, and a save would write it without.
DocHandle shown_document(const collab::History& history, const OpenDoc* tab);
// Puts a document the history produced into the tab of that document id.
void set_tab_document(Engine& engine, TabId document, DocHandle value);
// The engine's commit over what another participant's batch, an undo or a
// redo changed.
collab::CommitHook commit_hook(const Engine& engine);
// The hooks through which the engine core reaches the functions above.
LiveHooks live_hooks();

// ---- the per-frame step -------------------------------------------------------

void close_orphaned_sessions(Engine& engine);
void live_check_in_step(Engine& engine, SessionId id);
void live_pump_events(Engine& engine, SessionId id);
void apply_followed_view(Engine& engine, SessionId id);
// Received changes, then the local edit, then the presence, for every
// session.
void live_tick(Engine& engine);

// ---- events of the network threads -------------------------------------------

// " " and the session's file name when the user looks at another file; else
// empty.
std::string file_suffix(const Engine& engine, const LiveSession& session);
// Applies one event to the record it names, which exists.
void apply_session_event(Engine& engine, SessionId id, NetEvent event);

// ---- live status --------------------------------------------------------------

base::json::Value live_status(const Engine& engine);
base::json::Value live_status_json(const Engine& engine, const LiveSession& session);
base::json::Value host_info_json(const collab::HostInfo& info);

// ---- hosting and joining ------------------------------------------------------

// The name a session announces for the user: the user-name preference
// trimmed, empty for the default "You", without control characters, at most
// 64 characters.
std::string announced_name(const Engine& engine);

// The next session id: one above the last, the largest id when that wraps.
SessionId next_session_id(const Engine& engine);
// Hosts the active file for others from this app (`share`: with a join
// code); the new session's id.
[[nodiscard]] std::expected<SessionId, CommandError> start_live_session(Engine& engine, std::string_view command,
                                                                        const base::json::Value& args,
                                                                        BindChoice fallback, bool share);

// A request that drops the links `ids` of the active file and, with
// `share`, makes new ones; none unless the file is the user's own on a
// team server, shared from there and live.
std::optional<ServerRequest::Share> share_links_request(const Engine& engine, std::vector<std::string> ids,
                                                        bool share);
// The links the server made (none when none were asked for).
[[nodiscard]] std::expected<std::optional<Shared>, CommandError> run_links_request(Engine& engine,
                                                                                   ServerRequest::Share request);
// The "share" and "unshare" actions of the file management command on one
// of this computer's online files: links the record already has (or its
// having none) answer at once; otherwise the server makes or revokes them
// and the record and the file's sessions follow. Answers as
// `share_state_json`; `WaitingForServer` while the server is asked.
[[nodiscard]] std::expected<base::json::Value, CommandError> share_online_file(Engine& engine,
                                                                               const std::string& server,
                                                                               const std::string& file,
                                                                               const std::string& owner, bool share);
// The ids of the share's edit link and, when there is one, its view link.
std::vector<std::string> share_link_ids(const ShareState& share);
// The links as the session and the online-file records keep them: a join
// code only when it is a server's nine-symbol code.
Shared shared_links(const ShareLinks& links);

// The others in the active file's session whose presence says they edit
// the text layer `node`, in ascending client id.
std::vector<collab::Peer> peers_editing_text(const Engine& engine, NodeId node);
// Tells the user, through the notice, who else edits the text layer they
// start editing.
void warn_concurrent_text_edit(Engine& engine, NodeId node);

// ---- published files -----------------------------------------------------------

// What a publication reported, applied to the session's record: the
// published file (recorded among the online files when it carries an owner
// token), its share links, the server's hosting terms.
void apply_published(Engine& engine, LiveSession& session, PublishReply reply);
void apply_share_links(Engine& engine, LiveSession& session, std::expected<ShareLinks, std::string> links);
// The hosting terms with the operator and terms made safe to show.
collab::HostInfo sanitize_host_info(collab::HostInfo info);
// Notes a publication the user left before it reported; its report is
// then recorded as an online file (`apply_left_publication`).
void remember_left_publication(Engine& engine, SessionId id, std::string server);
// Handles an event of a session that is gone; whether it was one of a
// publication the user left.
bool apply_left_publication(Engine& engine, SessionId id, const NetEvent& event);

// ---- server file commands --------------------------------------------------

CommandResult collab_share(Engine& engine, const base::json::Value& args);
CommandResult collab_publish(Engine& engine, const base::json::Value& args);
CommandResult collab_server_info(Engine& engine, const base::json::Value& args);
CommandResult collab_manage_file(Engine& engine, const base::json::Value& args);
CommandResult collab_report(Engine& engine, const base::json::Value& args);

inline constexpr std::string_view kNoLiveHere =
    "live sessions aren't available here (the desktop app and the MCP server host and join them; the web build "
    "joins)";
inline constexpr std::string_view kViewOnlyReason =
    "View only: the link you joined with lets you see this file, not change it";
inline constexpr std::string_view kFileClosedNotice = "The live session's file was closed, so you left the session";

}  // namespace sketvane::engine
