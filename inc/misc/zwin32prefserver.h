/*
  zWin32PrefServer: the preferences server that keeps its values in the
  user's preference file.

  The values of company C and application A live in the file
  "$XDG_CONFIG_HOME/C/A" (default "~/.config/C/A"), one key=value line per
  value; see zPrefStore for the format and for how the file is replaced
  atomically (mode 0600). The server was named after the store it used on
  another system; scripts create it by that name:

      /sys/servers/pref.setcompanyname "Tallowmere Works"
      /sys/servers/pref.setapplicationname "Jovar"
      /sys/servers/pref.open
      /sys/servers/pref.writeint "detail" 2

  Open creates the folders when needed and fails (false) when the names are
  not plain file names or a folder cannot be made. A value is read into a
  buffer of ReadBufferSize (1024) bytes including its terminating NUL: a
  longer value reads as empty text (logged). A damaged preference file never
  stops the program: its damaged lines are skipped and logged.

  Script class "zwin32prefserver", superclass "zprefserver", no script
  commands of its own.
*/
#pragma once

#include "misc/zprefserver.h"

class zPrefStore;

class zWin32PrefServer : public zPrefServer {
 public:
  // Size of the buffer a value is read into, NUL included.
  static constexpr int ReadBufferSize = 1024;

  // A closed server.
  zWin32PrefServer();
  // Closes when open.
  ~zWin32PrefServer() override;

  // Opens the preference file of the company and application; false (logged) when it cannot be used.
  bool Open() override;
  // Closes the file.
  void Close() override;
  // True when the key has a value in the file.
  bool KeyExists(const zString& key) override;
  // Stores the text under the key; false (logged) when the file cannot be written.
  bool WriteGeneric(const zString& key, const zString& value) override;
  // The key's text; empty when missing, unreadable or 1024 bytes or longer.
  zString ReadGeneric(const zString& key) override;
  // The path of the open preference file (empty while closed).
  zString GetStorePath() const;

 private:
  zPrefStore* rootKey;
};

// Class-init of "zwin32prefserver".
bool zwin32prefserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zwin32prefserver".
void* zwin32prefserver_new();
