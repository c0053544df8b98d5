// Filters of the chain decided a block at a time with the same result as the
// left-to-right walk: a tie after a note letter or a dot, the dot after a
// length command and the octave-down run, whose every decision reads only
// bytes that the filter never changes in a way that matters to another
// decision, and the join of tied notes, whose decisions depend on each other
// only three bytes apart.
#pragma once

#include <cstddef>
#include <string>

/// Joins two equal notes of the same one-digit length tied together into one
/// note of half the length number (a length of 1 stays 1), and turns every
/// other "&" into a space, walking the ties from left to right.
void CombineTiedNotes(std::string& strText);
/// `CombineTiedNotes` and then `DropLengthDotsAndShortenOctaveRuns`.
void CombineTiedNotesAndDropDotsAndOctaves(std::string& strText);
/// Turns every "&" right after a letter or a dot into a space.
void DropTiesAfterNotes(std::string& strText);
/// Turns every "." right after "L" (either case) and one or two digits into a space.
void DropLengthDots(std::string& strText);
/// Turns every "<" that another "<" follows into a space.
void ShortenOctaveRuns(std::string& strText);
/// `DropLengthDots` and then `ShortenOctaveRuns`, in one pass: neither reads
/// a byte that the other changes.
void DropLengthDotsAndShortenOctaveRuns(std::string& strText);
/// The chain from the joins to the deletion of the spaces, for a channel
/// section's MML without spaces and without "-ri", in one pass of 32-byte
/// blocks: the joins, the length dots, the octave runs and the volumes, and
/// the spaces they leave deleted as the blocks are stored. Gives the bytes of
/// the chain. Writes to `pOut`, which needs room for `nSize` + 32 bytes, and
/// returns the end; returns null, the bytes written being scratch, when the
/// text holds a tilde or the processor has no AVX2: the chain runs instead.
char* FilterInOnePass(const char* pIn, std::size_t nSize, char* pOut);
