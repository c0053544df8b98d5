// The filter chain walked byte by byte from left to right, as the filters are
// defined, telling every change it makes to the music as written. It gives
// the same text as the chain of the plain conversion, and is used only when
// the changes are to be reported.
#pragma once

#include <cstddef>
#include <string>

#include "converter/changelist.h"
#include "converter/diagnostic.h"

/// Runs the chain without its two space removals on `strText`, which holds no
/// spaces yet, and appends its changes to `changes` in the order the filters
/// make them (each filter's in the order of the text).
void RunReportingChain(std::string& strText, bool bRemoveInstruments, ChangeList& changes);

/// Appends the text of a change's diagnostic to `strText`.
void DescribeChange(const stChange& change, std::string& strText);
