#include "ui/window_shell.hpp"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "ui/dialogs/window_shadows.hpp"
#include "ui/font_discovery.hpp"
#include "ui/menus/clipboard.hpp"
#include "ui/shortcuts/toolkit_input.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/windows/input_pacing.hpp"
#include "ui/windows/system_window_id.hpp"
#include "ui/windows/window_logic.hpp"

namespace sketvane::ui {

namespace {

constexpr float kBarHeight = 40.0f;
constexpr int kMinWidth = 800;
constexpr int kMinHeight = 500;
// A frame whose picture differs from the one before is followed by another,
// so that what it changed (a command, a menu choice, a panel laid out anew)
// shows without waiting for input; at most this many in a row.
constexpr int kSettleFrames = 6;

// What the hit-test callback needs from the last frame, read on whatever
// thread the window system calls it on.
struct HitState {
  std::atomic<bool> bar_free{false};
  // The pointer place the last frame was laid out with: only there does
  // the frame know what lies under the pointer.
  std::atomic<int> drawn_x{std::numeric_limits<int>::min()};
  std::atomic<int> drawn_y{std::numeric_limits<int>::min()};
};

SDL_HitTestResult hit_test(SDL_Window* window, const SDL_Point* p, void* data) {
  auto* state = static_cast<HitState*>(data);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  bool maximized = (SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) != 0;
  auto zone = resize_zone_at({0, 0, static_cast<float>(w), static_cast<float>(h)}, static_cast<float>(p->x),
                             static_cast<float>(p->y), maximized);
  if (zone) {
    switch (*zone) {
      case ResizeDirection::North: return SDL_HITTEST_RESIZE_TOP;
      case ResizeDirection::South: return SDL_HITTEST_RESIZE_BOTTOM;
      case ResizeDirection::West: return SDL_HITTEST_RESIZE_LEFT;
      case ResizeDirection::East: return SDL_HITTEST_RESIZE_RIGHT;
      case ResizeDirection::NorthWest: return SDL_HITTEST_RESIZE_TOPLEFT;
      case ResizeDirection::NorthEast: return SDL_HITTEST_RESIZE_TOPRIGHT;
      case ResizeDirection::SouthWest: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
      case ResizeDirection::SouthEast: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    }
  }
  // A press in the bar moves the window only where the last frame saw the
  // pointer on no widget; elsewhere (the pointer came straight to a tab,
  // say) the press goes to the editor.
  if (p->y < static_cast<int>(kBarHeight) && state->bar_free.load() && p->x == state->drawn_x.load() &&
      p->y == state->drawn_y.load()) {
    return SDL_HITTEST_DRAGGABLE;
  }
  return SDL_HITTEST_NORMAL;
}

void ignore_recovery_log(void*, const char*, ...) {}

struct Sdl {
  bool ok = false;
  Sdl() { ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0; }
  ~Sdl() {
    if (ok) SDL_Quit();
  }
};

// A driver that draws into memory, started because no display answered:
// the user's window would never show.
bool on_stand_in_driver() {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked && *asked) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return true;
  const std::string_view name(driver);
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

using Clock = std::chrono::steady_clock;

// One operating-system window with its graphics and toolkit contexts.
// The toolkit's fields paste through here: the clipboard's text mended as
// the editor's own paste mends it, so that a field never holds bytes that
// are not UTF-8. `user_data` is the window's kept text.
const char* toolkit_clipboard_text(void* user_data) {
  auto* kept = static_cast<std::string*>(user_data);
  char* raw = SDL_GetClipboardText();
  *kept = raw ? clipboard_text_of(raw) : std::string();
  SDL_free(raw);
  return kept->c_str();
}

struct ShellWindow {
  std::uint64_t id = 0;  // 0 the main window
  SDL_Window* sdl = nullptr;
  SDL_GLContext gl = nullptr;
  ImGuiContext* context = nullptr;
  // This window's texture of the shared font atlas, and the generation of
  // the atlas it was made from.
  ImTextureID font_texture = nullptr;
  std::uint64_t font_generation = 0;
  HitState hit;
  double repaint_due = 0.0;  // draw the first frame at once
  int frames_owed = 0;
  // Frames still allowed for the picture to settle after the last cause.
  int settle_left = kSettleFrames;
  std::size_t picture_hash = 0;
  PointerTrack pointer;
  bool close_requested = false;
  std::string title;
  // The clipboard's text as this window's toolkit last read it.
  std::string clipboard_text;

