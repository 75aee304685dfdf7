// zGuiTexBrowserWindow: steps through the loaded textures.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gfx2/zgfxserver2.h"
#include "gfx2/ztexture2.h"
#include "gui/zguibrowserwindows.h"
#include "gui/zguievent.h"
#include "gui/zguiformlayout.h"
#include "gui/zguiserver.h"
#include "gui/zguislider2.h"
#include "gui/zguitoolwindow.h"
#include "resource/zresource.h"
#include "util/zwraptext.h"

Z_IMPLEMENT_CLASS_NOCMDS(zGuiTexBrowserWindow, zguitexbrowserwindow, "zguiclientwindow")

namespace {

// A name's position in this array is the format value it describes. FormatName checks the range
// before indexing.
const char* const kFormatNames[] = {
    "NoFormat (Error!)",
    "X8R8G8B8 (32-bit, no alpha)",
    "A8R8G8B8 (32-bit, 8 bit alpha)",
    "R5G6B5 (16-bit, no alpha)",
    "A1R5G5B5 (16-bit, 1 bit alpha)",
    "A4R4G4B4 (16-bit, 4 bit alpha)",
    "P8 palettized)",
    "G16R16 (two 16-bit integer channels)",
    "DXT1 (compressed w/o alpha)",
    "DXT2 (not supported)",
    "DXT3 (compressed with explicit alpha)",
    "DXT4 (not supported)",
    "DXT5 (compressed with interpolated alpha)",
    "R16F (one 16-bit float channel)",
    "G16R16F (two 16-bit float channels)",
    "A16B16G16R16F (four 16-bit float channels)",
    "R32F (one 32-bit float channel)",
    "G32R32F (two 32-bit float channels)",
    "A32B32G32R32F (four 32-bit float channels)",
    "A8 (8-bit, alpha only)",
};

// A value wrapped to `room`: at spaces where it has them; a file path without spaces after its "/" and ":"
// where it can ("textures:terrain/" and "rock.tga"), else between characters. Every character is kept.
std::vector<std::string> WrapValue(const std::string& value, float room,
                                   const std::function<float(const std::string&)>& measure) {
  // A value containing spaces is wrapped by zWrapText at its spaces.
  if (value.find(' ') != std::string::npos) return zWrapText(value, room, measure);
  std::vector<std::string> pieces;
  std::string line;
  // The value is cut after each "/" or ":" and the separator stays with the part before it. For
  // example, "textures:terrain/rock.tga" gives the parts "textures:", "terrain/" and "rock.tga".
  for (size_t start = 0; start < value.size();) {
    const size_t sep = value.find_first_of("/:", start);
    const size_t end = sep == std::string::npos ? value.size() : sep + 1;
    const std::string part = value.substr(start, end - start);
    start = end;
    // Parts are joined greedily: a part is added to the current line as long as the line still
    // fits.
    if (measure(line + part) <= room) {
      line += part;
      continue;
    }
    // The line is empty only before the first part, so no empty piece is pushed.
    if (!line.empty()) pieces.push_back(line);
    line = part;
    // A part too wide on its own is cut by zWrapText. Its last piece stays open so that the next
    // parts can join it.
    if (measure(part) > room) {
      std::vector<std::string> split = zWrapText(part, room, measure);
      line = split.back();
      split.pop_back();
      pieces.insert(pieces.end(), split.begin(), split.end());
    }
  }
  // The last line is always pushed, so the result has at least one piece, which WrapWideLines
  // relies on when it reads pieces[0].
  pieces.push_back(line);
  return pieces;
}

}  // namespace

zGuiTexBrowserWindow::zGuiTexBrowserWindow() : refTexPool("/sys/share/rsrc/tex") {}

zGuiTexBrowserWindow::~zGuiTexBrowserWindow() {}

const char* zGuiTexBrowserWindow::FormatName(int format) {
  // The table has 20 names, so formats 0 to 19 are named, and 20 or a negative value gives
  // "Unknown!".
  const int n = int(sizeof(kFormatNames) / sizeof(kFormatNames[0]));
  return (format >= 0 && format < n) ? kFormatNames[format] : "Unknown!";
}

