#pragma once

#include <cstddef>

// One PNG file embedded in the executable.
struct EmbeddedImage
{
    const unsigned char* data;
    std::size_t size;
};

// The application icon's images, largest first.
extern const EmbeddedImage kAppIconImages[];
extern const std::size_t kAppIconImageCount;
