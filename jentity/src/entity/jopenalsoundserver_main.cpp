// The sound server: background music and the listener at the camera entity.
#include "entity/jopenalsoundserver.h"

#include "audio3/zaudioserver3.h"
#include "audio3/zsound3.h"
#include "entity/jentity.h"
#include "entity/jentitymanager.h"
#include "kernel/zkernelserver.h"
#include "mathlib/matrix33.h"

// Plays looping ambient background music on the manager's audio server and keeps the audio
// listener at the camera entity. Open resolves the "SetCameraEntity" message handle and starts the
// music. HandleMsg stores the camera named by that message, and EntityDeleted forgets it. Each
// Trigger places the listener at the camera's pose, or at the default matrix when no camera is
// set. Close and the destructor release the music.
Z_IMPLEMENT_CLASS_NOCMDS(jOpenALSoundServer, jopenalsoundserver, "jentityserver")

jOpenALSoundServer::jOpenALSoundServer() : setCameraEntityHandle(-1) {}

// Releases the music here only if Close has not already released it.
jOpenALSoundServer::~jOpenALSoundServer() {
  if (this->refMusic.isvalid()) {
    this->refMusic->Release();
    this->refMusic.invalidate();
  }
}

zAudioServer3* jOpenALSoundServer::Audio() const {
  if (!this->parentManager) return nullptr;
  zAudioServer3* audio = this->parentManager->refAudioServer.check();
  return (audio && audio->IsOpen()) ? audio : nullptr;
}

void jOpenALSoundServer::Open() {
  jEntityServer::Open();
  // The handle is resolved before the audio check, so camera messages are still tracked when there
  // is no sound.
  this->setCameraEntityHandle = this->parentManager->GetVarHandleByName("SetCameraEntity");
  zAudioServer3* audio = this->Audio();
  if (!audio) {
    z_printf("jOpenALSoundServer: no open audio server, the world stays silent\n");
    return;
  }
  zSound3* music = audio->NewSound();
  if (music) {
    music->SetName("bgmusic");
    music->SetFilename("sounds:music/desert_music.ogg");
    music->SetLooping(true);
    music->SetAmbient(true);
    music->SetCategory(zAudioServer3::Music);
    // A file that does not load is the audio server's matter; only a loaded sound is started.
    const bool loaded = music->Load();
    music->SetTransform(matrix44());
    if (loaded) audio->StartSound(music);
    // The music is kept even when it did not load, and it is released in Close.
    this->refMusic = music;
  }
  audio->SetMasterVolume(zAudioServer3::Music, 1.0f);
  audio->SetMasterVolume(zAudioServer3::Effect, 1.0f);
}

void jOpenALSoundServer::Close() {
  jEntityServer::Close();
  if (this->refMusic.isvalid()) {
    this->refMusic->Release();
    this->refMusic.invalidate();
  }
}

void jOpenALSoundServer::Trigger(float dt) {
  jEntityServer::Trigger(dt);
  zAudioServer3* audio = this->Audio();
  if (!audio) return;
  matrix44 m;
  // Without a camera the listener keeps the default matrix.
  if (jEntity* cam = this->cameraEntity.getunsafe()) {
    matrix33 r;
    r.SetFromQuaternion(cam->GetRot());
    m = matrix44(r, cam->GetPosition());
  }
  zAudioListener listener;
  listener.SetTransform(m);
  listener.SetVelocity(vector3(0.0f, 0.0f, 0.0f));
  listener.SetRollOffFactor(1.0f);
  listener.SetDopplerFactor(1.0f);
  audio->UpdateListener(listener);
}

bool jOpenALSoundServer::HandleMsg(jServerMsg* msg) {
  jEntityServer::HandleMsg(msg);
  // arg1 carries the camera entity as a message argument and is converted back to a pointer.
  if (msg->type == this->setCameraEntityHandle) this->cameraEntity.set(jEntityMsg::ToPtr<jEntity>(msg->arg1));
  return false;
}

void jOpenALSoundServer::EntityDeleted(jEntity* entity) {
  jEntityServer::EntityDeleted(entity);
  // Cleared so Trigger never reads a deleted camera.
  if (this->cameraEntity.getunsafe() == entity) this->cameraEntity.invalidate();
}
