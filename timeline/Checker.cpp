#include "timeline/Checker.h"

#include "audio/Mp3Decoder.h"
#include "effects/Effect.h"
#include "effects/EffectFactory.h"
#include "effects/EffectRender2Texture.h"
#include "effects/RenderTextureTable.h"
#include "gfx/AseLineReader.h"
#include "gfx/AssetCache.h"
#include "gfx/AseScene.h"
#include "gfx/Path.h"
#include "gfx/Tga.h"
#include "gfx/TgaTexture.h"
#include "platform/System.h"
#include "scenes/SceneFactory.h"
#include "timeline/Script.h"
#include "timeline/ScriptLoader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace timeline {
namespace {

// Render textures wider than 1024 are rounded to a power of two capped at
// the GL's largest texture; without a GL the checker assumes this one.
constexpr std::uint32_t kAssumedMaxTextureSize = 16384;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", value);
    return text;
}

std::string joinPath(const std::string& dir, const char* name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool sameTextIgnoringCase(const std::string& a, const char* b) {
    return effects::Effect::sameName(a.c_str(), b);
}

// What the checker knows about the track: its length, or that it won't play.
struct Track {
    bool playable = false;
    double seconds = 0.0;
};

// The last track measured, by path, time and size: measuring decodes the
// whole track, and a production checked again and again (live reloads)
// seldom changes its track.
struct MeasuredTrack {
    std::string path;
    gfx::AssetCache::Stamp stamp;
    bool playable = false;
    double seconds = 0.0;
    std::string reason;
};
MeasuredTrack& lastMeasuredTrack() {
    static MeasuredTrack track;
    return track;
}

class Checker {
public:
    explicit Checker(const std::string& dir)
        : dir_(dir), scriptFile_(joinPath(dir, kScriptFileName)), trackFile_(joinPath(dir, kTrackFileName)) {}

    std::vector<Finding> run() {
        checkTrack();
        Script script;
        const ScriptReadResult read = readScriptFile(scriptFile_.c_str(), script);
        switch (read.status) {
            case ScriptStatus::CannotOpen:
                error(scriptFile_, 0,
                      std::string(exists(scriptFile_) ? "cannot be read" : "missing") +
                          ": the program shows no scenes (the music still plays)");
                break;
            case ScriptStatus::NotXml:
                error(scriptFile_, read.errorLine,
                      "not well-formed XML: " + read.errorText + "; the program shows no scenes");
                break;
            case ScriptStatus::Ok: checkScript(script); break;
        }
        std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
            if (a.file != b.file) return a.file < b.file;
            return a.line < b.line;
        });
        return std::move(findings_);
    }

