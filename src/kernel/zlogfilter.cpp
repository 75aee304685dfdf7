// zLogFilter: one budget for every line printed while a server handles its peers.
#include "kernel/zlogfilter.h"

zLogFilter::zLogFilter(const char* label, int lines, double window, int maxLineLength)
    : budget(label, lines, window), maxLineLength(maxLineLength > 0 ? maxLineLength : 0) {}

bool zLogFilter::Pass(zOutputChannel channel) {
  std::lock_guard<std::recursive_mutex> lock(this->mutex);
  return this->budget.Allow();
}

void zLogFilter::Flush() {
  std::lock_guard<std::recursive_mutex> lock(this->mutex);
  // The report is the filter's own line: it passes unfiltered.
  z_push_thread_output_filter(nullptr);
  this->budget.Flush();
  z_pop_thread_output_filter();
}

long long zLogFilter::GetTotalHeldBack() const {
  std::lock_guard<std::recursive_mutex> lock(this->mutex);
  return this->budget.GetTotalHeldBack();
}

void zLogFilter::SetClock(std::function<double()> clock) {
  std::lock_guard<std::recursive_mutex> lock(this->mutex);
  this->budget.SetClock(std::move(clock));
}

zLogFilter::Scope::Scope(zLogFilter* filter) : installed(filter != nullptr) {
  if (this->installed) z_push_thread_output_filter(filter);
}

zLogFilter::Scope::~Scope() {
  if (this->installed) z_pop_thread_output_filter();
}
