/*
 * Answers control calls, among them screenshots and synthetic input, from inside the frames of the
 * windows they are meant for. process_control_requests runs during a window's frame with that
 * window's toolkit context current, while context hooks feed queued input before a frame starts
 * and take pictures after it is rendered. Both sides meet in ControlState, which the windows
 * share: the hooks leave pictures and counts there and a later pass picks them up. Calls for
 * another window stay held, and that window is asked to repaint. Screenshots waiting for a picture
 * are kept per context.
 */
#include "ui/control/control_frame.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <filesystem>

#include "base/atomic_file.hpp"
#include "render/encode/image_encode.hpp"
#include "ui/control/synthetic_input.hpp"
#include "ui/editor_app.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::control {

namespace {

// ---- frame hooks

// Each window has its own toolkit context; the window a context draws is
// kept in its widget memory.
std::uint64_t window_of_context(ImGuiContext* context) {
  // A context with no stored number reads as 0, the same number used when the application has no
  // current window set.
  return widget_memory(context).get<std::uint64_t>(widget_id("control_window")).value_or(0);
}

// Runs before the toolkit starts its frame, so the events fed here are seen by that very frame.
// Only the context of the window that owns the queue takes input; the others leave it untouched.
void on_new_frame(ImGuiContext* context, ImGuiContextHook* hook) {
  auto* state = static_cast<ControlState*>(hook->UserData);
  if (window_of_context(context) != state->input_window) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  // The hook may run while another context is current, and GetIO() reads the current one. The
  // previous context is put back afterwards.
  ImGui::SetCurrentContext(context);
  state->input_fed += feed_synthetic_input(ImGui::GetIO(), state->synthetic_input, state->hold);
  ImGui::SetCurrentContext(previous);
}

void on_rendered(ImGuiContext* context, ImGuiContextHook* hook) {
  auto* state = static_cast<ControlState*>(hook->UserData);
  const std::uint64_t window = window_of_context(context);
  auto wanted = std::find(state->capture_requests.begin(), state->capture_requests.end(), window);
  if (wanted == state->capture_requests.end()) return;
  // The request is removed before the capture, so a failed capture isn't tried again on the next
  // frame.
  state->capture_requests.erase(wanted);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  auto picture = capture_rendered_frame(window);
  if (picture) {
    state->screenshots.push_back(std::move(*picture));
  } else {
    // A failure travels as an event too, so the waiting calls get its error instead of running
    // into the timeout.
    ScreenshotEvent failed;
    failed.window = window;
    failed.error = picture.error();
    state->screenshots.push_back(std::move(failed));
  }
  ImGui::SetCurrentContext(previous);
}

void on_shutdown(ImGuiContext* context, ImGuiContextHook* hook) {
  auto* state = static_cast<ControlState*>(hook->UserData);
  if (state->hooked_context == context) state->hooked_context = nullptr;
  // Entries of a dying context are forgotten here, because the destructor later calls
  // RemoveContextHook for those that are left and must not be handed a destroyed context.
  std::erase_if(state->context_hooks, [&](const auto& placed) { return placed.first == context; });
}

void hook_frames(ControlState& state, std::uint64_t window) {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context) return;
  // The window number is stored on every call, but the hooks are added only once per context; a
  // second set would feed input and handle pictures twice.
  widget_memory(context).store(widget_id("control_window"), window);
  if (std::any_of(state.context_hooks.begin(), state.context_hooks.end(),
                  [&](const auto& placed) { return placed.first == context; })) {
    return;
  }
  state.hooked_context = context;
  const std::pair<ImGuiContextHookType, ImGuiContextHookCallback> hooks[] = {
      {ImGuiContextHookType_NewFramePre, on_new_frame},
      {ImGuiContextHookType_RenderPost, on_rendered},
      {ImGuiContextHookType_Shutdown, on_shutdown},
  };
  for (const auto& [type, callback] : hooks) {
    ImGuiContextHook hook;
    hook.Type = type;
    hook.Callback = callback;
    // The hooks keep this raw pointer, so the state must stay at the same address until they are
    // removed.
    hook.UserData = &state;
    // ImGui copies the hook, so the local one may go away. The returned id is what removal needs
    // later.
    state.context_hooks.emplace_back(context, ImGui::AddContextHook(context, &hook));
  }
}

bool window_exists(const EditorApp& app, std::uint64_t id) {
  // Window 0 isn't listed among the extra windows and counts as always present.
  return id == 0 || std::any_of(app.extra_windows.begin(), app.extra_windows.end(),
                                [&](const ExtraWindow& w) { return w.id == id; });
}

