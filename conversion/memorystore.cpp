// Reading and writing the files of a conversion in memory.
#include "conversion/memorystore.h"

// The score and the custom MML file are only read here, so they are never kept.
bool MemoryStore::Keeps(FileRole role) const {
    if (role == FileRole::MSD) return pMsd != nullptr;
    if (role == FileRole::MAP) return pMap != nullptr;
    return false;
}

std::unique_ptr<ByteSource> MemoryStore::Read(FileRole role, const std::string& /*strName*/) {
    if (role == FileRole::SCORE) return std::make_unique<MemorySource>(svScore);
    // Tests whether a text was given, not whether it has bytes: an empty one still opens.
    if (role == FileRole::CUSTOM_MML && svCustomMML.has_value())
        return std::make_unique<MemorySource>(*svCustomMML);
    return nullptr;
}

std::unique_ptr<ByteSink> MemoryStore::Write(FileRole role, const std::string& /*strName*/,
                                             const stFileIdentity* /*pScore*/) {
    // Without a string to write to, the role falls through to null, in step with what `Keeps`
    // answers.
    if (role == FileRole::MSD && pMsd != nullptr)
        return std::make_unique<MemorySink>(*pMsd, !bDirectMsd);
    if (role == FileRole::MAP && pMap != nullptr) return std::make_unique<MemorySink>(*pMap);
    return nullptr;
}
