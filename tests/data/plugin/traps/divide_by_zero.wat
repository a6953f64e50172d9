(module
  (memory (export "memory") 1)
  (func (export "sketvane_run") (param i32) (result i32) (i32.div_u (i32.const 7) (local.get 0)))
)
