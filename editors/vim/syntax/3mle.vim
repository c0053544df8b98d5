" Vim syntax file for 3MLE scores: every line is coloured as the converter
" reads it, so a remark, a header or MML looks like what it will become.
if exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

syntax case ignore
" A header changes the meaning of every line below it, up to the next one.
syntax sync fromstart

" A line is a section header when it holds a "[" and a "]", in either order.
let s:header = '\%(.*\[\)\@=\%(.*\]\)\@='
" Open and close markers on a line make it a remark line, not a data line.
let s:noblock = '\%(.*\%(\/\*\|\*\/\)\)\@!'

" Where two items start at one place, the one defined last wins: the items
" that take a whole line (remarks, headers) come after MML and keys.

" MML, in channel sections only. Each command takes the digits behind it.
syntax match quillbeatNumber /\d\+/ contained
" A note or a rest keeps its length apart; a command keeps its number.
syntax match quillbeatNote /[a-g][-+#]*/ contained nextgroup=quillbeatLengthNumber
syntax match quillbeatRest /r/ contained nextgroup=quillbeatLengthNumber
" A note given by its number is a note as a whole.
syntax match quillbeatNote /n\d*/ contained
syntax match quillbeatLengthNumber /\d\+/ contained
syntax match quillbeatOctave /o\d*\|[<>]/ contained
syntax match quillbeatTempo /t\d*/ contained
syntax match quillbeatLength /l\d*/ contained
syntax match quillbeatVolume /v\d*/ contained
syntax match quillbeatInstrument /@\d*/ contained
syntax match quillbeatTilde /\~\d*/ contained
syntax match quillbeatTie /&/ contained
syntax match quillbeatDot /\./ contained
syntax cluster quillbeatMML contains=quillbeatNumber,quillbeatNote,quillbeatRest,
      \quillbeatOctave,quillbeatTempo,quillbeatLength,quillbeatVolume,quillbeatInstrument,
      \quillbeatTilde,quillbeatTie,quillbeatDot

" A data line with "=": the key in front of the first "=".
execute 'syntax match quillbeatKey /^' . s:noblock . '[^=]\+\ze=/ contained'
execute 'syntax match quillbeatEquals /\%(^' . s:noblock . '[^=]*\)\@<==/ contained'
" A reserved section's value: MML where it is MML as a whole (MML tokens and
" spaces, more than digits), one run of its own otherwise.
execute 'syntax match quillbeatValue /\%(^' . s:noblock . '[^=]*=\)\@<= *\zs[^ ]\%(.*[^ ]\)\=/ contained'
execute 'syntax match quillbeatValueMML /\%(^' . s:noblock . '[^=]*=\)\@<=\%(\%([a-g][-+#]*\|[ rotlvn@~<>&.0-9]\)*$\)\@=\%(.*[^ 0-9]\)\@=.*$/'
      \ . ' contained transparent contains=@quillbeatMML'

" Before the first header every line that would carry data is an error.
syntax match quillbeatError excludenl /^ *\zs[^ ].*$/ contained

" A line that closes a remark: the remark runs from the line's start to the
" first "*/". A line with "/*" anywhere opens one instead.
syntax match quillbeatBlockRemark /^\%(.*\/\*\)\@!.\{-}\*\// contained
" A line that opens a remark: from its first "/*" to the first "*/" behind
" it (which may share the "*"), or to the end of the line.
syntax match quillbeatBlockRemark excludenl /\%(\/\*.*\)\@<!\/\*\%(\/\|.\{-}\*\/\|.*$\)/ contained
" A "//" anywhere makes the whole line a remark.
syntax match quillbeatRemark excludenl /^.*\/\/.*$/ contained

" The header line: its name between the first "[" and the first "]"; the
" text around it is dropped. A "]" in front of the "[" closes nothing: the
" name then runs to the end of the line.
syntax match quillbeatSection /^[^][]*\zs\[[^]]*\]/ contained
syntax match quillbeatSection excludenl /^[^[]*\][^[]*\zs\[.*$/ contained
syntax match quillbeatReserved /^[^][]*\zs\[ *\%(settings\|3mle extension\) *\]/ contained
syntax match quillbeatReserved excludenl /^[^[]*\][^[]*\zs\[ *\%(settings\|3mle extension\) *$/ contained
execute 'syntax match quillbeatHeader excludenl /^' . s:header . '.*$/ contained'
      \ . ' contains=quillbeatSection,quillbeatReserved'

" The score: what stands before the first header, then one region per
" section, from its header to the line before the next header.
execute 'syntax region quillbeatPreamble start=/\%^/ end=/\n' . s:header . '/me=s'
      \ . ' contains=quillbeatError,quillbeatRemark'
execute 'syntax region quillbeatChannelSection start=/^' . s:header . '/'
      \ . ' end=/\n' . s:header . '/me=s keepend'
      \ . ' contains=quillbeatHeader,quillbeatRemark,quillbeatBlockRemark,quillbeatKey,quillbeatEquals,@quillbeatMML'
execute 'syntax region quillbeatReservedSection'
      \ . ' start=/^\%([^][]*\[ *\%(settings\|3mle extension\) *\]\|[^[]*\][^[]*\[ *\%(settings\|3mle extension\) *$\)\@=/'
      \ . ' end=/\n' . s:header . '/me=s keepend'
      \ . ' contains=quillbeatHeader,quillbeatRemark,quillbeatBlockRemark,quillbeatKey,quillbeatEquals,'
      \ . 'quillbeatValue,quillbeatValueMML'

" Vim's default scheme has six colours a background: a note (Constant) and
" its length (Type) take two that differ on both, and a header is a Title.
highlight default link quillbeatSection Title
highlight default link quillbeatReserved Keyword
highlight default link quillbeatRemark Comment
highlight default link quillbeatBlockRemark Comment
highlight default link quillbeatKey Identifier
highlight default link quillbeatEquals Operator
highlight default link quillbeatError Error
highlight default link quillbeatNote Constant
highlight default link quillbeatRest Special
highlight default link quillbeatLengthNumber Type
highlight default link quillbeatDot Operator
highlight default link quillbeatOctave Statement
highlight default link quillbeatTie Operator
highlight default link quillbeatTilde Operator
highlight default link quillbeatVolume PreProc
highlight default link quillbeatInstrument PreProc
highlight default link quillbeatTempo PreProc
highlight default link quillbeatLength PreProc
highlight default link quillbeatNumber Type
highlight default link quillbeatValue String

let b:current_syntax = '3mle'
let &cpo = s:cpo_save
unlet s:cpo_save
