;; Logs and fails with texts that would drive a terminal: a screen clear, a
;; window title, a colour and a NUL that would end a C string.
(module
  (import "sketvane" "log" (func $log (param i32 i32)))
  (import "sketvane" "set_output" (func $set_output (param i32 i32)))
  (memory (export "memory") 1)
  ;; "\1b[2J\1b]0;owned\07 log\00tail": 23 bytes.
  (data (i32.const 0) "\1b[2J\1b]0;owned\07 log\00tail")
  ;; "\1b[31mred\00 gave up": 17 bytes.
  (data (i32.const 32) "\1b[31mred\00 gave up")
  (func (export "sketvane_run") (param $input_len i32) (result i32)
    (call $log (i32.const 0) (i32.const 23))
    (call $set_output (i32.const 32) (i32.const 17))
    (i32.const 1)
  )
)
