/*
  zParticle: one pooled particle record. The particle server owns all of
  them in a fixed pool; an emitter takes records from the server's free
  list, keeps pointers in its ring and gives them back when they die or the
  emitter goes away. The emitter moves them (zParticleEmitter::Trigger) and
  turns the living ones into camera-facing quads (zParticleEmitter::Render).

      zParticle* p = server->GetFreeParticle();     // null when the pool is empty
      p->Initialize(pos, vel, birthTime, lifeTime, rotation);   // state Unborn
      ...
      server->ReleaseParticle(p);                   // state Unborn again, back on the free list
*/
#pragma once

#include "mathlib/vector3.h"

class zParticle {
 public:
  enum State {
    Unborn = 0,  // waits for its birth time
    Living = 1,  // moves and is drawn
    Dead = 2,    // waits for the older particles of its ring to go
  };

  // Sets every field; the state becomes Unborn.
  void Initialize(const vector3& pos, const vector3& vel, float birth, float life, float rot) {
    this->position = pos;
    this->velocity = vel;
    this->birthTime = birth;
    this->lifeTime = life;
    this->rotation = rot;
    this->state = Unborn;
  }

  vector3 velocity;       // units per second
  vector3 position;       // world space, or the node's space when particles follow the node
  int state = Unborn;     // a State
  float birthTime = 0.0f; // seconds, on the emitter's time line
  float lifeTime = 0.0f;  // seconds
  float rotation = 0.0f;  // radians, the billboard's rotation
};
