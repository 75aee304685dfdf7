// The sound component and its three responses.
#include "entity/jopenalsoundcomponent.h"

#include <cmath>
#include <cstring>

#include "audio3/zaudioserver3.h"
#include "audio3/zsound3.h"
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "kernel/zkernelserver.h"
#include "mathlib/matrix33.h"
#include "mathlib/zmath.h"
#include "zopenal/zopenalobj.h"

// Keeps a list of sound responses, each tied to an entity message type through a variable handle.
// HandleMsg fires the responses that match a message's type, and HandleMsg and Process both update
// every response that has started. MakeSound creates sounds on the manager's audio server, and
// only while that server is open. Each response holds its sounds and releases them when destroyed.
// The component deletes its responses in Shutdown and again in its destructor. A simple response
// plays one sound at the entity, a random response picks one of up to NumSlots sounds, and the
// health response moves a looping sound according to the entity's relative health.
Z_IMPLEMENT_CLASS(jOpenALSoundComponent, jopenalsoundcomponent, "jcomponent")

namespace {

// Releases the sound a response owns.
void Drop(zRef<zSound3>& ref) {
  // Invalidating the reference keeps a second Drop from releasing the sound again.
  if (!ref.isvalid()) return;
  ref->Release();
  ref.invalidate();
}

// The entity's pose as a sound transform: its rotation, its position as translation.
matrix44 Pose(jEntity* e) {
  // Rotation from the entity's quaternion, with the entity's position as translation.
  matrix33 r;
  r.SetFromQuaternion(e->GetRot());
  return matrix44(r, e->GetPosition());
}

}  // namespace

// ---- responses ----

void jSoundResponse::Respond(jOpenALSoundComponent*, jEntity*) {}

// The base responses do nothing between triggers.
void jSoundResponse::Update(jOpenALSoundComponent*, jEntity*) {}

jSimpleSoundResponse::~jSimpleSoundResponse() { Drop(this->refSound); }

void jSimpleSoundResponse::Respond(jOpenALSoundComponent* comp, jEntity* entity) {
  // A response without a usable sound still sets `started`, because PlayAt simply returns.
  comp->PlayAt(this->refSound.getunsafe(), entity);
  this->started = true;
}

jRandomSoundResponse::~jRandomSoundResponse() {
  for (auto& ref : this->refSounds) Drop(ref);
}

void jRandomSoundResponse::Respond(jOpenALSoundComponent* comp, jEntity* entity) {
  // The count was refused below 1 when the response was made.
  if (this->count == 0) return;
  // With count 4 the index is 0 to 3. With count 12 an index of 10 or 11 may come up, and the
  // check below makes it play nothing if it is at or past NumSlots.
  this->lastIndex = (unsigned int)z_rand() % this->count;
  if (this->lastIndex >= NumSlots || !this->refSounds[this->lastIndex].isvalid()) return;
  comp->PlayAt(this->refSounds[this->lastIndex].getunsafe(), entity);
  this->started = true;
}

jHealthSoundResponse::~jHealthSoundResponse() { Drop(this->refSound); }

void jHealthSoundResponse::Respond(jOpenALSoundComponent* comp, jEntity*) {
  zSound3* s = this->refSound.getunsafe();
  zAudioServer3* audio = comp->GetAudio();
  // The looping sound starts here without a position; Update places it.
  if (s && audio && s->IsValid()) audio->StartSound(s);
  this->started = true;
}

void jHealthSoundResponse::Update(jOpenALSoundComponent* comp, jEntity* entity) {
  zSound3* s = this->refSound.getunsafe();
  if (!s) return;
  zAudioServer3* audio = comp->GetAudio();
  const int hpHandle = comp->GetCurRelativeHPHandle();
  // A missing health variable reads as 0, which stops the sound.
  const float hp = entity->IsVarValid(hpHandle, jEntity::Float) ? entity->GetF(hpHandle) : 0.0f;
  // Full or zero health stops the loop and clears `started`, so updates stop until the next
  // WeaponDamage response.
  if (hp == 1.0f || hp == 0.0f) {
    if (audio) audio->StopSound(s);
    this->started = false;
  } else {
    const quaternion q = entity->GetRot();
    matrix33 r;
    r.SetFromQuaternion(q);
    // The sound sits along the entity's rotated -z at 1000 times the health. For example, health
    // 0.5 puts it 500 units away, and 0.1 puts it 100 units away.
    const vector3 offset = q.Rotate(vector3(0.0f, 0.0f, -1000.0f * hp));
    s->SetTransform(matrix44(r, entity->GetPosition() + offset));
    if (audio) audio->UpdateSound(s);
  }
  // The sound is updated whether it was stopped or moved.
  s->Update();
}

// ---- the component ----

jOpenALSoundComponent::jOpenALSoundComponent() : curRelativeHPHandle(-1) {}

jOpenALSoundComponent::~jOpenALSoundComponent() { this->ClearResponses(); }

// Deleting each response releases its sounds; the loop runs until RemHead finds the list empty.
void jOpenALSoundComponent::ClearResponses() {
  while (zNode* n = this->responses.RemHead()) delete static_cast<jSoundResponse*>(n->GetPtr());
}

void jOpenALSoundComponent::Init() {
  jComponent::Init();
  this->curRelativeHPHandle = this->parentManager->GetVarHandleByName("curRelativeHP");
}

// Clearing here frees the sounds while the audio server is still reachable; the destructor then
// finds the list empty.
void jOpenALSoundComponent::Shutdown() {
  jComponent::Shutdown();
  this->ClearResponses();
}

