/*
  zSessionAttrPool: named text attributes of a LAN session (the server's
  attributes, a joined client's attributes, a proxy's copy of its server's).

      zSessionAttrPool attrs;
      attrs.Set("PlayerName", "Anna");
      const char* v = attrs.Get("PlayerName");   // "Anna", null when absent
      for (int i = 0; i < attrs.GetNumAttrs(); i++) {
        const char* name; const char* value;
        attrs.GetAt(i, name, value);
      }

  Attributes keep their insertion order; setting an existing name replaces
  its value. Only the session server and the proxies remove attributes
  (the mirrored ones of a member that left); a removed name that is set
  again goes last. Names and values are kept by the pool itself, so names
  that peers choose never reach a global registry. The pool holds at most
  GetMaxAttrs attributes (256 unless set): a new name beyond that is
  refused and, unless the owner logs refusals itself (SetLogRefusals),
  logged once per pool.

  Cost: Get, Set and Remove find a name's place through an index and the
  attribute by halving the pool (logarithmic time); a removal leaves a
  hole that the next GetAt after removals (or a pool that holds more
  holes than attributes) closes in one pass that moves the attributes and
  leaves the index alone, so a frame that removes and sets thousands of
  attributes costs what it changes, not that times the pool's size.

  Changes: a new attribute, a changed value and Touch mark an attribute
  changed; NextChanged hands the changed ones out (in pool order, going on
  where the last call stopped) and clears their marks, so the session
  server sends what changed without keeping names of its own:

      while (attrs.NextChanged(name, value)) ... send ...

  Passes: every attribute keeps its place in insertion order (a cursor
  that survives removals) and the stamp of its last change (GetStamp
  counts changes). NextSince walks from a cursor to the attributes changed
  after a stamp, so one reader can be brought up to date bit by bit, a
  bounded number of attributes at a time, while the pool keeps changing:

      uint64_t cursor = 0;
      const uint64_t since = 0, start = attrs.GetStamp();   // 0: everything
      int budget = 500;
      while (attrs.NextSince(cursor, since, name, value, budget) > 0) ... send ...
      // 0: the end was reached (changes after `start` need another pass), -1: the budget is spent
*/
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class zSessionAttrPool {
 public:
  // Default cap on the number of attributes.
  static constexpr int DefaultMaxAttrs = 256;

  // An empty pool.
  zSessionAttrPool();

  // Sets `name` to `val` (both asserted non-null); false when a new name is refused by the cap.
  bool Set(const char* name, const char* val) { return this->Update(name, val) >= 0; }
  // Sets `name` to `val` (both asserted non-null): 1 when it is new or its value changed, 0 when it held `val`, -1 when refused.
  int Update(const char* name, const char* val);
  // Removes `name` (asserted non-null); false when there is no such attribute.
  bool Remove(const char* name);
  // The value of `name` (asserted non-null), or null.
  const char* Get(const char* name) const;
  // Number of attributes.
  int GetNumAttrs() const { return this->numAttrs; }
  // Name and value of the attribute at `index` (asserted in range).
  void GetAt(int index, const char*& name, const char*& val) const;
  // Sets the cap on the number of attributes (at least 1).
  void SetMaxAttrs(int n);
  // The cap on the number of attributes.
  int GetMaxAttrs() const { return this->maxAttrs; }
  // Whether the pool logs a refused name itself (once; the default) or leaves that to its owner.
  void SetLogRefusals(bool log) { this->logRefusals = log; }
  // Marks `name` changed (asserted non-null); false when there is no such attribute.
  bool Touch(const char* name);
  // Number of attributes marked changed.
  int GetNumChanged() const { return this->numChanged; }
  // The next attribute marked changed, whose mark it clears; false when none is marked.
  bool NextChanged(const char*& name, const char*& val);
  // Number of changes so far (new attributes, changed values, Touch): the stamp of the last one.
  uint64_t GetStamp() const { return this->stamp; }
  // From `cursor` on (0: the first attribute), the next attribute last changed after stamp `since`: 1 and
  // `cursor` past it; 0 at the end; -1 when `budget` (attributes looked at, counted down) ran out first.
  int NextSince(uint64_t& cursor, uint64_t since, const char*& name, const char*& val, int& budget) const;

 private:
  // One attribute; a removed one stays as a hole (`live` false) until the next compaction.
  struct Entry {
    std::string name;
    std::string value;
    // Place in insertion order (grows with every new attribute) and the stamp of the last change.
    uint64_t seq;
    uint64_t changedAt;
    bool live;
    bool changed;
  };
  // A hash of names that finds a name given as a text without copying it.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  // Closes the holes left by removals (keeps the order).
  void Compact() const;
  // The position in `entries` of the attribute at place `seq` (or of the first after it).
  size_t Locate(uint64_t seq) const;

  mutable std::vector<Entry> entries;
  // Name to place in insertion order (the attribute's `seq`).
  std::unordered_map<std::string, uint64_t, NameHash, std::equal_to<>> index;
  int numAttrs;
  int numChanged;
  // Where NextChanged goes on looking.
  mutable size_t changedCursor;
  // The next attribute's place, and the changes so far.
  uint64_t nextSeq;
  uint64_t stamp;
  int maxAttrs;
  bool logRefusals;
  // A refused name was logged already.
  bool refusalLogged;
};
