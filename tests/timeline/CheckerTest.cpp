// The production checker on small productions written by each case: one
// fault per case, and the findings it must give (and no others).
#include "timeline/Checker.h"

#include "platform/System.h"
#include "support/GlTest.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using timeline::Finding;
using timeline::Severity;

namespace {

constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

// A production folder of the test's own, with the 3-second fixture track.
class Folder : public testsupport::TempFolder {
public:
    // The track is there from the start so that a case about something else gets no finding about
    // a missing track. A failing copy throws, which ends the case before anything is checked.
    Folder() : TempFolder("morun_check_") {
        fs::copy_file(testsupport::fixturePath("audio/tone3s.mp3"), root() / "tevino.mp3");
    }

    // A file of the bundled production.
    void bundled(const std::string& name) const {
        // The constructor has already put a tevino.mp3 in place, and copy_file throws when the
        // target exists unless it is told to overwrite. Without the option a case could not swap
        // the 3-second track for the bundled one.
        fs::copy_file(fs::path(MORUN_SOURCE_DIR) / "data" / name, root() / name, fs::copy_options::overwrite_existing);
    }
    // Fills the folder so that a scene finds whatever it loads and a case can then spoil a single
    // file. Cases that need the long track ask for it with bundled() afterwards.
    void allBundledAssets() const {
        for (const auto& entry : fs::directory_iterator(fs::path(MORUN_SOURCE_DIR) / "data")) {
            const std::string name = entry.path().filename().string();
            // The script is left to the case, and the short fixture track stays as the constructor
            // put it. The iterator does not go into subfolders, and copy_file would throw on one,
            // so the data folder has to be flat.
            if (name != "script.xml" && name != "tevino.mp3") bundled(name);
        }
    }
};

struct Expected {
    int line;
    Severity severity;
    const char* text;  // a part of the message
};

// Puts one indented line per finding into the failure output, so that a failed count shows what
// the checker really said.
std::string describe(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings) out += "    " + timeline::formatFinding(f) + "\n";
    return out;
}

// Every expected finding is there, on the script, and nothing else is.
void expectFindings(const Folder& folder, const std::vector<Expected>& expected) {
    // The count and the search work together: the search proves that each expected finding is
    // there, the count that nothing was added. Found entries are not struck off, so two rows for
    // the same line need texts that fit different messages. The order of the rows does not matter.
    const std::vector<Finding> findings = timeline::checkProduction(folder.dir());
    const std::string all = describe(findings);
    // A wrong count does not stop the function, so the loop below still names the rows that are
    // missing.
    EXPECT_EQ(findings.size(), expected.size()) << all;
    for (const Expected& e : expected) {
        bool found = false;
        for (const Finding& f : findings) {
            // The file must be the script even when an asset is at fault, because such a finding
            // is placed on the scene that needs the asset and names the asset in its message.
            // Findings on the track or on the folder itself cannot be tested through this
            // function.
            found = found || (f.line == e.line && f.severity == e.severity &&
                              f.message.find(e.text) != std::string::npos && f.file == folder.path("script.xml"));
        }
        EXPECT_TRUE(found) << "line " << e.line << ": " << e.text << "\n" << all;
    }
}

// A script of Scene01s around `scenes`, with the lists "on" (0 to 100 s)
// and "beat".
std::string script(const std::string& scenes) {
    return "<script>\n"
           "<eventlists num=\"2\">\n"
           "<l name=\"on\" num=\"1\"><e start=\"0\" length=\"100\"/></l>\n"
           "<l name=\"beat\" num=\"2\"><e start=\"1\" length=\"1\"/><e start=\"2\" length=\"1\"/></l>\n"
           "</eventlists>\n"
           "<scenes>\n" +
           scenes + "</scenes>\n</script>\n";  // the scenes start on line 7
}

// The text holds zero bytes, so its length has to be passed along with it; strlen would give 0. It
// is 21 bytes long, an 18-byte header and 3 bytes for the one pixel, and a case that passes 20
// cuts the pixel short.
const char* const kMinimalTga24 =  // 1 x 1, 24 bits
    "\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0\x10\x20\x30";

}  // namespace