private:
    void add(Severity severity, const std::string& file, int line, const std::string& message) {
        findings_.push_back(Finding{file, line, severity, message});
    }
    void error(const std::string& file, int line, const std::string& message) { add(Severity::Error, file, line, message); }
    void warning(const std::string& file, int line, const std::string& message) {
        add(Severity::Warning, file, line, message);
    }
    void scriptError(int line, const std::string& message) { error(scriptFile_, line, message); }
    void scriptWarning(int line, const std::string& message) { warning(scriptFile_, line, message); }

    static bool exists(const std::string& path) { return platform::pathKind(path) != platform::PathKind::Missing; }

    // ---- Track ---------------------------------------------------------------

    void checkTrack() {
        std::vector<std::uint8_t> bytes;
        std::string reason;
        audio::Mp3Info info;
        if (!exists(trackFile_)) {
            error(trackFile_, 0, "missing: the program draws one frame and ends");
            return;
        }
        MeasuredTrack& measured = lastMeasuredTrack();
        const gfx::AssetCache::Stamp stamp = gfx::AssetCache::stampOf(trackFile_);
        if (measured.path != trackFile_ || !(measured.stamp == stamp)) {
            measured.path = trackFile_;
            measured.stamp = stamp;
            measured.playable = audio::readMp3File(trackFile_.c_str(), bytes, &reason) &&
                                audio::measureMp3(bytes.data(), bytes.size(), info, &reason);
            measured.seconds = info.lengthSeconds();
            measured.reason = reason;
        }
        if (!measured.playable) {
            error(trackFile_, 0, "cannot be played (" + measured.reason + "): the program draws one frame and ends");
            return;
        }
        track_.playable = true;
        track_.seconds = measured.seconds;
    }

    // ---- Script --------------------------------------------------------------

    void checkScript(const Script& script) {
        if (!script.hasScript) {
            scriptError(0, "no <script> element: the program shows no scenes");
            return;
        }
        if (!script.hasEventLists) scriptWarning(0, "no <eventlists> element: no effect is ever on");
        else checkCount(script.eventListsLine, script.declaredLists, script.eventLists.size(), "event lists");
        checkEventLists(script.eventLists);

        if (!script.hasScenes) {
            scriptError(0, "no <scenes> element: the program shows nothing");
            return;
        }
        checkCount(script.scenesLine, script.declaredScenes, script.scenes.size(), "scenes");
        for (const ScriptScene& scene : script.scenes) checkScene(scene, script);
        checkRenderTexturesDrawnByScenes(script);
    }

    void checkCount(int line, const DeclaredCount& declared, std::size_t present, const char* what,
                    const char* use = "only the loading bar uses it") {
        if (!declared.present || declared.value == static_cast<int>(present)) return;
        scriptWarning(line, "num=\"" + std::to_string(declared.value) + "\" but " + std::to_string(present) + " " +
                                what + " follow (" + use + ")");
    }

    void checkEventLists(const std::vector<ScriptEventList>& lists) {
        std::map<std::string, int> firstLine;  // name -> line of the first list so named
        for (const ScriptEventList& list : lists) {
            if (!list.hasName) scriptWarning(list.line, "event list without a name: no effect can name it");
            const auto [first, inserted] = firstLine.emplace(list.name, list.line);
            listNames_.insert(list.name);
            if (!inserted && list.hasName) {
                scriptWarning(list.line, "a list named " + quoted(list.name) + " is already defined at line " +
                                             std::to_string(first->second) +
                                             ": effects naming it get that one, this list is never used");
            }
            checkCount(list.line, list.declaredEvents, list.events.size(), "events");
            checkEvents(list);
        }
    }

    void checkEvents(const ScriptEventList& list) {
        const ScriptEvent* previous = nullptr;
        for (const ScriptEvent& event : list.events) {
            if (!event.hasStart || !event.hasLength) {
                scriptWarning(event.line, std::string("event without ") + (event.hasStart ? "length" : "start") +
                                              ": it reads as 0");
            }
            if (event.length <= 0.0f) {
                scriptWarning(event.line, "event of length " + seconds(event.length) + ": it is never current");
            }
            if (previous != nullptr) {
                // The end as the list computes it: start + length as a float.
                const float previousEnd = previous->start + previous->length;
                if (event.start < previous->start) {
                    scriptError(event.line, "event at " + seconds(event.start) + " comes after the event at " +
                                                seconds(previous->start) + " (line " + std::to_string(previous->line) +
                                                "): events must be in ascending order, and the list never goes back, "
                                                "so this one is skipped or shows at the wrong time");
                } else if (event.start < previousEnd) {
                    scriptError(event.line, "event at " + seconds(event.start) + " starts before the event at line " +
                                                std::to_string(previous->line) + " ends (" + seconds(previousEnd) +
                                                "): overlapping events are taken one after the other, so this "
                                                "one starts late");
                }
            }
            previous = &event;
        }
    }

    // ---- Scenes --------------------------------------------------------------

    void checkScene(const ScriptScene& scene, const Script& script) {
        const scenes::SceneTypeInfo* found = scenes::findSceneType(scene.type.c_str());
        const scenes::SceneTypeInfo& type = found != nullptr ? *found : scenes::fallbackSceneType();
        const std::string label = "scene " + quoted(scene.name);
        if (found == nullptr) {
            std::string message = !scene.hasType ? label + " has no type"
                                                 : "unknown scene type " + quoted(scene.type);
            for (const scenes::SceneTypeInfo& known : scenes::sceneTypes()) {
                if (sameTextIgnoringCase(scene.type, known.name)) {
                    message += " (scene types are matched exactly: did you mean " + quoted(known.name) + "?)";
                }
            }
            scriptError(scene.line, message + ": the program draws a " + type.name + " (a spinning cube) in its place");
        }
        if (!scene.hasStart || !scene.hasLength) {
            scriptWarning(scene.line, label + " without " + (scene.hasStart ? "length" : "start") + ": it reads as 0");
        }
        if (scene.length <= 0.0f) {
            scriptWarning(scene.line, label + " has length " + seconds(scene.length) + ": it is never drawn");
        } else if (track_.playable && scene.start >= track_.seconds + kPictureClockLead) {
            scriptWarning(scene.line, label + " starts at " + seconds(scene.start) + ", after the track ends (t reaches " +
                                          seconds(track_.seconds + kPictureClockLead) + "): it is never drawn");
        }

        if (scene.hasEffects) {
            checkCount(scene.effectsLine, scene.declaredEffects, scene.effects.size(), "effects",
                       "the scene takes every effect present");
            if (scene.skippedBeforeFirstEffect > 0) {
                scriptWarning(scene.effectsLine, std::to_string(scene.skippedBeforeFirstEffect) +
                                                     " element(s) before the first <effect> are skipped");
            }
        }
        for (std::size_t k = 0; k < scene.effects.size(); ++k) checkEffect(scene.effects[k], k, type, script);
        for (std::size_t k = scene.effects.size(); k < type.cues.size(); ++k) {
            scriptWarning(scene.line, std::string(type.name) + " reads the event list of its effect " +
                                          std::to_string(k + 1) + " as the cue that " + type.cues[k] +
                                          "; this scene has no such effect, so that never happens");
        }
        checkAssets(scene, type);
    }

    void checkAssets(const ScriptScene& scene, const scenes::SceneTypeInfo& type) {
        for (const scenes::SceneAssetInfo& asset : type.assets) {
            if (!checkedAssets_.insert(asset.file).second) continue;  // reported once, at its first scene
            const std::string path = joinPath(dir_, asset.file);
            const std::string problem = assetProblem(asset, path);
            if (problem.empty()) continue;
            add(asset.shown ? Severity::Error : Severity::Warning, scriptFile_, scene.line,
                std::string(type.name) + " loads " + path + ": " + problem + "; " + asset.instead);
        }
    }

    static std::string assetProblem(const scenes::SceneAssetInfo& asset, const std::string& path) {
        if (!exists(path)) return "missing";
        if (asset.kind == scenes::AssetKind::Tga) {
            gfx::TgaImage image;
            const gfx::TgaStatus status = gfx::probeTgaFile(path.c_str(), image);
            return status == gfx::TgaStatus::Ok ? "" : std::string("refused (") + gfx::tgaStatusName(status) + ")";
        }
        std::string text;
        if (!gfx::AseLineReader::readFile(path.c_str(), text)) return "cannot be read";
        if (asset.kind == scenes::AssetKind::AseScene) {
            gfx::AseScene model;
            model.loadSceneFromText(text);
            return model.getObjectCount() > 0 ? "" : "holds no object";
        }
        gfx::Path track;
        std::string failure;
        if (track.loadPathFromText(text, path.c_str(), &failure) != 0) return "refused (" + failure + ")";
        return track.getPointCount() > 0 ? "" : "holds no point";
    }

    // ---- Effects -------------------------------------------------------------

    void checkEffect(const ScriptEffect& effect, std::size_t index, const scenes::SceneTypeInfo& scene,
                     const Script& script) {
        const std::string label = "effect " + quoted(effect.name);
        const effects::EffectTypeInfo* type = effects::findEffectType(effect.type.c_str());
        if (type == nullptr) {
            scriptError(effect.line, (effect.hasType ? "unknown effect type " + quoted(effect.type)
                                                     : label + " has no type") +
                                         ": the program makes an " + effects::fallbackEffectType().className +
                                         ", which draws nothing");
        }
        const bool cue = index < scene.cues.size();
        const bool used = scene.drawsEffects || cue;
        if (!used) {
            scriptWarning(effect.line, std::string(scene.name) + " does not draw its effects: " + label +
                                           " is only initialised");
        }
        if (!effect.hasEventList) {
            if (used) scriptWarning(effect.line, label + " has no eventlist: it is never on");
        } else if (listNames_.count(effect.eventList) == 0) {
            scriptError(effect.line, "event list " + quoted(effect.eventList) + " is not defined: " + label +
                                         " is never on");
        }

        if (effect.hasParams) {
            checkCount(effect.paramsLine, effect.declaredParams, effect.params.size(), "parameters",
                       "the count is not used");
            if (effect.skippedBeforeFirstParam > 0) {
                scriptWarning(effect.paramsLine, std::to_string(effect.skippedBeforeFirstParam) +
                                                     " element(s) before the first <param> are skipped");
            }
        }
        if (type == nullptr) return;  // the fallback reads nothing; the type is already reported
        for (const ScriptParam& param : effect.params) checkParam(param, *type);
        checkRenderTexture(effect, *type);
    }

    void checkParam(const ScriptParam& param, const effects::EffectTypeInfo& type) {
        if (param.components.empty()) {
            scriptWarning(param.line, "parameter " + quoted(param.name) + " has no component: it sets nothing");
            return;
        }
        const effects::EffectParameterInfo* known = nullptr;
        for (const effects::EffectParameterInfo& info : type.parameters) {
            if (sameTextIgnoringCase(param.name, info.name)) known = &info;
        }
        if (known == nullptr) {
            scriptWarning(param.line, std::string(type.className) + " does not read parameter " + quoted(param.name) +
                                          ": it is ignored");
            return;
        }
        for (const ScriptComponent& component : param.components) {
            if (effects::componentIndex(*known, param.name.c_str(), component.name.c_str()) < 0) {
                scriptWarning(param.line, std::string(type.className) + " does not read component " +
                                              quoted(component.name) + " of " + quoted(param.name) + ": it is ignored");
                continue;
            }
            if (ScriptLoader::lookupBlendFactor(component.value.c_str()) < 0 && !isNumber(component.value)) {
                char value[32];
                std::snprintf(value, sizeof value, "%g", static_cast<double>(ScriptLoader::parseValue(component.value.c_str())));
                scriptWarning(param.line, "value " + quoted(component.value) + " of " + param.name + "." +
                                              component.name +
                                              " is neither a number nor a blend-factor name (GL_ONE, GL_SRC_ALPHA, "
                                              "...): it reads as " + value);
            }
        }
    }

    static bool isNumber(const std::string& text) {
        const char* begin = text.c_str();
        char* end = nullptr;
        std::strtod(begin, &end);
        if (end == begin) return false;
        while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
        return *end == '\0';
    }

    // ---- Render textures ----------------------------------------------------

    struct TextureRequest {
        std::int32_t id = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    static TextureRequest textureRequest(const ScriptEffect& effect) {
        // As the effects store them: the last value wins, integers truncated.
        TextureRequest request;
        for (const ScriptParam& param : effect.params) {
            for (const ScriptComponent& c : param.components) {
                const std::int32_t v = effects::Effect::truncateToInt(ScriptLoader::parseValue(c.value.c_str()));
                switch (effects::componentIndex(effects::kTextureParameter, param.name.c_str(), c.name.c_str())) {
                    case effects::kTextureId: request.id = v; break;
                    case effects::kTextureWidth: request.width = static_cast<std::uint32_t>(v); break;
                    case effects::kTextureHeight: request.height = static_cast<std::uint32_t>(v); break;
                    default: break;
                }
            }
        }
        return request;
    }

    int findTexture(std::int32_t id) const { return effects::RenderTextureTable::findIndex(textures_, id); }

    // Follows the render-texture table through the effects' init, in the
    // order the program runs them: scene by scene, effect by effect.
    void checkRenderTexture(const ScriptEffect& effect, const effects::EffectTypeInfo& type) {
        if (type.renderTexture == effects::RenderTextureUse::None) return;
        const TextureRequest request = textureRequest(effect);
        const std::string id = std::to_string(request.id);
        const std::string size = std::to_string(request.width) + " x " + std::to_string(request.height);
        if (request.width == 0 || request.height == 0) {
            scriptWarning(effect.line, std::string(type.className) + " with a region of " + size + ": it " +
                                           (type.renderTexture == effects::RenderTextureUse::Creates ? "copies" : "draws") +
                                           " nothing (set texture width and height)");
        }
        const int found = findTexture(request.id);
        if (type.renderTexture == effects::RenderTextureUse::Reads) {
            if (found < 0) {
                scriptError(effect.line, "render texture " + id +
                                             " is not created before this effect (by an effectrender2texture earlier "
                                             "in its scene or in an earlier scene, ids counting 0, 1, 2, ...): " +
                                             type.className + " draws nothing");
            }
            return;
        }
        if (found >= 0) {
            const gfx::TgaTexture& entry = textures_[static_cast<std::size_t>(found)];
            if (request.width > entry.width || request.height > entry.height) {
                scriptError(effect.line, "copies " + size + " into render texture " + id + ", which line " +
                                             std::to_string(creators_[static_cast<std::size_t>(found)]) +
                                             " created with " + std::to_string(entry.width) + " x " +
                                             std::to_string(entry.height) +
                                             " texels: the copy fails with a GL error report");
            }
            return;
        }
        if (textures_.size() >= static_cast<std::size_t>(effects::RenderTextureTable::kCapacity)) {
            scriptError(effect.line, "more than " + std::to_string(effects::RenderTextureTable::kCapacity) +
                                         " render textures: render texture " + id + " is not made, the effect copies nothing");
            return;
        }
        gfx::TgaTexture entry;
        entry.id = request.id;
        entry.width = effects::EffectRender2Texture::textureWidthFor(request.width, kAssumedMaxTextureSize);
        entry.height = effects::EffectRender2Texture::textureHeightFor(request.height);
        textures_.push_back(entry);
        creators_.push_back(effect.line);
        if (findTexture(request.id) < 0) {
            scriptError(effect.line, "render texture " + id + " is created when " +
                                         std::to_string(textures_.size() - 1) +
                                         " other(s) exist, but ids must count 0, 1, 2, ... in the order the "
                                         "textures are created: effects that read id " + id + " find no texture");
        }
    }

    void checkRenderTexturesDrawnByScenes(const Script& script) {
        for (const ScriptScene& scene : script.scenes) {
            const scenes::SceneTypeInfo* found = scenes::findSceneType(scene.type.c_str());
            const scenes::SceneTypeInfo& type = found != nullptr ? *found : scenes::fallbackSceneType();
            if (type.drawsRenderTexture0 && findTexture(0) < 0) {
                scriptWarning(scene.line, std::string(type.name) +
                                              " draws its cube with render texture 0, which no effectrender2texture "
                                              "creates: the cube is drawn untextured");
            }
        }
    }

    std::string dir_;
    std::string scriptFile_;
    std::string trackFile_;
    Track track_;
    std::vector<Finding> findings_;
    std::set<std::string> checkedAssets_;
    std::set<std::string> listNames_;
    std::vector<gfx::TgaTexture> textures_;  // the render-texture table as init leaves it
    std::vector<int> creators_;              // the script line that created each entry
};

}  // namespace

std::vector<Finding> checkProduction(const std::string& dir) { return Checker(dir).run(); }

bool hasErrors(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

std::string formatFinding(const Finding& finding) {
    return finding.file + ":" + std::to_string(finding.line) + ": " +
           (finding.severity == Severity::Error ? "error" : "warning") + ": " + finding.message;
}

}  // namespace timeline
