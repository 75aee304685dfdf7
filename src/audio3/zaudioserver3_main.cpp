// zAudioServer3: the singleton, the scene bracket, the category master
// volumes and the walks over the sound instances that Reset and
// UpdateAllSounds make.
#include "audio3/zaudioserver3.h"

#include <cstring>

#include "audio3/zsound3.h"
#include "audio3/zsoundresource.h"
#include "kernel/zkernelserver.h"
#include "resource/zresourceserver.h"

Z_IMPLEMENT_CLASS(zAudioServer3, zaudioserver3, "zroot")

zAudioServer3* zAudioServer3::Singleton = nullptr;

namespace {

// Indexed by category value, so FindCategory and CategoryToString rely on this order; a new
// category needs its name at the matching position.
const char* const CategoryNames[zAudioServer3::NumCategorys] = {"effect", "music", "speech", "ambient"};

// Calls `fn` on every sound instance in the resource server's instance pool
// that reports itself as playing. The next sibling is taken before the call,
// and an instance is held by one more reference while it runs, so the walk
// survives an instance that unloads or releases itself.
template <class FN>
void ForEachPlayingSound(FN fn) {
  zResourceServer* rs = zResourceServer::Instance();
  if (!rs) return;
  zRoot* pool = rs->GetResourcePool(zResource::SoundInstance);
  if (!pool) return;
  zRoot* cur = pool->GetHead();
  while (cur) {
    zRoot* next = cur->GetSucc();
    // Entries of the pool that are not zSound3 are skipped.
    zSound3* snd = dynamic_cast<zSound3*>(cur);
    if (snd && snd->IsPlaying()) fn(snd);
    cur = next;
  }
}

}  // namespace

// Each per-category array gets one slot per category; volumes start at full (1.0) and all are
// marked changed, so the first zDSoundServer3::EndScene pass visits every category.
zAudioServer3::zAudioServer3()
    : isOpen(false),
      inBeginScene(false),
      masterVolume(NumCategorys),
      masterVolumeChanged(NumCategorys),
      masterVolumeChangedTime(NumCategorys),
      savedMasterVolume(NumCategorys),
      isMuted(false),
      sceneTime(0.0) {
  // Only one server may exist at a time; Instance returns this pointer until the destructor clears
  // it.
  z_assert(0 == Singleton);
  Singleton = this;
  this->masterVolume.Clear(1.0f);
  this->masterVolumeChanged.Clear(true);
  this->masterVolumeChangedTime.Clear(0.0);
  this->savedMasterVolume.Clear(1.0f);
}

zAudioServer3::~zAudioServer3() {
  z_assert(Singleton);
  Singleton = nullptr;
}

zAudioServer3* zAudioServer3::Instance() {
  z_assert(0 != Singleton);
  return Singleton;
}

bool zAudioServer3::Open() {
  z_assert(!this->isOpen);
  this->isOpen = true;
  return true;
}

void zAudioServer3::Close() {
  z_assert(this->isOpen);
  this->isOpen = false;
}

// Stops only instances that report themselves as playing; nothing is unloaded.
void zAudioServer3::Reset() {
  ForEachPlayingSound([](zSound3* s) { s->Stop(); });
}

// Scenes do not nest: BeginScene and EndScene alternate, and UpdateListener and the Start, Update
// and StopSound calls belong between them. The time given here stamps any volume change made
// during the scene.
bool zAudioServer3::BeginScene(double time) {
  z_assert(this->isOpen);
  z_assert(!this->inBeginScene);
  this->sceneTime = time;
  this->inBeginScene = true;
  return true;
}

void zAudioServer3::UpdateListener(const zAudioListener& /*l*/) { z_assert(this->inBeginScene); }

void zAudioServer3::StartSound(zSound3* s) {
  z_assert(s);
  z_assert(this->inBeginScene);
}

void zAudioServer3::UpdateSound(zSound3* s) {
  z_assert(s);
  z_assert(this->inBeginScene);
}

void zAudioServer3::StopSound(zSound3* s) {
  z_assert(s);
  z_assert(this->inBeginScene);
}

void zAudioServer3::EndScene() {
  z_assert(this->isOpen);
  z_assert(this->inBeginScene);
  this->inBeginScene = false;
}

void zAudioServer3::UpdateAllSounds() {
  ForEachPlayingSound([](zSound3* s) { s->Update(); });
}

// The base server creates nothing; zDSoundServer3 overrides both factories.
zSound3* zAudioServer3::NewSound() { return nullptr; }

zSoundResource* zAudioServer3::NewSoundResource(const char* /*name*/) { return nullptr; }

// The value is stored as given, with no clamping; the change flag and scene time let EndScene find
// the change. Example: SetMasterVolume(1, 0.5) in a scene begun at 3.0 stores 0.5 for "music"
// stamped 3.0.
void zAudioServer3::SetMasterVolume(int category, float volume) {
  z_assert(category >= 0 && category < NumCategorys);
  this->masterVolume[category] = volume;
  this->masterVolumeChanged[category] = true;
  this->masterVolumeChangedTime[category] = this->sceneTime;
}

float zAudioServer3::GetMasterVolume(int category) const {
  z_assert(category >= 0 && category < NumCategorys);
  return this->masterVolume[category];
}

bool zAudioServer3::IsCategoryChanged(int category) const {
  z_assert(category >= 0 && category < NumCategorys);
  return this->masterVolumeChanged[category];
}

void zAudioServer3::ClearCategoryChanged(int category) {
  z_assert(category >= 0 && category < NumCategorys);
  this->masterVolumeChanged[category] = false;
}

double zAudioServer3::GetCategoryChangeTime(int category) const {
  z_assert(category >= 0 && category < NumCategorys);
  return this->masterVolumeChangedTime[category];
}

// Saves each category's volume before zeroing it, so Unmute restores the levels in effect at Mute;
// a second Mute before Unmute trips the assertion.
void zAudioServer3::Mute() {
  z_assert(!this->isMuted);
  for (int i = 0; i < NumCategorys; i++) {
    this->savedMasterVolume[i] = this->masterVolume[i];
    this->SetMasterVolume(i, 0.0f);
  }
  this->isMuted = true;
}

// Any SetMasterVolume made while muted is replaced here by the value saved at Mute.
void zAudioServer3::Unmute() {
  z_assert(this->isMuted);
  for (int i = 0; i < NumCategorys; i++) {
    this->SetMasterVolume(i, this->savedMasterVolume[i]);
  }
  this->isMuted = false;
}

// Exact, case-sensitive match against CategoryNames; null or unknown names give InvalidCategory.
// Example: "music" gives 1, "Music" gives InvalidCategory.
zAudioServer3::Category zAudioServer3::FindCategory(const char* str) {
  if (str) {
    for (int i = 0; i < NumCategorys; i++) {
      if (0 == strcmp(str, CategoryNames[i])) return static_cast<Category>(i);
    }
  }
  return InvalidCategory;
}

// Same lookup as FindCategory, but an unknown or null name is also reported through z_input_error.
zAudioServer3::Category zAudioServer3::StringToCategory(const char* str) {
  const Category c = FindCategory(str);
  if (c == InvalidCategory) z_input_error("zAudioServer3: Invalid category string '%s'.\n", str ? str : "");
  return c;
}

// Out-of-range values go to z_error before the table is indexed.
const char* zAudioServer3::CategoryToString(int category) {
  if (category < 0 || category >= NumCategorys) z_error("zAudioServer3: Invalid Category: %i!", category);
  return CategoryNames[category];
}
