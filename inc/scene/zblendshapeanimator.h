/*
  zBlendShapeAnimator: writes the weights of a blend shape node from the
  curves of one group of an animation resource (script class
  "zblendshapeanimator", superclass "zanimator", animator type 3).

      anim->SetAnimation("anims:face.zanim2");
      anim->SetAnimationGroup(0);
      node->AddAnimator("../anim");          // the node runs it while drawing

  Curve i gives the weight of shape i (its x value). As many curves are
  sampled as group 0 has, but never more than the selected group has nor
  more than the node's seven shapes. The animation is fetched with the
  node's resources; one that does not load is fetched again at the next
  frame, and until then the frame is skipped. The group's own loop type
  (clamp or repeat) decides what happens past its end.
*/
#pragma once

#include "scene/zanimator.h"
#include "util/zstring.h"

class zAnimation;

class zBlendShapeAnimator : public zAnimator {
 public:
  // The most weights written: the shape slots of a blend shape node.
  static const int MaxCurves = 7;

  zBlendShapeAnimator();
  // Releases the animation.
  ~zBlendShapeAnimator() override;
  // Writes the animator's commands, setanimation (also when empty) and setanimationgroup.
  bool SaveCmds(zPersistServer* ps) override;
  // 3 (blend shape).
  int GetAnimatorType() const override;
  // Samples the group's curves into the node's weights.
  void Animate(zSceneNode* sceneNode, zRenderContext* renderContext) override;
  // Fetches the animation; false (resources stay invalid) when it does not load.
  bool LoadResources() override;
  // Releases the animation.
  void UnloadResources() override;

  // Releases the current animation and stores the name (asserted non-null) for the next load.
  void SetAnimation(const char* name);
  // The animation name.
  const char* GetAnimation() const { return this->animationName.Get() ? this->animationName.Get() : ""; }
  // Sets the animation group.
  void SetAnimationGroup(int g) { this->animationGroup = g; }
  // The animation group.
  int GetAnimationGroup() const { return this->animationGroup; }
  // The loaded animation, null when there is none.
  zAnimation* GetLoadedAnimation() const { return this->animation; }

 private:
  // Fetches and loads the named animation; false (logged once per name) when it does not load.
  bool LoadAnimation();
  // Releases the animation.
  void UnloadAnimation();

  int animationGroup;
  zString animationName;
  zAnimation* animation;  // one counted reference
  bool loggedLoad;        // a failed load of this name was logged
  bool loggedGroup;       // a group that cannot be sampled was logged
};
