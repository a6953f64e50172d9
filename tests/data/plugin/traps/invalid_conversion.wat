(module
  (memory (export "memory") 1)
  (func (export "sketvane_run") (param i32) (result i32) (i32.trunc_f32_s (f32.const nan)))
)
