// zScriptServer: the base of the script servers; every operation fails here.
#include "kernel/zscriptserver.h"

#include "kernel/zkernelserver.h"

Z_IMPLEMENT_CLASS_NOCMDS(zScriptServer, zscriptserver, "zroot")

zObject* zScriptServer::currentTargetObject = nullptr;

zScriptServer::zScriptServer() : quitRequested(false), failOnError(true), resultPrinted(false) {}

zScriptServer::~zScriptServer() {}

bool zScriptServer::Run(const char* /*str*/, zString& /*result*/) { return false; }

bool zScriptServer::RunFunction(const char* /*funcName*/, zString& /*result*/) { return false; }

bool zScriptServer::RunScript(const char* /*fileName*/, zString& /*result*/) { return false; }

zFile* zScriptServer::WriteBegin(const char* /*fileName*/, zObject* /*obj*/) { return nullptr; }

bool zScriptServer::WriteBeginNewObject(zFile* /*file*/, zRoot* /*obj*/, zRoot* /*owner*/) {
  return false;
}

bool zScriptServer::WriteBeginNewObjectCmd(zFile* /*file*/, zRoot* /*obj*/, zRoot* /*owner*/,
                                           zCmd* /*cmd*/) {
  return false;
}

bool zScriptServer::WriteBeginSelObject(zFile* /*file*/, zRoot* /*obj*/, zRoot* /*owner*/) {
  return false;
}

bool zScriptServer::WriteCmd(zFile* /*file*/, zCmd* /*cmd*/) { return false; }

bool zScriptServer::WriteEndObject(zFile* /*file*/, zRoot* /*obj*/, zRoot* /*owner*/) {
  return false;
}

bool zScriptServer::WriteEnd(zFile* /*file*/) { return false; }

bool zScriptServer::Trigger() {
  // One quit request makes exactly one Trigger return false.
  bool wasRequested = this->quitRequested;
  this->quitRequested = false;
  return !wasRequested;
}

zString zScriptServer::Prompt() { return zString(); }
