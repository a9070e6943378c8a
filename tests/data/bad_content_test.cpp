// Content written to break the loader: templates that include themselves, numbers no field can
// hold, override paths that leave the instance, names that leave the content folder. Each must
// give an error naming the file, the JSON path and what was expected, and never hang or crash.

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "engine/data/content.h"
#include "recorder.h"

namespace sr::test {
namespace {

namespace fs = std::filesystem;

// One field for each kind of value the cases feed with bad input: integer, float, vector, colour
// and layer mask.
class Gauge : public Component {
public:
    int count = 0;
    float speed = 1.0f;
    glm::vec3 offset{0.0f};
    Color tint;
    LayerMask mask;
};

// Built on first use and kept for the whole run. The shared recorder registry does not know Gauge,
// so this file has one of its own.
const TypeRegistry& registry() {
    static TypeRegistry r = [] {
        TypeRegistry reg;
        registerRecorders(reg);
        TypeBuilder<Gauge>(reg, "Gauge")
            .field("count", &Gauge::count)
            .field("speed", &Gauge::speed)
            .field("offset", &Gauge::offset)
            .field("tint", &Gauge::tint)
            .field("mask", &Gauge::mask);
        return reg;
    }();
    return r;
}

// One row of the table below. The plain pointers own nothing: what they point at, literals or the
// long strings built above the table, must live until the tests have run.
struct BadContent {
    const char* name;
    std::map<std::string, std::string> templates;  // name -> file text
    const char* scene;
    const char* expectedFile;  // part of the file name the error names
    // The JSON path of the bad value, compared exactly unless pathIsPrefix is set. An empty string
    // is the document itself, used where the text cannot be parsed and no path exists yet.
    const char* expectedPath;
    // Part of the text, enough to pin the reason. Columns count from 1: in the case with 1e616 the
    // number starts at column 31, while the syntax error names column 23, the last character of
    // the unexpected "tag".
    const char* expectedMessage;
    // A valid list with the one scene each case writes. The fields are filled by position, so a
    // case that sets pathIsPrefix has to spell this one out too.
    const char* sceneList = R"({"scenes": ["scenes/main.json"]})";
    bool pathIsPrefix = false;  // the error may be anywhere under expectedPath
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const BadContent& c, std::ostream* os) { *os << c.name; }
};

// Writes a small content folder for each case and removes it afterwards, so that the loader reads
// real files.
class BadContentCases : public ::testing::TestWithParam<BadContent> {
protected:
    void SetUp() override {
        // The process id and the case name keep test processes running side by side, and cases
        // within one, out of each other's folders.
        root = fs::temp_directory_path() / ("sr_bad_" + std::to_string(::getpid()) + "_" + GetParam().name);
        // A run that was cut short may have left a folder of this name, and its files would count
        // as content.
        fs::remove_all(root);
        write("layers.json", R"({"layers": ["Default", "Ground"]})");
        write("scenes.json", GetParam().sceneList);
    }
    void TearDown() override {
        fs::remove_all(root);
        for (auto& f : outside) fs::remove(f);
    }
    // The path is relative to the content folder, and missing folders are made first. The stream
    // is a temporary, so the text is flushed and the file closed before write returns.
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    fs::path root;
    // Files written beside the content folder; removing the root does not reach them, so TearDown
    // deletes them one by one.
    std::vector<std::string> outside;
};

// Each case goes through the loader twice: first validateAll over the whole folder, then a real
// build of the scene into a world. All files have to be on disk before the Content is made.
TEST_P(BadContentCases, AreReportedWithFileJsonPathAndWhatWasExpected) {
    const BadContent& c = GetParam();
    for (auto& [name, text] : c.templates) {
        // A template name that starts with a slash is taken as a full path. The file does exist
        // there, so a loader that followed the name would find it and report nothing.
        if (name[0] == '/') {  // a file outside the content folder, where a name must not reach
            std::ofstream(name + ".json") << text;
            outside.push_back(name + ".json");
        } else {
            write("templates/" + name + ".json", text);
        }
    }
    write("scenes/main.json", c.scene);
    Content content(root, registry());
    auto errors = content.validateAll();
    std::string all;
    for (auto& e : errors) all += e.format() + "\n";
    bool found = false;
    // File, path and message have to match in one and the same error. Other errors may stand
    // beside it, and the full list is printed if none fits.
    for (auto& e : errors)
        if (e.file.find(c.expectedFile) != std::string::npos &&
            (c.pathIsPrefix ? e.path.rfind(c.expectedPath, 0) == 0 : e.path == c.expectedPath) &&
            e.message.find(c.expectedMessage) != std::string::npos)
            found = true;
    EXPECT_TRUE(found) << "got:\n" << all;

    // Loading the scene for real reports the same and leaves a world that still runs.
    if (std::string(c.expectedFile) == "scenes.json") return;
    // Reached only by cases whose error lies in the scene or a template. The ones about
    // scenes.json have a valid scene, which would load with no error and fail the check below.
    World world(registry());
    // Scenes name their layers, so the world gets the names from the content before anything is
    // built.
    world.setLayerNames(content.layers());
    std::vector<LoadError> loadErrors;
    // Batched, so nothing wakes until the build has finished, errors included.
    world.beginCreation();
    content.buildScene(world, "scenes/main.json", loadErrors);
    world.endCreation();
    EXPECT_FALSE(loadErrors.empty());
    // Whatever was built before the error must survive a frame.
    world.frame(0.02f);
}

// Wraps an empty object in the given number of levels: nested(2) gives {"children": [{"children":
// [{}]}]}. Each level costs two levels of JSON, an object and an array, so 200 of them with the
// scene around them come to 403, under the parser's limit of 512.
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"children": [)";
    s += "{}";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

// Deep enough for the object limit, within the JSON nesting limit.
const std::string kDeepScene = R"({"objects": [)" + nested(200) + "]}";
// The first bracket past the limit is the 513th, which is the column the error has to name. The
// rest make the text deep enough to exhaust the stack of a parser that recursed without a limit.
const std::string kDeepJson = std::string(100000, '[') + std::string(100000, ']');

// Several numbers are picked to look valid if cut to 32 bits: layer 4294967297 would become 1, a
// real layer, and start 4294967296 would become 0, the first scene. The table must stay below the
// two long strings, since globals in one file are initialised from top to bottom and it takes
// their c_str(). The case name serves as test name and folder name, so it has to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Content, BadContentCases,
    ::testing::Values(
        // A template that holds two copies of itself used to build 2^33 objects.
        BadContent{"template_holding_itself_twice",
                   {{"loop", R"({"children": [{"template": "loop"}, {"template": "loop"}]})"}},
                   R"({"objects": [{"template": "loop"}]})", "loop.json", "/children/0/template",
                   "template 'loop' includes itself (loop -> loop)"},
        BadContent{"templates_including_each_other",
                   {{"ping", R"({"children": [{"template": "pong"}]})"},
                    {"pong", R"({"children": [{"template": "ping"}, {"template": "ping"}]})"}},
                   R"({"objects": [{"template": "ping"}]})", "pong.json", "/children/0/template",
                   "includes itself (ping -> pong -> ping)"},
        BadContent{"children_nested_past_any_game", {}, kDeepScene.c_str(), "main.json",
                   "/objects/0/children/0", "objects nest deeper than", R"({"scenes": ["scenes/main.json"]})", true},
        // 2^64 - 1 read back as -1.
        BadContent{"int_past_64_bits", {}, R"({"objects": [{"components": [{"type": "Gauge", "count": 18446744073709551615}]}]})",
                   "main.json", "/objects/0/components/0/count", "expected an integer from -2147483648 to 2147483647"},
        BadContent{"int_past_32_bits", {}, R"({"objects": [{"components": [{"type": "Gauge", "count": -2147483649}]}]})",
                   "main.json", "/objects/0/components/0/count", "expected an integer from -2147483648 to 2147483647"},
        // Finite as a double, infinite as a float.
        BadContent{"float_past_float", {}, R"({"objects": [{"components": [{"type": "Gauge", "speed": 1e39}]}]})",
                   "main.json", "/objects/0/components/0/speed", "expected a finite number"},
        BadContent{"vector_element_past_float", {}, R"({"objects": [{"position": [0, -1e300, 0]}]})", "main.json",
                   "/objects/0/position", "element 1 is not a finite number"},
        BadContent{"colour_element_past_float", {}, R"({"objects": [{"components": [{"type": "Gauge", "tint": [1, 1, 1e40]}]}]})",
                   "main.json", "/objects/0/components/0/tint", "element 2 is not a finite number"},
        BadContent{"negative_layer_mask", {}, R"({"objects": [{"components": [{"type": "Gauge", "mask": -1}]}]})",
                   "main.json", "/objects/0/components/0/mask", "bit mask from 0 to 4294967295"},
        BadContent{"layer_index_past_32_bits", {}, R"({"objects": [{"layer": 4294967297}]})", "main.json",
                   "/objects/0/layer", "expected a layer name"},
        // An absolute name left the templates folder.
        BadContent{"template_named_by_absolute_path", {{"/tmp/sr_outside_template", "{}"}},
                   R"({"objects": [{"template": "/tmp/sr_outside_template"}]})", "main.json", "/objects/0/template",
                   "unknown template '/tmp/sr_outside_template'"},
        BadContent{"override_path_leaving_the_instance",
                   {{"cube", R"({"children": [{"name": "Body"}]})"}},
                   R"({"objects": [{"name": "Holder", "children": [{"template": "cube", "override": {"..": {"tag": "X"}}}]}]})",
                   "main.json", "/objects/0/children/0/override/..", "a path to an object inside the instance"},
        BadContent{"override_path_naming_the_instance_itself",
                   {{"cube", R"({"children": [{"name": "Body"}]})"}},
                   R"({"objects": [{"template": "cube", "override": {"": {"tag": "X"}}}]})", "main.json",
                   "/objects/0/override/", "a path to an object inside the instance"},
        // "template" in an override was silently ignored.
        BadContent{"override_changing_the_template",
                   {{"cube", R"({"children": [{"name": "Body"}]})"}, {"gem", "{}"}},
                   R"({"objects": [{"template": "cube", "override": {"Body": {"template": "gem"}}}]})", "main.json",
                   "/objects/0/override/Body/template", "an override cannot change the template"},
        // The JSON parser threw out_of_range for this, and the program aborted.
        BadContent{"number_past_double", {}, "{\"objects\": [{\"position\": [0, 1e616, 0]}]}", "main.json", "",
                   "invalid JSON at line 1, column 31: a number too large for a double"},
        BadContent{"number_past_double_in_a_template", {{"big", R"({"scale": [1, 1, -1e400]})"}},
                   R"({"objects": [{"template": "big"}]})", "main.json", "/objects/0/template",
                   "big.json: invalid JSON at line 1, column 18: a number too large for a double"},
        BadContent{"json_nested_past_any_content", {}, kDeepJson.c_str(), "main.json", "",
                   "invalid JSON at line 1, column 513: nested deeper than 512 levels"},
        BadContent{"syntax_error_names_line_and_column", {}, "{\"objects\": [\n  {\"name\": \"Cube\" \"tag\": 1}]}",
                   "main.json", "", "invalid JSON at line 2, column 23: syntax error while parsing object"},
        BadContent{"scene_list_entry_absolute", {}, R"({"objects": []})", "scenes.json", "/scenes/1", "is absolute",
                   R"({"scenes": ["scenes/main.json", "/etc/passwd"]})"},
        BadContent{"scene_list_entry_leaving_the_folder", {}, R"({"objects": []})", "scenes.json", "/scenes/1",
                   "leads out of its folder", R"({"scenes": ["scenes/main.json", "scenes/../../x.json"]})"},
        BadContent{"scene_list_entry_a_folder", {}, R"({"objects": []})", "scenes.json", "/scenes/1",
                   "is not a regular file", R"({"scenes": ["scenes/main.json", "scenes"]})"},
        BadContent{"scene_start_past_32_bits", {}, R"({"objects": []})", "scenes.json", "/start",
                   "expected the index of a scene", R"({"scenes": ["scenes/main.json"], "start": 4294967296})"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr::test
