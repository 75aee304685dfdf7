/*
  zGuiBrush: a named reference to a brush of a skin, held by widgets (four
  per widget: default, pressed, highlight, disabled).

  The name is resolved lazily against the GUI server's current skin, falling
  back to the other GUI's skin (zGuiServer::ToggleSystemGui); a name no skin
  knows is a fatal error. The resolved entry is remembered together with the
  skin and the skin's brush generation, so a skin that is rebuilt
  (BeginBrushes) or destroyed makes its brushes resolve again on their next
  use instead of pointing at entries that are gone.

      zGuiBrush brush("button_n");
      zGuiResource* res = brush.GetGuiResource();   // resolves, marks used this frame
*/
#pragma once

#include "kernel/zref.h"
#include "util/zstring.h"

class zGuiResource;
class zGuiSkin;

class zGuiBrush {
 public:
  // No name.
  zGuiBrush();
  // With a name (null: none).
  explicit zGuiBrush(const char* name);
  // Forgets the resolved entry.
  ~zGuiBrush();
  zGuiBrush(const zGuiBrush&) = delete;
  zGuiBrush& operator=(const zGuiBrush&) = delete;

  // Sets the name (null: none) and forgets the resolved entry.
  void SetName(const char* name);
  // The name ("" when none).
  const char* GetName() const { return this->name.Get(); }
  // The name, or null when none.
  const char* GetNameOrNull() const { return this->name.IsEmpty() ? nullptr : this->name.Get(); }
  // True when the brush has a name.
  bool HasName() const { return !this->name.IsEmpty(); }
  // True while resolved to an entry of a living skin of the current brush generation.
  bool IsLoaded() const;
  // Resolves the name (fatal error when no skin has it); false for a brush without a name.
  bool Load();
  // Forgets the resolved entry and its skin.
  void Unload();
  // The resolved entry (resolving on demand) marked used in this frame; null without a name.
  zGuiResource* GetGuiResource();

 private:
  zString name;
  zRef<zGuiSkin> refSkin;
  zGuiResource* guiResource;
  int generation;
};
