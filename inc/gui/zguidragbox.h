/*
  zGuiDragBox: the rubber-band selection box of the game view (script class
  "zguidragbox", superclass "zguiwidget"). A script creates one and hands it
  to the GUI server (SetDragBox); the server passes it mouse events besides
  the root window (a left press only when the mouse is not over the GUI) and
  draws it after the tooltip. The box spans the press position and the
  current mouse position once the mouse has moved beyond the threshold on
  both axes; listeners get DragBoxStarted (once per drag), DragBoxUpdated,
  DragBoxFinished and DragBoxCancelled (right press) and read the box as
  the widget's rectangle.
*/
#pragma once

#include "gui/zguiwidget.h"

class zGuiDragBox : public zGuiWidget {
 public:
  // Threshold 30/1024, idle, default brush "dragbox".
  zGuiDragBox();
  // Nothing beyond the members.
  ~zGuiDragBox() override;
  // Draws the default brush over the box while an active drag runs.
  bool Render() override;
  // Updates the box while dragging; posts Started once and Updated.
  bool OnMouseMoved(const vector2& mousePos) override;
  // Starts a drag at the position.
  bool OnButtonDown(const vector2& mousePos) override;
  // Ends the drag; posts Finished when the box was active.
  bool OnButtonUp(const vector2& mousePos) override;
  // Cancels a running drag (posts Cancelled).
  bool OnRButtonDown(const vector2& mousePos) override;

  // Sets the threshold (asserts "s > 0.0f").
  void SetDragThreshold(float s);
  // The threshold in screen units.
  float GetDragThreshold() const { return this->dragThreshold; }
  // True while the left button is held since a press.
  bool IsDragging() const { return this->dragging; }
  // True while the mouse is beyond the threshold on both axes.
  bool IsBoxActive() const { return this->boxActive; }

 private:
  // Recomputes the box from the start and the current position (asserts a drag).
  void Update(const vector2& mousePos);

  float dragThreshold;
  bool dragging;
  bool boxActive;
  bool startedSent;
  vector2 startPos;
  rectangle box;
};

// Class-init of "zguidragbox".
bool zguidragbox_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguidragbox".
void* zguidragbox_new();
