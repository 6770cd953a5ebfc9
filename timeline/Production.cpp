#include "timeline/Production.h"

#include "platform/Gl.h"
#include "platform/Platform.h"
#include "scenes/SceneFactory.h"
#include "timeline/Demo.h"
#include "timeline/ScriptLoader.h"

#include <algorithm>
#include <new>
#include <utility>

namespace timeline {
namespace {

constexpr int kGlLightCount = 8;

// What start-up leaves for the first frame: the loading bar's frustum at the
// base of the projection stack and its colour as the current colour.
constexpr double kBaseFrustum[6] = {-1, 1, -1, 1, 1, 20};
constexpr float kLoadingBarColour[4] = {1.0f, 0.2f, 0.6f, 1.0f};

// GL's own start values of the state scenes and effects change.
constexpr float kDefaultLightModelAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr float kDefaultLight0Position[4] = {0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kDefaultLight0Diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kDefaultOtherLightDiffuse[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kDefaultLightAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kDefaultMaterialDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr GLenum kCapsTurnedOn[] = {GL_DEPTH_TEST, GL_BLEND,      GL_TEXTURE_2D, GL_LIGHTING,   GL_LINE_STIPPLE,
                                    GL_LINE_SMOOTH, GL_SCISSOR_TEST, GL_FOG,      GL_CULL_FACE, GL_ALPHA_TEST};
constexpr GLenum kHints[] = {GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT};

constexpr const char* kRefusedLine =
    "morun: %s not reloaded (%d error(s), %d warning(s)): the previous timeline keeps running\n";

// Puts the drawing state a run leaves behind between frames back to what a
// fresh start has before its scenes' init. Deliberately left behind: all of it.
void resetDrawingState() {
    for (GLenum cap : kCapsTurnedOn) glDisable(cap);
    for (int i = 0; i < kGlLightCount; ++i) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
        glDisable(light);
        glLightfv(light, GL_DIFFUSE, i == 0 ? kDefaultLight0Diffuse : kDefaultOtherLightDiffuse);
        glLightfv(light, GL_AMBIENT, kDefaultLightAmbient);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, kDefaultLight0Position);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kDefaultLightModelAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kDefaultMaterialDiffuse);
    for (GLenum hint : kHints) glHint(hint, GL_DONT_CARE);
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glLineWidth(1.0f);
    glPointSize(1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glTexCoord4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// What start-up's last loading bar leaves for the first frame. Deliberately
// left behind: the base frustum, the modelview matrix current, the colour.
void leaveStartState() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(kBaseFrustum[0], kBaseFrustum[1], kBaseFrustum[2], kBaseFrustum[3], kBaseFrustum[4], kBaseFrustum[5]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4fv(kLoadingBarColour);
}

}  // namespace

void ProductionWatcher::watch(const std::vector<std::string>& paths) {
    files_.clear();
    for (const std::string& path : paths) {
        const bool known = std::any_of(files_.begin(), files_.end(), [&](const Watched& w) { return w.path == path; });
        if (!known) files_.push_back(Watched{path, gfx::AssetCache::stampOf(path)});
    }
    looked_ = false;
}

bool ProductionWatcher::changed(double now) {
    // A clock that went back (a seek) is no reason to wait.
    if (looked_ && now >= lastLook_ && now - lastLook_ < kPollInterval) return false;
    looked_ = true;
    lastLook_ = now;
    bool any = false;
    for (Watched& file : files_) {
        const gfx::AssetCache::Stamp stamp = gfx::AssetCache::stampOf(file.path);
        if (stamp == file.stamp) continue;
        file.stamp = stamp;
        any = true;
    }
    return any;
}

std::vector<std::string> ProductionWatcher::paths() const {
    std::vector<std::string> out;
    out.reserve(files_.size());
    for (const Watched& file : files_) out.push_back(file.path);
    return out;
}

Production::Production(std::string folder)
    : folder_(std::move(folder)), demo_(std::make_unique<Demo>(Demo::kDefaultWidth, Demo::kDefaultHeight)) {}

Production::~Production() = default;

void Production::dropTimeline() { demo_ = std::make_unique<Demo>(demo_->getWidth(), demo_->getHeight()); }

std::string Production::path(const char* name) const { return platform::joinPath(folder_, name); }

int Production::load(const BuildProgress& progress) {
    script_ = Script{};
    scriptRead_ = ScriptLoader::readScript(path(kScriptFileName), script_, &scriptProblem_);
    loaded_ = true;
    build(progress);
    return scriptRead_ ? 1 : -1;
}

void Production::rebuild() {
    if (!loaded_) {
        load();
        return;
    }
    build({});
}

ReloadResult Production::reload(std::FILE* out, std::FILE* err) {
    ReloadResult result;
    const std::vector<Finding> findings = checkProduction(folder_);
    if (hasErrors(findings)) {
        int errors = 0;
        for (const Finding& finding : findings) {
            if (out != nullptr) std::fprintf(out, "%s\n", formatFinding(finding).c_str());
            if (finding.severity == Severity::Error) ++errors;
        }
        if (out != nullptr) std::fflush(out);
        if (err != nullptr) {
            const std::string script = path(kScriptFileName);
            std::fprintf(err, kRefusedLine, script.c_str(), errors, static_cast<int>(findings.size()) - errors);
        }
        result.findings = findings;
        return result;
    }
    // The checker read the script well-formed; a file written since is read
    // as it is now, and a script that stopped parsing meanwhile builds empty,
    // as a fresh start would.
    load();
    result.replaced = true;
    result.findings = findings;
    return result;
}

void Production::build(const BuildProgress& progress) {
    const double started = platform::monotonicSeconds();
    resetDrawingState();

    std::unique_ptr<Demo> fresh(new (std::nothrow) Demo(demo_->getWidth(), demo_->getHeight()));
    if (!fresh) return;  // no memory: the current timeline stays
    fresh->setPicture(demo_->picture());
    fresh->setAssets(folder_, keepFiles_ ? &cache_ : nullptr);
    fresh->setMotion(motion_);
    fresh->runState().setSkipSaturatedFragments(skipSaturated_);
    fresh->setCopyCatchUp(copyCatchUp_);
    // The new timeline is current while it loads (the loading bar draws
    // through it); the old one goes once it is built.
    std::unique_ptr<Demo> old = std::exchange(demo_, std::move(fresh));
    cache_.beginBuild();
    if (scriptRead_) {
        ScriptLoader loader;
        loader.setDemo(demo_.get());
        loader.setProgress(progress.bar);
        loader.setCancel(progress.cancel);
        loader.load(script_);
    }
    cache_.endBuild();
    old.reset();
    leaveStartState();

    // The script, every file this build read, and every file a scene type
    // can read (one missing now may be added to fix the production).
    std::vector<std::string> watched{path(kScriptFileName)};
    const std::vector<std::string>& asked = cache_.pathsAsked();
    watched.insert(watched.end(), asked.begin(), asked.end());
    for (const scenes::SceneTypeInfo& type : scenes::sceneTypes()) {
        for (const scenes::SceneAssetInfo& asset : type.assets) watched.push_back(path(asset.file));
    }
    watcher_.watch(watched);
    lastBuildSeconds_ = platform::monotonicSeconds() - started;
}

}  // namespace timeline
