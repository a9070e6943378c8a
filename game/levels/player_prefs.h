#pragma once
// The game's process-wide preferences store: the statics through which game classes read and
// write saved progress directly, at the moment they need to. The program opens
// a PrefsStore on its data folder and installs it; game code never opens one itself.
//
// With no store installed (a test or tool that did not install one) a store in memory stands in,
// after a warning, so the game runs on without saving. Main thread only, like all game code.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sr {

class PrefsStore;

class PlayerPrefs {
public:
    // Installs store as the current one (nullptr removes it); the caller keeps it alive.
    static void install(PrefsStore* store);
    static PrefsStore& current();

    // Installs a store for a scope, then puts back the one before.
    class Scope {
    public:
        explicit Scope(PrefsStore& store);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PrefsStore* previous_;
    };

    static std::int32_t getInt(std::string_view key, std::int32_t defaultValue);
    static std::int32_t getInt(std::string_view key);
    // Plain writes report nothing; a failure is logged by the store.
    static void setInt(std::string_view key, std::int32_t value);
    static std::string getString(std::string_view key);
    static void setString(std::string_view key, std::string_view value);
    static bool hasKey(std::string_view key);
    static void deleteAll();

    // The boolean and integer-array utilities; the setters return false when the store failed.
    static bool setBool(std::string_view key, bool value);
    static bool getBool(std::string_view key, bool defaultValue);
    static bool setIntArray(std::string_view key, std::span<const std::int32_t> values);
    static std::vector<std::int32_t> getIntArray(std::string_view key, std::int32_t defaultValue,
                                                 int defaultSize);
};

}  // namespace sr
