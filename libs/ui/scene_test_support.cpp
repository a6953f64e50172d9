#include "ui/scene_test_support.hpp"

#include <SDL.h>
#include <SDL_opengl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "ui/dialogs/window_shadows.hpp"
#include "ui/theme.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"

extern char** environ;

// The OpenGL driver keeps a few allocations until the process ends; they are
// the driver's, not ours. The leak checker asks for this list by name.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri\nleak:libgallium\nleak:libGLX_mesa\nleak:libLLVM\nleak:libglapi\nleak:libX11\n"
         "leak:libxcb\nleak:libdrm\nleak:libdbus\n";
}

namespace sketvane::ui::testing {

namespace {

// One Xvfb server and one SDL video session for the whole test process;
// the server is killed when the process ends.
class DisplayServer {
 public:
  static DisplayServer& get() {
    static DisplayServer server;
    return server;
  }
  const std::string& error() const { return error_; }

  ~DisplayServer() {
    if (sdl_) SDL_Quit();
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

 private:
  DisplayServer() {
    int fds[2];
    if (::pipe(fds) != 0) {
      error_ = "no pipe for Xvfb";
      return;
    }
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "2048x1536x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The server's chatter would drown the test's own output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      ::close(fds[0]);
      pid_ = -1;
      error_ = "Xvfb could not be started (is it installed?)";
      return;
    }
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (number.empty()) {
      error_ = "Xvfb did not report a display";
      return;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // The software rasteriser's worker threads and the shader cache's writer
    // thread are still winding down at exit when the leak checker stops the
    // world, and its tracer can fault on a thread that is half gone. Drawing
    // on the calling thread with no disk cache leaves no such threads, and
    // the pictures are the same. A caller that measures speed may have set
    // its own thread count first.
    ::setenv("LP_NUM_THREADS", "0", 0);
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    // The JIT-compiling rasteriser's compiler keeps its thread-locals in
    // dynamically allocated TLS, and now and then the leak checker reads a
    // broken record of that at exit and faults while scanning it. The plain
    // software rasteriser runs no compiled code, so no such TLS is ever made;
    // it draws the same pixels for what these scenes draw.
    ::setenv("GALLIUM_DRIVER", "softpipe", 0);
    ::setenv("DRAW_USE_LLVM", "0", 0);
    // Kept loaded to the end, so that what the driver leaves behind is still
    // known by its library's name when the leak checker looks.
    for (const char* lib : {"libGLX_mesa.so.0", "libGL.so.1", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
      dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error_ = std::string("SDL: ") + SDL_GetError();
      return;
    }
    sdl_ = true;
  }

  pid_t pid_ = -1;
  bool sdl_ = false;
  std::string error_;
};

// Tests in one process share the server; windows are made one at a time.
std::mutex& window_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace

struct SceneWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ImGuiContext* context = nullptr;
  int width = 0, height = 0;
  std::unique_lock<std::mutex> lock{window_mutex()};

  ~Impl() {
    if (context) {
      ImGui::SetCurrentContext(context);
      ImGui_ImplOpenGL3_Shutdown();
      forget_widget_memory(context);
      ImGui::DestroyContext(context);
    }
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
  }
};

std::expected<std::unique_ptr<SceneWindow>, std::string> SceneWindow::open(int width, int height, bool dark) {
  DisplayServer& server = DisplayServer::get();
  if (!server.error().empty()) return std::unexpected(server.error());
  std::unique_ptr<SceneWindow> out(new SceneWindow());
  out->dark_ = dark;
  out->impl_ = std::make_unique<Impl>();
  Impl& s = *out->impl_;
  s.width = width;
  s.height = height;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  s.window = SDL_CreateWindow("scene", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
  if (!s.window) return std::unexpected(std::string("window: ") + SDL_GetError());
  s.gl = SDL_GL_CreateContext(s.window);
  if (!s.gl) return std::unexpected(std::string("OpenGL: ") + SDL_GetError());
  SDL_GL_MakeCurrent(s.window, s.gl);
  SDL_GL_SetSwapInterval(0);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  s.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(s.context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  install_ui_fonts();
  ImGui_ImplOpenGL3_Init("#version 330");
  const UiTokens& tokens = dark ? dark_tokens() : light_tokens();
  // As the editor's frame set-up does: the tokens, the visuals and the
  // style's spacing and timing.
  apply_theme(widget_memory(s.context), ImGui::GetStyle(), tokens, false);
  ImGui::SetCurrentContext(previous);
  return out;
}

SceneWindow::~SceneWindow() = default;

ImGuiContext* SceneWindow::context() const { return impl_->context; }

ScenePicture SceneWindow::draw(const std::function<void(int frame)>& draw, int frames, const SceneInput& input) {
  Impl& s = *impl_;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(s.context);
  SDL_GL_MakeCurrent(s.window, s.gl);
  ImGuiIO& io = ImGui::GetIO();
  const UiTokens& tokens = dark_ ? dark_tokens() : light_tokens();
  ScenePicture picture{s.width, s.height, {}};
  for (int f = 0; f < std::max(frames, 1); ++f) {
    io.DisplaySize = ImVec2(static_cast<float>(s.width), static_cast<float>(s.height));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = 1.0f / 60.0f;
    if (input) input(io, f);
    // Keep the event queue drained so the window system stays happy.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    if (draw) draw(f);
    ImGui::ErrorCheckEndFrameRecover(nullptr);
    draw_window_shadows();
    ImGui::Render();
    glViewport(0, 0, s.width, s.height);
    const Rgba bg = tokens.canvas;
    glClearColor(float(bg & 0xff) / 255.0f, float(bg >> 8 & 0xff) / 255.0f, float(bg >> 16 & 0xff) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (f == std::max(frames, 1) - 1) {
      std::vector<std::uint8_t> rgba(std::size_t(s.width) * std::size_t(s.height) * 4);
      glFinish();
      glReadBuffer(GL_BACK);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      picture.rgb.resize(std::size_t(s.width) * std::size_t(s.height) * 3);
      for (int y = 0; y < s.height; ++y) {
        const std::uint8_t* row = &rgba[std::size_t(s.height - 1 - y) * std::size_t(s.width) * 4];
        std::uint8_t* out = &picture.rgb[std::size_t(y) * std::size_t(s.width) * 3];
        for (int x = 0; x < s.width; ++x) {
          out[x * 3 + 0] = row[x * 4 + 0];
          out[x * 3 + 1] = row[x * 4 + 1];
          out[x * 3 + 2] = row[x * 4 + 2];
        }
      }
    }
    SDL_GL_SwapWindow(s.window);
  }
  ImGui::SetCurrentContext(previous);
  return picture;
}

std::optional<ScenePicture> read_png(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  png.format = PNG_FORMAT_RGB;
  ScenePicture img{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  img.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) return std::nullopt;
  return img;
}

bool write_png(const std::filesystem::path& path, const ScenePicture& picture) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(picture.width);
  png.height = static_cast<png_uint_32>(picture.height);
  png.format = PNG_FORMAT_RGB;
  // Written beside and renamed, so a failed write leaves the old reference.
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  if (!png_image_write_to_file(&png, temporary.c_str(), 0, picture.rgb.data(), 0, nullptr)) return false;
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

double differing_share(const ScenePicture& a, const ScenePicture& b, int channel_tolerance) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 1.0;
  const std::size_t total = std::size_t(a.width) * std::size_t(a.height);
  if (total == 0) return 0.0;
  std::size_t differ = 0;
  for (std::size_t i = 0; i < total; ++i) {
    for (int ch = 0; ch < 3; ++ch) {
      if (std::abs(int(a.rgb[i * 3 + ch]) - int(b.rgb[i * 3 + ch])) > channel_tolerance) {
        ++differ;
        break;
      }
    }
  }
  return double(differ) / double(total);
}

std::filesystem::path reference_folder() { return std::filesystem::path(SKETVANE_UI_REFERENCE_DIR); }

std::optional<std::string> compare_with_reference(const ScenePicture& picture, std::string_view name,
                                                  int channel_tolerance, double share) {
  const std::filesystem::path reference = reference_folder() / (std::string(name) + ".png");
  if (std::getenv("SKETVANE_UPDATE_UI_REFERENCES")) {
    if (!write_png(reference, picture)) return "could not write " + reference.string();
    return std::nullopt;
  }
  std::optional<ScenePicture> expected = read_png(reference);
  if (!expected) return "no reference picture " + reference.string();
  const double differs = differing_share(picture, *expected, channel_tolerance);
  if (differs <= share) return std::nullopt;
  const std::filesystem::path actual = std::filesystem::current_path() / (std::string(name) + "-actual.png");
  write_png(actual, picture);
  return std::string(name) + ": " + std::to_string(differs * 100.0) + " % of pixels differ (actual picture: " +
         actual.string() + ")";
}

}  // namespace sketvane::ui::testing
