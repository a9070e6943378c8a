/*
 * Forwards each preference call to one current store, held in a plain pointer that owns nothing.
 * The store is looked up anew at every call, so installing another one takes effect from the next
 * read or write.
 */
#include "game/levels/player_prefs.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"
#include "engine/prefs/prefs_values.h"

namespace sr {
namespace {
PrefsStore* g_current = nullptr;
}  // namespace

void PlayerPrefs::install(PrefsStore* store) { g_current = store; }

PrefsStore& PlayerPrefs::current() {
    if (g_current) return *g_current;
    static std::unique_ptr<PrefsStore> standIn = [] {
        Log::warn("PlayerPrefs: no preferences store installed; keeping progress in memory only");
        return PrefsStore::inMemory();
    }();
    return *standIn;
}

// Each scope restores the pointer it found, null included, so nested scopes must end in reverse
// order of creation.
PlayerPrefs::Scope::Scope(PrefsStore& store) : previous_(g_current) { g_current = &store; }
PlayerPrefs::Scope::~Scope() { g_current = previous_; }

std::int32_t PlayerPrefs::getInt(std::string_view key, std::int32_t defaultValue) {
    return current().getInt(key, defaultValue);
}
std::int32_t PlayerPrefs::getInt(std::string_view key) { return current().getInt(key); }
void PlayerPrefs::setInt(std::string_view key, std::int32_t value) { current().setInt(key, value); }
std::string PlayerPrefs::getString(std::string_view key) { return current().getString(key); }
void PlayerPrefs::setString(std::string_view key, std::string_view value) { current().setString(key, value); }
bool PlayerPrefs::hasKey(std::string_view key) { return current().hasKey(key); }
void PlayerPrefs::deleteAll() { current().deleteAll(); }

// The sr:: prefix reaches the free function; without it the name would find this member, which
// takes no store.
bool PlayerPrefs::setBool(std::string_view key, bool value) { return sr::setBool(current(), key, value); }
bool PlayerPrefs::getBool(std::string_view key, bool defaultValue) {
    return sr::getBool(current(), key, defaultValue);
}
bool PlayerPrefs::setIntArray(std::string_view key, std::span<const std::int32_t> values) {
    return sr::setIntArray(current(), key, values);
}
std::vector<std::int32_t> PlayerPrefs::getIntArray(std::string_view key, std::int32_t defaultValue,
                                                   int defaultSize) {
    return sr::getIntArray(current(), key, defaultValue, defaultSize);
}

}  // namespace sr
