// zGuiDirLister: a text view filled with the matching names of a directory.
#include <cstring>

#include "gui/zguitextview.h"
#include "kernel/zdirectory.h"
#include "kernel/zfileserver2.h"
#include "kernel/zkernelserver.h"
#include "util/zstrfuncs.h"

Z_IMPLEMENT_CLASS(zGuiDirLister, zguidirlister, "zguitextview")

zGuiDirLister::zGuiDirLister()
    : directory("xxx:"), pattern("*"), stripExtension(false), ignoreSubDirs(false), ignoreFiles(false), dirty(true) {}

zGuiDirLister::~zGuiDirLister() {}

void zGuiDirLister::SetDirectory(const char* dir) {
  z_assert(dir);
  this->directory = dir;
  this->directorySet = true;
  this->dirty = true;
}

void zGuiDirLister::SetPattern(const char* p) {
  z_assert(p);
  this->pattern = p;
  this->dirty = true;
}

void zGuiDirLister::Rebuild() {
  zFileServer2* fs = zFileServer2::Instance();
  zDirectory* dir = fs ? fs->NewDirectoryObject() : nullptr;
  z_assert(dir);
  this->BeginAppend();
  z_assert(!this->directory.empty());
  // A lister shown before it was given a directory (the category browser's file pane shows before its
  // category is known) lists nothing rather than reading the placeholder.
  const zString mangled = this->directorySet ? fs->ManglePath(this->directory.c_str()) : zString();
  // A path whose assign is unknown mangles to nothing: an empty list, like a missing folder.
  if (!mangled.IsEmpty() && dir->Open(mangled.Get())) {
    if (dir->SetToFirstEntry()) {
      do {
        const char* path = dir->GetEntryName();
        if (!path) continue;
        const char* name = path;
        for (const char* p = path; *p; ++p) {
          if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
        }
        const zDirectory::EntryType type = dir->GetEntryType();
        if (type == zDirectory::DIRECTORY && this->ignoreSubDirs) continue;
        if (type == zDirectory::FILE && this->ignoreFiles) continue;
        if (!z_strmatch(name, this->pattern.c_str())) continue;
        if (0 == std::strcmp(name, ".") || 0 == std::strcmp(name, "..") || 0 == std::strcmp(name, "CVS")) continue;
        std::string entry(name);
        if (this->stripExtension) {
          const size_t dot = entry.rfind('.');
          if (dot != std::string::npos && dot > 0 && dot + 1 < entry.size()) entry.erase(dot);
        }
        this->AppendLine(entry.c_str());
      } while (dir->SetToNextEntry());
    }
    dir->Close();
  }
  delete dir;
  this->EndAppend();
  this->SetLineOffset(0);
  this->dirty = false;
}

void zGuiDirLister::OnShow() {
  this->Rebuild();
  zGuiTextView::OnShow();
}

void zGuiDirLister::OnFrame() {
  if (this->dirty) this->Rebuild();
  zGuiTextView::OnFrame();
}
