/*
 * Decodes percent escapes in one pass: each valid "%XY" becomes one byte, so "a%2Fb" gives "a/b",
 * and every other character is copied unchanged.
 */
#include "base/url_percent.h"

namespace mv::url {

std::string percentDecode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

}  // namespace mv::url
