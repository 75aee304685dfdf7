// zGuiBrush: lazy resolution of a brush name against the GUI skins.
#include "gui/zguibrush.h"

#include "gui/zguiresource.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "kernel/ztypes.h"

zGuiBrush::zGuiBrush() : guiResource(nullptr), generation(0) {}

zGuiBrush::zGuiBrush(const char* n) : name(n ? n : ""), guiResource(nullptr), generation(0) {}

zGuiBrush::~zGuiBrush() { this->Unload(); }

void zGuiBrush::SetName(const char* n) {
  this->name = n ? n : "";
  this->Unload();
}

bool zGuiBrush::IsLoaded() const {
  // An entry counts only while its skin lives and has not been rebuilt since.
  const zGuiSkin* skin = this->refSkin.getunsafe();
  return this->guiResource && skin && skin->GetGeneration() == this->generation;
}

bool zGuiBrush::Load() {
  if (this->name.IsEmpty()) return false;
  // A stale resolution (skin rebuilt or gone) is forgotten before resolving again.
  if (!this->IsLoaded()) this->Unload();
  z_assert(!this->IsLoaded());
  z_assert(!this->refSkin.isvalid());
  z_assert(0 == this->guiResource);

  zGuiServer* gui = zGuiServer::Instance();
  zGuiSkin* skin = gui->GetSkin();
  zGuiResource* res = skin ? skin->FindBrush(this->name.Get()) : nullptr;
  if (!res) {
    // Fall back to the other GUI's skin: a user brush to the system skin and back.
    gui->ToggleSystemGui();
    skin = gui->GetSkin();
    res = skin ? skin->FindBrush(this->name.Get()) : nullptr;
    gui->ToggleSystemGui();
  }
  if (!res) z_input_error("zGuiBrush: could not resolve brush '%s'!", this->name.Get());
  this->refSkin.set(skin);
  this->guiResource = res;
  this->generation = skin->GetGeneration();
  return true;
}

void zGuiBrush::Unload() {
  this->guiResource = nullptr;
  this->refSkin.invalidate();
  this->generation = 0;
}

zGuiResource* zGuiBrush::GetGuiResource() {
  if (this->name.IsEmpty()) return nullptr;
  if (!this->IsLoaded()) this->Load();
  this->guiResource->SetTouched(true);
  return this->guiResource;
}
