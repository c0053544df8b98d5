;; Starts Eglot on the score named by SCORE with the server in QUILLBEAT_LSP
;; and the settings of its committed diagnostics (-ft -ri -acf), waits for the
;; server's diagnostics in Flymake (until the one of findTempo is there, or 20
;; seconds) and writes what it saw to DUMP_TO: the server's name and each
;; message; then "mark LENGTH FACE" for each warning's overlay, and "hover
;; TEXT" for the first line of the hover that Eldoc asks for at the "v20" of
;; line 12; then "lens LINE FACE TITLE" for each lens shown.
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
      (insert "diagnostic " message "\n"))
    (dolist (diagnostic (with-current-buffer (get-file-buffer (getenv "SCORE")) (flymake-diagnostics)))
      (let ((overlay (flymake--diag-overlay diagnostic)))
        (insert (format "mark %d %s\n" (- (overlay-end overlay) (overlay-start overlay))
                        (overlay-get overlay 'face)))))
    (when server
      (let ((hover (with-current-buffer (get-file-buffer (getenv "SCORE"))
                     (goto-char (point-min))
                     (forward-line 11)
                     (jsonrpc-request server :textDocument/hover
                                      (eglot--TextDocumentPositionParams)))))
        (insert "hover " (car (split-string (plist-get (plist-get hover :contents) :value) "\n"))
                "\n")))
    (let ((rows (with-current-buffer (get-file-buffer (getenv "SCORE"))
                  (let ((deadline (+ (float-time) 10)) (lenses nil))
                    (while (and (null lenses) (< (float-time) deadline))
                      (accept-process-output nil 0.1)
                      (setq lenses (seq-filter (lambda (overlay) (overlay-get overlay 'quillbeat-lens))
                                               (overlays-in (point-min) (point-max)))))
                    (mapcar (lambda (overlay)
                              (let ((text (string-trim (overlay-get overlay 'after-string))))
                                (format "lens %d %s %s\n" (line-number-at-pos (overlay-start overlay))
                                        (get-text-property 0 'face text) text)))
                            (sort lenses (lambda (a b) (< (overlay-start a) (overlay-start b)))))))))
      (apply #'insert rows)))
  (when server (eglot-shutdown server)))
