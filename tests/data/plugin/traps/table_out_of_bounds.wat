(module
  (memory (export "memory") 1)
  (table 1 funcref)
  (func (export "sketvane_run") (param i32) (result i32) (drop (table.get 0 (i32.const 5))) (i32.const 0))
)
