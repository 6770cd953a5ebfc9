// Frames for a video encoder: pixels as read back from the GL, converted to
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

// Where a picture read back from the GL lies in a frame of even width and
// height: its lower left corner at (x, y) of the frame, counted from the
// frame's lower left; the rest of the frame is black.
struct PictureInFrame {
    int frameWidth = 0;
    int frameHeight = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Converts the picture as glReadPixels gives it in GL_BGRA (rows bottom
// first, alpha ignored), with the black frame around it, into `yuv`
// (yuv420Bytes(frameWidth, frameHeight) bytes): the same bytes as
// rgbaToYuv420 of the whole frame read back top first, bars as zero pixels,
// without that frame ever being made.
void glBgraToYuv420(const std::uint8_t* bgra, const PictureInFrame& layout, std::uint8_t* yuv);

// The same picture unconverted, for a lossless encoder: the whole frame in
// `frame` (frameWidth x frameHeight x 4 bytes) as B G R x rows top first,
// the bars zero bytes (black). Sizes need not be even.
void glBgraToFrame(const std::uint8_t* bgra, const PictureInFrame& layout, std::uint8_t* frame);

}  // namespace app
