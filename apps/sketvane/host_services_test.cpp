#include "sketvane/host_services.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <spdlog/sinks/ostream_sink.h>
#include <memory>
#include <atomic>
#include <chrono>
#include <thread>

#include "base/log.hpp"
#include "engine/core/engine.hpp"
#include "platform/control_token.hpp"
#include "platform/platform_test_support.hpp"
#include "platform/protect.hpp"
#include "sketvane/prefs.hpp"
#include "sketvane/startup.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;

using platform::testing::env_of;

using TempDir = platform::testing::ScratchDir;

// Waits until `done` holds, for a minute at most: a busy machine may be
// slow to start a program.
template <class F>
bool eventually(F done) {
  // 12,000 rounds of 5 ms make the minute. `done` is asked again after the loop, so a condition
  // that comes true during the last sleep still counts; it must therefore bear being called
  // repeatedly.
  for (int i = 0; i < 12000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

TEST(HostServices, GamepadMask) {
  struct Case {
    std::vector<GamepadReading> pads;
    GamepadButtons want;
  };
  // A trigger at exactly 0.5 does not count and 0.51 does, which gives bit 7 alone. In the 0xFFFF
  // row bits 6 and 7 are dropped, because only the trigger values may set them: 0xFFFF without
  // 0x00C0 is 0xFF3F. The last row joins two controllers, Right from one and LT from the other.
  const Case cases[] = {
      {{}, 0},
      {{{.buttons = 1}, {.buttons = 2}}, 3},
      {{{.left_trigger = 0.5, .right_trigger = 0.51}}, 1u << 7},
      {{{.buttons = 0xFFFF, .left_trigger = 0.0}}, 0xFF3F},
      {{{.buttons = 1u << 15}, {.left_trigger = 1.0}}, (1u << 15) | (1u << 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(combine_gamepads(c.pads), c.want);
}

TEST(HostServices, ClipboardImageChecks) {
  struct Case {
    std::uint64_t w, h, bytes;
    bool ok;
  };
  // The byte count must match exactly: 2 x 3 x 4 is 24, so 23 is refused. A zero side is refused
  // even though its zero bytes match the product. 10001 x 10000 is 100,010,000 pixels, just over
  // the limit, and 1 << 32 does not fit the 32-bit side of a `ClipboardImage`. The oversized rows
  // carry no bytes, which spares the test buffers of hundreds of megabytes.
  const Case cases[] = {
      {1, 1, 4, true},
      {2, 3, 24, true},
      {2, 3, 23, false},
      {0, 3, 0, false},
      {1ull << 32, 1, 0, false},
      {10001, 10000, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checked_clipboard_image(c.w, c.h, std::vector<std::uint8_t>(c.bytes)).has_value(), c.ok)
        << c.w << "x" << c.h;
  }
  // 10,000 x 10,000 is the largest accepted; only its size is checked here.
  EXPECT_EQ(10000ull * 10000ull, kMaxClipboardPixels);
}

TEST(HostServices, OpenableUrls) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/a?b", true}, {"HTTP://x", true},          {"mailto:a@b", true},
      {"file:///etc/passwd", false},     {"-e", false},               {"javascript:alert(1)", false},
      {"https://x/\nrm", false},         {"", false},                 {"sketvane://open", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(is_openable_url(url), ok) << url;
}

TEST(HostServices, StartedProgramsGetEachArgumentWhole) {
  TempDir dir;
  const fs::path out = dir.path / "args";
  // A path with spaces and quotes stays one argument: no shell reads it.
  const std::string path = "/home/u/My \"Files\"/a b.sketvane";
  // With `sh -c`, the first argument after the script becomes `$0` and the rest become `$@`. So
  // `out` names the file to write, and `printf` repeats its format for each remaining argument,
  // closing each with "|". An argument split at a space would show up as an extra "|".
  ASSERT_TRUE(spawn_and_reap("/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", out.string(), path, "--x"}));
  std::string got;
  // The call returns without waiting for the shell, and the shell creates the file before `printf`
  // fills it. The loop therefore waits for content, not for the file to exist, for about ten
  // seconds at most.
  for (int i = 0; i < 2000 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(out);
    got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(got, path + "|--x|");
  // A program that can't be started is reported to the caller in the returned value, not only to
  // the waiting thread.
  EXPECT_FALSE(spawn_and_reap((dir.path / "no-such-program").string(), {}));
}

TEST(HostServices, FileAddressesEncodeAllButPlainBytes) {
  // Encoding goes byte by byte, so the two UTF-8 bytes of one letter become "%C3%BC". The comma
  // has to become "%2C" because dbus-send splits an `array:string:` argument at commas, and one
  // file would otherwise arrive as two.
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/Board.sketvane", "file:///home/u/Board.sketvane"},
      {"/home/u/My Files/a,b.sketvane", "file:///home/u/My%20Files/a%2Cb.sketvane"},
      {"/t/\"q\"'s/\xC3\xBC~_-", "file:///t/%22q%22%27s/%C3%BC~_-"},
  };
  for (const auto& [path, uri] : cases) EXPECT_EQ(file_uri(path), uri) << path;
}

// Show in folder asks the file manager on the session bus to select the
// file, and opens the folder when no file manager answers there. The
// caller never waits: a thread waits for the answer.
TEST(HostServices, ShowInFolderAsksTheFileManagerThenOpensTheFolder) {
  TempDir dir;
  const fs::path bus_args = dir.path / "bus-args", opened = dir.path / "opened";
  // Writes an executable shell script and gives its path. The stream is a temporary, so the file
  // is flushed and closed before anything runs it; a file still open for writing can't be executed
  // on Linux.
  const auto script = [&](const std::string& name, const std::string& body) {
    const fs::path p = dir.path / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  };
  // Both fake callers record their arguments first and differ only in their exit status, which is
  // what decides whether the folder is opened: 0 means a file manager answered, 1 means none did.
  const std::string answers = script("bus-answers", "printf '%s|' \"$@\" > '" + bus_args.string() + "'; exit 0");
  const std::string refuses = script("bus-refuses", "printf '%s|' \"$@\" > '" + bus_args.string() + "'; exit 1");
  const std::string opener = script("opener", "printf '%s|' \"$@\" > '" + opened.string() + "'");
  const std::string none = (dir.path / "no-such-program").string();
  const auto read = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // Neither this file nor its folder is created: the reveal only builds arguments from the path.
  // The comma and the space in the folder's name test the encoding on the way to the bus.
  const fs::path file = dir.path / "My, Files" / "a b.sketvane";
  // The arguments as the scripts record them, each followed by "|". `--print-reply` makes
  // dbus-send wait for the answer, without which its exit status could not tell that no file
  // manager took the call; the reply timeout is in milliseconds, so ten seconds.
  const std::string call = "--session|--print-reply|--reply-timeout=10000|--dest=org.freedesktop.FileManager1|"
                           "/org/freedesktop/FileManager1|org.freedesktop.FileManager1.ShowItems|array:string:" +
                           file_uri(file) + "|string:|";
  struct Case {
    const char* what;
    std::string bus_call;
    bool bus_ran, folder_opened;
  };
  const Case cases[] = {
      {"a file manager answers", answers, true, false},
      {"the bus has none", refuses, true, true},
      {"no bus caller", none, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A record left by the previous case would be taken for this one's. The third case, for
    // example, expects no bus arguments just after the second wrote some; `read` gives an empty
    // text for a missing file.
    fs::remove(bus_args);
    fs::remove(opened);
    // The flag is shared with the callback and not captured by reference, because the waiting
    // thread may still set it after a failed assertion has left this scope.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(reveal_in_file_manager(file, {.bus_call = c.bus_call, .opener = opener, .ended = [ended] {
                                                ended->store(true);
                                              }}));
    // The files are read only after `ended`, when the last program waited for has finished. Before
    // that, an empty "opened" file would not prove that the folder stays closed.
    ASSERT_TRUE(eventually([&] { return ended->load(); })) << "the waiting thread ends with the programs";
    EXPECT_EQ(read(bus_args), c.bus_ran ? call : "");
    // The opener gets the plain path of the containing folder, while the bus call gets the encoded
    // address of the file itself.
    EXPECT_EQ(read(opened), c.folder_opened ? (dir.path / "My, Files").string() + "|" : "");
  }

  // A file manager that takes its time: the reveal has returned long before
  // it answers.
  const fs::path release = dir.path / "release";
  // The script polls for the release file for at least a minute (6,000 sleeps of 10 ms) and then
  // gives up, so it does not linger if the test stops early. It writes "answered" only when the
  // release file is there.
  const std::string slow = script("bus-slow", "i=0; while [ ! -e '" + release.string() +
                                                  "' ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done; "
                                                  "[ -e '" + release.string() + "' ] && printf answered > '" +
                                                  bus_args.string() + "'; exit 0");
  fs::remove(bus_args);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(reveal_in_file_manager(file, {.bus_call = slow, .opener = opener, .ended = [ended] {
                                              ended->store(true);
                                            }}));
  // This does not depend on timing: the release file is made only after this check, so the script
  // can't have answered yet.
  EXPECT_FALSE(ended->load()) << "the caller did not wait for the file manager";
  std::ofstream(release) << "go";
  ASSERT_TRUE(eventually([&] { return ended->load(); }));
  EXPECT_EQ(read(bus_args), "answered") << "the file manager answered after the reveal returned";

  // A missing bus caller alone is no error, as the third case above shows; the error comes back
  // only when the opener fails to start too. The text is the system's for a file that does not
  // exist.
  EXPECT_EQ(reveal_in_file_manager(file, {.bus_call = none, .opener = (dir.path / "none").string()}),
            std::unexpected(std::string("No such file or directory")))
      << "neither program can start: the caller hears why";
}

TEST(HostServices, LoadsAndSavesThePreferences) {
  TempDir dir;
  // Both APPDATA and XDG_CONFIG_HOME are given, and the data folder checked below comes from
  // APPDATA.
  auto env = env_of({{"APPDATA", (dir.path / "roaming").string()},
                     {"LOCALAPPDATA", (dir.path / "local").string()},
                     {"XDG_CONFIG_HOME", (dir.path / "cfg").string()},
                     {"LANGUAGE", "de_DE:en_US"}});
  AppServices first = AppServices::load(env, user_secret_codec(env));
  // `load` supplies the three dialogs itself, but the clipboard stays empty until `set_desktop`.
  // Only the presence of the dialogs is tested, since calling one could open a window.
  EXPECT_TRUE(first.desktop().open_file_dialog && first.desktop().save_file_dialog && first.desktop().pick_folder);
  EXPECT_FALSE(first.desktop().clipboard_text);
  EXPECT_EQ(first.data_folder(), dir.path / "roaming" / "tallowbay UI");
  // With no settings file yet the answer is none, not a set of defaults, so a caller can tell a
  // first start from saved preferences.
  EXPECT_FALSE(first.startup_prefs());
  // The colon-separated list keeps its order, "_" becomes "-" and the entries are joined by a
  // comma.
  EXPECT_EQ(first.system_languages(), "de-DE,en-US");

  engine::Prefs p;
  p.user_name = "Ana";
  engine::OnlineFile online;
  online.server = "wss://s";
  online.file = "f";
  online.owner = "secret-owner";
  online.edit = "wss://s/e";
  p.online_files.push_back(online);
  first.save_prefs(p);
  std::ifstream in(dir.path / "roaming" / "tallowbay UI" / "state.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The owner value must not stand in the file as plain text. The second load below compares the
  // whole of the preferences, which shows that the value was stored and can be read back.
  EXPECT_EQ(text.find("secret-owner"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir.path / "local" / "tallowbay UI" / "protection.key"));

  // A codec built anew from the same environment has to read what the first one wrote, so the key
  // must outlast the object that first used it.
  const AppServices second = AppServices::load(env, user_secret_codec(env));
  ASSERT_TRUE(second.startup_prefs());
  EXPECT_EQ(*second.startup_prefs(), p);

  // The exit hook's save finds the folder again from the environment.
  p.user_name = "Bo";
  save_prefs_to_data_folder(p, env, user_secret_codec(env));
  EXPECT_EQ(load_prefs_from(dir.path / "roaming" / "tallowbay UI", user_secret_codec(env))->user_name, "Bo");
  save_prefs_to_data_folder(p, env_of({}), user_secret_codec(env));  // no folder: nothing, no crash

  // Without a data folder nothing is written.
  AppServices none(std::nullopt, std::nullopt, std::nullopt, std::make_shared<std::atomic<bool>>(false), {});
  none.save_prefs(p);
  EXPECT_FALSE(none.system_reduce_motion());
}

// The start-up's reading of a settings file with a field of the wrong type:
// the other fields count, the field is named in the log, and the file is
// kept beside before any save writes over it. When it can't be kept, no
// save of the run writes over it.
TEST(HostServices, ASettingsFileNotReadWholeIsKeptBeforeItIsWrittenOver) {
  TempDir dir;
  const auto env = env_of({{"APPDATA", (dir.path / "roaming").string()}, {"LANG", "C"}});
  const fs::path folder = dir.path / "roaming" / "tallowbay UI";
  fs::create_directories(folder);
  // Two fields have the wrong type, a text and an array where numbers belong, around one good
  // field. This shows that a bad field does not stop the reading of those after it.
  const std::string old_text = R"({"prefs":{"nudge_small":"3","user_name":"Ann","nudge_big":[]}})";
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::ofstream(folder / "state.json") << old_text;
  std::ostringstream log;
  base::detail::init_logging_with_sink("sketvane::services=warn",
                                       std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  const AppServices services = AppServices::load(env, SecretCodec{});
  ASSERT_TRUE(services.startup_prefs());
  EXPECT_EQ(services.startup_prefs()->user_name, "Ann");
  // The text "3" is not converted to a number; the field falls back to its default, 1.0.
  EXPECT_EQ(services.startup_prefs()->nudge_small, 1.0);
  for (std::string_view field : {"`nudge_small`", "`nudge_big`"})
    EXPECT_NE(log.str().find(field), std::string::npos) << log.str();
  // The notice lists nudge_big before nudge_small, although the file has them the other way round.
  EXPECT_EQ(services.prefs_notice(),
            "Some settings could not be read and are back to their defaults (nudge_big, nudge_small); the old file "
            "is kept as " +
                (folder / "state.json.bad").string());
  EXPECT_EQ(slurp(folder / "state.json.bad"), old_text);
  // Once the old text is safe in "state.json.bad", saving may replace "state.json"; the copy must
  // stay as it was.
  services.save_prefs(*services.startup_prefs());
  EXPECT_NE(slurp(folder / "state.json").find(R"("user_name":"Ann")"), std::string::npos);
  EXPECT_EQ(slurp(folder / "state.json.bad"), old_text);

  // Nowhere to keep it (a folder with something in it holds the name).
  fs::remove(folder / "state.json.bad");
  fs::create_directories(folder / "state.json.bad" / "x");
  std::ofstream(folder / "state.json", std::ios::trunc) << "not json";
  const AppServices stuck = AppServices::load(env, SecretCodec{});
  // A file that is not JSON gives no preferences at all, unlike the one above, where only single
  // fields were lost.
  EXPECT_FALSE(stuck.startup_prefs());
  ASSERT_TRUE(stuck.prefs_notice());
  EXPECT_NE(stuck.prefs_notice()->find("could not be kept aside"), std::string::npos) << *stuck.prefs_notice();
  // The ordinary save and the exit hook's save reach the same file, the second by working out the
  // folder again from `env`. Both have to respect that the file could not be kept aside, or the
  // user's only copy would be overwritten on exit.
  stuck.save_prefs(engine::Prefs::defaults());
  stuck.save_prefs_at_exit(engine::Prefs::defaults(), env);
  EXPECT_EQ(slurp(folder / "state.json"), "not json");
}

// Languages that can't be read leave the field empty and say why in the
// log, at info level; the object is built all the same.
TEST(HostServices, LanguagesThatCantBeReadAreNoneAndLogged) {
  TempDir dir;
  std::ostringstream log;
  // The line about the languages is logged at info level, so the filter must let info through; it
  // has to be set before `load`, which does the logging.
  base::detail::init_logging_with_sink("sketvane::services=info",
                                       std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  // A configuration folder without settings, so that the animation thread
  // has nothing to say while the log is read.
  const AppServices services = AppServices::load(
      env_of({{"XDG_CONFIG_HOME", (dir.path / "cfg").string()}, {"LANG", "C"}}), SecretCodec{});
  EXPECT_EQ(services.system_languages(), std::nullopt);
  EXPECT_NE(log.str().find("language: can't read the system languages: none of LANGUAGE, LC_ALL, LC_MESSAGES and "
                           "LANG names a language"),
            std::string::npos)
      << log.str();
  // The sink writes to the local `log` by reference, so the logger is set up afresh before that
  // stream is destroyed.
  base::init_logging("warn", "never");
}

TEST(HostServices, DesktopOperationsAnswerNoneUntilTheWindowLayerGivesThem) {
  // Built directly, the object has no operations, not even the dialogs that `load` supplies.
  // Calling an empty `std::function` throws, so the methods must test for one before they call it.
  AppServices services(std::nullopt, std::nullopt, std::nullopt, std::make_shared<std::atomic<bool>>(false), {});
  const std::vector<std::string> exts = {"sketvane", "fig"};
  EXPECT_EQ(services.open_file_dialog("Open", exts), std::nullopt);
  EXPECT_EQ(services.save_file_dialog("Save", "a.sketvane", exts), std::nullopt);
  EXPECT_EQ(services.pick_folder("Pick"), std::nullopt);
  services.set_clipboard_text("x");
  EXPECT_EQ(services.clipboard_text(), std::nullopt);
  EXPECT_EQ(services.clipboard_image(), std::nullopt);
  EXPECT_EQ(services.gamepad_buttons(), 0);

  std::string clip;
  std::vector<std::uint32_t> put_images;
  // 2 x 1 pixels at 4 bytes each make the 8 bytes. The lambda below captures `raw` by reference,
  // so shortening it later changes what the clipboard hands out.
  DesktopAccess::RawImage raw{.width = 2, .height = 1, .pixels = std::vector<std::uint8_t>(8, 7)};
  DesktopAccess desktop;
  desktop.open_file_dialog = [](std::string_view title, std::span<const std::string> e) -> std::optional<std::string> {
    // Using the second extension shows that the list reaches the dialog whole and in order.
    return std::string(title) + ":" + e[1];
  };
  desktop.set_clipboard_text = [&](std::string_view t) { clip = t; };
  desktop.clipboard_text = [&] { return std::optional<std::string>(clip); };
  desktop.set_clipboard_image = [&](const ClipboardImage& i) { put_images.push_back(i.width); };
  desktop.clipboard_image = [&] { return std::optional(raw); };
  desktop.gamepads = [] { return std::vector<GamepadReading>{{.buttons = 1}, {.buttons = 2, .right_trigger = 0.9}}; };
  services.set_desktop(std::move(desktop));
  EXPECT_EQ(services.open_file_dialog("Open", exts), "Open:fig");
  // `set_desktop` replaces the operations as a set, so one left empty there answers none.
  EXPECT_EQ(services.save_file_dialog("Save", "a", exts), std::nullopt);  // not given
  services.set_clipboard_text("hello");
  EXPECT_EQ(services.clipboard_text(), "hello");
  auto image = services.clipboard_image();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels.size(), 8u);
  raw.pixels.pop_back();  // a byte short: refused
  EXPECT_EQ(services.clipboard_image(), std::nullopt);
  // One pixel needs 4 bytes, so the first image is put on the clipboard and the 3-byte one is
  // dropped without an error; a single width is recorded.
  services.set_clipboard_image(1, 1, std::vector<std::uint8_t>(4));
  services.set_clipboard_image(1, 1, std::vector<std::uint8_t>(3));
  EXPECT_EQ(put_images, std::vector<std::uint32_t>{1});
  // Bits 0 and 1 come from different controllers and make 3; the right trigger at 0.9 adds bit 7,
  // for 131 in all.
  EXPECT_EQ(services.gamepad_buttons(), 3 | (1u << 7));
}

TEST(HostServices, RecoveryGoesToTheWriterOnceTheStartUpSetsIt) {
  auto slot = std::make_shared<RecoverySlot>();
  AppServices services(std::nullopt, std::nullopt, std::nullopt, std::make_shared<std::atomic<bool>>(false), {}, slot);
  engine::Engine engine;
  services.write_recovery(engine);  // no writer yet: nothing happens
  int calls = 0;
  // The writer is set after the services were built and still takes effect, because both sides
  // share the one slot. It gets the caller's engine itself, not a copy, as the compared addresses
  // show.
  slot->write = [&](engine::Engine& e) {
    EXPECT_EQ(&e, &engine);
    ++calls;
  };
  services.write_recovery(engine);
  EXPECT_EQ(calls, 1);
}

std::string read_all(std::FILE* f) {
  // Rewinding is also what allows reading after writing on the same stream: C requires a
  // repositioning or a flush between the two.
  std::rewind(f);
  std::string out;
  char buf[256];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  return out;
}

TEST(Startup, ControlListenerSaysWhetherItListens) {
  TempDir dir;
  auto env = env_of({{"XDG_RUNTIME_DIR", dir.path.string()}});
  auto queue = std::make_shared<ControlQueue>();
  auto slot = std::make_shared<UiContextSlot>();

  // A port that another listener holds.
  auto holder = ControlServer::start("127.0.0.1", 0, queue, slot, ControlSettings{.token = "t"});
  ASSERT_TRUE(holder);
  // The holder asked for port 0, which lets the system pick a free one, so the number actually
  // bound has to be asked for.
  const std::uint16_t busy = (*holder)->port();
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(start_control_listener(busy, queue, slot, env, err), nullptr);
  // Only the start of the message is compared, since the reason after the colon may differ from
  // system to system.
  EXPECT_TRUE(read_all(err).starts_with("tallowbay UI control server failed to bind port " + std::to_string(busy) + ": "));
  std::fclose(err);

  // Freed, the same port serves, and its token file is there.
  holder->reset();
  // A new temporary file keeps the earlier failure message out of the exact comparison below.
  err = std::tmpfile();
  auto server = start_control_listener(busy, queue, slot, env, err);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(read_all(err), "tallowbay UI control server listening on 127.0.0.1:" + std::to_string(busy) + "\n");
  std::fclose(err);
  // The port is part of the token file's name, so servers on different ports can share a runtime
  // folder.
  const fs::path token_file = dir.path / ("sketvane-control-" + std::to_string(busy) + ".token");
  auto token = platform::read_control_token(token_file);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 64u);
  // A stopped server leaves no token behind.
  server.reset();
  EXPECT_FALSE(fs::exists(token_file));
}

}  // namespace
}  // namespace sketvane::app
