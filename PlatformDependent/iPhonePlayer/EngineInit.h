// The shell's start of the engine runtime: the build banner, the boot configuration from the
// bundle's "Data/boot.config" merged with the command line, the stored arguments, then the
// runtime itself.
#pragma once

void EngineInitRuntime(int argc, const char* const* argv);

// Reads "<bundleDirectory>/Data/boot.config" with the arguments after the program name into the
// global boot configuration; without the file, warns and uses the command line alone.
bool ReadBootConfig(const char* bundleDirectory, int argc, const char* const* argv);
