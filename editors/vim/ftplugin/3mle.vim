" 3MLE scores: remark keys, ":make" with the quillbeat compiler and, in
" Neovim, the language server quillbeat-lsp.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

" A "//" remark takes the whole line; "/* */" may span lines.
setlocal comments=://,s1:/*,mb:*,ex:*/
setlocal commentstring=//\ %s
" Keep lines as typed: the converter joins a section's lines itself.
setlocal formatoptions-=t formatoptions+=croql

compiler quillbeat

" ]] and [[ go to the next and the previous section header (a line with a
" "[" and a "]", in either order), with a count, without the server.
function! s:Section(flags, visual) abort
  if a:visual
    normal! gv
  endif
  for s:i in range(v:count1)
    call search('^\%(.*\[\)\@=\%(.*\]\)\@=', 'W' . a:flags)
  endfor
endfunction
nnoremap <buffer> <silent> ]] :<C-U>call <SID>Section('', 0)<CR>
nnoremap <buffer> <silent> [[ :<C-U>call <SID>Section('b', 0)<CR>
xnoremap <buffer> <silent> ]] :<C-U>call <SID>Section('', 1)<CR>
xnoremap <buffer> <silent> [[ :<C-U>call <SID>Section('b', 1)<CR>
onoremap <buffer> <silent> ]] :<C-U>call <SID>Section('', 0)<CR>
onoremap <buffer> <silent> [[ :<C-U>call <SID>Section('b', 0)<CR>

let b:undo_ftplugin = 'setlocal comments< commentstring< formatoptions< makeprg< errorformat<'
      \ . ' | silent! nunmap <buffer> ]] | silent! nunmap <buffer> [['
      \ . ' | silent! xunmap <buffer> ]] | silent! xunmap <buffer> [['
      \ . ' | silent! ounmap <buffer> ]] | silent! ounmap <buffer> [['

" Neovim: start quillbeat-lsp for the score unless g:quillbeat_lsp is 0.
if has('nvim-0.7') && get(g:, 'quillbeat_lsp', 1)
  lua require('quillbeat').attach(vim.api.nvim_get_current_buf())
  " Who plays what: the channels of the MSD file in the location list.
  command! -buffer QuillbeatChannels lua require('quillbeat').channels()
  let b:undo_ftplugin .= ' | silent! delcommand -buffer QuillbeatChannels'
  " The lenses are drawn as remarks are, apart from the score's own text,
  " also after a change of colour scheme.
  highlight default link LspCodeLens Comment
  highlight default link LspCodeLensSeparator Comment
  augroup quillbeat_lens_colours
    autocmd!
    autocmd ColorScheme * highlight default link LspCodeLens Comment
          \ | highlight default link LspCodeLensSeparator Comment
  augroup END
endif
