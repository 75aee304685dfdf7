/*
  zD3D9Font: the font of the Direct3D 9 graphics server (script class
  "zd3d9font", superclass "zfont2"). Loading makes a FreeType face of the
  description (platform/zpfont.h): height times the server's font scale, at
  least the server's minimum font height; weight, italic and antialiasing
  from the description. The text path of the server measures and draws with
  DrawText, which takes the Direct3D text format flags (zpText* values):

      zD3D9Font* font = ...;                       // loaded
      zpRect r = {0, 0, 640, 480};
      font->DrawText("Hello", -1, r, zpTextCalcRect | zpTextNoClip, 0);  // measure
      font->DrawText("Hello", -1, r, zpTextCenter, 0xffffffff);          // draw (inside a scene)

  Drawing blends the glyphs of the font's atlas over the current render
  target with alpha blending; every device state it changes is put back.
  The device objects it draws with are released when the device is lost and
  made again on the next draw.
*/
#pragma once

#include <vector>

#include "gfx2/zfont2.h"
#include "kernel/zautoref.h"
#include "platform/zpdevice.h"
#include "platform/zpfont.h"

class zD3D9Server;

class zD3D9Font : public zFont2 {
 public:
  // Unloaded.
  zD3D9Font();
  // Unloads a loaded font.
  ~zD3D9Font() override;

  // Lays out (zpTextCalcRect: measures into `rect`) or draws text with the format flags; returns the text height.
  int DrawText(const char* text, int count, zpRect& rect, unsigned format, uint32_t argb);
  // The face; asserts "this->d3dFont".
  zpFont* GetD3DFont();
  // The pixel height the font was made with (0 while unloaded).
  int GetPixelHeight() const { return this->d3dFont ? this->d3dFont->GetParams().height : 0; }

 protected:
  // Makes the face.
  bool LoadResource() override;
  // Releases the face; clears the server's current font when it is this one.
  void UnloadResource() override;
  // Releases the device objects; state Lost.
  void OnLost() override;
  // State Valid again.
  void OnRestored() override;

  // Makes the device objects the drawing needs; false when the device cannot.
  bool CreateDeviceObjects(zpDevice* dev);
  // Releases the device objects.
  void ReleaseDeviceObjects();
  // Draws glyph quads on the device.
  void DrawQuads(zpDevice* dev, const std::vector<zpGlyphQuad>& quads, uint32_t argb);

  zAutoRef<zD3D9Server> refGfxServer;
  zpFont* d3dFont;
  zpTexture* atlasTexture;
  int atlasVersion;
  zpProgram* program;
  zpVertexDeclaration* declaration;
  zpVertexBuffer* vertexBuffer;
};

// Class-init of "zd3d9font".
bool zd3d9font_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zd3d9font".
void* zd3d9font_new();
