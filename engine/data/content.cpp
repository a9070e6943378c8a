/*
 * Turns JSON under one content folder into live objects and assets, collecting problems as errors
 * with a file and path. A scene goes through buildScene, buildObject and applyEntry, the last two
 * calling each other recursively; a template reference detours through buildTemplate, which has
 * its own error context and reference pass. Templates and named assets load on first use and are
 * cached. The object depth and the template stack are shared by the whole recursion to stop
 * runaway nesting and cycles. loadIndex comes first, since it fills the scene list and layer
 * names. Validation runs the same code in scratch worlds.
 */
#include "engine/data/content.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/content_files.h"
#include "engine/data/field_codec.h"

namespace sr {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A prefab that replays its template's JSON on each build, from its own copy of the data. It holds
// a plain pointer to the Content that made it, so that Content must outlive every use of the
// prefab.
class TemplatePrefab final : public Prefab {
public:
    TemplatePrefab(Content* content, std::string name, json data, fs::path file)
        : content_(content), name_(std::move(name)), data_(std::move(data)), file_(std::move(file)) {}
    const std::string& name() const override { return name_; }
    GameObject* build(World& world, Transform* parent) const override {
        LoadContext ctx(content_, &world);
        ctx.setFile(content_->displayPath(file_));
        // The batch holds back awake and onEnable until the references are resolved, so no
        // component wakes half wired. Inside an outer batch, waking waits for that one to end.
        // Errors are logged rather than returned: the result can be null, or an object built
        // without the parts that failed.
        world.beginCreation();
        GameObject* root = content_->buildTemplate(world, name_, data_, file_, parent, false, ctx);
        ctx.resolve();
        world.endCreation();
        for (auto& e : ctx.errors()) Log::error(e.format());
        return root;
    }

private:
    Content* content_;
    std::string name_;
    json data_;
    fs::path file_;
};

// One key set serves scene objects, template tops, children and overrides alike. "template" is
// acted on by buildObject, not by applyEntry, and "comment" is accepted so that authors can
// annotate an entry.
const std::set<std::string> kEntryKeys = {"name",  "template", "tag",        "layer",    "active", "position",
                                          "rotation", "scale", "components", "children", "override", "comment"};

// A template or asset name stays inside its folder: relative, with no ".." in it.
bool safeName(const std::string& name) {
    // The ".." test looks at the whole text, not at path parts: "props/crate" passes, while
    // "../crate" and also "a..b" are refused.
    return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos &&
           !fs::path(name).is_absolute();
}

// A name from the content may make a path the system refuses (a part longer than a file name may
// be, say): that is "no such file", never an exception.
bool fileThere(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

// An override names an object inside the instance: "Body" or "Body/Arm", never the instance
// itself, a parent or a path from the scene's roots.
bool insidePath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    // Walks the parts between slashes. "Body/Arm" gives "Body" (start 0, slash 4), then "Arm"
    // (start 5, no slash, so the loop ends). "Body//Arm" gives an empty second part and is
    // refused.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

// Counted per running buildObject call. A template instance takes one level for its entry and one
// more while the template's own top entry is being built.
constexpr int kMaxObjectDepth = 100;
// Limits how many templates may be open inside one another. Cycles are caught separately by name,
// so this one is for long chains of different templates.
constexpr int kMaxTemplateDepth = 32;

std::string keyList(const std::set<std::string>& keys) {
    std::string s;
    for (auto& k : keys) s += (s.empty() ? "" : ", ") + k;
    return s;
}

}  // namespace

// "Default" is the sole layer name until loadIndex reads a valid layers.json, which replaces the
// whole table, slot 0 included.
Content::Content(fs::path root, const TypeRegistry& registry)
    : root_(std::move(root)), registry_(registry), layerFile_(std::make_shared<const json>(json::object())) {
    layers_[0] = "Default";
}

// Paths are shown relative to the root's parent, so the content folder's own name stays visible:
// with root /game/content, the file /game/content/scenes/a.json shows as content/scenes/a.json. A
// result that starts with ".." lies outside and falls through to the next form, ending with the
// path as given.
std::string Content::displayPath(const fs::path& p) const {
    // Lexically first: a symlink is named where it lies, not where it leads.
    auto lexical = p.lexically_relative(root_.parent_path());
    if (!lexical.empty() && lexical.native().rfind("..", 0) != 0) return lexical.string();
    std::error_code ec;
    auto rel = fs::relative(p, root_.parent_path(), ec);
    if (!ec && !rel.empty() && rel.native().rfind("..", 0) != 0) return rel.string();
    return p.string();
}

fs::path Content::resolvePath(const std::string& p) const {
    fs::path path(p);
    return path.is_absolute() ? path : root_ / path;
}

bool Content::readJsonFile(const fs::path& file, json& out, std::string& error) {
    std::string text;
    if (!readFileBounded(file, kMaxContentFileBytes, text, error)) return false;
    return parseJsonText(text, out, error);
}

bool Content::contentFile(const std::string& relative, fs::path& out, std::string& error) const {
    return confinedPath(root_, relative, out, error);
}

// Returns true when this call added no errors; those already in the list don't count. If
// scenes.json can't be read or has the wrong shape, the previous scene list stays in place, and
// the same goes for layers.json and the layer names.
bool Content::loadIndex(std::vector<LoadError>& errors) {
    size_t before = errors.size();
    fs::path scenesFile = root_ / "scenes.json";
    json j;
    std::string err;
    if (!readJsonFile(scenesFile, j, err)) {
        errors.push_back({displayPath(scenesFile), "", err});
    } else if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        errors.push_back({displayPath(scenesFile), "/scenes", "expected a list of scene files"});
    } else {
        scenes_.clear();
        for (size_t i = 0; i < j["scenes"].size(); ++i) {
            auto& s = j["scenes"][i];
            if (!s.is_string()) {
                errors.push_back({displayPath(scenesFile), "/scenes/" + std::to_string(i),
                                  "expected a scene file path, got " + jsonKind(s)});
                continue;
            }
            // Scene files live in the content folder, like everything the content names.
            fs::path file;
            std::string why;
            // A path that fails this check is reported but still listed, so the scenes after it
            // keep their indices. An entry that isn't a string takes no place in the list.
            if (!contentFile(s.get<std::string>(), file, why))
                errors.push_back({displayPath(scenesFile), "/scenes/" + std::to_string(i), "scene file " + why});
            scenes_.push_back(s.get<std::string>());
        }
        if (scenes_.empty()) errors.push_back({displayPath(scenesFile), "/scenes", "the scene list is empty"});
        startScene_ = 0;
        // Checked after the list is filled, because the valid range depends on its length: three
        // scenes allow 0 to 2. A bad value leaves the start at scene 0, set just above.
        if (j.contains("start")) {
            // As a 64-bit number: 4294967296 read as an int would be scene 0.
            if (!j["start"].is_number_integer() || j["start"].get<int64_t>() < 0 ||
                j["start"].get<int64_t>() >= int64_t(scenes_.size()))
                errors.push_back({displayPath(scenesFile), "/start", "expected the index of a scene in the list"});
            else
                startScene_ = j["start"].get<int>();
        }
        for (auto& [key, v] : j.items())
            if (key != "scenes" && key != "start" && key != "comment")
                errors.push_back({displayPath(scenesFile), "/" + key, "unknown key '" + key + "' (expected scenes, start)"});
    }

