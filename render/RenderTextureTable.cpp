#include "render/RenderTextureTable.h"

#include "gfx/Picture.h"
#include "platform/Gl.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace render {

namespace {
constexpr std::uint32_t kRenderTextureBitsPerPixel = 32;
constexpr std::size_t kBytesPerTexel = 4;  // RGBA, one byte each
constexpr int kFirstVersionWithAnyTextureSize = 2;  // OpenGL 2.0
constexpr const char* kAnyTextureSizeExtension = "GL_ARB_texture_non_power_of_two";

// Whether the current GL takes texture sizes that are not powers of two.
bool glTakesAnyTextureSize() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version != nullptr && std::atoi(version) >= kFirstVersionWithAnyTextureSize) return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && std::strstr(extensions, kAnyTextureSizeExtension) != nullptr;
}
}  // namespace

RenderTextureTable::~RenderTextureTable() {
    for (int i = 0; i < count_; ++i) {
        const GLuint name = entries_[i].textureName;
        if (name != 0) glDeleteTextures(1, &name);
    }
}

int RenderTextureTable::findIndex(std::span<const gfx::TgaTexture> entries, std::int32_t id) {
    // The count test comes first: an id not below the number of textures made
    // so far is never found, whatever ids the entries hold.
    if (static_cast<std::uint32_t>(id) >= entries.size()) return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

gfx::TgaTexture* RenderTextureTable::findRenderTexture(std::int32_t id) {
    const int i = findIndex(std::span<const gfx::TgaTexture>(entries_, static_cast<std::size_t>(count_)), id);
    return i >= 0 ? &entries_[i] : nullptr;
}

void RenderTextureTable::texelSize(const Request& r, std::uint32_t& width, std::uint32_t& height) const {
    GLint maxSize = 0;
    bool anySize = false;
    if (scale_ != 1.0) {
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        anySize = glTakesAnyTextureSize();
    }
    const std::uint32_t cap = maxSize > 0 ? static_cast<std::uint32_t>(maxSize) : 0;
    width = gfx::scaledTextureSize(r.requestedWidth, r.width, scale_, cap, anySize);
    height = gfx::scaledTextureSize(r.requestedHeight, r.height, scale_, cap, anySize);
}

gfx::TgaTexture* RenderTextureTable::createRenderTexture(std::uint32_t width, std::uint32_t height,
                                                         std::int32_t id, std::uint32_t requestedWidth,
                                                         std::uint32_t requestedHeight) {
    if (gfx::TgaTexture* existing = findRenderTexture(id)) return existing;
    // A full table refuses the new id rather than writing past its 50 entries;
    // effects that asked for it then draw nothing.
    if (count_ >= kCapacity) return nullptr;
    Request request;
    request.width = width;
    request.height = height;
    request.requestedWidth = requestedWidth != 0 ? requestedWidth : width;
    request.requestedHeight = requestedHeight != 0 ? requestedHeight : height;
    texelSize(request, width, height);
    const unsigned int name = createEmptyTexture(width, height);
    // A size no texture can have takes no slot either.
    if (name == 0) return nullptr;
    gfx::TgaTexture& entry = entries_[count_];
    entry.textureName = name;
    entry.width = width;
    entry.height = height;
    entry.bitsPerPixel = kRenderTextureBitsPerPixel;
    entry.id = id;
    requests_[count_] = request;
    ++count_;
    return &entry;
}

void RenderTextureTable::setScale(double scale) {
    if (!(scale > 0.0) || scale == scale_) return;
    scale_ = scale;
    GLint bound = 0;
    if (count_ > 0) glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    for (int i = 0; i < count_; ++i) {
        gfx::TgaTexture& entry = entries_[i];
        std::uint32_t width = 0, height = 0;
        texelSize(requests_[i], width, height);
        if (width == entry.width && height == entry.height) continue;
        const unsigned int name = createEmptyTexture(width, height);
        // A size the GL refuses keeps the old texture: its copies are cut.
        if (name == 0) continue;
        const GLuint old = entry.textureName;
        glDeleteTextures(1, &old);
        if (static_cast<GLint>(old) == bound) bound = static_cast<GLint>(name);
        entry.textureName = name;
        entry.width = width;
        entry.height = height;
    }
    if (count_ > 0) glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

unsigned int RenderTextureTable::createEmptyTexture(std::uint32_t width, std::uint32_t height) {
    // Refused (0, nothing generated): an empty size, or one beyond what the GL
    // can hold, so the zero buffer below stays bounded by the GL's limit.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width == 0 || height == 0 || maxSize <= 0) return 0;
    if (width > static_cast<std::uint32_t>(maxSize) || height > static_cast<std::uint32_t>(maxSize)) return 0;

    const std::size_t bytes = static_cast<std::size_t>(width) * height * kBytesPerTexel;
    std::unique_ptr<unsigned char[]> zeros(new (std::nothrow) unsigned char[bytes]());
    if (!zeros) return 0;

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The whole chain down to 1 x 1, every level all zero texels (what any
    // filter makes of zeros, without filtering them); frame copies later
    // replace level 0 only. Each level halves the one above, rounded down.
    // The texture stays bound.
    GLint unpackAlignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLsizei w = static_cast<GLsizei>(width);
    GLsizei h = static_cast<GLsizei>(height);
    for (GLint level = 0;; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.get());
        if (w == 1 && h == 1) break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    return name;
}

}  // namespace render
