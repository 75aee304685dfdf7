// zGuiColorLabel: a solid colour over the widget's rectangle.
#include "gfx2/zgfxserver2.h"
#include "gui/zguicolor.h"
#include "gui/zguiserver.h"
#include "gui/zguiskin.h"
#include "kernel/zkernelserver.h"

// Draws a solid colour by tinting the skin's white texture and stretching it over the widget's
// screen rectangle. OnShow loads the texture, whose name is built from the skin's prefix and
// postfix, and holds it in refTexture. OnHide and the destructor release it. Render asserts that
// the texture is held, so a label must be shown before it draws.
Z_IMPLEMENT_CLASS_NOCMDS(zGuiColorLabel, zguicolorlabel, "zguiwidget")

zGuiColorLabel::zGuiColorLabel() : color(1.0f, 1.0f, 1.0f, 1.0f) {}

zGuiColorLabel::~zGuiColorLabel() {
  if (zTexture2* tex = this->refTexture.getunsafe()) {
    // The ref is invalidated before Release, so it never points at a freed texture.
    this->refTexture.invalidate();
    tex->Release();
  }
}

void zGuiColorLabel::OnShow() {
  zRef<zGuiWidget> self(this);
  zGuiWidget::OnShow();
  if (!self.isvalid()) return;
  zGuiSkin* skin = zGuiServer::Instance()->GetSkin();
  z_assert(skin);
  zString name;
  name.Format("%swhite%s", skin->GetTexturePrefix(), skin->GetTexturePostfix());
  zTexture2* tex = zGfxServer2::Instance()->NewTexture(name.Get());
  if (!tex) z_input_error("zGuiColorLabel: failed to load texture '%s'!\n", name.Get());
  if (!tex->IsLoaded()) {
    tex->SetFilename(name);
    if (!tex->Load()) z_input_error("zGuiColorLabel: failed to load texture '%s'!\n", name.Get());
  }
  // A second showing gives the texture of the first back.
  if (zTexture2* old = this->refTexture.getunsafe()) {
    // Invalidating first keeps refTexture from naming the old texture while it is being released.
    this->refTexture.invalidate();
    old->Release();
  }
  this->refTexture.set(tex);
}

void zGuiColorLabel::OnHide() {
  if (zTexture2* tex = this->refTexture.getunsafe()) {
    this->refTexture.invalidate();
    tex->Release();
  }
  zGuiWidget::OnHide();
}

bool zGuiColorLabel::Render() {
  // A hidden label draws nothing and returns false. The full 0..1 UV rectangle stretches the whole
  // texture over the widget.
  if (!this->IsShown()) return false;
  z_assert(this->refTexture.isvalid());
  zGuiServer::Instance()->DrawTexture(this->GetScreenSpaceRect(), rectangle(vector2(0.0f, 0.0f), vector2(1.0f, 1.0f)),
                                      this->color, this->refTexture.getunsafe());
  return true;
}
