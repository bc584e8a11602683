/*
 * Looks up documents that are linked into the executable as Brotli-compressed byte arrays by their
 * exact path in a fixed table, and decompresses them again on every request. It also hands out the
 * default window icon's raw pixels unchanged. No mutable state is shared: each embeddedDocument
 * call creates its own decoder and frees it through the unique_ptr deleter, whichever way
 * decompress returns.
 */
#include <brotli/decode.h>

#include <memory>

#include "src/config/shell_config.h"

namespace mv::embedded {
extern const unsigned char index_html_br[];
extern const std::size_t index_html_br_size;
extern const unsigned char default_icon_rgba[];
extern const std::size_t default_icon_rgba_size;
}  // namespace mv::embedded

namespace mv {
namespace {

struct Document {
  std::string_view path;
  const unsigned char* compressed;
  const std::size_t* size;
};

const Document kDocuments[] = {
    {"/index.html", embedded::index_html_br, &embedded::index_html_br_size},
};

std::optional<std::string> decompress(const unsigned char* data, std::size_t size) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::string out;
  std::size_t availableIn = size;
  const std::uint8_t* next = data;
  // Decodes in 4096-byte chunks. All input is supplied at once, so NEEDS_MORE_OUTPUT loops for
  // another chunk, while NEEDS_MORE_INPUT (a truncated stream) or ERROR gives nullopt.
  for (;;) {
    char buffer[4096];
    std::size_t availableOut = sizeof buffer;
    auto* outNext = reinterpret_cast<std::uint8_t*>(buffer);
    auto result = BrotliDecoderDecompressStream(decoder.get(), &availableIn, &next, &availableOut, &outNext, nullptr);
    // The bytes written this round are the buffer size minus the space left. For example, 4096
    // minus 1000 unused gives 3096 bytes appended.
    out.append(buffer, sizeof buffer - availableOut);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> embeddedDocument(std::string_view path) {
  for (const auto& doc : kDocuments) {
    // An unknown path and a corrupt stream both give nullopt, so a caller cannot tell them apart.
    if (doc.path == path) return decompress(doc.compressed, *doc.size);
  }
  return std::nullopt;
}

std::vector<std::string_view> embeddedDocumentPaths() {
  std::vector<std::string_view> paths;
  for (const auto& doc : kDocuments) paths.push_back(doc.path);
  return paths;
}

// A view of the static array with no copy; it stays valid for the life of the process.
std::span<const std::uint8_t> defaultWindowIconRgba() {
  return {embedded::default_icon_rgba, embedded::default_icon_rgba_size};
}

}  // namespace mv
