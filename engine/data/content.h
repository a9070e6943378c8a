#pragma once
// The authored content folder: the scene list, layer names, templates, scenes and named assets.
//
//   content/scenes.json        {"scenes": ["scenes/boot.json", ...]}
//   content/layers.json        {"layers": ["Default", ...up to 32], ...physics settings}
//   content/templates/*.json   one object tree each, made afresh by every instantiation
//   content/scenes/*.json      {"objects": [ ...object entries... ]}
//   content/<kind folder>/*.json  assets (materials, clips, sounds...) registered by kind
//
// See docs/content-format.md for the object entry format.

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/world.h"
#include "engine/data/load_context.h"

namespace sr {

class Content {
public:
    Content(std::filesystem::path root, const TypeRegistry& registry);

    const std::filesystem::path& root() const { return root_; }
    const TypeRegistry& registry() const { return registry_; }

    // Reads scenes.json and layers.json. Errors name the file and the JSON path.
    bool loadIndex(std::vector<LoadError>& errors);
    const std::vector<std::string>& scenes() const { return scenes_; }
    // The scene the game starts in ("start" in scenes.json, default 0).
    int startScene() const { return startScene_; }
    const std::array<std::string, 32>& layers() const { return layers_; }
    // The whole layers.json, for settings other modules keep there (collision pairs).
    const nlohmann::json& layerFile() const { return *layerFile_; }
    int layerIndex(const std::string& name) const;

    // Templates, by name relative to templates/ without ".json".
    PrefabRef prefab(const std::string& name, std::string* error = nullptr);
    std::vector<std::string> templateNames() const;

    // Assets. A field may name an asset ("red") or define one inline (a JSON object).
    using AssetLoader = std::function<std::shared_ptr<const void>(const nlohmann::json& definition,
                                                                  const std::string& name, LoadContext& ctx)>;
    void registerAssetKind(const std::string& kind, const std::string& folder, AssetLoader loader);
    std::shared_ptr<const void> asset(const std::string& kind, const nlohmann::json& ref, LoadContext& ctx,
                                      std::string& error);
    std::vector<std::string> assetNames(const std::string& kind) const;

    // Builds a scene file (relative to the content root, or absolute) into the world, under a
    // creation batch of the caller. Returns false, with the errors, when anything was wrong; the
    // objects that were built stay (the caller decides).
    bool buildScene(World& world, const std::string& scenePath, std::vector<LoadError>& errors);

    // Builds one object entry. Used by scenes, templates and tools.
    GameObject* buildObject(World& world, const nlohmann::json& entry, Transform* parent, LoadContext& ctx,
                            bool topLevel);

    // Builds a template's tree from its own file: its errors name that file; a template that
    // (through others) includes itself is an error, not an endless tree.
    GameObject* buildTemplate(World& world, const std::string& name, const nlohmann::json& data,
                              const std::filesystem::path& file, Transform* parent, bool dryRun, LoadContext& outer);

    // A check for content files that are neither scenes, templates nor assets ("sdk.json", or
    // "sounds/*.wav": a folder's files with that extension). Returns what is wrong, or "".
    using FileCheck = std::function<std::string(const std::filesystem::path& file)>;
    void registerFileCheck(const std::string& pattern, FileCheck check);

    // Checks every file of the content folder without running anything: the scene list and its
    // scenes, every template, every asset, scenes nothing lists, and the other files through
    // their registered checks; a file nothing reads is an error.
    std::vector<LoadError> validateAll();
    std::vector<LoadError> validateScene(const std::string& scenePath);
    std::vector<LoadError> validateTemplate(const std::string& name);

    // Reads and parses a JSON file (a regular file of bounded size); a syntax error names the
    // line and column, never the file's contents.
    static bool readJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& error);
    // The file a content path names, confined to the content folder (see content_files.h).
    bool contentFile(const std::string& relative, std::filesystem::path& out, std::string& error) const;
    std::string displayPath(const std::filesystem::path& p) const;

private:
    struct TemplateEntry {
        std::filesystem::path file;
        std::shared_ptr<nlohmann::json> data;  // shared: the JSON type stays incomplete here
        bool loaded = false;
        bool ok = false;
        std::string error;
        PrefabRef prefab;
    };
    struct AssetKind {
        std::string folder;
        AssetLoader loader;
        std::map<std::string, std::shared_ptr<const void>> cache;
    };

    TemplateEntry* templateEntry(const std::string& name, std::string* error);
    void applyEntry(World& world, GameObject* obj, const nlohmann::json& entry, LoadContext& ctx, bool isInstance);
    void applyComponents(GameObject* obj, const nlohmann::json& list, LoadContext& ctx, bool merge);
    void applyFields(Component& c, const TypeInfo& type, const nlohmann::json& entry, LoadContext& ctx);
    std::filesystem::path resolvePath(const std::string& p) const;

    std::filesystem::path root_;
    const TypeRegistry& registry_;
    std::vector<std::string> scenes_;
    int startScene_ = 0;
    std::array<std::string, 32> layers_;
    std::shared_ptr<const nlohmann::json> layerFile_;
    std::map<std::string, TemplateEntry> templates_;
    std::map<std::string, AssetKind> assetKinds_;
    std::vector<std::pair<std::string, FileCheck>> fileChecks_;
    std::vector<std::string> templateStack_;  // templates being built, outermost first
    int objectDepth_ = 0;
};

}  // namespace sr
