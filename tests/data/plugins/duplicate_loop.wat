;; Selects every layer and duplicates the selection, twelve times over: a
;; few host calls that double the page each time. Its host calls must be
;; charged for the layers they make, so a small budget stops it.
(module
  (import "sketvane" "call" (func $call (param i32 i32 i32 i32) (result i32)))
  (memory (export "memory") 1)
  (data (i32.const 0) "select.all")
  (data (i32.const 16) "edit.duplicate")
  (func (export "sketvane_run") (param $input_len i32) (result i32)
    (local $round i32)
    (loop $rounds
      (drop (call $call (i32.const 0) (i32.const 10) (i32.const 0) (i32.const 0)))
      (drop (call $call (i32.const 16) (i32.const 14) (i32.const 0) (i32.const 0)))
      (br_if $rounds (i32.lt_u (local.tee $round (i32.add (local.get $round) (i32.const 1))) (i32.const 12))))
    (i32.const 0)
  )
)
