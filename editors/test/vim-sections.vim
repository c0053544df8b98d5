" Moves with ]] and [[ (with counts, and in Visual mode) through the score and
" writes the line reached after each to the file named in g:dump_to.
let s:seen = []
for s:keys in ['gg]]', ']]', '2]]', '[[', 'G[[', 'gg3[[', 'G]]', 'ggVj]]']
  execute 'normal ' . s:keys
  if mode() !=# 'n'
    execute "normal! \<Esc>"
  endif
  call add(s:seen, s:keys . ' ' . line('.'))
endfor
call writefile(s:seen, g:dump_to)
