/*
 * Writes one failure report: the thread name, the caller's file and line, then the message. It
 * flushes standard error so the text is out before the process exits.
 */
#include "src/failure_report.h"

#include <cstdio>
#include <string>

namespace mv {

void reportFailure(std::string_view threadName, std::string_view message, std::source_location where) {
  const std::string text = "thread '" + std::string(threadName) + "' failed at " + where.file_name() + ":" +
                           std::to_string(where.line()) + ":\n" + std::string(message) + "\n";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace mv
