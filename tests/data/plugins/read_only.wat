;; A plugin that may only read tries to edit, then selects everything;
;; it logs both replies.
(module
  (import "sketvane" "call" (func $call (param i32 i32 i32 i32) (result i32)))
  (import "sketvane" "reply_len" (func $reply_len (result i32)))
  (import "sketvane" "reply_read" (func $reply_read (param i32 i32) (result i32)))
  (import "sketvane" "log" (func $log (param i32 i32)))
  (import "sketvane" "set_output" (func $set_output (param i32 i32)))
  (memory (export "memory") 1)
  (data (i32.const 0) "node.create")
  (data (i32.const 16) "{\22type\22:\22rectangle\22,\22name\22:\22Not allowed\22}")
  (data (i32.const 64) "select.all")
  (data (i32.const 80) "{}")
  (data (i32.const 88) "done")
  ;; The reply of the last host call becomes a log line.
  (func $log_reply
    (call $log (i32.const 8192) (call $reply_read (i32.const 8192) (call $reply_len))))
  (func (export "sketvane_run") (param $input_len i32) (result i32)
    (drop (call $call (i32.const 0) (i32.const 11) (i32.const 16) (i32.const 41)))
    (call $log_reply)
    (drop (call $call (i32.const 64) (i32.const 10) (i32.const 80) (i32.const 2)))
    (call $log_reply)
    (call $set_output (i32.const 88) (i32.const 4))
    (i32.const 0)
  )
)
