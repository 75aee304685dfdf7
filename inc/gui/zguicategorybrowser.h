/*
  zGuiCategoryBrowser: a two-pane file picker (script class
  "zguicategorybrowser", superclass "zguiformlayout"). The left pane
  ("CatLister") lists the subdirectories (categories) of the category
  directory, the right pane ("FileLister") the files of the category
  selected on the left; both are directory listers that live from OnShow to
  OnHide.

      browser->SetDirectory("home:export/gfxlib");
      browser->Show();
      ...                                   // on the browser's SelectionChanged:
      zString path = browser->GetSelectedPath();   // "<dir>/<category>/<file>"

  The browser posts SelectionChanged when a file is selected and
  SelectionDblClicked when a file line is double-clicked. It has no script
  commands.
*/
#pragma once

#include "gui/zguiformlayout.h"
#include "gui/zguitextview.h"
#include "kernel/zref.h"
#include "util/zstring.h"

class zGuiCategoryBrowser : public zGuiFormLayout {
 public:
  // Directory "home:export/gfxlib", no letter navigation.
  zGuiCategoryBrowser();
  // Drops the references (the kernel releases the listers).
  ~zGuiCategoryBrowser() override;
  // Creates and places both listers, lists the first category's files, registers as listener.
  void OnShow() override;
  // Unregisters, clears the rules, releases both listers.
  void OnHide() override;
  // Follows the category selection; passes the file lister's selection events on as its own.
  void OnEvent(const zGuiEvent& event) override;

  // Sets the category directory (asserts a directory); takes effect at the next OnShow.
  void SetDirectory(const char* dir);
  // The category directory.
  const char* GetDirectory() const { return this->categoryDir.Get(); }
  // Passes letter navigation to both listers at the next OnShow.
  void SetLetterNavigation(bool b) { this->letterNavigation = b; }
  // The letter-navigation flag.
  bool GetLetterNavigation() const { return this->letterNavigation; }
  // The file lister's directory, "/" and its selected line; "" when there is no file lister or no selection.
  zString GetSelectedPath() const;
  // The category lister while shown, else null.
  zGuiDirLister* GetCatLister() const { return this->refCatLister.getunsafe(); }
  // The file lister while shown, else null.
  zGuiDirLister* GetFileLister() const { return this->refFileLister.getunsafe(); }

 private:
  // Points the file lister at the selected category when the selection names a line.
  void UpdateFileLister();
  // Creates one lister named `name` with the browser's brushes and font.
  zGuiDirLister* NewLister(const char* name, bool ignoreSubDirs, bool ignoreFiles);

  zString categoryDir;
  zRef<zGuiDirLister> refCatLister;
  zRef<zGuiDirLister> refFileLister;
  bool letterNavigation;
};

// Class-init of "zguicategorybrowser".
bool zguicategorybrowser_init(zClass* cl, zKernelServer* kernelServer);
// Factory of "zguicategorybrowser".
void* zguicategorybrowser_new();