    fs::path layersFile = root_ / "layers.json";
    // The file is optional; without it the current layer names stay.
    if (fs::exists(layersFile)) {
        json lj;
        if (!readJsonFile(layersFile, lj, err)) {
            errors.push_back({displayPath(layersFile), "", err});
        } else if (!lj.is_object() || !lj.contains("layers") || !lj["layers"].is_array() || lj["layers"].size() > 32) {
            errors.push_back({displayPath(layersFile), "/layers", "expected a list of at most 32 layer names"});
        } else {
            // A fresh document replaces the shared one instead of changing it in place, so whoever
            // still holds the earlier pointer keeps the earlier content intact.
            layerFile_ = std::make_shared<const json>(lj);
            layers_ = {};
            for (size_t i = 0; i < lj["layers"].size(); ++i) {
                auto& n = lj["layers"][i];
                // A bad entry leaves its slot empty instead of closing the gap, since a layer's
                // number is its position and the names after it must keep theirs.
                if (!n.is_string()) {
                    errors.push_back({displayPath(layersFile), "/layers/" + std::to_string(i),
                                      "expected a layer name, got " + jsonKind(n)});
                    continue;
                }
                layers_[i] = n.get<std::string>();
            }
        }
    }
    return errors.size() == before;
}

int Content::layerIndex(const std::string& name) const {
    // Unused slots hold empty strings, so an empty name has to be refused or it would match the
    // first of them. If a name occurs twice, the lower number wins.
    for (int i = 0; i < 32; ++i)
        if (!name.empty() && layers_[size_t(i)] == name) return i;
    return -1;
}

// --- templates ---