  // Makes this window's contexts the current ones.
  void enter() const {
    SDL_GL_MakeCurrent(sdl, gl);
    ImGui::SetCurrentContext(context);
  }
  void owe_input_frames() {
    frames_owed = std::max(frames_owed, 2);
    settle_left = kSettleFrames;
  }
  Rect inner() const {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h)};
  }
};

// After the toolkit's window layer set up its own clipboard reading.
void take_toolkit_clipboard(ShellWindow& w) {
  w.context->IO.GetClipboardTextFn = toolkit_clipboard_text;
  w.context->IO.ClipboardUserData = &w.clipboard_text;
}

// The windows of one loop, as the editor's `WindowSystem`.
class SdlWindows final : public WindowSystem {
 public:
  explicit SdlWindows(std::function<double()> seconds) : seconds_(std::move(seconds)) {}

  std::vector<std::unique_ptr<ShellWindow>> windows;  // [0] the main window
  std::uint64_t font_generation = 1;
  // The icon every window shows; null when the program has none.
  std::shared_ptr<SDL_Surface> icon;

  ShellWindow* find(std::uint64_t id) const {
    for (const auto& w : windows) {
      if (w->id == id) return w.get();
    }
    return nullptr;
  }
  ShellWindow* find_sdl(std::uint32_t sdl_id) const {
    for (const auto& w : windows) {
      if (SDL_GetWindowID(w->sdl) == sdl_id) return w.get();
    }
    return nullptr;
  }

  bool one_window() const override { return false; }
  bool screen_reader_active() const override { return false; }

  void show_windows(std::vector<WindowShow> shows, std::vector<RetiredWindowState> retired) override {
    wanted_ = std::move(shows);
    wanted_set_ = true;
    for (auto& r : retired) retired_.push_back(std::move(r));
  }
  void focus(std::uint64_t id) override {
    if (ShellWindow* w = find(id)) SDL_RaiseWindow(w->sdl);
  }
  bool has_keyboard_focus(std::uint64_t id) const override {
    ShellWindow* w = find(id);
    return w && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }
  bool fullscreen(std::uint64_t id) const override {
    ShellWindow* w = find(id);
    return w && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
  }
  void set_fullscreen(std::uint64_t id, bool on) override {
    if (ShellWindow* w = find(id)) SDL_SetWindowFullscreen(w->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  void move(std::uint64_t id, std::array<float, 2> position) override {
    if (ShellWindow* w = find(id)) {
      SDL_SetWindowPosition(w->sdl, static_cast<int>(std::lround(position[0])), static_cast<int>(std::lround(position[1])));
    }
  }
  void resize(std::uint64_t id, std::array<float, 2> size) override {
    if (ShellWindow* w = find(id)) {
      SDL_SetWindowSize(w->sdl, static_cast<int>(std::lround(size[0])), static_cast<int>(std::lround(size[1])));
    }
  }
  void repaint(std::uint64_t id) override {
    if (ShellWindow* w = find(id)) w->repaint_due = std::min(w->repaint_due, seconds_());
  }
  std::optional<Rect> outer_rect(std::uint64_t id) const override {
    ShellWindow* w = find(id);
    if (!w) return std::nullopt;
    Rect r = w->inner();
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w->sdl, &top, &left, &bottom, &right) == 0) {
      r.min_x -= static_cast<float>(left);
      r.min_y -= static_cast<float>(top);
      r.max_x += static_cast<float>(right);
      r.max_y += static_cast<float>(bottom);
    }
    return r;
  }
  std::optional<Rect> inner_rect(std::uint64_t id) const override {
    ShellWindow* w = find(id);
    if (!w) return std::nullopt;
    return w->inner();
  }
  std::optional<std::uint64_t> native_window(std::uint64_t id) const override {
    ShellWindow* w = find(id);
    return w ? system_window_id(w->sdl) : std::nullopt;
  }

