#pragma once
// What a loader carries while it reads one scene or template file: where it is (file and JSON
// path, for error messages), the errors so far, and the references waiting for the object tree
// to exist.

#include <functional>
#include <string>
#include <vector>

#include "engine/data/json_view.h"

namespace sr {

class World;
class GameObject;
class Component;
class Content;

struct LoadError {
    std::string file;
    std::string path;  // JSON pointer, e.g. /objects/2/components/0/BoxSize
    std::string message;
    std::string format() const;
};

class LoadContext {
public:
    LoadContext(Content* content, World* world) : content_(content), world_(world) {}

    Content* content() const { return content_; }
    World* world() const { return world_; }

    // The file and JSON path being read; scoped with PathScope.
    const std::string& file() const { return file_; }
    void setFile(std::string f) { file_ = std::move(f); }
    std::string path() const;
    void push(const std::string& key) { path_.push_back(key); }
    void pop() { path_.pop_back(); }

    void error(const std::string& message) { errors_.push_back({file_, path(), message}); }
    void errorAt(const std::string& file, const std::string& path, const std::string& message) {
        errors_.push_back({file, path, message});
    }
    const std::vector<LoadError>& errors() const { return errors_; }
    bool ok() const { return errors_.empty(); }

    // The object a relative reference path starts from (the template instance or top-level scene
    // object being built).
    GameObject* referenceBase() const { return base_; }
    void setReferenceBase(GameObject* b) { base_ = b; }

    // A reference to resolve once the tree exists: `assign` gets the object the path names and
    // returns false with a message when that object will not do (e.g. lacks the component).
    using Assign = std::function<bool(GameObject* target, std::string& error)>;
    void addReference(const std::string& refPath, Assign assign);
    // A check to run after references are resolved (e.g. that an event names an operation of
    // the object it will run on).
    void defer(std::function<void(LoadContext&)> check);
    // Resolves every reference recorded so far and runs the deferred checks.
    void resolve();

    // Finds an object by reference path: "/Root/Child" from the world's roots, "." or "A/B"
    // relative to `base`, ".." for a parent.
    GameObject* lookup(const std::string& refPath, GameObject* base) const;

    // When true, components are read but their objects are never woken (validation).
    bool dryRun = false;

private:
    struct PendingRef {
        std::string refPath;
        GameObject* base;
        std::string file;
        std::string jsonPath;
        Assign assign;
    };
    struct Deferred {
        std::string file;
        std::vector<std::string> path;
        std::function<void(LoadContext&)> check;
    };

    Content* content_;
    World* world_;
    std::string file_;
    std::vector<std::string> path_;
    std::vector<LoadError> errors_;
    GameObject* base_ = nullptr;
    std::vector<PendingRef> refs_;
    std::vector<Deferred> deferred_;
};

// Pushes a JSON path segment for the lifetime of the scope.
class PathScope {
public:
    PathScope(LoadContext& ctx, const std::string& key) : ctx_(ctx) { ctx_.push(key); }
    PathScope(LoadContext& ctx, size_t index) : ctx_(ctx) { ctx_.push(std::to_string(index)); }
    ~PathScope() { ctx_.pop(); }

private:
    LoadContext& ctx_;
};

}  // namespace sr
