;; Deletes the selected layers through the engine and answers with the
;; command's result, or fails with the refusal.
(module
  (import "sketvane" "call" (func $call (param i32 i32 i32 i32) (result i32)))
  (import "sketvane" "reply_len" (func $reply_len (result i32)))
  (import "sketvane" "reply_read" (func $reply_read (param i32 i32) (result i32)))
  (import "sketvane" "set_output" (func $set_output (param i32 i32)))
  (memory (export "memory") 1)
  (data (i32.const 0) "edit.delete")
  (data (i32.const 16) "{}")
  (func $output_reply
    (call $set_output (i32.const 8192) (call $reply_read (i32.const 8192) (call $reply_len))))
  (func (export "sketvane_run") (param $input_len i32) (result i32)
    (if (call $call (i32.const 0) (i32.const 11) (i32.const 16) (i32.const 2))
      (then (call $output_reply) (return (i32.const 1))))
    (call $output_reply)
    (i32.const 0)
  )
)
