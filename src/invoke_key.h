#pragma once
// The bridge's per-process invoke key: 16 bytes from the operating system's entropy source, Z85-encoded.

#include <string>

#include "base/result.h"

namespace mv {

Result<std::string> generateInvokeKey();

}  // namespace mv
