// zPrefServer: the typed preferences interface over a text store.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"
#include "misc/zprefserver.h"
#include "util/zarray.h"

Z_IMPLEMENT_CLASS(zPrefServer, zprefserver, "zroot")

zPrefServer* zPrefServer::Singleton = nullptr;

// Only one instance may exist at a time: the constructor asserts that no instance is registered
// yet, and the destructor clears the registration.
zPrefServer::zPrefServer() : isOpen(false) {
  z_assert(0 == Singleton);
  Singleton = this;
}

zPrefServer::~zPrefServer() {
  // The server is closed before Singleton is cleared, so Close's assert holds even when the owner
  // never closed it.
  if (this->isOpen) zPrefServer::Close();
  z_assert(Singleton);
  Singleton = nullptr;
}

zPrefServer* zPrefServer::Instance() {
  z_assert(Singleton);
  return Singleton;
}

// Open only sets the flag after asserting its preconditions, and it always answers true.
bool zPrefServer::Open() {
  z_assert(!this->isOpen);
  z_assert(!this->GetCompanyName().IsEmpty());
  z_assert(!this->GetApplicationName().IsEmpty());
  this->isOpen = true;
  return true;
}

void zPrefServer::Close() {
  z_assert(this->isOpen);
  this->isOpen = false;
}

// In this class the store is empty: every Write* returns false, and every Read* yields "", 0, 0.0,
// false or zeros.
bool zPrefServer::KeyExists(const zString& key) { return false; }

bool zPrefServer::WriteGeneric(const zString& key, const zString& value) { return false; }

zString zPrefServer::ReadGeneric(const zString& key) { return zString(); }

bool zPrefServer::WriteString(const zString& key, const zString& value) { return this->WriteGeneric(key, value); }

bool zPrefServer::WriteInt(const zString& key, int value) {
  char buf[32];
  // 32 bytes is enough for any int; INT_MIN takes 11 characters.
  snprintf(buf, sizeof(buf), "%d", value);
  return this->WriteGeneric(key, buf);
}

bool zPrefServer::WriteFloat(const zString& key, float value) {
  // "%.6f" of the largest float needs 47 characters.
  char buf[64];
  snprintf(buf, sizeof(buf), "%.6f", (double)value);
  return this->WriteGeneric(key, buf);
}

bool zPrefServer::WriteBool(const zString& key, bool value) { return this->WriteGeneric(key, value ? "true" : "false"); }

bool zPrefServer::WriteVector4(const zString& key, const vector4& value) {
  char buf[256];
  // Four "%f" values of at most 47 characters each, plus 3 commas, come to 191 characters, which
  // fits in 256.
  snprintf(buf, sizeof(buf), "%f,%f,%f,%f", (double)value.x, (double)value.y, (double)value.z, (double)value.w);
  return this->WriteGeneric(key, buf);
}

bool zPrefServer::WriteVector3(const zString& key, const vector3& value) {
  char buf[256];
  // Three values plus 2 commas come to at most 143 characters.
  snprintf(buf, sizeof(buf), "%f,%f,%f", (double)value.x, (double)value.y, (double)value.z);
  return this->WriteGeneric(key, buf);
}

zString zPrefServer::ReadString(const zString& key) { return this->ReadGeneric(key); }

int zPrefServer::ReadInt(const zString& key) {
  const zString text = this->ReadGeneric(key);
  // The decimal conversion of atoi, without its undefined overflow.
  errno = 0;
  // strtol stops at the first character that is not a digit and gives 0 for "". The result is then
  // clamped to the int range: "3000000000" reads as INT_MAX where long is wider than int.
  const long v = strtol(text.Get(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

float zPrefServer::ReadFloat(const zString& key) {
  const zString text = this->ReadGeneric(key);
  // An empty or non-numeric text reads as 0.0.
  return strtof(text.Get(), nullptr);
}

// Only the exact text "true" reads as true; "TRUE" or "1" read as false.
bool zPrefServer::ReadBool(const zString& key) { return this->ReadGeneric(key) == "true"; }

bool zPrefServer::ParseVector(const zString& key, const zString& text, int count, float* out) {
  zArray<zString> tokens;
  text.Tokenize(",", tokens);
  // The part count must match exactly. For example, "1,2" read as a vector3 has 2 parts, so it is
  // logged and read as zeros. An empty text is reported as unset rather than as a wrong count.
  if (tokens.Size() != count) {
    if (text.IsEmpty()) {
      z_printf("zPrefServer: vector '%s' is not set, reading zeros\n", key.Get());
    } else {
      z_printf("zPrefServer: vector '%s' has %d parts instead of %d ('%s'), reading zeros\n", key.Get(),
               tokens.Size(), count, text.Get());
    }
    return false;
  }
  for (int i = 0; i < count; i++) out[i] = strtof(tokens[i].Get(), nullptr);
  return true;
}

vector4 zPrefServer::ReadVector4(const zString& key) {
  float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // ParseVector writes to out only when it succeeds, so a failed read returns zeros.
  if (!this->ParseVector(key, this->ReadGeneric(key), 4, v)) return vector4(0.0f, 0.0f, 0.0f, 0.0f);
  return vector4(v[0], v[1], v[2], v[3]);
}

vector3 zPrefServer::ReadVector3(const zString& key) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  if (!this->ParseVector(key, this->ReadGeneric(key), 3, v)) return vector3(0.0f, 0.0f, 0.0f);
  return vector3(v[0], v[1], v[2]);
}
