// zGuiSkin: brushes, colours, fonts and sounds of a GUI look.
#include "gui/zguiskin.h"

#include <cstring>

#include "audio3/zaudioserver3.h"
#include "audio3/zsound3.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS(zGuiSkin, zguiskin, "zroot")

namespace {
// Brush generations are unique across skins, so a brush never mistakes a
// rebuilt table for the one it resolved against.
int gNextGeneration = 1;
}  // namespace

// Each new skin takes a fresh generation from the shared counter. The defaults are a white active
// window, a light grey inactive window, black text of every kind and a fully transparent window
// border.
zGuiSkin::zGuiSkin()
    : generation(gNextGeneration++),
      activeWindowColor(1.0f, 1.0f, 1.0f, 1.0f),
      inactiveWindowColor(0.8f, 0.8f, 0.8f, 1.0f),
      titleTextColor(0.0f, 0.0f, 0.0f, 1.0f),
      buttonTextColor(0.0f, 0.0f, 0.0f, 1.0f),
      labelTextColor(0.0f, 0.0f, 0.0f, 1.0f),
      entryTextColor(0.0f, 0.0f, 0.0f, 1.0f),
      textColor(0.0f, 0.0f, 0.0f, 1.0f),
      menuTextColor(0.0f, 0.0f, 0.0f, 1.0f),
      windowBorder(0.0f, 0.0f, 0.0f, 0.0f),
      windowFont("GuiDefault"),
      buttonFont("GuiSmall"),
      labelFont("GuiSmall") {
  // Brushes are held through unique_ptr, so a pointer from FindBrush or GetBrushAt stays the same
  // when the vector grows; the reserve only spares reallocation for the first 256 brushes.
  this->brushes.reserve(256);
}

// Brushes go first. Each sound still alive has its reference invalidated before Release, so no
// zRef is left pointing at a released sound.
zGuiSkin::~zGuiSkin() {
  this->brushes.clear();
  for (auto& ref : this->sounds) {
    if (zSound3* s = ref->getunsafe()) {
      ref->invalidate();
      s->Release();
    }
  }
  this->sounds.clear();
}

// Brush names must be non-null and unique. The texture name is texPrefix + texName + texPostfix,
// so prefix "a/", name "b" and postfix ".c" give "a/b.c". The rectangle runs from pos to pos+size:
// pos (0.1, 0.2) with size (0.3, 0.1) gives (0.1, 0.2)-(0.4, 0.3).
void zGuiSkin::AddBrush(const char* name, const char* texName, const vector2& pos, const vector2& size,
                        const vector4& color) {
  z_assert(name);
  z_assert(texName);
  z_assert(!this->FindBrush(name));
  auto res = std::make_unique<zGuiResource>();
  res->SetName(name);
  zString fullName = this->texPrefix;
  fullName += texName;
  fullName += this->texPostfix;
  res->SetTextureName(fullName.Get());
  res->SetAbsRect(rectangle(pos, pos + size));
  res->SetColor(color);
  this->brushes.push_back(std::move(res));
}

// A dynamic brush gets no texture name, a rectangle from the origin to (width, height) and a white
// colour.
void zGuiSkin::AddDynamicBrush(const char* name, int width, int height) {
  z_assert(name != 0);
  z_assert(!this->FindBrush(name));
  auto res = std::make_unique<zGuiResource>();
  res->SetName(name);
  res->SetDynamic(true);
  res->SetAbsRect(rectangle(vector2(0.0f, 0.0f), vector2(float(width), float(height))));
  res->SetColor(vector4(1.0f, 1.0f, 1.0f, 1.0f));
  this->brushes.push_back(std::move(res));
}

// Call before re-adding the whole brush table. Clearing destroys every resource, so each pointer
// handed out earlier becomes invalid.
void zGuiSkin::BeginBrushes() {
  this->brushes.clear();
  this->generation = gNextGeneration++;
}

// Linear search by exact name that returns the first match, or nullptr when none matches. The Add
// methods assert on its result to keep names unique.
zGuiResource* zGuiSkin::FindBrush(const char* name) {
  z_assert(name);
  for (auto& res : this->brushes) {
    if (0 == std::strcmp(res->GetName(), name)) return res.get();
  }
  return nullptr;
}

zGuiResource* zGuiSkin::GetBrushAt(int index) {
  z_assert(index >= 0 && index < int(this->brushes.size()));
  return this->brushes[size_t(index)].get();
}

// Every touched flag is reset here, so a brush must be touched again between two calls to stay
// loaded. Only brushes that are valid and were not touched since the last call get unloaded.
void zGuiSkin::UnloadUntouchedBrushes() {
  for (auto& res : this->brushes) {
    if (res->IsValid() && !res->IsTouched()) res->Unload();
    res->SetTouched(false);
  }
}

// soundNames and sounds are parallel vectors filled together by SetSound, so this index addresses
// both. A null name gives -1. SetSound does not reject a repeated name, and for a repeated name
// the first entry is found.
int zGuiSkin::FindSoundIndex(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < this->soundNames.size(); i++) {
    if (this->soundNames[i] == name) return int(i);
  }
  return -1;
}

// The sound is only configured here and is not loaded until the first GetSound. A null filename is
// stored as an empty name. A name that is already used adds a second entry that lookups never
// reach.
void zGuiSkin::SetSound(const char* name, const char* filename) {
  z_assert(name);
  zAudioServer3* audio = zAudioServer3::Instance();
  zSound3* sound = audio->NewSound();
  z_assert(0 != sound);
  sound->SetStreaming(false);
  sound->SetNumTracks(5);
  sound->SetLooping(false);
  sound->SetAmbient(true);
  sound->SetVolume(1.0f);
  sound->SetPriority(10);
  sound->SetMinDist(500.0f);
  sound->SetMaxDist(5000.0f);
  sound->SetFilename(zString(filename ? filename : ""));
  this->soundNames.push_back(zString(name));
  auto ref = std::make_unique<zRef<zSound3>>();
  ref->set(sound);
  this->sounds.push_back(std::move(ref));
}

bool zGuiSkin::HasSound(const char* name) const { return this->FindSoundIndex(name) >= 0; }

// An unknown name gives nullptr. Otherwise the sound is loaded on first use; if loading fails, the
// failure is reported through z_input_error and the unloaded sound is still returned.
zSound3* zGuiSkin::GetSound(const char* name) {
  const int index = this->FindSoundIndex(name);
  if (index < 0) return nullptr;
  z_assert(this->sounds[size_t(index)]->isvalid());
  zSound3* sound = this->sounds[size_t(index)]->get();
  if (!sound->IsLoaded()) {
    if (!sound->Load()) z_input_error("zGuiSkin::GetSound(): could not load sound file '%s'!", name);
  }
  return sound;
}

void zGuiSkin::SetSoundVolume(const char* name, float volume) {
  if (zSound3* s = this->GetSound(name)) s->SetVolume(volume);
}

// An unknown name reads as volume 0.
float zGuiSkin::GetSoundVolume(const char* name) {
  zSound3* s = this->GetSound(name);
  return s ? s->GetVolume() : 0.0f;
}

// Font names are stored, not checked against any font, and must not be null.
void zGuiSkin::SetWindowFont(const char* n) {
  z_assert(n);
  this->windowFont = n;
}

void zGuiSkin::SetButtonFont(const char* n) {
  z_assert(n);
  this->buttonFont = n;
}

void zGuiSkin::SetLabelFont(const char* n) {
  z_assert(n);
  this->labelFont = n;
}
