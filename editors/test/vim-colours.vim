" Writes the foreground that Vim's default scheme gives a note and a length,
" on a dark and a light background, in a terminal's and the GUI's colours, to
" the file named in g:dump_to: "BACKGROUND MODE NOTE LENGTH" a line.
let s:out = []
for s:background in ['dark', 'light']
  execute 'set background=' . s:background
  for s:mode in ['cterm', 'gui']
    let s:colours = map(['quillbeatNote', 'quillbeatLengthNumber'],
          \ {_, group -> synIDattr(synIDtrans(hlID(group)), 'fg', s:mode)})
    call add(s:out, join([s:background, s:mode] + s:colours))
  endfor
endfor
call writefile(s:out, g:dump_to)
