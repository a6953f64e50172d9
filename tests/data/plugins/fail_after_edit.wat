;; Edits the document, then reports that it failed: the run must leave
;; nothing behind.
(module
  (import "sketvane" "call" (func $call (param i32 i32 i32 i32) (result i32)))
  (import "sketvane" "set_output" (func $set_output (param i32 i32)))
  (memory (export "memory") 1)
  (data (i32.const 0) "node.create")
  (data (i32.const 16) "{\22type\22:\22rectangle\22,\22name\22:\22Half done\22}")
  (data (i32.const 56) "gave up after editing")
  (func (export "sketvane_run") (param $input_len i32) (result i32)
    (drop (call $call (i32.const 0) (i32.const 11) (i32.const 16) (i32.const 39)))
    (call $set_output (i32.const 56) (i32.const 21))
    (i32.const 1)
  )
)
