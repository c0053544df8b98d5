;;; quillbeat-mode-tests.el --- ERT tests of quillbeat-mode -*- lexical-binding: t -*-

;; The mode turns on for *.3mle, comments with "//", registers quillbeat-lsp
;; with Eglot and sets `compile-command'. Highlighting and compilation mode
;; are tested against the other editors and the diagnostics (grammars.test.mjs,
;; diagnostics.test.mjs).

(require 'ert)
(require 'quillbeat-mode)

(ert-deftest quillbeat-mode-turns-on-for-3mle ()
  (let ((file (make-temp-file "score" nil ".3mle" "[Lead]\ncde\n")))
    (unwind-protect
        (with-current-buffer (find-file-noselect file)
          (should (eq major-mode 'quillbeat-mode))
          (should (equal compile-command
                         (concat "quillbeat -w " (file-name-nondirectory file))))
          (kill-buffer))
      (delete-file file))))

(ert-deftest quillbeat-mode-comments-lines-with-slashes ()
  (with-temp-buffer
    (insert "[Lead]\ncde\nfga\n")
    (quillbeat-mode)
    (comment-region (line-beginning-position -1) (point-max))
    (should (equal (buffer-string) "[Lead]\n// cde\n// fga\n"))
    (uncomment-region (point-min) (point-max))
    (should (equal (buffer-string) "[Lead]\ncde\nfga\n"))))

(ert-deftest quillbeat-mode-registers-the-server-with-eglot ()
  (require 'eglot)
  (let* ((entry (assoc 'quillbeat-mode eglot-server-programs))
         (quillbeat-lsp-program "/opt/quillbeat-lsp")
         (quillbeat-lsp-settings '(:findTempo t :customMML "V12")))
    (should entry)
    (should (equal (funcall (cdr entry) nil)
                   '("/opt/quillbeat-lsp" :initializationOptions
                     (:quillbeat (:findTempo t :customMML "V12")))))
    (should (memq #'quillbeat--eglot-connected eglot-connect-hook))))

(ert-deftest quillbeat-mode-follows-a-changed-header ()
  ;; Turning a channel header into SETTINGS takes the MML colours off the
  ;; lines below it.
  (with-temp-buffer
    (insert "[Lead]\ncde\n")
    (quillbeat-mode)
    (font-lock-ensure)
    (should (eq (get-text-property 8 'face) 'quillbeat-note))
    (goto-char 2)
    (delete-char 4)
    (insert "Settings")
    (font-lock-ensure)
    (should (eq (get-text-property 2 'face) 'quillbeat-reserved))
    (should (null (get-text-property 12 'face)))))

(ert-deftest quillbeat-mode-goes-from-section-to-section ()
  ;; C-M-a and C-M-e, and imenu, find headers as the converter reads them:
  ;; a "]" in front of the "[" makes a header too, a "[" alone does not.
  (with-temp-buffer
    (insert "// x\n[Settings]\nTitle = a\n[Lead]\ncde\n[ not a header\n] [Bass\nc\n")
    (quillbeat-mode)
    (let ((lead (progn (goto-char (point-min)) (search-forward "[Lead") (line-beginning-position)))
          (bass (progn (search-forward "] [Bass") (line-beginning-position))))
      (goto-char (1+ lead))
      (beginning-of-defun)
      (should (= (point) lead))
      (beginning-of-defun)
      (should (looking-at "\\[Settings\\]"))
      (should-not (beginning-of-defun))
      (should (bobp))
      (goto-char (+ lead 8))
      (end-of-defun)
      (should (= (point) bass))
      (beginning-of-defun -1)
      (should (eobp))
      (should (equal (funcall imenu-create-index-function)
                     (list (cons "Settings" 6) (cons "Lead" lead) (cons "Bass" bass)))))))

(ert-deftest quillbeat-mode-underlines-warnings-in-their-own-face ()
  ;; In a score Flymake's warning face is replaced by one that underlines and
  ;; keeps the text's own colour: never the colour of a remark.
  (with-temp-buffer
    (quillbeat-mode)
    (should (eq (alist-get 'flymake-warning face-remapping-alist) 'quillbeat-warning))
    (should (face-attribute 'quillbeat-warning :underline))
    (should (eq (face-attribute 'quillbeat-warning :foreground) 'unspecified))
    (should (eq (face-attribute 'quillbeat-warning :inherit) 'unspecified))
    (should-not (eq (face-attribute 'quillbeat-rest :inherit) 'font-lock-comment-face))
    (should-not (eq (face-attribute 'quillbeat-rest :inherit) 'font-lock-string-face))))

;;; quillbeat-mode-tests.el ends here
