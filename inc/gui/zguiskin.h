/*
  zGuiSkin: the look of the GUI (script class "zguiskin", superclass
  "zroot"): a table of named brushes (zGuiResource), window and text
  colours, the window border, font names and named sounds.

  Skins are made by script under "/sys/share/rsrc/skins" through
  zGuiServer::NewSkin and filled with their script commands:

      set skin [/sys/servers/gui.newskin system]
      sel $skin
      .settextureprefix "textures:gui/"
      .settexturepostfix ".png"
      .beginbrushes
      .addbrush window skin 0 0 64 64 1 1 1 1      ;# texture "textures:gui/skin.png"
      .endbrushes
      .setsound ButtonClick "sounds:gui/buttonclick.wav"
      sel ..
      /sys/servers/gui.setskin $skin

  Widgets refer to brushes by name (zGuiBrush). Each entry is allocated on
  its own so that its address stays fixed while the table grows; BeginBrushes
  starts a new brush generation, which makes every brush resolved against
  the old entries resolve again. Textures of entries not used in a frame
  are unloaded at the end of the frame (UnloadUntouchedBrushes).
*/
#pragma once

#include <memory>
#include <vector>

#include "gui/zguiresource.h"
#include "kernel/zref.h"
#include "kernel/zroot.h"
#include "mathlib/vector2.h"
#include "mathlib/vector4.h"
#include "util/zstring.h"

class zSound3;

class zGuiSkin : public zRoot {
 public:
  // No brushes, default colours, fonts "GuiDefault"/"GuiSmall"/"GuiSmall".
  zGuiSkin();
  // Releases the brush entries and every sound it created.
  ~zGuiSkin() override;

  // Appends a brush (asserts a name, a texture name and a new name); its texture is prefix + texture + postfix.
  void AddBrush(const char* name, const char* texName, const vector2& pos, const vector2& size, const vector4& color);
  // Appends a render-target brush of width x height pixels (asserts a new name).
  void AddDynamicBrush(const char* name, int width, int height);
  // Destroys every brush entry and starts a new brush generation.
  void BeginBrushes();
  // Nothing (the pair is conventional).
  void EndBrushes() {}
  // The first entry of that name, or null (asserts a name).
  zGuiResource* FindBrush(const char* name);
  // The number of brush entries.
  int GetNumBrushes() const { return int(this->brushes.size()); }
  // The entry at `index` (asserts the range).
  zGuiResource* GetBrushAt(int index);
  // Changes whenever the table is rebuilt; brushes compare it.
  int GetGeneration() const { return this->generation; }
  // Unloads every valid entry not used in this frame, then clears every used mark.
  void UnloadUntouchedBrushes();

  // Creates a named, not yet loaded, non-positional sound (asserts a name and a sound from the audio server).
  void SetSound(const char* name, const char* filename);
  // The first sound of that name loaded on demand (fatal error when it cannot load), or null.
  zSound3* GetSound(const char* name);
  // True when the skin has a sound of that name (nothing is loaded).
  bool HasSound(const char* name) const;
  // Sets the volume of the named sound; nothing when unknown.
  void SetSoundVolume(const char* name, float volume);
  // The volume of the named sound, 0 when unknown.
  float GetSoundVolume(const char* name);

  // Sets the texture prefix (null: empty).
  void SetTexturePrefix(const char* s) { this->texPrefix = s ? s : ""; }
  // The texture prefix.
  const char* GetTexturePrefix() const { return this->texPrefix.Get(); }
  // Sets the texture postfix (null: empty).
  void SetTexturePostfix(const char* s) { this->texPostfix = s ? s : ""; }
  // The texture postfix.
  const char* GetTexturePostfix() const { return this->texPostfix.Get(); }
  // Sets the active window colour.
  void SetActiveWindowColor(const vector4& c) { this->activeWindowColor = c; }
  // The active window colour.
  const vector4& GetActiveWindowColor() const { return this->activeWindowColor; }
  // Sets the inactive window colour.
  void SetInactiveWindowColor(const vector4& c) { this->inactiveWindowColor = c; }
  // The inactive window colour.
  const vector4& GetInactiveWindowColor() const { return this->inactiveWindowColor; }
  // Sets the title text colour.
  void SetTitleTextColor(const vector4& c) { this->titleTextColor = c; }
  // The title text colour.
  const vector4& GetTitleTextColor() const { return this->titleTextColor; }
  // Sets the button text colour.
  void SetButtonTextColor(const vector4& c) { this->buttonTextColor = c; }
  // The button text colour.
  const vector4& GetButtonTextColor() const { return this->buttonTextColor; }
  // Sets the label text colour.
  void SetLabelTextColor(const vector4& c) { this->labelTextColor = c; }
  // The label text colour.
  const vector4& GetLabelTextColor() const { return this->labelTextColor; }
  // Sets the entry text colour.
  void SetEntryTextColor(const vector4& c) { this->entryTextColor = c; }
  // The entry text colour.
  const vector4& GetEntryTextColor() const { return this->entryTextColor; }
  // Sets the text colour.
  void SetTextColor(const vector4& c) { this->textColor = c; }
  // The text colour.
  const vector4& GetTextColor() const { return this->textColor; }
  // Sets the menu text colour.
  void SetMenuTextColor(const vector4& c) { this->menuTextColor = c; }
  // The menu text colour.
  const vector4& GetMenuTextColor() const { return this->menuTextColor; }
  // Sets the window border margins (left, top, right, bottom) in screen units.
  void SetWindowBorder(const vector4& b) { this->windowBorder = b; }
  // The window border margins.
  const vector4& GetWindowBorder() const { return this->windowBorder; }
  // Sets the window font name (asserts a name).
  void SetWindowFont(const char* n);
  // The window font name.
  const char* GetWindowFont() const { return this->windowFont.Get(); }
  // Sets the button font name (asserts a name).
  void SetButtonFont(const char* n);
  // The button font name.
  const char* GetButtonFont() const { return this->buttonFont.Get(); }
  // Sets the label font name (asserts a name).
  void SetLabelFont(const char* n);
  // The label font name.
  const char* GetLabelFont() const { return this->labelFont.Get(); }

 private:
  // The index of the first sound of that name, -1 when none.
  int FindSoundIndex(const char* name) const;

  std::vector<std::unique_ptr<zGuiResource>> brushes;
  int generation;
  zString texPrefix;
  zString texPostfix;
  vector4 activeWindowColor;
  vector4 inactiveWindowColor;
  vector4 titleTextColor;
  vector4 buttonTextColor;
  vector4 labelTextColor;
  vector4 entryTextColor;
  vector4 textColor;
  vector4 menuTextColor;
  vector4 windowBorder;
  zString windowFont;
  zString buttonFont;
  zString labelFont;
  std::vector<zString> soundNames;
  std::vector<std::unique_ptr<zRef<zSound3>>> sounds;
};

// Class-init of "zguiskin".
bool zguiskin_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguiskin".
void* zguiskin_new();
