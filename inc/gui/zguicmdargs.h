/*
  Texts between the GUI classes and the scripts, shared by every "_cmds"
  source of the GUI package.

  The scripts' convention for a null string is the word ":null:": it arrives
  as a null input, and a null output answers ":null:". The GUI keeps its
  texts as zString (never null), so each command says what null means:

      const char* cmdText = zguicmd::Str(cmd);              // null input -> ""
      const char* tip = zguicmd::Text(cmd, "zguiwidget.settooltip");
      if (!tip) return;                                     // null refused, logged, nothing changed
      zguicmd::OutOrNull(cmd, widget->GetCommand());        // "" or null -> ":null:"

  Text() serves the setters whose value must not be null (a tooltip, a font
  name, a label's text): a null from a script is refused with a log line
  instead of reaching the class's fatal assertion. OutOrNull() is the one
  output of every string getter of the GUI classes: where nothing is set (an
  unset command, tooltip or brush, an empty title or text, no root window, no
  answer yet, a sound the skin lacks, an index outside the lines) the script
  sees ":null:", never "". Scripts test for nothing with ":null:".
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

// Outputs the text of a string getter; null or empty is nothing set, and the script sees ":null:".
inline void OutOrNull(zCmd* cmd, const char* s) { cmd->Out()->SetS((s && s[0]) ? s : nullptr); }

}  // namespace zguicmd
