/*
  zLogBudget: keeps one source of log lines within a number of lines per
  time window, so that a peer on the network cannot fill the log.

  Each network object keeps one budget per source it cannot trust (a
  connection, the announcement channel, the listener thread) and logs
  through it. Lines over the budget are not written but counted; the count
  is logged as one line ("<label>: 57 lines not logged") by the first line
  of a later window, or by Flush when the source goes away:

      zLogBudget log("zSessionServer: connection 4");   // 20 lines a second
      log.Print("zSessionServer: msg on server channel: %s\n", text);
      ...
      log.Flush();   // the connection closed: report what was held back

  zLogBudgetMap keeps one budget per connection id of a server:

      zLogBudgetMap logs("zNetServer");
      logs.For(clientId).Print("zNetServer: ...\n");   // "zNetServer: connection 7: 3 lines not logged"
      logs.Forget(clientId);                            // the connection closed

  A budget may have a parent (SetParent): a line it allows must pass the
  parent too, and its report goes through the parent, whose own report
  then counts the lines of a refused report. One budget for all the peers
  of a server, as the parent of the per-connection and per-address ones,
  holds the whole server's lines, reports included:

      zLogBudget all("zSessionServer: all peers");
      log.SetParent(&all);   // `all` must outlive `log`

  The clock is the steady clock unless a test sets one (SetClock). A budget
  is used from one thread.
*/
#pragma once

#include <cstdarg>
#include <functional>
#include <map>

#include "kernel/ztypes.h"
#include "util/zstring.h"

class zLogBudget {
 public:
  // Lines a source may log per window unless the constructor says otherwise.
  static constexpr int DefaultLines = 20;

  // A budget of `lines` lines per `window` seconds; `label` opens the line that reports held-back lines.
  explicit zLogBudget(const char* label = "zLogBudget", int lines = DefaultLines, double window = 1.0);

  // Logs the formatted line when the budget allows it; otherwise counts it. True when logged.
  bool Print(const char* fmt, ...) Z_PRINTF_LIKE(2, 3);
  // Logs the formatted line as it stands, for a caller that asked its budgets with Allow first.
  static void PrintV(const char* fmt, va_list args);
  // True when one more line may be logged now (and counts it as logged); false counts it as held back.
  bool Allow();
  // Logs how many lines were held back since the last report, if any, and clears the count.
  void Flush();

  // Lines allowed here must pass `parent` too, and reports go through it (null: none).
  void SetParent(zLogBudget* parent) { this->parent = parent; }
  // The parent budget, or null.
  zLogBudget* GetParent() const { return this->parent; }
  // Sets the label of the report line.
  void SetLabel(const char* label) { this->label = label ? label : ""; }
  // The label of the report line.
  const char* GetLabel() const { return this->label.Get(); }
  // Lines held back and not reported yet.
  int GetHeldBack() const { return this->heldBack; }
  // Lines held back since construction.
  long long GetTotalHeldBack() const { return this->totalHeldBack; }
  // Replaces the steady clock (seconds) by `clock` (tests).
  void SetClock(std::function<double()> clock) { this->clock = std::move(clock); }

 private:
  // The clock's time in seconds.
  double Now() const;
  // Allow for one line, or for the report of `weight` held-back lines (which count here when refused).
  bool Take(bool report, int weight);

  zString label;
  int lines;
  double window;
  double windowStart;
  int used;
  int heldBack;
  long long totalHeldBack;
  bool started;
  zLogBudget* parent;
  std::function<double()> clock;
};

class zLogBudgetMap {
 public:
  // Most budgets kept: beyond that every budget is reported and dropped (ids are never reused).
  static constexpr int MaxBudgets = 256;

  // Budgets of `lines` lines a second whose report lines start with `owner`.
  explicit zLogBudgetMap(const char* owner, int lines = zLogBudget::DefaultLines);
  // The budget of connection `id`, made on first use.
  zLogBudget& For(int id);
  // Reports what the budget of `id` held back and drops it.
  void Forget(int id);
  // Reports and drops every budget.
  void Clear();
  // Number of budgets kept.
  int GetNumBudgets() const { return (int)this->budgets.size(); }

 private:
  zString owner;
  int lines;
  std::map<int, zLogBudget> budgets;
};
