/*
  jOpenALSoundServer: the entity world's link to the 3D audio server (script
  class "jopenalsoundserver", a jEntityServer). Open starts the background
  music "bgmusic" ("sounds:music/desert_music.ogg", looping, ambient, music
  category) and sets the effect and music master volumes to 1; every frame
  Trigger places the audio listener at the camera entity, which the server
  learns from the server message "SetCameraEntity" (the render server takes
  the same message):

      $em.newserver jopenalsoundserver sound
      $em.sendservermsgo SetCameraEntity $cam

  Until a camera entity is set, and again once it is deleted, the listener
  stays at the origin with the identity orientation. Without an open audio
  server (/sys/servers/audio) the server does nothing and the world is silent.
*/
#pragma once

#include "entity/jentityserver.h"
#include "kernel/zref.h"

class zAudioServer3;
class zSound3;

class jOpenALSoundServer : public jEntityServer {
 public:
  jOpenALSoundServer();
  // Releases the music when Close did not.
  ~jOpenALSoundServer() override;
  // The base Open, the message handle, then the background music and the master volumes.
  void Open() override;
  // The base Close, then releases the music.
  void Close() override;
  // Places the listener at the camera entity (or the origin).
  void Trigger(float dt) override;
  // Takes "SetCameraEntity"; always false.
  bool HandleMsg(jServerMsg* msg) override;
  // Drops the camera entity when it is the one deleted.
  void EntityDeleted(jEntity* entity) override;

  // The entity the listener follows, or null.
  jEntity* GetCameraEntity() const { return this->cameraEntity.getunsafe(); }
  // The background music, or null (no open audio server).
  zSound3* GetMusic() const { return this->refMusic.getunsafe(); }

 private:
  // The open audio server, or null.
  zAudioServer3* Audio() const;

  int setCameraEntityHandle;
  zRef<zSound3> refMusic;
  zRef<jEntity> cameraEntity;
};
