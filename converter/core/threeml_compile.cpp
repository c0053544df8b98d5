// The compile stage: reads the score line by line into sections, numbers the
// channel sections CH1, CH2, ... in input order and records them in the
// channel table. It takes one of two paths: the plain one, which only copies
// what the MSD file needs, or, when the changes to the music or the origins of
// the MSD bytes are asked for, the careful one, which keeps where every byte
// was written. Both file their sections the same way and write the same MSD
// file.
#include "converter/core/threeml.h"

bool ThreeML::Compile() {
    if (pDiagnosticSink != nullptr || pOriginSink != nullptr) return CompileCarefully();
    return CompilePlain();
}
