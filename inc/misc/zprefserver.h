/*
  zPrefServer: named user settings kept between runs.

  The server is a singleton. It defines the typed interface and converts
  every value to and from text; a subclass keeps the texts somewhere
  (zWin32PrefServer: the preference file of the company and application).

      zPrefServer* pref = zPrefServer::Instance();
      pref->SetCompanyName("Tallowmere Works");
      pref->SetApplicationName("Jovar");
      if (pref->Open()) {
        pref->WriteInt("detail", 2);
        int detail = pref->ReadInt("detail");
        pref->Close();
      }

  Text forms: string as it is; int "%d" (read by decimal conversion); float
  "%.6f"; bool "true" or "false" (only the exact text "true" reads true);
  vector4 "%f,%f,%f,%f" and vector3 "%f,%f,%f" (read by splitting at ','
  into exactly 4 or 3 parts). A missing value reads as empty text, 0, 0.0,
  false, or a zero vector; a vector text of the wrong shape is logged and
  reads as a zero vector.

  Reading or writing while closed, an empty key, and opening without both
  names or while open are fatal assertions of the C++ interface; the script
  commands check these first and answer with a logged failure instead.

  Script class "zprefserver", superclass "zroot". The server does not
  persist itself.
*/
#pragma once

#include "kernel/zroot.h"
#include "mathlib/vector3.h"
#include "mathlib/vector4.h"
#include "util/zstring.h"

class zClass;
class zKernelServer;

class zPrefServer : public zRoot {
 public:
  // Registers the singleton; closed, without names.
  zPrefServer();
  // Closes an open server, clears the singleton.
  ~zPrefServer() override;
  // The singleton (asserted to exist).
  static zPrefServer* Instance();

  // Sets the company name.
  void SetCompanyName(const zString& name) { this->companyName = name; }
  // The company name.
  const zString& GetCompanyName() const { return this->companyName; }
  // Sets the application name.
  void SetApplicationName(const zString& name) { this->applicationName = name; }
  // The application name.
  const zString& GetApplicationName() const { return this->applicationName; }
  // True while open.
  bool IsOpen() const { return this->isOpen; }

  // Opens the server (asserts closed and both names set); true here.
  virtual bool Open();
  // Closes the server (asserts open).
  virtual void Close();
  // True when the key has a value; false here.
  virtual bool KeyExists(const zString& key);
  // Stores a text under the key; false here.
  virtual bool WriteGeneric(const zString& key, const zString& value);
  // The text of the key, empty when missing; empty here.
  virtual zString ReadGeneric(const zString& key);

  // Writes a text.
  bool WriteString(const zString& key, const zString& value);
  // Writes an int as "%d".
  bool WriteInt(const zString& key, int value);
  // Writes a float as "%.6f".
  bool WriteFloat(const zString& key, float value);
  // Writes "true" or "false".
  bool WriteBool(const zString& key, bool value);
  // Writes "%f,%f,%f,%f".
  bool WriteVector4(const zString& key, const vector4& value);
  // Writes "%f,%f,%f".
  bool WriteVector3(const zString& key, const vector3& value);
  // Reads a text (empty when missing).
  zString ReadString(const zString& key);
  // Reads an int (0 when missing; clamped to the int range).
  int ReadInt(const zString& key);
  // Reads a float (0.0 when missing).
  float ReadFloat(const zString& key);
  // Reads a bool: true exactly for the text "true".
  bool ReadBool(const zString& key);
  // Reads a vector4; a missing or malformed text is logged and reads (0, 0, 0, 0).
  vector4 ReadVector4(const zString& key);
  // Reads a vector3; a missing or malformed text is logged and reads (0, 0, 0).
  vector3 ReadVector3(const zString& key);

  static zPrefServer* Singleton;

 protected:
  // Splits a vector text at ',' into exactly `count` floats; false (logged) when it has another shape.
  bool ParseVector(const zString& key, const zString& text, int count, float* out);

  zString companyName;
  zString applicationName;
  bool isOpen;
};

// Class-init of "zprefserver".
bool zprefserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zprefserver".
void* zprefserver_new();
