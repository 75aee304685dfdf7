/*
  zVideoServer: the abstract video server (script class "zvideoserver",
  superclass "zroot"; one instance at most).

  It keeps whether the server is open and whether a film plays, and fixes
  the operations a playback back end implements: Open, Close, PlayFile,
  Stop and the per-frame Trigger. The versions here only keep the two
  states; "zdshowserver" (video/zdshowserver.h) plays films for real. Scripts
  start a film with `playfile` and ask `isplaying` to learn when it ended:

      /sys/servers/video.open
      /sys/servers/video.setenablescaling false
      /sys/servers/video.playfile "home:data/films/intro.avi"
      ... every frame: video->Trigger();
      /sys/servers/video.close

  The C++ operations assert the order of use (Open twice, Close or Trigger
  while closed, Stop while not playing are fatal); the script commands check
  the state first and only log.
*/
#pragma once

#include "kernel/zroot.h"

class zVideoServer : public zRoot {
 public:
  // Registers the singleton (asserts that none exists).
  zVideoServer();
  // Asserts that the server is closed and nothing plays; clears the singleton.
  ~zVideoServer() override;
  // The singleton, or null.
  static zVideoServer* Instance() { return Singleton; }

  // Opens the server (asserts it is closed); true.
  virtual bool Open();
  // Closes the server (asserts it is open).
  virtual void Close();
  // Marks a film as playing (asserts a file name and that none plays); true.
  virtual bool PlayFile(const char* filename);
  // Marks the film as stopped (asserts that one plays).
  virtual void Stop();
  // The per-frame update (asserts that the server is open).
  virtual void Trigger();

  // True between Open and Close.
  bool IsOpen() const { return this->isOpen; }
  // True while a film plays.
  bool IsPlaying() const { return this->isPlaying; }
  // Stretch the film over the whole client area (true) or centre it at its own size; used by the next PlayFile.
  void SetEnableScaling(bool b) { this->enableScaling = b; }
  // Whether films are stretched over the client area.
  bool GetEnableScaling() const { return this->enableScaling; }

  static zVideoServer* Singleton;

 protected:
  bool isOpen;
  bool isPlaying;
  bool enableScaling;
};

// Class-init of "zvideoserver" (proper name "zVideoServer", superclass "zroot").
bool zvideoserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zvideoserver".
void* zvideoserver_new();
// Builds the command table of "zvideoserver".
void zvideoserver_initcmds(zClass* cl);
