// zWin32PrefServer: preference texts in the user's preference file.
#include <string>

#include "kernel/zkernelserver.h"
#include "kernel/ztypes.h"
#include "misc/zprefstore.h"
#include "misc/zwin32prefserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zWin32PrefServer, zwin32prefserver, "zprefserver")

zWin32PrefServer::zWin32PrefServer() : rootKey(nullptr) {}

// Closes an open server here, so the store is freed with it.
zWin32PrefServer::~zWin32PrefServer() {
  if (this->IsOpen()) this->Close();
}

// Opens the base server first. If the store cannot open, the base is closed again, leaving the
// server closed with rootKey null.
bool zWin32PrefServer::Open() {
  z_assert(0 == this->rootKey);
  if (!zPrefServer::Open()) return false;
  zPrefStore* store = new zPrefStore;
  if (!store->Open(this->GetCompanyName().Get(), this->GetApplicationName().Get())) {
    delete store;
    zPrefServer::Close();
    return false;
  }
  this->rootKey = store;
  return true;
}

// Resets rootKey to null after freeing it, because Open asserts that rootKey is null.
void zWin32PrefServer::Close() {
  z_assert(this->isOpen);
  z_assert(0 != this->rootKey);
  this->rootKey->Close();
  delete this->rootKey;
  this->rootKey = nullptr;
  zPrefServer::Close();
}

bool zWin32PrefServer::KeyExists(const zString& key) {
  z_assert(0 != this->rootKey);
  z_assert(!key.IsEmpty());
  return this->rootKey->Exists(key.Get());
}

bool zWin32PrefServer::WriteGeneric(const zString& key, const zString& value) {
  z_assert(0 != this->rootKey);
  z_assert(!key.IsEmpty());
  return this->rootKey->Set(key.Get(), value.Get());
}

// A missing key or unreadable file gives empty text. A value of ReadBufferSize bytes or more is
// logged and also read as empty text.
zString zWin32PrefServer::ReadGeneric(const zString& key) {
  z_assert(0 != rootKey);
  z_assert(!key.IsEmpty());
  std::string value;
  if (!this->rootKey->Get(key.Get(), value)) return zString();
  if (value.size() >= (size_t)ReadBufferSize) {
    z_printf("zWin32PrefServer: value '%s' is %d bytes long, more than fit into %d, reading empty text\n", key.Get(),
             (int)value.size(), ReadBufferSize);
    return zString();
  }
  return zString(value.c_str());
}

zString zWin32PrefServer::GetStorePath() const {
  // Gives empty text while no store is open.
  if (!this->rootKey) return zString();
  return zString(this->rootKey->GetPath().c_str());
}