TEST(Checker, TheBundledProductionChecksClean) {
    // Read in place from the source tree, not from a copy. Warnings count as well as errors, so a
    // change to the bundled data that brings up either one fails here.
    const std::vector<Finding> findings = timeline::checkProduction(std::string(MORUN_SOURCE_DIR) + "/data");
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

TEST(Checker, AWellFormedScriptWithTouchingEventsChecksClean) {
    Folder folder;
    // Gathers spellings that have to pass: an effect type in mixed case, a parameter name and an
    // attribute in capitals, and spaces around a number. The scene ends at 3 s together with the
    // track, and both counts agree with what follows them.
    folder.write("script.xml", script("<s name=\"a\" type=\"Scene01\" start=\"0\" length=\"3\"><effects num=\"1\">\n"
                                      "<effect name=\"f\" type=\"EffectFlash\" eventlist=\"beat\"><params num=\"2\">\n"
                                      "<param name=\"color\" r=\"1\" g=\"0.5\" b=\"0\" a=\"1\"/>\n"
                                      "<param name=\"BLEND\" SRC=\"GL_SRC_ALPHA\" dst=\" 1 \"/></params></effect>\n"
                                      "</effects></s>\n"));
    expectFindings(folder, {});
}

// Each of these faults ends the check of the script with a single finding. The folder still has
// its track, so nothing about that is mixed in.
TEST(Checker, ScriptThatDoesNotReadGivesItsLine) {
    struct Case {
        const char* name;
        const char* text;  // null: no script file
        Expected finding;
    };
    const Case cases[] = {
        {"missing", nullptr, {0, E, "missing: the program shows no scenes"}},
        {"element left open", "<script>\n<scenes>\n<s>\n</scenes>\n</script>", {3, E, "not well-formed XML: mismatched element"}},
        {"empty", "", {0, E, "not well-formed XML: empty document"}},
        {"no script element", "<scripts/>", {0, E, "no <script> element"}},
        {"no scenes", "<script><eventlists/></script>", {0, E, "no <scenes> element"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        // A null text writes no file and an empty one writes a file of no bytes. The two give
        // different findings, so they must not be treated alike.
        if (c.text != nullptr) folder.write("script.xml", c.text);
        expectFindings(folder, {c.finding});
    }
}

TEST(Checker, UnknownTypesSayWhatTheProgramMakesInstead) {
    Folder folder;
    // The unknown scene type is checked as the SceneTest that takes its place, and that scene
    // loads this model. Without the copy, a finding about the missing model would be added to the
    // expected ones.
    folder.bundled("tests04.ASE");
    folder.write("script.xml",
                 script("<s name=\"a\" type=\"scene01\" start=\"0\" length=\"1\">\n"       // 7
                        "<effects num=\"3\"><effect name=\"r\" type=\"EffectRender2Texture\" eventlist=\"on\">\n"  // 8
                        "<params num=\"1\"><param name=\"texture\" id=\"0\" width=\"64\" height=\"64\"/></params></effect>\n"
                        "<effect name=\"f\" type=\"effectflsh\" eventlist=\"on\"/>\n"       // 10
                        "<effect name=\"g\" eventlist=\"on\"/>\n"                          // 11
                        "</effects></s>\n"
                        "<s name=\"b\" start=\"0\" length=\"1\"/>\n"));                    // 13
    expectFindings(folder, {
                               {7, E, "unknown scene type \"scene01\" (scene types are matched exactly: did you mean "
                                      "\"Scene01\"?): the program draws a SceneTest"},
                               {10, E, "unknown effect type \"effectflsh\" (did you mean \"effectflash\"?): the program makes an EffectTest, which draws nothing"},
                               {11, E, "effect \"g\" has no type"},
                               {13, E, "scene \"b\" has no type"},
                           });
}

// A name that matches no list is an error, but leaving the attribute out is only a warning,
// although the effect is never on in either case. Effect "z" uses a defined list and must stay
// without a finding.
TEST(Checker, EventListsThatAreNotDefined) {
    Folder folder;
    folder.write("script.xml", script("<s name=\"a\" type=\"Scene01\" start=\"0\" length=\"1\"><effects num=\"3\">\n"  // 7
                                      "<effect name=\"x\" type=\"effecttest\" eventlist=\"Beat\"/>\n"               // 8
                                      "<effect name=\"y\" type=\"effecttest\"/>\n"                                  // 9
                                      "<effect name=\"z\" type=\"effecttest\" eventlist=\"on\"/>\n"                 // 10
                                      "</effects></s>\n"));
    expectFindings(folder, {
                               {8, E, "event list \"Beat\" is not defined (list names are matched exactly: did you mean \"beat\"?): effect \"x\" is never on"},
                               {9, W, "effect \"y\" has no eventlist: it is never on"},
                           });
}

TEST(Checker, EventsOutOfOrderOrOverlapping) {
    Folder folder;
    // Written without script(), since the lists themselves are under test, so the line numbers
    // start at 1. The <scenes/> is still needed: a script without it is reported for that.
    folder.write("script.xml", "<script><eventlists>\n"
                               "<l name=\"a\">\n"
                               "<e start=\"5\" length=\"1\"/>\n"
                               "<e start=\"6\" length=\"2\"/>\n"   // 4: touches the one before
                               "<e start=\"7.5\" length=\"1\"/>\n" // 5: overlaps
                               "<e start=\"3\" length=\"1\"/>\n"   // 6: out of order
                               "<e start=\"20\" length=\"0\"/>\n"  // 7: never current
                               "<e start=\"30\"/>\n"               // 8: no length
                               "<e length=\"1\" start=\"40\"/>\n"
                               "</l>\n"
                               "<l name=\"a\"/>\n"                 // 11: same name
                               "<l><e start=\"1\" length=\"1\"/></l>\n"  // 12: no name
                               "</eventlists><scenes/></script>\n");
    expectFindings(folder, {
                               {5, E, "starts before the event at line 4 ends (8.000 s)"},
                               {6, E, "comes after the event at 7.500 s (line 5): events must be in ascending order"},
                               {7, W, "event of length 0.000 s: it is never current"},
                               {8, W, "event without length"},
                               {8, W, "event of length 0.000 s"},
                               {11, W, "a list named \"a\" is already defined at line 2"},
                               {12, W, "event list without a name"},
                           });
}

TEST(Checker, CountsThatDisagreeWithTheElements) {
    Folder folder;
    folder.write("script.xml", "<script><eventlists num=\"2\">\n"                              // 1
                               "<l name=\"on\" num=\"3\"><e start=\"0\" length=\"9\"/></l>\n"   // 2
                               "</eventlists><scenes num=\"1\">\n"                             // 3
                               "<s type=\"Scene01\" start=\"0\" length=\"1\"/>\n"
                               "<s type=\"Scene01\" start=\"0\" length=\"1\"><effects num=\"1\">\n"  // 5
                               "<first/><effect type=\"effectflash\" eventlist=\"on\"><params num=\"0\">\n"  // 6
                               "<p/><param name=\"color\" r=\"1\"/></params></effect>\n"       // 7
                               "<effect type=\"effecttest\" eventlist=\"on\"/></effects></s>\n"
                               "</scenes></script>\n");
    expectFindings(folder, {
                               {1, W, "num=\"2\" but 1 event lists follow"},
                               {2, W, "num=\"3\" but 1 events follow"},
                               {3, W, "num=\"1\" but 2 scenes follow"},
                               {5, W, "num=\"1\" but 2 effects follow"},
                               {5, W, "1 element(s) before the first <effect> are skipped"},
                               {6, W, "num=\"0\" but 1 parameters follow"},
                               {6, W, "1 element(s) before the first <param> are skipped"},
                           });
}

TEST(Checker, ParametersATypeDoesNotRead) {
    Folder folder;
    // <effects> and <params> have no num here, which is allowed and keeps count findings out of
    // this case.
    folder.write("script.xml", script("<s type=\"Scene01\" start=\"0\" length=\"1\"><effects>\n"       // 7
                                      "<effect type=\"effectclearbuffer\" eventlist=\"on\"><params>\n"  // 8
                                      "<param name=\"colour\" r=\"1\"/>\n"                              // 9
                                      "<param name=\"color\" r=\"1\" x=\"2\"/>\n"                       // 10
                                      "<param name=\"blend\" src=\"GL_ONE\"/>\n"                        // 11
                                      "</params></effect>\n"
                                      "<effect type=\"effectflash\" eventlist=\"on\"><params>\n"        // 13
                                      "<param name=\"blend\" src=\"GL_SRC_ALPHa\" dst=\"1x\"/>\n"       // 14
                                      "<param name=\"color\"/>\n"                                        // 15
                                      "</params></effect>\n"
                                      "<effect type=\"effecttest\" eventlist=\"on\"><params>\n"         // 17
                                      "<param name=\"color\" r=\"1\"/></params></effect>\n"             // 18
                                      "</effects></s>\n"));
    expectFindings(folder, {
                               {9, W, "EffectClearBuffer does not read parameter \"colour\": it is ignored"},
                               {10, W, "EffectClearBuffer does not read component \"x\" of \"color\""},
                               {11, W, "EffectClearBuffer does not read parameter \"blend\""},
                               {14, E, "value \"GL_SRC_ALPHa\" of blend.src is neither a number nor a blend-factor name"},
                               {14, E, "value \"1x\" of blend.dst is neither a number nor a blend-factor name (GL_ONE, GL_SRC_ALPHA, ...): the program reads it as 1"},
                               {15, W, "parameter \"color\" has no component: it sets nothing"},
                               {18, W, "EffectTest does not read parameter \"color\""},
                           });
}

TEST(Checker, RenderTexturesUsedBeforeTheyAreCreated) {
    Folder folder;
    folder.bundled("tests04.ASE");
    // ID, and W in the next text, are places for with() to fill in. They are in capitals because
    // the search is case-sensitive, and so passes over "width" and the other lower-case words
    // around them.
    const std::string blur = "<effect type=\"effectmotionblur\" eventlist=\"on\"><params>"
                             "<param name=\"texture\" id=\"ID\" width=\"64\" height=\"64\"/></params></effect>\n";
    const std::string grab = "<effect type=\"effectrender2texture\" eventlist=\"on\"><params>"
                             "<param name=\"texture\" id=\"ID\" width=\"W\" height=\"64\"/></params></effect>\n";
    // Works on its own copy of the text, so one template serves several effects. A template
    // without ID would make replace throw, while W may be absent, as it is in blur. The quotes are
    // replaced along with W, which is why three characters go and the width is put back between
    // quotes.
    auto with = [](std::string text, const char* id, const char* width = "64") {
        text.replace(text.find("ID"), 2, id);
        if (text.find('W') != std::string::npos) text.replace(text.find("\"W\""), 3, std::string("\"") + width + "\"");
        return text;
    };
    folder.write("script.xml",
                 script("<s type=\"Scene01\" start=\"0\" length=\"1\"><effects>\n" +  // 7
                        with(blur, "0") +                                           // 8: before its grab
                        with(grab, "1") +                                           // 9: ids must start at 0
                        with(grab, "0") +                                           // 10
                        with(blur, "0") +                                           // 11: fine now
                        with(grab, "0", "600") +                                    // 12: 600 > the 512 made at line 10
                        "</effects></s>\n"
                        "<s type=\"SceneTest\" start=\"0\" length=\"1\"/>\n"));     // 14
    expectFindings(folder, {
                               {8, E, "render texture 0 is not created before this effect"},
                               {9, E, "render texture 1 is created when 0 other(s) exist, but ids must count 0, 1, 2"},
                               {12, E, "copies 600 x 64 into render texture 0, which line 10 created with 512 x 256 texels"},
                           });

    Folder noTexture;
    noTexture.bundled("tests04.ASE");
    noTexture.write("script.xml", script("<s type=\"SceneTest\" start=\"0\" length=\"1\"/>\n"));
    expectFindings(noTexture, {{7, W, "SceneTest draws its cube with render texture 0, which no effectrender2texture creates"}});
}

// A file beyond what a reader takes (sparse here: it costs no disk) is
// refused with the size as the reason, a folder with the system's; a count
// beyond int is quoted as written.
TEST(Checker, RefusedFilesAndCountsSayWhatTheyAre) {
    // One byte more than 64 MB: 64 x 1,048,576 + 1 = 67,108,865. The type is the one resize_file
    // takes.
    constexpr std::uintmax_t kBeyondTheReaders = (std::uintmax_t{64} << 20) + 1;
    Folder big;
    // resize_file needs a file that exists, so an empty one is written first and then grown.
    big.write("script.xml", "");
    fs::resize_file(big.root() / "script.xml", kBeyondTheReaders);
    expectFindings(big, {{0, E, "cannot be read (larger than the 64 MB the reader takes): the program shows no scenes"}});

    Folder folder;
    // A folder under the script's name exists but cannot be read as a file. The expected text
    // stops at the bracket because the reason behind it comes from the system and differs between
    // platforms.
    fs::create_directory(folder.root() / "script.xml");
    expectFindings(folder, {{0, E, "cannot be read ("}});

    Folder model;
    // Every other asset is in order, so the model is the one thing left to report. The scene is
    // also given a render texture, as its cube would otherwise add a warning.
    model.allBundledAssets();
    fs::resize_file(model.root() / "tests04.ASE", kBeyondTheReaders);
    model.write("script.xml", script("<s type=\"SceneTest\" start=\"0\" length=\"200\"><effects>"
                                     "<effect type=\"effectrender2texture\" eventlist=\"on\"><params>"
                                     "<param name=\"texture\" id=\"0\" width=\"64\" height=\"64\"/></params>"
                                     "</effect></effects></s>\n"));
    expectFindings(model, {{7, E, "tests04.ASE: cannot be read (larger than the 64 MB the reader takes)"}});

    Folder count;
    // The largest 32-bit int is 2,147,483,647, so this count does not fit one. The message has to
    // repeat the text of the attribute, since a converted number could come out different.
    count.write("script.xml", "<script><eventlists num=\"4000000000\"></eventlists><scenes/></script>\n");
    expectFindings(count, {{1, W, "num=\"4000000000\" but 0 event lists follow"}});
}

// Spoils one asset at a time in a complete folder. The message has to name the file, say why it
// failed and, in several rows, tell what the viewer sees in its place.
TEST(Checker, MissingOrUnreadableAssetsSayWhatIsDrawnInstead) {
    struct Case {
        const char* name;
        const char* scene;        // type
        const char* file;         // the asset changed
        const char* bytes;        // its new content; null: removed
        // Needed because the content may hold zero bytes; it is 0 where the file is removed.
        std::size_t size;
        Expected finding;
    };
    // The refused picture is 18 bytes, a header with no pixels, and is turned down for the header
    // before the missing pixels matter. The short picture has a good header and 2 of its 3 pixel
    // bytes. The last row is a warning and not an error, because that picture is loaded but not
    // shown.
    const Case cases[] = {
        {"missing picture", "SceneScroller", "greetings.tga", nullptr, 0,
         {7, E, "greetings.tga: missing; the scroller shows no picture, only its axes"}},
        {"refused picture", "SceneScroller", "greetings.tga", "\0\0\12\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0", 18,
         {7, E, "greetings.tga: refused (header not accepted)"}},
        {"short picture", "SceneScroller", "greetings.tga", kMinimalTga24, 20,
         {7, E, "greetings.tga: refused (pixel data truncated)"}},
        {"model without objects", "SceneTest", "tests04.ASE", "*3DSMAX_ASCIIEXPORT\t200\n", 24,
         {7, E, "tests04.ASE: holds no object; the cube spins without the model"}},
        {"path that is not ASE", "ScenePlano", "9cranes_pathcirculo.ASE", "hello\n", 6,
         {7, E, "9cranes_pathcirculo.ASE: refused (Path::loadPath - "}},
        {"picture loaded only", "ScenePlano", "morun.tga", nullptr, 0,
         {7, W, "morun.tga: missing; nothing on screen uses it"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        folder.allBundledAssets();
        // The size goes to the string constructor as well, because from the pointer alone it would
        // stop at the first zero byte and the TGA rows would write empty files.
        if (c.bytes == nullptr) folder.remove(c.file);
        else folder.write(c.file, std::string(c.bytes, c.size));
        // Three cue effects keep ScenePlano and SceneScroller quiet about cues;
        // the render texture keeps SceneTest quiet about its cube.
        const std::string cue = "<effect type=\"effecttest\" eventlist=\"on\"/>";
        // Added for SceneTest only. The scene written below runs from 0 to 200 s, past 49.765 s
        // where SceneScroller starts and 192.235 s where ScenePlano shows its year picture. That
        // it outlasts the 3-second track is not reported, since only a start after the end of the
        // track is.
        const std::string grab = "<effect type=\"effectrender2texture\" eventlist=\"on\"><params>"
                                 "<param name=\"texture\" id=\"0\" width=\"64\" height=\"64\"/></params></effect>";
        // The scene runs through the fixed times its type draws at.
        folder.write("script.xml", script(std::string("<s type=\"") + c.scene + "\" start=\"0\" length=\"200\"><effects>" +
                                          cue + (std::string(c.scene) == "ScenePlano" ? cue + cue : "") +
                                          (std::string(c.scene) == "SceneTest" ? grab : "") + "</effects></s>\n"));
        expectFindings(folder, {c.finding});
    }
}

TEST(Checker, TheTrackAndScenesBeyondIt) {
    Folder missing;
    // Takes away the track that the constructor copied. With no scenes in the script, the track is
    // all there is to report.
    missing.remove("tevino.mp3");
    missing.write("script.xml", script(""));
    std::vector<Finding> findings = timeline::checkProduction(missing.dir());
    // An assertion that ends the test, because findings[0] is read next and an empty list has
    // none.
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    // The whole line is compared here, so this also fixes the form of formatFinding: file, line,
    // severity and message, parted by colons. The finding is on the track, so expectFindings would
    // not accept it.
    EXPECT_EQ(timeline::formatFinding(findings[0]),
              missing.path("tevino.mp3") + ":0: error: missing: the program draws one frame and ends");

    Folder garbage;
    // These bytes are no MP3 data, so the file is there but cannot be played. The reason in
    // brackets is left open below.
    garbage.write("tevino.mp3", std::string(4096, 'x'));
    garbage.write("script.xml", script(""));
    findings = timeline::checkProduction(garbage.dir());
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_NE(findings[0].message.find("cannot be played ("), std::string::npos) << findings[0].message;
    EXPECT_TRUE(timeline::hasErrors(findings));

    // The 3 s track: pictures run to t = 3.2.
    Folder late;
    late.write("script.xml", script("<s name=\"late\" type=\"Scene01\" start=\"3.3\" length=\"1\"/>\n"
                                    "<s name=\"in\" type=\"Scene01\" start=\"3.1\" length=\"1\"/>\n"
                                    "<s name=\"empty\" type=\"Scene01\" start=\"0\" length=\"0\"/>\n"
                                    "<s name=\"open\" type=\"Scene01\"/>\n"));
    expectFindings(late, {
                             {7, W, "scene \"late\" starts at 3.300 s, after the track ends (t reaches 3.200 s): it is never drawn"},
                             {9, W, "scene \"empty\" has length 0.000 s: it is never drawn"},
                             {10, W, "scene \"open\" without start: it reads as 0"},
                             {10, W, "scene \"open\" has length 0.000 s"},
                         });
}

TEST(Checker, EffectsAndCuesOfScenesThatDoNotDrawThem) {
    Folder folder;
    folder.allBundledAssets();
    // The scroller has no effect to take its cue from. It does run past 49.765 s, so the time it
    // scrolls at is not reported too.
    folder.write("script.xml", script("<s type=\"SceneScroller\" start=\"0\" length=\"60\"/>\n"                // 7
                                      "<s type=\"SceneGreets\" start=\"0\" length=\"1\"><effects>\n"           // 8
                                      "<effect name=\"lost\" type=\"effectflash\"/></effects></s>\n"));        // 9
    // The effect "lost" also lacks an eventlist, but there is no second finding for that: in a
    // scene that does not draw its effects the list makes no difference.
    expectFindings(folder, {
                               {7, W, "SceneScroller reads the event list of its effect 1 as the cue that lights the picture up"},
                               {9, W, "SceneGreets does not draw its effects: effect \"lost\" is only initialised"},
                           });
}

// Every numeric attribute read whole: the player takes the longest number at
// the start of the text, the checker names what it makes of the rest.
TEST(Checker, NumbersThatAreNotWhollyNumbersSayWhatTheProgramReads) {
    // The words in capitals are places for values, and each occurs once. Everything else is
    // correct, so a finding can only come from the value put in. The numbers at the ends of the
    // rows are the script's lines.
    const std::string base = "<script>\n"                                                                    // 1
                             "<eventlists num=\"LISTS\">\n"                                                  // 2
                             "<l name=\"on\" num=\"EVENTS\"><e start=\"ESTART\" length=\"ELENGTH\" vol=\"EVOL\"/></l>\n"  // 3
                             "</eventlists>\n"                                                               // 4
                             "<scenes num=\"SCENES\">\n"                                                     // 5
                             "<s name=\"a\" type=\"Scene01\" start=\"SSTART\" length=\"SLENGTH\"><effects num=\"EFFECTS\">\n"  // 6
                             "<effect type=\"effectclearbuffer\" eventlist=\"on\"><params num=\"PARAMS\">\n"  // 7
                             "<param name=\"color\" r=\"RED\"/></params></effect></effects></s>\n"            // 8
                             "</scenes>\n</script>\n";
    // Values that give no finding when used together: each count is 1 because one element follows.
    // A new place in the text above needs a row here, or its name would stay in the script as a
    // value.
    const std::pair<const char*, const char*> valid[] = {
        {"LISTS", "1"}, {"EVENTS", "1"}, {"ESTART", "0"}, {"ELENGTH", "100"}, {"EVOL", "1"}, {"SCENES", "1"},
        {"SSTART", "0"}, {"SLENGTH", "3"}, {"EFFECTS", "1"}, {"PARAMS", "1"}, {"RED", "1"},
    };
    // Fills every place with its valid value except the one under test. The first match is
    // replaced, so no name may be part of another name or of a text put in before it. A name that
    // is not in the text makes replace throw.
    auto with = [&](const std::string& key, const std::string& text) {
        std::string out = base;
        for (const auto& [name, value] : valid) {
            const std::size_t at = out.find(name);
            out.replace(at, std::strlen(name), name == key ? text : std::string(value));
        }
        return out;
    };
    struct Case {
        const char* key;
        const char* text;
        Expected finding;
    };
    // The value named is what the leading part gives: "22.7O7" has a letter O and stops at 22.7,
    // "64,040" stops at the comma, and "1:04" is 1 second and not 64. "0x10" is read as
    // hexadecimal, 16. A count must be a whole number, so "1.0" is refused although it equals 1. A
    // count that cannot be read is not compared with the elements: "one" reads as 0 while 1 event
    // follows, yet there is one finding.
    const Case cases[] = {
        {"ESTART", "22.7O7", {3, E, "event start=\"22.7O7\" is not a number: the program reads it as 22.7"}},
        {"ESTART", "soon", {3, E, "event start=\"soon\" is not a number: the program reads it as 0"}},
        {"ELENGTH", "64,040", {3, E, "event length=\"64,040\" is not a number: the program reads it as 64"}},
        {"ELENGTH", "0x10", {3, E, "event length=\"0x10\" is not a number: the program reads it as 16"}},
        {"EVOL", "1:04", {3, E, "event vol=\"1:04\" is not a number: the program reads it as 1"}},
        {"SSTART", "1:04", {6, E, "scene \"a\" start=\"1:04\" is not a number: the program reads it as 1"}},
        {"SSTART", "", {6, E, "scene \"a\" start=\"\" is not a number: the program reads it as 0"}},
        {"SLENGTH", "2.5s", {6, E, "scene \"a\" length=\"2.5s\" is not a number: the program reads it as 2.5"}},
        {"LISTS", "1x", {2, E, "num=\"1x\" is not a whole number: the program reads it as 1"}},
        {"EVENTS", "one", {3, E, "num=\"one\" is not a whole number: the program reads it as 0"}},
        {"SCENES", "1.0", {5, E, "num=\"1.0\" is not a whole number: the program reads it as 1"}},
        {"EFFECTS", "1;", {6, E, "num=\"1;\" is not a whole number: the program reads it as 1"}},
        {"PARAMS", "", {7, E, "num=\"\" is not a whole number: the program reads it as 0"}},
        {"RED", "0,5", {8, E, "value \"0,5\" of color.r is neither a number nor a blend-factor name (GL_ONE, "
                           "GL_SRC_ALPHA, ...): the program reads it as 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=\"" + c.text + "\"");
        Folder folder;
        folder.write("script.xml", with(c.key, c.text));
        expectFindings(folder, {c.finding});
    }
    // Numbers as an author writes them, spaces around included.
    for (const char* text : {" 1.5 ", "+2", "2.", ".5", "2E0", "25e-1\t"}) {
        // The values are all above 0, as a length of 0 would bring its own warning; "25e-1" with
        // its tab, for example, is 2.5.
        SCOPED_TRACE(text);
        Folder folder;
        folder.write("script.xml", with("SLENGTH", text));
        expectFindings(folder, {});
    }
}

// The tempo on the root: only the authoring mode reads it, and only a
// positive bpm and a beat-offset not below 0 give it beats.
TEST(Checker, TheRootsTempoIsAPositiveNumber) {
    // Unlike the other tables this one holds a list of findings for each row, since a row may
    // expect none, or one for each attribute.
    struct Case {
        const char* attributes;
        std::vector<Expected> findings;
    };
    // The limits differ: an offset of 0 is fine, a bpm of 0 is not. Text after a number spoils the
    // whole value here: "135bpm" gives no beats rather than 135. In the last row both attributes
    // are wrong, and each is reported by itself.
    const Case cases[] = {
        {"bpm=\"135\"", {}},
        {"bpm=\" 92.5 \" beat-offset=\"0.040\"", {}},
        {"beat-offset=\"0\"", {}},  // an offset without a tempo: nothing to show, nothing wrong
        {"bpm=\"1.5e2\" beat-offset=\"3\"", {}},
        {"bpm=\"0\"", {{1, E, "bpm=\"0\" is not a positive number: the authoring mode shows no beats"}}},
        {"bpm=\"-120\"", {{1, E, "bpm=\"-120\" is not a positive number"}}},
        {"bpm=\"fast\"", {{1, E, "bpm=\"fast\" is not a number: the authoring mode shows no beats"}}},
        {"bpm=\"135bpm\"", {{1, E, "bpm=\"135bpm\" is not a number"}}},
        {"bpm=\"\"", {{1, E, "bpm=\"\" is not a number"}}},
        {"bpm=\"120\" beat-offset=\"-0.5\"", {{1, E, "beat-offset=\"-0.5\" is negative"}}},
        {"bpm=\"120\" beat-offset=\"1:04\"", {{1, E, "beat-offset=\"1:04\" is not a number"}}},
        {"bpm=\"x\" beat-offset=\"y\"", {{1, E, "bpm=\"x\""}, {1, E, "beat-offset=\"y\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Folder folder;
        std::string text = script("<s name=\"a\" type=\"Scene01\" start=\"0\" length=\"3\"/>\n");
        text.replace(0, std::strlen("<script>"), std::string("<script ") + c.attributes + ">");
        folder.write("script.xml", text);
        expectFindings(folder, c.findings);
    }
}

TEST(Checker, UnknownNamesSuggestTheNearestKnownOne) {
    Folder folder;
    // The slips are of one letter: "SceneScroler", "efectflash", "beet" and "bea" lack or change
    // one. "Banana", "lights" and "effectblur" are too far from any known name, the last even
    // though "effectmotionblur" exists, and must get no suggestion.
    folder.write("script.xml",
                 script("<s name=\"a\" type=\"SceneScroler\" start=\"0\" length=\"60\">\n"             // 7
                        "<effects><effect type=\"efectflash\" eventlist=\"beet\"/>\n"                   // 8
                        "<effect type=\"effectblur\" eventlist=\"bea\"/>\n"                             // 9
                        "<effect type=\"effectflash\" eventlist=\"lights\"/></effects></s>\n"           // 10
                        "<s name=\"b\" type=\"Banana\" start=\"0\" length=\"1\"/>\n"));                  // 11
    folder.allBundledAssets();
    expectFindings(folder, {
                               {7, E, "unknown scene type \"SceneScroler\" (did you mean \"SceneScroller\"?): the program draws a SceneTest"},
                               {8, E, "unknown effect type \"efectflash\" (did you mean \"effectflash\"?)"},
                               {8, E, "event list \"beet\" is not defined (did you mean \"beat\"?): effect \"\" is never on"},
                               {9, E, "unknown effect type \"effectblur\": the program makes an EffectTest"},
                               {9, E, "event list \"bea\" is not defined (did you mean \"beat\"?)"},
                               {10, E, "event list \"lights\" is not defined: effect \"\" is never on"},
                               {11, E, "unknown scene type \"Banana\": the program draws a SceneTest"},
                               {7, W, "SceneTest draws its cube with render texture 0"},
                               {11, W, "SceneTest draws its cube with render texture 0"},
                           });
}

// A file named but for its case loads where names ignore case (Windows) and
// not where they do not (Linux): named as such on every system.
TEST(Checker, FilesNamedButForCaseOrAFewLettersAreNamed) {
    // Renamed through another name: where names ignore case a rename that
    // changes only the case may keep the old name (Wine does).
    auto rename = [](const fs::path& from, const fs::path& to) {
        // The name in between lies in the same folder, so both renames stay on one file system. It
        // must not be in use there already.
        const fs::path between = from.parent_path() / "renaming";
        fs::rename(from, between);
        fs::rename(between, to);
    };
    // Gives the scroller its cue and a run past 49.765 s, so that the name of the picture is the
    // only thing left to report.
    auto scroller = [](const Folder& folder) {
        folder.write("script.xml", script("<s type=\"SceneScroller\" start=\"0\" length=\"60\"><effects>"
                                          "<effect type=\"effecttest\" eventlist=\"on\"/></effects></s>\n"));
    };
    struct Case {
        const char* name;
        const char* file;  // greetings.tga renamed
        Expected finding;
    };
    // The first row must give the same finding whether or not the system would open the file under
    // the other case. In the second the name lacks its "s", which is near enough to be suggested,
    // and the message still goes on to what the scroller shows.
    const Case cases[] = {
        {"case only", "Greetings.TGA",
         {7, E, "found Greetings.TGA, which differs only in case: Windows would load it, Linux will not"}},
        {"a letter off", "greeting.tga",
         {7, E, "greetings.tga: missing (did you mean greeting.tga? the program reads greetings.tga); the scroller"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        // Only the picture is copied: SceneScroller needs no other asset to be free of findings.
        folder.bundled("greetings.tga");
        rename(folder.root() / "greetings.tga", folder.root() / c.file);
        scroller(folder);
        expectFindings(folder, {c.finding});
    }

    Folder track;
    // The track is looked for apart from the scenes' assets, so its name is tested separately. The
    // finding carries the expected name as its file and the name that was found in its message.
    rename(track.root() / "tevino.mp3", track.root() / "Tevino.MP3");
    track.write("script.xml", script(""));
    const std::vector<Finding> findings = timeline::checkProduction(track.dir());
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(findings[0].file, track.path("tevino.mp3"));
    EXPECT_NE(findings[0].message.find("found Tevino.MP3, which differs only in case"), std::string::npos)
        << findings[0].message;
}

// ScenePlano and SceneScroller draw at fixed times of the production; a
// scene that runs elsewhere shows nothing of them, or starts into them.
TEST(Checker, ScenesMovedAwayFromTheTimesTheirTypeDrawsAt) {
    Folder folder;
    folder.allBundledAssets();
    // It replaces the 3-second track. With that one, the scenes that start at 8, 40, 49.765 and 60
    // s would all be reported as starting after the end.
    folder.bundled("tevino.mp3");  // long enough for every time below
    // One of these is enough for SceneScroller, while ScenePlano needs three; with fewer, findings
    // about missing cues would be added.
    const std::string cue = "<effect type=\"effecttest\" eventlist=\"on\"/>";
    folder.write("script.xml", script("<s type=\"SceneScroller\" start=\"8\" length=\"12\"><effects>" + cue + "</effects></s>\n"  // 7
                                      "<s type=\"SceneScroller\" start=\"60\" length=\"20\"><effects>" + cue + "</effects></s>\n" // 8
                                      "<s type=\"SceneScroller\" start=\"49.765\" length=\"1\"><effects>" + cue + "</effects></s>\n"
                                      "<s type=\"SceneScroller\" start=\"40\" length=\"10\"><effects>" + cue + "</effects></s>\n"
                                      "<s type=\"ScenePlano\" start=\"0\" length=\"100\"><effects>" + cue + cue + cue + "</effects></s>\n"  // 11
                                      "<s type=\"ScenePlano\" start=\"0\" length=\"200\"><effects>" + cue + cue + cue + "</effects></s>\n"));
    expectFindings(folder, {
                               {7, W, "SceneScroller scrolls from 49.765 s; this scene runs 8.000-20.000 s and will show nothing of it"},
                               {8, W, "SceneScroller scrolls from 49.765 s; this scene runs 60.000-80.000 s and starts 10.235 s into it"},
                               {11, W, "ScenePlano shows its year picture from 192.235 s; this scene runs 0.000-100.000 s and will show nothing of it"},
                           });
}

TEST(Checker, AFolderThatIsNoFolderIsOneFinding) {
    Folder folder;
    // The script is a real file here, so its path can serve below as something that exists but is
    // no folder.
    folder.write("script.xml", script(""));
    for (const std::string& dir : {folder.path("none"), folder.path("script.xml")}) {
        SCOPED_TRACE(dir);
        const std::vector<Finding> findings = timeline::checkProduction(dir);
        // The check stops at the folder: a script or a track missing from it must not be reported
        // as well.
        ASSERT_EQ(findings.size(), 1u) << describe(findings);
        EXPECT_EQ(findings[0].file, dir);
        EXPECT_EQ(findings[0].line, 0);
        EXPECT_EQ(findings[0].severity, E);
        EXPECT_NE(findings[0].message.find(dir == folder.path("none") ? "no such folder" : "not a folder"),
                  std::string::npos)
            << findings[0].message;
    }
}
