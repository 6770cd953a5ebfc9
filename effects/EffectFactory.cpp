/*
 * Maps script type names to new effect objects through one constant table: lookup walks the keys
 * in order, and creation calls the matching row's make function, or the first row's when nothing
 * matches. The rows also carry parameter lists and render-texture use, which can be read without
 * creating an effect.
 */
#include "effects/EffectFactory.h"

#include "effects/EffectClearBuffer.h"
#include "effects/EffectFlash.h"
#include "effects/EffectMotionBlur.h"
#include "effects/EffectRender2Texture.h"
#include "effects/EffectTest.h"
#include "effects/EffectWeirdBlur.h"

#include <new>

namespace effects {
namespace {

// These arrays need static lifetime because the table's spans point at them rather than copying
// them.
constexpr EffectParameterInfo kClearParameters[] = {kColourParameter};
constexpr EffectParameterInfo kFlashParameters[] = {kColourParameter, kBlendParameter};
constexpr EffectParameterInfo kRender2TextureParameters[] = {kTextureParameter};
constexpr EffectParameterInfo kBlendedTextureParameters[] = {kTextureParameter, kColourParameter, kBlendParameter};

// Gives each type a plain function of one signature whose address the table can hold; nothrow
// turns a failed allocation into null.
template <typename T>
Effect* make() {
    return new (std::nothrow) T;
}

// Keys in the order they are compared; the first match decides the type.
const EffectTypeInfo kTypes[] = {
    {"effecttest", "EffectTest", &make<EffectTest>, {}, RenderTextureUse::None},
    {"effectflash", "EffectFlash", &make<EffectFlash>, kFlashParameters, RenderTextureUse::None},
    {"effectclearbuffer", "EffectClearBuffer", &make<EffectClearBuffer>, kClearParameters, RenderTextureUse::None},
    {"effectrender2texture", "EffectRender2Texture", &make<EffectRender2Texture>, kRender2TextureParameters,
     RenderTextureUse::Creates},
    {"effectmotionblur", "EffectMotionBlur", &make<EffectMotionBlur>, kBlendedTextureParameters,
     RenderTextureUse::Reads},
    {"effectweirdblur", "EffectWeirdBlur", &make<EffectWeirdBlur>, kBlendedTextureParameters,
     RenderTextureUse::Reads},
};

}  // namespace

std::span<const EffectTypeInfo> effectTypes() { return kTypes; }

const EffectTypeInfo* findEffectType(const char* typeName) {
    for (const EffectTypeInfo& type : kTypes) {
        if (Effect::sameName(typeName, type.key)) return &type;
    }
    return nullptr;
}

// Relies on EffectTest staying the first row: reordering kTypes would change the fallback.
const EffectTypeInfo& fallbackEffectType() { return kTypes[0]; }

// An unknown or null name still gets the fallback, so an empty pointer means that allocation
// failed; the caller owns the effect.
std::unique_ptr<Effect> EffectFactory::createEffect(const char* typeName) const {
    const EffectTypeInfo* type = findEffectType(typeName);
    return std::unique_ptr<Effect>((type != nullptr ? *type : fallbackEffectType()).make());
}

}  // namespace effects
