#include "ui/window_shell.hpp"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

constexpr float kBarHeight = 40.0f;

// What the hit-test callback needs from the last frame, read on whatever
// thread the window system calls it on.
struct HitState {
  std::atomic<bool> bar_free{false};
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
  if (p->y < static_cast<int>(kBarHeight) && state->bar_free.load()) return SDL_HITTEST_DRAGGABLE;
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

}  // namespace

std::expected<void, std::string> run_window_loop(const WindowOptions& options,
                                                 const std::function<std::unique_ptr<WindowHooks>(WakeUp)>& create) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  Sdl sdl;
  if (!sdl.ok) return std::unexpected(std::string("SDL: ") + SDL_GetError());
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
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  install_ui_fonts();
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init("#version 330");

  HitState hit;
  if (!options.system_frame) SDL_SetWindowHitTest(window, hit_test, &hit);

  WakeUp wake = [wake_event] {
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);
  };
  std::unique_ptr<WindowHooks> hooks = create(wake);

  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
  double repaint_due = 0.0;  // draw the first frame at once
  int frames_owed = 0;
  bool running = true;
  bool close_requested = false;
  while (running) {
    double now = seconds();
    double wait = repaint_due - now;
    SDL_Event event;
    bool got = false;
    if (frames_owed == 0 && wait > 0) {
      int ms = std::isfinite(wait) ? static_cast<int>(std::min(wait * 1000.0 + 1.0, 1e9)) : -1;
      got = ms < 0 ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, ms) != 0;
    } else {
      got = SDL_PollEvent(&event) != 0;
    }
    while (got) {
      ImGui_ImplSDL2_ProcessEvent(&event);
      if (event.type == SDL_QUIT) close_requested = true;
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested = true;
      // Input needs a second frame: the toolkit acts on a click in the
      // frame after it saw it.
      frames_owed = std::max(frames_owed, 2);
      got = SDL_PollEvent(&event) != 0;
    }
    now = seconds();
    if (frames_owed == 0 && now < repaint_due) continue;
    if (frames_owed > 0) --frames_owed;
    repaint_due = std::numeric_limits<double>::infinity();

    int wx = 0, wy = 0, ww = 0, wh = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    SDL_GetWindowSize(window, &ww, &wh);
    Uint32 wflags = SDL_GetWindowFlags(window);
    FrameContext frame;
    frame.time = now;
    frame.maximized = (wflags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) != 0;
    frame.close_requested = close_requested;
    frame.window_rect = {static_cast<float>(wx), static_cast<float>(wy), static_cast<float>(wx + ww),
                         static_cast<float>(wy + wh)};
    frame.request_repaint = [&](double delay) {
      if (!(delay >= 0)) delay = 0;
      repaint_due = std::min(repaint_due, seconds() + delay);
    };
    frame.close_window = [&] { running = false; };
    frame.minimize = [&] { SDL_MinimizeWindow(window); };
    frame.toggle_maximize = [&] {
      if (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) {
        SDL_RestoreWindow(window);
      } else {
        SDL_MaximizeWindow(window);
      }
    };
    frame.set_title = [&](std::string_view title) { SDL_SetWindowTitle(window, std::string(title).c_str()); };

    hooks->before_frame(frame);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    frame.alt_held = io.KeyAlt;
    hooks->update(frame);
    close_requested = frame.close_requested;
    // A frame cut short by a caught panic leaves windows open; close them
    // so that the next frame starts clean.
    ImGui::ErrorCheckEndFrameRecover(ignore_recovery_log);
    hit.bar_free.store(!ImGui::IsAnyItemHovered());
    ImGui::Render();
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x),
               static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
  }
  hooks->on_exit();
  hooks.reset();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  forget_widget_memory(context);
  ImGui::DestroyContext(context);
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  return {};
}

}  // namespace sketvane::ui