Content::TemplateEntry* Content::templateEntry(const std::string& name, std::string* error) {
    // The entry is marked loaded before anything is checked, so failures are cached as well as
    // successes. Asking again for a missing template gives the same error without touching the
    // disk, and a file added or edited later isn't noticed by this Content.
    auto& e = templates_[name];
    if (!e.loaded) {
        e.loaded = true;
        e.file = root_ / "templates" / (name + ".json");
        e.data = std::make_shared<json>();
        fs::path real;
        std::string why;
        // The name is tested before the disk: "../x" is turned down without a file lookup, and
        // gets the same message as a template that doesn't exist.
        if (!safeName(name) || !fileThere(e.file)) {
            e.error = "unknown template '" + name + "' (no file templates/" + name + ".json)";
        } else if (!contentFile("templates/" + name + ".json", real, why)) {
            e.error = "template '" + name + "': " + why;
        } else if (!readJsonFile(e.file, *e.data, e.error)) {
            e.error = "template '" + name + "': " + displayPath(e.file) + ": " + e.error;
        } else if (!e.data->is_object()) {
            e.error = "template '" + name + "': expected an object entry at the top of the file";
        } else {
            e.ok = true;
            e.prefab = std::make_shared<TemplatePrefab>(this, name, *e.data, e.file);
        }
    }
    if (!e.ok) {
        if (error) *error = e.error;
        return nullptr;
    }
    return &e;
}

PrefabRef Content::prefab(const std::string& name, std::string* error) {
    TemplateEntry* e = templateEntry(name, error);
    return e ? e->prefab : nullptr;
}