  // Opens the windows asked for since the last call, updates their titles
  // and closes the others; runs between frames with the main window's
  // contexts current, and leaves them current.
  void apply_shows() {
    if (wanted_set_) {
      wanted_set_ = false;
      for (const WindowShow& show : wanted_) {
        ShellWindow* w = find(show.id);
        if (!w) w = open(show);
        if (w && w->title != show.title) {
          SDL_SetWindowTitle(w->sdl, show.title.c_str());
          w->title = show.title;
        }
      }
      for (std::size_t i = 1; i < windows.size();) {
        const std::uint64_t id = windows[i]->id;
        const bool listed = std::any_of(wanted_.begin(), wanted_.end(), [&](const WindowShow& s) { return s.id == id; });
        if (listed) {
          ++i;
          continue;
        }
        release_retired(id);
        close(*windows[i]);
        windows.erase(windows.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    // States of windows that never had a window of their own hold nothing
    // of a graphics context.
    retired_.clear();
    windows[0]->enter();
  }

  void close_all_extra() {
    wanted_.clear();
    wanted_set_ = true;
    apply_shows();
  }

 private:
  ShellWindow* open(const WindowShow& show) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (show.title_bar_mode == 1) flags |= SDL_WINDOW_BORDERLESS;
    const int x = show.position ? static_cast<int>(std::lround((*show.position)[0])) : SDL_WINDOWPOS_UNDEFINED;
    const int y = show.position ? static_cast<int>(std::lround((*show.position)[1])) : SDL_WINDOWPOS_UNDEFINED;
    SDL_Window* sdl = SDL_CreateWindow(show.title.c_str(), x, y, static_cast<int>(std::lround(show.size[0])),
                                       static_cast<int>(std::lround(show.size[1])), flags);
    if (!sdl) return nullptr;
    SDL_SetWindowMinimumSize(sdl, kMinWidth, kMinHeight);
    if (icon) SDL_SetWindowIcon(sdl, icon.get());
    SDL_GLContext gl = SDL_GL_CreateContext(sdl);
    if (!gl) {
      SDL_DestroyWindow(sdl);
      return nullptr;
    }
    SDL_GL_MakeCurrent(sdl, gl);
    SDL_GL_SetSwapInterval(0);
    auto w = std::make_unique<ShellWindow>();
    w->id = show.id;
    w->sdl = sdl;
    w->gl = gl;
    w->title = show.title;
    w->context = ImGui::CreateContext(windows[0]->context->IO.Fonts);
    take_window_text_events(w->context);
    ImGui::SetCurrentContext(w->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(sdl, gl);
    ImGui_ImplOpenGL3_Init("#version 330");
    take_toolkit_clipboard(*w);
    if (show.title_bar_mode == 1) SDL_SetWindowHitTest(sdl, hit_test, &w->hit);
    windows.push_back(std::move(w));
    return windows.back().get();
  }

  // Drops the retired state of the window with its graphics context current.
  void release_retired(std::uint64_t id) {
    ShellWindow* w = find(id);
    if (w) w->enter();
    std::erase_if(retired_, [&](const RetiredWindowState& r) { return r.id == id; });
  }

  void close(ShellWindow& w) {
    w.enter();
    // The atlas is shared: the backend clears its texture id on shutdown.
    ImTextureID kept = w.context->IO.Fonts->TexID;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    w.context->IO.Fonts->SetTexID(kept);
    forget_widget_memory(w.context);
    ImGui::DestroyContext(w.context);
    SDL_GL_DeleteContext(w.gl);
    SDL_DestroyWindow(w.sdl);
    windows[0]->enter();
  }

  std::function<double()> seconds_;
  std::vector<WindowShow> wanted_;
  bool wanted_set_ = false;
  std::vector<RetiredWindowState> retired_;
};

thread_local SdlWindows* g_running = nullptr;

// The window an event is for; the main window for events that name none.
ShellWindow& window_of_event(SdlWindows& system, const SDL_Event& e) {
  std::uint32_t id = 0;
  switch (e.type) {
    case SDL_WINDOWEVENT: id = e.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: id = e.key.windowID; break;
    case SDL_TEXTEDITING: id = e.edit.windowID; break;
    case SDL_TEXTINPUT: id = e.text.windowID; break;
    case SDL_MOUSEMOTION: id = e.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = e.button.windowID; break;
    case SDL_MOUSEWHEEL: id = e.wheel.windowID; break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: id = e.drop.windowID; break;
    default: break;
  }
  ShellWindow* w = id ? system.find_sdl(id) : nullptr;
  return w ? *w : *system.windows[0];
}

// The toolkit's number of an SDL mouse button; -1 for others.
int toolkit_button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

PaceEvent pace_event_of(const SDL_Event& e) {
  PaceEvent p;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      p.kind = PaceEvent::Kind::Motion;
      p.x = static_cast<float>(e.motion.x);
      p.y = static_cast<float>(e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      p.kind = e.type == SDL_MOUSEBUTTONDOWN ? PaceEvent::Kind::ButtonDown : PaceEvent::Kind::ButtonUp;
      p.x = static_cast<float>(e.button.x);
      p.y = static_cast<float>(e.button.y);
      p.button = toolkit_button(e.button.button);
      p.time = PressTime{e.button.timestamp, PressTime::Clock::Read};
      break;
    case SDL_KEYDOWN: p.kind = PaceEvent::Kind::KeyDown; break;
    case SDL_KEYUP: p.kind = PaceEvent::Kind::KeyUp; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) p.kind = PaceEvent::Kind::Leave;
      break;
    default: break;
  }
  return p;
}

// Starts a frame of the window: its font texture, then the backends.
void new_frame(SdlWindows& system, ShellWindow& w) {
  ImGuiIO& io = ImGui::GetIO();
  // Fonts the last frame asked for go into the shared atlas now, between
  // frames, and every window makes its font texture again.
  if (apply_requested_fonts()) ++system.font_generation;
  if (w.font_generation != system.font_generation && w.font_texture) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    w.font_texture = io.Fonts->TexID;
  }
  if (w.font_texture) io.Fonts->SetTexID(w.font_texture);
  ImGui_ImplOpenGL3_NewFrame();  // makes the font texture on the first frame
  w.font_texture = io.Fonts->TexID;
  w.font_generation = system.font_generation;
  ImGui_ImplSDL2_NewFrame();
  // The pointer as the window's events left it, not as the backend polls
  // it now: the window system's state is already past the events not yet
  // taken (see input_pacing.hpp), and it knows no pointer at all for a
  // window without keyboard focus, as under a display with no window
  // manager.
  const std::optional<std::array<float, 2>> at = frame_pointer(w.pointer);
  io.MousePos = at ? ImVec2((*at)[0], (*at)[1]) : ImVec2(-FLT_MAX, -FLT_MAX);
  for (std::size_t b = 0; b < w.pointer.buttons.size(); ++b) io.MouseDown[b] = w.pointer.buttons[b];
  w.hit.drawn_x.store(at ? static_cast<int>(std::lround((*at)[0])) : std::numeric_limits<int>::min());
  w.hit.drawn_y.store(at ? static_cast<int>(std::lround((*at)[1])) : std::numeric_limits<int>::min());
  ImGui::NewFrame();
  // The toolkit has just counted this frame's press by its frame times; the
  // count by when the presses happened replaces it, for every double-click
  // reader alike. A press the window system did not give (a control
  // request's) keeps the toolkit's count.
  const std::array<int, 5> clicks = frame_clicks(w.pointer);
  for (std::size_t b = 0; b < clicks.size(); ++b) {
    if (!io.MouseClicked[b] || clicks[b] == 0) continue;
    io.MouseClickedCount[b] = io.MouseClickedLastCount[b] = static_cast<ImU16>(clicks[b]);
    io.MouseDoubleClicked[b] = clicks[b] == 2;
  }
}

// A digest of what the frame draws, to tell whether it changed anything.
std::size_t picture_hash(const ImDrawData* data) {
  std::size_t h = 0;
  auto mix = [&h](const void* bytes, std::size_t size) {
    h = h * 1099511628211ull ^ std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(bytes), size));
  };
  if (!data) return h;
  for (int i = 0; i < data->CmdListsCount; ++i) {
    const ImDrawList* list = data->CmdLists[i];
    mix(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    mix(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      const std::array<std::uintptr_t, 8> fields{
          static_cast<std::uintptr_t>(cmd.ClipRect.x), static_cast<std::uintptr_t>(cmd.ClipRect.y),
          static_cast<std::uintptr_t>(cmd.ClipRect.z), static_cast<std::uintptr_t>(cmd.ClipRect.w),
          reinterpret_cast<std::uintptr_t>(cmd.TextureId), cmd.VtxOffset, cmd.IdxOffset, cmd.ElemCount};
      mix(fields.data(), sizeof fields);
    }
  }
  return h;
}

