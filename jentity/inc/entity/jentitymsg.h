/*
  jEntityMsg and jServerMsg: the two message records of the game layer.

  An entity message goes to one entity, which offers it to its components
  in attach order (jEntity::HandleMsg); `receiver` is stamped by the entity.
  A server message is offered to every entity server by the manager
  (jEntityManager::SendServerMsg). Both are plain values built on the
  sender's stack; `type` is the variable-server handle of the message name.
  The arguments are pointer-sized: an integer, or a pointer stored with
  SetPtr and read back with GetPtr, as the message type fixes.

      jEntityMsg msg(sender, mgr->GetVarHandleByName("PortalSetSectors"),
                     jEntityMsg::FromPtr(sectorA), jEntityMsg::FromPtr(sectorB), 0);
      entity->HandleMsg(&msg);
*/
#pragma once

#include <cstdint>

class jEntity;

struct jEntityMsg {
  // All fields cleared.
  jEntityMsg() : sender(nullptr), receiver(nullptr), type(0), arg1(0), arg2(0), extra(0) {}
  // A message from `sender`; the receiver is set on delivery.
  jEntityMsg(jEntity* sender, int type, intptr_t arg1, intptr_t arg2, intptr_t extra)
      : sender(sender), receiver(nullptr), type(type), arg1(arg1), arg2(arg2), extra(extra) {}
  // A pointer as an argument value.
  static intptr_t FromPtr(const void* p) { return reinterpret_cast<intptr_t>(p); }
  // An argument value as a pointer of type T.
  template <class T>
  static T* ToPtr(intptr_t v) { return reinterpret_cast<T*>(v); }

  jEntity* sender;
  jEntity* receiver;
  int type;
  intptr_t arg1;
  intptr_t arg2;
  intptr_t extra;
};

struct jServerMsg {
  // All fields cleared.
  jServerMsg() : type(0), arg1(0) {}
  // A message of `type` with its argument.
  jServerMsg(int type, intptr_t arg1) : type(type), arg1(arg1) {}

  int type;
  intptr_t arg1;
};
