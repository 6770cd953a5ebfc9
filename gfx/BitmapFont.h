// The program's own small bitmap font: printable ASCII in 5 x 7 pixel
// glyphs on a 6-pixel advance, drawn by hand for the authoring mode's
// timeline strip (no font file, no system font). Plain data: the drawing
// turns each set bit into a square of the picture's scale.
#pragma once

#include <cstdint>
#include <string>

namespace gfx {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // a column between glyphs

// The glyph's rows, top first, bit 4 the leftmost pixel; '?' for a
// character outside printable ASCII.
const std::uint8_t* glyphRows(char c);
// Width of a text in font pixels (its last glyph's gap left out).
int textWidth(const std::string& text);

}  // namespace gfx
