/*
  zCaptureServer: records the rendered frames as numbered JPEG pictures
  (script class "zcaptureserver", superclass "zroot"; one instance at most).

  Each capture goes into a directory of its own below the base directory,
  named "%s/%04d" from the base directory and the sequence number; the
  pictures in it are "%s/%05d.jpg" from the directory and the frame number,
  the first being 00001.jpg. Start picks the next sequence number whose
  directory does not exist yet and creates it; while a capture runs, the
  time server advances by exactly the frame time per frame (its LockDeltaT),
  so the pictures form an even sequence however long each frame took; Stop
  returns the time server to real time, going on from the time reached.

  The application creates it at "/sys/servers/capture" with the base
  directory "user:Jovar/capture"; the render server calls Trigger once per
  frame after the scene was drawn and before it is shown; the application's
  frame loop triggers the time server once per frame:

      zCaptureServer* cap = (zCaptureServer*)ks->New("zcaptureserver", "/sys/servers/capture");
      cap->SetBaseDirectory("user:Jovar/capture");
      cap->Start();                  // temp:/0001 (or the next free number)
      ... every frame: draw; cap->Trigger(); present; timeServer->Trigger();
      cap->Stop();

  The C++ operations assert the order of use (Start while capturing, Stop
  while idle); the script commands check it first and only log.
*/
#pragma once

#include "kernel/zroot.h"
#include "util/zstring.h"

class zCaptureServer : public zRoot {
 public:
  // Registers the singleton (asserts that none exists); idle, frame time 0.04, base "temp:".
  zCaptureServer();
  // Stops a running capture, then clears the singleton.
  ~zCaptureServer() override;
  // The singleton, or null.
  static zCaptureServer* Instance() { return Singleton; }

  // Captures one frame while capturing: saves the back buffer as the next picture; true while idle.
  bool Trigger();
  // Starts a capture in the next free sequence directory; false when it cannot be made (asserts idle).
  bool Start();
  // Ends the capture and returns the time server to real time (asserts capturing).
  void Stop();
  // Stop when capturing, else Start.
  void Toggle();
  // True while a capture runs.
  bool IsCapturing() const { return this->capturing; }
  // Sets where sequence directories are made (may begin with an assign).
  void SetBaseDirectory(const char* dir) { this->baseDirectory = dir ? dir : ""; }
  // Where sequence directories are made.
  const char* GetBaseDirectory() const { return this->baseDirectory.Get(); }
  // Sets the time step of a capture in seconds (used by the next Start).
  void SetFrameTime(double t) { this->frameTime = t; }
  // The time step of a capture in seconds.
  double GetFrameTime() const { return this->frameTime; }
  // The number of the current (or last) sequence directory.
  int GetSequenceNumber() const { return this->sequenceNumber; }
  // The number of the last saved picture of the sequence.
  int GetFrameNumber() const { return this->frameNumber; }
  // The current sequence directory's name ("%s/%04d").
  zString GetSequenceDirectory() const;

  static zCaptureServer* Singleton;

 protected:
  bool capturing;
  double frameTime;
  zString baseDirectory;
  int sequenceNumber;
  int frameNumber;
};

// Class-init of "zcaptureserver" (proper name "zCaptureServer", superclass "zroot").
bool zcaptureserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zcaptureserver".
void* zcaptureserver_new();
// Builds the command table of "zcaptureserver".
void zcaptureserver_initcmds(zClass* cl);
