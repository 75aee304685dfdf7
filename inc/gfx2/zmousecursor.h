/*
  zMouseCursor: the image of the custom mouse cursor, a texture file and a hotspot.

  The graphics server keeps one (zGfxServer2::SetMouseCursor, script command
  "setmousecursor") and the device turns it into its hardware cursor when
  the cursor visibility is Custom. Loading asks the graphics server for the
  texture resource named by the file, so two cursors of the same file share
  one texture.

      zMouseCursor cursor;
      cursor.SetFilename("textures:System/cursor.dds");
      cursor.SetHotspotX(1);
      gfx->SetMouseCursor(cursor);      // the device loads it at its next frame

  The cursor holds one counted reference on its texture while it is loaded;
  assigning a cursor into one that holds a texture is a fatal assertion
  ("!this->refTexture.isvalid()"), so clear the target first (Clear).
*/
#pragma once

#include "gfx2/zfwdref.h"
#include "util/zstring.h"

class zTexture2;

class zMouseCursor {
 public:
  // No file, hotspot (0, 0), not loaded.
  zMouseCursor();
  // Copies file name, hotspot and texture (one more reference on it).
  zMouseCursor(const zMouseCursor& rhs);
  // Clears itself: file name emptied, texture released.
  ~zMouseCursor();
  // Asserts that this cursor holds no texture, then copies file name, hotspot and texture.
  zMouseCursor& operator=(const zMouseCursor& rhs);

  // Sets the texture file (asserts a path) and unloads a loaded cursor.
  void SetFilename(const char* path);
  // The texture file, or null when none is set.
  const char* GetFilename() const;
  // Sets the hotspot's x offset in pixels.
  void SetHotspotX(int x) { this->hotspotX = x; }
  // The hotspot's x offset in pixels.
  int GetHotspotX() const { return this->hotspotX; }
  // Sets the hotspot's y offset in pixels.
  void SetHotspotY(int y) { this->hotspotY = y; }
  // The hotspot's y offset in pixels.
  int GetHotspotY() const { return this->hotspotY; }
  // Takes the texture from the graphics server and loads it when needed; false when it fails.
  bool Load();
  // Releases the texture (asserts a loaded cursor).
  void Unload();
  // True while the cursor holds its texture.
  bool IsLoaded() const { return this->refTexture.isvalid(); }
  // The texture, or null.
  zTexture2* GetTexture() const { return this->refTexture.getunsafe(); }
  // Empties the file name and releases a held texture.
  void Clear();

 private:
  zString filename;
  zFwdRef<zTexture2> refTexture;
  int hotspotX;
  int hotspotY;
};
