" ":make" runs "quillbeat -w" on the current score; the quickfix list gets
" every diagnostic. Options go after ":make", for example ":make -ft".
if exists('current_compiler')
  finish
endif
let current_compiler = 'quillbeat'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

" The program is g:quillbeat_program, else quillbeat on PATH.
execute 'CompilerSet makeprg=' . escape(get(g:, 'quillbeat_program', 'quillbeat'), ' \|"')
      \ . '\ -w\ $*\ %:S'

" The first line of each diagnostic, located ("file:line:column: warning:
" text") or of a whole file ("file: warning: text"). Quoted source lines
" ("   12 | ..."), carets ("      |   ^"), the summary ("quillbeat: 2
" warnings ...") and the program's own messages are skipped.
CompilerSet errorformat=
      \%-G\ %#%\\d%#\ \|%.%#,
      \%-G\ %#\|%.%#,
      \%-Gquillbeat:\ %\\d%.%#,
      \%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %tarning:\ %m,
      \%f:\ %trror:\ %m,
      \%f:\ %tarning:\ %m,
      \%-G%.%#

let &cpo = s:cpo_save
unlet s:cpo_save