std::vector<std::string> Content::templateNames() const {
    std::vector<std::string> out;
    fs::path dir = root_ / "templates";
    std::error_code ec;
    if (!fs::exists(dir, ec)) return out;
    for (auto& f : fs::recursive_directory_iterator(dir, ec)) {
        if (!f.is_regular_file() || f.path().extension() != ".json") continue;
        // Keeps subfolders and drops the extension, giving the form templateEntry expects:
        // templates/props/crate.json becomes "props/crate".
        auto rel = fs::relative(f.path(), dir).replace_extension("");
        out.push_back(rel.generic_string());
    }
    // Directory iteration has no specified order; sorting makes listings and validation output
    // repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

// --- assets ---

void Content::registerAssetKind(const std::string& kind, const std::string& folder, AssetLoader loader) {
    // Registering a kind again replaces its folder and loader and starts with an empty cache.
    assetKinds_[kind] = AssetKind{folder, std::move(loader), {}};
}

// A reference is either an inline object or a name. Inline definitions go straight to the loader
// with an empty name, report into the caller's context and aren't cached; names go through the
// cache and then the kind's folder. The result is untyped, so the caller must ask for the kind
// whose loader makes the type it casts to.
std::shared_ptr<const void> Content::asset(const std::string& kind, const json& ref, LoadContext& ctx,
                                           std::string& error) {
    auto it = assetKinds_.find(kind);
    if (it == assetKinds_.end()) {
        error = "no loader for assets of kind '" + kind + "'";
        return nullptr;
    }
    AssetKind& k = it->second;
    if (ref.is_object()) {
        size_t before = ctx.errors().size();
        auto p = k.loader(ref, "", ctx);
        // error is set just when the loader failed without reporting anything itself. Otherwise it
        // is left alone, so the caller doesn't add a second, vaguer message.
        if (!p && ctx.errors().size() == before) error = "invalid inline " + kind;
        return p;
    }
    if (!ref.is_string()) {
        error = "expected a " + kind + " name or an inline definition, got " + jsonKind(ref);
        return nullptr;
    }
    std::string name = ref.get<std::string>();
    // Successes alone are cached. A failed asset is loaded and reported again at each reference,
    // while one that loaded despite errors reports them on its first load and is then handed out
    // silently.
    if (auto c = k.cache.find(name); c != k.cache.end()) return c->second;
    fs::path file = root_ / k.folder / (name + ".json");
    if (!safeName(name) || !fileThere(file)) {
        error = "unknown " + kind + " '" + name + "' (no file " + k.folder + "/" + name + ".json)";
        return nullptr;
    }
    fs::path real;
    if (!contentFile(k.folder + "/" + name + ".json", real, error)) {
        error = kind + " '" + name + "': " + error;
        return nullptr;
    }
    json def;
    std::string perr;
    if (!readJsonFile(file, def, perr)) {
        error = kind + " '" + name + "': " + displayPath(file) + ": " + perr;
        return nullptr;
    }
    // The asset's own errors name its own file.
    LoadContext sub(this, ctx.world());
    sub.setFile(displayPath(file));
    auto p = k.loader(def, name, sub);
    // Errors are passed on with the asset's own file and path, not those of the entry that
    // referred to it.
    for (auto& e : sub.errors()) ctx.errorAt(e.file, e.path, e.message);
    if (!p) {
        if (sub.errors().empty()) error = "invalid " + kind + " '" + name + "'";
        return nullptr;
    }
    k.cache[name] = p;
    return p;
}

std::vector<std::string> Content::assetNames(const std::string& kind) const {
    std::vector<std::string> out;
    auto it = assetKinds_.find(kind);
    if (it == assetKinds_.end()) return out;
    fs::path dir = root_ / it->second.folder;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return out;
    for (auto& f : fs::recursive_directory_iterator(dir, ec))
        if (f.is_regular_file() && f.path().extension() == ".json")
            out.push_back(fs::relative(f.path(), dir).replace_extension("").generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

// --- building ---

void Content::applyFields(Component& c, const TypeInfo& type, const json& entry, LoadContext& ctx) {
    // Each key is handled on its own: a bad one is reported and the rest still apply, so a single
    // load shows all the mistakes in an entry.
    for (auto& [key, value] : entry.items()) {
        if (key == "type" || key == "comment") continue;
        PathScope scope(ctx, key);
        const FieldInfo* f = type.findField(key);
        if (!f) {
            // Collects the names the message will offer, from the type itself first and then up
            // through its bases, since inherited fields can be authored too.
            std::string names;
            for (const TypeInfo* t = &type; t; t = t->base)
                for (auto& fi : t->fields) names += (names.empty() ? "" : ", ") + fi.name;
            // Reached when the type has no field called "enabled"; a type that declares one gets
            // the value through its own field instead.
            if (key == "enabled") {
                if (!value.is_boolean()) ctx.error("expected a boolean, got " + jsonKind(value));
                else c.setEnabled(value.get<bool>());
                continue;
            }
            ctx.error("unknown field '" + key + "' of " + type.name +
                      (names.empty() ? " (it has no authored fields)" : " (fields: " + names + ")"));
            continue;
        }
        std::string err;
        // A failed read with an empty err has nothing to add here. asset() does this, for example,
        // when the loader has already put its errors into the context.
        if (!f->read(c, value, ctx, err) && !err.empty()) ctx.error(err + " for " + type.name + "." + key);
    }
}

// Without merge, each entry adds a component, so two entries of one type make two. With merge,
// used for template instances and overrides, entries first change the components already there and
// add new ones when those run out.
void Content::applyComponents(GameObject* obj, const json& list, LoadContext& ctx, bool merge) {
    PathScope scope(ctx, "components");
    if (!list.is_array()) {
        ctx.error("expected a list of components, got " + jsonKind(list));
        return;
    }
    std::map<const TypeInfo*, size_t> seen;  // the k-th entry of a type merges into the k-th component
    for (size_t i = 0; i < list.size(); ++i) {
        PathScope item(ctx, i);
        const json& ce = list[i];
        if (!ce.is_object() || !ce.contains("type") || !ce["type"].is_string()) {
            ctx.error("expected a component object with a \"type\" name");
            continue;
        }
        std::string typeName = ce["type"].get<std::string>();
        const TypeInfo* type = registry_.find(typeName);
        if (!type) {
            ctx.error("unknown component type '" + typeName + "'");
            continue;
        }
        Component* target = nullptr;
        if (merge) {
            // If the template has two components of a type and the instance lists three entries of
            // it, k runs 0, 1, 2: the first two entries change the existing components and the
            // third finds no match and adds one. The type must be exactly the same; a derived one
            // doesn't count, and n advances on matching components alone.
            size_t k = seen[type]++;
            size_t n = 0;
            for (auto& c : obj->components())
                if (c->typeInfo() == type && n++ == k) {
                    target = c.get();
                    break;
                }
        }
        if (!target) {
            // Tested after the search, so a type that can't be created from data can still have
            // its fields changed on a component that already exists.
            if (!type->create) {
                ctx.error("component type '" + typeName + "' cannot be created from data");
                continue;
            }
            // The component joins the object before its fields are set. Callers keep a creation
            // batch open so that it doesn't wake with default values.
            target = obj->addComponent(type->create());
        }
        applyFields(*target, *type, ce, ctx);
    }
}

// The order matters: an inactive object is switched off before it gets components, children come
// before overrides, and switching on comes last. isInstance says that obj already has content from
// a template, so its components are merged. Unknown keys are reported and the rest of the entry
// still applies.
void Content::applyEntry(World& world, GameObject* obj, const json& entry, LoadContext& ctx, bool isInstance) {
    for (auto& [key, value] : entry.items())
        if (!kEntryKeys.count(key)) {
            PathScope s(ctx, key);
            ctx.error("unknown key '" + key + "' (an object entry has: " + keyList(kEntryKeys) + ")");
        }
    std::string err;
    // Returns true when the key is present and valid, so a setter runs just for what the entry
    // states and an instance keeps its template's value for everything it leaves out.
    auto readTo = [&](const char* key, auto& out) {
        if (!entry.contains(key)) return false;
        PathScope s(ctx, key);
        using T = std::decay_t<decltype(out)>;
        err.clear();
        if (!FieldCodec<T>::read(entry[key], out, ctx, err)) {
            ctx.error(err);
            return false;
        }
        return true;
    };
    std::string name;
    if (readTo("name", name)) obj->setName(name);
    std::string tag;
    if (readTo("tag", tag)) obj->setTag(tag);
    if (entry.contains("layer")) {
        PathScope s(ctx, "layer");
        const json& l = entry["layer"];
        // A layer is a known name or a number from 0 to 31. For anything else, such as 32, the
        // object keeps the layer it had.
        if (l.is_string()) {
            int idx = layerIndex(l.get<std::string>());
            if (idx < 0) ctx.error("unknown layer '" + l.get<std::string>() + "' (see layers.json)");
            else obj->setLayer(idx);
        } else if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() < 32) {
            obj->setLayer(int(l.get<int64_t>()));
        } else {
            ctx.error("expected a layer name, got " + jsonKind(l));
        }
    }
    glm::vec3 v;
    glm::quat q;
    if (readTo("position", v)) obj->transform().setLocalPosition(v);
    if (readTo("rotation", q)) obj->transform().setLocalRotation(q);
    if (readTo("scale", v)) obj->transform().setLocalScale(v);
    bool active = true;
    bool hasActive = readTo("active", active);
    // Inactive from the start: its components wake at their first activation, not now.
    if (hasActive && !active) obj->setActive(false);

    if (entry.contains("components")) applyComponents(obj, entry["components"], ctx, isInstance);
    if (entry.contains("children")) {
        PathScope s(ctx, "children");
        const json& ch = entry["children"];
        if (!ch.is_array()) {
            ctx.error("expected a list of child entries, got " + jsonKind(ch));
        } else {
            // Children are always added, even on an instance whose template has a child of the
            // same name; changing an existing child is what "override" is for. topLevel is false,
            // so they keep the reference base of the entry above them.
            for (size_t i = 0; i < ch.size(); ++i) {
                PathScope item(ctx, i);
                buildObject(world, ch[i], &obj->transform(), ctx, false);
            }
        }
    }
    // Runs after the children are built, so an override can also reach an object that this same
    // entry has just added.
    if (entry.contains("override")) {
        PathScope s(ctx, "override");
        const json& ov = entry["override"];
        if (!ov.is_object()) {
            ctx.error("expected an object of child paths, got " + jsonKind(ov));
        } else {
            for (auto& [path, sub] : ov.items()) {
                PathScope item(ctx, path);
                if (!insidePath(path)) {
                    ctx.error("override: expected a path to an object inside the instance, such as \"Body/Arm\", got '" +
                              path + "'");
                    continue;
                }
                Transform* t = obj->transform().find(path);
                if (!t) {
                    ctx.error("override: no child '" + path + "' under '" + obj->name() + "'");
                    continue;
                }
                if (!sub.is_object()) {
                    ctx.error("expected an object entry, got " + jsonKind(sub));
                    continue;
                }
                // The key is reported but the rest of the override still applies, as applyEntry
                // itself ignores "template".
                if (sub.contains("template")) {
                    PathScope k(ctx, "template");
                    ctx.error("an override cannot change the template of an object; place another instance instead");
                }
                // Treated as an instance, so listed components merge into the child's own. The
                // sub-entry may hold children and further overrides, whose paths start from that
                // child.
                applyEntry(world, &t->gameObject(), sub, ctx, true);
            }
        }
    }
    // Wakes an instance whose template is inactive, and does so last, so that components, children
    // and overrides are all in place before the object is switched on.
    if (hasActive && active && !obj->activeSelf()) obj->setActive(true);
}

// Makes the object, from a template or empty, then lays the entry over it. Returns null after
// reporting an error when there is nothing to build; the loops that call it carry on with the next
// entry. topLevel marks a scene's direct objects and a template's root.
GameObject* Content::buildObject(World& world, const json& entry, Transform* parent, LoadContext& ctx,
                                 bool topLevel) {
    if (!entry.is_object()) {
        ctx.error("expected an object entry, got " + jsonKind(entry));
        return nullptr;
    }
    // Deeper trees than any game needs would only overflow the stack here and in the engine's
    // tree walks.
    if (objectDepth_ >= kMaxObjectDepth) {
        ctx.error("objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels (children and templates)");
        return nullptr;
    }
    // Counts down in the destructor because several early returns follow; a missed decrement would
    // use up the limit for all later builds by this Content.
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(objectDepth_);
    GameObject* savedBase = ctx.referenceBase();
    GameObject* obj = nullptr;
    if (entry.contains("template")) {
        PathScope s(ctx, "template");
        const json& t = entry["template"];
        if (!t.is_string()) {
            ctx.error("expected a template name, got " + jsonKind(t));
            return nullptr;
        }
        const std::string name = t.get<std::string>();
        std::string err;
        TemplateEntry* te = templateEntry(name, &err);
        if (!te) {
            ctx.error(err);
            return nullptr;
        }
        // With the stack at S, A, B and A asked for again, the message reads "A -> B -> A": the
        // chain starts at the first A, leaving out S, which isn't part of the loop.
        if (std::find(templateStack_.begin(), templateStack_.end(), name) != templateStack_.end()) {
            std::string chain;
            auto from = std::find(templateStack_.begin(), templateStack_.end(), name);
            for (auto it = from; it != templateStack_.end(); ++it) chain += *it + " -> ";
            ctx.error("template '" + name + "' includes itself (" + chain + name + ")");
            return nullptr;
        }
        if (int(templateStack_.size()) >= kMaxTemplateDepth) {
            ctx.error("templates nest deeper than " + std::to_string(kMaxTemplateDepth) + " levels");
            return nullptr;
        }
        obj = buildTemplate(world, name, *te->data, te->file, parent, ctx.dryRun, ctx);
        if (!obj) return nullptr;
    } else {
        // "Object" is the name an entry gets when it gives none.
        obj = world.createObject("Object", parent);
    }
    // Set while this entry and its children are read, then put back, so everything under one
    // top-level object shares a base. The early returns above come before this change and have
    // nothing to restore.
    if (topLevel) ctx.setReferenceBase(obj);
    applyEntry(world, obj, entry, ctx, entry.contains("template"));
    ctx.setReferenceBase(savedBase);
    return obj;
}

// Builds one copy of a template with a context of its own. Its references are resolved before
// returning, hence before buildObject applies the instance's entry, so they are looked up in the
// template as written, not as the instance then changes it.
GameObject* Content::buildTemplate(World& world, const std::string& name, const json& data, const fs::path& file,
                                   Transform* parent, bool dryRun, LoadContext& outer) {
    // The template's own entries report against its own file, from its top.
    LoadContext sub(this, &world);
    sub.setFile(displayPath(file));
    sub.dryRun = dryRun;
    // On the stack just while its contents are built, so two neighbours using the same template
    // aren't mistaken for a cycle.
    templateStack_.push_back(name);
    GameObject* obj = buildObject(world, data, parent, sub, true);
    templateStack_.pop_back();
    sub.resolve();
    for (auto& e : sub.errors()) outer.errorAt(e.file, e.path, e.message);
    return obj;
}

// Opens no creation batch itself, so the caller must have one open or components would wake while
// the scene is still being built. Objects made before or after an error stay in the world. The
// result is true when errors is empty at the end, so pass in an empty list.
bool Content::buildScene(World& world, const std::string& scenePath, std::vector<LoadError>& errors) {
    fs::path file = resolvePath(scenePath);
    // A relative path is the content's own (the scene list): it stays in the content folder.
    // An absolute one comes from the caller (a tool's --scene-file) and is taken as it is.
    if (!fs::path(scenePath).is_absolute()) {
        fs::path real;
        std::string why;
        if (!contentFile(scenePath, real, why)) {
            errors.push_back({displayPath(file), "", "scene file " + why});
            return false;
        }
    }
    LoadContext ctx(this, &world);
    ctx.setFile(displayPath(file));
    json j;
    std::string err;
    if (!readJsonFile(file, j, err)) {
        errors.push_back({displayPath(file), "", err});
        return false;
    }
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
        errors.push_back({displayPath(file), "/objects", "expected a scene object with a list \"objects\""});
        return false;
    }
    for (auto& [key, v] : j.items())
        if (key != "objects" && key != "comment" && key != "name")
            errors.push_back({displayPath(file), "/" + key, "unknown key '" + key + "' (a scene has: name, objects)"});
    {
        PathScope s(ctx, "objects");
        for (size_t i = 0; i < j["objects"].size(); ++i) {
            PathScope item(ctx, i);
            buildObject(world, j["objects"][i], nullptr, ctx, true);
        }
    }
    // Resolved once all objects exist, so an entry may refer to an object listed after it.
    ctx.resolve();
    for (auto& e : ctx.errors()) errors.push_back(e);
    return errors.empty();
}

// The objects are scratch, but templates and assets read on the way stay in this Content's caches
// for later use.
std::vector<LoadError> Content::validateScene(const std::string& scenePath) {
    World scratch(registry_);
    scratch.setLayerNames(layers_);
    std::vector<LoadError> errors;
    scratch.beginCreation();
    buildScene(scratch, scenePath, errors);
    // Nothing built here may wake: destroy it all before the batch ends.
    for (GameObject* r : scratch.roots()) scratch.destroy(r);
    scratch.endCreation();
    return errors;
}

// Builds the template alone, as a root with no instance entry over it, in dry-run mode, and
// returns what went wrong.
std::vector<LoadError> Content::validateTemplate(const std::string& name) {
    World scratch(registry_);
    scratch.setLayerNames(layers_);
    std::vector<LoadError> errors;
    std::string err;
    TemplateEntry* te = templateEntry(name, &err);
    if (!te) {
        errors.push_back({displayPath(root_ / "templates" / (name + ".json")), "", err});
        return errors;
    }
    LoadContext ctx(this, &scratch);
    ctx.setFile(displayPath(te->file));
    ctx.dryRun = true;
    scratch.beginCreation();
    buildTemplate(scratch, name, *te->data, te->file, nullptr, true, ctx);
    ctx.resolve();
    for (GameObject* r : scratch.roots()) scratch.destroy(r);
    scratch.endCreation();
    // The filter goes by message text, so it depends on the exact wording of the reference error;
    // rewording that message would let these errors through.
    for (auto& e : ctx.errors()) {
        // A path from the scene root can only be checked where the template is placed.
        if (e.message.find("reference '/") != std::string::npos) continue;
        errors.push_back(e);
    }
    return errors;
}

void Content::registerFileCheck(const std::string& pattern, FileCheck check) {
    fileChecks_.emplace_back(pattern, std::move(check));
}

// loadIndex goes first because the later steps use its scene list and layer names. Scenes and
// templates are built next, then each remaining file must be claimed by some reader or is
// reported.
std::vector<LoadError> Content::validateAll() {
    std::vector<LoadError> errors;
    loadIndex(errors);
    std::set<std::string> seen;
    // Drops repeats by their full text: a broken template turns up again in every scene that uses
    // it, and a failed asset at every reference.
    auto add = [&](std::vector<LoadError> more) {
        for (auto& e : more) {
            std::string key = e.format();
            if (seen.insert(key).second) errors.push_back(e);
        }
    };
    for (auto& s : scenes_) add(validateScene(s));
    for (auto& t : templateNames()) add(validateTemplate(t));

    // Then every other file, whether anything names it or not.
    std::set<std::string> listed;
    // Normalised to match the paths of the walk below, so a scene listed as "./scenes/a.json" is
    // recognised as scenes/a.json and not validated twice.
    for (auto& s : scenes_) listed.insert(fs::path(s).lexically_normal().generic_string());
    std::error_code ec;
    if (!fs::is_directory(root_, ec)) return errors;
    World scratch(registry_);
    scratch.setLayerNames(layers_);
    std::vector<fs::path> files;
    // The error_code forms keep a folder that can't be read from throwing. The walk ends there,
    // and the files gathered so far are still checked.
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const std::string rel = f.lexically_relative(root_).generic_string();
        auto fail = [&](const std::string& message) { add({{displayPath(f), "", message}}); };
        // symlink_status looks at the link itself. One that leads somewhere not permitted is
        // reported here; a reason mentioning "regular file" is left to the two tests below, so a
        // link to a folder isn't an error in itself. This too relies on the wording of another
        // function's message.
        if (fs::is_symlink(fs::symlink_status(f, ec))) {
            fs::path real;
            std::string why;
            if (!confinedPath(root_, rel, real, why) && why.find("regular file") == std::string::npos) {
                fail(why);
                continue;
            }
        }
        if (fs::is_directory(f, ec)) continue;
        if (!fs::is_regular_file(f, ec)) {
            fail("not a regular file");
            continue;
        }
        const fs::path relPath(rel);
        const std::string top = relPath.begin() == relPath.end() ? "" : relPath.begin()->string();
        const bool isJson = relPath.extension() == ".json";
        if (rel == "scenes.json" || rel == "layers.json") continue;
        if (top == "templates" && isJson) continue;  // every template was built above
        if (top == "scenes" && isJson) {
            // A scene that the index doesn't list is still built and checked.
            if (!listed.count(rel)) add(validateScene(rel));
            continue;
        }
        bool handled = false;
        for (auto& [kind, k] : assetKinds_) {
            const std::string prefix = k.folder + "/";
            if (!isJson || rel.rfind(prefix, 0) != 0) continue;
            handled = true;
            // Takes off the folder prefix and the five characters of ".json": "sounds/step.json"
            // has 16 characters, and 16 - 7 - 5 leaves the 4 of "step".
            std::string name = rel.substr(prefix.size(), rel.size() - prefix.size() - 5);
            LoadContext ctx(this, &scratch);
            ctx.setFile(displayPath(f));
            ctx.dryRun = true;
            std::string err;
            // Goes through the normal lookup, so an asset that a scene has already loaded comes
            // from the cache.
            auto p = asset(kind, nlohmann::json(name), ctx, err);
            ctx.resolve();
            add(ctx.errors());
            if (!p && !err.empty()) fail(err);
            break;
        }
        for (auto& [pattern, check] : fileChecks_) {
            if (handled) break;
            auto star = pattern.find("/*");
            bool match = star == std::string::npos
                             ? rel == pattern
                             : rel.rfind(pattern.substr(0, star + 1), 0) == 0 &&
                                   relPath.extension().string() == pattern.substr(star + 2);
            if (!match) continue;
            handled = true;
            std::string why = check(f);
            if (!why.empty()) fail(why);
        }
        if (!handled) fail("nothing reads this file (not a scene, template, asset or other known content file)");
    }
    return errors;
}

