/*
  zLogFilter: one budget (zLogBudget) for every line a server's peers can
  cause, whichever code prints it: the server's own lines about its
  connections, the messaging layer's, the reports of the per-connection and
  per-address budgets, a script's error or output. The server installs the
  filter on its thread while it handles what arrived (and on its listener
  thread, zIpcServer::SetLogFilter); every line printed meanwhile counts,
  and a line over the budget is held back and counted ("<label>: 57 lines
  not logged", once a later window starts or at Flush). A line that passes
  is cut to the filter's line length, so the log grows by at most
  lines x length per window whatever the peers do:

      zLogFilter logs("zNetServer: all connections", 40, 5.0);
      {
        zLogFilter::Scope scope(&logs);
        ... handle the messages that arrived ...
      }
      logs.Flush();   // closing: report what was held back

  A filter may be installed on several threads at once.
*/
#pragma once

#include <functional>
#include <mutex>

#include "kernel/zlogbudget.h"
#include "kernel/ztypes.h"

class zLogFilter : public zOutputFilter {
 public:
  // Longest line that passes unless the constructor says otherwise, in bytes.
  static constexpr int DefaultMaxLineLength = 200;

  // A budget of `lines` per `window` seconds; `label` opens the report line.
  zLogFilter(const char* label, int lines, double window, int maxLineLength = DefaultMaxLineLength);

  // Counts one line against the budget; false when it is held back.
  bool Pass(zOutputChannel channel) override;
  // The longest line that passes.
  int GetMaxLength() const override { return this->maxLineLength; }
  // Logs how many lines were held back since the last report, if any.
  void Flush();
  // Lines held back since construction.
  long long GetTotalHeldBack() const;
  // Replaces the steady clock (seconds) by `clock` (tests).
  void SetClock(std::function<double()> clock);

  // Installs a filter on the calling thread for the scope's life (null: nothing).
  class Scope {
   public:
    explicit Scope(zLogFilter* filter);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    bool installed;
  };

 private:
  mutable std::recursive_mutex mutex;
  zLogBudget budget;
  int maxLineLength;
};