void end_frame(ShellWindow& w) {
  ImGuiIO& io = ImGui::GetIO();
  // A frame cut short by a caught panic leaves windows open; close them
  // so that the next frame starts clean.
  ImGui::ErrorCheckEndFrameRecover(ignore_recovery_log);
  w.hit.bar_free.store(!ImGui::IsAnyItemHovered());
  draw_window_shadows();
  ImGui::Render();
  glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
             static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(w.sdl);
  // One more frame while the picture still changes.
  const std::size_t hash = picture_hash(ImGui::GetDrawData());
  if (hash != w.picture_hash && w.settle_left > 0) {
    --w.settle_left;
    w.frames_owed = std::max(w.frames_owed, 1);
  }
  w.picture_hash = hash;
  clear_window_text_events(w.context);
}

// What the editor gets of the window for one frame.
FrameContext frame_of(ShellWindow& w, double now, const std::function<double()>& seconds, bool& running) {
  FrameContext frame;
  frame.time = now;
  const Uint32 flags = SDL_GetWindowFlags(w.sdl);
  frame.maximized = (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) != 0;
  frame.close_requested = w.close_requested;
  frame.window_rect = w.inner();
  frame.request_repaint = [&w, seconds](double delay) {
    if (!(delay >= 0)) delay = 0;
    w.repaint_due = std::min(w.repaint_due, seconds() + delay);
  };
  // Closing for good always ends the main window, and with it the loop.
  frame.close_window = [&running] { running = false; };
  SDL_Window* sdl = w.sdl;
  frame.minimize = [sdl] { SDL_MinimizeWindow(sdl); };
  frame.toggle_maximize = [sdl] {
    if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED) {
      SDL_RestoreWindow(sdl);
    } else {
      SDL_MaximizeWindow(sdl);
    }
  };
  frame.set_title = [sdl](std::string_view title) { SDL_SetWindowTitle(sdl, std::string(title).c_str()); };
  return frame;
}

