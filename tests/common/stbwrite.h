// stb_image_write for tests that write their own PNG and JPEG fixtures, with
// the library's own warnings silenced. Each including file gets a private
// (static) copy of the writers:
//
//     std::string png;
//     stbi_write_png_to_func(Append, &png, w, h, 4, pixels.data(), w * 4);
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop
