;; Starts Eglot on the score named by SCORE with the server in QUILLBEAT_LSP
;; and the settings of its committed diagnostics (-ft -ri -acf), waits for the
;; server's diagnostics in Flymake (until the one of findTempo is there, or 20
;; seconds) and writes what it saw to DUMP_TO: the server's name and each
;; message.
(require 'eglot)
(require 'quillbeat-mode)
(setq quillbeat-lsp-program (getenv "QUILLBEAT_LSP")
      quillbeat-lsp-settings
      '(:findTempo t :removeInstruments t :customMMLFile "warnings.custom"))
(find-file (getenv "SCORE"))
(apply #'eglot (eglot--guess-contact))
(let ((server (eglot-current-server))
      (deadline (+ (float-time) 20))
      (messages nil))
  (while (and (not (seq-some (lambda (text) (string-search "-ft finds no T" text)) messages))
              (< (float-time) deadline))
    (accept-process-output nil 0.1)
    (flymake-start)
    (setq messages (mapcar #'flymake-diagnostic-text (flymake-diagnostics))))
  (with-temp-file (getenv "DUMP_TO")
    (insert (format "server %s\n" (and server (plist-get (eglot--server-info server) :name))))
    (dolist (message (sort messages #'string<))
      (insert "diagnostic " message "\n")))
  (when server (eglot-shutdown server)))
