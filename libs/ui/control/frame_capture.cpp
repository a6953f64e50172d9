/*
 * Takes a picture of the current Dear ImGui frame by drawing its finished draw data a second time
 * into an off-screen renderbuffer and reading the pixels back. It needs a current OpenGL context
 * and must run after the frame is rendered and before the next one begins, because the draw data
 * is valid only in between. The framebuffer functions are looked up by name at each capture, and
 * the framebuffer binding, viewport and scissor test found on entry are put back before it
 * returns.
 */
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "ui/control/control_frame.hpp"

namespace sketvane::ui::control {

namespace {

// The framebuffer calls of OpenGL 3, looked up through the window system.
struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
  PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
  PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;

  // One missing entry point rules out the whole capture, so this is tested before the first call
  // through a pointer.
  bool complete() const {
    return gen_framebuffers && bind_framebuffer && delete_framebuffers && gen_renderbuffers && bind_renderbuffer &&
           delete_renderbuffers && renderbuffer_storage && framebuffer_renderbuffer && check_framebuffer_status;
  }
};

template <class F>
void look_up(F& f, const char* name) {
  // SDL returns an untyped pointer, null on failure; the cast gives it the member's own signature,
  // so name and member must match.
  f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

FramebufferCalls framebuffer_calls() {
  FramebufferCalls c;
  look_up(c.gen_framebuffers, "glGenFramebuffers");
  look_up(c.bind_framebuffer, "glBindFramebuffer");
  look_up(c.delete_framebuffers, "glDeleteFramebuffers");
  look_up(c.gen_renderbuffers, "glGenRenderbuffers");
  look_up(c.bind_renderbuffer, "glBindRenderbuffer");
  look_up(c.delete_renderbuffers, "glDeleteRenderbuffers");
  look_up(c.renderbuffer_storage, "glRenderbufferStorage");
  look_up(c.framebuffer_renderbuffer, "glFramebufferRenderbuffer");
  look_up(c.check_framebuffer_status, "glCheckFramebufferStatus");
  return c;
}

}  // namespace

std::expected<ScreenshotEvent, std::string> capture_rendered_frame(std::uint64_t window) {
  if (!SDL_GL_GetCurrentContext()) return std::unexpected(std::string("no OpenGL context to take the picture from"));
  ImDrawData* draw = ImGui::GetDrawData();
  if (!draw || !draw->Valid) return std::unexpected(std::string("the window has no rendered frame yet"));
  // The display size is in points and the scale turns it into pixels: 1280 by 800 at scale 2 gives
  // 2560 by 1600. Fractions are cut off.
  const int width = static_cast<int>(draw->DisplaySize.x * draw->FramebufferScale.x);
  const int height = static_cast<int>(draw->DisplaySize.y * draw->FramebufferScale.y);
  if (width <= 0 || height <= 0) return std::unexpected(std::string("the window has no size"));
  const FramebufferCalls gl = framebuffer_calls();
  if (!gl.complete()) return std::unexpected(std::string("this OpenGL has no off-screen framebuffers"));

  GLint previous_framebuffer = 0;
  GLint previous_viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_framebuffer);
  glGetIntegerv(GL_VIEWPORT, previous_viewport);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLuint framebuffer = 0, colour = 0;
  gl.gen_framebuffers(1, &framebuffer);
  gl.gen_renderbuffers(1, &colour);
  gl.bind_renderbuffer(GL_RENDERBUFFER, colour);
  gl.renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  gl.bind_framebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  // A failure is stored here instead of returned at once, so that both branches reach the
  // restoring and deleting below.
  std::expected<ScreenshotEvent, std::string> result;
  if (gl.check_framebuffer_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    result = std::unexpected(std::string("the off-screen framebuffer could not be made"));
  } else {
    // The same clear and draw as the window's own frame.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(draw);
    ScreenshotEvent picture;
    picture.window = window;
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    picture.rgba.resize(bottom_up.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // OpenGL hands back the bottom row first, while the picture starts at the top. With height 3,
    // rows 0, 1 and 2 are copied from rows 2, 1 and 0.
    for (int y = 0; y < height; ++y) {
      std::copy_n(bottom_up.data() + static_cast<std::size_t>(height - 1 - y) * row, row,
                  picture.rgba.data() + static_cast<std::size_t>(y) * row);
    }
    result = std::move(picture);
  }
  // The earlier framebuffer is bound before the temporary one is deleted; deleting a bound
  // framebuffer makes OpenGL fall back to the default one.
  gl.bind_framebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_framebuffer));
  gl.delete_framebuffers(1, &framebuffer);
  gl.delete_renderbuffers(1, &colour);
  glViewport(previous_viewport[0], previous_viewport[1], previous_viewport[2], previous_viewport[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  return result;
}

}  // namespace sketvane::ui::control
