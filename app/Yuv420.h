// Frames for a video encoder: RGBA as read back from the GL, converted to
// planar Y'CbCr 4:2:0 (the Y plane, then Cb, then Cr) with the BT.709
// matrix in limited ("TV") range, as HD video is tagged. Chroma samples sit
// at the even columns, between two rows (H.264's default siting for 4:2:0):
// each is the [1 2 1] / 4 average of three columns of two rows. The
// conversion is plain integer arithmetic, the same on every system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace app {

// The bytes of a width x height 4:2:0 frame (width and height even).
std::size_t yuv420Bytes(int width, int height);

// Converts a top-first RGBA frame (alpha ignored) of even width and height
// into `yuv`, which holds yuv420Bytes(width, height) bytes.
void rgbaToYuv420(const std::uint8_t* rgba, int width, int height, std::uint8_t* yuv);

}  // namespace app
