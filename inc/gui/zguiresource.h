/*
  zGuiResource: one brush entry of a skin (zGuiSkin): a rectangle of pixels
  in a texture and a colour, or a render target of a given size (dynamic
  entry). The texture is fetched from the graphics server by name (shared
  with every other user of that name) and loaded on demand; the skin unloads
  entries that were not used during a frame (zGuiSkin::UnloadUntouchedBrushes).

      zGuiResource* res = skin->FindBrush("button_n");
      if (!res->IsValid()) res->Load();
      gui->DrawTexture(r, res->GetUvRect(), res->GetColor(), res->GetTexture());

  Entries live at a fixed address for the life of their skin's brush
  generation (the skin allocates each one separately).
*/
#pragma once

#include "kernel/zref.h"
#include "mathlib/rectangle.h"
#include "mathlib/vector4.h"
#include "util/zstring.h"

class zTexture2;

class zGuiResource {
 public:
  // Empty name and texture name, zero rectangle, white, not dynamic.
  zGuiResource();
  // Releases the texture.
  ~zGuiResource();
  zGuiResource(const zGuiResource&) = delete;
  zGuiResource& operator=(const zGuiResource&) = delete;

  // Sets the brush name.
  void SetName(const char* n) { this->name = n ? n : ""; }
  // The brush name.
  const char* GetName() const { return this->name.Get(); }
  // Sets the texture name (unloading a loaded texture first).
  void SetTextureName(const char* n);
  // The texture name (with the skin's prefix and postfix).
  const char* GetTextureName() const { return this->texName.Get(); }
  // Sets the pixel rectangle in the texture.
  void SetAbsRect(const rectangle& r) { this->absRect = r; }
  // The pixel rectangle.
  const rectangle& GetAbsRect() const { return this->absRect; }
  // Sets the colour.
  void SetColor(const vector4& c) { this->color = c; }
  // The colour.
  const vector4& GetColor() const { return this->color; }
  // Makes the entry a render target of the pixel rectangle's size.
  void SetDynamic(bool b) { this->dynamic = b; }
  // True for a render-target entry.
  bool IsDynamic() const { return this->dynamic; }
  // Marks (or clears) the entry as used in this frame.
  void SetTouched(bool b) { this->touched = b; }
  // True when used in this frame.
  bool IsTouched() const { return this->touched; }

  // Loads the texture (render target for a dynamic entry); asserts it is not valid yet; a texture that cannot load is a fatal error.
  void Load();
  // Releases the texture (asserts it is valid).
  void Unload();
  // True when the entry holds a loaded texture.
  bool IsValid() const;
  // The texture, loading it on demand.
  zTexture2* GetTexture();
  // The texture width in pixels (loads on demand).
  int GetTextureWidth();
  // The texture height in pixels (loads on demand).
  int GetTextureHeight();
  // The uv rectangle of the pixel rectangle (loads on demand; kept in the entry).
  const rectangle& GetUvRect();

 private:
  zString name;
  zString texName;
  rectangle absRect;
  rectangle uvRect;
  vector4 color;
  zRef<zTexture2> refTexture;
  bool dynamic;
  bool touched;
};
