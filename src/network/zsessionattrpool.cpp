// Named text attributes of a LAN session.
#include "network/zsessionattrpool.h"

#include "kernel/ztypes.h"

// Sequence numbers start at 1 and stamps at 0. A cursor of 0 therefore starts at the first entry,
// and since 0 matches every live entry.
zSessionAttrPool::zSessionAttrPool()
    : numAttrs(0),
      numChanged(0),
      changedCursor(0),
      nextSeq(1),
      stamp(0),
      maxAttrs(DefaultMaxAttrs),
      logRefusals(true),
      refusalLogged(false) {}

// Returns 0 when the value is unchanged, 1 when it was set or added, and -1 when the name is
// refused because the pool is full.
int zSessionAttrPool::Update(const char* name, const char* val) {
  z_assert(name && val);
  const auto found = this->index.find(std::string_view(name));
  if (found != this->index.end()) {
    Entry& e = this->entries[this->Locate(found->second)];
    if (e.value == val) return 0;
    e.value = val;
    e.changedAt = ++this->stamp;
    if (!e.changed) {
      e.changed = true;
      this->numChanged++;
    }
    return 1;
  }
  // Once refusalLogged is set, further refusals return -1 without a line.
  if (this->numAttrs >= this->maxAttrs) {
    // Names come from peers too: one line, not one per refused name.
    if (this->logRefusals && !this->refusalLogged) {
      z_printf("zSessionAttrPool: attribute '%.63s' refused, already %d attributes\n", name, this->maxAttrs);
      this->refusalLogged = true;
    }
    return -1;
  }
  // Holes beyond the live attributes are closed before the pool grows further.
  const int holes = (int)this->entries.size() - this->numAttrs;
  // With 10 live attributes, 85 entries hold 75 holes, which is more than 74, so the pool is
  // compacted before the new entry.
  if (holes > this->numAttrs + 64) this->Compact();
  this->index.emplace(name, this->nextSeq);
  this->entries.push_back(Entry{name, val, this->nextSeq++, ++this->stamp, true, true});
  this->numAttrs++;
  this->numChanged++;
  return 1;
}

// Marks an existing attribute changed without altering its value, so NextChanged and NextSince
// report it again.
bool zSessionAttrPool::Touch(const char* name) {
  z_assert(name);
  const auto found = this->index.find(std::string_view(name));
  if (found == this->index.end()) return false;
  Entry& e = this->entries[this->Locate(found->second)];
  e.changedAt = ++this->stamp;
  if (!e.changed) {
    e.changed = true;
    this->numChanged++;
  }
  return true;
}

size_t zSessionAttrPool::Locate(uint64_t seq) const {
  // Entries stay in insertion order, holes and compaction included: the first at or after `seq` is found by halving.
  size_t lo = 0, hi = this->entries.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (this->entries[mid].seq < seq) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Returns 1 with the next live entry changed after the stamp since, 0 at the end, and -1 when
// budget runs out first. Every entry examined, skipped ones included, costs one unit. The cursor
// is left on the next sequence number, so a later call resumes there.
int zSessionAttrPool::NextSince(uint64_t& cursor, uint64_t since, const char*& name, const char*& val, int& budget) const {
  for (size_t i = this->Locate(cursor); i < this->entries.size(); i++) {
    if (budget <= 0) return -1;
    budget--;
    const Entry& e = this->entries[i];
    cursor = e.seq + 1;
    if (!e.live || e.changedAt <= since) continue;
    name = e.name.c_str();
    val = e.value.c_str();
    return 1;
  }
  return 0;
}

// Walks the entries round-robin from changedCursor and clears the mark of the first live, marked
// entry it finds. Remove keeps numChanged equal to the number of live marked entries.
bool zSessionAttrPool::NextChanged(const char*& name, const char*& val) {
  if (this->numChanged == 0) return false;
  // At least one live entry is marked: one round over the entries finds it.
  for (;;) {
    if (this->changedCursor >= this->entries.size()) this->changedCursor = 0;
    Entry& e = this->entries[this->changedCursor++];
    if (!e.live || !e.changed) continue;
    e.changed = false;
    this->numChanged--;
    name = e.name.c_str();
    val = e.value.c_str();
    return true;
  }
}

// The entry stays behind as a hole that keeps its sequence number, so Locate still works; its
// strings are freed at once.
bool zSessionAttrPool::Remove(const char* name) {
  z_assert(name);
  const auto found = this->index.find(std::string_view(name));
  if (found == this->index.end()) return false;
  Entry& e = this->entries[this->Locate(found->second)];
  if (e.changed) this->numChanged--;
  e.changed = false;
  e.live = false;
  e.name.clear();
  e.name.shrink_to_fit();
  e.value.clear();
  e.value.shrink_to_fit();
  this->index.erase(found);
  this->numAttrs--;
  return true;
}

const char* zSessionAttrPool::Get(const char* name) const {
  z_assert(name);
  const auto found = this->index.find(std::string_view(name));
  return found == this->index.end() ? nullptr : this->entries[this->Locate(found->second)].value.c_str();
}

// Const callers such as GetAt compact too; the cursor restarts because positions have moved.
void zSessionAttrPool::Compact() const {
  size_t to = 0;
  for (size_t from = 0; from < this->entries.size(); from++) {
    if (!this->entries[from].live) continue;
    // The index names places in insertion order, which moving keeps: it is not touched.
    if (to != from) this->entries[to] = std::move(this->entries[from]);
    to++;
  }
  this->entries.resize(to);
  this->changedCursor = 0;
}

// Compacting first makes index a position among live attributes in insertion order.
void zSessionAttrPool::GetAt(int index, const char*& name, const char*& val) const {
  z_assert(index >= 0 && index < this->numAttrs);
  if ((int)this->entries.size() != this->numAttrs) this->Compact();
  name = this->entries[(size_t)index].name.c_str();
  val = this->entries[(size_t)index].value.c_str();
}

// Values below 1 become 1.
void zSessionAttrPool::SetMaxAttrs(int n) { this->maxAttrs = n > 0 ? n : 1; }
