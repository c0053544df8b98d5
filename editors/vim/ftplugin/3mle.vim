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

" Vim, or Neovim without the server: :QuillbeatChannels converts the
" buffer's text with the command line program (g:quillbeat_program, else
" quillbeat) into a scratch MSD file and lists its channels, each with the
" section that plays it, then the sections no channel plays, in the location
" list; <CR> on a line goes to the section's header.
if !exists('*s:Channels')
  function! s:Headers() abort
    let l:headers = []
    for l:lnum in range(1, line('$'))
      let l:line = getline(l:lnum)
      let l:open = stridx(l:line, '[')
      let l:close = stridx(l:line, ']')
      if l:open < 0 || l:close < 0
        continue
      endif
      let l:name = l:close > l:open ? l:line[l:open + 1 : l:close - 1] : l:line[l:open + 1 :]
      let l:trimmed = substitute(l:name, '^ *\| *$', '', 'g')
      if toupper(l:trimmed) !=# 'SETTINGS' && toupper(l:trimmed) !=# '3MLE EXTENSION'
        call add(l:headers, {'lnum': l:lnum, 'col': l:open + 1, 'name': l:trimmed})
      endif
    endfor
    return l:headers
  endfunction

  function! s:Channels() abort
    let l:program = get(g:, 'quillbeat_program', 'quillbeat')
    if !executable(l:program)
      echohl WarningMsg | echomsg 'quillbeat: ' . l:program . ' not found; see doc/editors.md' | echohl None
      return
    endif
    let l:score = tempname() . '.3mle'
    let l:msd = tempname() . '.msd'
    call writefile(getline(1, '$'), l:score, 'b')
    let l:said = system(shellescape(l:program) . ' -of ' . shellescape(l:msd) . ' ' . shellescape(l:score))
    let l:lines = filereadable(l:msd) ? readfile(l:msd, 'b') : []
    call delete(l:score)
    call delete(l:msd)
    if v:shell_error != 0 || empty(l:lines)
      echohl WarningMsg
      echomsg 'quillbeat: no MSD file: ' . get(split(l:said, "\n"), -1, 'exit status ' . v:shell_error)
      echohl None
      return
    endif
    let l:headers = s:Headers()
    let l:items = []
    let l:played = {}
    for l:line in l:lines
      let l:m = matchlist(substitute(l:line, '\r$', '', ''),
            \ '^\(FM[1-9]\|FMR\|PSG[1-3]\|SCC[1-5]\)=\%(.*,\)\=\%(CH\(\d\+\)\)\=$')
      if empty(l:m)
        continue
      endif
      let l:label = printf('%-5s ', l:m[1])
      let l:header = l:m[2] ==# '' ? {} : get(l:headers, str2nr(l:m[2]) - 1, {})
      if empty(l:header)
        call add(l:items, {'text': l:label . '-', 'valid': 0})
      else
        let l:played[l:m[2]] = 1
        call add(l:items, {'bufnr': bufnr(''), 'lnum': l:header.lnum, 'col': l:header.col,
              \ 'text': l:label . l:header.name . '  CH' . l:m[2]})
      endif
    endfor
    let l:unplayed = []
    for l:index in range(len(l:headers))
      if !has_key(l:played, string(l:index + 1))
        let l:header = l:headers[l:index]
        call add(l:unplayed, {'bufnr': bufnr(''), 'lnum': l:header.lnum, 'col': l:header.col,
              \ 'text': '      ' . l:header.name . '  CH' . (l:index + 1)})
      endif
    endfor
    call add(l:items, {'text': 'Played on no channel:' . (empty(l:unplayed) ? ' none' : ''), 'valid': 0})
    call setloclist(0, [], ' ', {'title': 'Channels of ' . expand('%:t'), 'items': l:items + l:unplayed})
    lopen
  endfunction
endif
command! -buffer QuillbeatChannels call s:Channels()
let b:undo_ftplugin .= ' | silent! delcommand -buffer QuillbeatChannels'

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
