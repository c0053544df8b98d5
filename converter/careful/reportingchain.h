// The filter chain walked byte by byte from left to right, as the filters are
// defined, telling every change it makes to the music as written. It gives
// the same text as the chain of the plain conversion, and is used only when
// the changes are to be reported.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "converter/careful/changelist.h"
#include "converter/records/diagnostic.h"

/// Runs the chain without its two space removals on `strText`, which holds no
/// spaces yet, and appends its changes to `changes` in the order the filters
/// make them (each filter's in the order of the text).
void RunReportingChain(std::string& strText, bool bRemoveInstruments, ChangeList& changes);

/// Appends the text of a change's diagnostic to `strText`.
void DescribeChange(const stChange& change, std::string& strText);

/// A byte the chain wrote in place of another (the new length of a join, the
/// "15" of a volume above 15) and the place of the change that wrote it: the
/// "&" of the join, the "V" of the volume.
struct stRewrite {
    std::size_t nPos;
    std::size_t nChangePos;
};

using RewriteList = std::vector<stRewrite>;

/// `RunReportingChain` that also appends to `pRewrites`, when it is given,
/// every byte written in place of another, each filter's in the order of the
/// text.
void RunReportingChain(std::string& strText, bool bRemoveInstruments, ChangeList& changes,
                       RewriteList* pRewrites);
