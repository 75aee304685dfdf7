// zLogBudget: lines per time window for one source of log lines.
#include "kernel/zlogbudget.h"

#include <chrono>
#include <cstdarg>

zLogBudget::zLogBudget(const char* label, int lines, double window)
    : label(label ? label : ""),
      lines(lines > 0 ? lines : 1),
      window(window > 0.0 ? window : 1.0),
      windowStart(0.0),
      used(0),
      heldBack(0),
      totalHeldBack(0),
      started(false),
      parent(nullptr) {}

double zLogBudget::Now() const {
  // A clock set on the budget replaces the steady clock; either way the result is in seconds.
  if (this->clock) return this->clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool zLogBudget::Allow() { return this->Take(false, 1); }

bool zLogBudget::Take(bool report, int weight) {
  const double now = this->Now();
  // A window also restarts when the clock runs backwards. Example: with 3 lines per 1.0 second
  // window, calls at 0.1, 0.2, 0.3 and 0.4 give true, true, true, false and leave heldBack at 1.
  if (!this->started || now - this->windowStart >= this->window || now < this->windowStart) {
    // A new window: report what the last ones held back, then count afresh.
    this->Flush();
    this->started = true;
    this->windowStart = now;
    this->used = 0;
  }
  if (this->used >= this->lines) {
    // A refused report hands its lines on: this budget's own report tells of them.
    this->heldBack += weight;
    // A held-back report is counted only in heldBack, so totalHeldBack counts ordinary lines and
    // never counts the same line twice.
    if (!report) this->totalHeldBack += weight;
    return false;
  }
  // When the parent refuses, the parent counts the held line, so this budget does not use a slot
  // for it.
  if (this->parent && !this->parent->Take(report, weight)) return false;
  this->used++;
  return true;
}

void zLogBudget::Flush() {
  if (this->heldBack == 0) return;
  const int held = this->heldBack;
  // The count is cleared before the parent is asked, so a refused report moves into the parent's
  // heldBack and is not counted here again.
  this->heldBack = 0;
  if (this->parent && !this->parent->Take(true, held)) return;
  z_printf("%s: %d lines not logged\n", this->label.Get(), held);
}

bool zLogBudget::Print(const char* fmt, ...) {
  if (!this->Allow()) return false;
  va_list args;
  va_start(args, fmt);
  PrintV(fmt, args);
  va_end(args);
  return true;
}

void zLogBudget::PrintV(const char* fmt, va_list args) {
  zString line;
  line.FormatV(fmt, args);
  z_printf("%s", line.Get());
}

zLogBudgetMap::zLogBudgetMap(const char* owner, int lines) : owner(owner ? owner : ""), lines(lines) {}

zLogBudget& zLogBudgetMap::For(int id) {
  auto found = this->budgets.find(id);
  if (found != this->budgets.end()) return found->second;
  // A full map flushes and drops every budget; references returned by earlier calls to the dropped
  // entries become invalid.
  if ((int)this->budgets.size() >= MaxBudgets) this->Clear();
  zString label;
  label.Format("%s: connection %d", this->owner.Get(), id);
  return this->budgets.emplace(id, zLogBudget(label.Get(), this->lines)).first->second;
}

void zLogBudgetMap::Forget(int id) {
  auto found = this->budgets.find(id);
  if (found == this->budgets.end()) return;
  // The budget is flushed first, so its held-back count is printed before it goes.
  found->second.Flush();
  this->budgets.erase(found);
}

void zLogBudgetMap::Clear() {
  for (auto& b : this->budgets) b.second.Flush();
  this->budgets.clear();
}
