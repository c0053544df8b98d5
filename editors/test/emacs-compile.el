;; Runs `compile' with the command in COMPILE_COMMAND, then visits every
;; line of the compilation buffer that it took for a diagnostic (as a click
;; or RET on it does; `next-error' stops once where two diagnostics share a
;; place), and writes where it landed to DUMP_TO: "file:line:column: type:
;; text" (line and column of point in the visited buffer), or "file: type:
;; text" for a whole file.
(require 'compile)
;; QUILLBEAT_ONLY=1: only the entries of quillbeat-mode, none of Emacs's own.
(when (equal (getenv "QUILLBEAT_ONLY") "1")
  (setq compilation-error-regexp-alist '(quillbeat quillbeat-file)))
(let* ((buffer (compile (getenv "COMPILE_COMMAND")))
       (out nil))
  (while (get-buffer-process buffer)
    (accept-process-output nil 0.1))
  (with-current-buffer buffer
    (compilation--ensure-parse (point-max))
    (goto-char (point-min))
    (while (not (eobp))
      (when (get-text-property (point) 'compilation-message)
              (let* ((message (get-text-property (point) 'compilation-message))
                     (loc (compilation--message->loc message))
                     (type (if (= (compilation--message->type message) 1) "warning" "error"))
                     (text (progn
                             (looking-at "^.*?: \\(?:error\\|warning\\): \\(.*\\)$")
                             (match-string-no-properties 1)))
                     (file (caar (compilation--loc->file-struct loc)))
                     (whole (null (compilation--loc->line loc)))
                     (landed (save-excursion
                               (compile-goto-error)
                               (format "%s:%d:%d" (file-name-nondirectory buffer-file-name)
                                       (line-number-at-pos) (1+ (current-column))))))
                (push (format "%s: %s: %s" (if whole file landed) type text) out)))
      (forward-line 1)))
  (with-temp-file (getenv "DUMP_TO")
    (insert (mapconcat #'identity (nreverse out) "\n") "\n")))
