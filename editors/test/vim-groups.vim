" Writes the highlight group of every byte of the current buffer to the file
" named in g:dump_to: one line per buffer line, runs of "group*count".
let s:out = []
for s:lnum in range(1, line('$'))
  let s:runs = []
  let s:last = ''
  let s:count = 0
  for s:col in range(1, len(getline(s:lnum)))
    let s:name = synIDattr(synID(s:lnum, s:col, 1), 'name')
    if s:name ==# s:last
      let s:count += 1
    else
      if s:count > 0
        call add(s:runs, (s:last ==# '' ? '-' : s:last) . '*' . s:count)
      endif
      let s:last = s:name
      let s:count = 1
    endif
  endfor
  if s:count > 0
    call add(s:runs, (s:last ==# '' ? '-' : s:last) . '*' . s:count)
  endif
  call add(s:out, s:lnum . "\t" . join(s:runs, ' '))
endfor
call writefile(s:out, g:dump_to)
