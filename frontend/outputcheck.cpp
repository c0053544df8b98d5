// Comparing the outputs with the inputs and with each other by identity.
#include "frontend/outputcheck.h"

#include <string>

#include "util/fileidentity.h"

namespace {

// A file that exists under a name, and what it is.
struct stNamed {
    bool bExists = false;
    stFileIdentity identity;
};

stNamed Look(const std::string& strPath) {
    stNamed named;
    named.bExists = IdentityOfPath(strPath, named.identity);
    return named;
}

bool Same(const stNamed& left, const stNamed& right) {
    return left.bExists && right.bExists && SameRegularFile(left.identity, right.identity);
}

bool Refuse(std::ostream& console, const char* szWhat, const std::string& strName) {
    console << "main() - " << szWhat << " [" << strName << "]";
    return false;
}

}  // namespace

bool OutputsAllowed(const TUI& ui, std::ostream& console) {
    const stNamed custom = ui.HasCustomMMLFileName() ? Look(ui.GetCustomMMLFileName()) : stNamed{};
    // Looked at only when there is something to compare it with: opening a
    // pipe to look at it takes one of its instances.
    if (!custom.bExists && !ui.GetMap()) return true;
    const stNamed msd = Look(ui.GetOutputFileName());
    if (Same(msd, custom)) {
        return Refuse(console, "MSD output file is the custom MML input file",
                      ui.GetOutputFileName());
    }
    if (!ui.GetMap()) return true;
    if (msd.bExists && !msd.identity.bRegular) {
        return Refuse(console, "MSD output file is not a regular file for the source map",
                      ui.GetOutputFileName());
    }
    const std::string strMap = ui.GetMapFileName();
    const stNamed map = Look(strMap);
    if (Same(map, Look(ui.GetInputFileName())))
        return Refuse(console, "Source map output file is the MML input file", strMap);
    if (Same(map, custom))
        return Refuse(console, "Source map output file is the custom MML input file", strMap);
    // Two names of one file yet to be made (a link to where the MSD file goes)
    // give one place.
    bool bSameOutput = Same(map, msd);
    if (!map.bExists && !msd.bExists) {
        const std::string strPlace = CreationPlaceOf(strMap);
        bSameOutput = !strPlace.empty() && strPlace == CreationPlaceOf(ui.GetOutputFileName());
    }
    if (bSameOutput)
        return Refuse(console, "Source map output file is the MSD output file", strMap);
    return true;
}
