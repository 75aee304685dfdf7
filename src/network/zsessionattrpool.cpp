// Named text attributes of a LAN session.
#include "network/zsessionattrpool.h"


#include "kernel/ztypes.h"

zSessionAttrPool::zSessionAttrPool() : maxAttrs(DefaultMaxAttrs), refusalLogged(false) {}

bool zSessionAttrPool::Set(const char* name, const char* val) {
  z_assert(name && val);
  const auto found = this->index.find(name);
  if (found != this->index.end()) {
    this->attrs[(size_t)found->second].second = val;
    return true;
  }
  if ((int)this->attrs.size() >= this->maxAttrs) {
    // Names come from peers too: one line, not one per refused name.
    if (!this->refusalLogged) {
      z_printf("zSessionAttrPool: attribute '%.63s' refused, already %d attributes\n", name, this->maxAttrs);
      this->refusalLogged = true;
    }
    return false;
  }
  this->index.emplace(name, (int)this->attrs.size());
  this->attrs.emplace_back(zString(name), zString(val));
  return true;
}

bool zSessionAttrPool::Remove(const char* name) {
  z_assert(name);
  const auto found = this->index.find(name);
  if (found == this->index.end()) return false;
  const int at = found->second;
  this->index.erase(found);
  this->attrs.erase(this->attrs.begin() + at);
  for (int i = at; i < (int)this->attrs.size(); i++) this->index[this->attrs[(size_t)i].first.Get()] = i;
  return true;
}

const char* zSessionAttrPool::Get(const char* name) const {
  z_assert(name);
  const auto found = this->index.find(name);
  return found == this->index.end() ? nullptr : this->attrs[(size_t)found->second].second.Get();
}

void zSessionAttrPool::GetAt(int index, const char*& name, const char*& val) const {
  z_assert(index >= 0 && index < (int)this->attrs.size());
  name = this->attrs[(size_t)index].first.Get();
  val = this->attrs[(size_t)index].second.Get();
}

void zSessionAttrPool::SetMaxAttrs(int n) { this->maxAttrs = n > 0 ? n : 1; }
