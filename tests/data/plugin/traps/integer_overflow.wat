(module
  (memory (export "memory") 1)
  (func (export "sketvane_run") (param i32) (result i32) (i32.div_s (i32.const 0x80000000) (i32.const -1)))
)
