// Named text attributes of a LAN session.
#include "network/zsessionattrpool.h"

#include <cstring>

#include "kernel/ztypes.h"

zSessionAttrPool::zSessionAttrPool() : maxAttrs(DefaultMaxAttrs) {}

bool zSessionAttrPool::Set(const char* name, const char* val) {
  z_assert(name && val);
  for (auto& a : this->attrs) {
    if (strcmp(a.first.Get(), name) == 0) {
      a.second = val;
      return true;
    }
  }
  if ((int)this->attrs.size() >= this->maxAttrs) {
    z_printf("zSessionAttrPool: attribute '%.63s' refused, already %d attributes\n", name, this->maxAttrs);
    return false;
  }
  this->attrs.emplace_back(zString(name), zString(val));
  return true;
}

const char* zSessionAttrPool::Get(const char* name) const {
  z_assert(name);
  for (const auto& a : this->attrs) {
    if (strcmp(a.first.Get(), name) == 0) return a.second.Get();
  }
  return nullptr;
}

void zSessionAttrPool::GetAt(int index, const char*& name, const char*& val) const {
  z_assert(index >= 0 && index < (int)this->attrs.size());
  name = this->attrs[(size_t)index].first.Get();
  val = this->attrs[(size_t)index].second.Get();
}

void zSessionAttrPool::SetMaxAttrs(int n) { this->maxAttrs = n > 0 ? n : 1; }
