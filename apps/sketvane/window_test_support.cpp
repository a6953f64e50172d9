// The bodies of window_test_support.hpp, compiled once for the test program
// instead of in every window test that includes the header.

#include "sketvane/window_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/pipe_child_test_support.hpp"
#include "doc/layout/guide_json.hpp"
#include "format/container.hpp"

// Runs the editor as a child process on a private X display and lets window tests talk to it. Xvfb
// supplies the display; EditorProcess::start picks a port, spawns the editor and returns once the
// control connection has answered a request. From then on requests pass through call(), while a
// reader thread gathers the editor's output into a log that waiting functions watch under the same
// mutex. The free functions build on result() to turn replies, screenshots and saved files into
// values a test can compare. The display must outlive the editor that draws on it.
extern char** environ;

namespace sketvane::app::testing {

// Entries are matched by the name before "=": an extra "DISPLAY=:5" drops an inherited
// "DISPLAY=:0" and is appended at the end. Only inherited variables are dropped, so a name given
// twice in extra stays twice.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string_view var(*e);
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || var.substr(0, var.find('=')) == x.substr(0, x.find('='));
    if (!replaced) out.emplace_back(var);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// The pointer arrays borrow the characters of argv and env, which outlive the call. Both arrays
// must end in a null pointer. Failure is reported as -1, since posix_spawnp returns an error
// number and leaves pid unspecified.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const posix_spawn_file_actions_t* actions) {
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, a[0], actions, nullptr, a.data(), e.data()) != 0) return -1;
  return pid;
}

// Like spawn, but the child is killed when its parent dies, so an aborted test run leaves no
// server behind. That needs a step between fork and exec. The arrays are filled before the fork
// because allocating in the child could deadlock on a lock another thread held at that moment.
pid_t spawn_tied(const std::vector<std::string>& argv, const std::vector<std::string>& env, int close_fd) {
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  // Taken by the parent and also when fork failed, so the caller sees -1 then. The parent check
  // below covers a parent that died before prctl took effect, for which no signal would come any
  // more.
  if (pid != 0) return pid;
  // Only async-signal-safe calls from here on.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  // The parent's end of a pipe, which the new program must not keep open; a negative value means
  // there is none.
  if (close_fd >= 0) ::close(close_fd);
  ::execvpe(a[0], a.data(), e.data());
  ::_exit(127);
}

std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
  return base::testing::wait_for_exit(pid, limit);
}

void stop(pid_t pid, int signal) {
  // kill gives 0 and negative ids a wider meaning, such as the whole process group, so a child
  // that never started must not get that far.
  if (pid <= 0) return;
  ::kill(pid, signal);
  // Waiting reaps the child, so no zombie stays. It blocks until the child has ended, so the
  // signal has to be one that ends it.
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Finds a direct child of parent by its command name and returns its id and arguments, passing
// over the process given as other. The kernel keeps at most 15 characters of a command name, so a
// longer name never matches.
std::optional<ChildProcess> child_named(pid_t parent, std::string_view name, pid_t other) {
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  };
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string id = entry.path().filename().string();
    if (id.empty() || !std::all_of(id.begin(), id.end(), ::isdigit)) continue;
    std::istringstream stat(read(entry.path() / "stat"));
    std::string pid, comm, state;
    // Stays 0 when the process ended before its stat could be read, which then matches no real
    // parent.
    pid_t up = 0;
    stat >> pid >> comm >> state >> up;
    // The stat line starts with the id, the name in parentheses, the state and the parent's id. A
    // zombie (Z) has ended and only waits to be reaped, so it does not count.
    if (up != parent || comm != "(" + std::string(name) + ")" || state == "Z") continue;
    const pid_t found = static_cast<pid_t>(std::stol(id));
    if (found == other) continue;
    const std::string cmdline = read(entry.path() / "cmdline");
    if (cmdline.empty()) return std::nullopt;
    ChildProcess out{found, {}};
    // Each argument ends in a zero byte: "a\0-b\0" gives "a" and then "-b", and the loop stops at
    // 5, the size. Without a final zero byte the rest of the text is the last argument.
    for (std::size_t at = 0; at < cmdline.size();) {
      const std::size_t stop_at = cmdline.find('\0', at);
      out.args.push_back(cmdline.substr(at, stop_at - at));
      at = stop_at == std::string::npos ? cmdline.size() : stop_at + 1;
    }
    return out;
  }
  return std::nullopt;
}