std::string lower_extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative char values,
  // which bytes of non-ASCII names can be. ".PNG" becomes ".png".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Serves as both the write target and the error target of libpng, so the callbacks need no
// globals.
struct PngOut {
  std::vector<std::uint8_t> bytes;
  std::string error;
};

void png_write_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<PngOut*>(png_get_io_ptr(png));
  out->bytes.insert(out->bytes.end(), data, data + size);
}

// An explicit empty function is needed: given a null flush callback, libpng may use its default
// one, which treats the io pointer as a FILE.
void png_flush_nothing(png_structp) {}

// libpng requires that an error handler never returns. The message is stored before the jump, so
// that the encoder can report it after landing in its setjmp branch.
void png_on_error(png_structp png, png_const_charp message) {
  auto* out = static_cast<PngOut*>(png_get_error_ptr(png));
  out->error = message ? message : "PNG error";
  png_longjmp(png, 1);
}

void png_on_warning(png_structp, png_const_charp) {}

std::expected<std::vector<std::uint8_t>, std::string> encode_rgba_png(std::uint32_t width, std::uint32_t height,
                                                                      std::span<const std::uint8_t> rgba) {
  PngOut out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, png_on_error, png_on_warning);
  if (!png) return std::unexpected(std::string("the PNG encoder could not start"));
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::unexpected(std::string("the PNG encoder could not start"));
  }
  // Built before setjmp because a longjmp runs no destructors: a vector created between the two
  // would leak.
  std::vector<png_const_bytep> rows(height);
  // The rows point into the caller's pixels without copying. Pixels are 4 bytes with no padding
  // between rows, so at width 2 row 1 starts at byte 8.
  for (std::uint32_t y = 0; y < height; ++y) rows[y] = rgba.data() + std::size_t{y} * width * 4;
  // Must come before the png calls below, since an error in any of them jumps back here and takes
  // the branch that frees both structs.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected(out.error.empty() ? std::string("PNG error") : out.error);
  }
  png_set_write_fn(png, &out, png_write_bytes, png_flush_nothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  png_write_rows(png, const_cast<png_bytepp>(rows.data()), height);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::move(out.bytes);
}

}  // namespace

std::uint64_t target_window(const json::Value& params, std::optional<std::uint64_t> focused_window) {
  const json::Value* window = params.find("window");
  // Only an unsigned integer names a window; a value of another kind is treated like a missing one
  // and falls back to the focused window, then to 0.
  if (window && window->kind() == json::Kind::U64) return window->as_u64();
  return focused_window.value_or(0);
}

// The list lives in the current context's widget memory, so each window has its own. It is created
// on first use, and callers share ownership of it.
std::shared_ptr<PendingShots> pending_shots() {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const WidgetId id = widget_id("pending_shots");
  if (auto shots = memory.get<std::shared_ptr<PendingShots>>(id); shots && *shots) return *shots;
  auto shots = std::make_shared<PendingShots>();
  memory.store(id, shots);
  return shots;
}

