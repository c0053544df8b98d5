// The SHA-256 of the map's digest field, on the standard test vectors, fed
// whole and in pieces that cross the 64-byte blocks at every offset.
#include "util/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct stVector {
    std::string strMessage;
    const char* szDigest;
};

std::string DigestOf(const std::string& strMessage, std::size_t nPiece, bool bInstructions) {
    Sha256 hash(bInstructions);
    for (std::size_t nPos = 0; nPos < strMessage.size(); nPos += nPiece)
        hash.Update(strMessage.data() + nPos, std::min(nPiece, strMessage.size() - nPos));
    return hash.FinishHex();
}

TEST(Sha256, StandardVectorsWholeAndInPieces) {
    const stVector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56 and 64 bytes: the length just fits, needs a block of its own,
        // or follows a whole block.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    // With the processor's SHA instructions where it has them, and without.
    for (const bool bInstructions : {true, false}) {
        for (const stVector& vector : vectors) {
            const std::string strName = std::to_string(vector.strMessage.size()) + " bytes" +
                                        (bInstructions ? "" : ", no SHA instructions");
            EXPECT_EQ(DigestOf(vector.strMessage, vector.strMessage.size() + 1, bInstructions),
                      vector.szDigest)
                << strName;
            for (const std::size_t nPiece : {1, 7, 63, 65, 200})
                EXPECT_EQ(DigestOf(vector.strMessage, nPiece, bInstructions), vector.szDigest)
                    << strName << " in pieces of " << nPiece;
        }
    }
}

}  // namespace
