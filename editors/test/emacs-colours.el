;; Writes the foreground of a note's and a length's face under the default
;; faces, on a light and on a dark background, to the file named by DUMP_TO:
;; "BACKGROUND FACE #RRGGBB" a line. Run in a terminal frame (emacs -nw).
(load (getenv "QUILLBEAT_MODE"))
(with-temp-file (getenv "DUMP_TO")
  (dolist (mode '(light dark))
    (setq frame-background-mode mode)
    (mapc #'frame-set-background-mode (frame-list))
    (dolist (face '(quillbeat-note quillbeat-length-number))
      (let ((colour (face-foreground face nil t)))
        (insert (format "%s %s %s\n" mode face
                        (apply #'format "#%02x%02x%02x"
                               (mapcar (lambda (v) (/ v 257)) (color-values colour)))))))))
(kill-emacs 0)
