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

let b:undo_ftplugin = 'setlocal comments< commentstring< formatoptions< makeprg< errorformat<'

" Neovim: start quillbeat-lsp for the score unless g:quillbeat_lsp is 0.
if has('nvim-0.7') && get(g:, 'quillbeat_lsp', 1)
  lua require('quillbeat').attach(vim.api.nvim_get_current_buf())
endif
