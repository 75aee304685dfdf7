// The preference file: parsed as the preference store reads it, written back
// and parsed again (the entries must come back unchanged), read and changed
// through the store, and every value read through the preferences server as
// each type the program reads (text, integer, float, bool, vector3, vector4).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzzenv.h"
#include "kernel/zkernelserver.h"
#include "misc/zprefserver.h"
#include "misc/zprefstore.h"

namespace {

// The preferences server of the program's kind, for the company and application of the input's file.
zPrefServer* PrefServer() {
  static zPrefServer* pref = nullptr;
  if (!pref) {
    pref = static_cast<zPrefServer*>(zfuzz::Kernel()->New("zwin32prefserver", "/sys/servers/pref"));
    pref->SetCompanyName("Fuzz Works");
    pref->SetApplicationName("Prefs");
  }
  return pref;
}

}  // namespace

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
  // The file again (the store wrote a value), read by the preferences server as the program reads it.
  zfuzz::WriteInput(data, size, "config/Fuzz Works/Prefs");
  zPrefServer* pref = PrefServer();
  if (pref->Open()) {
    for (const auto& entry : entries) {
      const zString key(entry.first.c_str());
      if (key.IsEmpty()) continue;
      pref->ReadString(key);
      pref->ReadInt(key);
      pref->ReadFloat(key);
      pref->ReadBool(key);
      pref->ReadVector3(key);
      pref->ReadVector4(key);
    }
    pref->Close();
  }
  return 0;
}

void zfuzz_write_seeds(const std::string& dir) {
  const zPrefStore::Entries entries = {
      {"volume", "7"}, {"greeting", "Hello\nWorld"}, {"key=with=equals", "a\\b"}, {"#hash", "x\r"}, {"detail", "2"},
      {"pos", "1.000000,2.000000,3.000000"}, {"color", "0.5,0.25,1,0.75"}, {"fullscreen", "true"},
      {"gamma", "1.200000"}, {"big", "99999999999"}, {"neg", "-12abc"}};
  zfuzz::WriteSeed(dir, "written", zPrefStore::Format(entries));
  zfuzz::WriteSeed(dir, "handmade", "# preferences\r\nvolume=3\r\n\nbroken line\n=empty key\nvolume=4\n");
}
