/*
  zpPresentArea: where a presented back buffer lands in its window, and how a
  position in the window maps into the picture and back.

  The back buffer keeps the display mode's size whatever happens to the
  window: a window the user resized, or a fullscreen window the screen gave
  another size, shows the picture stretched over its whole client area (the
  GL device's Present blits it there). Everything that reads or writes
  window positions for the picture goes through the one function here, so
  that the mouse is read in the same place the picture is drawn:

      const zpPresentArea area = zpGetPresentArea(640, 480, clientW, clientH);
      zpPicturePoint p = zpWindowToPicture(area, 640, 480, mouseX, mouseY);   // p.relX 0..1 across the picture
      int wx, wy;
      zpPictureToWindow(area, 0.5f, 0.5f, wx, wy);                            // the window pixel of its middle

  Sizes may be in window points (mouse positions) or in drawable pixels (the
  blit): the area scales with them alike. A size of 0 (a closed or minimized
  window) counts as the back buffer's own.
*/
#pragma once

// The rectangle of the window (client coordinates, top-left origin) that shows the picture.
struct zpPresentArea {
  int x = 0;
  int y = 0;
  int w = 1;
  int h = 1;
};

// A window position read in the picture.
struct zpPicturePoint {
  float relX = 0.0f;  // 0 at the picture's left edge, 1 at its right; outside 0..1 beyond the picture
  float relY = 0.0f;
  int x = 0;          // the back-buffer pixel under it (outside the buffer's range beyond the picture)
  int y = 0;
};

// The area a back buffer of backW x backH covers in a window of winW x winH: the whole window.
zpPresentArea zpGetPresentArea(int backW, int backH, int winW, int winH);
// The picture position of window position x, y for a back buffer of backW x backH shown over `area`.
zpPicturePoint zpWindowToPicture(const zpPresentArea& area, int backW, int backH, int x, int y);
// The window pixel that shows the relative picture position relX, relY (each clamped to 0..1), inside `area`.
void zpPictureToWindow(const zpPresentArea& area, float relX, float relY, int& x, int& y);