bool jOpenALSoundComponent::HandleMsg(jEntityMsg* msg) {
  jComponent::HandleMsg(msg);
  jEntity* receiver = msg->receiver;
  if (!receiver) return false;
  for (zNode* n = this->responses.GetHead(); n; n = n->GetSucc()) {
    jSoundResponse* r = static_cast<jSoundResponse*>(n->GetPtr());
    // A response started by this message is updated in the same iteration. The method returns
    // false, so it never reports the message as consumed.
    if (r->msgType == msg->type) r->Respond(this, receiver);
    if (r->started) r->Update(this, receiver);
  }
  return false;
}

void jOpenALSoundComponent::Process(float dt, int pass) {
  jComponent::Process(dt, pass);
  jEntity* e = this->GetTargetEntity();
  for (zNode* n = this->responses.GetHead(); n; n = n->GetSucc()) {
    jSoundResponse* r = static_cast<jSoundResponse*>(n->GetPtr());
    // Every started response is updated in every pass, using the current target entity.
    if (r->started) r->Update(this, e);
  }
}

zAudioServer3* jOpenALSoundComponent::GetAudio() const {
  if (!this->parentManager) return nullptr;
  zAudioServer3* audio = this->parentManager->refAudioServer.check();
  // Null when there is no manager, the server is gone or the server is not open, so callers skip
  // all sound work then.
  return (audio && audio->IsOpen()) ? audio : nullptr;
}

zSound3* jOpenALSoundComponent::MakeSound(const char* file, bool looping, float volume, float refDistance) {
  zAudioServer3* audio = this->GetAudio();
  if (!audio) return nullptr;
  zSound3* s = audio->NewSound();
  if (!s) return nullptr;
  s->SetName(file);
  s->SetFilename(file);
  s->SetLooping(looping);
  s->SetVolume(volume);
  // The reference distance is set only for OpenAL sound objects.
  if (zOpenALObj* al = dynamic_cast<zOpenALObj*>(s)) al->SetReferenceDistance(refDistance);
  s->SetCategory(zAudioServer3::Effect);
  // The load result is not kept; PlayAt tests IsValid before starting a sound.
  s->Load();
  return s;
}

void jOpenALSoundComponent::PlayAt(zSound3* sound, jEntity* entity) {
  zAudioServer3* audio = this->GetAudio();
  if (!sound || !audio || !sound->IsValid()) return;
  audio->StartSound(sound);
  sound->SetTransform(Pose(entity));
  audio->UpdateSound(sound);
}

bool jOpenALSoundComponent::AddSoundResponse(const char* msgName, const char* file, float volume, float refDistance) {
  if (!msgName || !*msgName || !file || !*file) {
    z_printf("jOpenALSoundComponent::AddSoundResponse: a message name and a sound file are needed, refused\n");
    return false;
  }
  auto* r = new jSimpleSoundResponse;
  r->msgType = this->parentManager->GetVarHandleByName(msgName);
  // If no sound can be made, the response is still appended and plays nothing when triggered.
  if (zSound3* s = this->MakeSound(file, false, volume, refDistance)) r->refSound = s;
  this->Append(r);
  return true;
}

bool jOpenALSoundComponent::AddHealthSound(const char* file) {
  if (!file || !*file) {
    z_printf("jOpenALSoundComponent::AddHealthSound: a sound file is needed, refused\n");
    return false;
  }
  auto* r = new jHealthSoundResponse;
  // The health sound reacts to "WeaponDamage" messages. It loops at volume 1 with reference
  // distance 200.
  r->msgType = this->parentManager->GetVarHandleByName("WeaponDamage");
  if (zSound3* s = this->MakeSound(file, true, 1.0f, 200.0f)) r->refSound = s;
  this->Append(r);
  return true;
}

bool jOpenALSoundComponent::AddRandomSoundResponse(const char* msgName, float count, const char* const files[10],
                                                   float volume, float refDistance) {
  if (!msgName || !*msgName) {
    z_printf("jOpenALSoundComponent::AddRandomSoundResponse: a message name is needed, refused\n");
    return false;
  }
  // The generator gives 0 .. 32767: a larger count chooses like 32768 (the slots past ten play nothing).
  if (!std::isfinite(count) || count < 1.0f || count > 32768.0f) {
    z_printf("jOpenALSoundComponent::AddRandomSoundResponse: count %g refused, it must be 1 to 32768\n", (double)count);
    return false;
  }
  auto* r = new jRandomSoundResponse;
  r->msgType = this->parentManager->GetVarHandleByName(msgName);
  // The count is truncated, so 3.7 becomes 3.
  r->count = (unsigned int)count;
  for (unsigned int i = 0; i < jRandomSoundResponse::NumSlots; i++) {
    const char* f = files[i];
    // Slots that are null, empty or the literal "null" stay empty.
    if (!f || !*f || 0 == strcmp(f, "null")) continue;
    if (zSound3* s = this->MakeSound(f, false, volume, refDistance)) r->refSounds[i] = s;
  }
  this->Append(r);
  return true;
}

int jOpenALSoundComponent::GetNumResponses() const {
  int n = 0;
  for (zNode* node = this->responses.GetHead(); node; node = node->GetSucc()) n++;
  return n;
}

jSoundResponse* jOpenALSoundComponent::GetResponse(int i) const {
  // A negative or too-large index never reaches 0 while walking the list, so it yields null.
  for (zNode* node = this->responses.GetHead(); node; node = node->GetSucc(), i--) {
    if (i == 0) return static_cast<jSoundResponse*>(node->GetPtr());
  }
  return nullptr;
}
