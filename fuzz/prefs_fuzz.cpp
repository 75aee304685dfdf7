// The preference file: parsed as the preference store reads it, written back
// and parsed again (the entries must come back unchanged), and read and
// changed through the store.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "misc/zprefstore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::Kernel();
  const std::string text(reinterpret_cast<const char*>(data), size);
  zPrefStore::Entries entries, again;
  zPrefStore::Parse(text, "input", entries);
  zPrefStore::Parse(zPrefStore::Format(entries), "formatted", again);
  if (again != entries) {
    fprintf(stderr, "prefs: %zu entries read, %zu after writing them back and reading again\n", entries.size(),
            again.size());
    abort();
  }
  zPrefStore store;
  if (store.Open("Fuzz Works", "Prefs")) {
    zfuzz::WriteInput(data, size, "config/Fuzz Works/Prefs");
    std::string value;
    if (!entries.empty()) store.Get(entries.front().first.c_str(), value);
    store.Get("volume", value);
    store.Set("volume", "7");
    store.Close();
  }
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  const zPrefStore::Entries entries = {
      {"volume", "7"}, {"greeting", "Hello\nWorld"}, {"key=with=equals", "a\\b"}, {"#hash", "x\r"}, {"detail", "2"},
      {"pos", "1.000000,2.000000,3.000000"}};
  zfuzz::WriteSeed(dir, "written", zPrefStore::Format(entries));
  zfuzz::WriteSeed(dir, "handmade", "# preferences\r\nvolume=3\r\n\nbroken line\n=empty key\nvolume=4\n");
}