Xvfb::Xvfb(int width, int height) {
  int fds[2];
  // A plain pipe without close-on-exec, because the server must inherit the write end whose number
  // it gets on its command line.
  if (::pipe(fds) != 0) return;
  // With -displayfd the server picks a free display number itself and writes it to the descriptor
  // once it is ready, so servers started side by side do not compete for one number.
  pid_ = spawn_tied({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                    environment_with({}), fds[0]);
  ::close(fds[1]);
  // The parent's write end is closed by now, so a server that dies early ends the read instead of
  // hanging it. "7" and a newline give the display ":7"; with nothing read the display name is not
  // set, which the fixtures check in SetUp.
  std::string number;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() { stop(pid_); }

Image top_rows(const Image& picture, int rows) {
  Image out = picture;
  // A negative count, or one not below the height, leaves the picture whole. Rows are stored from
  // the top with 3 bytes a pixel, so cutting the tail drops the bottom: 2 rows of a picture 4 wide
  // keep 24 bytes.
  if (rows >= 0 && rows < out.height) {
    out.height = rows;
    out.rgb.resize(std::size_t(out.width) * std::size_t(rows) * 3);
  }
  return out;
}

// Binds to port 0, for which the system picks a free port, and reads the choice back. The socket
// is closed before returning, so the port is only likely to be free; start() tries again when it
// was taken. 0 means failure.
std::uint16_t free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(fd);
  return port;
}

std::expected<std::unique_ptr<EditorProcess>, std::string> EditorProcess::start(
    const std::string& display, const fs::path& home, const std::vector<std::string>& args,
    const std::vector<std::string>& env) {
  std::string why = "no free loopback port";
  // Another program may take the chosen port before the editor binds it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::uint16_t port = free_loopback_port();
    if (port == 0) continue;
    auto editor = std::unique_ptr<EditorProcess>(new EditorProcess(display, home, args, env, port));
    auto ready = editor->wait_until_listening();
    if (ready) return editor;
    why = ready.error();
    // Only a port that was taken is worth another try. The error text carries the editor's log,
    // which is where this phrase comes from; any other failure ends the loop at once.
    if (why.find("failed to bind") == std::string::npos) break;
  }
  return std::unexpected(why);
}

// The order matters: killing the editor closes its end of the output pipe, which ends the reader's
// blocking read and lets the join return. The descriptor is closed last, when no thread reads from
// it any more.
EditorProcess::~EditorProcess() {
  client_.reset();
  if (pid_ > 0) stop(pid_, SIGKILL);
  if (reader_.joinable()) reader_.join();
  if (err_fd_ >= 0) ::close(err_fd_);
}

std::string EditorProcess::control_address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string EditorProcess::log() const {
  // The reader thread may be appending, so the text is copied under the lock.
  std::lock_guard lock(mutex_);
  return log_;
}

