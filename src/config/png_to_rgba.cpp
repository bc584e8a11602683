// Build tool: decodes a PNG into raw 8-bit RGBA rows, top to bottom, with no padding.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_to_rgba INPUT.png OUTPUT.rgba\n");
    return 2;
  }
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(argv[1], &error);
  if (!pixbuf) {
    std::fprintf(stderr, "png_to_rgba: %s\n", error->message);
    return 1;
  }
  // A pixbuf without alpha has 3 bytes a pixel. Adding an opaque alpha channel (FALSE: no colour
  // becomes transparent) gives the 4 bytes a pixel that the write loop assumes.
  if (!gdk_pixbuf_get_has_alpha(pixbuf)) {
    GdkPixbuf* withAlpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    g_object_unref(pixbuf);
    pixbuf = withAlpha;
  }
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  // Writes row by row because the rowstride may pad each row past width × 4 bytes. Only the pixels
  // are copied, so the file is exactly width × height × 4 bytes.
  for (int y = 0; y < height; ++y) std::fwrite(pixels + static_cast<std::ptrdiff_t>(y) * stride, 1, width * 4, out);
  const bool ok = std::fclose(out) == 0;
  g_object_unref(pixbuf);
  return ok ? 0 : 1;
}
