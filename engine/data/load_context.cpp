/*
 * Keeps the place a loader has reached and the work that must wait until the object tree stands.
 * While a file is read, addReference() and defer() store each item with the file and path current
 * at that moment. Later resolve() looks up the targets, hands them to their assign callbacks and
 * then runs the checks, so an error names the place that was read, not the place where reading
 * ended.
 */
#include "engine/data/load_context.h"

#include "engine/core/world.h"

namespace sr {

std::string LoadError::format() const {
    std::string s = file;
    if (!path.empty()) s += ": " + path;
    return s + ": " + message;
}

std::string LoadContext::path() const {
    std::string s;
    for (auto& p : path_) s += "/" + p;
    return s;
}

void LoadContext::addReference(const std::string& refPath, Assign assign) {
    refs_.push_back({refPath, base_, file_, path(), std::move(assign)});
}

void LoadContext::defer(std::function<void(LoadContext&)> check) {
    deferred_.push_back({file_, path_, std::move(check)});
}

GameObject* LoadContext::lookup(const std::string& refPath, GameObject* base) const {
    if (refPath.empty()) return nullptr;
    if (refPath[0] == '/') {
        std::string_view rest(refPath);
        rest.remove_prefix(1);
        size_t slash = rest.find('/');
        std::string_view first = rest.substr(0, slash);
        if (!world_) return nullptr;
        // The newest root of that name wins: it is the one this load just built.
        auto roots = world_->roots();
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
            GameObject* r = *it;
            if (r->name() != first) continue;
            if (slash == std::string_view::npos) return r;
            // A root of the right name that lacks the rest of the path does not end the search: an
            // older root of the same name is tried next.
            if (Transform* t = r->transform().find(rest.substr(slash + 1))) return &t->gameObject();
        }
        return nullptr;
    }
    if (!base) return nullptr;
    Transform* t = base->transform().find(refPath);
    return t ? &t->gameObject() : nullptr;
}

void LoadContext::resolve() {
    // Taken out of the member first, so a reference added by an assign callback waits for the next
    // resolve() instead of growing the list under this loop.
    auto refs = std::move(refs_);
    refs_.clear();
    for (auto& r : refs) {
        GameObject* target = lookup(r.refPath, r.base);
        if (!target) {
            errorAt(r.file, r.jsonPath, "reference '" + r.refPath + "' leads to no object");
            continue;
        }
        std::string err;
        if (!r.assign(target, err)) errorAt(r.file, r.jsonPath, err);
    }
    auto deferred = std::move(deferred_);
    deferred_.clear();
    for (auto& d : deferred) {
        std::string savedFile = file_;
        auto savedPath = path_;
        file_ = d.file;
        path_ = d.path;
        d.check(*this);
        file_ = savedFile;
        path_ = savedPath;
    }
}

}  // namespace sr