std::vector<std::uint8_t> straight_alpha(std::span<const std::uint8_t> premultiplied) {
  std::vector<std::uint8_t> out(premultiplied.begin(), premultiplied.end());
  // The bound i + 3 leaves an incomplete pixel at the end unchanged.
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    const std::uint8_t a = out[i + 3];
    // Alpha 0 would divide by zero, and at 255 both forms are equal, so these pixels are copied as
    // they are.
    if (a == 0 || a == 255) continue;
    const double factor = 255.0 / a;
    for (std::size_t c = 0; c < 3; ++c) {
      // Adding 0.5 makes the cast round to nearest: 64 at alpha 128 gives 127.5, plus 0.5 is 128.
      // A colour above its alpha, such as 200 at alpha 100, would give 510 and is clamped to 255.
      const double v = out[i + c] * factor + 0.5;
      out[i + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  }
  return out;
}

// The extension alone picks the format, and an unsupported one is refused before any file is
// written. The caller must pass at least width * height * 4 bytes; deliver_screenshot checks this
// before calling.
std::expected<void, std::string> write_screenshot(const std::string& path, std::uint32_t width, std::uint32_t height,
                                                  std::span<const std::uint8_t> straight_rgba) {
  const std::string ext = lower_extension(path);
  std::expected<std::vector<std::uint8_t>, std::string> bytes;
  if (ext == ".png") {
    bytes = encode_rgba_png(width, height, straight_rgba);
  } else if (ext == ".jpg" || ext == ".jpeg" || ext == ".webp") {
    // These encoders take premultiplied pixels; the picture is opaque in
    // practice, where both forms are the same bytes.
    auto buffer = render::PixelBuffer::make(width, height);
    if (!buffer) return std::unexpected(std::string("the picture is too large to encode"));
    buffer->pixels.assign(straight_rgba.begin(), straight_rgba.begin() + std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < buffer->pixels.size(); i += 4) {
      const std::uint32_t a = buffer->pixels[i + 3];
      for (std::size_t c = 0; c < 3; ++c) buffer->pixels[i + c] = render::mul255(buffer->pixels[i + c], a);
    }
    bytes = render::encode_image(*buffer, ext == ".webp" ? doc::ExportFormat::Webp : doc::ExportFormat::Jpg,
                                 doc::ColorProfile::Srgb);
  } else if (ext.empty()) {
    return std::unexpected("no image format for `" + path + "`: the path has no extension");
  } else {
    return std::unexpected("no image format for the extension `" + ext + "` (png, jpg, jpeg or webp)");
  }
  if (!bytes) return std::unexpected(bytes.error());
  auto written = base::write_file_atomic(path, std::span<const std::byte>(reinterpret_cast<const std::byte*>(bytes->data()),
                                                                          bytes->size()));
  if (!written) return std::unexpected(written.error());
  return {};
}

// Returns true once the call has been answered, with a picture or an error, which tells the caller
// to drop it from the list. False leaves it waiting for a picture of its own window.
bool deliver_screenshot(PendingScreenshot& shot, const ScreenshotEvent& picture) {
  if (shot.window != picture.window) return false;
  if (!picture.error.empty()) {
    shot.request.reply(std::unexpected(picture.error));
    return true;
  }
  std::uint64_t bytes = 0;
  // The size is computed with overflow checks, since a wrapped product could pass the comparison
  // with the buffer. A 1920 by 1080 picture needs 8294400 bytes; a longer buffer is accepted and
  // cut to that size.
  const bool overflow = __builtin_mul_overflow(std::uint64_t{picture.width}, std::uint64_t{4}, &bytes) ||
                        __builtin_mul_overflow(bytes, std::uint64_t{picture.height}, &bytes);
  if (overflow || bytes > picture.rgba.size()) {
    shot.request.reply(std::unexpected(std::string("bad screenshot buffer")));
    return true;
  }
  const std::vector<std::uint8_t> straight =
      straight_alpha(std::span<const std::uint8_t>(picture.rgba.data(), static_cast<std::size_t>(bytes)));
  auto written = write_screenshot(shot.path, picture.width, picture.height, straight);
  if (!written) {
    shot.request.reply(std::unexpected(written.error()));
    return true;
  }
  shot.request.reply(json::Value(json::Object{{"height", json::Value(picture.height)},
                                              {"path", json::Value(shot.path)},
                                              {"width", json::Value(picture.width)}}));
  return true;
}

// The steps depend on their order: finished pictures are delivered first, then held calls are run,
// then input replies and timeouts are settled, and last it is decided whether more frames are
// needed.
void process_control_requests(EditorApp& app, ControlState& state, FrameContext& frame,
                              const ControlServices& services) {
  const double now = frame.time;
  const std::uint64_t current = app.current_window.value_or(0);
  // Placed before the calls are handled, so that a capture asked for below can be served when this
  // same frame is rendered.
  hook_frames(state, current);
  std::shared_ptr<PendingShots> shots = pending_shots();
  auto repaint = [&] {
    if (frame.request_repaint) frame.request_repaint(0);
  };

  // Pictures that the toolkit rendered since the last frame; those of
  // other windows wait for their window's frame, which holds the requests.
  std::vector<ScreenshotEvent> pictures = std::move(state.screenshots);
  state.screenshots.clear();
  for (ScreenshotEvent& picture : pictures) {
    if (picture.window != current) {
      if (window_exists(app, picture.window)) state.screenshots.push_back(std::move(picture));
      continue;
    }
    std::lock_guard lock(shots->mutex);
    // One picture answers every call waiting in this window's list.
    std::erase_if(shots->shots, [&](PendingScreenshot& shot) { return deliver_screenshot(shot, picture); });
  }

  // The held requests.
  std::vector<ControlCall> held = std::move(state.held);
  state.held.clear();
  ControlContext ctx{frame, state, services, now};
  for (ControlCall& request : held) {
    // An abandoned call is dropped without a reply.
    if (request.is_abandoned()) continue;
    const std::uint64_t target = target_window(request.params, app.focused_window);
    if (target != current) {
      if (!window_exists(app, target)) {
        request.reply(std::unexpected("no window " + std::to_string(target)));
        continue;
      }
      // That window's own frame answers it.
      if (app.window_system) app.window_system->repaint(target);
      repaint();
      state.held.push_back(std::move(request));
      continue;
    }
    if (request.method == "ui.screenshot") {
      const json::Value* given = request.params.find("path");
      std::string path = given && given->is_string() ? std::string(given->as_string())
                                                      : std::string(kDefaultScreenshotPath);
      {
        std::lock_guard lock(shots->mutex);
        // The call moves into the list here, so its path had to be read from the parameters
        // beforehand.
        shots->shots.push_back(PendingScreenshot{std::move(request), std::move(path), current, now});
      }
      // Several calls in one frame share a single capture request, as one picture will answer them
      // all.
      if (std::find(state.capture_requests.begin(), state.capture_requests.end(), current) ==
          state.capture_requests.end()) {
        state.capture_requests.push_back(current);
      }
      continue;
    }
    // Synthetic input goes to the window whose request queued it; input
    // for another window waits until the queue has been given out.
    if (request.method == "ui.input" && !state.synthetic_input.empty() && state.input_window != current) {
      if (app.window_system) app.window_system->repaint(state.input_window);
      repaint();
      state.held.push_back(std::move(request));
      continue;
    }
    // Set before the dispatch, which may queue input, so that the new-frame hook feeds the events
    // to this window. While events are still queued, the owner doesn't change.
    if (state.synthetic_input.empty()) state.input_window = current;
    Outcome outcome;
    // An exception becomes an error reply, so the caller still gets an answer and the remaining
    // held calls are still handled.
    try {
      outcome = dispatch_control_method(app, ctx, request.method, request.params);
    } catch (...) {
      outcome = std::unexpected("Internal error (please report): " + panic_message(std::current_exception()));
    }
    repaint();
    // Queued input is answered once the window has acted on all of it, so
    // that what the caller asks next sees its effect, as after a real
    // mouse and keyboard.
    if (request.method == "ui.input" && outcome && state.input_fed < state.input_queued) {
      state.input_replies.push_back({std::move(request), std::move(outcome), state.input_queued});
      continue;
    }
    request.reply(std::move(outcome));
  }

  // Input whose window went away (closed by the input itself, say) is
  // dropped; its requests are answered, with what they queued.
  if (!state.synthetic_input.empty() && !window_exists(app, state.input_window)) {
    // Dropped events are counted as fed; otherwise input_fed would never reach the marks of the
    // waiting replies. The hold is reset too, since active modifiers in it would keep asking for
    // repaints below.
    state.input_fed += state.synthetic_input.size();
    state.synthetic_input.clear();
    state.hold = SyntheticHold{};
  }
  std::erase_if(state.input_replies, [&](ControlState::InputReply& waiting) {
    if (waiting.request.is_abandoned()) return true;
    if (state.input_fed < waiting.ends_at) return false;
    // The frames after the last event are those of the window it went to.
    if (window_exists(app, state.input_window) && current != state.input_window) return false;
    // Counts down only on passes that got through the tests above, so a frames_left of 2 lets two
    // such passes go by and answers on the third. If the window is gone, the reply goes out at
    // once.
    if (waiting.frames_left-- > 0 && window_exists(app, state.input_window)) return false;
    waiting.request.reply(std::move(waiting.answer));
    return true;
  });

  // Pictures that never came.
  bool waiting = false;
  {
    std::lock_guard lock(shots->mutex);
    std::erase_if(shots->shots, [&](PendingScreenshot& shot) {
      // Age is measured in frame time from when the call was queued, so it can only run out while
      // frames are being drawn.
      if (now - shot.requested_at < kScreenshotTimeoutSeconds) return false;
      shot.request.reply(std::unexpected(std::string("the window didn't deliver a screenshot (is it visible?)")));
      return true;
    });
    waiting = !shots->shots.empty();
  }
  // Keeps frames coming so that a picture can arrive or the timeout can be noticed, even when
  // nothing else needs drawing.
  if (waiting) repaint();

  // Synthetic input keeps frames coming until the widgets have seen it all.
  if (!state.synthetic_input.empty() || !state.input_replies.empty()) {
    // Set again on each pass while input or replies are pending, so two more frames are requested
    // after the last of them is done. Held modifiers keep the repaints going beyond that.
    state.frames_after_input = 2;
    repaint();
    if (state.input_window != current && app.window_system) app.window_system->repaint(state.input_window);
  } else if (state.frames_after_input > 0 || state.hold.modifiers_active) {
    if (state.frames_after_input > 0) --state.frames_after_input;
    repaint();
  }
}

ControlState::~ControlState() {
  // The contexts still here outlive this state: their hooks must not call
  // into it any more.
  for (const auto& [context, hook] : context_hooks) ImGui::RemoveContextHook(context, hook);
}

}  // namespace sketvane::ui::control
