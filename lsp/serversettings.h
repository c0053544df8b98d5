// The "quillbeat" settings a client gives at initialize and with every
// change of its configuration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

/// The settings under "quillbeat".
struct stServerSettings {
    bool bFindTempo = false;
    bool bRemoveInstruments = false;
    bool bRemoveComments = false;
    std::string strCustomMML;
    std::string strCustomMMLFile;
    /// How many diagnostics a document gets at most; 0 for all.
    std::size_t nMaxDiagnostics = 1000;
    /// Whether quillbeat.convert may write where a symbolic link (or a path)
    /// leads out of the score's folder.
    bool bAllowWritesOutsideFolder = false;
    /// Beats to a bar, for the lengths and places in time it shows.
    std::int64_t nBeatsPerBar = 4;
};

/// The settings of a "quillbeat" settings object; the defaults for null (or
/// an empty array, as some clients send an empty table), and for each key
/// that is missing or null.
/// Throws nlohmann::json::exception for a value of the wrong type.
stServerSettings SettingsOfJson(const nlohmann::json& object);

/// Whether `first` and `second` are the same settings: the open scores are
/// checked again for any other. The beats to a bar count too, for the drift
/// notes published with each check count bars by them.
bool SameSettings(const stServerSettings& first, const stServerSettings& second);
