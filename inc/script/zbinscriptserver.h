/*
  zBinScriptServer: writes and reads persisted objects in the binary object
  format 'ZOB0' (script class "zbinscriptserver", superclass "zscriptserver").

  It is the saver after zPersistServer::SetSaverClass("zbinscriptserver"),
  and the loader of every file whose header names it as parser. It cannot
  evaluate script text: Run, RunFunction and Prompt keep the failing base
  behaviour.

  The format (little-endian; a code is stored as its 32-bit value, so its
  characters appear reversed in the file; a string is a 16-bit length and
  that many characters without terminator):

      'ZOB0'  int16 n  "$parser:zbinscriptserver$ $class:<class>$" (n bytes)
      then blocks until the end of the file:
      '_new'  string class  string name     create child, make it current
      '_sel'  string path                   make that object current
      <code>  int16 size  arguments         run the command <code>

  Arguments are stored by the prototype's input types: int and float 4
  bytes, bool 1 byte, string and object (full path or "null") as strings.
  A command whose code the object's class does not know is skipped by its
  size. Every length in a file is checked against the data: a truncated or
  corrupt file stops the reading, is logged and makes RunScript fail.

      zPersistServer* ps = kernel->GetPersistServer();
      ps->SetSaverClass("zbinscriptserver");
      node->SaveAs("home:node.n2");           // binary from now on
      kernel->Load("home:node.n2");           // header chooses this server
*/
#pragma once

#include "kernel/zscriptserver.h"

class zArg;

class zBinScriptServer : public zScriptServer {
 public:
  // The magic code at the start of every binary object file.
  static const zFourCC Magic;
  // The block code that creates a child object.
  static const zFourCC NewCode;
  // The block code that selects an object.
  static const zFourCC SelCode;

  // Nothing beyond the script server base.
  zBinScriptServer();
  // Nothing beyond the script server base.
  ~zBinScriptServer() override;

  // Runs a binary object file on the current working (or target) object; false when it fails to open or read.
  bool RunScript(const char* fileName, zString& result) override;

  // Opens a new binary object file and writes its header; the open file or null.
  zFile* WriteBegin(const char* fileName, zObject* obj) override;
  // Writes a '_new' block for the child `obj`.
  bool WriteBeginNewObject(zFile* file, zRoot* obj, zRoot* owner) override;
  // Writes the constructor command's block only.
  bool WriteBeginNewObjectCmd(zFile* file, zRoot* obj, zRoot* owner, zCmd* cmd) override;
  // Writes a '_sel' block from `owner` to `obj`.
  bool WriteBeginSelObject(zFile* file, zRoot* obj, zRoot* owner) override;
  // Writes one command block: code, argument size, arguments.
  bool WriteCmd(zFile* file, zCmd* cmd) override;
  // Writes a '_sel' block from `obj` back to `owner`.
  bool WriteEndObject(zFile* file, zRoot* obj, zRoot* owner) override;
  // Closes and releases the file.
  bool WriteEnd(zFile* file) override;

  // The stored size in bytes of the command's inputs; unsupported types are fatal.
  static int GetArgLength(zCmd* cmd);

 private:
  class Reader;
  // The outcome of reading one block.
  enum BlockResult { BlockRead, BlockEnd, BlockFailed };

  // Reads the magic and the header text; false (after a log line) when it is no binary object file.
  bool GetHeader(Reader& reader);
  // Reads and runs one block.
  BlockResult ReadBlock(Reader& reader);
  // Reads the command's inputs in prototype order, all within the block; false when they do not fit.
  bool GetInArgs(Reader& reader, zCmd* cmd);
  // Writes a string as its 16-bit length and its characters.
  static bool PutString(zFile* file, const char* str);
};

// Class-init of "zbinscriptserver".
bool zbinscriptserver_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zbinscriptserver".
void* zbinscriptserver_new();
