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
  its value. Only the session server removes attributes (the mirrored ones
  of a member that left); a removed name that is set again goes last. Names and values are kept by the pool
  itself, so names that peers choose never reach a global registry. The
  pool holds at most GetMaxAttrs attributes (256 unless set): a new name
  beyond that is refused and logged (once per pool). Names are found
  through an index, so a pool of thousands of attributes stays quick.
*/
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/zstring.h"

class zSessionAttrPool {
 public:
  // Default cap on the number of attributes.
  static constexpr int DefaultMaxAttrs = 256;

  // An empty pool.
  zSessionAttrPool();

  // Sets `name` to `val` (both asserted non-null); false when a new name is refused by the cap.
  bool Set(const char* name, const char* val);
  // Removes `name` (asserted non-null); false when there is no such attribute.
  bool Remove(const char* name);
  // The value of `name` (asserted non-null), or null.
  const char* Get(const char* name) const;
  // Number of attributes.
  int GetNumAttrs() const { return (int)this->attrs.size(); }
  // Name and value of the attribute at `index` (asserted in range).
  void GetAt(int index, const char*& name, const char*& val) const;
  // Sets the cap on the number of attributes (at least 1).
  void SetMaxAttrs(int n);
  // The cap on the number of attributes.
  int GetMaxAttrs() const { return this->maxAttrs; }

 private:
  std::vector<std::pair<zString, zString>> attrs;
  // Name to position in `attrs`.
  std::unordered_map<std::string, int> index;
  int maxAttrs;
  // A refused name was logged already.
  bool refusalLogged;
};
