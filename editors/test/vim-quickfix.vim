" Runs ":make!" with the arguments in g:make_args on the current score and
" writes the quickfix list to g:dump_to, one diagnostic a line in the form of
" its first line: "file:line:column: type: text", "file: type: text" for a
" whole file.
execute 'silent make! ' . g:make_args
let s:out = []
for s:entry in getqflist()
  let s:type = {'w': 'warning', 'e': 'error'}[s:entry.type]
  let s:where = bufname(s:entry.bufnr)
  if s:entry.lnum > 0
    let s:where .= ':' . s:entry.lnum . ':' . s:entry.col
  endif
  call add(s:out, s:where . ': ' . s:type . ': ' . s:entry.text . (s:entry.valid ? '' : ' (not valid)'))
endfor
call writefile(s:out, g:dump_to)
