// The MSD file as a whole: comment blocks, channel definition lines, custom
// MML definitions and content lines, CR LF line breaks and the final byte 26.
#include <gtest/gtest.h>

#include <algorithm>

#include "conversion/memorystore.h"
#include "custommml/custommmlfile.h"
#include "frontend/driver.h"
#include "tests/failingsource.h"
#include "tests/msd_lines.h"
#include "tests/threeml_access.h"

namespace {

using A = ThreeMLTestAccess;

// What one run of the program leaves behind: its exit status, the bytes of the MSD file and the
// console text.
struct Conversion {
    int nStatus;
    std::string strMsd;
    std::string strConsole;
};

// Runs the whole program, command line included, on files held in memory. Without strCustomFile
// the store holds no custom MML file, so an -acf argument then names a file that cannot be opened.
Conversion Convert(ArgV args, const std::string& strScore,
                   std::optional<std::string> strCustomFile = std::nullopt) {
    // The store keeps writing through a pointer to run.strMsd, so run is declared before it and
    // outlives it.
    Conversion run{0, "", ""};
    MemoryStore files(strScore, &run.strMsd);
    if (strCustomFile) files.HoldCustomMML(*strCustomFile);
    ConversionRequest where;
    where.pFiles = &files;
    std::ostringstream console;
    run.nStatus = RunProgram(args, console, nullptr, where);
    run.strConsole = console.str();
    return run;
}

// Two reserved sections and three channel sections, the last without any MML, to show that an
// empty channel is still written, as "CH3=@0".
const char kWorkedScore[] =
    "[Settings]\nName = demo\n[3MLE EXTENSION]\n[Lead]\nT150 O4 L8\nCDEF GAB\n[Bass]\n"
    "O3 C2 G2\n[Empty]\n";

TEST(MsdWriter, WorkedExampleWithAndWithoutRemarks) {
    // V12 from -ac goes to every channel but FMR, so C1 stands on 17 lines. L16 comes from the
    // file's PSG1 line and adds C2 there alone. A channel without a section ends in the comma
    // after its variables.
    std::vector<std::string> definitions = {
        "FM1=C1,CH1", "FM2=C1,CH2", "FM3=C1,CH3", "FM4=C1,",  "FM5=C1,",     "FM6=C1,",
        "FMR=",       "FM7=C1,",    "FM8=C1,",    "FM9=C1,",  "PSG1=C1,C2,", "PSG2=C1,",
        "PSG3=C1,",   "SCC1=C1,",   "SCC2=C1,",   "SCC3=C1,", "SCC4=C1,",    "SCC5=C1,",
    };
    std::vector<std::string> withRemarks = kCommentHeader;
    withRemarks.insert(withRemarks.end(), definitions.begin(), definitions.end());
    for (const char* szLine :
         {"", ";", "; User custom MML definitions", ";", "", "C1=V12", "C2=L16", "", ";",
          "; Channels MML content", ";", "", "CH1=T150O4L8CDEFGAB", "CH2=O3C2G2", "CH3=@0", ""}) {
        withRemarks.push_back(szLine);
    }
    // The 18 definitions and 16 further lines leave 8 for the shared header. A line lost from the
    // lists shows here, before the long comparison of whole files.
    ASSERT_EQ(withRemarks.size(), 42u);
    const Conversion run =
        Convert({"-ac", "V12", "-acf", "custom.txt", "song.3mle"}, kWorkedScore, "PSG1=L16\n");
    EXPECT_EQ(run.nStatus, EXIT_STATUS_OK);
    EXPECT_EQ(run.strMsd, MsdText(withRemarks));

    // With -rc the comment blocks go together with the blank lines around them; the one blank line
    // before the final byte 26 stays.
    std::vector<std::string> withoutRemarks = definitions;
    for (const char* szLine :
         {"C1=V12", "C2=L16", "CH1=T150O4L8CDEFGAB", "CH2=O3C2G2", "CH3=@0", ""}) {
        withoutRemarks.push_back(szLine);
    }
    const Conversion bare = Convert({"-rc", "-ac", "V12", "-acf", "custom.txt", "song.3mle"},
                                    kWorkedScore, "PSG1=L16\n");
    EXPECT_EQ(bare.strMsd, MsdText(withoutRemarks));
}

TEST(MsdWriter, NoChannelsAndNoCustomMML) {
    std::vector<std::string> lines = kCommentHeader;
    // Without custom MML its heading is left out altogether, whereas the heading for the channels'
    // content stays even with no content below it.
    for (const char* szLine :
         {"FM1=",  "FM2=",  "FM3=",  "FM4=",  "FM5=",  "FM6=",  "FMR=",
          "FM7=",  "FM8=",  "FM9=",  "PSG1=", "PSG2=", "PSG3=", "SCC1=",
          "SCC2=", "SCC3=", "SCC4=", "SCC5=", "",      ";",     "; Channels MML content",
          ";",     "",      ""}) {
        lines.push_back(szLine);
    }
    // Reserved sections feed no channel, so a score made of them gives the same file as an empty
    // score.
    EXPECT_EQ(Convert({"song.3mle"}, "[SETTINGS]\nA=1\n[SETTINGS]\n").strMsd, MsdText(lines));
    EXPECT_EQ(Convert({"song.3mle"}, "").strMsd, MsdText(lines));
}

TEST(MsdWriter, ChannelSectionsFeedOutputChannelsInOrder) {
    std::string strScore;
    // The note's digit is the section number modulo 10, from C1 over C0 for section 10 to C9 for
    // section 19, so neighbouring sections differ and a shifted line would show.
    for (int n = 1; n <= 19; ++n)
        strScore += "[S" + std::to_string(n) + "]\nC" + std::to_string(n % 10) + "\n";
    const Conversion run = Convert({"-rc", "-ac", "L8", "song.3mle"}, strScore);
    // FMR takes no section: CH6 goes to FM6 and CH7 to FM7, past the FMR line. This leaves 17
    // channels to feed, the last being SCC5 with CH17.
    std::vector<std::string> lines = {
        "FM1=C1,CH1",   "FM2=C1,CH2",   "FM3=C1,CH3",   "FM4=C1,CH4",   "FM5=C1,CH5",
        "FM6=C1,CH6",   "FMR=",         "FM7=C1,CH7",   "FM8=C1,CH8",   "FM9=C1,CH9",
        "PSG1=C1,CH10", "PSG2=C1,CH11", "PSG3=C1,CH12", "SCC1=C1,CH13", "SCC2=C1,CH14",
        "SCC3=C1,CH15", "SCC4=C1,CH16", "SCC5=C1,CH17", "C1=L8",
    };
    // Sections 18 and 19 feed no channel, but their content is still written.
    for (int n = 1; n <= 19; ++n)
        lines.push_back("CH" + std::to_string(n) + "=C" + std::to_string(n % 10));
    lines.push_back("");
    EXPECT_EQ(run.strMsd, MsdText(lines));
}

TEST(MsdWriter, LineBreaksInsideCustomMMLAreWrittenAsCrLf) {
    const Conversion run = Convert({"-rc", "-ac", "V1\nV2", "song.3mle"}, "[A]\n");
    // The line feed becomes CR LF inside the value and does not start a second variable: CH1
    // follows directly after V2.
    EXPECT_NE(run.strMsd.find("\r\nC1=V1\r\nV2\r\nCH1=@0\r\n\r\n\x1a"), std::string::npos);
}

TEST(MsdWriter, HighBytesAndControlBytesPassThrough) {
    const Conversion run =
        Convert({"-rc", "song.3mle"}, std::string("[A]\n\xe9\xff\x01 c\r x\n", 13));
    // The lone CR inside the line is kept, while the spaces go and the letters are upper-cased.
    // The literal is split after \x01 because the C would otherwise be read as another hex digit.
    EXPECT_NE(run.strMsd.find(std::string("CH1=\xe9\xff\x01"
                                          "C\rX\r\n",
                                          11)),
              std::string::npos);
}

TEST(CustomMMLStore, DistinctTextsBecomeVariablesInCreationOrder) {
    ThreeML conv("in", "out");
    conv.AddCustomMML("V12", -1);
    conv.AddCustomMML("V12", 10);
    conv.AddCustomMML("L16", 10);
    conv.AddCustomMML("L16", 13);
    conv.AddCustomMML("l16", 7);
    conv.AddCustomMML(" L16", 18);
    conv.AddCustomMML("", 1);
    struct Variable {
        std::string strKey, strValue;
        ChannelSet channels;
    };
    // Channel -1 stands for channels 1 to 17, so adding V12 to channel 10 afterwards changes
    // nothing. Texts are compared byte for byte: case and a leading space make separate variables,
    // and the empty text is one too. The store takes channel 18 as given, without a range check.
    const std::vector<Variable> expected = {
        {"C1", "V12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {"C2", "L16", {10, 13}},
        {"C3", "l16", {7}},
        {"C4", " L16", {18}},
        {"C5", "", {1}},
    };
    const CustomMMLMap& store = A::CustomMML(conv);
    ASSERT_EQ(store.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(store[n].first->type, DATA_TYPE_KEY_VALUE);
        EXPECT_EQ(store[n].first->strKey, expected[n].strKey);
        EXPECT_EQ(store[n].first->strValue, expected[n].strValue);
        EXPECT_EQ(*store[n].second, expected[n].channels) << expected[n].strKey;
    }
    // Removing everything also starts the numbering again, so the next text is C1 and not C6.
    conv.RemovelAllCustomMML();
    conv.AddCustomMML("X", 1);
    EXPECT_EQ(A::CustomMML(conv)[0].first->strKey, "C1");
}

TEST(CustomMMLStore, VariablesAreListedOnTheirChannelsOnly) {
    const Conversion run = Convert({"-rc", "-acf", "c.txt", "song.3mle"}, "[A]\n[B]\n",
                                   "FM7=V10\nPSG1=V10\nSCC5=\nFMR=V9\n");
    // V10 on two lines of the file is one variable, listed on FM7 and PSG1. "SCC5=" still makes a
    // variable, C2, with an empty text. The FMR line is ignored, so V9 appears nowhere.
    const std::vector<std::string> expected = {
        "FM1=CH1", "FM2=CH2",  "FM3=",     "FM4=",  "FM5=",   "FM6=",   "FMR=",  "FM7=C1,",
        "FM8=",    "FM9=",     "PSG1=C1,", "PSG2=", "PSG3=",  "SCC1=",  "SCC2=", "SCC3=",
        "SCC4=",   "SCC5=C2,", "C1=V10",   "C2=",   "CH1=@0", "CH2=@0", "",
    };
    EXPECT_EQ(run.strMsd, MsdText(expected));
}

TEST(CustomMMLFile, AcceptedLinesAndTheirValues) {
    // Key, then the value and channel that reach the store ("" = ignored).
    struct Case {
        std::string strLine;
        std::string strValue;
        int nChannel;
    };
    // Channel 0 marks an ignored line; "FM1=" does reach the store, with an empty text. Spaces
    // around the key are dropped but a tab is not, and spaces in the value stay: " psg2 = l16 "
    // gives " L16 ". FM1 to FM9 are channels 1 to 9, PSG1 to PSG3 10 to 12 and SCC1 to SCC5 13 to
    // 17.
    const Case cases[] = {
        {"fm1=t120", "T120", 1}, {" psg2 = l16 ", " L16 ", 11}, {"FM1=", "", 1},
        {"FM1=A=B", "A=B", 1},   {"scc5=v1", "V1", 17},         {"FM7=O4", "O4", 7},
        {"FMR=V10", "", 0},      {"FM10=V10", "", 0},           {"CH1=V10", "", 0},
        {"=V10", "", 0},         {"FM1\t=V10", "", 0},          {"no equals sign", "", 0},
    };
    for (const Case& c : cases) {
        // In the last ending, a valid line stands behind byte 26. The store must still hold one
        // entry, or none, which shows that reading stops at that byte.
        for (const char* szEnd : {"", "\n", "\r\n",
                                  "\r\n\x1a"
                                  "FM2=X\n"}) {
            const std::string strFile = c.strLine + szEnd;
            ThreeML conv("in", "out");
            CustomMMLFile reader(&conv);
            ASSERT_TRUE(reader.Open(std::make_unique<MemorySource>(strFile)));
            reader.Run();
            const CustomMMLMap& store = A::CustomMML(conv);
            if (c.nChannel == 0) {
                EXPECT_TRUE(store.empty()) << c.strLine;
                continue;
            }
            ASSERT_EQ(store.size(), 1u) << c.strLine;
            EXPECT_EQ(store[0].first->strValue, c.strValue) << c.strLine;
            EXPECT_EQ(*store[0].second, ChannelSet{c.nChannel}) << c.strLine;
        }
    }
}

TEST(CustomMMLFile, ReadErrorKeepsTheLinesBeforeIt) {
    ThreeML conv("in", "out");
    CustomMMLFile reader(&conv);
    ASSERT_TRUE(reader.Open(std::make_unique<FailingSource>("FM1=V9\nPSG1=L8\n")));
    // The failure is reported by the return value alone; both lines read before it have already
    // been stored and are not taken back.
    EXPECT_FALSE(reader.Run());
    const CustomMMLMap& store = A::CustomMML(conv);
    ASSERT_EQ(store.size(), 2u);
    EXPECT_EQ(store[1].first->strValue, "L8");

    CustomMMLFile whole(&conv);
    ASSERT_TRUE(whole.Open(std::make_unique<MemorySource>("FM1=V9\n")));
    EXPECT_TRUE(whole.Run());
}

TEST(CustomMMLFile, CommandLineTextComesFirstAndMissingFileIsReported) {
    // The file is named first on the command line, yet the -ac text becomes C1. The file's own V9
    // joins that variable, and L4 becomes C2, so PSG3 lists both.
    const Conversion both =
        Convert({"-rc", "-acf", "c.txt", "-ac", "V9", "song.3mle"}, "[A]\n", "FM1=V9\nPSG3=L4\n");
    EXPECT_NE(both.strMsd.find("\r\nC1=V9\r\nC2=L4\r\n"), std::string::npos);
    EXPECT_NE(both.strMsd.find("\r\nPSG3=C1,C2,\r\n"), std::string::npos);

    const Conversion missing = Convert({"-rc", "-acf", "gone.txt", "song.3mle"}, "[A]\nC\n");
    const Conversion without = Convert({"-rc", "song.3mle"}, "[A]\nC\n");
    // A custom file that cannot be opened fails the run's status but not the conversion: the MSD
    // file is the one written without -acf.
    EXPECT_EQ(missing.nStatus, EXIT_STATUS_FAILED);
    EXPECT_EQ(missing.strMsd, without.strMsd);
    // Guards the comparison above, which two empty outputs would also pass.
    EXPECT_NE(without.strMsd, "");
    EXPECT_NE(missing.strConsole.find("main() - Error to open custom MML input file [gone.txt]"),
              std::string::npos);
}

TEST(TempoFinder, FirstChannelSectionWithATSuppliesTheTempo) {
    const std::string strScore = "[SETTINGS]\nTEMPO=T200\n[A]\nCDE\n[B]\nt 1 2 0 l8\n[C]\nT90\n";
    // A has no T, so B supplies the tempo: "t 1 2 0 l8" without its spaces begins with T120. The
    // T90 in C comes too late and makes no variable. The tempo is custom MML for all 17 channels,
    // hence C1 on FM1 although it was found in B.
    const Conversion found = Convert({"-rc", "-ft", "song.3mle"}, strScore);
    EXPECT_EQ(found.strMsd.rfind("FM1=C1,CH1\r\n", 0), 0u);
    EXPECT_NE(found.strMsd.find("\r\nFMR=\r\n"), std::string::npos);
    EXPECT_NE(found.strMsd.find("\r\nC1=T120\r\n"), std::string::npos);
    EXPECT_EQ(found.strMsd.find("T200"), std::string::npos) << "the settings hold no tempo";
    EXPECT_EQ(found.strMsd.find("\r\nC2="), std::string::npos);

    const Conversion off = Convert({"-rc", "song.3mle"}, strScore);
    EXPECT_EQ(off.strMsd.find("\r\nC1="), std::string::npos);

    // A tempo that is already custom MML keeps its variable.
    const Conversion shared = Convert({"-rc", "-ft", "-ac", "T120", "song.3mle"}, strScore);
    EXPECT_NE(shared.strMsd.find("\r\nC1=T120\r\nCH1="), std::string::npos);
}

// Converts one score, either into a sink that can take its bytes back or, with bDirect, into one
// that cannot. Both ways must give equal files, so each setting that shapes the output is fixed
// here.
std::string ConvertWith(const std::string& strScore, bool bFindTempo, bool bDirect) {
    std::string strMsd;
    std::ostringstream console;
    ThreeML conv("song.3mle", "song.msd", console);
    conv.SetVerbose(false);
    conv.SetRemarks(true);
    conv.SetFindTempo(bFindTempo);
    conv.SetRemoveInstruments(false);
    // A sink that cannot take back what it was given, like a pipe: the
    // converter then writes nothing before the whole score is read.
    conv.UseStreams(std::make_unique<MemorySource>(strScore),
                    std::make_unique<MemorySink>(strMsd, !bDirect));
    EXPECT_TRUE(conv.Open());
    EXPECT_TRUE(conv.Run());
    EXPECT_TRUE(conv.Close());
    return strMsd;
}

TEST(MsdWriter, ChannelSectionsWrittenEarlyGiveTheSameFile) {
    // Once seventeen channel sections (and, with -ft, the tempo) are read, the
    // beginning of the file is known and sections are written as they come;
    // the file must be the one written after reading the whole score.
    struct Shape {
        int nSections;
        int nTempoSection;  // 0 for none
        bool bFindTempo;
    };
    // The shapes lie around the point where early writing can begin: 16 sections never reach it
    // and 17 just do. With a tempo wanted, it waits for section 18 or 30, or for the end of the
    // score when no tempo comes.
    for (const Shape& shape :
         {Shape{16, 1, true}, Shape{17, 0, false}, Shape{18, 18, true}, Shape{18, 0, true},
          Shape{40, 1, true}, Shape{40, 30, true}, Shape{40, 30, false}, Shape{40, 0, true}}) {
        // T99 here and T77 in the extension sections are decoys: a tempo taken from a reserved
        // section would change C1.
        std::string strScore = "[Settings]\nT99\n";
        for (int n = 1; n <= shape.nSections; ++n) {
            if (n % 7 == 0) strScore += "[3MLE EXTENSION]\nT77\n";
            strScore += "[S" + std::to_string(n) + "]\n";
            if (n == shape.nTempoSection) strScore += "t" + std::to_string(100 + n) + "\n";
            // The filters turn this line into C2D8.L8<EV15@3AB. Every fifth section goes without
            // it, so section 40 is written as "@0" and section 30 may hold nothing but its tempo.
            if (n % 5 != 0) strScore += "c4&c4 d8. l8. <<e v20 @3 ~12 a b\n";
        }
        const std::string strEarly = ConvertWith(strScore, shape.bFindTempo, false);
        EXPECT_EQ(strEarly, ConvertWith(strScore, shape.bFindTempo, true))
            << shape.nSections << " sections, tempo in " << shape.nTempoSection;
        // The number names the section the tempo came from, T130 for section 30. For a shape
        // without a tempo this is T100, which must not be found.
        const std::string strTempo =
            "\r\nC1=T" + std::to_string(100 + shape.nTempoSection) + "\r\n";
        EXPECT_EQ(strEarly.find(strTempo) != std::string::npos,
                  shape.bFindTempo && shape.nTempoSection != 0)
            << shape.nSections << " sections, tempo in " << shape.nTempoSection;
        // The last section's line, and the end of the file.
        std::string strLast = shape.nSections % 5 == 0 ? "" : "C2D8.L8<EV15@3AB";
        if (shape.nTempoSection == shape.nSections) {
            strLast = "T" + std::to_string(100 + shape.nSections) + strLast;
        }
        if (strLast.empty()) strLast = "@0";
        EXPECT_NE(strEarly.find("\r\nCH" + std::to_string(shape.nSections) + "=" + strLast +
                                "\r\n\r\n\x1a"),
                  std::string::npos);
    }
}

}  // namespace
