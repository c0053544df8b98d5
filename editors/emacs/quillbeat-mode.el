;;; quillbeat-mode.el --- Major mode for 3MLE scores -*- lexical-binding: t -*-

;; A major mode for scores in the 3MLE layout: highlighting that follows the
;; converter's line grammar, remark keys, Eglot for quillbeat-lsp, and
;; `M-x compile' with "quillbeat -w" that jumps to every diagnostic.

;; Version: 0.0.1
;; Package-Requires: ((emacs "28.1"))
;; Keywords: languages, multimedia

;;; Commentary:

;; Each line is coloured the way the converter reads it.  A line with "[" and
;; "]" is a section header; a line with "//" anywhere is a remark as a whole;
;; on a line with "/*" only the text from the first "/*" to the first "*/"
;; behind it (or to the end of the line) is a remark, and a line with only
;; "*/" is a remark up to that "*/".  The lines between are MML, because the
;; converter reads them as MML.  MML is coloured in channel sections only;
;; SETTINGS and 3MLE EXTENSION hold keys and values, and what stands before
;; the first header (but remarks) is an error.

;;; Code:

(require 'compile)

;; Set here for Eglot, which need not be loaded.
(defvar eglot-server-programs)
(declare-function eglot--major-modes "eglot")
(declare-function jsonrpc-notify "jsonrpc")

(defgroup quillbeat nil
  "3MLE scores and the quillbeat converter."
  :group 'languages
  :prefix "quillbeat-")

(defcustom quillbeat-lsp-program "quillbeat-lsp"
  "The language server that Eglot starts for 3MLE scores."
  :type 'string)

(defcustom quillbeat-lsp-settings nil
  "The server's settings, sent as initializationOptions and under \"quillbeat\".
A plist with the keys :findTempo, :removeInstruments, :removeComments (each
t or :json-false), :customMML and :customMMLFile (strings)."
  :type '(plist :key-type symbol :value-type sexp))

(defface quillbeat-section '((t :inherit font-lock-function-name-face :weight bold))
  "A section header: its brackets and name.")
(defface quillbeat-reserved '((t :inherit font-lock-keyword-face :weight bold))
  "The header of a SETTINGS or 3MLE EXTENSION section.")
(defface quillbeat-remark '((t :inherit font-lock-comment-face))
  "Text that the converter drops as a remark.")
(defface quillbeat-key '((t :inherit font-lock-variable-name-face))
  "The key in front of the first \"=\" of a data line.")
(defface quillbeat-equals '((t :inherit font-lock-builtin-face))
  "The \"=\" between a key and its value.")
(defface quillbeat-error '((t :inherit font-lock-warning-face))
  "Data before the first section header, which the converter refuses.")
(defface quillbeat-note '((t :inherit font-lock-constant-face))
  "A note with its accidentals.")
(defface quillbeat-rest
  '((((class color) (min-colors 88) (background dark)) :foreground "MediumPurple1")
    (((class color) (min-colors 88) (background light)) :foreground "purple3")
    (((class color)) :foreground "magenta")
    (t :inherit font-lock-constant-face))
  "A rest: a colour of its own, apart from remarks and notes.")
(defface quillbeat-length-number
  '((((class color) (min-colors 88) (background dark)) :foreground "gold")
    (((class color) (min-colors 88) (background light)) :foreground "DarkGoldenrod")
    (((class color) (background light)) :foreground "blue")
    (((class color)) :foreground "yellow")
    (t :inherit font-lock-constant-face :weight bold))
  "The digits of a note's or a rest's length: a colour apart from the note's.")
(defface quillbeat-dot '((t :inherit font-lock-builtin-face))
  "A dot that lengthens a note or a length.")
(defface quillbeat-octave '((t :inherit font-lock-keyword-face))
  "An octave command, or \"<\" and \">\".")
(defface quillbeat-tie '((t :inherit font-lock-builtin-face))
  "A tie \"&\".")
(defface quillbeat-tilde '((t :inherit font-lock-builtin-face))
  "A \"~\" command with its number.")
(defface quillbeat-volume '((t :inherit font-lock-type-face))
  "A volume command with its number.")
(defface quillbeat-instrument '((t :inherit font-lock-preprocessor-face))
  "An instrument command \"@\" with its number.")
(defface quillbeat-tempo '((t :inherit font-lock-type-face))
  "A tempo command with its number.")
(defface quillbeat-length '((t :inherit font-lock-type-face))
  "A length command with its number.")
(defface quillbeat-number '((t :inherit quillbeat-length-number))
  "A number that follows no command.")
(defface quillbeat-value '((t :inherit font-lock-string-face))
  "A value of a SETTINGS or 3MLE EXTENSION line that is not MML.")

(defface quillbeat-warning
  '((((supports :underline (:style wave)))
     :underline (:style wave :color "DarkOrange"))
    (t :underline t))
  "A place that quillbeat -w reports, as Flymake and Eglot show it in a score:
underlined over the text's own colour, so that a remark and a reported place
never look alike.")

(defface quillbeat-warning-mark
  '((((class color) (min-colors 88) (background light))
     :background "#ffd7a0" :inherit quillbeat-warning)
    (((class color) (min-colors 88) (background dark))
     :background "#6b4000" :inherit quillbeat-warning)
    (t :inverse-video t :inherit quillbeat-warning))
  "A warning on one character (a tie \"&\", a dot): underlined and on a
background of its own, so that a single cell is seen, in a terminal too.")

(declare-function flymake--diag-overlay "flymake")
(declare-function flymake-diagnostic-type "flymake")

(defun quillbeat--mark-one-character (diagnostic &rest _)
  "Give the overlay of DIAGNOSTIC, a warning in a score that covers one
character, the face `quillbeat-warning-mark'."
  (let ((overlay (and (fboundp 'flymake--diag-overlay) (flymake--diag-overlay diagnostic))))
    (when (and (overlayp overlay)
               (eq (buffer-local-value 'major-mode (overlay-buffer overlay)) 'quillbeat-mode)
               (memq (flymake-diagnostic-type diagnostic) '(:warning eglot-warning))
               (= (- (overlay-end overlay) (overlay-start overlay)) 1))
      (overlay-put overlay 'face 'quillbeat-warning-mark))))

(with-eval-after-load 'flymake
  (when (fboundp 'flymake--highlight-line)
    (advice-add 'flymake--highlight-line :after #'quillbeat--mark-one-character)))

(defconst quillbeat--reserved-regexp
  "\\`[^][]*\\(\\[ *\\(?:settings\\|3mle extension\\) *\\]\\)\
\\|\\`[^[]*\\][^[]*\\(\\[ *\\(?:settings\\|3mle extension\\) *\\)\\'"
  "A header line whose name is reserved; group 1 or 2 is the name in brackets.")

(defconst quillbeat--mml-regexp
  (concat "\\([a-g][-+#]*\\)\\([0-9]*\\)\\|\\(r\\)\\([0-9]*\\)\\|\\(o[0-9]*\\|[<>]\\)"
          "\\|\\(t[0-9]*\\)\\|\\(l[0-9]*\\)\\|\\(v[0-9]*\\)\\|\\(@[0-9]*\\)"
          "\\|\\(~[0-9]*\\)\\|\\(&\\)\\|\\(\\.\\)\\|\\(n[0-9]*\\)\\|\\([0-9]+\\)")
  "The MML tokens; each group that matched names the face of its text.")

(defconst quillbeat--mml-faces
  [nil quillbeat-note quillbeat-length-number quillbeat-rest quillbeat-length-number
       quillbeat-octave quillbeat-tempo quillbeat-length quillbeat-volume quillbeat-instrument
       quillbeat-tilde quillbeat-tie quillbeat-dot quillbeat-note quillbeat-number]
  "The face of each group of `quillbeat--mml-regexp'.")

(defconst quillbeat--mml-value-regexp "\\`\\(?:[a-g][-+#]*\\|[ rotlvn@~<>&.0-9]\\)*\\'"
  "A reserved section's value that is made of MML tokens and spaces only.")

(defun quillbeat--reserved-value (beg end)
  "Colour the value from BEG to END of a reserved section's data line: as MML
when it is MML as a whole (with more than digits in it), else as a value."
  (let ((case-fold-search t)
        (text (buffer-substring-no-properties beg end)))
    (if (and (string-match-p quillbeat--mml-value-regexp text)
             (string-match-p "[^ 0-9]" text))
        (quillbeat--mml beg end)
      (when (string-match "[^ ]\\(?:.*[^ ]\\)?" text)
        (quillbeat--put (+ beg (match-beginning 0)) (+ beg (match-end 0)) 'quillbeat-value)))))

(defun quillbeat--header-p (line)
  "Non-nil when LINE is a section header: it holds a \"[\" and a \"]\"."
  (and (string-search "[" line) (string-search "]" line)))

(defun quillbeat--kind-of-header (line)
  "The kind of the section that the header LINE opens."
  (let ((case-fold-search t))
    (if (string-match quillbeat--reserved-regexp line) 'reserved 'channel)))

(defun quillbeat--kind-before (pos)
  "The kind of the section whose lines stand at POS (the last header above)."
  (save-excursion
    (goto-char pos)
    (let (kind)
      ;; Only a line with a bracket can be a header: jump from one to the next.
      (while (and (not kind) (re-search-backward "[][]" nil t))
        (let ((line (buffer-substring-no-properties (line-beginning-position)
                                                    (line-end-position))))
          (if (quillbeat--header-p line)
              (setq kind (quillbeat--kind-of-header line))
            (beginning-of-line))))
      kind)))

(defun quillbeat--put (beg end face)
  "Give the text from BEG to END the FACE, when it is not empty."
  (when (< beg end)
    (put-text-property beg end 'face face)))

(defun quillbeat--mml (beg end)
  "Colour the MML tokens from BEG to END."
  (save-excursion
    (goto-char beg)
    (let ((case-fold-search t))
      (while (re-search-forward quillbeat--mml-regexp end t)
        (dotimes (index (1- (length quillbeat--mml-faces)))
          (let ((group (1+ index)))
            (when (match-beginning group)
              (quillbeat--put (match-beginning group) (match-end group)
                              (aref quillbeat--mml-faces group)))))))))

(defun quillbeat--value (beg end kind)
  "Colour the kept text from BEG to END of a section of KIND."
  (when (eq kind 'channel)
    (quillbeat--mml beg end)))

(defun quillbeat--header (bol line)
  "Colour the header LINE that starts at BOL; return the kind it opens."
  (let* ((case-fold-search t)
         (open (string-search "[" line))
         (close (string-search "]" line))
         (kind (quillbeat--kind-of-header line))
         (end (if (< open close) (1+ close) (length line))))
    (quillbeat--put (+ bol open) (+ bol end)
                    (if (eq kind 'reserved) 'quillbeat-reserved 'quillbeat-section))
    kind))

(defun quillbeat--line (bol line kind)
  "Colour LINE, which starts at BOL in a section of KIND; return the kind of
the section that the next line stands in."
  (let ((eol (+ bol (length line)))
        (open (string-search "/*" line))
        (close (string-search "*/" line)))
    (cond
     ((quillbeat--header-p line) (setq kind (quillbeat--header bol line)))
     ((string-search "//" line) (quillbeat--put bol eol 'quillbeat-remark))
     ((string-match-p "\\` *\\'" line))
     ((null kind)
      (string-match "[^ ]" line)
      (quillbeat--put (+ bol (match-beginning 0)) eol 'quillbeat-error))
     (open
      ;; The remark ends at the first "*/" behind the "/*"; the two may
      ;; share the "*".
      (let* ((after (string-search "*/" line (1+ open)))
             (stop (if after (+ after 2) (length line))))
        (quillbeat--value bol (+ bol open) kind)
        (quillbeat--put (+ bol open) (+ bol stop) 'quillbeat-remark)
        (quillbeat--value (+ bol stop) eol kind)))
     (close
      (quillbeat--put bol (+ bol close 2) 'quillbeat-remark)
      (quillbeat--value (+ bol close 2) eol kind))
     (t
      (let ((equals (string-search "=" line)))
        (if (not equals)
            (quillbeat--value bol eol kind)
          (quillbeat--put bol (+ bol equals) 'quillbeat-key)
          (quillbeat--put (+ bol equals) (+ bol equals 1) 'quillbeat-equals)
          (if (eq kind 'reserved)
              (quillbeat--reserved-value (+ bol equals 1) eol)
            (quillbeat--value (+ bol equals 1) eol kind))))))
    kind))

(defun quillbeat--fontify (limit)
  "Colour the lines from point to LIMIT; a font-lock matcher that never matches."
  (let ((kind (quillbeat--kind-before (line-beginning-position))))
    (goto-char (line-beginning-position))
    (while (< (point) limit)
      (let ((bol (point)))
        (setq kind (quillbeat--line
                    bol (buffer-substring-no-properties bol (line-end-position)) kind))
        (forward-line 1)
        (when (= (point) bol)
          (goto-char limit))))
    (goto-char limit)
    nil))

(defconst quillbeat--header-line-regexp "^[^\n]*\\(?:\\[[^\n]*\\]\\|\\][^\n]*\\[\\)"
  "A section header: a line that holds a \"[\" and a \"]\".")

(defun quillbeat-beginning-of-section (&optional arg)
  "Go to the start of the ARGth section header before point; after it when
ARG is negative.  The `beginning-of-defun-function' of scores."
  (setq arg (or arg 1))
  ;; From inside a line, the header of the section point is in comes first.
  (when (and (> arg 0) (not (bolp)))
    (end-of-line))
  (if (< arg 0)
      (progn
        (end-of-line)
        (when (re-search-forward quillbeat--header-line-regexp nil 'move (- arg))
          (beginning-of-line)
          t))
    (when (re-search-backward quillbeat--header-line-regexp nil 'move arg)
      (beginning-of-line)
      t)))

(defun quillbeat-end-of-section ()
  "Go to the end of the section point is in: the line before the next header.
The `end-of-defun-function' of scores."
  (end-of-line)
  (if (re-search-forward quillbeat--header-line-regexp nil 'move)
      (beginning-of-line)
    (goto-char (point-max))))

(defun quillbeat--imenu-sections ()
  "The section headers of the score, for imenu: each name and its place."
  (let ((sections nil))
    (save-excursion
      (goto-char (point-min))
      (while (re-search-forward quillbeat--header-line-regexp nil t)
        (let* ((line (buffer-substring-no-properties (line-beginning-position)
                                                     (line-end-position)))
               (open (string-search "[" line))
               (close (string-search "]" line (1+ open))))
          (push (cons (string-trim (substring line (1+ open) close)) (line-beginning-position))
                sections))
        (forward-line 1)))
    (nreverse sections)))

(declare-function eglot--current-server-or-lose "eglot")
(declare-function eglot--TextDocumentIdentifier "eglot")
(declare-function eglot--lsp-position-to-point "eglot")
(declare-function jsonrpc-request "jsonrpc")

(defun quillbeat--channel-line (name section score)
  "Insert a line of the channel map: NAME and SECTION (a plist of the server's,
or nil), a button to the section's header in the buffer SCORE, then the
section's content key, as the MSD file's channel line names it."
  (insert (format "%-5s " name))
  (if (null section)
      (insert "-")
    (let ((start (with-current-buffer score
                   (eglot--lsp-position-to-point
                    (plist-get (plist-get section :range) :start)))))
      (insert-text-button (format "%s" (plist-get section :name))
                          'action (lambda (_)
                                    (pop-to-buffer score)
                                    (goto-char start))
                          'help-echo "Go to the section")
      (insert "  " (plist-get section :contentKey))))
  (insert "\n"))

(defun quillbeat-channels ()
  "List who plays what in the score: the 18 output channels of its MSD file,
each with the section that plays it, then the sections no channel plays.
Asks quillbeat-lsp through Eglot; a click or RET on a section goes there."
  (interactive)
  (require 'eglot)
  (let* ((score (current-buffer))
         (server (eglot--current-server-or-lose))
         (map (jsonrpc-request server :quillbeat/channelMap
                               (list :textDocument (eglot--TextDocumentIdentifier))))
         (buffer (get-buffer-create (format "*quillbeat channels: %s*" (buffer-name score)))))
    (with-current-buffer buffer
      (let ((inhibit-read-only t))
        (erase-buffer)
        (insert (format "Channels of %s\n" (buffer-name score)))
        (seq-doseq (channel (plist-get map :channels))
          (quillbeat--channel-line (plist-get channel :channel) (plist-get channel :section) score))
        (insert "Played on no channel:")
        (if (seq-empty-p (plist-get map :unplayed))
            (insert " none\n")
          (insert "\n")
          (seq-doseq (section (plist-get map :unplayed))
            (quillbeat--channel-line "" section score))))
      (special-mode)
      (goto-char (point-min)))
    (display-buffer buffer)
    buffer))

(defface quillbeat-lens '((t :inherit font-lock-comment-face))
  "The words behind a section header that say who plays it, drawn as a remark
is, apart from the score's own text.")

(declare-function eglot--server-capable "eglot")
(declare-function eglot-current-server "eglot")
(declare-function jsonrpc-async-request "jsonrpc")
(defvar eglot--managed-mode)

(defvar-local quillbeat--lens-timer nil
  "The idle timer that asks for the lenses again after a change.")

(defun quillbeat--put-lenses (buffer lenses)
  "Show LENSES, the server's code lenses of BUFFER, at the end of their lines."
  (when (buffer-live-p buffer)
    (with-current-buffer buffer
      (remove-overlays (point-min) (point-max) 'quillbeat-lens t)
      (seq-doseq (lens lenses)
        (let* ((start (plist-get (plist-get lens :range) :start))
               (title (plist-get (plist-get lens :command) :title)))
          (when title
            (save-excursion
              (goto-char (point-min))
              (forward-line (plist-get start :line))
              (let ((overlay (make-overlay (line-end-position) (line-end-position) nil t)))
                (overlay-put overlay 'quillbeat-lens t)
                (overlay-put overlay 'evaporate nil)
                (overlay-put overlay 'after-string
                             (concat "  " (propertize title 'face 'quillbeat-lens)))))))))))

(defun quillbeat-refresh-lenses ()
  "Ask quillbeat-lsp for the code lenses of the score: who plays each section,
shown behind its header."
  (interactive)
  (when (and (bound-and-true-p eglot--managed-mode) (eglot--server-capable :codeLensProvider))
    (let ((buffer (current-buffer)))
      (jsonrpc-async-request (eglot-current-server) :textDocument/codeLens
                             (list :textDocument (eglot--TextDocumentIdentifier))
                             :success-fn (lambda (lenses) (quillbeat--put-lenses buffer lenses))
                             :error-fn #'ignore :timeout-fn #'ignore))))

(defun quillbeat--lenses-after-change (&rest _)
  "Ask for the lenses again once the typing rests."
  (when (timerp quillbeat--lens-timer)
    (cancel-timer quillbeat--lens-timer))
  (let ((buffer (current-buffer)))
    (setq quillbeat--lens-timer
          (run-with-idle-timer 0.5 nil (lambda ()
                                         (when (buffer-live-p buffer)
                                           (with-current-buffer buffer
                                             (quillbeat-refresh-lenses))))))))

(defun quillbeat--eglot-managed ()
  "Show the lenses of a score that Eglot now manages, and keep them."
  (when (derived-mode-p 'quillbeat-mode)
    (if (bound-and-true-p eglot--managed-mode)
        (let ((buffer (current-buffer)))
          (add-hook 'after-change-functions #'quillbeat--lenses-after-change nil t)
          ;; Once Eglot has opened the document on the server, which it does
          ;; right after this hook.
          (run-at-time 0 nil (lambda ()
                               (when (buffer-live-p buffer)
                                 (with-current-buffer buffer
                                   (quillbeat-refresh-lenses))))))
      (remove-hook 'after-change-functions #'quillbeat--lenses-after-change t)
      (remove-overlays (point-min) (point-max) 'quillbeat-lens t))))

(defun quillbeat--settings-object ()
  "`quillbeat-lsp-settings' as a JSON object, {} when there are none."
  (or quillbeat-lsp-settings (make-hash-table)))

(defvar quillbeat-mode-syntax-table
  (let ((table (make-syntax-table)))
    (modify-syntax-entry ?/ ". 124b" table)
    (modify-syntax-entry ?* ". 23" table)
    (modify-syntax-entry ?\n "> b" table)
    (modify-syntax-entry ?\" "." table)
    (modify-syntax-entry ?' "." table)
    table)
  "Syntax of 3MLE scores: remarks in \"//\" and \"/* */\", no strings.")

;;;###autoload
(define-derived-mode quillbeat-mode prog-mode "3MLE"
  "Major mode for 3MLE scores, converted to MSD files by quillbeat."
  (setq-local comment-start "// ")
  (setq-local comment-end "")
  (setq-local comment-start-skip "//+ *")
  ;; Highlighting comes from the line grammar alone, not from the syntax
  ;; table: "//" after MML makes the whole line a remark.
  (setq-local font-lock-defaults '(((quillbeat--fontify)) t t))
  ;; A changed header changes the lines below it.
  (setq-local jit-lock-contextually t)
  ;; Flymake's warnings (Eglot's too) underlined in a face of their own.
  (setq-local face-remapping-alist
              (cons '(flymake-warning . quillbeat-warning) face-remapping-alist))
  ;; Sections are the score's defuns: C-M-a, C-M-e and imenu go from one to
  ;; the next, with or without the server.
  (setq-local beginning-of-defun-function #'quillbeat-beginning-of-section)
  (setq-local end-of-defun-function #'quillbeat-end-of-section)
  (setq-local imenu-create-index-function #'quillbeat--imenu-sections)
  (setq-local compile-command
              (concat "quillbeat -w "
                      (if buffer-file-name
                          (shell-quote-argument (file-name-nondirectory buffer-file-name))
                        ""))))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.3mle\\'" . quillbeat-mode))

(defun quillbeat--lsp-contact (&optional _interactive)
  "How Eglot starts quillbeat-lsp: the program, and the settings under
\"quillbeat\" in its initializationOptions."
  (list quillbeat-lsp-program :initializationOptions
        (list :quillbeat (quillbeat--settings-object))))

(defun quillbeat--eglot-connected (server)
  "Send SERVER the settings again once it runs, if it serves 3MLE scores.
Eglot follows the start with a workspace/didChangeConfiguration of its own,
which has no \"quillbeat\" object and so would leave the server with its
defaults."
  (when (memq 'quillbeat-mode (eglot--major-modes server))
    (jsonrpc-notify server :workspace/didChangeConfiguration
                    (list :settings (list :quillbeat (quillbeat--settings-object))))))

;;;###autoload
(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(quillbeat-mode . quillbeat--lsp-contact))
  (add-hook 'eglot-connect-hook #'quillbeat--eglot-connected t)
  (add-hook 'eglot-managed-mode-hook #'quillbeat--eglot-managed))

;; The diagnostics of "quillbeat -w": "file:line:column: warning: text" and,
;; for the whole file, "file: warning: text". The quoted source lines start
;; with a space and the summary with "quillbeat: <count>", so neither matches.
(add-to-list 'compilation-error-regexp-alist-alist
             '(quillbeat
               "^\\([^ :\n][^:\n]*\\):\\([0-9]+\\):\\([0-9]+\\): \\(?:error\\|\\(warning\\)\\): "
               1 2 3 (4)))
(add-to-list 'compilation-error-regexp-alist-alist
             '(quillbeat-file
               "^\\([^ :\n][^:\n]*\\): \\(?:error\\|\\(warning\\)\\): "
               1 nil nil (2)))
(add-to-list 'compilation-error-regexp-alist 'quillbeat)
(add-to-list 'compilation-error-regexp-alist 'quillbeat-file)

(provide 'quillbeat-mode)

;;; quillbeat-mode.el ends here
