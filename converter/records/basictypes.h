// The token record, the kinds of line and token, and the containers in which
// the converter keeps a parsed score and its custom MML variables.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

/// Kind of an input line.
enum TokenType {
    TOKEN_TYPE_UNKNOWN = 0,
    TOKEN_TYPE_SECTION = 1,
    TOKEN_TYPE_DATA = 2,
    TOKEN_TYPE_BLANK = 3,
    TOKEN_TYPE_ONE_LINE_REMARKS = 4,
    TOKEN_TYPE_MULTI_LINES_REMARKS = 5,
    TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS = 6,
    TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS = 7,
};

/// What a token record carries.
enum TokenDataType {
    DATA_TYPE_UNKNOWN = 0,
    DATA_TYPE_KEY_VALUE = 1,
    DATA_TYPE_VALUE = 2,
};

/// A section header, a data line, a remark line's outside text or a custom
/// MML variable.
struct stToken {
    TokenDataType type = DATA_TYPE_UNKNOWN;
    std::string strKey;
    std::string strValue;
};

/// Custom MML channel numbers: 1 to 17, one per output channel but FMR.
using ChannelSet = std::set<int>;

/// A channel section's zero-based position among the channel sections to its
/// content key ("CH" and its number).
using ChannelMap = std::map<int, std::string>;

/// The data of one section. Its MML is only ever read whole, with spaces
/// deleted, so the values of its data lines are kept that way: joined in
/// input order, spaces deleted, in one token (none for a section without data
/// lines); a channel section's token holds that MML through the filter chain.
using TokenVector = std::vector<stToken>;

/// Every section's own token with its data tokens. Entries are kept, and
/// walked, in the order the sections were filed: the input order.
using TokenVectorMap =
    std::vector<std::pair<std::unique_ptr<stToken>, std::unique_ptr<TokenVector>>>;

/// Every custom MML variable's token with its channel set, in creation order.
using CustomMMLMap = std::vector<std::pair<std::unique_ptr<stToken>, std::unique_ptr<ChannelSet>>>;
