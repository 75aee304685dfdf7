/*
  zpRecordingDevice: the device backend for logic tests.

  It keeps every buffer, texture level and colour surface in memory, clears
  colour surfaces in memory (so read-back and screenshots work), draws
  nothing, and logs every call as one line of text:

      zpDevice::SetDefaultBackend(zpBackend::Recording);
      zpDevice* dev = zpDevice::Create(pp, &err);
      ... run engine code ...
      zpRecordingDevice* rec = static_cast<zpRecordingDevice*>(dev);
      rec->GetLog();             // {"BeginScene", "Clear(7,0xff000000,1,0)", ...}
      rec->CountCalls("DrawIndexedPrimitive");

  A line is the call's name, then its arguments in brackets separated by
  commas: integers in decimal, colours and masks in hex with "0x", floats as
  %g, objects by a number the device gave them when made ("vb1", "tex2",
  "null" for none). Caps come from the current caps provider (the GL one
  answers without a window through its probe, a table provider in tests).
*/
#pragma once

#include <string>
#include <vector>

#include "platform/zpdevice.h"

class zpRecordingDevice : public zpDevice {
 public:
  // The log so far.
  const std::vector<std::string>& GetLog() const { return this->log; }
  // Empties the log.
  void ClearLog() { this->log.clear(); }
  // How many lines start with `name` followed by "(" or the end of the line.
  int CountCalls(const char* name) const;
  // Index of the first line at or after `from` that starts with `prefix`, or -1.
  int FindCall(const char* prefix, int from = 0) const;
  // Adds a line of the caller's own (markers in tests).
  void Note(const std::string& line) { this->log.push_back(line); }

 protected:
  zpRecordingDevice(const zpPresentParams& params, const zpCaps& caps) : zpDevice(params, caps) {}
  std::vector<std::string> log;
};

// A recording device, or null with a reason in `error`.
zpDevice* zpCreateRecordingDevice(const zpPresentParams& params, std::string* error);
