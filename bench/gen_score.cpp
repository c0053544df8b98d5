// Writes benchmark inputs to standard output: realistic scores of a given
// size and the adversarial shapes that must still convert in linear time.
//
//   quillbeat_gen realistic BYTES     many channel sections of varied MML, CR LF
//   quillbeat_gen longline BYTES      one section holding one line, no line feed
//   quillbeat_gen sections COUNT      COUNT channel sections
//   quillbeat_gen runs COUNT          one section of runs of & @ ~ V <, COUNT bytes each
//   quillbeat_gen dense BYTES         one section that the filters change every few bytes
//   quillbeat_gen custom COUNT        a custom MML file of COUNT distinct lines
//   quillbeat_gen customrepeat COUNT  a custom MML file of ten lines repeated
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

const char* const kKeys[] = {"FM1",  "FM2",  "FM3",  "FM4",  "FM5",  "FM6",  "FM7",  "FM8", "FM9",
                             "PSG1", "PSG2", "PSG3", "SCC1", "SCC2", "SCC3", "SCC4", "SCC5"};

class Writer {
  public:
    void Put(const std::string& str) {
        strBuffer += str;
        if (strBuffer.size() > (1 << 20)) Flush();
    }
    void Flush() {
        std::fwrite(strBuffer.data(), 1, strBuffer.size(), stdout);
        strBuffer.clear();
    }
    ~Writer() { Flush(); }

  private:
    std::string strBuffer;
};

// One line of MML: notes with lengths, ties, dots, octave runs, volumes
// (some above 15), length commands, rests and now and then an instrument.
std::string MmlLine(std::mt19937& rng) {
    static const char kNotes[] = "cdefgab";
    static const char* const kLengths[] = {"", "4", "8", "16", "2", "8", "32"};
    std::string strLine;
    const int nItems = 8 + static_cast<int>(rng() % 16);
    for (int n = 0; n < nItems; ++n) {
        const char chNote = kNotes[rng() % 7];
        const unsigned nKind = rng() % 100;
        if (nKind < 10) {
            const std::string strLen = std::to_string(1 << (rng() % 4));
            strLine += std::string(1, chNote) + strLen + "&" + chNote + strLen;
        } else if (nKind < 20) {
            strLine += std::string(1, chNote) + kLengths[1 + rng() % 3] + ".";
        } else if (nKind < 25) {
            strLine += std::string(1 + rng() % 3, '<') + chNote;
        } else if (nKind < 28) {
            strLine += ">" + std::string(1, chNote);
        } else if (nKind < 33) {
            strLine += "v" + std::to_string(5 + rng() % 20);
        } else if (nKind < 36) {
            strLine += "l" + std::to_string(1 << (2 + rng() % 3)) + (rng() % 2 ? "." : "");
        } else if (nKind < 38) {
            strLine += "r" + std::string(kLengths[rng() % 7]);
        } else if (nKind < 39) {
            strLine += "@" + std::to_string(rng() % 128);
        } else {
            strLine += std::string(1, chNote) + (rng() % 5 == 0 ? "+" : "") + kLengths[rng() % 7];
        }
        strLine += (rng() % 3 == 0) ? "" : " ";
    }
    return strLine;
}

void Realistic(long long nBytes) {
    std::mt19937 rng(20261230);
    Writer out;
    long long nSize = 0;
    auto put = [&](const std::string& str) {
        out.Put(str);
        nSize += static_cast<long long>(str.size());
    };
    put("// Benchmark score\r\n[Settings]\r\nTitle = benchmark\r\n\r\n[3MLE EXTENSION]\r\n");
    // `put` adds what it writes to nSize.
    int nSection = 0;
    while (nSize < nBytes) {
        put("[Track " + std::to_string(++nSection) + "]\r\n");
        put("t" + std::to_string(60 + rng() % 150) + " @" + std::to_string(rng() % 100) + " v" +
            std::to_string(8 + rng() % 12) + " l8 o" + std::to_string(2 + rng() % 4) + "\r\n");
        const int nLines = 20 + static_cast<int>(rng() % 60);
        for (int nLine = 0; nLine < nLines && nSize < nBytes; ++nLine) {
            std::string strLine = MmlLine(rng);
            if (nLine % 17 == 5) strLine += " // phrase " + std::to_string(nLine);
            if (nLine % 23 == 7) strLine = "/* verse */ " + strLine;
            put(strLine + "\r\n");
            if (nLine % 11 == 10) put("\r\n");
        }
    }
}

void LongLine(long long nBytes) {
    std::mt19937 rng(7);
    Writer out;
    out.Put("[Solo]\n");
    long long nSize = 0;
    while (nSize < nBytes) {
        const std::string strPiece = MmlLine(rng);
        out.Put(strPiece);
        nSize += static_cast<long long>(strPiece.size());
    }
}

void Sections(long long nCount) {
    Writer out;
    for (long long n = 0; n < nCount; ++n) out.Put("[S" + std::to_string(n) + "]\nc4&c4 v20\n");
}

void Runs(long long nCount) {
    Writer out;
    out.Put("[Runs]\n");
    for (const char ch : {'&', '@', '~', 'V', '<'}) {
        for (long long n = 0; n < nCount; n += 4096) out.Put(std::string(4096, ch));
    }
    out.Put("\n");
}

void Dense(long long nBytes) {
    // Ties dropped and joined, length dots, octave runs, tildes and loud
    // volumes: eight changes in every 22 bytes of MML.
    static const char* const kPieces[] = {"c&", "c&", "c&", "l8.", "<<c", "~1", "v20", "c3&c3"};
    Writer out;
    out.Put("[Dense]\n");
    long long nSize = 0;
    std::string strLine;
    for (int nPiece = 0; nSize < nBytes; ++nPiece) {
        strLine += kPieces[nPiece % 8];
        if (strLine.size() >= 64) {
            strLine += '\n';
            out.Put(strLine);
            nSize += static_cast<long long>(strLine.size());
            strLine.clear();
        }
    }
}

void Custom(long long nCount, bool bRepeat) {
    Writer out;
    for (long long n = 0; n < nCount; ++n) {
        const long long nText = bRepeat ? n % 10 : n;
        out.Put(std::string(kKeys[n % 17]) + "=v" + std::to_string(nText % 16) + " l" +
                std::to_string(nText) + "\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillbeat_gen SHAPE SIZE\n");
        return 2;
    }
    const std::string strShape = argv[1];
    const long long nSize = std::atoll(argv[2]);
    if (strShape == "realistic") {
        Realistic(nSize);
    } else if (strShape == "longline") {
        LongLine(nSize);
    } else if (strShape == "sections") {
        Sections(nSize);
    } else if (strShape == "runs") {
        Runs(nSize);
    } else if (strShape == "dense") {
        Dense(nSize);
    } else if (strShape == "custom") {
        Custom(nSize, false);
    } else if (strShape == "customrepeat") {
        Custom(nSize, true);
    } else {
        std::fprintf(stderr, "quillbeat_gen: unknown shape %s\n", strShape.c_str());
        return 2;
    }
    return 0;
}
