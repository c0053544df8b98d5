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

;;; quillbeat-mode-tests.el ends here
