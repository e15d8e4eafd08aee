// The application's folders: the bundle (the executable's folder, holding the player data), the
// documents, library and cache folders under the user's XDG folders, and the per-file flag that
// keeps a file out of backups.
#pragma once

#include <cstddef>

// Each is computed once; null when the environment names no home folder.
const char* ShellBundlePath();
const char* ShellDocumentsPath();
const char* ShellLibraryPath();
const char* ShellCachesPath();
// The folder computation behind them: "<$variable or $HOME/fallback>/davor<suffix>"; false when
// neither is an absolute path or the result does not fit.
bool ShellUserFolder(char* out, size_t size, const char* variable, const char* fallback, const char* suffix);

// Marks the path as excluded from backups (an extended attribute of one byte 1) or clears that
// mark; false when the file system refuses.
bool ShellSetExcludedFromBackup(const char* path, bool exclude);

// The file flags of the local file system that concern backups: 1 and 8 both mean "excluded".
// Returns true when the flags do not touch backups.
bool ApplyBackupFlag(const char* path, unsigned mask, unsigned flags);

// Font family names to try, in order, for glyphs the chosen font lacks; null-terminated.
const char* const* GetSystemFontFallbacks();
// The same list for a given preferred language tag (null keeps the default order).
const char* const* ShellFontFallbackListFor(const char* language);