void zGuiTexBrowserWindow::OnShow() {
  zGuiClientWindow::OnShow();
  this->SetTitle("Texture Browser");
  zGuiServer* gui = zGuiServer::Instance();
  {
    zGuiToolBuilder b(this->GetFormLayout());
    zGuiFormLayout* layout = b.Layout();

    zGuiButton* prev = b.New<zGuiButton>("zguibutton", "Prev");
    prev->SetDefaultBrush("arrowleft_n");
    prev->SetPressedBrush("arrowleft_p");
    prev->SetHighlightBrush("arrowleft_h");
    const vector2 leftSize = gui->ComputeScreenSpaceBrushSize("arrowleft_n");
    // Making the minimum and maximum size equal fixes the arrow button at its brush size.
    prev->SetMinSize(leftSize);
    prev->SetMaxSize(leftSize);
    layout->AttachForm(prev, zGuiFormLayout::Top, 0.0f);
    layout->AttachForm(prev, zGuiFormLayout::Left, 0.0f);
    prev->OnShow();
    this->refPrev.set(prev);

    zGuiButton* next = b.New<zGuiButton>("zguibutton", "Next");
    next->SetDefaultBrush("arrowright_n");
    next->SetPressedBrush("arrowright_p");
    next->SetHighlightBrush("arrowright_h");
    const vector2 rightSize = gui->ComputeScreenSpaceBrushSize("arrowright_n");
    next->SetMinSize(rightSize);
    next->SetMaxSize(rightSize);
    layout->AttachForm(next, zGuiFormLayout::Top, 0.0f);
    // Next sits directly to the right of Prev, and both share the top edge.
    layout->AttachWidget(next, zGuiFormLayout::Left, prev, 0.0f);
    next->OnShow();
    this->refNext.set(next);

    zGuiTextView* info = b.New<zGuiTextView>("zguitextview", "InfoField");
    info->SetAlignColumns(true);
    layout->AttachWidget(info, zGuiFormLayout::Top, prev, 0.005f);
    layout->AttachForm(info, zGuiFormLayout::Left, 0.0f);
    layout->AttachForm(info, zGuiFormLayout::Right, 0.0f);
    // The info field ends at a quarter of the form's height, and the texture view fills the space
    // below it.
    layout->AttachPos(info, zGuiFormLayout::Bottom, 0.25f);
    info->OnShow();
    this->refInfo.set(info);

    zGuiTextureView* view = b.New<zGuiTextureView>("zguitextureview", "TexView");
    view->SetDefaultBrush("pink");
    view->SetKeepAspect(true);
    layout->AttachWidget(view, zGuiFormLayout::Top, info, 0.005f);
    layout->AttachForm(view, zGuiFormLayout::Left, 0.005f);
    layout->AttachForm(view, zGuiFormLayout::Right, 0.005f);
    layout->AttachForm(view, zGuiFormLayout::Bottom, 0.005f);
    view->OnShow();
    this->refTexView.set(view);
  }
  // The window is placed at the origin with a size of 0.4 by 0.6 before the layout runs.
  this->SetRect(rectangle(vector2(0.0f, 0.0f), vector2(0.4f, 0.6f)));
  this->UpdateLayout(this->rect);
  // With no current texture, Step(true) starts at the first texture in the pool.
  this->Step(true);
}

void zGuiTexBrowserWindow::OnHide() {
  this->description.clear();
  // A width of -1 never matches a real width, so the next layout with an info field wraps afresh.
  this->wrappedWidth = -1.0f;
  zGuiReleaseChild(this->refPrev);
  zGuiReleaseChild(this->refNext);
  zGuiReleaseChild(this->refInfo);
  zGuiReleaseChild(this->refTexView);
  zGuiClientWindow::OnHide();
}

