" Runs :QuillbeatChannels on the current score and writes the location
" list to g:dump_to: "title TITLE", then "LINE:COL TEXT" per entry.
QuillbeatChannels
let s:list = getloclist(0, {'title': 1, 'items': 1})
let s:out = ['title ' . s:list.title]
for s:item in s:list.items
  call add(s:out, s:item.lnum . ':' . s:item.col . ' ' . s:item.text)
endfor
call writefile(s:out, g:dump_to)
