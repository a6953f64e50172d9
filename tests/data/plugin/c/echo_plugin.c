// A plugin as a compiler builds one: it reads its input, logs it, asks the
// engine for the selection, keeps a setting and answers with an output.
#define IMPORT(name) __attribute__((import_module("sketvane"), import_name(name)))

IMPORT("reply_len") int reply_len(void);
IMPORT("reply_read") int reply_read(char* dst, int len);
IMPORT("log") void log_line(const char* text, int len);
IMPORT("set_output") void set_output(const char* text, int len);
IMPORT("selection") int selection(void);
IMPORT("setting_set") int setting_set(const char* key, int key_len, const char* value, int value_len);

static char input[256];
static char out[600];
static const char greeting[] = "echo: ";

__attribute__((export_name("sketvane_run"))) int sketvane_run(int input_len) {
  if (input_len > (int)sizeof input) return 2;
  int n = reply_read(input, input_len);
  log_line(input, n);
  int used = 0;
  for (int i = 0; greeting[i]; ++i) out[used++] = greeting[i];
  for (int i = 0; i < n; ++i) out[used++] = input[i];
  int len = selection();
  if (len > 256) return 3;
  out[used++] = ' ';
  used += reply_read(out + used, len);
  if (setting_set("last", 4, input, n) != 0) return 4;
  set_output(out, used);
  return 0;
}
