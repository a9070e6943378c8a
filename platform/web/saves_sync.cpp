// SQLite's default file system, wrapped: every sync of a file and every delete (the end of a
// rollback journal, which is what commits a transaction) asks the page to copy the saves folder to
// IndexedDB. The copy itself runs once the current JS task ends, so one transaction's several
// syncs make one copy; the page serialises copies (pre.js).

#include <emscripten.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "platform/web/web_page.h"

namespace sr::platform::web {
namespace {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

struct SyncFile {
    sqlite3_file base;
    sqlite3_file* real;  // the wrapped file, right after this struct in the same block
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<SyncFile*>(f)->real; }

void scheduleCopy() {
    EM_ASM({
        if (Module['srScheduleSavesSync']) Module['srScheduleSavesSync']();
    });
}

int xClose(sqlite3_file* f) {
    sqlite3_file* r = real(f);
    int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) { return real(f)->pMethods->xRead(real(f), buf, n, off); }
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) { return real(f)->pMethods->xWrite(real(f), buf, n, off); }
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) {
    int rc = real(f)->pMethods->xSync(real(f), flags);
    if (rc == SQLITE_OK) scheduleCopy();
    return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int xUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

// Version 1: no shared memory and no memory mapping, which the page's file system lacks.
const sqlite3_io_methods g_io = {1,     xClose,     xRead,       xWrite,
                                 xTruncate, xSync, xFileSize, xLock,
                                 xUnlock, xCheckReservedLock, xFileControl, xSectorSize,
                                 xDeviceCharacteristics, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* sf = reinterpret_cast<SyncFile*>(f);
    sf->real = reinterpret_cast<sqlite3_file*>(sf + 1);
    std::memset(sf->real, 0, size_t(g_real->szOsFile));
    int rc = g_real->xOpen(g_real, name, sf->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set: set it exactly when the real file opened.
    sf->base.pMethods = sf->real->pMethods ? &g_io : nullptr;
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    int rc = g_real->xDelete(g_real, name, syncDir);
    if (rc == SQLITE_OK) scheduleCopy();
    return rc;
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_real->xFullPathname(g_real, name, n, out); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int xSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int xCurrentTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
int xGetLastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0; }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_real->xCurrentTimeInt64(g_real, t); }

}  // namespace

bool installSavesSync(std::string& error) {
    if (g_real) return true;
    if (sqlite3_initialize() != SQLITE_OK) {
        error = "saves: SQLite did not start";
        return false;
    }
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    if (!base) {
        error = "saves: SQLite has no file system";
        return false;
    }
    g_real = base;
    std::memset(&g_vfs, 0, sizeof g_vfs);
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(SyncFile)) + base->szOsFile;
    g_vfs.mxPathname = base->mxPathname;
    g_vfs.zName = "stackrunner-idb";
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    g_vfs.xAccess = xAccess;
    g_vfs.xFullPathname = xFullPathname;
    g_vfs.xRandomness = xRandomness;
    g_vfs.xSleep = xSleep;
    g_vfs.xCurrentTime = xCurrentTime;
    g_vfs.xGetLastError = xGetLastError;
    g_vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    int rc = sqlite3_vfs_register(&g_vfs, 1);
    if (rc != SQLITE_OK) {
        g_real = nullptr;
        error = std::string("saves: could not install the IndexedDB copy: ") + sqlite3_errstr(rc);
        return false;
    }
    return true;
}

}  // namespace sr::platform::web
