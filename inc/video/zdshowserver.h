/*
  zDShowServer: the video server that plays films (script class
  "zdshowserver", superclass "zvideoserver"), registered by its own package
  (packages/zdshowpackage.h). The application creates it at
  "/sys/servers/video", opens it at start-up, triggers it once per frame and
  closes it at shutdown.

  PlayFile shows one black frame, opens the film through the platform's film
  player (platform/zpvideo.h), places its picture in the window's client
  area (stretched over it with enable scaling, else centred at the film's
  own size; a film without a picture covers the area), puts the graphics
  server into dialog-box mode (its display mode must allow it) and runs the
  film. While it plays, the film's current frame is drawn over every frame
  as an overlay of the graphics server, after the scene and before the frame
  is shown. Trigger stops the film when the player reports its end, or on
  the first key-down of "esc" or "space" among the input server's events of
  the frame, except in the frame in which the film started. Stop leaves
  dialog-box mode, releases the player and restores the application window.

      zDShowServer* video = (zDShowServer*)ks->New("zdshowserver", "/sys/servers/video");
      video->Open();
      video->PlayFile("home:data/films/intro.avi");
      ... every frame: video->Trigger(); gfx draws, PresentScene shows the film over it
      video->Close();

  A film the player cannot open (no file, not a film, no decoder, a picture
  of 0 or more than 8192 pixels on a side) makes PlayFile log and answer
  false; a film that fails while playing is logged and ends as if complete.
*/
#pragma once

#include "gfx2/zgfxserver2.h"
#include "kernel/zautoref.h"
#include "kernel/zenv.h"
#include "kernel/zref.h"
#include "video/zvideoserver.h"

class zInputServer;
class zMesh2;
class zShader2;
class zTexture2;
class zpVideoPlayer;

class zDShowServer : public zVideoServer, public zGfxServer2::Overlay {
 public:
  // Nothing plays; no player exists.
  zDShowServer();
  // Closes the server when open, stopping a film that plays even when closed.
  ~zDShowServer() override;

  // Opens the server (asserts it is closed and no player exists); true.
  bool Open() override;
  // Stops a playing film, then closes the server (asserts it is open).
  void Close() override;
  // Stops a playing film and plays `filename`; false (logged) when it cannot be played.
  bool PlayFile(const char* filename) override;
  // Leaves dialog-box mode, releases the player, restores the window (asserts a film plays).
  void Stop() override;
  // Takes the player's events (stopping at the film's end), then esc or space stop the film.
  void Trigger() override;
  // Draws the film's current frame at its place (the graphics server's overlay call).
  void DrawOverlay() override;

  // Where the film shows in the client area, in pixels (valid while a film plays).
  void GetVideoRect(int& x, int& y, int& width, int& height) const;
  // The player of the playing film, null when none plays.
  zpVideoPlayer* GetPlayer() const { return this->graphBuilder; }

 protected:
  // The client area's size: the window's, or the display mode's when there is no window.
  void GetClientRect(int& right, int& bottom);
  // Shows one black frame through the graphics server (skipped inside a frame or with the display closed).
  void ShowBlackFrame();
  // Releases the player handles in order and the film's texture.
  void ReleaseInterfaces();
  // Makes the quad mesh, the shader and the film's texture; false (logged) when they cannot be made.
  bool CreateDrawResources(int width, int height);
  // Copies the player's current frame into the texture when it changed.
  void UploadFrame();

  zAutoRef<zEnv> refHwnd;
  zAutoRef<zInputServer> refInputServer;
  // The film player and its roles: the graph (owner), control, events, window and picture size.
  zpVideoPlayer* graphBuilder;
  zpVideoPlayer* mediaControl;
  zpVideoPlayer* mediaEvent;
  zpVideoPlayer* videoWindow;
  zpVideoPlayer* basicVideo;  // null for a film without a picture
  bool firstFrame;
  zString fileName;
  zRef<zMesh2> refQuadMesh;
  zRef<zShader2> refShader;
  zRef<zTexture2> refTexture;
  int uploadedSerial;
};

// Class-init of "zdshowserver" (proper name "zDShowServer", superclass "zvideoserver").
bool zdshowserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zdshowserver".
void* zdshowserver_new();