void zGuiTexBrowserWindow::OnEvent(const zGuiEvent& event) {
  zGuiWidget* w = event.GetWidget();
  // Step changes the view and title. If that releases this window, the base class does not receive
  // the event.
  zRef<zGuiWidget> self(this);
  if (w && event.GetType() == zGuiEvent::ButtonUp) {
    if (w == this->refPrev.getunsafe()) this->Step(false);
    else if (w == this->refNext.getunsafe()) this->Step(true);
  }
  if (!self.isvalid()) return;
  zGuiClientWindow::OnEvent(event);
}

void zGuiTexBrowserWindow::Step(bool forward) {
  zRoot* pool = this->refTexPool.check();
  zRoot* cur = this->refCurrent.getunsafe();
  zRoot* to = nullptr;
  // The browser moves along the pool's sibling list. At either end the neighbour is null, so
  // nothing changes and the list does not wrap around.
  if (cur) to = forward ? cur->GetSucc() : cur->GetPred();
  else if (pool) to = pool->GetHead();
  if (!to) return;
  this->refCurrent.set(to);
  this->UpdateView();
}

void zGuiTexBrowserWindow::UpdateView() {
  zRoot* pool = this->refTexPool.check();
  zRoot* cur = this->refCurrent.getunsafe();
  int index = 0, count = 0;
  if (pool) {
    // The position is counted from 1, and stays 0 if the current object is not in the pool. The
    // third texture of five gives "(3 / 5)".
    for (zRoot* c = pool->GetHead(); c; c = c->GetSucc()) {
      count++;
      if (c == cur) index = count;
    }
  }
  zString title;
  title.Format("Texture Browser (%d / %d)", index, count);
  this->SetTitle(title.Get());
  // An object that is not a zTexture2 casts to null, and that null is what the view is given.
  if (zGuiTextureView* view = this->refTexView.getunsafe()) view->SetTexture(dynamic_cast<zTexture2*>(cur));
  if (zGuiTextView* info = this->refInfo.getunsafe()) {
    Describe(cur, info);
    this->description.clear();
    // The unwrapped lines are kept as the source, so a later rewrap after a resize starts from the
    // original text and not from already wrapped lines.
    for (int i = 0; i < info->GetNumLines(); i++) this->description.emplace_back(info->GetLine(i), info->GetLineColor(i));
    this->WrapDescription();
    // A new texture's description is shown from its first line.
    info->SetLineOffset(0);
  }
}

void zGuiTexBrowserWindow::UpdateLayout(const rectangle& r) {
  zGuiClientWindow::UpdateLayout(r);
  // A window made narrower or wider wraps the description afresh.
  zGuiTextView* info = this->refInfo.getunsafe();
  // The width is compared exactly, so any change in the info field's width, wider or narrower,
  // triggers a rewrap.
  if (info && info->GetRect().Width() != this->wrappedWidth) this->WrapDescription();
}

void zGuiTexBrowserWindow::WrapDescription() {
  zGuiTextView* info = this->refInfo.getunsafe();
  if (!info) return;
  // The description whole inside the window: a value wider than the info field goes on in the value column of
  // the lines below it, and the field's scroll bar reaches the lines below its bottom.
  info->BeginAppend();
  for (const auto& [line, color] : this->description) info->AppendColoredLine(line.c_str(), color);
  info->EndAppend();
  // Wrapping reads back the lines that were just appended, so it must run after EndAppend.
  WrapWideLines(info);
  // The width is recorded so that UpdateLayout rewraps only when it changes.
  this->wrappedWidth = info->GetRect().Width();
}

