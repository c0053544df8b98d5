" A score in the 3MLE layout.
autocmd BufNewFile,BufRead *.3mle setfiletype 3mle
