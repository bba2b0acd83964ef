#pragma once
// The program's pictures, PNG files embedded as Base64 text at build time
// from resources/images (tools/gen_embedded_images.py).
#include <cstddef>
struct EmbeddedImage {
  const char* name;
  const char* base64;
};
extern const EmbeddedImage kEmbeddedImages[];
extern const std::size_t kEmbeddedImageCount;
