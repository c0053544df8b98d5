;; Starts Eglot with the server in QUILLBEAT_LSP on each score of SCORES
;; (separated by ":"), runs `quillbeat-channels' in it and writes the lines of
;; the buffer it shows to DUMP_TO, after a line "score NAME"; then follows
;; the button of the first channel and writes where it landed ("landed LINE").
(require 'eglot)
(require 'quillbeat-mode)
(setq quillbeat-lsp-program (getenv "QUILLBEAT_LSP"))
(let ((out nil))
  (dolist (score (split-string (getenv "SCORES") ":"))
    (find-file score)
    (apply #'eglot (eglot--guess-contact))
    (let ((listing (quillbeat-channels)))
      (push (format "score %s" (file-name-nondirectory score)) out)
      (with-current-buffer listing
        (dolist (line (split-string (buffer-string) "\n" t))
          (push line out))
        (goto-char (point-min))
        (forward-button 1)
        (push-button))
      (push (format "landed %d:%d" (line-number-at-pos) (1+ (current-column))) out)))
  (with-temp-file (getenv "DUMP_TO")
    (insert (mapconcat #'identity (nreverse out) "\n") "\n"))
  (dolist (server (hash-table-values eglot--servers-by-project))
    (mapc #'eglot-shutdown server)))
