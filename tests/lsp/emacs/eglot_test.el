;;; eglot_test.el --- Emacs's eglot against the real velprep-lsp, run headless  -*- lexical-binding: t -*-

;; VELPREP_LSP=/path/to/velprep-lsp emacs --batch -l eglot_test.el
;;
;; Takes the Emacs set-up of the guide (docs/editors.md) as it stands, with the server
;; named by VELPREP_LSP in place of velprep-lsp, and opens a program with a missing label
;; through it: waits for the diagnostics in Flymake, goes to a label's definition with
;; xref, lists a label's references, hovers a reference through eldoc, finds the labels
;; with xref's apropos search (workspace symbols), asks for the call hierarchy, the
;; folding ranges, the semantic tokens and the inlay hints through eglot's connection
;; (eglot 1.9 has no command for them), applies the quick fix of a target after THEN with
;; eglot's code action command, completes a label name, renames a label and checks the
;; edited buffer and the token delta, and turns the hints off in the settings. Prints
;; "velprep-lsp eglot test: passed" and exits 0 when every check holds; otherwise it names
;; each check that failed and exits 1.

(require 'cl-lib)
(require 'subr-x)
(package-initialize)
(require 'eglot)
(require 'flymake)
(require 'xref)

(defvar velprep-test-failures 0)

(defun velprep-test-say (format-string &rest args)
  "Writes one line to standard output (`message' writes to standard error)."
  (princ (concat (apply #'format format-string args) "\n")))

(defun velprep-test-check (what ok &optional detail)
  "Counts the check WHAT as failed unless OK, showing DETAIL then."
  (if ok
      (velprep-test-say "ok: %s" what)
    (cl-incf velprep-test-failures)
    (velprep-test-say "FAILED: %s%s" what (if detail (format ": %S" detail) ""))))

(defun velprep-test-finish (status)
  (ignore-errors (eglot-shutdown-all))
  (kill-emacs status))

(defun velprep-test-wait (done &optional seconds)
  "Lets the server's messages and the timers run until DONE answers non-nil.
Waits at most SECONDS (10 by default); answers what DONE answered last."
  (let ((until (+ (float-time) (or seconds 10)))
        (result nil))
    (while (and (not (setq result (funcall done))) (< (float-time) until))
      (accept-process-output nil 0.05))
    result))

(defun velprep-test-goto (line column)
  "Moves point to the 0-based LINE and COLUMN of the current buffer."
  (goto-char (point-min))
  (forward-line line)
  (forward-char column))

(defun velprep-test-lines ()
  (split-string (buffer-substring-no-properties (point-min) (point-max)) "\n"))

(defun velprep-test-place (position)
  "The 0-based line and column of POSITION, as a list."
  (save-excursion
    (goto-char position)
    (list (1- (line-number-at-pos)) (current-column))))

(defun velprep-test-hover ()
  "The hover text at point, as eglot gives it to eldoc."
  (let ((text nil) (answered nil))
    (eglot-hover-eldoc-function (lambda (info &rest _) (setq text info answered t)))
    (velprep-test-wait (lambda () answered))
    (or text "")))

;; Requests that eglot 1.9 has no command for go through its connection to the server.
(defun velprep-test-request (method params)
  "Sends METHOD with PARAMS through eglot's connection; answers the result."
  (jsonrpc-request (eglot--current-server-or-lose) method params))

(defun velprep-test-whole-range ()
  (list :start (eglot--pos-to-lsp-position (point-min)) :end (eglot--pos-to-lsp-position (point-max))))

(defun velprep-test-inlay-hints ()
  "The inlay hints of the whole buffer, each as (LINE COLUMN LABEL)."
  (mapcar (lambda (hint)
            (let ((position (plist-get hint :position)))
              (list (plist-get position :line) (plist-get position :character) (plist-get hint :label))))
          (velprep-test-request :textDocument/inlayHint
                                (list :textDocument (eglot--TextDocumentIdentifier)
                                      :range (velprep-test-whole-range)))))

(defun velprep-test-warnings ()
  "The texts of the warnings that Flymake shows."
  (mapcar #'flymake-diagnostic-text
          (cl-remove-if-not (lambda (d) (eq (flymake-diagnostic-type d) 'eglot-warning)) (flymake-diagnostics))))

;; The semantic tokens: the server's five numbers per token, each made a text
;; "LINE:COLUMN WORD TYPE MODIFIER..." with the legend the server gave eglot.
(defun velprep-test-token-texts (data)
  (let* ((legend (plist-get (plist-get (eglot--capabilities (eglot--current-server-or-lose))
                                       :semanticTokensProvider)
                            :legend))
         (types (plist-get legend :tokenTypes))
         (modifiers (plist-get legend :tokenModifiers))
         (line 0) (column 0) (texts nil))
    (cl-loop for i from 0 below (length data) by 5
             do (let ((line-step (aref data i)) (start (aref data (+ i 1))) (length (aref data (+ i 2))))
                  (setq column (if (= line-step 0) (+ column start) start)
                        line (+ line line-step))
                  (push (string-join
                         (append (list (format "%d:%d" line column)
                                       (save-excursion
                                         (velprep-test-goto line column)
                                         (buffer-substring-no-properties (point) (+ (point) length)))
                                       (aref types (aref data (+ i 3))))
                                 (cl-loop for bit from 0 below (length modifiers)
                                          when (/= 0 (logand (aref data (+ i 4)) (ash 1 bit)))
                                          collect (aref modifiers bit)))
                         " ")
                        texts)))
    (nreverse texts)))

(defun velprep-test-semantic-tokens ()
  "The full semantic tokens of the buffer: (RESULT-ID . DATA)."
  (let ((answer (velprep-test-request :textDocument/semanticTokens/full
                                      (list :textDocument (eglot--TextDocumentIdentifier)))))
    (cons (plist-get answer :resultId) (plist-get answer :data))))

(defun velprep-test-apply-token-edits (data edits)
  "DATA with the semantic token EDITS of a delta answer applied."
  (let ((out (append data nil)))
    (cl-loop for edit in (sort (append edits nil) (lambda (a b) (> (plist-get a :start) (plist-get b :start))))
             do (let ((start (plist-get edit :start)))
                  (setq out (append (cl-subseq out 0 start)
                                    (append (plist-get edit :data) nil)
                                    (nthcdr (+ start (plist-get edit :deleteCount)) out)))))
    (vconcat out)))

;; The guide's set-up for Emacs, as the guide shows it.
(defconst velprep-test-guide
  (expand-file-name "../../../docs/editors.md" (file-name-directory (or load-file-name buffer-file-name))))

(defun velprep-test-guide-setup ()
  "The forms of the guide's Emacs block."
  (with-temp-buffer
    (insert-file-contents velprep-test-guide)
    (unless (re-search-forward "^```elisp\n\\(\\(?:.*\n\\)*?\\)```$" nil t)
      (error "%s has no elisp block" velprep-test-guide))
    (let ((text (match-string 1)) (forms nil) (at 0))
      (condition-case nil
          (while t
            (let ((read (read-from-string text at)))
              (push (car read) forms)
              (setq at (cdr read))))
        (end-of-file nil))
      (nreverse forms))))

(defun velprep-test-open (server)
  "Takes the guide's set-up with SERVER for velprep-lsp and opens the program.
Writes the program, visits it and lets eglot start the server for it; answers
the buffer."
  (dolist (form (velprep-test-guide-setup))
    (eval (cl-subst server "velprep-lsp" form :test #'equal) t))
  (setq eglot-sync-connect t
        eglot-autoreconnect nil
        flymake-no-changes-timeout 0.1)
  ;; Statements: START 100, GOSUB 110, GOTO 120, SHOW 130, RETURN 140, IF 150.
  (let ((path (expand-file-name "prog.bas" (make-temp-file "velprep-eglot" t))))
    (with-temp-file path
      (insert "START: PRINT \"HI\"\n"
              "  GOSUB SHOW\n"
              "  GOTO NOWHERE\n"
              "SHOW:\n"
              "  PRINT X\n"
              "  RETURN\n"
              "  IF X THEN START\n"))
    (find-file path)
    (switch-to-buffer (current-buffer))
    (velprep-test-check "the file opens in the guide's mode" (eq major-mode 'velbasic-mode) major-mode)
    ;; eglot-ensure connects after the command that opened the file; batch mode runs no
    ;; command loop, so the hook runs here.
    (run-hooks 'post-command-hook)
    (current-buffer)))

(defun velprep-test-run (server)
  "Runs every check against SERVER."
  (let ((buffer (velprep-test-open server)))
    (velprep-test-check "eglot starts the server and manages the buffer"
                        (velprep-test-wait (lambda () (eglot-managed-p))))
    (unless (eglot-managed-p) (error "eglot does not manage the buffer"))

    ;; The missing label, on the third line, with velprep's own message; START, which
    ;; nothing refers to, and START after THEN, which is not replaced, as warnings.
    (flymake-start)
    (velprep-test-wait (lambda () (flymake-diagnostics)))
    (let* ((all (flymake-diagnostics))
           (errors (cl-remove-if-not (lambda (d) (eq (flymake-diagnostic-type d) 'eglot-error)) all))
           (warnings (cl-remove-if-not (lambda (d) (eq (flymake-diagnostic-type d) 'eglot-warning)) all)))
      (velprep-test-check "one error arrives" (= (length errors) 1) (mapcar #'flymake-diagnostic-text all))
      (velprep-test-check "the unused label START and the target after THEN are warnings on their lines"
                          (equal (mapcar (lambda (d) (velprep-test-place (flymake-diagnostic-beg d))) warnings)
                                 '((0 0) (6 12)))
                          (mapcar #'flymake-diagnostic-text warnings))
      (when errors
        (let ((missing (car errors)))
          (velprep-test-check "it stands on the label's characters after GOTO"
                              (and (equal (velprep-test-place (flymake-diagnostic-beg missing)) '(2 7))
                                   (equal (velprep-test-place (flymake-diagnostic-end missing)) '(2 14)))
                              (list (velprep-test-place (flymake-diagnostic-beg missing))
                                    (velprep-test-place (flymake-diagnostic-end missing))))
          (velprep-test-check "with velprep's message"
                              (string-suffix-p ": **Error**  Label Not Found!  Input File Line # 3"
                                               (flymake-diagnostic-text missing))
                              (flymake-diagnostic-text missing)))))

    ;; Go to the definition of SHOW from "GOSUB SHOW".
    (velprep-test-goto 1 9)
    (xref-find-definitions (xref-backend-identifier-at-point 'eglot))
    (velprep-test-check "the definition of SHOW is where point lands"
                        (and (eq (current-buffer) buffer) (equal (velprep-test-place (point)) '(3 0)))
                        (list (current-buffer) (velprep-test-place (point))))
    (set-buffer buffer)

    ;; The references of SHOW, its definition among them.
    (velprep-test-goto 1 9)
    (let* ((items (xref-backend-references 'eglot (xref-backend-identifier-at-point 'eglot)))
           (places (sort (mapcar (lambda (item)
                                   (let ((location (xref-item-location item)))
                                     (list (1- (xref-file-location-line location))
                                           (xref-file-location-column location))))
                                 items)
                         (lambda (a b) (< (car a) (car b))))))
      (velprep-test-check "the references of SHOW are the GOSUB and its definition"
                          (equal places '((1 8) (3 0))) places))

    ;; Hover the reference: the line number SHOW will get.
    (velprep-test-goto 1 9)
    (let ((text (velprep-test-hover)))
      (velprep-test-check "hover shows the line number" (string-match-p "line 130" text) text))

    ;; Workspace symbols through xref's apropos search: every label, or those whose names
    ;; hold the letters of the query in order.
    (cl-flet ((symbols (query)
                (mapcar (lambda (item)
                          (let ((location (xref-item-location item)))
                            (list (xref-item-summary item) (1- (xref-file-location-line location))
                                  (xref-file-location-column location))))
                        (xref-backend-apropos 'eglot query))))
      (let ((every (symbols "")) (some (symbols "sw")))
        (velprep-test-check "the workspace symbols are the labels at their definitions"
                            (equal (mapcar #'cdr every) '((0 0) (3 0))) every)
        (velprep-test-check "a query keeps the labels that hold its letters in order"
                            (equal (mapcar #'cdr some) '((3 0))) some)))

    ;; The call hierarchy of the subroutine SHOW, which eglot 1.9 has no command for.
    (velprep-test-goto 3 0)
    (let* ((items (velprep-test-request :textDocument/prepareCallHierarchy (eglot--TextDocumentPositionParams)))
           (show (and (= (length items) 1) (aref items 0))))
      (velprep-test-check "the call hierarchy starts at the label SHOW"
                          (and show (equal (plist-get show :name) "SHOW")) items)
      (when show
        (let* ((incoming (velprep-test-request :callHierarchy/incomingCalls (list :item show)))
               (callers (mapcar (lambda (call)
                                  (list (plist-get (plist-get call :from) :name)
                                        (mapcar (lambda (range) (plist-get (plist-get range :start) :line))
                                                (plist-get call :fromRanges))))
                                incoming)))
          (velprep-test-check "SHOW is called from START's statements, by the GOSUB on the second line"
                              (equal callers '(("START" (1)))) callers)
          (let* ((start (and (= (length incoming) 1) (plist-get (aref incoming 0) :from)))
                 (outgoing (and start (velprep-test-request :callHierarchy/outgoingCalls (list :item start))))
                 (callees (mapcar (lambda (call) (plist-get (plist-get call :to) :name)) outgoing)))
            (velprep-test-check "START's statements call SHOW" (equal callees '("SHOW")) callees)))))
    (velprep-test-goto 1 2)
    (velprep-test-check "a word that is no label has no call hierarchy"
                        (seq-empty-p (velprep-test-request :textDocument/prepareCallHierarchy
                                                           (eglot--TextDocumentPositionParams))))

    ;; The folding ranges: the subroutine SHOW from its label to its RETURN.
    (let* ((ranges (velprep-test-request :textDocument/foldingRange
                                         (list :textDocument (eglot--TextDocumentIdentifier))))
           (lines (mapcar (lambda (r) (list (plist-get r :startLine) (plist-get r :endLine))) ranges)))
      (velprep-test-check "the subroutine SHOW folds from its label to its RETURN" (equal lines '((3 5))) ranges))

    ;; The semantic tokens, which eglot 1.9 does not ask for: the labels as velprep reads
    ;; them (a definition, a reference it replaces, a reference it reports as missing;
    ;; not START after THEN, which it leaves alone), the keywords and the string.
    (let ((texts (velprep-test-token-texts (cdr (velprep-test-semantic-tokens)))))
      (velprep-test-check "the semantic tokens are what velprep reads"
                          (equal texts '("0:0 START label declaration" "0:7 PRINT keyword" "0:13 \"HI\" string"
                                         "1:2 GOSUB keyword" "1:8 SHOW label" "2:2 GOTO keyword" "2:7 NOWHERE label"
                                         "3:0 SHOW label declaration" "4:2 PRINT keyword" "5:2 RETURN keyword"
                                         "6:2 IF keyword" "6:7 THEN keyword"))
                          texts))

    ;; The inlay hints: the line number in front of every statement, and the target's
    ;; number behind the reference that velprep replaces.
    (let ((hints (velprep-test-inlay-hints)))
      (velprep-test-check "the inlay hints show each statement's number and the number of the GOSUB's target"
                          (equal hints '((0 7 "100") (1 2 "110") (1 12 "→ 130") (2 2 "120")
                                         (4 2 "130") (5 2 "140") (6 2 "150")))
                          hints))

    ;; The quick fix of the target after THEN, through eglot's own command: with one
    ;; quick fix at the warning, eglot applies it without asking.
    (let ((unreplaced (cl-find-if (lambda (d) (string-match-p "after THEN" (flymake-diagnostic-text d)))
                                  (flymake-diagnostics))))
      (velprep-test-check "the target after THEN has its warning" unreplaced)
      (when unreplaced
        (eglot-code-actions (flymake-diagnostic-beg unreplaced) (flymake-diagnostic-end unreplaced) "quickfix" t)
        (let ((lines (velprep-test-lines)))
          (velprep-test-check "the quick fix writes XX in front of the target" (equal (nth 6 lines) "  IF X THEN XX START")
                              lines))
        (eglot--signal-textDocument/didChange)
        (velprep-test-check "the fixed program has no warning left"
                            (velprep-test-wait (lambda () (null (velprep-test-warnings))))
                            (velprep-test-warnings))
        (let ((hints (velprep-test-inlay-hints)))
          (velprep-test-check "the fixed target shows the number it gets" (member '(6 20 "→ 100") hints) hints))))

    ;; Complete a label after GOTO on a new line at the end.
    (goto-char (point-max))
    (insert "  GOTO S")
    (let* ((capf (eglot-completion-at-point))
           (table (and capf (nth 2 capf)))
           (candidates (and table (all-completions "S" table))))
      (velprep-test-check "completion after GOTO offers the labels"
                          (and (member "SHOW" candidates) (member "START" candidates))
                          candidates))
    (delete-region (line-beginning-position) (point-max))
    (eglot--signal-textDocument/didChange)

    ;; Rename SHOW from its definition; eglot applies the edit to the buffer.
    (velprep-test-goto 3 1)
    (let ((before (velprep-test-semantic-tokens)))
      (eglot-rename "Display")
      (eglot--signal-textDocument/didChange)
      ;; The tokens of the renamed text as a delta against those before, and in full.
      (let* ((delta (velprep-test-request :textDocument/semanticTokens/full/delta
                                          (list :textDocument (eglot--TextDocumentIdentifier)
                                                :previousResultId (car before))))
             (full (velprep-test-semantic-tokens)))
        (velprep-test-check "the semantic token delta after the rename gives the full tokens"
                            (equal (velprep-test-apply-token-edits (cdr before) (plist-get delta :edits)) (cdr full))
                            (list delta full))
        (velprep-test-check "the renamed label has its tokens"
                            (let ((texts (velprep-test-token-texts (cdr full))))
                              (and (member "1:8 Display label" texts) (member "3:0 Display label declaration" texts)))
                            (velprep-test-token-texts (cdr full)))
        (velprep-test-check "the marker of the quick fix and its target have their tokens"
                            (let ((texts (velprep-test-token-texts (cdr full))))
                              (and (member "6:12 XX macro" texts) (member "6:15 START label" texts)))
                            (velprep-test-token-texts (cdr full))))
      (let ((refusal (condition-case failure
                         (progn (velprep-test-request :textDocument/semanticTokens/full/delta
                                                      (list :textDocument (eglot--TextDocumentIdentifier)
                                                            :previousResultId "no such result"))
                                nil)
                       (jsonrpc-error (alist-get 'jsonrpc-error-code (cddr failure))))))
        (velprep-test-check "a delta against an unknown result is refused as an invalid request" (eql refusal -32602)
                            refusal)))
    (let ((lines (velprep-test-lines)))
      (velprep-test-check "the buffer has both places renamed"
                          (and (equal (nth 1 lines) "  GOSUB Display") (equal (nth 3 lines) "Display:"))
                          lines))

    ;; A clash is refused with a message, and the buffer is left as it was.
    (velprep-test-goto 3 1)
    (let ((refusal (condition-case failure
                       (progn (eglot-rename "start") nil)
                     (error (error-message-string failure)))))
      (velprep-test-check "a rename onto an existing label is refused"
                          (and refusal (string-match-p "START" refusal)) refusal)
      (velprep-test-check "the refused rename changes nothing"
                          (equal (nth 3 (velprep-test-lines)) "Display:") (velprep-test-lines)))

    ;; The edited text reached the server: the reference has its new name.
    (eglot--signal-textDocument/didChange)
    (velprep-test-goto 1 10)
    (let ((text (velprep-test-hover)))
      (velprep-test-check "the server has the renamed text" (string-match-p "Display: line 130" text) text))

    ;; The inlay hints turned off in the settings that eglot answers the server with.
    (setq-default eglot-workspace-configuration '(:velprep (:options ["-N100" "-I10"] :inlayHints :json-false)))
    (eglot-signal-didChangeConfiguration (eglot--current-server-or-lose))
    (let ((hints (velprep-test-inlay-hints)))
      (velprep-test-check "the setting inlayHints false turns the hints off" (seq-empty-p hints) hints))))

(let ((server (getenv "VELPREP_LSP")))
  (unless (and server (file-executable-p server))
    (velprep-test-say "velprep-lsp eglot test: VELPREP_LSP does not name the server")
    (kill-emacs 2))
  (condition-case failure
      (velprep-test-run server)
    (error (velprep-test-check "the script runs to its end" nil (error-message-string failure))))
  (velprep-test-finish
   (if (= velprep-test-failures 0)
       (progn (velprep-test-say "velprep-lsp eglot test: passed") 0)
     (velprep-test-say "velprep-lsp eglot test: %d check(s) failed" velprep-test-failures)
     1)))

;;; eglot_test.el ends here
