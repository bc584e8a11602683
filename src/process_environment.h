#pragma once
// Facts about the process, stored at start-up and read by services; the arguments are kept unread.

#include <string>
#include <vector>

namespace mv {

struct ProcessEnvironment {
  std::vector<std::string> arguments;
  std::string executablePath;
};

}  // namespace mv
