#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-V") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::printf("sketvane-cli %s\n", SKETVANE_VERSION);
    return 0;
  }
  std::printf("sketvane-cli %s\nusage: sketvane-cli --version\n", SKETVANE_VERSION);
  return 0;
}
