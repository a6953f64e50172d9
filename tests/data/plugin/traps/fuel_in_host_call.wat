(module
  (import "sketvane" "reply_len" (func $reply_len (result i32)))
  (memory (export "memory") 1)
  ;; Host calls cost 10,000 fuel each, so the budget runs out inside one of
  ;; them long before the 100,000th call.
  (func (export "sketvane_run") (param i32) (result i32)
    (loop $l (drop (call $reply_len)) (br $l))
    (i32.const 0))
)