// --- references into the content, read by field codecs: layers, templates, assets ---

bool FieldCodec<LayerMask>::read(JsonIn j, LayerMask& v, LoadContext& ctx, std::string& err) {
    if (j.is_number_unsigned() || j.is_number_integer()) {
        // A negative or wider number is not a mask: it would set bits nobody wrote.
        if (j.is_number_integer() && !j.is_number_unsigned() && j.get<int64_t>() < 0)
            return err = "expected a bit mask from 0 to 4294967295 or a list of layer names, got " + j.dump(), false;
        // Compared as 64 bits before narrowing: 4294967296 cut to 32 bits would become an empty
        // mask.
        if (j.get<uint64_t>() > 0xFFFFFFFFull)
            return err = "expected a bit mask from 0 to 4294967295 or a list of layer names, got " + j.dump(), false;
        v.bits = uint32_t(j.get<uint64_t>());
        return true;
    }
    // The one string accepted; a single layer name must still be written as a list.
    if (j.is_string() && j.get<std::string>() == "Everything") return v = LayerMask::all(), true;
    if (!j.is_array()) return err = "expected a list of layer names, got " + jsonKind(j), false;
    // Each name adds its bit, so layers 0 and 3 give 1 + 8 = 9, repeats change nothing and an
    // empty list gives an empty mask. A bad name stops halfway, so v counts only when the result
    // is true.
    v.bits = 0;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_string()) return err = "expected a layer name, got " + jsonKind(j[i]), false;
        std::string n = j[i].get<std::string>();
        // The content's layer table is preferred to the world's; with neither, every name is
        // unknown.
        int idx = ctx.content() ? ctx.content()->layerIndex(n) : (ctx.world() ? ctx.world()->layerIndex(n) : -1);
        if (idx < 0) return err = "unknown layer '" + n + "' (see layers.json)", false;
        v.bits |= 1u << idx;
    }
    return true;
}

// JSON null is valid and clears the reference. An unknown or broken template also leaves v null,
// but returns false with the reason in err.
bool FieldCodec<PrefabRef>::read(JsonIn j, PrefabRef& v, LoadContext& ctx, std::string& err) {
    if (j.is_null()) return v = nullptr, true;
    if (!j.is_string()) return err = "expected a template name, got " + jsonKind(j), false;
    if (!ctx.content()) return err = "templates cannot be used here", false;
    v = ctx.content()->prefab(j.get<std::string>(), &err);
    return v != nullptr;
}

// May return null with err empty, when the asset's loader has already reported its errors to the
// context.
std::shared_ptr<const void> readAssetRef(const char* kind, JsonIn j, LoadContext& ctx, std::string& err) {
    if (!ctx.content()) return err = "assets cannot be used here", nullptr;
    return ctx.content()->asset(kind, j, ctx, err);
}

}  // namespace sr
