/*
  Text labels that change over time (times are those of the kernel's time
  server, /sys/servers/time, not the GUI time).

  zGuiTickerWidget (script class "zguitickerwidget", superclass
  "zguitextlabel") scrolls its text from the right edge of its rectangle to
  the left at its scroll speed (screen units per second) after Restart, and
  is finished once the text has left the screen at x 0. A new ticker is
  finished; setting the text does not restart it.

      $ticker.settext "Breaking news"
      $ticker.setscrollspeed 0.5
      $ticker.restart

  zGuiFadeOutTextLabel (script class "zguifadeouttextlabel", superclass
  "zguitextlabel") shows its text at its colour's alpha right after SetText
  and fades it out linearly over 10 seconds; its brush does not fade.
  SetColor sets the colour the fade starts from.
*/
#pragma once

#include "gui/zguitextlabel.h"
#include "kernel/zautoref.h"
#include "kernel/ztimeserver.h"
#include "mathlib/vector2.h"

class zGuiTickerWidget : public zGuiTextLabel {
 public:
  // Speed 3, finished, extent to be measured.
  zGuiTickerWidget();
  ~zGuiTickerWidget() override;
  // The scrolling text (no brush); false when hidden.
  bool Render() override;
  // Marks the extent for measuring, then sets the text (the scroll position is kept).
  void SetText(const char* text) override;

  // Sets the scroll speed in screen units per second (asserts speed > 0).
  void SetScrollSpeed(float speed);
  // The scroll speed.
  float GetScrollSpeed() const { return this->scrollSpeed; }
  // Starts the scroll again from the right edge now.
  void Restart();
  // True before the first Restart and after the text has left the screen.
  bool IsFinished() const { return this->finished; }

 private:
  float scrollSpeed;
  zAutoRef<zTimeServer> refTimeServer;
  bool startPending;
  double startTime;
  bool textExtentDirty;
  bool finished;
  vector2 textExtent;
};

class zGuiFadeOutTextLabel : public zGuiTextLabel {
 public:
  // Base colour white, fade-out time 10 s.
  zGuiFadeOutTextLabel();
  ~zGuiFadeOutTextLabel() override;
  // Remembers the time, then sets the text.
  void SetText(const char* text) override;
  // Sets the colour the fade starts from.
  void SetColor(const vector4& c) override;
  // The text faded by the time since SetText; nothing once the fade-out time has passed.
  void RenderText(bool pressed) override;
  // The fade-out time in seconds.
  double GetFadeOutTime() const { return this->fadeOutTime; }

 private:
  vector4 baseColor;
  double fadeOutTime;
  double textTime;
};

// Class-init of "zguitickerwidget".
bool zguitickerwidget_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguitickerwidget".
void* zguitickerwidget_new();
// Class-init of "zguifadeouttextlabel".
bool zguifadeouttextlabel_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguifadeouttextlabel".
void* zguifadeouttextlabel_new();
