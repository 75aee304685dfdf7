/*
  zTransformCurveAnimator: drives a transform node from curves 0, 1 and 2
  (position, rotation quaternion, scale) of one group of an animation
  resource (script class "ztransformcurveanimator", superclass "zanimator",
  animator type 1).

  The animation is fetched by name from the animation server with the
  node's resources; the group's own loop type (clamp or repeat) decides
  what happens past its end, not the animator's. A group beyond the file or
  with fewer than three curves writes only the curves it has; an animation
  that failed to load skips the frame.

      anim->SetAnimation("anims:door.zanim2");
      anim->SetAnimationGroup(1);
*/
#pragma once

#include "scene/zanimator.h"
#include "util/zstring.h"

class zAnimation;

class zTransformCurveAnimator : public zAnimator {
 public:
  zTransformCurveAnimator();
  // Releases the animation.
  ~zTransformCurveAnimator() override;
  // Writes the animator's commands, setanimation (also when empty) and setanimationgroup.
  bool SaveCmds(zPersistServer* ps) override;
  // 1 (transform).
  int GetAnimatorType() const override;
  // Samples the group's curves into the node's position, rotation and scale.
  void Animate(zSceneNode* sceneNode, zRenderContext* renderContext) override;
  // Fetches the animation; the resources count as valid even when that failed.
  bool LoadResources() override;
  // Releases the animation.
  void UnloadResources() override;

  // Releases the current animation and stores the name (asserted non-null) for the next load.
  void SetAnimation(const char* name);
  // The animation name.
  const char* GetAnimation() const { return this->animationName.Get(); }
  // Sets the animation group.
  void SetAnimationGroup(int g) { this->animationGroup = g; }
  // The animation group.
  int GetAnimationGroup() const { return this->animationGroup; }
  // The loaded animation, null when there is none.
  zAnimation* GetLoadedAnimation() const { return this->animation; }

 private:
  // Fetches and loads the named animation; false (logged) when it does not load.
  bool LoadAnimation();
  // Releases the animation.
  void UnloadAnimation();

  int animationGroup;
  zString animationName;
  zAnimation* animation;  // one counted reference
  bool warned;            // a group that cannot be sampled was logged
};
