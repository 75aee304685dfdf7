/*
  Texts between the GUI classes and the scripts, shared by every "_cmds"
  source of the GUI package.

  The scripts' convention for a null string is the word ":null:": it arrives
  as a null input, and a null output answers ":null:". The GUI keeps its
  texts as zString (never null: an empty text is ""), so each command says
  what null means:

      const char* cmdText = zguicmd::Str(cmd);              // null input -> ""
      const char* tip = zguicmd::Text(cmd, "zguiwidget.settooltip");
      if (!tip) return;                                     // null refused, logged, nothing changed
      zguicmd::OutText(cmd, widget->GetTooltip());          // as it stands, "" when empty
      zguicmd::OutOrNull(cmd, widget->GetCommand());        // "" or null -> ":null:"

  Text() serves the setters whose value must not be null (a tooltip, a font
  name, a label's text): a null from a script is refused with a log line
  instead of reaching the class's fatal assertion; "" is a text like any
  other. OutText() is the output of the string getters: a text answers as it
  stands, an empty one as "", so that `w.settext [w.gettext]` and a
  comparison with "" work. OutOrNull() serves only the getters that answer
  nothing when there is nothing: no root window, a widget's command while
  empty, an unnamed brush (a widget's four, a text entry's cursor brush), an
  empty window title, a sound the skin lacks, a file dialog without a file
  name, and an index outside a view's lines or a dialog's texts.
*/
#pragma once

#include "kernel/zcmd.h"
#include "kernel/ztypes.h"

namespace zguicmd {

// The next string input; a null string (":null:") reads as "".
inline const char* Str(zCmd* cmd) {
  const char* s = cmd->In()->GetS();
  return s ? s : "";
}

// The next string input of a command that needs a text: a null string (":null:") is logged as refused by
// `where` (script class and command, e.g. "zguiwidget.settooltip") and answered with null.
inline const char* Text(zCmd* cmd, const char* where) {
  const char* s = cmd->In()->GetS();
  if (!s) z_printf("%s: a text is needed, not :null:; ignored\n", where);
  return s;
}

// Outputs the text of a string getter as it stands; an empty text (or a null from a class that keeps none)
// answers "".
inline void OutText(zCmd* cmd, const char* s) { cmd->Out()->SetS(s ? s : ""); }

// Outputs the answer of a getter that answers nothing when there is nothing: null or empty gives ":null:".
inline void OutOrNull(zCmd* cmd, const char* s) { cmd->Out()->SetS((s && s[0]) ? s : nullptr); }

}  // namespace zguicmd
