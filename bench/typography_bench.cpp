// The Typography section and its font family popup in interface frames:
// - the section over 200 selected text layers of 50 style runs each (the
//   distinct styles, common values and rows of one frame);
// - the family popup over 1,000 installed families, renamed copies of a
//   built-in face written by python3-fonttools into a folder that is
//   indexed like the system's font folders, scrolled down its whole list
//   with a cold preview cache. Besides the frame time it counts the font
//   files opened on the interface thread, which must stay 0: style names
//   come from the index and previews are rendered on their own thread.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "headless_toolkit.hpp"
#include "text/builtin_fonts.hpp"
#include "text/font_database.hpp"
#include "ui/editor_app.hpp"
#include "ui/font_preview/font_preview.hpp"
#include "ui/theme.hpp"
#include "ui/typography/font_picker.hpp"
#include "ui/typography/typography_section.hpp"

namespace {

std::atomic<long> g_ui_font_opens{0};
std::thread::id g_ui_thread;

bool is_font_path(const char* path) {
  if (!path) return false;
  const std::string_view p(path);
  return p.ends_with(".ttf") || p.ends_with(".otf") || p.ends_with(".ttc");
}

void note_open(const char* path) {
  if (is_font_path(path) && std::this_thread::get_id() == g_ui_thread) ++g_ui_font_opens;
}

}  // namespace

namespace {

// Forwards to the C library's own function of that name.
template <class Fn>
Fn next_symbol(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

int forward_open(const char* name, const char* path, int flags, mode_t mode) {
  note_open(path);
  using Open = int (*)(const char*, int, ...);
  return next_symbol<Open>(name)(path, flags, mode);
}

}  // namespace

// Every file the process opens passes here first, so the benchmark sees
// which thread opens font files.
extern "C" int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  return forward_open("open", path, flags, mode);
}
extern "C" int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  return forward_open("open64", path, flags, mode);
}
extern "C" FILE* fopen(const char* path, const char* mode) {
  note_open(path);
  return next_symbol<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}
extern "C" FILE* fopen64(const char* path, const char* mode) {
  note_open(path);
  return next_symbol<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}

namespace {

using namespace sketvane;
namespace fs = std::filesystem;
namespace json = base::json;

constexpr int kLayers = 200;
constexpr int kRuns = 50;
constexpr int kFamilies = 1000;

doc::Document text_document(std::vector<doc::NodeId>& ids) {
  doc::Document d;
  for (int i = 0; i < kLayers; ++i) {
    const doc::NodeId id =
        doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Text), "t", 0, i * 20.0, 400, 20).value();
    auto& text = *d.get_node_mut(id)->as<doc::kinds::Text>();
    text.characters = std::string(kRuns * 4, 'a');
    for (int r = 0; r < kRuns; ++r) {
      doc::TextStyle s = text.style;
      s.font_size = 10 + r % 7;
      s.font_style = r % 2 ? "Bold" : "Regular";
      text.runs.push_back({static_cast<std::uint64_t>(r * 4), static_cast<std::uint64_t>(r * 4 + 4), s});
    }
    text.normalize_runs();
    ids.push_back(id);
  }
  return d;
}

void BM_SectionFrame(benchmark::State& state) {
  bench::HeadlessToolkit toolkit(1440, 900, true);
  ui::store_tokens(ui::widget_memory(toolkit.context), ui::light_tokens());
  std::vector<doc::NodeId> ids;
  ui::EditorApp app(engine::Engine::from_document(text_document(ids)), ui::HostHooks{});
  const engine::DocHandle document = app.engine.active_tab()->document;
  for (auto _ : state) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({1190, 0});
    ImGui::SetNextWindowSize({250, 900});
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
    ui::typography_section(app, *document, ids);
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  state.SetLabel("200 text layers x 50 runs");
}
BENCHMARK(BM_SectionFrame)->Unit(benchmark::kMicrosecond);

// 1,000 renamed copies of Carlito Regular in a folder of their own, indexed
// into the process's font database once.
// The folder goes when the program ends; the faces in it are read lazily
// until then.
struct FontFolder {
  fs::path dir = fs::temp_directory_path() / ("sketvane-bench-fonts-" + std::to_string(::getpid()));
  ~FontFolder() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

void install_families() {
  static bool done = false;
  if (done) return;
  done = true;
  static const FontFolder folder;
  const fs::path& dir = folder.dir;
  fs::create_directories(dir);
  const fs::path source = dir / "source.ttf";
  for (const text::BuiltinFont& f : text::builtin_fonts()) {
    if (f.family == "Carlito" && f.style == "Regular") {
      std::ofstream(source, std::ios::binary)
          .write(reinterpret_cast<const char*>(f.data.data()), static_cast<std::streamsize>(f.data.size()));
    }
  }
  const fs::path script = dir / "copies.py";
  std::ofstream(script) << "import sys\n"
                           "from fontTools.ttLib import TTFont\n"
                           "src, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])\n"
                           "for i in range(n):\n"
                           "    f = TTFont(src)\n"
                           "    name = 'Bench Family %04d' % i\n"
                           "    for r in f['name'].names:\n"
                           "        if r.nameID in (1, 16):\n"
                           "            r.string = name\n"
                           "        elif r.nameID in (4,):\n"
                           "            r.string = name + ' Regular'\n"
                           "        elif r.nameID == 6:\n"
                           "            r.string = 'BenchFamily%04d-Regular' % i\n"
                           "    f.save('%s/bench-%04d.ttf' % (out, i))\n";
  const std::string command = "/usr/bin/python3 " + script.string() + " " + source.string() + " " + dir.string() +
                              " " + std::to_string(kFamilies) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return;
  fs::remove(source);
  text::PendingMap scan;
  text::scan_font_dir(dir, 0, scan);
  text::with_font_database_mut([&](text::FontDatabase& db) { db.merge_index(std::move(scan)); });
}

void BM_FamilyPopupScroll(benchmark::State& state) {
  install_families();
  g_ui_thread = std::this_thread::get_id();
  bench::HeadlessToolkit toolkit(1440, 900, true);
  ui::WidgetMemory& memory = ui::widget_memory(toolkit.context);
  ui::store_tokens(memory, ui::light_tokens());
  std::vector<doc::NodeId> ids;
  ui::EditorApp app(engine::Engine::from_document(doc::Document{}), ui::HostHooks{});
  const std::size_t families = text::font_family_names().size();
  float scroll = 0;
  bool opened = true;
  g_ui_font_opens = 0;
  for (auto _ : state) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({900, 40});
    ImGui::SetNextWindowSize({260, 440});
    ImGui::Begin("popup", nullptr, ImGuiWindowFlags_NoDecoration);
    // The list scrolls three rows a frame, the preview cache starting cold.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (std::strstr(w->Name, "font_list")) w->Scroll.y = scroll;
    }
    benchmark::DoNotOptimize(ui::font_picker("", opened, ui::family_preview_painter(app)));
    opened = false;
    ImGui::End();
    ImGui::Render();
    scroll += 3 * 26.0f;
    if (scroll > 26.0f * static_cast<float>(families)) scroll = 0;
  }
  state.counters["families"] = static_cast<double>(families);
  state.counters["ui_font_file_opens"] = static_cast<double>(g_ui_font_opens.load());
}
BENCHMARK(BM_FamilyPopupScroll)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
