/*
  zFontDesc: the description of a font (a value type): typeface, height in
  pixels, weight, italic, underline, antialiasing and an optional font file
  that is registered with the system while a font of it is loaded.

      zFontDesc desc;
      desc.SetTypeFace("Arial");
      desc.SetHeight(16);
      desc.SetWeight(zFontDesc::Bold);
      zFont2* font = gfx->NewFont("Default", desc);
*/
#pragma once

#include "util/zstring.h"

class zFontDesc {
 public:
  // Font weights.
  enum Weight {
    Thin = 0,
    Light = 1,
    Normal = 2,
    Bold = 3,
    ExtraBold = 4,
  };

  // Height 10, Normal, not italic, not underlined, antialiased, "Arial", no file.
  zFontDesc();

  // Sets the height in pixels.
  void SetHeight(int h) { this->height = h; }
  // The height in pixels.
  int GetHeight() const { return this->height; }
  // Sets the weight.
  void SetWeight(Weight w) { this->weight = w; }
  // The weight.
  Weight GetWeight() const { return this->weight; }
  // Sets italic.
  void SetItalic(bool b) { this->italic = b; }
  // Italic or not.
  bool GetItalic() const { return this->italic; }
  // Sets underline (kept only).
  void SetUnderline(bool b) { this->underline = b; }
  // Underline or not.
  bool GetUnderline() const { return this->underline; }
  // Sets antialiasing.
  void SetAntiAliased(bool b) { this->antiAliased = b; }
  // Antialiased or not.
  bool GetAntiAliased() const { return this->antiAliased; }
  // Sets the typeface name (asserts a name).
  void SetTypeFace(const char* n);
  // The typeface name.
  const char* GetTypeFace() const { return this->typeFace.Get(); }
  // Sets the font file to register while loaded.
  void SetFilename(const char* n) { this->filename = n ? n : ""; }
  // The font file, or null when none is set.
  const char* GetFilename() const { return this->filename.IsEmpty() ? nullptr : this->filename.Get(); }

  // The GDI weight of a weight (100, 300, 400, 700, 800; 0 for other values).
  static int WeightToGdi(int w);

 private:
  int height;
  Weight weight;
  bool italic;
  bool underline;
  bool antiAliased;
  zString typeFace;
  zString filename;
};
