/*
  zAnimator: the base of every animator (script class "zanimator",
  superclass "zscenenode").

  An animator draws nothing. A node lists it by path (addanimator) and
  runs it while it draws: InvokeAnimators calls Animate(node, context) on
  every listed animator of the requested type, which reads the animation
  time from the render context's channel variable ("time" unless set) and
  writes the sampled value into the node. One animator serves every render
  context that shows its node; per-instance time lives in the context.

      anim->SetChannel("walkTime");          // reads "walkTime", offset "walkTimeOffset"
      anim->SetLoopType(zAnimLoopType::Clamp);

  Types: 0 not run through a node's list (skin animators), 1 transform,
  2 shader, 3 blend shape.
*/
#pragma once

#include "scene/zscenenode.h"
#include "variable/zvariable.h"

// How key-array animators treat times outside their keys.
class zAnimLoopType {
 public:
  enum Type : int {
    Loop = 0,
    Clamp = 1,
  };
  // "loop" or "clamp" (exact); anything else is a fatal error.
  static Type FromString(const char* str);
  // The script name of a loop type; any other value is a fatal error.
  static const char* ToString(Type t);
  // Same as FromString, but false (and t unchanged) for an unknown name.
  static bool TryFromString(const char* str, Type& t);
};

class zAnimator : public zSceneNode {
 public:
  // The animator types a node asks for.
  enum AnimatorType : int {
    NotInvoked = 0,
    Transform = 1,
    Shader = 2,
    BlendShape = 3,
  };

  // Loop, channel "time" and offset "timeOffset".
  zAnimator();
  ~zAnimator() override;
  // Writes setchannel and setlooptype after the scene node's commands.
  bool SaveCmds(zPersistServer* ps) override;
  // The animator type; base 0.
  virtual int GetAnimatorType() const;
  // Applies the animation to a node for a render context; base nothing.
  virtual void Animate(zSceneNode* sceneNode, zRenderContext* renderContext);

  // Sets the time channel (asserted non-null) and its offset channel (name + "Offset").
  void SetChannel(const char* name);
  // The time channel's name, null for the invalid handle.
  const char* GetChannel() const;
  // Sets the loop type.
  void SetLoopType(zAnimLoopType::Type t) { this->loopType = t; }
  // The loop type.
  zAnimLoopType::Type GetLoopType() const { return this->loopType; }
  // The handle of the time channel.
  zVariable::Handle GetChannelHandle() const { return this->channelVarHandle; }
  // The handle of the time offset channel.
  zVariable::Handle GetChannelOffsetHandle() const { return this->channelOffsetVarHandle; }

 protected:
  zAnimLoopType::Type loopType;
  zVariable::Handle channelVarHandle;
  zVariable::Handle channelOffsetVarHandle;
};

// Class-init of "zanimator".
bool zanimator_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zanimator".
void* zanimator_new();
