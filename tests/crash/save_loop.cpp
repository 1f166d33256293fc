// Saves the settings file again and again, each time with one more site, and
// prints the number of each save that completed. The crash test kills it at
// random moments and checks what is left on disk.
//
// Usage: save-loop SETTINGS_FILE COUNT

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/store/settings_file.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: save-loop SETTINGS_FILE COUNT\n");
    return 2;
  }
  const std::filesystem::path path = argv[1];
  const int count = std::atoi(argv[2]);
  const brindle::LoadedSettings loaded = brindle::load_settings(path);
  if (loaded.unreadable) {
    std::fprintf(stderr, "%s\n", loaded.unreadable->c_str());
    return 1;
  }
  brindle::Data data = loaded.data;
  data.pin_hash = "$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(data.sites.size());
    data.sites.push_back({"Site " + n, "https://site" + n + ".example/", "site" + n + ".example"});
    if (!brindle::save_settings(path, data)) return 1;
    std::printf("%zu\n", data.sites.size());
    std::fflush(stdout);
  }
  return 0;
}