// Waits for a notice in the log and consumes it: the next search starts behind the match, so the
// same text waited for twice must be logged twice. Notices logged before the match are passed over
// too.
bool EditorProcess::wait_for_notice(std::string_view text) {
  const std::string line = std::string(kNoticeLogTarget) + ": " + std::string(text) + "\n";
  // The editor drops a control connection that stays silent for a minute,
  // shorter than this wait: a notice that never comes would otherwise cost
  // the rest of the test its connection, and every later request would
  // fail as if the editor had stopped answering. A cheap request between
  // slices of the wait keeps the connection.
  constexpr auto kSlice = std::chrono::seconds(15);
  const auto deadline = std::chrono::steady_clock::now() + kEditorTimeout;
  std::unique_lock lock(mutex_);
  // A log that has ended also stops the wait, as nothing more can arrive.
  const auto seen = [&] { return log_ended_ || log_.find(line, notices_from_) != std::string::npos; };
  bool found = false;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    found = changed_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kSlice, deadline - now), seen);
    if (found) break;
    // Released during the request so that the reader can go on emptying the output pipe; an editor
    // blocked on a full pipe could not answer.
    lock.unlock();
    (void)call("window.list");
    lock.lock();
  }
  // Looked up again because the wait may have ended only through the end of the log.
  const std::size_t at = log_.find(line, notices_from_);
  if (!found || at == std::string::npos) return false;
  notices_from_ = at + line.size();
  return true;
}

// Returns the whole reply and does not judge it: a refusal by the editor is still a value here,
// and only a missing connection, bad parameters or a failed exchange is an error. Malformed
// parameters are caught before anything is sent.
std::expected<json::Value, std::string> EditorProcess::call(std::string_view method, std::string_view params) {
  if (!client_) return std::unexpected(std::string("not connected"));
  auto given = json::parse(params);
  if (!given) return std::unexpected("bad test parameters " + std::string(params));
  json::Object request{{"id", json::Value(std::uint64_t(++id_))},
                       {"method", json::Value(std::string(method))},
                       {"params", std::move(*given)}};
  return client_->call(json::Value(std::move(request)));
}

// For requests that should succeed. A failure is recorded without stopping the test, and the
// caller gets a null value when there is no result to return.
json::Value EditorProcess::result(std::string_view method, std::string_view params) {
  auto reply = call(method, params);
  if (!reply) {
    ADD_FAILURE() << method << " " << params << ": " << reply.error();
    return {};
  }
  const json::Value* ok = reply->find("ok");
  EXPECT_TRUE(ok && ok->is_bool() && ok->as_bool()) << method << " " << params << ": " << json::to_string(*reply);
  const json::Value* r = reply->find("result");
  return r ? *r : json::Value();
}

// For requests that should be refused. It records no failure itself; an unexpected outcome comes
// back as "no reply: " or "no error: " text, so the caller's comparison fails and shows what
// happened.
std::string EditorProcess::error(std::string_view method, std::string_view params) {
  auto reply = call(method, params);
  if (!reply) return "no reply: " + reply.error();
  const json::Value* e = reply->find("error");
  return e && e->is_string() ? std::string(e->as_string()) : "no error: " + json::to_string(*reply);
}

std::optional<int> EditorProcess::quit() {
  (void)call("app.quit");
  return wait_for_end();
}

std::optional<int> EditorProcess::wait_for_end() {
  if (pid_ <= 0) return std::nullopt;
  auto deadline = editor_deadline(pid_);
  for (;;) {
    auto status = wait_for_exit(pid_, std::chrono::seconds(5));
    if (status) {
      // The process is reaped and its id may be reused, so the destructor must not signal it. A
      // second call returns nothing.
      pid_ = -1;
      return status;
    }
    if (deadline.due()) return std::nullopt;
  }
}