void zGuiTexBrowserWindow::WrapWideLines(zGuiTextView* view) {
  const float viewWidth = view->GetRect().Width();
  if (view->GetTextWidth() <= viewWidth) return;  // finds the font and makes it current
  zGfxServer2* gfx = zGfxServer2::Instance();
  // The measure relies on the font made current by GetTextWidth above, so that call must stay
  // first.
  const auto measure = [gfx](const std::string& piece) { return gfx->GetTextExtent(piece.c_str()).x; };
  const float displayWidth = zGuiServer::Instance()->GetDisplaySize().x;
  // One display pixel in screen-space units. A display 1280 wide gives 1/1280. A zero width gives
  // no margin.
  const float pixel = displayWidth > 0.0f ? 1.0f / displayWidth : 0.0f;
  // The room is what the value column offers: the view width minus a border on each side, the
  // start of column 1 and one pixel, and minus the slider's width when there is one. For example,
  // 0.4 - 0.02 - 0.15 - 0.0008 = 0.2292 before the slider.
  float room = viewWidth - 2.0f * view->GetBorder() - view->GetColumnStart(1) - pixel;
  if (zGuiSlider2* slider = view->GetSlider()) room -= slider->GetMinSize().x;
  std::vector<std::pair<std::string, vector4>> lines;
  for (int i = 0; i < view->GetNumLines(); i++) lines.emplace_back(view->GetLine(i), view->GetLineColor(i));
  view->BeginAppend();
  for (const auto& [line, color] : lines) {
    // The value is the text after the last tab. A line with no tab, or whose value fits, is kept
    // unchanged.
    const size_t tab = line.find_last_of('\t');
    if (tab == std::string::npos || measure(line.substr(tab + 1)) <= room) {
      view->AppendColoredLine(line.c_str(), color);
      continue;
    }
    const std::vector<std::string> pieces = WrapValue(line.substr(tab + 1), room, measure);
    view->AppendColoredLine((line.substr(0, tab + 1) + pieces[0]).c_str(), color);
    // Each continuation line starts with a tab, so its text lands in the value column under the
    // first piece.
    for (size_t k = 1; k < pieces.size(); k++) view->AppendColoredLine(("\t" + pieces[k]).c_str(), color);
  }
  view->EndAppend();
}

void zGuiTexBrowserWindow::Describe(zRoot* obj, zGuiTextView* view) {
  view->BeginAppend();
  // Either cast may be null. A null obj shows no lines at all.
  zResource* res = dynamic_cast<zResource*>(obj);
  zTexture2* tex = dynamic_cast<zTexture2*>(obj);
  if (obj) {
    zString line;
    const zString file = res ? res->GetFilename() : zString("");
    // The file name is preferred. An object without one, such as a non-resource, is shown by its
    // name.
    if (!file.IsEmpty()) line.Format("Filename:\t%s", file.Get());
    else line.Format("Name:\t\t%s", obj->GetName());
    view->AppendLine(line.Get());
  }
  if (tex) {
    const int usage = tex->GetUsage();
    zString flags("Flags:\t\t");
    // Several flag words can be listed together. The last mask is the union of the three masks
    // above it, so "none" appears exactly when no word was added.
    if (usage & 0x38) flags.Append("RenderTarget ");
    if (usage & 0x40) flags.Append("Dynamic ");
    if (usage & 0x06) flags.Append("FromCompoundFile ");
    if (!(usage & 0x7e)) flags.Append("none");
    view->AppendLine(flags.Get());

    const char* type = "Unknown???";
    switch (tex->GetType()) {
      case zTexture2::TEXTURE_NOTYPE: type = "NoType (Error!)"; break;
      case zTexture2::TEXTURE_2D: type = "2D"; break;
      case zTexture2::TEXTURE_3D: type = "3D"; break;
      case zTexture2::TEXTURE_CUBE: type = "Cube"; break;
      default: break;
    }
    zString line;
    line.Format("Type:\t\t%s", type);
    view->AppendLine(line.Get());
    line.Format("Format:\t\t%s", FormatName(int(tex->GetFormat())));
    view->AppendLine(line.Get());
    line.Format("Dimension:\t%d x %d, %d mip levels", int(tex->GetWidth()), int(tex->GetHeight()),
                int(tex->GetNumMipLevels()));
    view->AppendLine(line.Get());
  }
  if (res) {
    zString line;
    // The size is divided by 1000, not 1024. For example, 2048000 bytes shows as "2048.0 kByte".
    line.Format("Memory Size:\t%.1f kByte", double(res->GetByteSize()) / 1000.0);
    view->AppendLine(line.Get());
  }
  view->EndAppend();
}
