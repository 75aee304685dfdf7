/*
  zFont2: the shared font resource (script class "zfont2", superclass
  "zresource", resource type Font) carrying a zFontDesc. The graphics
  server's NewFont makes the device's font class ("zd3d9font") and copies the
  description in; a new description takes effect at the next load.

      zFont2* font = gfx->NewFont("Default", desc);
      if (!font->IsLoaded()) font->Load();
      gfx->SetFont(font);
*/
#pragma once

#include "gfx2/zfontdesc.h"
#include "resource/zresource.h"

class zFont2 : public zResource {
 public:
  // The default description.
  zFont2();
  // Unloads a loaded font.
  ~zFont2() override;
  // Copies the description (used at the next load).
  void SetFontDesc(const zFontDesc& desc) { this->fontDesc = desc; }
  // The description.
  const zFontDesc& GetFontDesc() const { return this->fontDesc; }

 protected:
  zFontDesc fontDesc;
};

// Class-init of "zfont2".
bool zfont2_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zfont2".
void* zfont2_new();
