/*
 * Fills 16 bytes from getrandom, looping because one call may return fewer bytes than asked for,
 * then returns the Z85 text of those bytes.
 */
#include "src/invoke_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/z85.h"

namespace mv {

Result<std::string> generateInvokeKey() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      // An interrupted call is retried. Any other error ends generation with the system's message.
      if (errno == EINTR) continue;
      return fail(std::string("the entropy source failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  return z85::encode(bytes);
}

}  // namespace mv
