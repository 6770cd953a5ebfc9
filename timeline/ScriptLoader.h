// Reads the timeline script (script.xml, through the records of Script.h) into a Demo: the event lists, the
// scene schedule, every effect with its event list, name and parameters, and
// runs each scene's init as soon as its effects are attached. Its progress
// (start-up's loading bar) goes to a callback it is given.
//
// Script shape (names exact and case-sensitive):
//   <script>
//     <eventlists num="L"> <ANY name="" num="n"> <ANY start="" length="" vol=""/>...
//     <scenes num="S"> <ANY name="" type="" start="" length="">
//        <effects num=""> <effect name="" type="" eventlist="">
//           <params num=""> <param name="color" r="1" g="0.5" .../>
#pragma once

#include <functional>
#include <string>

namespace timeline {

class Demo;
struct Script;

class ScriptLoader {
public:
    ScriptLoader();
    ~ScriptLoader();
    ScriptLoader(const ScriptLoader&) = delete;
    ScriptLoader& operator=(const ScriptLoader&) = delete;

    // The script's path, kept whole whatever its length, as the track's and
    // the assets' paths are. 0; null changes nothing.
    int setFileName(const char* text);
    // 1 when the script was read, -1 when it can't be opened or parsed
    // (nothing is read then and no bar is drawn). A missing or malformed
    // script is silent (start-up says so).
    int load();
    // The same from records already read (readScriptFile): the file is not
    // opened again. 1 (-1 without a Demo).
    int load(const Script& script);

    // Where the script goes (nothing is loaded until set) and how progress is shown
    // (nothing unless set: start-up hands in its loading bar).
    void setDemo(Demo* demo) { demo_ = demo; }
    void setProgress(std::function<void(float percent)> progress) { progress_ = std::move(progress); }
    // Asked after each loading bar: true ends the loading there (the scene
    // being read has its assets; nothing after it is read).
    void setCancel(std::function<bool()> cancel) { cancel_ = std::move(cancel); }
    bool cancelled() const { return cancelled_; }

    // Reads the script file at `path` into `script`: true when it opened and
    // parsed. Otherwise `problem`, when given, says why in a few words (the
    // system's reason, the size, the XML error); nothing is printed.
    static bool readScript(const std::string& path, Script& script, std::string* problem = nullptr);

    // A blend-factor name ("GL_SRC_ALPHA" ...) as its enumerant, else the
    // text read as a C decimal number (0 when it is none).
    static float parseValue(const char* text);
    // The enumerant of one of the eleven blend-factor names, or -1.
    static int lookupBlendFactor(const char* text);

private:
    int open();
    void readEventLists();
    void readScenes();
    void bar(double percent);

    std::string fileName_;
    Script* owned_ = nullptr;          // the records read by open()
    const Script* script_ = nullptr;  // the records being loaded
    Demo* demo_ = nullptr;
    std::function<void(float)> progress_;
    std::function<bool()> cancel_;
    bool cancelled_ = false;
};

}  // namespace timeline
