;;; emacs_check.el --- quillbeat-lsp in Emacs with Eglot and Flymake, in batch mode

;; Opens the score QB_SCORE with the server QB_SERVER, waits for Flymake's
;; diagnostics and checks one place: the "v20" of line 12, column 1, a
;; warning of three characters. Then a hover on line 12 as Eglot shows it:
;; without markdown-mode Eglot asks for plain text, and the text it shows
;; has no markdown in it: the diagnostic's message, the section and the bar
;; and beat there.
;; Debian's elpa packages (Eglot and the newer project and xref it needs),
;; which -Q leaves out.
(dolist (dir (file-expand-wildcards "/usr/share/emacs/site-lisp/elpa/*"))
  (add-to-list 'load-path dir))
(require 'eglot)
(require 'flymake)

(define-derived-mode quillbeat-score-mode fundamental-mode "3MLE")
(add-to-list 'auto-mode-alist '("\\.3mle\\'" . quillbeat-score-mode))
(add-to-list 'eglot-server-programs `(quillbeat-score-mode ,(getenv "QB_SERVER")))
(setq eglot-sync-connect t
      eglot-connect-timeout 30
      eglot-workspace-configuration '((:quillbeat . (:findTempo t :removeInstruments t))))

(find-file (getenv "QB_SCORE"))
;; What eglot-ensure does after a command, which batch mode never runs.
(eglot '(quillbeat-score-mode) `(transient . ,default-directory) 'eglot-lsp-server
       (list (getenv "QB_SERVER")) "3mle")
(let ((deadline (+ (float-time) 60))
      (found nil))
  (while (and (not found) (< (float-time) deadline))
    (accept-process-output nil 0.1)
    (when (bound-and-true-p flymake-mode) (flymake-start))
    (setq found (flymake-diagnostics)))
  (unless found
    (message "no diagnostics from Flymake")
    (kill-emacs 1))
  (let* ((line-start (save-excursion (goto-char (point-min)) (forward-line 11) (point)))
         (at-volume (seq-find (lambda (d) (= (flymake-diagnostic-beg d) line-start)) found)))
    (unless at-volume
      (message "no diagnostic at line 12, column 1: %S" found)
      (kill-emacs 1))
    (message "Flymake: %d diagnostics; line 12: %s (%s, %d characters)"
             (length found) (flymake-diagnostic-text at-volume)
             (flymake-diagnostic-type at-volume)
             (- (flymake-diagnostic-end at-volume) (flymake-diagnostic-beg at-volume)))
    (unless (and (string-match-p "V20 is above 15" (flymake-diagnostic-text at-volume))
                 (= (- (flymake-diagnostic-end at-volume) (flymake-diagnostic-beg at-volume)) 3))
      (kill-emacs 1)))
  (goto-char (point-min))
  (forward-line 11)
  (let* ((answer (jsonrpc-request (eglot--current-server-or-lose) :textDocument/hover
                                  (eglot--TextDocumentPositionParams)))
         (contents (plist-get answer :contents))
         (shown (eglot--hover-info contents)))
    (message "hover (%s): %s" (plist-get contents :kind) shown)
    (unless (and (equal (plist-get contents :kind) "plaintext")
                 (string-match-p (concat "\\`V20 is above 15 and is written as V15\n"
                                         "\\[Melody\\]: channel section with content key CH1, played by FM1\\."
                                         "\n\nAt bar [0-9]+, beat [0-9]+\\( [0-9]+/[0-9]+\\)?\\.\\'")
                                 shown))
      (kill-emacs 1)))
  (kill-emacs 0))
