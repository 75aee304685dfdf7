// The renderable component base: the renderable type flag and the visibility question.
#include "entity/jrenderablecomponent.h"

#include "entity/jentity.h"
#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(jRenderableComponent, jrenderablecomponent, "jcomponent")

int jRenderableComponent::GetType() { return jComponent::GetType() | 1; }

bool jRenderableComponent::IsVisible(jEntity* camera, jEntity* entity) { return true; }

void jRenderableComponent::SetCameraEntity(jEntity* camera) { this->cameraEntity.set(camera); }

jEntity* jRenderableComponent::GetCameraEntity() const { return this->cameraEntity.getunsafe(); }
