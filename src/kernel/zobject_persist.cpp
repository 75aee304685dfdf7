// The object model's side of persistence: SaveAs and Clone on objects and
// hierarchy objects, and the kernel's Load and LoadAs. They all go through
// the persistence server at /sys/servers/persist; without one, saving and
// cloning are fatal assertions and loading finds nothing.
#include "kernel/zkernelserver.h"
#include "kernel/zobject.h"
#include "kernel/zroot.h"

#include "kernel/zpersistserver.h"
#include "util/zarray.h"

bool zObject::SaveAs(const char* name) {
  z_assert(name);
  zPersistServer* ps = zKernelServer::ks ? zKernelServer::ks->GetPersistServer() : nullptr;
  z_assert(ps);
  if (!ps->BeginObject(this, name, false)) z_input_error("zObject::SaveAs(): BeginObject() failed!");
  const bool ok = this->SaveCmds(ps);
  ps->EndObject(false);
  return ok;
}

zObject* zObject::Clone(const char* /*name*/) {
  zPersistServer* ps = zKernelServer::ks ? zKernelServer::ks->GetPersistServer() : nullptr;
  z_assert(ps);
  const int oldMode = ps->GetSaveMode();
  ps->SetSaveMode(1);
  if (!ps->BeginObject(this, nullptr, false)) z_input_error("zObject::Clone(): BeginObject() failed!");
  this->SaveCmds(ps);
  ps->EndObject(false);
  zObject* clone = ps->GetClone();
  ps->SetSaveMode(oldMode);
  return clone;
}

bool zRoot::SaveAs(const char* name) {
  z_assert(name);
  zPersistServer* ps = zKernelServer::ks ? zKernelServer::ks->GetPersistServer() : nullptr;
  z_assert(ps);
  if (!ps->BeginObject(this, name, true)) z_input_error("zRoot::SaveAs(): BeginObject() failed!");
  const bool ok = this->SaveCmds(ps);
  for (zRoot* c = this->GetHead(); c; c = c->GetSucc()) c->SaveAs(c->GetName());
  ps->EndObject(true);
  return ok;
}

zObject* zRoot::Clone(const char* name) {
  z_assert(name);
  zPersistServer* ps = zKernelServer::ks ? zKernelServer::ks->GetPersistServer() : nullptr;
  z_assert(ps);
  const int oldMode = ps->GetSaveMode();
  ps->SetSaveMode(1);
  // Take the children before the copy exists: when the working object is
  // this object or lies below it, the copy becomes one of the children and
  // must not be cloned into itself.
  zArray<zRoot*> children;
  for (zRoot* c = this->GetHead(); c; c = c->GetSucc()) children.Append(c);
  if (!ps->BeginObject(this, name, true)) z_input_error("zRoot::Clone(): BeginObject() failed!");
  this->SaveCmds(ps);
  for (int i = 0; i < children.Size(); i++) children[i]->Clone(children[i]->GetName());
  ps->EndObject(true);
  zObject* clone = ps->GetClone();
  ps->SetSaveMode(oldMode);
  return clone;
}

zObject* zKernelServer::Load(const char* path) {
  z_assert(path);
  this->Lock();
  zPersistServer* ps = this->GetPersistServer();
  zObject* obj = ps ? ps->LoadObject(path, nullptr) : nullptr;
  this->Unlock();
  return obj;
}

zRoot* zKernelServer::LoadAs(const char* path, const char* name) {
  z_assert(path && name);
  this->Lock();
  zPersistServer* ps = this->GetPersistServer();
  zObject* obj = ps ? ps->LoadObject(path, name) : nullptr;
  if (obj) z_assert(obj->IsA("zroot"));
  this->Unlock();
  return static_cast<zRoot*>(obj);
}
