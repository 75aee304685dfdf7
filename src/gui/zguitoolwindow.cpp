// The shared construction of the tool windows.
#include "gui/zguitoolwindow.h"

#include "gui/zguiserver.h"
#include "gui/zguitextlabel.h"

zGuiToolBuilder::zGuiToolBuilder(zRoot* p) : parent(p) {
  z_assert(p);
  zKernelServer::Instance()->PushCwd(p);
}

zGuiToolBuilder::~zGuiToolBuilder() { zKernelServer::Instance()->PopCwd(); }

vector2 zGuiToolBuilder::ButtonSize() { return zGuiServer::Instance()->ComputeScreenSpaceBrushSize("button_n"); }

zGuiTextButton* zGuiToolBuilder::NewTextButton(const char* name, const char* caption, const char* font,
                                               const vector4& color) const {
  zGuiTextButton* b = this->New<zGuiTextButton>("zguitextbutton", name);
  b->SetText(caption ? caption : "");
  b->SetFont(font);
  b->SetAlignment(zGuiTextLabel::Center);
  b->SetDefaultBrush("button_n");
  b->SetPressedBrush("button_p");
  b->SetHighlightBrush("button_h");
  const vector2 size = ButtonSize();
  b->SetMinSize(size);
  b->SetMaxSize(size);
  b->SetColor(color);
  return b;
}
