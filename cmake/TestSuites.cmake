# Which subsystem suite each test file belongs to: first matching rule wins.
# Paths are relative to the source root.

# The start-up method table shares its name prefix with the runtime start-up tests below.
davor_test_rule(objectmodel "^Runtime/Misc/Tests/RuntimeInitializeOnLoad")

# Subsystem 3 units that live in shared folders keep their tests in their own subfolders.
davor_test_rule(serialize "^Runtime/Misc/Tests/(Loading|Player)/")
davor_test_rule(serialize "^Tools/ContentTool/")

# Subsystem 4: file systems, archives and asset bundles.
davor_test_rule(filesystem "^Runtime/Misc/Tests/Caching/")
davor_test_rule(filesystem "^Modules/(AssetBundle|DavorWebRequestAssetBundle)/")
davor_test_rule(filesystem "^Runtime/VirtualFileSystem/ArchiveFileSystem/")
davor_test_rule(filesystem "^Tools/")
# The foundation's own file-system tests stay with the foundation.
davor_test_rule(filesystem "^Runtime/VirtualFileSystem/Tests/(HandlerInterface|LocalFileSystem|MemoryFileSystem|HandlerChain|SafeMove|AsyncRead)")
davor_test_rule(filesystem "^Runtime/Modules/")
davor_test_rule(filesystem "^Runtime/File/Tests/(AsyncReadManager|StreamedResource)")

# Subsystem 1: engine runtime foundation.
davor_test_rule(foundation "^Runtime/Misc/Tests/(BootConfig|CommandLine|Version|RuntimeInitialize|StaticInitRegistry|RuntimeStatic|ApplicationInfo)")
davor_test_rule(foundation "^Runtime/(Allocator|Core|Utilities|Logging|Threads|Jobs|Math|File|VirtualFileSystem|Vuzav|Filters/Mesh)/")
davor_test_rule(foundation "^Runtime/Serialize/(TransferFunctions|Tests/(CommonStrings|ValueType|Transfer))")
davor_test_rule(foundation "^PlatformDependent/iPhonePlayer/Tests/(EngineInit|PlatformInfo)")
davor_test_rule(objectmodel "^PlatformDependent/iPhonePlayer/Tests/PlayerPrefs")

# Subsystem 5: application shell and platform layer.
# The script runtime (before the other platform layers).
davor_test_rule(scripting "^Platform/ScriptRuntime/")
davor_test_rule(scripting "^Runtime/Scripting/")
davor_test_rule(scripting "^Runtime/(Mono|Export|ScriptingGenerated)/")
davor_test_rule(shell "^Classes/")
# The image object the Game Center glue fills; the texture system will take these tests over.
davor_test_rule(shell "^Runtime/Graphics/Tests/Texture2D")
davor_test_rule(shell "^Platform/")
davor_test_rule(shell "^PlatformDependent/iPhonePlayer/Tests/(DeviceFacts|ScreenManagerIPhone|SystemInfo|Paths|WebTransport|AppFacts|UncaughtException|SystemFonts)")
davor_test_rule(shell "^PlatformDependent/iPhonePlayer/Tests/(TouchInput|KeyboardInput|Sensors|Joystick|OnScreenKeyboard|TouchScreenKeyboard)")

# Subsystem 3: serialization, loading and scenes.
davor_test_rule(serialize "^Runtime/Serialize/Tests/(Cache|BinaryTransfer|InstanceIDRemap|TypeTree|StoredTypeConverter|ConvertingRead|ObjectTransfer)")
davor_test_rule(serialize "^Runtime/Serialize/Tests/(SerializedFile|PersistentManager|Remapper|ClassIDRename)")

davor_test_rule(serialize "^Runtime/PreloadManager/")
davor_test_rule(serialize "^Runtime/Serialize/Tests/(AwakeFromLoadQueue|BlobWrite)")
davor_test_rule(serialize "^Runtime/Serialize/Tests/(PreloadData|SerializationUtility|ObjectLoading)")
davor_test_rule(serialize "^Runtime/Serialize/Managed/")
davor_test_rule(serialize "^Runtime/SceneManager/")
davor_test_rule(serialize "^Modules/JSONSerialize/")
davor_test_rule(shell "^Modules/Input/")

# Subsystem 2: core object model, managers, transforms and the player loop.
davor_test_rule(objectmodel "^Runtime/(BaseClasses|GameCode|Transform|Input|Misc)/")
# Shell tests not claimed above.
davor_test_rule(shell "^PlatformDependent/iPhonePlayer/Tests/")
