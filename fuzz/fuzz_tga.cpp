// TGA reader: any bytes decode into a bounded record or a refusal. An
// accepted image must hold exactly the pixels its header promises.
#include "gfx/Tga.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gfx::TgaImage image;
    const bool accepted = gfx::decodeTga(data, size, image);
    if (accepted != (image.status == gfx::TgaStatus::Ok)) std::abort();
    if (accepted) {
        if (image.pixels.size() != gfx::tgaPixelBytes(image)) std::abort();
        if (gfx::tgaPixelBytes(image) + gfx::kTgaHeaderSize > size) std::abort();
    } else if (!image.pixels.empty()) {
        std::abort();
    }
    return 0;
}
