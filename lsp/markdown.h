// Text of a score quoted in markdown (a hover): what the client renders as
// the score's own characters, never as markup, a link, a command or HTML.
#pragma once

#include <string>
#include <string_view>

/// `svText` with every character that markdown or HTML may take for markup
/// (ASCII punctuation, which CommonMark lets a backslash escape) escaped, and
/// each line end as a space: it reads as written inside a paragraph.
std::string EscapeMarkdown(std::string_view svText);

/// `svText` as a code span: fenced by a run of backticks longer than any in
/// it, padded with a space where it starts or ends with a backtick; line ends
/// are spaces. Nothing in a code span is markup.
std::string MarkdownCode(std::string_view svText);
