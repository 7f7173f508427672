# The fuzz targets: one source fuzz/<name>.cpp each, what it links (RUBBLE_FUZZ_DEPS_<name>) or which
# sources it compiles in (RUBBLE_FUZZ_SOURCES_<name>), and its seed corpus fuzz/corpus/<corpus>/
# (RUBBLE_FUZZ_CORPUS_<name>, the target's name when unset).
set(RUBBLE_FUZZ_TARGETS ContentFuzz JsonRecordFuzz ConsoleFuzz PrefStoreFuzz SavedMapFuzz BuildCodeFuzz
    RemoteDocumentFuzz CustomFiguresFuzz ReplayFileFuzz)
set(RUBBLE_FUZZ_DEPS_ContentFuzz rubble_content)
set(RUBBLE_FUZZ_DEPS_JsonRecordFuzz rubble_prefs)
set(RUBBLE_FUZZ_DEPS_ConsoleFuzz rubble_automation)
set(RUBBLE_FUZZ_DEPS_PrefStoreFuzz rubble_prefs SQLite::SQLite3)
# The stored-build and build-code readers are plain text functions: their sources go straight in.
set(RUBBLE_FUZZ_SOURCES_SavedMapFuzz src/maps/SavedMap.cpp src/maps/BuildCode.cpp)
set(RUBBLE_FUZZ_SOURCES_BuildCodeFuzz src/maps/SavedMap.cpp src/maps/BuildCode.cpp)
# The remote-settings document reader and the outreach field rules.
set(RUBBLE_FUZZ_SOURCES_RemoteDocumentFuzz src/platform/online/RemoteDocument.cpp
    src/platform/app/MemoryRemoteSettings.cpp src/outreach/OutreachRules.cpp)
set(RUBBLE_FUZZ_DEPS_RemoteDocumentFuzz nlohmann_json::nlohmann_json)
set(RUBBLE_FUZZ_CORPUS_RemoteDocumentFuzz RemoteDocument)
set(RUBBLE_FUZZ_CORPUS_SavedMapFuzz SavedMap)
set(RUBBLE_FUZZ_CORPUS_BuildCodeFuzz BuildCode)
# The custom charge's typed values (the string table comes along for the lock text).
set(RUBBLE_FUZZ_SOURCES_CustomFiguresFuzz src/arsenal/CustomFigures.cpp src/platform/ui/TextCatalog.cpp)
set(RUBBLE_FUZZ_DEPS_CustomFiguresFuzz nlohmann_json::nlohmann_json)
# Demolition recordings (the checksum is the physics state hasher's).
set(RUBBLE_FUZZ_SOURCES_ReplayFileFuzz src/main/ReplayFile.cpp)
set(RUBBLE_FUZZ_DEPS_ReplayFileFuzz rubble_physics)
# Targets whose corpus another test folder replays already (tests/maps, tests/platform/online).
set(RUBBLE_FUZZ_REPLAYED_ELSEWHERE SavedMapFuzz BuildCodeFuzz RemoteDocumentFuzz)
