// Positions of the protocol and byte offsets: UTF-16 and UTF-8, the three line
// ends, invalid UTF-8, and positions past a line's end; file URIs.
#include "lsp/position.h"

#include <gtest/gtest.h>

#include "lsp/uri.h"

namespace {

TEST(Positions, BothWaysInBothEncodings) {
    // "a", "é" (2 bytes), "𝄞" (4 bytes, two UTF-16 units), a lone CR, CR LF,
    // an invalid byte.
    const std::string strText =
        "a\xC3\xA9\xF0\x9D\x84\x9E"
        "b\rc\r\nd\xFF"
        "e\n";
    const TextPositions utf16(strText, PositionEncoding::UTF16);
    const TextPositions utf8(strText, PositionEncoding::UTF8);
    struct PositionCase {
        std::size_t nOffset;
        stPosition utf16;
        stPosition utf8;
    };
    const std::vector<PositionCase> cases = {
        {0, {0, 0}, {0, 0}},  {1, {0, 1}, {0, 1}},  {3, {0, 2}, {0, 3}},  {7, {0, 4}, {0, 7}},
        {8, {0, 5}, {0, 8}},  {9, {1, 0}, {1, 0}},  {10, {1, 1}, {1, 1}}, {12, {2, 0}, {2, 0}},
        {14, {2, 2}, {2, 2}}, {16, {3, 0}, {3, 0}},
    };
    for (const PositionCase& c : cases) {
        const stPosition got16 = utf16.ToPosition(c.nOffset);
        const stPosition got8 = utf8.ToPosition(c.nOffset);
        EXPECT_EQ(got16.nLine, c.utf16.nLine) << c.nOffset;
        EXPECT_EQ(got16.nCharacter, c.utf16.nCharacter) << c.nOffset;
        EXPECT_EQ(got8.nLine, c.utf8.nLine) << c.nOffset;
        EXPECT_EQ(got8.nCharacter, c.utf8.nCharacter) << c.nOffset;
        EXPECT_EQ(utf16.ToOffset(c.utf16), c.nOffset);
        EXPECT_EQ(utf8.ToOffset(c.utf8), c.nOffset);
    }
    // Inside a line end: the end of its line.
    EXPECT_EQ(utf16.ToPosition(11).nCharacter, 1u);
    // Past a line's end, past the last line, inside a surrogate pair.
    EXPECT_EQ(utf16.ToOffset({0, 99}), 8u);
    EXPECT_EQ(utf8.ToOffset({2, 99}), 15u);
    EXPECT_EQ(utf16.ToOffset({99, 0}), strText.size());
    EXPECT_EQ(utf16.ToOffset({0, 3}), 3u);
}

TEST(Positions, OneOffsetWithoutATableIsTheTablesOffset) {
    // Every line end, a surrogate pair, an invalid byte, and positions past
    // each line's end and past the last line.
    const std::string strText = "ab\r\nc\rd\n\n\xF0\x9F\x8E\xB5x\xFFy\r\r\nend";
    for (const PositionEncoding encoding : {PositionEncoding::UTF16, PositionEncoding::UTF8}) {
        const TextPositions positions(strText, encoding);
        for (std::size_t nLine = 0; nLine < 9; ++nLine) {
            for (std::size_t nCharacter = 0; nCharacter < 8; ++nCharacter) {
                const stPosition position{nLine, nCharacter};
                EXPECT_EQ(TextPositions::OffsetIn(strText, encoding, position),
                          positions.ToOffset(position))
                    << nLine << ":" << nCharacter;
            }
        }
    }
}

TEST(Uris, FileUrisAndPaths) {
    EXPECT_EQ(PathOfFileUri("file:///home/a%20b/x.3mle"),
              std::optional<std::string>("/home/a b/x.3mle"));
    EXPECT_EQ(PathOfFileUri("file://localhost/x.3mle"), std::optional<std::string>("/x.3mle"));
    EXPECT_EQ(PathOfFileUri("file:///C:/m/x.3mle"), std::optional<std::string>("C:/m/x.3mle"));
    for (const char* szBad :
         {"http://x/y.3mle", "file://host/x", "file:///a%2", "file:///a%00b", "untitled:1"})
        EXPECT_FALSE(PathOfFileUri(szBad)) << szBad;
    EXPECT_EQ(FileUriOfPath("/home/a b/曲.3mle"), "file:///home/a%20b/%E6%9B%B2.3mle");
    EXPECT_EQ(FileUriOfPath("C:\\m\\x.3mle"), "file:///C:/m/x.3mle");
    EXPECT_EQ(PathOfFileUri(FileUriOfPath("/home/a b/曲.3mle")),
              std::optional<std::string>("/home/a b/曲.3mle"));
    EXPECT_EQ(ResolvedPath(FolderOf("/m/s/x.3mle"), "c/my.custom"), "/m/s/c/my.custom");
    EXPECT_EQ(ResolvedPath(FolderOf("/m/x.3mle"), "/abs.custom"), "/abs.custom");
    EXPECT_EQ(ResolvedPath(FolderOf("C:/m/x.3mle"), "D:/y.custom"), "D:/y.custom");
}

}  // namespace
