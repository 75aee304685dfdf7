/*
  jOpenALSoundComponent: sounds played at entities in answer to entity
  messages (script class "jopenalsoundcomponent", registered under
  "jcomponent", so the AI component's commands are not available on it). It is
  built on jAIComponent with priority 0: the AI server runs its Process in the
  first pass of every frame for every entity it is attached to, and it runs no
  script states.

  Scripts give it a list of responses, shared by every entity it is attached
  to (a sound plays at whichever entity triggered it last):

      set snd [$em.newcomponent jopenalsoundcomponent sounds]
      $snd.addsoundresponse AttackInitiated "sounds:attack.wav" 1.0 20.0
      $snd.addrandomsoundresponse DodgeInitiated 2 "sounds:d1.wav" "sounds:d2.wav" \
          null null null null null null null null 1.0 20.0
      $snd.addhealthsound "sounds:heartbeat.wav"    ;# on "WeaponDamage"
      $player.addcomponent sounds

  A random response picks slot z_rand() % count (the engine's generator, so
  z_srand makes the choice repeatable); a slot given as "null" plays nothing.
  The health sound loops 1000 x "curRelativeHP" units in front of the
  entity (along its -z) and stops at full or zero health.

  Sounds come from the audio server at /sys/servers/audio; a sound that does
  not load (or no audio server at all) plays nothing.
*/
#pragma once

#include "entity/jaicomponent.h"
#include "kernel/zref.h"
#include "util/zlist.h"

class jEntity;
class jOpenALSoundComponent;
class zAudioServer3;
class zSound3;

// A sound response: answers one message type; updated on every message and
// every Process once it has started.
class jSoundResponse {
 public:
  jSoundResponse() { this->node.SetPtr(this); }
  virtual ~jSoundResponse() {}
  // A matching message reached `entity`; nothing here.
  virtual void Respond(jOpenALSoundComponent* comp, jEntity* entity);
  // The response is running; nothing here.
  virtual void Update(jOpenALSoundComponent* comp, jEntity* entity);

  int msgType = 0;
  bool started = false;
  zNode node;
};

// Plays one sound at the entity.
class jSimpleSoundResponse : public jSoundResponse {
 public:
  ~jSimpleSoundResponse() override;
  void Respond(jOpenALSoundComponent* comp, jEntity* entity) override;
  zRef<zSound3> refSound;
};

// Plays one of up to ten sounds, chosen at random, at the entity.
class jRandomSoundResponse : public jSoundResponse {
 public:
  static const unsigned int NumSlots = 10;
  ~jRandomSoundResponse() override;
  void Respond(jOpenALSoundComponent* comp, jEntity* entity) override;
  zRef<zSound3> refSounds[NumSlots];
  unsigned int count = 0;
  unsigned int lastIndex = 0;
};

// A looping sound that comes closer the lower the entity's health is.
class jHealthSoundResponse : public jSoundResponse {
 public:
  ~jHealthSoundResponse() override;
  void Respond(jOpenALSoundComponent* comp, jEntity* entity) override;
  void Update(jOpenALSoundComponent* comp, jEntity* entity) override;
  zRef<zSound3> refSound;
};

class jOpenALSoundComponent : public jAIComponent {
 public:
  jOpenALSoundComponent();
  // Destroys the responses left.
  ~jOpenALSoundComponent() override;

  // The plain component Init, then the handle of "curRelativeHP".
  void Init() override;
  // The plain component Shutdown, then destroys every response.
  void Shutdown() override;
  // Responds and updates for the receiver; always false.
  bool HandleMsg(jEntityMsg* msg) override;
  // Updates the started responses with the target entity (no script states).
  void Process(float dt, int pass) override;

  // Appends a plain response; false (logged) for an empty message name or file.
  bool AddSoundResponse(const char* msgName, const char* file, float volume, float refDistance);
  // Appends the health sound for "WeaponDamage"; false (logged) without a file.
  bool AddHealthSound(const char* file);
  // Appends a random response over ten files ("null" for none); a count below 1, above 32768 or not finite is refused (logged).
  bool AddRandomSoundResponse(const char* msgName, float count, const char* const files[10], float volume,
                              float refDistance);

  // A new loaded sound of the file (null without an audio server); the sound may have failed to load.
  zSound3* MakeSound(const char* file, bool looping, float volume, float refDistance);
  // Plays `sound` at the entity's pose (nothing for a sound that did not load).
  void PlayAt(zSound3* sound, jEntity* entity);
  // The open audio server, or null.
  zAudioServer3* GetAudio() const;
  // The handle of "curRelativeHP".
  int GetCurRelativeHPHandle() const { return this->curRelativeHPHandle; }
  // Number of responses.
  int GetNumResponses() const;
  // Response i in list order, or null.
  jSoundResponse* GetResponse(int i) const;

 private:
  // Appends a response.
  void Append(jSoundResponse* r) { this->responses.AddTail(&r->node); }
  // Destroys every response.
  void ClearResponses();

  zList responses;
  int curRelativeHPHandle;
};
