// Reading the "quillbeat" settings object.
#include "lsp/serversettings.h"

using nlohmann::json;

// Turns the client's settings object into a stServerSettings and compares two of them.
// SettingsOfJson starts from the defaults and overwrites a field only for a key that is present
// and not null; unknown keys are passed over. A wrong type or range throws before anything is
// returned, so the caller's settings stay as they were.
stServerSettings SettingsOfJson(const json& object) {
    stServerSettings newSettings;
    // Some clients send an empty table as an empty array.
    const bool bEmpty = object.is_null() || (object.is_array() && object.empty());
    if (bEmpty) return newSettings;
    if (!object.is_object())
        throw json::type_error::create(302, "settings must be an object", nullptr);
    auto take = [&object](const char* szKey, auto& value) {
        const auto itValue = object.find(szKey);
        if (itValue != object.end() && !itValue->is_null()) itValue->get_to(value);
    };
    take("findTempo", newSettings.bFindTempo);
    take("removeInstruments", newSettings.bRemoveInstruments);
    take("removeComments", newSettings.bRemoveComments);
    take("customMML", newSettings.strCustomMML);
    take("customMMLFile", newSettings.strCustomMMLFile);
    take("allowWritesOutsideFolder", newSettings.bAllowWritesOutsideFolder);
    const auto itMost = object.find("maxDiagnostics");
    if (itMost != object.end() && !itMost->is_null()) {
        // -1 and 2.5 are refused here; get would convert them to a std::size_t without complaint.
        if (!itMost->is_number_unsigned())
            throw json::type_error::create(302, "maxDiagnostics must be 0 or more", nullptr);
        newSettings.nMaxDiagnostics = itMost->get<std::size_t>();
    }
    const auto itBeats = object.find("beatsPerBar");
    if (itBeats != object.end() && !itBeats->is_null()) {
        constexpr std::uint64_t kMostBeats = 1000;
        // The kind of number is tested first, so the reads as unsigned are exact: 1 and 1000 pass,
        // while 0, 1001 and -4 throw.
        if (!itBeats->is_number_unsigned() || itBeats->get<std::uint64_t>() == 0 ||
            itBeats->get<std::uint64_t>() > kMostBeats)
            throw json::type_error::create(302, "beatsPerBar must be 1 to 1000", nullptr);
        newSettings.nBeatsPerBar = itBeats->get<std::int64_t>();
    }
    return newSettings;
}

// Compares field by field, so a setting added to the struct needs a line here, or
// Session::SetSettings would take a change of it for the same settings and check nothing again.
bool SameSettings(const stServerSettings& first, const stServerSettings& second) {
    return first.bFindTempo == second.bFindTempo &&
           first.bRemoveInstruments == second.bRemoveInstruments &&
           first.bRemoveComments == second.bRemoveComments &&
           first.strCustomMML == second.strCustomMML &&
           first.strCustomMMLFile == second.strCustomMMLFile &&
           first.nMaxDiagnostics == second.nMaxDiagnostics &&
           first.bAllowWritesOutsideFolder == second.bAllowWritesOutsideFolder &&
           first.nBeatsPerBar == second.nBeatsPerBar;
}
