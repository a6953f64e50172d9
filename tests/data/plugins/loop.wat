;; Never returns: the instruction budget ends it.
(module
  (memory (export "memory") 1)
  (func (export "sketvane_run") (param $input_len i32) (result i32)
    (loop $forever (br $forever))
    (i32.const 0)
  )
)