// Takes the frame due for the window, if one is.
bool frame_due(ShellWindow& w, double now) {
  if (w.frames_owed == 0 && now < w.repaint_due) return false;
  if (now >= w.repaint_due) w.settle_left = kSettleFrames;
  if (w.frames_owed > 0) --w.frames_owed;
  w.repaint_due = std::numeric_limits<double>::infinity();
  return true;
}

}  // namespace

std::expected<void, std::string> probe_display() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::string error = SDL_GetError();
    SDL_Quit();
    if (error == "No available video device") error.clear();
    return std::unexpected(std::move(error));
  }
  const bool stand_in = on_stand_in_driver();
  SDL_Quit();
  if (stand_in) return std::unexpected(std::string());
  return {};
}

void rebuild_font_textures() {
  if (g_running) ++g_running->font_generation;
}

std::expected<void, std::string> run_window_loop(const WindowOptions& options,
                                                 const std::function<std::unique_ptr<WindowHooks>(WakeUp)>& create) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  Sdl sdl;
  if (!sdl.ok) return std::unexpected(std::string("SDL: ") + SDL_GetError());
  if (on_stand_in_driver()) return std::unexpected(std::string("no display"));
  const Uint32 wake_event = SDL_RegisterEvents(1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!options.system_frame) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags);
  if (!window) return std::unexpected(std::string("window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window, options.min_width, options.min_height);
  SDL_EventState(SDL_DROPFILE, options.drag_and_drop ? SDL_ENABLE : SDL_DISABLE);
  // The window system's raw messages carry its own time of each press,
  // which SDL's button events leave out.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_GLContext gl = SDL_GL_CreateContext(window);
  if (!gl) {
    std::string error = std::string("OpenGL: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    return std::unexpected(error);
  }
  SDL_GL_MakeCurrent(window, gl);
  SDL_GL_SetSwapInterval(0);

  IMGUI_CHECKVERSION();
  ImGuiContext* context = ImGui::CreateContext();
  take_window_text_events(context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  install_ui_fonts();
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init("#version 330");

  const auto started = Clock::now();
  auto seconds = [started] { return std::chrono::duration<double>(Clock::now() - started).count(); };
  auto system = std::make_shared<SdlWindows>(seconds);
  if (options.icon_width > 0 && options.icon_height > 0 &&
      options.icon_rgba.size() == std::size_t(options.icon_width) * std::size_t(options.icon_height) * 4) {
    // The surface only borrows the pixels, which the options keep for the
    // whole loop.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(options.icon_rgba.data()), options.icon_width, options.icon_height, 32,
        options.icon_width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface) {
      system->icon = std::shared_ptr<SDL_Surface>(surface, SDL_FreeSurface);
      SDL_SetWindowIcon(window, surface);
    }
  }
  {
    auto main = std::make_unique<ShellWindow>();
    main->sdl = window;
    main->gl = gl;
    main->context = context;
    main->title = options.title;
    take_toolkit_clipboard(*main);
    system->windows.push_back(std::move(main));
  }
  ShellWindow& main_window = *system->windows[0];
  if (!options.system_frame) SDL_SetWindowHitTest(window, hit_test, &main_window.hit);
  g_running = system.get();
  if (auto borrow = AppBorrow::take()) borrow->app().window_system = system;

  WakeUp wake = [wake_event] {
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);
  };
  std::unique_ptr<WindowHooks> hooks = create(wake);

  bool running = true;
  // An input event that waits for a frame drawn at its place first, as the
  // pacing read it.
  std::optional<std::pair<SDL_Event, PaceEvent>> held;
  // The window system's press just before the button event SDL makes of it.
  std::optional<SystemPress> system_press_seen;
  while (running) {
    double now = seconds();
    double due = std::numeric_limits<double>::infinity();
    bool owed = held.has_value();
    for (const auto& w : system->windows) {
      due = std::min(due, w->repaint_due);
      owed = owed || w->frames_owed > 0;
    }
    const double wait = due - now;
    SDL_Event event;
    bool got = false;
    std::optional<PaceEvent> held_pace;
    if (held) {
      event = held->first;
      held_pace = held->second;
      held.reset();
      got = true;
    } else if (!owed && wait > 0) {
      int ms = std::isfinite(wait) ? static_cast<int>(std::min(wait * 1000.0 + 1.0, 1e9)) : -1;
      got = ms < 0 ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, ms) != 0;
    } else {
      got = SDL_PollEvent(&event) != 0;
    }
    while (got) {
      if (event.type == wake_event) {
        // Another thread has something for the editor (a rendered canvas
        // picture, a control request): it may be any window's.
        for (const auto& w : system->windows) w->repaint_due = 0;
        main_window.owe_input_frames();
        got = SDL_PollEvent(&event) != 0;
        continue;
      }
      if (event.type == SDL_SYSWMEVENT) {
        if (auto press = system_press(event)) system_press_seen = press;
        got = SDL_PollEvent(&event) != 0;
        continue;
      }
      ShellWindow& target = window_of_event(*system, event);
      // Input needs a second frame: the toolkit acts on a click in the
      // frame after it saw it.
      target.owe_input_frames();
      // A held event was read once already, its press time with it.
      const bool was_held = held_pace.has_value();
      PaceEvent pace = was_held ? *held_pace : pace_event_of(event);
      held_pace.reset();
      if (event.type == SDL_MOUSEBUTTONDOWN && !was_held) {
        if (system_press_seen && system_press_seen->button == event.button.button)
          pace.time = PressTime{system_press_seen->ms, PressTime::Clock::WindowSystem};
        system_press_seen.reset();
      }
      const PaceStep step = pace_input(target.pointer, pace);
      if (step == PaceStep::DrawFirst) {
        held = std::pair{event, pace};
        break;
      }
      target.enter();
      ImGui_ImplSDL2_ProcessEvent(&event);
      if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        // The modifiers as they were at this key, not as the keyboard has
        // them once every queued event is read.
        ImGuiIO& io = ImGui::GetIO();
        const Uint16 mod = event.key.keysym.mod;
        io.KeyShift = (mod & KMOD_SHIFT) != 0;
        io.KeyCtrl = (mod & KMOD_CTRL) != 0;
        io.KeyAlt = (mod & KMOD_ALT) != 0;
        io.KeySuper = (mod & KMOD_GUI) != 0;
      }
      // A press gives the window the keyboard, as a window manager would;
      // with none (a bare X display) nobody else does.
      if (event.type == SDL_MOUSEBUTTONDOWN && !(SDL_GetWindowFlags(target.sdl) & SDL_WINDOW_INPUT_FOCUS)) {
        SDL_SetWindowInputFocus(target.sdl);
      }
      // Typed text reaches the editor as the window system's UTF-8.
      if (event.type == SDL_TEXTINPUT) note_typed_text(target.context, event.text.text);
      if (event.type == SDL_TEXTEDITING) note_composition(target.context, event.edit.text);
      if (event.type == SDL_QUIT) main_window.close_requested = true;
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) target.close_requested = true;
      if (step == PaceStep::TakeThenDraw) break;
      got = SDL_PollEvent(&event) != 0;
    }
    now = seconds();

    if (frame_due(main_window, now)) {
      main_window.enter();
      FrameContext frame = frame_of(main_window, now, seconds, running);
      hooks->before_frame(frame);
      new_frame(*system, main_window);
      frame.alt_held = ImGui::GetIO().KeyAlt;
      hooks->update(frame);
      main_window.close_requested = frame.close_requested;
      // A close asked for in this frame is acted on in the next one.
      if (main_window.close_requested) main_window.repaint_due = 0;
      end_frame(main_window);
      if (options.least_frame_seconds > 0) {
        const double left = now + options.least_frame_seconds - seconds();
        if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
      }
    }
    if (!running) break;
    system->apply_shows();
    for (std::size_t i = 1; i < system->windows.size(); ++i) {
      ShellWindow& w = *system->windows[i];
      if (!frame_due(w, now)) continue;
      w.enter();
      FrameContext frame = frame_of(w, now, seconds, running);
      new_frame(*system, w);
      frame.alt_held = ImGui::GetIO().KeyAlt;
      extra_window_callback(w.id, frame);
      w.close_requested = frame.close_requested;
      if (w.close_requested) w.repaint_due = 0;
      end_frame(w);
    }
    main_window.enter();
  }
  hooks->on_exit();
  hooks.reset();
  if (auto borrow = AppBorrow::take()) {
    EditorApp& app = borrow->app();
    // The windows' own states hold resources of their graphics contexts.
    for (ExtraWindow& w : app.extra_windows) app.retired_windows.push_back({w.id, std::move(w.ui)});
    system->show_windows({}, std::exchange(app.retired_windows, {}));
    app.window_system.reset();
  }
  system->close_all_extra();
  g_running = nullptr;
  main_window.enter();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  forget_widget_memory(context);
  ImGui::DestroyContext(context);
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  return {};
}

}  // namespace sketvane::ui
