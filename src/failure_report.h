#pragma once
// The process's standard failure report: thread name, source location and message on standard error.

#include <source_location>
#include <string_view>

namespace mv {

void reportFailure(std::string_view threadName, std::string_view message,
                   std::source_location where = std::source_location::current());

}  // namespace mv
