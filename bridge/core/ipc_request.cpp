/*
 * Parses page calls into CommandCall values without dispatching them. readSchemeRequest derives
 * the command from the URL path, then checks content type, invoke key, Origin and the two numeric
 * id headers in that order. It reads the body as bytes or JSON, and the first failure becomes the
 * error text. parseMessage does the same for a posted JSON string, taking fields by name and the
 * url from the frame.
 */
#include "bridge/core/ipc_request.h"

#include <charconv>

#include "base/url.h"
#include "base/url_percent.h"

namespace mv::bridge {

std::string jsonErrorText(const std::exception& e) {
  std::string_view text = e.what();
  if (text.starts_with("[json.exception.")) {
    auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

namespace {

template <class It>
Result<Json> parseJson(It first, It last) {
  try {
    return Json::parse(first, last);
  } catch (const Json::exception& e) {
    return fail(jsonErrorText(e));
  }
}

// Header names compare ASCII case-insensitively, so "content-type" finds "Content-Type". The first
// match in list order wins, and the result points into headers, so it lives only as long as they
// do.
const std::string* findHeader(const platform::HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(key[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return &value;
  }
  return nullptr;
}

// A header value is a string when it holds only visible ASCII, spaces and tabs.
bool isHeaderString(std::string_view value) {
  // Tab and 0x20 through 0x7E pass; any other control byte or any byte from 0x80 up fails.
  for (unsigned char c : value)
    if (!(c == '\t' || (c >= 0x20 && c < 0x7F))) return false;
  return true;
}

bool isTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // OR-ing 0x20 folds upper-case ASCII letters onto lower case, so one range test covers both.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The "type/subtype" of a Content-Type value, lower case, without parameters.
Result<std::string> essenceOf(std::string_view value) {
  auto semi = value.find(';');
  auto essence = value.substr(0, semi);
  while (!essence.empty() && (essence.front() == ' ' || essence.front() == '\t')) essence.remove_prefix(1);
  while (!essence.empty() && (essence.back() == ' ' || essence.back() == '\t')) essence.remove_suffix(1);
  // Example: " Application/JSON ; charset=utf-8" trims to "Application/JSON" and yields
  // "application/json"; "/json", "json/" and "json" fail. A second slash fails because '/' is not
  // a token character.
  auto slash = essence.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == essence.size()) return fail("unknown content type");
  std::string out;
  for (std::size_t i = 0; i < essence.size(); ++i) {
    unsigned char c = essence[i];
    if (i != slash && !isTokenChar(c)) return fail("unknown content type");
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

Result<std::uint32_t> decimalU32(std::string_view text) {
  std::uint32_t value = 0;
  // from_chars rejects a sign, spaces and values above 4294967295 ("4294967296" is out of range);
  // the end check rejects trailing text such as "12a".
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return fail("not a number");
  return value;
}

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string lossyUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    unsigned char c = in[i];
    // Sequence length comes from the lead byte: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4.
    // A continuation byte or 0xF8 and above gives 0 and is replaced.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len != 0 && i + len <= in.size();
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; ok && k < len; ++k) {
      unsigned char cc = in[i + k];
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok) {
      // kMin rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogates and
      // values above 0x10FFFF are rejected too.
      static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped on failure, so the following bytes are examined again and each
      // stray continuation byte becomes its own U+FFFD.
      ++i;
    }
  }
  return out;
}

// The URL's path without its leading "/", before any query or fragment.
std::string_view pathOf(std::string_view url) {
  auto scheme = url.find("://");
  auto rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return {};
  rest = rest.substr(slash + 1);
  return rest.substr(0, rest.find_first_of("?#"));
}

Result<std::uint32_t> idHeader(const platform::HeaderList& headers, std::string_view name, std::string_view what) {
  const std::string* value = findHeader(headers, name);
  if (!value) return fail("missing " + std::string(name) + " header");
  if (!isHeaderString(*value)) return fail("Hearth " + std::string(what) + " header value must be a string");
  auto number = decimalU32(*value);
  if (!number) return fail("Hearth " + std::string(what) + " header value must be a numeric string");
  return *number;
}

}  // namespace

Result<CommandCall> readSchemeRequest(const platform::SchemeRequest& request) {
  CommandCall call;
  // The path is percent-decoded, then invalid UTF-8 in the result is replaced, so the command is
  // always valid UTF-8.
  call.command = lossyUtf8(url::percentDecode(pathOf(request.url)));

  // Without a Content-Type header the body is taken as raw bytes; with one, a malformed value
  // fails before any other header is checked.
  std::string contentType = "application/octet-stream";
  if (const std::string* value = findHeader(request.headers, "Content-Type")) {
    auto essence = essenceOf(*value);
    if (!essence) return fail(std::move(essence).error());
    contentType = *essence;
  }

  const std::string* key = findHeader(request.headers, kInvokeKeyHeader);
  if (!key) return fail("missing " + std::string(kInvokeKeyHeader) + " header");
  if (!isHeaderString(*key)) return fail("Hearth invoke key header value must be a string");
  call.invokeKey = *key;

  const std::string* origin = findHeader(request.headers, "Origin");
  if (!origin) return fail("missing Origin header");
  if (!isHeaderString(*origin)) return fail("Origin header value must be a string");
  if (!Url::parse(*origin)) return fail("Origin header is not a valid URL");
  call.url = *origin;

  auto callback = idHeader(request.headers, kCallbackHeader, "callback");
  if (!callback) return fail(std::move(callback).error());
  call.callback = *callback;
  auto error = idHeader(request.headers, kErrorHeader, "error");
  if (!error) return fail(std::move(error).error());
  call.error = *error;

  if (contentType == "application/octet-stream") {
    call.body = Bytes(request.body);
  } else if (contentType == "application/json") {
    // An empty JSON body becomes an empty object rather than a parse error.
    if (request.body.empty()) {
      call.body = Json::object();
    } else {
      auto parsed = parseJson(request.body.begin(), request.body.end());
      if (!parsed) return fail(std::move(parsed).error());
      call.body = std::move(*parsed);
    }
  } else {
    return fail("content type " + contentType + " is not implemented");
  }

  // Every request header, the Hearth ones included, is copied into the call only after all checks
  // pass.
  for (const auto& [name, value] : request.headers) call.headers.set(name, value);
  return call;
}

namespace {
std::string missingField(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

Result<std::uint32_t> u32Field(const Json& object, std::string_view name) {
  auto it = object.find(name);
  if (it == object.end()) return fail(missingField(name));
  // Example: 7 and 7.0 give 7; 7.5, -1 (a signed integer), "7" and 4294967296 fail with the
  // "expected u32" text.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() <= 0xFFFFFFFFu)
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
  if (it->is_number_float()) {
    double d = it->get<double>();
    if (d >= 0 && d <= 4294967295.0 && d == static_cast<double>(static_cast<std::uint32_t>(d)))
      return static_cast<std::uint32_t>(d);
  }
  return fail("invalid value for field `" + std::string(name) + "`: " + it->dump() + ", expected u32");
}

Result<std::string> stringField(const Json& object, std::string_view name) {
  auto it = object.find(name);
  if (it == object.end()) return fail(missingField(name));
  if (!it->is_string()) return fail("invalid type for field `" + std::string(name) + "`: " + it->dump() + ", expected a string");
  return it->get<std::string>();
}
}  // namespace

Result<CommandCall> parseMessage(std::string_view text, std::string_view frameUrl) {
  auto parsed = parseJson(text.begin(), text.end());
  if (!parsed) return fail(std::move(parsed).error());
  Json message = std::move(*parsed);
  // Fields are read in the order cmd, callback, error, payload, options, invoke key, so the first
  // missing or mistyped one names the error.
  if (!message.is_object()) return fail("invalid type: expected an IPC message object");

  CommandCall call;
  auto cmd = stringField(message, "cmd");
  if (!cmd) return fail(std::move(cmd).error());
  call.command = std::move(*cmd);
  auto callback = u32Field(message, "callback");
  if (!callback) return fail(std::move(callback).error());
  call.callback = *callback;
  auto error = u32Field(message, "error");
  if (!error) return fail(std::move(error).error());
  call.error = *error;
  auto payload = message.find("payload");
  if (payload == message.end()) return fail(missingField("payload"));
  // payload may be any JSON value, null included; only its absence fails.
  call.body = std::move(*payload);

  auto options = message.find("options");
  // options and headers may be absent or null; when present they must be objects, and every header
  // value must be a string.
  if (options != message.end() && !options->is_null()) {
    if (!options->is_object()) return fail("invalid type for field `options`: expected an object or null");
    auto headers = options->find("headers");
    if (headers != options->end() && !headers->is_null()) {
      if (!headers->is_object()) return fail("invalid type for field `headers`: expected a map of strings");
      for (const auto& [name, value] : headers->items()) {
        if (!value.is_string()) return fail("invalid type for header `" + name + "`: expected a string");
        call.headers.set(name, value.get<std::string>());
      }
    }
    auto blocked = options->find("customProtocolIpcBlocked");
    if (blocked != options->end() && !blocked->is_boolean() && !blocked->is_null())
      return fail("invalid type for field `customProtocolIpcBlocked`: expected a boolean");
  }

  auto key = stringField(message, kInvokeKeyField);
  if (!key) return fail(std::move(key).error());
  call.invokeKey = std::move(*key);
  // The call's url is the frame URL the caller passes, not anything from the message.
  call.url = std::string(frameUrl);
  return call;
}

}  // namespace mv::bridge
