/*
  zLocaleServer: maps text ids to localised texts.

  The texts come from XML spreadsheet workbooks whose first table has a
  column titled "ID" and a column titled "Text" (row 0 holds the titles).
  Tables accumulate: each AddLocaleTable adds the ids of one more workbook,
  and an id may be defined only once over all of them.

      zLocaleServer* loc = (zLocaleServer*)ks->New("zlocaleserver", "/sys/servers/locale");
      loc->Open();
      loc->AddLocaleTable("proj:data/texts_de.xml");
      const char* s = loc->GetLocaleText("menu_start");   // "Start" or "Localize: menu_start"

  In a text, the two characters backslash-t become a tab and backslash-n a
  line feed. Ids and texts are Latin-1 (converted from the workbook's UTF-8).

  Failures: a workbook that cannot be read makes AddLocaleTable log and
  return false. A workbook without tables or without rows, a missing "ID" or
  "Text" column and an id that is not unique are fatal errors. The id map
  holds at most 65,536 ids: a workbook that would go beyond is refused as a
  whole (logged, false). A missing id at lookup is only logged.

  Script class "zlocaleserver" (superclass "zroot", no script commands); a
  singleton; main thread only.
*/
#pragma once

#include "kernel/zroot.h"
#include "util/zarray.h"
#include "util/zhashmap.h"
#include "util/zstring.h"

class zClass;
class zKernelServer;

class zLocaleServer : public zRoot {
 public:
  // Registers the singleton; closed.
  zLocaleServer();
  // Closes an open server and clears the singleton.
  ~zLocaleServer() override;
  // The singleton, or null.
  static zLocaleServer* Instance() { return Singleton; }

  // Opens the server (asserted closed).
  bool Open();
  // Closes the server (asserted open); the texts stay loaded.
  void Close();
  // True while open.
  bool IsOpen() const { return this->isOpen; }
  // Adds the ids and texts of a workbook; false (logged) when it cannot be read or the map is full.
  bool AddLocaleTable(const char* filename);
  // The text of an id, or "Localize: <id>" (logged) when the id is unknown.
  const char* GetLocaleText(const char* id);
  // The number of ids loaded.
  int GetNumIds() const { return this->idMap.Size(); }

  // A text with backslash-t turned into tabs and backslash-n into line feeds.
  static zString UnescapeText(const zString& text);

  static zLocaleServer* Singleton;

 private:
  bool isOpen;
  zHashMap idMap;
  zArray<zString> textArray;
  zArray<zString> tableFiles;
  zString missingText;
};

// Class-init of "zlocaleserver".
bool zlocaleserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zlocaleserver".
void* zlocaleserver_new();