EditorProcess::EditorProcess(const std::string& display, const fs::path& home, const std::vector<std::string>& args,
                             const std::vector<std::string>& env, std::uint16_t port)
    : home_(home), port_(port) {
  int fds[2];
  // Close-on-exec keeps both ends out of other children. The copies made below as descriptors 1
  // and 2 lose that flag, so the editor holds the pipe only as its standard output and error, and
  // both end up in the log.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> argv = {SKETVANE_EDITOR_PATH, "--control", std::to_string(port)};
  argv.insert(argv.end(), args.begin(), args.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<std::string> vars = {"DISPLAY=" + display, "HOME=" + home.string(),
                                   "XDG_CONFIG_HOME=" + (home / "config").string(),
                                   "XDG_DATA_HOME=" + (home / "data").string(),
                                   "XDG_RUNTIME_DIR=" + (home / "run").string(), "SKETVANE_NO_SYSTEM_FONTS=1",
                                   // Window tests run many editors at once. The software
                                   // renderer otherwise starts a thread per processor and
                                   // waits for all of them in every frame, and the address
                                   // checker keeps 256 MB of freed memory per editor: a
                                   // starved machine then stalls every editor on a few of
                                   // their threads, or pages their code in again and again.
                                   "LIBGL_ALWAYS_SOFTWARE=1", "LP_NUM_THREADS=2",
                                   "ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=32",
                                   "SKETVANE_LOG=" + std::string(kNoticeLogTarget) + "=debug"};
  // The caller's entries win over the defaults above.
  for (const std::string& e : env) {
    const std::string name = e.substr(0, e.find('=') + 1);
    // environment_with does not remove doubles within its argument, and a lookup commonly finds
    // the first entry, so a default has to go before the caller's value is added. The "=" kept in
    // the name stops "HOME" from matching a longer name.
    std::erase_if(vars, [&](const std::string& v) { return v.starts_with(name); });
  }
  vars.insert(vars.end(), env.begin(), env.end());
  pid_ = spawn(argv, environment_with(vars), &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  err_fd_ = fds[0];
  // Started last, when the descriptor it reads is set, and only if there is an editor to write to
  // it.
  if (pid_ > 0) reader_ = std::thread([this] { read_log(); });
}

void EditorProcess::read_log() {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(err_fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // Taken after the read, so the lock is never held while the thread waits for output.
    std::lock_guard lock(mutex_);
    if (n <= 0) {
      log_ended_ = true;
      changed_.notify_all();
      return;
    }
    log_.append(chunk, static_cast<std::size_t>(n));
    changed_.notify_all();
  }
}

std::expected<void, std::string> EditorProcess::wait_until_listening() {
  if (pid_ <= 0) return std::unexpected(std::string("the editor could not be started"));
  // The newline makes the port match in full: 5123 is not found in a line about 51234.
  const std::string listening = "control server listening on 127.0.0.1:" + std::to_string(port_) + "\n";
  const std::string failed = "control server failed to bind";
  {
    std::unique_lock lock(mutex_);
    auto deadline = editor_deadline(pid_);
    const auto said = [&] {
      return log_ended_ || log_.find(listening) != std::string::npos || log_.find(failed) != std::string::npos;
    };
    while (!changed_.wait_for(lock, std::chrono::seconds(5), said) && !deadline.due()) {
    }
    // A failed bind, an ended log and a passed deadline all land here, with the log as the
    // explanation.
    if (!said() || log_.find(listening) == std::string::npos) {
      return std::unexpected("the editor's control server did not start: " + log_);
    }
  }
  // Has to name the same runtime folder that the constructor gives the editor, since the token's
  // path is worked out from it and the port.
  const auto env = platform::testing::env_of({{"XDG_RUNTIME_DIR", (home_ / "run").string()}});
  auto path = platform::control_token_path(port_, env);
  if (!path) return std::unexpected(std::string("no token path"));
  auto token = platform::read_control_token(*path);
  if (!token) return std::unexpected(token.error());
  auto client = platform::ControlClient::connect_with_token(control_address(), std::move(*token), kReplyTimeout,
                                                           kEditorTimeout);
  if (!client) return std::unexpected(client.error());
  client_.emplace(std::move(*client));
  // The token goes with the first request. It is sent now, whatever the
  // test does first: the editor drops a connection whose token line does
  // not come within a few seconds of connecting.
  auto first = call("window.list");
  if (!first) return std::unexpected("the editor did not answer its first request: " + first.error());
  return {};
}

json::Value member(const json::Value& v, std::string_view name) {
  const json::Value* m = v.find(name);
  return m ? *m : json::Value();
}

std::vector<fs::path> instance_recovery_folders(const fs::path& recovery, pid_t pid) {
  std::vector<fs::path> found;
  // The dash keeps process 12 from claiming a folder of process 123. A recovery folder that cannot
  // be read gives an empty list.
  const std::string prefix = std::to_string(pid) + "-";
  std::error_code ec;
  for (fs::directory_iterator d(recovery, ec); !ec && d != fs::directory_iterator(); d.increment(ec))
    if (d->path().filename().string().starts_with(prefix)) found.push_back(d->path());
  return found;
}

// 0 stands for a window without files as well as for a window that is not listed.
std::size_t open_file_count(EditorProcess& editor, std::uint64_t window) {
  const json::Value windows = editor.result("window.list");
  if (!windows.is_array()) return 0;
  for (const json::Value& entry : windows.as_array()) {
    const json::Value id = member(entry, "id");
    if (id.kind() != json::Kind::U64 || id.as_u64() != window) continue;
    const json::Value files = member(entry, "files");
    return files.is_array() ? files.as_array().size() : 0;
  }
  return 0;
}

// The view is given by its centre, so half its size in page units is taken off to get the page
// position of the canvas's top-left corner. At zoom 2 with cx 300 and vw 800 the left edge is at
// 300 - 200 = 100, and page x 150 lies (150 - 100) * 2 = 100 pixels right of the canvas's edge. A
// number missing from the view makes the result NaN.
std::array<float, 2> page_on_screen(EditorProcess& editor, double x, double y) {
  auto number = [](const json::Value& v) { return v.number_as_f64().value_or(NAN); };
  const json::Value view = editor.result("engine.execute", R"({"command":"view.get"})");
  const json::Value rect = member(member(editor.result("ui.inspect"), "canvas"), "rect");
  const double zoom = number(member(view, "zoom"));
  const double ox = number(member(view, "cx")) - number(member(view, "vw")) / (2 * zoom);
  const double oy = number(member(view, "cy")) - number(member(view, "vh")) / (2 * zoom);
  return {static_cast<float>((x - ox) * zoom + number(rect.as_array()[0])),
          static_cast<float>((y - oy) * zoom + number(rect.as_array()[1]))};
}

Image window_picture(EditorProcess& editor, const fs::path& path) {
  editor.result("ui.screenshot", R"({"path":")" + path.string() + R"("})");
  auto picture = ui::testing::read_png(path);
  EXPECT_TRUE(picture) << path;
  return picture ? *picture : Image{};
}

// Counts nearly white pixels in a square of 2 * reach + 1 a side: reach 2 looks at up to 25. The
// position is cut to whole pixels, and pixels outside the picture are skipped.
int white_near(const Image& picture, std::array<float, 2> at, int reach) {
  int count = 0;
  for (int y = static_cast<int>(at[1]) - reach; y <= static_cast<int>(at[1]) + reach; ++y) {
    for (int x = static_cast<int>(at[0]) - reach; x <= static_cast<int>(at[0]) + reach; ++x) {
      if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
      const std::uint8_t* p = &picture.rgb[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 3];
      if (p[0] >= 252 && p[1] >= 252 && p[2] >= 252) ++count;
    }
  }
  return count;
}

// Reads the layer from a file the editor has just saved, so the test sees what is stored. Each
// call writes to the same name in the folder. The node is returned as a copy because the opened
// document ends with the function.
std::optional<doc::Node> saved_layer(EditorProcess& editor, const fs::path& folder, std::uint64_t id) {
  const fs::path file = folder / "readback.sketvane";
  const json::Value params(json::Object{{"command", json::Value("file.save")},
                                        {"params", json::Value(json::Object{{"path", json::Value(file.string())}})}});
  (void)editor.result("engine.execute", json::to_string(params));
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto opened = format::read_document_file(bytes);
  if (!opened) return std::nullopt;
  const doc::Node* node = opened->document.node(id);
  if (node == nullptr) return std::nullopt;
  return *node;
}

json::Value saved_guides(EditorProcess& editor, const fs::path& folder, std::uint64_t id) {
  const std::optional<doc::Node> layer = saved_layer(editor, folder, id);
  if (!layer) return {};
  const auto* page = layer->as<doc::NodeKind::Page>();
  json::Array out;
  // Pages hold their guides in their own data, other layers in the rarely used part. A guide that
  // cannot be converted becomes null, so the order and count stay; a missing layer gives null
  // instead of a list.
  for (const doc::Guide& guide : page ? page->guides : layer->rare().guides) {
    auto v = json::to_value(guide);
    out.push_back(v ? std::move(*v) : json::Value());
  }
  return json::Value(std::move(out));
}

void expect_window_scene(EditorProcess& editor, const fs::path& scratch, const std::string& name, int rows,
                         std::size_t files, std::uint64_t window) {
  const fs::path reference = fs::path(SKETVANE_TEST_DATA_DIR) / "ui" / (name + ".png");
  const bool update = std::getenv("SKETVANE_UPDATE_UI_REFERENCES") != nullptr;
  std::optional<Image> expected = update ? std::nullopt : ui::testing::read_png(reference);
  ASSERT_TRUE(update || expected) << "no reference " << reference;
  // Shared by both loops, so polls spent waiting for the files leave fewer screenshots.
  int frames = 0;
  while (open_file_count(editor, window) != files) {
    ASSERT_LT(++frames, kSceneFrames) << name << ": not " << files << " files";
  }
  const fs::path shot = scratch / (name + ".png");
  const std::string params =
      R"({"window":)" + std::to_string(window) + R"(,"path":")" + shot.string() + R"("})";
  std::optional<Image> last, previous;
  double share = 1.0;
  int unchanged = 0;
  for (; frames < kSceneFrames; ++frames) {
    if (editor.result("ui.screenshot", params).is_null()) break;
    previous = std::move(last);
    last = ui::testing::read_png(shot);
    ASSERT_TRUE(last) << shot;
    const bool same = previous && top_rows(*last, rows).rgb == top_rows(*previous, rows).rgb;
    // Counts equal pairs in a row: pictures A, B, B, B give 0, 0, 1, 2. Only the compared rows
    // matter, so a change below them does not reset it.
    unchanged = same ? unchanged + 1 : 0;
    // Updating needs two equal pictures in a row, so that a window still being drawn does not
    // become the reference. The whole picture is stored, not just the compared rows.
    if (update && same) {
      ASSERT_TRUE(ui::testing::write_png(reference, *last));
      return;
    }
    if (!expected) continue;
    share = ui::testing::differing_share(top_rows(*last, rows), top_rows(*expected, rows), kChannelTolerance);
    // A match ends the wait at once, settled or not. A picture that differs but has stopped
    // changing ends it below, without using up the remaining frames.
    if (share <= kDifferingShare) return;
    if (unchanged >= kSettledFrames) break;
  }
  // The last screen beside the test, for a look at what went wrong.
  const fs::path actual = fs::current_path() / (name + "-actual.png");
  if (last) ui::testing::write_png(actual, *last);
  FAIL() << name << ": " << share * 100 << " % of pixels differ from " << reference
         << (unchanged >= kSettledFrames ? " in a settled picture" : " after every frame")
         << " (actual picture: " << actual << ")";
}

void EditorTest::SetUp() {
  // A fatal failure in SetUp keeps the test body from running, so tests can use editor_ without
  // checking it.
  ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
  auto started = EditorProcess::start(xvfb_.display(), scratch_.path, {});
  ASSERT_TRUE(started) << started.error();
  editor_ = std::move(*started);
}

}  // namespace sketvane::app::testing
