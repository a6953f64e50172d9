(module
  (memory (export "memory") 1)
  (func $start (loop $l (br $l)))
  (start $start)
  (func (export "sketvane_run") (param i32) (result i32) (i32.const 0))
)
