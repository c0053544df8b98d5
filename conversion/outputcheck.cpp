// Comparing the outputs with the inputs and with each other by identity.
#include "conversion/outputcheck.h"

#include <string>

#include "util/fileidentity.h"
#include "util/platform/pathnames.h"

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

bool OutputsAllowed(const ConversionRequest& request, std::ostream& console) {
    const std::string& strCustom = request.options.strCustomMMLFileName;
    const stNamed custom = !strCustom.empty() ? Look(strCustom) : stNamed{};
    // Looked at only when there is something to compare it with: opening a
    // pipe to look at it takes one of its instances.
    if (!custom.bExists && !request.bMap) return true;
    const stNamed msd = Look(request.MsdFileName());
    if (Same(msd, custom)) {
        return Refuse(console, "MSD output file is the custom MML input file",
                      request.MsdFileName());
    }
    if (!request.bMap) return true;
    if (msd.bExists && (!msd.identity.bRegular || NamesAnOpenFile(request.MsdFileName()))) {
        return Refuse(console, "MSD output file is not a regular file for the source map",
                      request.MsdFileName());
    }
    const std::string strMap = request.MapFileName();
    const stNamed map = Look(strMap);
    if (Same(map, Look(request.strInputFileName)))
        return Refuse(console, "Source map output file is the MML input file", strMap);
    if (Same(map, custom))
        return Refuse(console, "Source map output file is the custom MML input file", strMap);
    // Two names of one file yet to be made (a link to where the MSD file goes)
    // give one place.
    bool bSameOutput = Same(map, msd);
    if (!map.bExists && !msd.bExists) {
        const std::string strPlace = CreationPlaceOf(strMap);
        bSameOutput = !strPlace.empty() && strPlace == CreationPlaceOf(request.MsdFileName());
    }
    if (bSameOutput)
        return Refuse(console, "Source map output file is the MSD output file", strMap);
    return true;
}
